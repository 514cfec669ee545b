/*
 * Runs missiles through their whole life in a small fake world and checks each frame: taking a
 * slot from the pool, waiting, flying, hitting, vanishing and giving the slot back. The fixture
 * places the launcher, writes template 1 and launches from it; w.Frame then advances one step,
 * while the recorder, the sound list and the effect list show what the step caused. Missiles live
 * in the global pool and template 1 is rewritten for each launch, so tests remove a missile before
 * the next round or save its index before it is freed.
 */
#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "core/npc/missle.h"
#include "core/npc/missle_set.h"
#include "core/npc/npc.h"
#include "core/world/core_option.h"
#include "support/missile_world.h"

namespace {

using testsupport::MissileLaunch;
using testsupport::MissileWorld;
using Cells = std::vector<std::pair<std::string, std::string>>;

// The launcher, NPC 1, stands at cell (5, 10) of the centre region at fine (16384, 16384).
class MissleWorldTest : public ::testing::Test {
protected:
    MissleWorldTest() {
        w.PlaceNpc(1, MissileWorld::MapX(0, 5, 16), MissileWorld::MapY(0, 10, 16), 0, 1);
    }
    // Sets the position only; the other launch values keep their defaults until a test changes
    // them.
    MissileLaunch At(int x, int y) {
        MissileLaunch l;
        l.x = x;
        l.y = y;
        return l;
    }
    // A flying straight missile of template 1 at the launcher, 10 units up.
    KMissle &Straight(const Cells &extra = {}, int nSpeed = 0) {
        Cells cells{{"MissleHeight", "10"}, {"LifeTime", "100"}, {"MoveKind", "1"},
                    {"Speed", std::to_string(nSpeed)}};
        // An extra cell replaces the default of the same name, so {"LifeTime", "1"} overwrites 100
        // and does not add a second column. Names that are not in the list yet are added at the
        // end.
        for (auto &e : extra) {
            bool bSet = false;
            for (auto &c : cells)
                if (c.first == e.first)
                    c.second = e.second, bSet = true;
            if (!bSet)
                cells.push_back(e);
        }
        w.SetTemplate(1, cells);
        KMissle *m = w.Launch(At(LX(), LY()));
        // An ASSERT would return without a value, which this function cannot do, so a failed
        // launch is only noted here.
        EXPECT_NE(m, nullptr);
        return *m;
    }
    static int LX() { return MissileWorld::MapX(0, 5, 16); }
    static int LY() { return MissileWorld::MapY(0, 10, 16); }

    MissileWorld w;
};

// ---- pool ----

TEST_F(MissleWorldTest, PoolHandsOutAndTakesBack) {
    const int x = LX(), y = LY();
    EXPECT_EQ(MissleSet.Add(0, x, y), 1);
    EXPECT_EQ(MissleSet.Add(0, x, y), 2);
    EXPECT_EQ(MissleSet.Add(0, x, y), 3);
    EXPECT_EQ(Missle[2].m_nRegion, w.Slot(0, 0));
    EXPECT_EQ(Missle[2].m_nMapX, 5);
    EXPECT_EQ(Missle[2].m_nOffsetX, 16384);
    EXPECT_TRUE(Missle[2].m_RegionNode.IsLinked());
    // Freed slots are handed out again in reverse order: 2 and then 3 are freed, so 3 comes back
    // first and 2 after it.
    MissleSet.Remove(2);
    MissleSet.Remove(3);
    EXPECT_EQ(Missle[3].m_nIndex, -1);
    EXPECT_EQ(MissleSet.Add(0, x, y), 3) << "the most recently freed first";
    EXPECT_EQ(MissleSet.Add(0, x, y), 2);

    // The next free slot is noted so that the refused calls below can be shown to use none up:
    // FindFree has to name the same slot afterwards.
    const int nFree = MissleSet.FindFree();
    SetCoreOption(CORE_OPTION_HIDE_SKILLS, 1);
    EXPECT_EQ(MissleSet.Add(0, x, y), -1);
    SetCoreOption(CORE_OPTION_HIDE_SKILLS, 0);
    EXPECT_EQ(MissleSet.Add(-1, x, y), -1);
    EXPECT_EQ(MissleSet.Add(1, x, y), -1);
    EXPECT_EQ(MissleSet.Add(0, 100, 100), -1) << "outside the window";
    EXPECT_EQ(MissleSet.FindFree(), nFree);
    // Each call breaks one limit of the exact form: cell 16 where a region has cells 0 to 15,
    // region 9, and fine offset 32768 where a cell ends at 32767.
    EXPECT_EQ(MissleSet.Add(0, 4, 16, 0, 0, 0), -1);
    EXPECT_EQ(MissleSet.Add(0, 9, 0, 0, 0, 0), -1);
    EXPECT_EQ(MissleSet.Add(0, 0, 0, 0, 32768, 0), -1);
    EXPECT_EQ(MissleSet.CreateMissile(0, 0, 0, 0, 0, 100, 100, 0), -1);
    EXPECT_EQ(MissleSet.FindFree(), nFree);

    const int nUsed = MissleSet.GetCount();
    // Removing index 0, a negative one, one past the end or a slot that is already free has to
    // leave the count alone.
    for (int i : {0, -1, 500, nFree})
        MissleSet.Remove(i);
    EXPECT_EQ(MissleSet.GetCount(), nUsed);

    // The point is inside the window, yet no missile comes of it. The result is 0 here, against -1
    // for the point outside.
    EXPECT_EQ(MissleSet.CreateMissile(0, 0, 0, 0, 0, x, y, 0), 0);
    // Fills the pool. Slot 0 is never handed out, so 499 missiles fit, and the next request is
    // refused.
    while (MissleSet.Add(0, x, y) > 0) {
    }
    EXPECT_EQ(MissleSet.GetCount(), 499);
    EXPECT_EQ(MissleSet.Add(0, x, y), -1);
    EXPECT_EQ(MissleSet.Activate(), 1);
}

// ---- per-frame step ----

TEST_F(MissleWorldTest, LauncherOutOfRangeVanishes) {
    // The two values lie just outside the launcher range at either end.
    for (int nLauncher : {0, 1024}) {
        KMissle &m = Straight();
        m.m_nLauncher = nLauncher;
        EXPECT_EQ(w.Frame(m), 0);
        EXPECT_EQ(m.m_eMissleStatus, MISSLE_STATUS_VANISH) << nLauncher;
    }
}

TEST_F(MissleWorldTest, PkChangeRemovesWithoutVanish) {
    // The vanish animation is there on purpose: had the missile gone through its normal vanish, an
    // effect would have been recorded.
    KMissle &m = Straight({{"AnimFile3", "v.spr"}, {"AnimFileInfo3", "4,1,1"}});
    // Saved now because freeing the slot sets m_nIndex to -1.
    const int i = m.m_nIndex;
    Npc[1].m_PKState = 1;
    EXPECT_EQ(w.Frame(m), 0);
    EXPECT_FALSE(MissleSet.IsUsed(i));
    EXPECT_TRUE(w.world.effects.empty()) << "no vanish effect";
}

TEST_F(MissleWorldTest, TargetDropped) {
    enum { ID, WORLD, HIDE };
    // Three ways to lose a target: its slot holds an NPC with another id, it is in another world,
    // or it is hidden. In each case the missile forgets it and flies on without vanishing.
    for (int c : {ID, WORLD, HIDE}) {
        KNpc &t = w.PlaceNpc(9, LX() + 200, LY());
        KMissle &m = Straight({}, 10);
        m.m_nTargetNpc = 9;
        m.m_dwTargetNpcId = t.m_dwID;
        if (c == ID)
            t.m_dwID = 77;
        if (c == WORLD)
            t.m_SubWorldIndex = 1;
        if (c == HIDE)
            t.m_HiddenState = 1;
        // Speed 10 moves the missile 10 map units a frame, so the position before the step is
        // needed to see that it kept its course.
        const int x0 = MissileWorld::Pos(m).first;
        w.Frame(m);
        EXPECT_EQ(m.m_nTargetNpc, 0) << c;
        EXPECT_EQ(MissileWorld::Pos(m).first, x0 + 10) << "flies straight";
        m.Remove();
    }
}

TEST_F(MissleWorldTest, LifeEndRunsThePassThenTheEventThenVanishes) {
    w.PlaceNpc(2, LX(), LY());
    // With LifeTime 1 the first frame is ordinary flight and the second ends the life. NPC 2
    // stands on the same spot, so the damage pass of AutoExplode must find it.
    KMissle &m = Straight({{"LifeTime", "1"}, {"AutoExplode", "1"}, {"DmgRange", "1"}});
    m.m_nSkillId = 12;
    m.m_nSkillLevel = 1;
    m.m_bCollideEvent = 1;
    m.m_bVanishEvent = 1;
    w.Frame(m);
    EXPECT_TRUE(w.Events().empty());
    w.Frame(m);
    EXPECT_EQ(m.m_nHitOnceList[0], 2) << "damage pass";
    EXPECT_EQ(m.m_eMissleStatus, MISSLE_STATUS_VANISH);
    auto ev = w.Events();
    ASSERT_EQ(ev.size(), 2u);
    // Only the start of each record is compared, up to the skill id 12; the order of the two
    // entries shows that the collide event runs before the vanish event.
    EXPECT_EQ(ev[0].substr(0, 22), "KSkill::Collidsion 12 ");
    EXPECT_EQ(ev[1].substr(0, 18), "KSkill::Vanish 12 ");
}

TEST_F(MissleWorldTest, StartOfFlight) {
    {
        KMissle &m = Straight({{"SndFile2", "fly.wav"}});
        // The missile waits through counters 0 and 1 and starts to fly in the third frame. The
        // flight sound has been played once by the end of the fourth.
        m.m_nStartLifeTime = 2;
        w.Frame(m);
        w.Frame(m);
        EXPECT_EQ(m.m_eMissleStatus, MISSLE_STATUS_WAIT);
        EXPECT_TRUE(testsupport::MissleSounds().empty());
        w.Frame(m);
        EXPECT_EQ(m.m_eMissleStatus, MISSLE_STATUS_FLY);
        w.Frame(m);
        EXPECT_EQ(testsupport::MissleSounds(), std::vector<std::string>{"fly.wav 0 1"});
        m.Remove();
    }
    testsupport::MissleSounds().clear();
    {
        // StopWhenMove 1: the launcher moved before the start.
        KMissle &m = Straight({{"SndFile2", "fly.wav"}});
        m.m_nStartLifeTime = 2;
        m.m_nStopWhenMove = 1;
        w.Frame(m);
        // 4096 fine units are 4 map units. The launcher moves during the wait, so the missile
        // vanishes and its flight sound is never heard. The offset is taken back afterwards, so
        // the next block starts from the same place.
        Npc[1].m_OffX += 4096;
        w.Frame(m);
        w.Frame(m);
        EXPECT_EQ(m.m_eMissleStatus, MISSLE_STATUS_VANISH);
        EXPECT_TRUE(testsupport::MissleSounds().empty());
        m.Remove();
        Npc[1].m_OffX -= 4096;
    }
    {
        // StopWhenMove 2: a move in flight vanishes it on that frame, with its vanish effect.
        KMissle &m = Straight({{"AnimFile3", "v.spr"}, {"AnimFileInfo3", "4,1,1"}}, 5);
        m.m_nStopWhenMove = 2;
        w.Frame(m);
        w.Frame(m);
        EXPECT_EQ(m.m_eMissleStatus, MISSLE_STATUS_FLY);
        // A move of 1024, a single map unit, is enough. Unlike the block above, the missile is
        // already flying when it happens.
        Npc[1].m_OffX += 1024;
        w.Frame(m);
        EXPECT_EQ(m.m_eMissleStatus, MISSLE_STATUS_VANISH);
        ASSERT_FALSE(m.m_MissleRes.m_SpecialList.IsEmpty());
        auto *s = static_cast<KSkillSpecialNode *>(m.m_MissleRes.m_SpecialList.GetHead())->m_pSkillSpecial;
        EXPECT_EQ(s->m_nStatus, MISSLE_STATUS_VANISH);
        Npc[1].m_OffX -= 1024;
    }
}

TEST_F(MissleWorldTest, FlyEvents) {
    struct Case {
        int nTime, nSkill, nLevel;
        std::vector<int> want;
    } cases[] = {
        {3, 12, 1, {2, 5, 8}}, {0, 12, 1, {2}}, {0, 0, 1, {}}, {0, 2501, 1, {}},
        {0, 12, 64, {}},      {0, 2500, 63, {2}},
    };
    for (const Case &c : cases) {
        KMissle &m = Straight();
        m.m_nStartLifeTime = 2;
        m.m_bFlyEvent = 1;
        m.m_nFlyEventTime = c.nTime;
        m.m_nSkillId = c.nSkill;
        m.m_nSkillLevel = c.nLevel;
        std::vector<int> got;
        for (int k = 0; k < 10; ++k) {
            const size_t n = w.Events().size();
            // The counter is read before the step, since Frame moves it on; the value stored is
            // the one the event fired at.
            const int nCounter = m.m_nCurrentLife;
            w.Frame(m);
            if (w.Events().size() > n)
                got.push_back(nCounter);
        }
        EXPECT_EQ(got, c.want) << c.nTime << " " << c.nSkill << " " << c.nLevel;
        w.rec.calls.clear();
        m.Remove();
    }
}

TEST_F(MissleWorldTest, VanishedMissileIsFreedWhenItsEffectsEnd) {
    KMissle &m = Straight({{"AnimFile3", "v.spr"}, {"AnimFileInfo3", "2,1,1"}});
    const int i = m.m_nIndex;
    // The effect has 2 frames at interval 1 and begins at frame 50, so it ends at 52. Each w.Frame
    // advances the clock by one, and the second call therefore frees the slot.
    w.SetFrame(50);
    m.CreateSpecialEffect(MISSLE_STATUS_VANISH, LX(), LY(), 10, 0);
    m.DoVanish();
    EXPECT_EQ(w.Frame(m), 1); // frame 51: still drawn
    EXPECT_TRUE(MissleSet.IsUsed(i));
    EXPECT_EQ(w.Frame(m), 0); // frame 52: the effect ends and the slot is freed
    EXPECT_FALSE(MissleSet.IsUsed(i));
}

TEST_F(MissleWorldTest, LeafLayers) {
    struct Case {
        const char *radius;
        int nDelay;
        const char *want;
    } cases[] = {{"20", 0, " 10"}, {"20", 5, " 2"}, {"0", 0, " 2"}};
    // The layer is 10 only for a missile that has a light radius and is already flying. One that
    // is still waiting, or that has radius 0, gets 2.
    for (const Case &c : cases) {
        KMissle &m = Straight({{"LightRadius", c.radius}});
        m.m_nStartLifeTime = c.nDelay;
        w.rec.calls.clear();
        w.Frame(m);
        const auto moves = w.rec.Named("KScenePlaceC::MoveObject");
        ASSERT_FALSE(moves.empty());
        const std::string &last = moves.back();
        // The layer is the last argument of the last MoveObject call, so the text after the final
        // space is compared.
        EXPECT_EQ(last.substr(last.rfind(' ')), c.want) << c.radius << " " << c.nDelay;
        EXPECT_NE(m.m_uSceneHandle, 0u);
        m.Remove();
    }
}

// ---- flight ----

TEST_F(MissleWorldTest, StraightFlightAndObstacles) {
    KMissle &m = Straight({}, 40);
    auto p = MissileWorld::Pos(m);
    w.Frame(m);
    EXPECT_EQ(MissileWorld::Pos(m).first, p.first + 32) << "cut to 32";
    EXPECT_EQ(MissileWorld::Pos(m).second, p.second);
    m.Remove();

    // Obstacle values 1 and 3 stop a missile, while 2 and 255 let it pass.
    for (int v : {1, 3, 2, 255}) {
        KMissle &o = Straight({{"AnimFile3", "v.spr"}, {"AnimFileInfo3", "4,1,1"}}, 10);
        w.place.obstacles.clear();
        w.Frame(o);
        const auto q = MissileWorld::Pos(o);
        // The obstacle is put where the missile stands after one frame, so it acts in the second.
        // The vanish effect then appears at that same spot, with y reduced by 5.
        w.place.obstacles[{q.first, q.second}] = v;
        w.Frame(o);
        const bool bStops = v == 1 || v == 3;
        EXPECT_EQ(o.m_eMissleStatus, bStops ? MISSLE_STATUS_VANISH : MISSLE_STATUS_FLY) << v;
        if (bStops) {
            auto *s = static_cast<KSkillSpecialNode *>(o.m_MissleRes.m_SpecialList.GetTail())->m_pSkillSpecial;
            EXPECT_EQ(s->m_nX, q.first);
            EXPECT_EQ(s->m_nY, q.second - 5);
        }
        o.Remove();
    }
}

TEST_F(MissleWorldTest, Landing) {
    w.PlaceNpc(2, LX(), LY());
    // Height 1 is 1024 fine units. The fall grows by 512 a frame, taking 0, 512 and 1024, so the
    // height runs 1024, 512, -512 and the missile lands in the third frame.
    w.SetTemplate(1, {{"MissleHeight", "1"}, {"LifeTime", "100"}, {"MoveKind", "1"}, {"Zacc", "512"},
                      {"AutoExplode", "1"}, {"DmgRange", "1"}});
    KMissle &m = *w.Launch(At(LX(), LY()));
    w.Frame(m);
    w.Frame(m);
    EXPECT_EQ(m.m_eMissleStatus, MISSLE_STATUS_FLY);
    // The map height is already 0 with 512 fine units left, so reaching map height 0 does not yet
    // count as landing.
    EXPECT_EQ(m.m_nMapZ, 0);
    EXPECT_EQ(m.m_nHitOnceList[0], 0);
    w.Frame(m);
    EXPECT_EQ(m.m_eMissleStatus, MISSLE_STATUS_VANISH) << "lands on flight frame 3";
    EXPECT_EQ(m.m_nHitOnceList[0], 2) << "with AutoExplode a damage pass";
}

TEST_F(MissleWorldTest, Homing) {
    for (int nParam3 : {0, 2}) {
        KNpc &t = w.PlaceNpc(9, LX() + 300, LY() + 300);
        w.SetTemplate(1, {{"MissleHeight", "30"}, {"LifeTime", "100"}, {"MoveKind", "5"}, {"Speed", "1"},
                          {"Param3", std::to_string(nParam3)}});
        MissileLaunch l = At(LX(), LY());
        l.nTarget = 9;
        KMissle &m = *w.Launch(l);
        std::vector<int> aims;
        for (int k = 1; k <= 27; ++k) {
            // The target drifts one map unit down each frame, and the modulo keeps its fine offset
            // inside the cell.
            t.m_OffY = (t.m_OffY + 1024) % 32768; // the target moves
            w.Frame(m);
            // A move counter of 0 after a step marks a frame in which the missile aimed again.
            // Param3 2 makes that every third frame, and Param3 0 falls back to every ninth.
            if (m.m_nMoveCounter == 0)
                aims.push_back(k);
        }
        if (nParam3 == 0) {
            EXPECT_EQ(aims, (std::vector<int>{9, 18, 27}));
        } else {
            EXPECT_EQ(aims, (std::vector<int>{3, 6, 9, 12, 15, 18, 21, 24, 27}));
        }
        // The target lies to the right and below, so both parts of the flight vector must be
        // positive.
        EXPECT_GT(m.m_nXFactor, 0);
        EXPECT_GT(m.m_nYFactor, 0);
        EXPECT_EQ(m.m_nDir, m.m_nShowDir);
        m.Remove();
    }
}

TEST_F(MissleWorldTest, ReturningMissileTurnsHalfWay) {
    w.SetTemplate(1, {{"MissleHeight", "30"}, {"LifeTime", "40"}, {"MoveKind", "100"}, {"Speed", "1"}});
    MissileLaunch l = At(LX(), LY());
    // The delay is added to the life, 40 + 10 = 50. Half of the flight of 40 is over at counter 10
    // + 20 = 30, which is where the missile turns.
    l.nDelay = 10;
    KMissle &m = *w.Launch(l);
    EXPECT_EQ(m.m_nLifeTime, 50);
    // Stops with the counter at 30, before that frame has run, so the outward state can be checked
    // first.
    while (m.m_nCurrentLife < 30)
        w.Frame(m);
    EXPECT_EQ(m.m_nShowDir, 48);
    m.PushNpcInDamageStack(5);
    EXPECT_EQ(m.CheckCanDamage(5), 0);
    w.Frame(m); // counter 30
    // Directions go from 0 to 63, so turning round adds 32: 48 becomes 80, which wraps to 16.
    EXPECT_EQ(m.m_nShowDir, 16);
    EXPECT_EQ(m.m_nXFactor, -1024);
    EXPECT_EQ(m.CheckCanDamage(5), 1) << "hit going out, hit again coming back";
}

TEST_F(MissleWorldTest, ReturningMissileHitsAgainOnTheWayBack) {
    // The NPC is 3 cells, or 96 map units, away. At 32 units a frame the missile passes it on the
    // way out, turns at half of its 12 frames and passes it again.
    w.PlaceNpc(2, MissileWorld::MapX(0, 8, 16), LY());
    w.SetTemplate(1, {{"MissleHeight", "10"}, {"LifeTime", "12"}, {"MoveKind", "100"}, {"Speed", "32"},
                      {"CollidRange", "1"}, {"DmgRange", "1"}, {"DmgInterval", "1"}});
    KMissle &m = *w.Launch(At(LX(), LY()));
    int nPushes = 0;
    for (int k = 0; k < 12 && m.m_eMissleStatus != MISSLE_STATUS_VANISH; ++k) {
        const int nPos = m.m_nDamageStackPos;
        w.Frame(m);
        // A change of the stack position is counted as one more NPC pushed.
        nPushes += m.m_nDamageStackPos != nPos;
    }
    EXPECT_EQ(nPushes, 2) << "once out, once back";
}

TEST_F(MissleWorldTest, OrbitKeepsOffsetsInsideTheirCell) {
    w.SetTemplate(1, {{"MissleHeight", "30"}, {"LifeTime", "100"}, {"MoveKind", "3"}, {"Speed", "10"},
                      {"Param1", "1"}});
    KMissle &m = *w.Launch(At(LX(), LY()));
    w.Frame(m);
    EXPECT_EQ(m.m_nRegion, w.Slot(0, 0));
    EXPECT_EQ(m.m_nMapX, 5);
    // The raw y offset of 77874 is two whole cells of 32768 plus 12338, so the cell goes from 10
    // to 12 and the rest stays as the offset. In x, 16384 - 1000 = 15384 is still inside cell 5.
    EXPECT_EQ(m.m_nMapY, 12);
    EXPECT_EQ(m.m_nOffsetX, 15384);
    EXPECT_EQ(m.m_nOffsetY, 12338);
    EXPECT_EQ(m.m_nShowDir, 16);
    EXPECT_EQ(m.m_nAngle, 1);
    // The same map point as cell 10 with a fine offset of 16384 + 61290 + 200.
    const auto p = MissileWorld::Pos(m);
    EXPECT_EQ(p.first, MissileWorld::MapX(0, 5) + (15384 >> 10));
    EXPECT_EQ(p.second, MissileWorld::MapY(0, 10) + (77874 >> 10));
}

TEST_F(MissleWorldTest, RangeCircle) {
    const int cx = MissileWorld::MapX(0, 2), cy = MissileWorld::MapY(0, 10);
    struct Case {
        int nStart, nKind;
        int nWantX;
        bool bVanish;
    } cases[] = {{90, 1, 100, true}, {50, 1, 70, false}};
    for (const Case &c : cases) {
        w.SetTemplate(1, {{"MissleHeight", "10"}, {"LifeTime", "100"}, {"MoveKind", "1"}, {"Speed", "20"}});
        MissileLaunch l = At(cx + c.nStart, cy);
        l.nSkillId = 12;
        l.nSkillLevel = 1;
        KMissle &m = *w.Launch(l);
        m.m_nRangeCenterX = cx;
        m.m_nRangeCenterY = cy;
        m.m_nRangeRadius = 100;
        m.m_bVanishEvent = 1;
        w.Frame(m);
        EXPECT_EQ(MissileWorld::Pos(m).first, cx + c.nWantX) << c.nStart;
        EXPECT_EQ(m.m_eMissleStatus == MISSLE_STATUS_VANISH, c.bVanish) << c.nStart;
        EXPECT_TRUE(w.Events().empty()) << "the range clears the event flags";
        m.Remove();
    }
    // On the circle: a still missile stays, another leaves without the counter step.
    for (int nKind : {0, 1}) {
        w.SetTemplate(1, {{"MissleHeight", "10"}, {"LifeTime", "100"}, {"MoveKind", std::to_string(nKind)}});
        KMissle &m = *w.Launch(At(cx + 100, cy));
        m.m_nRangeCenterX = cx;
        m.m_nRangeCenterY = cy;
        m.m_nRangeRadius = 100;
        EXPECT_EQ(w.Frame(m), 1);
        EXPECT_EQ(m.m_eMissleStatus == MISSLE_STATUS_VANISH, nKind == 1) << nKind;
        EXPECT_EQ(m.m_nCurrentLife, nKind == 1 ? 0 : 1);
        m.Remove();
    }
}

// ---- moving ----

TEST_F(MissleWorldTest, MovingAcrossCellsAndRegions) {
    const int c = w.Slot(0, 0), r = w.Slot(1, 0);
    const int i = MissleSet.Add(0, MissileWorld::MapX(0, 15), MissileWorld::MapY(0, 0));
    KMissle &m = Missle[i];
    EXPECT_EQ(m.CheckBeyondRegion(0, 0), 1);
    // 0x80000 is 512 map units, the width of a whole region of 16 cells. Such a step is refused,
    // and the offset stays as it was.
    EXPECT_EQ(m.CheckBeyondRegion(0x80000, 0), 0);
    EXPECT_EQ(m.m_nOffsetX, 0);
    m.m_nOffsetX = 32000;
    // 32000 + 1000 is 33000, or 232 past the end of cell 15, so the missile lands in cell 0 of the
    // region to the right with offset 232. It also has to change region lists, or the old region
    // would still hold it.
    EXPECT_EQ(m.CheckBeyondRegion(1000, 0), 1);
    EXPECT_EQ(m.m_nRegion, r);
    EXPECT_EQ(m.m_nMapX, 0);
    EXPECT_EQ(m.m_nOffsetX, 232);
    EXPECT_EQ(w.World().m_Region[c].m_MissleList.GetNodeCount(), 0);
    EXPECT_EQ(w.World().m_Region[r].m_MissleList.GetNodeCount(), 1) << "the region lists follow";
    // The last offset inside a cell: one more unit moves to the next cell at offset 0.
    m.m_nOffsetX = 32767;
    EXPECT_EQ(m.CheckBeyondRegion(1, 0), 1);
    EXPECT_EQ(m.m_nMapX, 1);
    EXPECT_EQ(m.m_nOffsetX, 0);
    // The right column has no right neighbour.
    m.m_nMapX = 15;
    // A step of one cell from the last column has nowhere to go. A refused move must leave region
    // and cell as they were.
    EXPECT_EQ(m.CheckBeyondRegion(32 * 1024, 0), 0);
    EXPECT_EQ(m.m_nRegion, r);
    EXPECT_EQ(m.m_nMapX, 15);
    m.Remove();

    w.SetTemplate(1, {{"MissleHeight", "10"}, {"LifeTime", "100"}, {"MoveKind", "1"}, {"Speed", "32"}});
    // Starts 20 units into the last cell of the right column, so a step of 32 passes the cell's
    // end at 32 and leaves the window.
    KMissle &f = *w.Launch(At(MissileWorld::MapX(1, 15, 20), MissileWorld::MapY(0, 5)));
    w.Frame(f);
    EXPECT_EQ(f.m_eMissleStatus, MISSLE_STATUS_VANISH) << "a failed move vanishes it";
}

// ---- effects ----

TEST_F(MissleWorldTest, Effects) {
    KMissle &m = Straight({{"SndFile1", "a.wav"}, {"AnimFile4", "c.spr"}, {"AnimFileInfo4", "16,8,2"},
                           {"AnimFile3", "v.spr"}, {"AnimFileInfo3", "16,0,2"}});
    // While it waits the missile neither moves nor lands, so only the effects created here change
    // during Activate.
    m.m_nStartLifeTime = 100; // waits throughout
    m.m_nLifeTime = 200;
    testsupport::MissleSounds().clear();
    // The wait state has a sound but no animation: the sound is played, yet the result is 0
    // because no effect was made.
    EXPECT_EQ(m.CreateSpecialEffect(MISSLE_STATUS_WAIT, 0, 0, 0, 0), 0);
    EXPECT_EQ(testsupport::MissleSounds(), std::vector<std::string>{"a.wav 0 1"});

    w.PlaceNpc(7, LX(), LY());
    EXPECT_EQ(m.CreateSpecialEffect(MISSLE_STATUS_COLLISION, 1, 1, 0, 7), 1);
    // The effect from the call before still follows NPC 7, so a second one is refused. The list is
    // cleared afterwards to let the next part start without effects.
    EXPECT_EQ(m.CreateSpecialEffect(MISSLE_STATUS_COLLISION, 1, 1, 0, 7), 0) << "one effect per followed NPC";
    m.m_MissleRes.Clear();

    const unsigned F = 200;
    w.SetFrame(F);
    m.m_nDir = 5;
    ASSERT_EQ(m.CreateSpecialEffect(MISSLE_STATUS_COLLISION, 100, 100, 0, 0), 1);
    auto *s = static_cast<KSkillSpecialNode *>(m.m_MissleRes.m_SpecialList.GetHead())->m_pSkillSpecial;
    // 16 frames in 8 directions are 2 for each, and interval 2 makes that 4 game frames, so an
    // effect begun at 200 ends at 204.
    EXPECT_EQ(s->m_nEndFrame, F + 4);
    EXPECT_EQ(s->m_nDir, 5);
    EXPECT_EQ(s->m_nY, 95);
    w.world.effects.clear();
    // The end frame is exclusive: the effect is drawn at 200 to 203 and taken out at 204, which
    // gives 5 records with only the last one a removal.
    for (unsigned f = F; f <= F + 4; ++f) {
        w.SetFrame(f);
        m.Activate();
    }
    ASSERT_EQ(w.world.effects.size(), 5u);
    for (int k = 0; k < 4; ++k)
        EXPECT_EQ(w.world.effects[k].nRemove, 0) << "drawn on frame " << F + k;
    EXPECT_EQ(w.world.effects[4].nRemove, 1) << "removed on frame F + 4";
    EXPECT_TRUE(m.m_MissleRes.m_SpecialList.IsEmpty());

    // Without directions: length 0 and direction -1; removed at once, never drawn.
    ASSERT_EQ(m.CreateSpecialEffect(MISSLE_STATUS_VANISH, 100, 100, 0, 0), 1);
    s = static_cast<KSkillSpecialNode *>(m.m_MissleRes.m_SpecialList.GetHead())->m_pSkillSpecial;
    // The clock still stands at F + 4 after the loop above, so an end frame of F + 4 means a
    // length of 0.
    EXPECT_EQ(s->m_nEndFrame, F + 4);
    EXPECT_EQ(s->m_nDir, -1);
    w.world.effects.clear();
    m.Activate();
    ASSERT_EQ(w.world.effects.size(), 1u);
    EXPECT_EQ(w.world.effects[0].nRemove, 1);
}

// ---- show-only missiles ----

TEST_F(MissleWorldTest, ShowOnlyMissile) {
    KNpc &me = w.AddPlayer(LX() + 64, LY());
    me.m_Dir = 12;
    TMissleForShow show{LX(), LY(), MissileWorld::PLAYER_NPC, MissileWorld::PLAYER_NPC};
    // Without show data or without a sprite file no missile is made.
    EXPECT_EQ(KMissle::CreateMissleForShow("s.spr", "4,1,1", "", nullptr), 0);
    EXPECT_EQ(KMissle::CreateMissleForShow("", "4,1,1", "", &show), 0);

    // The slot was last used by a flying, auto-exploding missile with a collide event.
    w.PlaceNpc(2, LX() + 64, LY());
    // The slot is left with settings that would cause a damage pass on NPC 2 and a collide event.
    // The show-only missile must not inherit them, as the empty hit list and event list below
    // confirm.
    KMissle &old = Straight({{"AutoExplode", "1"}, {"DmgRange", "2"}, {"CollidRange", "2"}}, 20);
    old.m_bCollideEvent = 1;
    old.m_nSkillId = 12;
    old.m_nSkillLevel = 1;
    w.Frame(old);
    // The slot freed last is handed out first, so the show-only missile is expected at this same
    // index.
    const int i = old.m_nIndex;
    old.Remove();
    w.rec.calls.clear();

    w.SetFrame(300);
    ASSERT_EQ(KMissle::CreateMissleForShow("s.spr", "4,1,1", "", &show), 1);
    KMissle &m = Missle[i];
    EXPECT_EQ(m.m_nIndex, i);
    EXPECT_EQ(m.m_nLifeTime, 1);
    // The direction comes from the NPC the show data names, which faces 12.
    EXPECT_EQ(m.m_nDir, 12);
    ASSERT_FALSE(m.m_MissleRes.m_SpecialList.IsEmpty());
    auto *s = static_cast<KSkillSpecialNode *>(m.m_MissleRes.m_SpecialList.GetHead())->m_pSkillSpecial;
    EXPECT_EQ(s->m_nFollowNpc, MissileWorld::PLAYER_NPC);
    // 4 frames in 1 direction at interval 1 last 4 game frames, so an effect begun at 300 ends at
    // 304.
    EXPECT_EQ(s->m_nEndFrame, 304u);
    const auto p = MissileWorld::Pos(m);
    m.Activate(); // frame 300
    EXPECT_EQ(m.m_eMissleStatus, MISSLE_STATUS_VANISH) << "landed at height 0";
    EXPECT_EQ(MissileWorld::Pos(m), p) << "it does not move";
    EXPECT_EQ(m.m_nHitOnceList[0], 0) << "no damage pass";
    EXPECT_TRUE(w.Events().empty());
    // The missile vanished at frame 300 but keeps its slot while the effect runs, and gives it up
    // at 304.
    for (unsigned f = 301; f <= 304; ++f) {
        w.SetFrame(f);
        m.Activate();
    }
    EXPECT_FALSE(MissleSet.IsUsed(i)) << "freed when the effect ends";
}

// ---- vanish sweep ----

TEST_F(MissleWorldTest, VanishSweep) {
    // NPC 3 stands at cell (0, 0) of the left-middle region.
    KNpc &n = w.PlaceNpc(3, MissileWorld::MapX(-1, 0, 5), MissileWorld::MapY(0, 0, 5));
    // Launches a missile that belongs to NPC 3; those launched without this helper belong to NPC
    // 1. The template has no MoveKind or Speed.
    auto Own = [&](int x, int y) {
        MissileLaunch l = At(x, y);
        l.nLauncher = 3;
        w.SetTemplate(1, {{"MissleHeight", "10"}, {"LifeTime", "100"}});
        return w.Launch(l);
    };
    KMissle *a = Own(MissileWorld::MapX(-1, 0, 5), MissileWorld::MapY(0, 0, 5));
    // Offsets 5 and 9 lie in the same cell, so a and b share it, with a launched first.
    KMissle *b = Own(MissileWorld::MapX(-1, 0, 9), MissileWorld::MapY(0, 0, 9));
    MissileLaunch other = At(MissileWorld::MapX(-1, 0, 5), MissileWorld::MapY(0, 0, 5));
    KMissle *c = w.Launch(other); // NPC 1's
    // From cell (0, 0) of the left region this is 16 + 15 = 31 cells right and 32 + 31 = 63 down,
    // the far corner of the neighbouring region. The last missile below is 32 right, one region
    // further.
    KMissle *far1 = Own(MissileWorld::MapX(0, 15), MissileWorld::MapY(1, 31));
    KMissle *far2 = Own(MissileWorld::MapX(0, 15), MissileWorld::MapY(0, 0));
    KMissle *beyond = Own(MissileWorld::MapX(1, 0), MissileWorld::MapY(0, 0));
    // A range of zero or less sweeps nothing.
    for (int r : {0, -5})
        n.ModifyMissleStatus(0, r);
    for (KMissle *m : {a, b, c, far1, far2, beyond})
        EXPECT_NE(m->m_eMissleStatus, MISSLE_STATUS_VANISH);

    n.ModifyMissleStatus(0, 63);
    EXPECT_EQ(a->m_eMissleStatus, MISSLE_STATUS_VANISH);
    EXPECT_NE(b->m_eMissleStatus, MISSLE_STATUS_VANISH) << "only the first on the cell";
    EXPECT_NE(c->m_eMissleStatus, MISSLE_STATUS_VANISH) << "another NPC's missile";
    EXPECT_NE(far1->m_eMissleStatus, MISSLE_STATUS_VANISH);

    // The largest int must not overflow when it is used as a range. It still reaches only the
    // regions next to the NPC's own, so the missile two steps away stays, and so does the one of
    // NPC 1.
    n.ModifyMissleStatus(0, 0x7FFFFFFF);
    EXPECT_EQ(far1->m_eMissleStatus, MISSLE_STATUS_VANISH) << "31 right and 63 down";
    EXPECT_EQ(far2->m_eMissleStatus, MISSLE_STATUS_VANISH);
    EXPECT_NE(beyond->m_eMissleStatus, MISSLE_STATUS_VANISH) << "two region steps away";
    EXPECT_NE(c->m_eMissleStatus, MISSLE_STATUS_VANISH);
}

} // namespace
