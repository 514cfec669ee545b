/*
 * These tests run NPCs through their doings: commands are queued or arrive from the server, frames
 * are stepped, and position, flags and sent messages are checked. SendCommand stores a command,
 * ProcCommand starts it, ProcNetCommand starts one at once, and ProcStatus carries the running
 * doing one frame on; Activate and Step cover a whole frame. The NPCs, the player and the scene
 * regions are globals set up by the NpcWorld of each test. The player's NPC often follows
 * different rules from the others, so many tests place both.
 */
#include <gtest/gtest.h>

#include <algorithm>
#include <set>
#include <string>
#include <vector>

#include "base/code_page.h"
#include "base/random.h"
#include "core/npc/npc_set.h"
#include "core/npc/npc.h"
#include "core/world/core_option.h"
#include "core/world/core_time.h"
#include "core/world/obj.h"
#include "core/world/obj_set.h"
#include "support/npc_world.h"
#include "npc_skill_fixture.h"
#include "support/obj_table_writer.h"

using Calls = std::vector<std::string>;

namespace {

// Region (5, 7) starts at map (2560, 7168).
constexpr int kX = 2560 + 100;
// With kX this is point (2660, 7368). Cells are 32 wide, so the x offset of 100 means cell 3 and 4
// units; offsets inside a cell are kept in 1024ths of a unit.
constexpr int kY = 7168 + 200;

// Each test gets its own world with a call recorder and a list of messages. The destructor puts
// back the two core options the tests may change, since those outlive the world.
class NpcDoing : public ::testing::Test {
protected:
    testsupport::NpcWorld w;

    ~NpcDoing() override {
        SetCoreOption(CORE_OPTION_ALL_DAMAGE, 0);
        SetCoreOption(CORE_OPTION_SHOWN_PLAYERS, 0);
    }
    // Keeps the calls that report to the server and leaves out scene and sound calls, so a test
    // can compare the messages exactly.
    Calls Sent() const {
        Calls out;
        for (auto &c : w.rec.calls)
            if (c.rfind("SendClientCmd", 0) == 0)
                out.push_back(c);
        return out;
    }
    static std::pair<int, int> Pos(const KNpc &n) {
        int x = 0, y = 0;
        n.GetMpsPos(&x, &y);
        return {x, y};
    }
};

// The result says whether the command was accepted, not whether it was stored. An attacking
// player's NPC refuses a walk that another NPC queues, and during a jump the call returns true
// although nothing is kept.
TEST_F(NpcDoing, Queue) {
    KNpc &me = w.AddPlayer(kX, kY);
    KNpc &other = w.AddNpc(5, 0, 0, kX + 50, kY);
    struct {
        KNpc *npc;
        int doing, cmd;
        bool result, queued;
    } cases[] = {
        {&me, do_attack, do_walk, false, false}, {&me, do_sit, do_walk, true, true},
        {&me, do_jump, do_run, true, false},     {&me, do_jump, do_stand, true, false},
        {&other, do_jump, do_walk, true, false}, {&other, do_attack, do_walk, true, true},
    };
    for (auto &c : cases) {
        // Cleared for each case, so a command left by the previous one cannot pass as queued.
        c.npc->m_Command = do_none;
        c.npc->m_Doing = c.doing;
        EXPECT_EQ(c.npc->SendCommand(c.cmd, 11, 22, 33), c.result) << c.doing << " " << c.cmd;
        EXPECT_EQ(c.npc->m_Command, c.queued ? c.cmd : do_none) << c.doing << " " << c.cmd;
        if (c.queued) {
            EXPECT_EQ(c.npc->m_CommandParam3, 33);
        }
    }
    other.m_Doing = do_stand;
    other.SendCommand(do_run, 1, 2, 3);
    other.SendCommand(do_sit, -1, 0, 0);
    EXPECT_EQ(other.m_Command, do_sit) << "a second command replaces the first";
    EXPECT_EQ(other.m_CommandParam1, -1);
}

TEST_F(NpcDoing, ProcCommandAndFrames) {
    KNpc &me = w.AddPlayer(kX, kY);
    KNpc &n = w.AddNpc(5, 0, 0, kX + 50, kY);

    // A dead NPC loses a walk command but takes a revive, which makes it stand and gives back both
    // the AI and the state processing.
    n.m_Doing = do_death;
    n.SendCommand(do_walk, 1, 1);
    n.ProcCommand(1);
    EXPECT_EQ(n.m_Command, do_none);
    n.SendCommand(do_revive);
    n.m_ProcessAI = n.m_ProcessState = 0;
    n.ProcCommand(1);
    EXPECT_EQ(n.m_Doing, do_stand);
    EXPECT_EQ(n.m_ProcessAI, 1);
    EXPECT_EQ(n.m_ProcessState, 1);

    me.m_Doing = do_hurt;
    me.m_ProcessAI = 0;
    me.SendCommand(do_walk, 1, 1);
    me.ProcCommand(me.m_ProcessAI);
    EXPECT_EQ(me.m_Command, do_none) << "the client player's command waits for its AI";

    // The slot is kept aside because the NPC has to return to its region for the steps that
    // follow.
    const int slot = n.m_RegionIndex;
    n.m_RegionIndex = -1;
    n.SendCommand(do_walk, 1, 1);
    n.ProcCommand(1);
    EXPECT_EQ(n.m_Command, do_walk) << "outside every region the command stays";
    n.m_RegionIndex = slot;

    // While frames of random movement remain, a skill command is used up without being carried
    // out.
    n.m_RandMoveFrames = 3;
    n.SendCommand(do_skill, 7, 1, 1);
    n.ProcCommand(1);
    EXPECT_EQ(n.m_Command, do_none);
    n.m_RandMoveFrames = 0;
    n.m_Doing = do_sit;
    n.SendCommand(do_skill, 7 | (1 << 30), 1, 1);
    w.rec.calls.clear();
    n.ProcCommand(1);
    EXPECT_EQ(n.m_Doing, do_stand) << "a skill not in the list stands";

    n.m_ProcessAI = 0;
    n.m_Command = do_none;
    n.ProcCommand(1);
    EXPECT_EQ(n.m_ProcessAI, 1) << "standing gives back the AI";

    // With no frames to wait for, each call reports the end at once. With 5 frames the fifth and
    // the tenth call do, so the count starts over after each round.
    n.m_ActionFrames = 0;
    n.m_CurrentFrame = 0;
    for (int i = 0; i < 3; ++i)
        EXPECT_TRUE(n.WaitForFrame());
    n.m_ActionFrames = 5;
    for (int i = 1; i <= 10; ++i)
        EXPECT_EQ(n.WaitForFrame(), i % 5 == 0) << i;
    // The point is the share of the frames cut to a whole number: 60% of 10 is 6, and 60% of 7 is
    // 4.2, so frame 4. The frame after it no longer counts, so the action tied to that point
    // happens once.
    struct {
        int frame, frames;
    } reach[] = {{6, 10}, {4, 7}};
    for (auto &r : reach) {
        n.m_CurrentFrame = r.frame;
        n.m_ActionFrames = r.frames;
        EXPECT_TRUE(n.IsReachFrame(60));
        n.m_CurrentFrame = r.frame + 1;
        EXPECT_FALSE(n.IsReachFrame(60));
    }
}

TEST_F(NpcDoing, TimeoutAndFrameStep) {
    w.AddPlayer(kX, kY);
    KNpc &n = w.AddNpc(5, 0, 0, kX + 50, kY);
    // An age of 120 frames is still accepted and 121 is too old: last heard at 1000, the NPC stays
    // at 1120 and goes at 1121.
    n.m_LastSyncFrame = 1000;
    w.SetFrame(1120);
    n.Activate();
    EXPECT_EQ(n.m_RegionIndex, w.World().m_nCenterRegion);
    w.SetFrame(1121);
    w.rec.calls.clear();
    // Cell and region slot are read before the call, because the removal resets the NPC's region
    // and the old cell must be checked afterwards.
    const int cx = n.m_MapX, cy = n.m_MapY, slot = n.m_RegionIndex;
    n.Activate();
    EXPECT_EQ(n.m_RegionIndex, -1);
    EXPECT_TRUE(w.rec.Has("MoveObject 4 5 0 1 0 0 0"));
    EXPECT_FALSE(n.m_RegionNode.IsLinked());
    EXPECT_FALSE(w.World().m_Region[slot].IsNpcCellSet(cx, cy));

    // The world frame going back re-stamps instead of dropping.
    KNpc &m = w.AddNpc(6, 0, 0, kX + 80, kY);
    m.m_LastSyncFrame = 1200;
    // The stamp moves down to 1100 with the frame, so the limit counts from there: 1220 is still
    // in time and 1221 is not.
    w.SetFrame(1100);
    m.Activate();
    EXPECT_NE(m.m_RegionIndex, -1);
    EXPECT_EQ(m.m_LastSyncFrame, 1100u);
    w.SetFrame(1220);
    m.Activate();
    EXPECT_NE(m.m_RegionIndex, -1);
    w.SetFrame(1221);
    m.Activate();
    EXPECT_EQ(m.m_RegionIndex, -1);

    // Across the wrap the age is small.
    KNpc &k = w.AddNpc(7, 0, 0, kX + 90, kY);
    // In unsigned arithmetic 0x50 minus 0xFFFFFFF0 is 0x60, an age of 96 frames, which is below
    // the limit.
    k.m_LastSyncFrame = 0xFFFFFFF0u;
    w.SetFrame(0x50);
    k.Activate();
    EXPECT_NE(k.m_RegionIndex, -1);

    // Kind 4 stamps itself; the client player's NPC never times out.
    w.SetFrame(2000);
    KNpc &s = w.AddNpc(8, 4, 0, kX + 120, kY);
    s.m_Kind = 4;
    // The frame runs to 2300, far more than 120 past the start. Each step of 100 stays within the
    // limit, so the NPC survives if its stamp is renewed in each Activate.
    for (unsigned f = 2000; f < 2400; f += 100) {
        w.SetFrame(f);
        s.Activate();
        Npc[testsupport::NpcWorld::PLAYER_NPC].Activate();
    }
    EXPECT_NE(s.m_RegionIndex, -1);
    EXPECT_NE(Npc[testsupport::NpcWorld::PLAYER_NPC].m_RegionIndex, -1);
}

TEST_F(NpcDoing, SpritePushesAndBubble) {
    KNpc &me = w.AddPlayer(kX, kY);
    me.m_Height = 0;
    w.rec.calls.clear();
    me.Activate();
    // The sprite push ends with the position: the focus follows the player, then its point.
    EXPECT_TRUE(w.rec.Has("KScenePlaceC::SetFocusPosition 2660 7368 0 0"));
    // The focus must be set before the object is moved, so that the scene is already centred when
    // the player's point arrives.
    EXPECT_LT(w.rec.IndexOf("KScenePlaceC::SetFocusPosition"), w.rec.IndexOf("KScenePlaceC::MoveObject"));
    EXPECT_TRUE(w.rec.Has("KScenePlaceC::MoveObject 5 100 2660 7368 0 14"));
    EXPECT_NE(me.m_DataRes.m_SceneLeaf, 0u);

    // A bubble stays for 15000 ticks: started at 1000 it is still there at 16000 and gone at
    // 16001.
    me.m_ChatLength = 5;
    me.m_ChatTime = 1000;
    l_Time = 16000;
    me.Activate();
    EXPECT_EQ(me.m_ChatLength, 5);
    l_Time = 16001;
    me.Activate();
    EXPECT_EQ(me.m_ChatLength, 0);
    EXPECT_EQ(me.m_ChatTime, 0u);
    // The clock is a global, so it goes back to 0 for the tests that follow.
    l_Time = 0;
}

// A change from one disguise to another takes two frames: the first Activate brings back the own
// body and shows -1, the next puts on the new one. That is why template 1 appears twice in the
// steps.
TEST_F(NpcDoing, Disguises) {
    w.SetTemplates({{"Kind", "NpcResType"}, {"0", "Wolf"}, {"0", "Bear"}});
    KNpc &me = w.AddPlayer(kX, kY);
    auto type = [&] { return std::string(me.m_DataRes.m_szTypeName); };
    // Each step: the disguise asked for, then the body and the disguise shown after one frame.
    struct {
        int disguise;
        const char *body;
        int shown;
    } steps[] = {{0, "Wolf", 0}, {1, "MainMan", -1}, {1, "Bear", 1}, {-1, "MainMan", -1}};
    for (auto &s : steps) {
        me.m_DisguiseTemplate = s.disguise;
        me.Activate();
        EXPECT_EQ(type(), s.body) << s.disguise;
        EXPECT_EQ(me.m_ShownDisguise, s.shown) << s.disguise;
        EXPECT_EQ(me.m_Kind, 1) << "the disguise keeps who wears it";
    }
    EXPECT_EQ(me.m_TemplateIndex, -1);
    EXPECT_EQ(me.m_Female, 0);
}

// Checks which players enter the table of nearest players. Option 25 gives two entries and 200
// gives ten, while 9 leaves the table alone.
TEST_F(NpcDoing, ShownPlayers) {
    KNpc &me = w.AddPlayer(kX, kY);
    auto run = [&](int option, const std::vector<int> &dists) {
        for (int i = NpcSet.GetNextIdx(0); i > 0;) {
            // The next index is fetched before the removal, because a removed slot can no longer
            // lead on through the set.
            const int nNext = NpcSet.GetNextIdx(i);
            if (i != testsupport::NpcWorld::PLAYER_NPC)
                NpcSet.Remove(i);
            i = nNext;
        }
        int slot = 10;
        for (int d : dists) {
            w.AddNpc(slot, 1, -1, kX + d, kY);
            ++slot;
        }
        SetCoreOption(CORE_OPTION_SHOWN_PLAYERS, option);
        // A made-up entry shows whether the table was rebuilt: it survives only if Activate left
        // the table alone.
        g_ShownPlayers[0] = KShownPlayer{999, 1};
        // The counter is set so that the coming Activate falls on a frame at which the table is
        // rebuilt.
        me.m_ActiveFrames = 17;
        me.Activate();
    };
    auto entries = [] {
        std::vector<int> out;
        for (auto &e : g_ShownPlayers)
            if (e.nIndex)
                out.push_back(e.nDistance);
        return out;
    };
    // The player at distance 0 is not listed. With the table full, a nearer player takes the place
    // of the farthest: in the second run 100 replaces 500, which leaves 100 before 300, so the
    // entries are not sorted by distance.
    run(25, {0, 300, 100, 900, 500});
    EXPECT_EQ(entries(), (std::vector<int>{300, 100}));
    run(25, {500, 0, 300, 100, 900});
    EXPECT_EQ(entries(), (std::vector<int>{100, 300}));
    run(9, {0, 300, 100});
    EXPECT_EQ(g_ShownPlayers[0].nIndex, 999) << "no rebuild";
    std::vector<int> many;
    for (int i = 1; i <= 15; ++i)
        many.push_back(i * 10);
    run(200, many);
    std::vector<int> nearest = entries();
    // Sorted for the comparison, since the order of the entries depends on which ones were
    // replaced.
    std::sort(nearest.begin(), nearest.end());
    EXPECT_EQ(nearest, (std::vector<int>{10, 20, 30, 40, 50, 60, 70, 80, 90, 100}));
}

TEST_F(NpcDoing, StandAndSit) {
    KNpc &me = w.AddPlayer(kX, kY);
    me.m_Doing = do_walk;
    me.m_FightMode = 1;
    // 600 of 1024 parts is rounded to one whole unit, so the reported point is 2560 + 3 x 32 + 1 =
    // 2657. The second stand finds the same position and reports nothing.
    me.m_OffX = 600;
    w.rec.calls.clear();
    me.DoStand(true);
    EXPECT_EQ(me.m_ClientAction, cdo_fightstand);
    EXPECT_EQ(me.m_OffX, 1024);
    EXPECT_EQ(Sent(), Calls{"SendClientCmdRun 2657 7368"}) << "cell 3, offset rounded to one unit";
    w.rec.calls.clear();
    me.DoStand(true);
    EXPECT_EQ(Sent(), Calls{});

    const std::string riding = utf2tcvn("Lúc cưỡi ngựa không thể thiền tọa", 0) + "|0/0/0";
    // On a horse the request ends with a message to the player; no command is queued and nothing
    // is sent.
    me.m_RideHorse = 1;
    me.m_Command = do_none;
    w.rec.calls.clear();
    me.ClientDoSit();
    EXPECT_EQ(w.notes.messages, Calls{riding});
    EXPECT_EQ(me.m_Command, do_none);
    EXPECT_EQ(Sent(), Calls{});
    me.m_RideHorse = 0;
    me.ClientDoSit();
    EXPECT_EQ(me.m_Command, do_sit);
    EXPECT_EQ(me.m_CommandParam1, -1);
    EXPECT_EQ(Sent(), Calls{"SendClientCmdSit 1"});
    EXPECT_TRUE(w.rec.Has("AutoRobotMgr::GetMode")) << "the own path walk stops";
    // The same call works as a switch: while sitting it queues a stand and sends 0 instead of 1.
    me.m_Doing = do_sit;
    me.m_Command = do_none;
    w.rec.calls.clear();
    me.ClientDoSit();
    EXPECT_EQ(me.m_Command, do_stand);
    EXPECT_EQ(Sent(), Calls{"SendClientCmdSit 0"});
    // A waiting jump must not be replaced, so the request is dropped without any call.
    me.m_Command = do_jump;
    w.rec.calls.clear();
    me.ClientDoSit();
    EXPECT_EQ(me.m_Command, do_jump);
    EXPECT_TRUE(w.rec.calls.empty());

    me.m_Doing = do_stand;
    me.DoSit(-1);
    EXPECT_EQ(me.m_ClientAction, cdo_sit);
    // More frames than the action has: the count must stop at the last one, so the NPC stays
    // seated and the movement does not start again.
    for (int i = 0; i < me.m_SitFrames + 5; ++i)
        me.OnSit();
    EXPECT_EQ(me.m_CurrentFrame, me.m_SitFrames - 1);
}

// A hurt pushes the NPC towards the given point over the given frames. Meanwhile the AI is off,
// and the height of 20 comes down by 5 in each of the 4 frames. The last frame returns it to
// standing with the AI on and its cell marked.
TEST_F(NpcDoing, Hurt) {
    KNpc &n = w.AddNpc(5, 0, 0, 2600, kY);
    n.m_Height = 20;
    n.ProcNetCommand(do_hurt, 4, 2640, kY);
    EXPECT_EQ(n.m_Doing, do_hurt);
    EXPECT_EQ(n.m_ProcessAI, 0);
    std::vector<int> xs, hs;
    for (int i = 0; i < 4; ++i) {
        n.ProcStatus();
        xs.push_back(Pos(n).first);
        hs.push_back(n.m_Height);
    }
    EXPECT_EQ(xs, (std::vector<int>{2600, 2610, 2625, 2636}));
    EXPECT_EQ(hs, (std::vector<int>{15, 10, 5, 0}));
    EXPECT_EQ(n.m_Doing, do_stand);
    EXPECT_EQ(n.m_ProcessAI, 1);
    EXPECT_TRUE(w.CellMarked(n));

    // Zero frames must not be used as a divisor or leave the NPC stuck; a single ProcStatus ends
    // the hurt.
    n.ProcNetCommand(do_hurt, 0, 2640, kY);
    n.ProcStatus();
    EXPECT_EQ(n.m_Doing, do_stand) << "a hurt of no frames ends at once";
    EXPECT_EQ(n.m_ProcessAI, 1);

    // Server values far outside the map stay bounded.
    n.ProcNetCommand(do_hurt, 3, 2147483647, -2147483647);
    for (int i = 0; i < 3; ++i)
        n.ProcStatus();
    EXPECT_EQ(n.m_Doing, do_stand);
}

// Unlike a hurt, the knock-back moves evenly and arrives: 100 units in 4 frames make 25 a frame. A
// second one is ignored while the first runs, which the unchanged count of 4 frames shows.
TEST_F(NpcDoing, KnockBackAndDrag) {
    KNpc &n = w.AddNpc(5, 0, 0, 2600, kY);
    n.ProcNetCommand(do_knockback, 4, 2700, kY);
    EXPECT_EQ(n.m_Dir, 16);
    n.ProcNetCommand(do_knockback, 9, 9999, kY);
    EXPECT_EQ(n.m_ActionFrames, 4) << "a second knock-back is ignored";
    std::vector<int> xs;
    for (int i = 0; i < 4; ++i) {
        n.ProcStatus();
        xs.push_back(Pos(n).first);
    }
    EXPECT_EQ(xs, (std::vector<int>{2625, 2650, 2675, 2700}));
    EXPECT_EQ(n.m_Doing, do_stand);
    n.ProcNetCommand(do_knockback, 4, 2600, kY);
    n.ProcNetCommand(do_drag, 2, 2650, kY);
    EXPECT_EQ(n.m_Doing, do_drag) << "a drag is taken during a knock-back";

    // A long step lands on the right cell of the next region, with one mark.
    KNpc &m = w.AddNpc(6, 0, 0, 2560 + 500, kY);
    const int slot = m.m_RegionIndex;
    m.ProcNetCommand(do_knockback, 2, 2560 + 700, kY);
    m.ProcStatus();
    EXPECT_EQ(m.m_RegionId, g_MakeRegionId(6, 7));
    EXPECT_EQ(m.m_MapX, 2); // 3160 = 3072 + 2 x 32 + 24
    EXPECT_EQ(m.m_OffX, 24 << 10);
    EXPECT_TRUE(w.CellMarked(m));
    int marks = 0;
    // Adding up the marks of every region finds one left behind in the old region as well as one
    // set twice.
    for (int r = 0; r < MAX_REGION; ++r)
        marks += KRegion::CellCountTotal(w.World().m_Region[r].m_NpcCellCount);
    EXPECT_EQ(marks, 2) << "m and n, one mark each";
    EXPECT_NE(m.m_RegionIndex, slot);
    m.ProcStatus();
    EXPECT_EQ(Pos(m).first, 2560 + 700);
}

// A monster shows its remaining life as a floating text, leaves a corpse and gives up its slot.
// The player's NPC shows no text, stays in place and waits in do_revive.
TEST_F(NpcDoing, DeathOfAMonsterAndOfThePlayer) {
    KNpc &n = w.AddNpc(5, 0, 0, 2600, kY);
    n.m_CurrentLife = 37;
    n.m_CorpseIdx = 12;
    n.m_Dir = 20;
    // Noted before the death, which clears the NPC's region; the corpse and the freed cell are
    // looked up with these afterwards.
    const int slot = n.m_RegionIndex, cx = n.m_MapX, cy = n.m_MapY;
    // Object table rows 1..12, data id 12 a corpse.
    std::vector<testsupport::ObjDataRow> rows(11, testsupport::ObjDataRow{{3, "MapObj"}});
    rows.push_back({{3, "Body"}, {5, "body.spr"}, {7, "50"}, {24, "1"}});
    ASSERT_TRUE(testsupport::WriteObjData(w.dir.path(), rows));
    ASSERT_TRUE(testsupport::WriteMoneyObj(w.dir.path()));
    ASSERT_TRUE(ObjSet.Init());
    w.rec.calls.clear();
    n.ProcNetCommand(do_death);
    ASSERT_EQ(n.m_FlyCharList.GetNodeCount(), 1);
    EXPECT_STREQ(static_cast<KFlyChar *>(n.m_FlyCharList.GetHead())->m_szText, "37");
    EXPECT_EQ(n.m_ClientAction, cdo_death);
    EXPECT_EQ(n.m_ProcessState, 0);
    // The id becomes 0 when the NPC is removed, and that ends the loop. The limit of 20 keeps a
    // death that never finishes from hanging the test.
    for (int i = 0; i < 20 && n.m_dwID; ++i)
        n.ProcStatus();
    // The corpse lies where the NPC died, turned its way, in its region.
    const int nCorpse = ObjSet.GetNextIdx(0);
    ASSERT_GT(nCorpse, 0);
    EXPECT_EQ(Object[nCorpse].m_nDataID, 12);
    EXPECT_EQ(Object[nCorpse].m_dwID, 0u);
    EXPECT_EQ(Object[nCorpse].m_nDir, 20);
    int ox = 0, oy = 0;
    Object[nCorpse].GetMpsPos(&ox, &oy);
    EXPECT_EQ(ox, 2600);
    EXPECT_EQ(oy, 7368);
    EXPECT_NE(w.World().m_Region[slot].GetObjNode(nCorpse), nullptr);
    Object[nCorpse].Remove(false);
    ObjSet.Init(); // every slot free and no table for the tests that follow
    ObjSet.m_cTabFile.Clear();
    EXPECT_TRUE(w.rec.Has("MoveObject 4 5 0 1 0 0 0"));
    for (int i = NpcSet.GetNextIdx(0); i > 0; i = NpcSet.GetNextIdx(i))
        EXPECT_NE(i, 5) << "the set took its slot back";
    EXPECT_FALSE(w.World().m_Region[slot].IsNpcCellSet(cx, cy));
    EXPECT_EQ(n.m_dwID, 0u);
    EXPECT_EQ(n.m_RegionIndex, -1);

    KNpc &me = w.AddPlayer(kX, kY);
    // Two entries far apart in the list, so that clearing just the first of them is not enough.
    me.m_SkillList.m_Skills[1].NextCastTime = me.m_SkillList.m_Skills[49].NextCastTime = 99999;
    w.rec.calls.clear();
    me.ProcNetCommand(do_death);
    EXPECT_TRUE(me.m_FlyCharList.IsEmpty());
    // 40 frames run well past the end of the death. The player's NPC must then rest on the last
    // frame of do_revive until the server sends the revive.
    for (int i = 0; i < 40; ++i)
        me.ProcStatus();
    EXPECT_EQ(me.m_Doing, do_revive);
    EXPECT_EQ(me.m_CurrentFrame, me.m_ActionFrames - 1);
    EXPECT_EQ(me.m_SkillList.m_Skills[1].NextCastTime, 0u) << "death ends every cooldown";
    EXPECT_EQ(me.m_SkillList.m_Skills[49].NextCastTime, 0u);
    EXPECT_EQ(w.notes.messages, Calls{utf2tcvn("Bạn đã bị trọng thương(3)", 0) + "|2/3/255"});

    w.rec.calls.clear();
    me.ProcNetCommand(do_revive);
    EXPECT_EQ(me.m_Doing, do_stand);
    EXPECT_EQ(me.m_ProcessState, 1);
    EXPECT_EQ(Sent().size(), 1u) << "a stand with report";
}

// First the conditions that refuse a skill, one at a time: the doing, a state graphic in slot 4
// and a switched-off AI. Then a skill tap put aside earlier is sent once the AI comes back.
TEST_F(NpcDoing, SkillGatesAndDeferredReplay) {
    KNpc &me = w.AddPlayer(kX, kY);
    EXPECT_TRUE(me.CheckCanSkill());
    // Doings 5..7, 11..14, 18 and 19 refuse a skill; every other doing lets it through.
    const std::set<int> refusing = {5, 6, 7, 11, 12, 13, 14, 18, 19};
    for (int d = 0; d <= 24; ++d) {
        me.m_Doing = d;
        EXPECT_EQ(me.CheckCanSkill(), refusing.count(d) == 0) << d;
    }
    me.m_Doing = do_stand;
    me.m_StateGraphics[4] = 3;
    EXPECT_FALSE(me.CheckCanSkill());
    me.m_StateGraphics[4] = 0;
    me.ClearProcessAI();
    EXPECT_FALSE(me.CheckCanSkill());

    npctest::PlacedSkills skills;
    skills.Add(9, 1);
    // The skill has to be in the list and be a placed one, or the replay would have nothing to
    // cast.
    me.m_SkillList.m_Skills[1] = KSkillListItem{9, 1, 0, 1, 0, 0, 0, 0};
    me.m_DeferredSkill = 9;
    me.m_DeferredX = 10;
    me.m_DeferredY = 20;
    me.m_DeferredTarget = 4;
    me.m_RunAttackCapacity = 20;
    w.rec.calls.clear();
    // Giving the AI back also resets the run attack capacity and sends the waiting skill. The
    // deferred fields are cleared with it, so the same tap is not sent twice.
    me.SetProcessAI();
    EXPECT_EQ(me.m_ProcessAI, 1);
    EXPECT_EQ(me.m_RunAttackCapacity, 0);
    EXPECT_EQ(w.Named("SendClientCmdSkill").size(), 1u) << "the deferred tap is replayed";
    EXPECT_EQ(me.m_DeferredSkill, 0);
    EXPECT_EQ(me.m_DeferredX, 0);
}

TEST_F(NpcDoing, ThePlayerCrossingARegionRecentresTheWindow) {
    KNpc &me = w.AddPlayer(2560 + 500, kY);
    // A move of 20 units, given in 1024ths, takes the player from 3060 to 3080 and so over the
    // border at 3072.
    EXPECT_TRUE(me.MovePos(20 << 10, 0));
    // Looked up after the move, because the window is centred anew and the region's slot is known
    // only then.
    const int slot = w.World().FindRegion(g_MakeRegionId(6, 7));
    EXPECT_EQ(w.World().m_nCenterRegion, slot);
    EXPECT_EQ(me.m_RegionIndex, slot);
    EXPECT_EQ(me.m_RegionId, g_MakeRegionId(6, 7));
    EXPECT_TRUE(me.m_RegionNode.IsLinked());
    // Exactly one node: the player must be linked once in the new region after the window has
    // moved.
    EXPECT_EQ(w.World().m_Region[slot].m_NpcList.GetNodeCount(), 1);
    EXPECT_EQ(Pos(me), std::make_pair(2560 + 520, kY));
    EXPECT_TRUE(w.CellMarked(me));
}

TEST_F(NpcDoing, OneFrameThroughTheWorldSet) {
    KNpc &me = w.AddPlayer(kX, kY);
    KNpc &n = w.AddNpc(5, 0, 0, kX + 40, kY);
    // The command is queued before the frames run, so the world's own step has to pick it up. Two
    // steps must activate each NPC twice, no more and no less.
    n.SendCommand(do_sit, -1);
    w.Step(2);
    EXPECT_EQ(n.m_Doing, do_sit);
    EXPECT_EQ(me.m_ActiveFrames, 2);
    EXPECT_EQ(n.m_ActiveFrames, 2);
}

} // namespace
