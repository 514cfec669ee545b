/*
 * Checks how a missile finds NPCs near its cell, which of them it damages and what state it is
 * left in. CheckCollision looks for a hit and, when there is one, runs the damage pass that
 * ProcessCollision also runs when called directly. The pass is limited by a list of NPCs already
 * hit, a ring of recent ones, a damage interval and a hit count. DoCollision then handles the
 * event, the effect and the change of state.
 */
#include <gtest/gtest.h>

#include <cstdint>
#include <string>
#include <vector>

#include "core/npc/missle.h"
#include "core/npc/missle_set.h"
#include "core/npc/npc.h"
#include "support/missile_world.h"

namespace {

using testsupport::MissileLaunch;
using testsupport::MissileWorld;
using Cells = std::vector<std::pair<std::string, std::string>>;

// The launcher, NPC 1, stands apart at cell (1, 1) of the centre region; the missile flies
// still, 10 units up, at cell (8, 16).
class MissleHits : public ::testing::Test {
protected:
    MissleHits() {
        w.PlaceNpc(1, MissileWorld::MapX(0, 1, 5), MissileWorld::MapY(0, 1, 5), 0, 1);
    }
    // Map position of a cell given by its distance from the missile's cell, so CX(1) with CY() is
    // the right-hand neighbour.
    static int CX(int dx = 0) { return MissileWorld::MapX(0, 8 + dx, 5); }
    static int CY(int dy = 0) { return MissileWorld::MapY(0, 16 + dy, 5); }

    // Builds template 1 from defaults, with the entries of extra replacing a default of the same
    // name or being added, then launches a missile from it. The template is rewritten on each
    // call, so the ranges a test wants must be passed here. DoFly puts the missile in flight,
    // ready for the collision checks.
    KMissle &Make(const Cells &extra, int nSkill = 12, int nKind = 0) {
        Cells cells{{"MissleHeight", "10"},
                    {"LifeTime", "1000"},
                    {"MoveKind", std::to_string(nKind)},
                    {"AnimFile4", "hit.spr"},
                    {"AnimFileInfo4", "4,1,1"}};
        for (auto &e : extra) {
            bool bSet = false;
            for (auto &c : cells)
                if (c.first == e.first)
                    c.second = e.second, bSet = true;
            if (!bSet)
                cells.push_back(e);
        }
        w.SetTemplate(1, cells);
        MissileLaunch l;
        l.x = CX();
        l.y = CY();
        l.nSkillId = nSkill;
        l.nSkillLevel = 1;
        KMissle *m = w.Launch(l);
        EXPECT_NE(m, nullptr);
        m->m_MissleRes.Clear(); // no wait effect in the way
        m->DoFly();
        return *m;
    }
    // The flight counter (current - start) of the first hit within nFrames frames, -1 when none.
    int FirstHit(KMissle &m, int nFrames) {
        for (int k = 0; k < nFrames; ++k) {
            // Read before the check, so a hit in the very first frame returns 0.
            const int n = m.m_nCurrentLife - m.m_nStartLifeTime;
            if (m.CheckCollision() == 1)
                return n;
            ++m.m_nCurrentLife;
        }
        return -1;
    }

    MissileWorld w;
};

TEST_F(MissleHits, HeightAndRelation) {
    KMissle &m = Make({{"CollidRange", "1"}});
    m.m_nMapZ = 0;
    // Height 0 gives -1, which is kept apart from the 0 of a miss.
    EXPECT_EQ(m.CheckCollision(), -1);
    m.m_nMapZ = 21;
    EXPECT_EQ(m.CheckCollision(), 0);
    m.m_nMapZ = 10;
    EXPECT_EQ(m.CheckCollision(), 0) << "nobody there";

    // The missile is at height 10. An enemy at 20 is ten away and missed, one at 19 is nine away
    // and hit, while an ally at 20 is still hit.
    struct Case {
        int nHeight, nMask;
        int want;
    } cases[] = {{20, relation_enemy, 0}, {19, relation_enemy, 1}, {20, relation_ally, 1}};
    for (const Case &c : cases) {
        // The same camp as the launcher is an ally.
        KNpc &n = w.PlaceNpc(2, CX(), CY(), c.nHeight, c.nMask == relation_ally ? 1 : 2);
        ASSERT_EQ(NpcSet.GetRelation(1, 2), c.nMask);
        m.m_nTargetRelation = c.nMask;
        // A hit in the previous round may have stuck the missile to the NPC, so that is undone
        // before the next check.
        m.m_nStickNpc = 0;
        EXPECT_EQ(m.CheckCollision(), c.want) << c.nHeight << " " << c.nMask;
        // Takes the NPC out of its region, because the next round places number 2 again.
        w.World().m_Region[n.m_RegionIndex].RemoveNpc(2, true);
    }
}

TEST_F(MissleHits, CollideRangeIsTheCellsCloserThanIt) {
    w.PlaceNpc(2, CX(1), CY());
    w.PlaceNpc(3, CX(2), CY(2));
    // A range of n takes in offsets smaller than n, so NPC 2, one cell away, needs range 2, and
    // NPC 3 needs range 3.
    KMissle &m = Make({{"CollidRange", "1"}, {"DmgRange", "2"}});
    EXPECT_EQ(m.CheckCollision(), 0) << "range 1 is the own cell";
    w.PlaceNpc(4, CX(), CY());
    EXPECT_EQ(m.CheckCollision(), 1);
    EXPECT_EQ(m.m_nStickNpc, 4);

    KMissle &two = Make({{"CollidRange", "2"}, {"DmgRange", "1"}});
    // Empties the missile's own cell, which leaves NPC 2 next door as the nearest one.
    w.World().m_Region[w.Slot(0, 0)].RemoveNpc(4, true);
    EXPECT_EQ(two.CheckCollision(), 1) << "range 2 reaches the neighbour";
    EXPECT_EQ(two.m_nStickNpc, 0) << "only range 1 sticks";
    EXPECT_EQ(two.m_nDamageStack[1], 0) << "damage range 1 around the own cell holds nobody";

    KMissle &apart = Make({{"CollidRange", "2"}});
    w.World().m_Region[w.Slot(0, 0)].RemoveNpc(2, true);
    EXPECT_EQ(apart.CheckCollision(), 0) << "two cells away is out of range 2";
    w.PlaceNpc(2, CX(1), CY());

    // A range of any size scans what one region step reaches, with the hits of range 64.
    KMissle &huge = Make({{"CollidRange", "1000000"}, {"DmgRange", "1000000"}});
    KMissle &wide = Make({{"CollidRange", "64"}, {"DmgRange", "64"}});
    EXPECT_EQ(huge.CheckCollision(), 1);
    EXPECT_EQ(wide.CheckCollision(), 1);
    // Compares the rings entry by entry, so the order in which NPCs were taken has to agree as
    // well.
    for (int k = 0; k < MISSLE_DAMAGE_LIST; ++k)
        EXPECT_EQ(huge.m_nDamageStack[k], wide.m_nDamageStack[k]) << k;
    // Two empty rings would also compare equal; this rules that out.
    EXPECT_NE(huge.m_nDamageStack[1], 0);
}

TEST_F(MissleHits, EarlyFlightFrames) {
    w.PlaceNpc(2, CX(), CY());
    // The NPC stands in the missile's cell from the start, so want is the first frame in which a
    // hit is allowed: 4 means frames 0 to 3 pass without one. Skill and move kind decide together:
    // kind 5 waits with skill 12 but not with 331, and kind 1 waits with 112 but not with 12.
    struct Case {
        int nSkill, nKind, nRange;
        int want;
    } cases[] = {{700, 0, 2, 4}, {111, 0, 2, 4}, {12, 5, 1, 4}, {331, 5, 1, 0}, {112, 1, 1, 4}, {12, 1, 1, 0}};
    for (const Case &c : cases) {
        KMissle &m = Make({{"CollidRange", std::to_string(c.nRange)}}, c.nSkill, c.nKind);
        EXPECT_EQ(FirstHit(m, 10), c.want) << c.nSkill << " " << c.nKind;
        m.Remove();
    }
}

TEST_F(MissleHits, HitOnTheCellSticksAndFollows) {
    KNpc &n = w.PlaceNpc(2, CX(), CY());
    w.PlaceNpc(3, CX(1), CY());
    // Skill 1089 hits like skill 12 but does not stick to its target.
    for (int nSkill : {12, 1089}) {
        KMissle &m = Make({{"CollidRange", "1"}, {"DmgRange", "1"}}, nSkill);
        ASSERT_EQ(m.CheckCollision(), 1);
        EXPECT_EQ(m.m_nHitOnceList[0], 2);
        EXPECT_EQ(m.m_nHitOnceList[1], 0) << "the pass covers the NPC's cell only";
        EXPECT_EQ(m.m_nStickNpc, nSkill == 1089 ? 0 : 2);
        if (nSkill != 1089) {
            // Moves the NPC within its cell; a stuck missile must report the NPC's new position,
            // not its own.
            n.m_OffX += 3072;
            int x = 0, y = 0;
            m.GetMpsPos(&x, &y);
            int nx = 0, ny = 0;
            n.GetMpsPos(&nx, &ny);
            EXPECT_EQ(x, nx) << "the stuck missile follows the NPC";
            // Undone so that the next skill meets the NPC where it was first placed.
            n.m_OffX -= 3072;
        }
        m.Remove();
    }
}

TEST_F(MissleHits, DamagePassBookkeeping) {
    // A hidden NPC is taken without a hit effect.
    KNpc &h = w.PlaceNpc(2, CX(), CY());
    h.m_HiddenState = 1;
    KMissle &m = Make({{"DmgRange", "2"}});
    EXPECT_EQ(m.ProcessCollision(), 1);
    EXPECT_EQ(m.m_nDamageStack[1], 2);
    EXPECT_TRUE(m.m_MissleRes.m_SpecialList.IsEmpty());
    h.m_HiddenState = 0;
    m.m_bClientSend = 1;
    EXPECT_EQ(m.ProcessCollision(), 0) << "ClientSend runs no pass";
    m.Remove();
    // Removed so that the group below consists of exactly 21 NPCs.
    w.World().m_Region[h.m_RegionIndex].RemoveNpc(2, true);

    // 21 NPCs in range: 20 taken, the 21st ends the pass with 0.
    for (int k = 0; k < 21; ++k)
        w.PlaceNpc(10 + k, CX(k % 3 - 1), CY(k / 3 - 3));
    KMissle &many = Make({{"DmgRange", "5"}});
    EXPECT_EQ(many.ProcessCollision(), 0);
    int nListed = 0;
    for (int v : many.m_nHitOnceList)
        nListed += v != 0;
    EXPECT_EQ(nListed, 20);
    EXPECT_EQ(many.ProcessCollision(), 0) << "everyone was damaged once";

    // Hit count 3 ends the pass at the third NPC, and ColVanish vanishes the missile.
    KMissle &count = Make({{"DmgRange", "5"}, {"ColVanish", "1"}});
    count.m_nHitCount = 3;
    EXPECT_EQ(count.ProcessCollision(), 3);
    EXPECT_EQ(count.m_eMissleStatus, MISSLE_STATUS_VANISH);
}

TEST_F(MissleHits, DamageInterval) {
    w.PlaceNpc(2, CX(), CY());
    KMissle &m = Make({{"DmgRange", "1"}, {"DmgInterval", "9"}});
    w.SetFrame(100);
    EXPECT_EQ(m.ProcessCollision(), 1);
    // The ring is emptied so that the refusals below can come only from the interval: after a hit
    // at 100 the next is due at 100 + 9 = 109.
    m.EmptyDamageStack();
    for (unsigned f = 101; f <= 108; ++f) {
        w.SetFrame(f);
        EXPECT_EQ(m.ProcessCollision(), 0) << f;
    }
    w.SetFrame(109);
    EXPECT_EQ(m.ProcessCollision(), 1);

    // Interval 1: the ring refuses a repeat unless the missile stands still.
    for (int nKind : {0, 1}) {
        KMissle &r = Make({{"DmgRange", "1"}, {"DmgInterval", "1"}}, 12, nKind);
        w.SetFrame(200);
        EXPECT_EQ(r.ProcessCollision(), 1);
        w.SetFrame(201);
        EXPECT_EQ(r.ProcessCollision(), nKind == 0 ? 1 : 0) << nKind;
        r.Remove();
    }
}

TEST_F(MissleHits, CollisionStateChange) {
    KNpc &n = w.PlaceNpc(2, CX(), CY());
    // ColVanish is set for each skill, yet only 12 vanishes; the other four fly on and show the
    // collision effect instead of the vanish one.
    for (int nSkill : {12, 375, 182, 387, 1355}) {
        KMissle &m = Make({{"ColVanish", "1"}, {"AnimFile3", "v.spr"}, {"AnimFileInfo3", "2,1,1"}}, nSkill);
        m.m_bCollideEvent = 1;
        // Drops the calls recorded by the launch, so that only the collision event is counted.
        w.rec.calls.clear();
        m.DoCollision(2);
        EXPECT_EQ(w.Events().size(), 1u);
        const bool bKeeps = nSkill != 12;
        EXPECT_EQ(m.m_eMissleStatus, bKeeps ? MISSLE_STATUS_FLY : MISSLE_STATUS_VANISH) << nSkill;
        ASSERT_FALSE(m.m_MissleRes.m_SpecialList.IsEmpty());
        auto *s = static_cast<KSkillSpecialNode *>(m.m_MissleRes.m_SpecialList.GetHead())->m_pSkillSpecial;
        EXPECT_EQ(s->m_nStatus, bKeeps ? MISSLE_STATUS_COLLISION : MISSLE_STATUS_VANISH);
        EXPECT_EQ(s->m_nFollowNpc, 0);
        m.Remove();
    }
    KMissle &m = Make({});
    w.rec.calls.clear();
    m.m_bCollideEvent = 1;
    // 0 and 1024 are not valid NPC numbers, so no event may be sent even though the missile asks
    // for one.
    m.DoCollision(0);
    m.DoCollision(1024);
    EXPECT_TRUE(w.Events().empty());
    (void)n;
}

TEST_F(MissleHits, DamageRing) {
    KMissle &m = Make({}, 12, 1);
    for (int k = 1; k <= 22; ++k)
        m.PushNpcInDamageStack(100 + k);
    EXPECT_EQ(m.m_nDamageStack[1], 121) << "the 21st push overwrites entry 1";
    EXPECT_EQ(m.m_nDamageStack[2], 122);
    EXPECT_EQ(m.m_nDamageStack[0], 120);
    m.PushNpcInDamageStack(121);
    EXPECT_EQ(m.m_nDamageStackPos, 2) << "a repeat does not move the ring";
    m.EmptyDamageStack();
    // Emptying clears the stored numbers but leaves the position where it was.
    EXPECT_EQ(m.m_nDamageStackPos, 2);
    EXPECT_EQ(m.CheckRepeatDamage(121), 0);
    EXPECT_EQ(m.CheckCanDamage(121), 1);
}

TEST_F(MissleHits, CellStepping) {
    // A region is 16 x 32 cells. From (15, 31) a step of (1, 1) ends at (0, 0) of the diagonal
    // neighbour. A step of 17 from x = 15 gives 32, two regions on, and is refused, as is a step
    // from an outer region to where none is loaded.
    struct Case {
        int nRegionDx, nRegionDy, x, y, dx, dy;
        int want, wantDx, wantDy, wantX, wantY;
    } cases[] = {
        {0, 0, 15, 31, 1, 1, 1, 1, 1, 0, 0},  {0, 0, 0, 5, -1, 0, 1, -1, 0, 15, 5},
        {0, 0, 15, 0, 17, 0, 0, 0, 0, 0, 0},  {1, 0, 15, 0, 1, 0, 0, 0, 0, 0, 0},
        {0, 0, 3, 3, 0, 0, 1, 0, 0, 3, 3},    {0, -1, 3, 0, 0, -1, 0, 0, 0, 0, 0},
    };
    for (const Case &c : cases) {
        int r = -2, x = 0, y = 0;
        EXPECT_EQ(KMissle::GetOffsetAxis(0, w.Slot(c.nRegionDx, c.nRegionDy), c.x, c.y, c.dx, c.dy, r, x, y), c.want)
            << c.x << "," << c.y << " by " << c.dx << "," << c.dy;
        if (c.want) {
            EXPECT_EQ(r, w.Slot(c.wantDx, c.wantDy));
            EXPECT_EQ(x, c.wantX);
            EXPECT_EQ(y, c.wantY);
        }
    }
    int r, x, y;
    EXPECT_EQ(KMissle::GetOffsetAxis(0, -1, 0, 0, 0, 0, r, x, y), 0);
    EXPECT_EQ(KMissle::GetOffsetAxis(1, 0, 0, 0, 0, 0, r, x, y), 0);
    // Adding these steps to 15 and 31 in plain int would overflow for x, so the range has to be
    // checked without that sum. A refused step sets the region to -1.
    EXPECT_EQ(KMissle::GetOffsetAxis(0, w.Slot(0, 0), 15, 31, INT32_MAX, INT32_MIN, r, x, y), 0);
    EXPECT_EQ(r, -1);
}

} // namespace

namespace {

// A hit with the effect pool full makes no effect and counts the drop; the hit is otherwise
// the same as with room in the pool.
TEST_F(MissleHits, FullEffectPoolDropsTheNewEffect) {
    w.PlaceNpc(2, CX(), CY());
    struct Outcome {
        int nStatus;
        std::vector<std::string> calls;
        long nEffects;
        long nDrops;
    };
    // Makes one hit, with the effect pool either free or used up, and returns what can be observed
    // of it.
    auto hit = [&](bool bFull) {
        std::vector<KSkillSpecialNode *> held;
        while (bFull) {
            // The nothrow form returns null when no node is left, and that ends the loop.
            KSkillSpecialNode *p = new (std::nothrow) KSkillSpecialNode;
            if (!p)
                break;
            held.push_back(p);
        }
        // Confirms that the pool really was used up; without bFull nothing is held and both sides
        // are false.
        EXPECT_EQ(bFull, held.size() >= size_t(KSkillSpecial::MAX_SKILL_SPECIAL) - 1);
        KMissle &m = Make({});
        // Both runs use the same frame, so that their recorded calls can be compared directly.
        w.SetFrame(300);
        w.rec.calls.clear();
        // The drop counter is global and keeps counting, so only the difference over this hit is
        // used.
        const long nDrops = g_GetSkillSpecialDrops();
        m.m_bCollideEvent = 1;
        m.DoCollision(2);
        // Taken before the clean-up below, which clears the effect list being counted.
        Outcome o{m.m_eMissleStatus, w.rec.calls, m.m_MissleRes.m_SpecialList.GetNodeCount(),
                  g_GetSkillSpecialDrops() - nDrops};
        m.Remove();
        m.m_MissleRes.Clear();
        // Gives the nodes back; otherwise later tests would find the pool still full.
        for (KSkillSpecialNode *p : held)
            delete p;
        return o;
    };
    const Outcome room = hit(false), full = hit(true);
    EXPECT_EQ(room.calls.size(), 1u); // the collide event
    EXPECT_EQ(room.nEffects, 1);
    EXPECT_EQ(room.nDrops, 0);
    EXPECT_EQ(full.nEffects, 0);
    EXPECT_EQ(full.nDrops, 1);
    EXPECT_EQ(full.nStatus, room.nStatus);
    EXPECT_EQ(full.calls, room.calls);
}

} // namespace
