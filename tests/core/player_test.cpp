#include <algorithm>
#include <gtest/gtest.h>

#include <cstring>
#include <string>
#include <vector>

#include "base/code_page.h"
#include "core/npc/npc.h"
#include "core/player/player.h"
#include "core/world/auto_play.h"
#include "core/world/client_callback.h"
#include "core/world/core_time.h"
#include "core/world/obj.h"
#include "core/world/sub_world.h"
#include "core/world/sub_world_set.h"
#include "item_list_fixture.h"
#include "support/core_fakes.h"
#include "support/npc_world.h"

namespace {

using Bytes = std::vector<unsigned char>;
using Calls = std::vector<std::string>;

// Notifications by id, with the system-message texts in UTF-8.
class Notes final : public IClientCallback {
public:
    // There is one callback pointer, so the object constructed last receives the notifications.
    // The destructor sets it to null and doesn't bring back an earlier receiver.
    Notes() { l_pDataChangedNotifyFunc = this; }
    ~Notes() { l_pDataChangedNotifyFunc = nullptr; }
    void CoreDataChanged(unsigned int uId, uintptr_t p1, intptr_t) override {
        ids.push_back(static_cast<int>(uId));
        // The parameter is a KSystemMessage pointer just for this id and may be 0; its text is
        // held in TCVN and is converted for comparison.
        if (uId == CORE_NOTIFY_SYSTEM_MESSAGE && p1)
            texts.push_back(tcvn2utf8(reinterpret_cast<const KSystemMessage *>(p1)->szMessage, 0));
    }
    std::vector<int> ids;
    std::vector<std::string> texts;
};

class PlayerActivity : public ::testing::Test {
protected:
    PlayerActivity() {
        g_SetAutoPlay(&m_Brain);
        w.AddPlayer(kX, kY);
        l_Time = 0;
    }
    // These globals outlive the fixture, and a leftover brain pointer would refer to a destroyed
    // member in the next test.
    ~PlayerActivity() override {
        g_SetAutoPlay(nullptr);
        l_Time = 0;
        g_SubWorldSet.m_nLoopRate = 0;
        g_SubWorldSet.m_uPingTime = 0;
    }
    KPlayer &Me() { return Player[CLIENT_PLAYER_INDEX]; }
    KNpc &MyNpc() { return Npc[testsupport::NpcWorld::PLAYER_NPC]; }
    const std::vector<Bytes> &Sent() const { return w.net.packets; }
    Calls Named(const std::string &name) const { return w.rec.Named(name); }

    // The player stands at (2660, 7368): 100 and 200 units past the corner (5 * 512, 7 * 1024)
    // that SelectionRules uses as its view origin.
    static constexpr int kX = 5 * 512 + 100;
    static constexpr int kY = 7 * 1024 + 200;

    testsupport::NpcWorld w;
    KAutoPlayMarks m_Brain;
    Notes m_Notes; // after the world's recorder, so it receives the notifications
};

TEST_F(PlayerActivity, PingsAfterMoreThanThreeSecondsAcrossTheWrap) {
    l_Time = 0;
    Me().StartPingServer();
    // A last ping time of 0 means that pinging is off, so a start at clock 0 has to store 1
    // instead.
    EXPECT_EQ(Me().m_uLastPingTime, 1u) << "a clock of 0 still switches pinging on";

    l_Time = 0x01020304;
    Me().PingServer();
    ASSERT_EQ(Sent().size(), 1u);
    // The message is 0x6B followed by the clock, low byte first.
    EXPECT_EQ(Sent()[0], (Bytes{0x6B, 0x04, 0x03, 0x02, 0x01}));

    struct {
        uint32_t last, now;
        // The gap must be more than 3000: 13000 - 10000 is exactly 3000 and stays silent.
        // 0xFFFFFC18 lies 1000 before the wrap, so a clock of 2001 makes the gap 3001. In the last
        // case the clock is behind the last ping; read as unsigned that gap would be huge, but no
        // ping may follow.
        bool ping;
    } cases[] = {{10000, 13000, false}, {10000, 13001, true}, {0xFFFFFC18u, 2000, false},
                 {0xFFFFFC18u, 2001, true}, {0, 50000, false}, {10000, 0, false}};
    for (auto &c : cases) {
        w.net.packets.clear();
        Me().m_uLastPingTime = c.last;
        l_Time = c.now;
        Me().Active();
        ASSERT_EQ(Sent().size(), c.ping ? 1u : 0u) << c.last << " " << c.now;
        if (c.ping) {
            EXPECT_EQ(Sent()[0][1] | Sent()[0][2] << 8 | Sent()[0][3] << 16 | Sent()[0][4] << 24, c.now);
            // Sending moves the last ping time to now, which starts the next interval.
            EXPECT_EQ(Me().m_uLastPingTime, c.now);
        }
    }

    l_Time = 5000;
    // The reply carries the clock value of the ping, so the delay is 5000 - 4880 = 120.
    Me().ServerPingReply(5000 - 120);
    EXPECT_EQ(Me().m_uPingTime, 120u);
    EXPECT_EQ(g_SubWorldSet.m_uPingTime, 120u);
    Me().ServerPingReply(5010);
    // 5000 - 5010 wraps round in the unsigned field; the value is neither clamped nor dropped.
    EXPECT_EQ(Me().m_uPingTime, static_cast<unsigned>(-10)) << "a time from the future shows as it is";
}

TEST_F(PlayerActivity, FrameStepsInOrder) {
    // Task notice only on frames that are multiples of 10.
    Me().m_btTaskChanged = 1;
    // Frame 15 leaves m_btTaskChanged set, so the notice isn't lost but waits for frame 20, which
    // sends it and clears the flag.
    g_SubWorldSet.m_nLoopRate = 15;
    Me().Active();
    EXPECT_EQ(m_Notes.ids, std::vector<int>{});
    g_SubWorldSet.m_nLoopRate = 20;
    Me().Active();
    EXPECT_EQ(m_Notes.ids, std::vector<int>{CORE_NOTIFY_TASK_RELOAD});
    EXPECT_EQ(Me().m_btTaskChanged, 0);

    // Each frame calls exactly one of the two brain entries, chosen by m_bInventoryReady. The last
    // round leaves it at 1, which the order check below relies on.
    for (int ready : {0, 1}) {
        w.rec.calls.clear();
        m_Brain.m_bInventoryReady = ready;
        Me().Active();
        EXPECT_EQ(Named(ready ? "KPlayerAI::Active" : "KPlayerAI::ActiveInventoryBlocked").size(), 1u);
        EXPECT_TRUE(Named(ready ? "KPlayerAI::ActiveInventoryBlocked" : "KPlayerAI::Active").empty());
    }

    // One frame: team step, task notice, brain, ping, in that order.
    w.rec.calls.clear();
    m_Notes.ids.clear();
    Me().m_cTeam.m_nFlag = 1;
    Me().m_cTeam.m_nFigure = 0;
    // No NPC with this id exists, so the team step drops the applicant and thereby causes the team
    // notification that opens the expected order.
    Me().m_cTeam.m_sApplyList[3].m_dwNpcID = 4242;
    Me().m_cTeam.m_sApplyList[3].m_dwTimer = 5;
    Me().m_btTaskChanged = 1;
    // The gap to the clock is 9990, above 3000, so this frame also pings.
    Me().m_uLastPingTime = 10;
    l_Time = 10000;
    testsupport::StandInRecorder &rec = w.rec;
    struct Order final : IClientCallback {
        testsupport::StandInRecorder &r;
        explicit Order(testsupport::StandInRecorder &rr) : r(rr) { l_pDataChangedNotifyFunc = this; }
        ~Order() { l_pDataChangedNotifyFunc = nullptr; }
        void CoreDataChanged(unsigned int uId, uintptr_t, intptr_t) override {
            r.OnStandInCall(("notify " + std::to_string(uId)).c_str(), 0);
        }
    } order(rec);
    Me().Active();
    Calls got;
    // Other recorded calls are filtered out, so that just the four steps under test decide the
    // result.
    for (auto &c : rec.calls)
        if (c.rfind("KPlayerTeam", 0) == 0 || c.rfind("notify", 0) == 0 ||
            c.rfind("KPlayerAI::Active", 0) == 0 || c.rfind("SendPackToServer", 0) == 0)
            got.push_back(c);
    // The 5 is the size of the ping message: one byte of message id and four of clock.
    EXPECT_EQ(got, (Calls{"notify 12", "notify 66", "KPlayerAI::Active", "SendPackToServer 5"}));
    EXPECT_EQ(Me().m_cTeam.m_sApplyList[3].m_dwNpcID, 0u) << "the applicant is not around";
}

TEST_F(PlayerActivity, TeamApplicationsCountDown) {
    KPlayerTeam &t = Me().m_cTeam;
    // Not in a team: the application to team 77.
    Npc[300].m_dwID = 77;
    w.AddNpc(300, 1, -1, kX + 50, kY);
    Npc[300].m_dwID = 77;
    t.m_nApplyCaptainID = 77;
    t.m_dwApplyTimer = 2;
    // While an NPC with the captain's id is around, a frame just takes one off the countdown.
    Me().Active();
    EXPECT_EQ(t.m_nApplyCaptainID, 77u);
    EXPECT_EQ(t.m_dwApplyTimer, 1);
    Npc[300].m_dwID = 0; // gone
    // The captain's absence ends the application at once, although the countdown still stood at 1.
    Me().Active();
    EXPECT_EQ(t.m_nApplyCaptainID, 0u);
    EXPECT_EQ(t.m_dwApplyTimer, 0);
    t.m_nApplyCaptainID = 77;
    t.m_dwApplyTimer = 0;
    Me().Active();
    EXPECT_EQ(t.m_nApplyCaptainID, 0u) << "a finished countdown drops the application";

    // Captain: an applicant no longer around leaves the list.
    t.m_nFlag = 1;
    t.m_nFigure = 0;
    // The first two values are the applicant's NPC id and its countdown in frames.
    t.m_sApplyList[5] = {40, 9, 3, "x"};
    t.m_sApplyList[6] = {41, 0, 3, "y"};
    t.m_sApplyList[7] = {77, 9, 3, "z"};
    Npc[300].m_dwID = 77; // back next to the player
    m_Notes.ids.clear();
    Me().Active();
    EXPECT_EQ(t.m_sApplyList[5].m_dwNpcID, 0u);
    EXPECT_EQ(t.m_sApplyList[5].m_dwTimer, 0);
    EXPECT_EQ(t.m_sApplyList[6].m_dwNpcID, 0u) << "a finished countdown drops the applicant";
    EXPECT_EQ(t.m_sApplyList[7].m_dwNpcID, 77u) << "still around";
    EXPECT_EQ(t.m_sApplyList[7].m_dwTimer, 8);
    // Each dropped applicant sends its own notification; the one that merely counts down from 9 to
    // 8 sends none.
    EXPECT_EQ(std::count(m_Notes.ids.begin(), m_Notes.ids.end(), int(CORE_NOTIFY_TEAM_CHANGED)), 2);
}

TEST_F(PlayerActivity, WalkRefusalsAndRunChoice) {
    int nX = 0, nY = 0;
    // The start position is kept because the expected targets are worked out from it, not from
    // fixed numbers.
    MyNpc().GetMpsPos(&nX, &nY);
    struct {
        const char *what;
        // Directions run from 0 to 63, so 64 is the first refused one. Stamina counts only
        // together with a PK state: with 10 left, state 2 falls back to walking while state 0
        // still runs; state 3 with 18 runs.
        int dir, dist, doing, run, pk, stamina;
        const char *want; // the client command, "" for none
    } cases[] = {
        {"direction 64", 64, 6, do_stand, 0, 0, 100, ""},
        {"distance 0", 5, 0, do_stand, 0, 0, 100, ""},
        {"doing 6", 16, 6, do_magic, 0, 0, 100, ""},
        {"doing 12", 16, 6, do_blurmove, 0, 0, 100, ""},
        {"sitting may step", 16, 6, do_sit, 0, 0, 100, "SendClientCmdWalk"},
        {"run flag 0", 16, 6, do_stand, 0, 0, 100, "SendClientCmdWalk"},
        {"tired killer walks", 16, 6, do_stand, 1, 2, 10, "SendClientCmdWalk"},
        {"guild war, rested", 16, 6, do_stand, 1, 3, 18, "SendClientCmdRun"},
        {"no PK runs", 16, 6, do_stand, 1, 0, 10, "SendClientCmdRun"},
        {"the NPC refuses", 16, 6, 20, 1, 0, 100, ""},
    };
    for (auto &c : cases) {
        w.rec.calls.clear();
        MyNpc().m_Doing = c.doing;
        // Reset so that the command checked below comes from this round and not from the one
        // before.
        MyNpc().m_Command = do_none;
        MyNpc().m_CurrentStamina = c.stamina;
        Me().m_RunStatus = c.run;
        MyNpc().m_PKState = static_cast<uint8_t>(c.pk);
        Me().Walk(c.dir, c.dist);
        // Walk and run commands are put into one list, so a step that sent both would fail as
        // well.
        Calls sent = Named("SendClientCmdWalk");
        for (auto &r : Named("SendClientCmdRun"))
            sent.push_back(r);
        if (!*c.want) {
            EXPECT_EQ(sent, Calls{}) << c.what;
            continue;
        }
        // Direction 16 points to -x: 2 x 6 map units.
        EXPECT_EQ(sent, Calls{std::string(c.want) + " " + std::to_string(nX - 12) + " " + std::to_string(nY)})
            << c.what;
        // The step is also given to the local NPC, with the same target that the server is sent.
        EXPECT_EQ(MyNpc().m_Command, std::string(c.want) == "SendClientCmdRun" ? do_run : do_walk) << c.what;
        EXPECT_EQ(MyNpc().m_CommandParam1, nX - 12) << c.what;
    }

    // Blocks of the NPC itself.
    MyNpc().m_Doing = do_stand;
    w.rec.calls.clear();
    // Each block is set alone and undone before the next one, so every call meets a single
    // obstacle.
    MyNpc().m_RandMoveFrames = 3;
    Me().Walk(16, 6);
    MyNpc().m_RandMoveFrames = 0;
    MyNpc().m_StateGraphics[0] = 2;
    Me().Walk(16, 6);
    MyNpc().m_StateGraphics[0] = 0;
    MyNpc().m_RegionIndex = -1;
    Me().Walk(16, 6);
    MyNpc().m_RegionIndex = 4;
    Me().m_nIndex = 0;
    Me().Walk(16, 6);
    Me().m_nIndex = testsupport::NpcWorld::PLAYER_NPC;
    EXPECT_TRUE(Named("SendClientCmdWalk").empty());

    // A pending path action ends with a sent step.
    MyNpc().m_DeferredSkill = 210;
    MyNpc().m_DeferredX = 4;
    MyNpc().m_DeferredY = 5;
    Me().m_RunStatus = 0;
    Me().Walk(16, 6);
    EXPECT_EQ(MyNpc().m_DeferredSkill, 0);
    EXPECT_EQ(MyNpc().m_DeferredX, 0);
    EXPECT_EQ(MyNpc().m_DeferredY, 0);
}

TEST_F(PlayerActivity, AutoPathStartAndStop) {
    w.rec.calls.clear();
    EXPECT_EQ(Me().StartAutoPath(-7, 9, 5), 1);
    // The x value arrives as -3, which is -7 / 2 rounded toward zero, where a right shift would
    // give -4; y is passed on as it is.
    EXPECT_EQ(w.rec.calls, (Calls{"AutoRobotMgr::SetMode 1 1 0", "AutoRobotMgr::AutoRunTo -3 9 1 1 0 1"}));
    EXPECT_EQ(Me().m_nAutoPathOwner, 5);

    // With an owner value: stopped and told to the server.
    w.rec.calls.clear();
    MyNpc().m_Command = do_none;
    // An owner value is enough to stop, whatever the robot reports; the server is told through
    // notify 27.
    Me().StopAutoPath("User");
    EXPECT_EQ(Me().m_nAutoPathOwner, 0);
    EXPECT_TRUE(w.rec.Has("AutoRobotMgr::SetMode 1 1 0"));
    EXPECT_EQ(w.net.notifies, (std::vector<std::pair<int, int>>{{27, 0}}));

    // Without one: nothing while the robot idles, nor for a map change while it is busy.
    w.net.notifies.clear();
    // The owner is 0 since the first stop, so the robot's own state decides now, and it idles.
    Me().StopAutoPath("User");
    // From here the recorder answers that the robot is in mode 5 and busy.
    w.rec.Set("AutoRobotMgr::GetMode", 5);
    w.rec.Set("AutoRobotMgr::IsBusy", 1);
    // The reason text matters: a busy robot without an owner carries on across a map change and
    // stops just for the user.
    Me().StopAutoPath("ChangeMap");
    EXPECT_TRUE(w.net.notifies.empty());
    Me().StopAutoPath("User");
    EXPECT_EQ(w.net.notifies.size(), 1u) << "a walking robot stops for the user";
}

TEST_F(PlayerActivity, SelectionRules) {
    // The tap (100, 50) is map point (OX + 100, OY + 100); the player stands 100 below it.
    constexpr int OX = 5 * 512, OY = 7 * 1024;
    constexpr int kOthers = relation_none | relation_ally | relation_enemy | relation_dialog;
    w.World().m_nViewOriginX = OX;
    w.World().m_nViewOriginY = OY / 2;
    // Camp 6 on record 0 marks the "nothing found" result, so it can be told from the camps 3 and
    // 7 given to NPC 200.
    Npc[0].m_CurrentCamp = 6;
    w.AddNpc(200, 0, 0, OX + 100, OY + 100);
    Npc[200].m_CurrentCamp = 3;
    // The result is the camp of the NPC that was hit, not its index; the index goes to
    // m_nSelectedNpc.
    EXPECT_EQ(Me().FindSelectNpc(100, 50, kOthers), 3);
    EXPECT_EQ(Me().m_nSelectedNpc, 200);
    Npc[200].m_CurrentCamp = 7;
    // The hit is still reported by its camp, but an NPC of camp 7 can't be selected, and the
    // earlier selection is dropped. Callers must not take the result as proof of a selection.
    EXPECT_EQ(Me().FindSelectNpc(100, 50, kOthers), 7);
    EXPECT_EQ(Me().m_nSelectedNpc, 0);
    Npc[200].m_CurrentCamp = 3;
    // A running state counter blocks the selection as well, even in a camp that was selectable
    // before.
    Npc[200].m_StateCounter1 = 2;
    Me().FindSelectNpc(100, 50, kOthers);
    EXPECT_EQ(Me().m_nSelectedNpc, 0);
    EXPECT_EQ(Me().FindSelectNpc(300, 50, kOthers), 6) << "record 0's camp when nothing is there";

    Me().m_nSelectedObject = 12;
    // A miss clears the earlier selection instead of keeping it.
    EXPECT_EQ(Me().FindSelectObject(100, 50), 0) << "no object under the tap";
    EXPECT_EQ(Me().m_nSelectedObject, 0);

    // Index 0 stands for no NPC, and the player's own NPC is no valid target either.
    EXPECT_FALSE(Me().ConformIdx(0));
    EXPECT_FALSE(Me().ConformIdx(testsupport::NpcWorld::PLAYER_NPC));
    EXPECT_TRUE(Me().ConformIdx(7));
}

TEST_F(PlayerActivity, GroundObjects) {
    KObj &box = Object[20];
    box.m_dwID = 0x0A0B0C0D;
    box.m_nKind = 2;
    box.m_nRegionIdx = 4;
    // The click names the region by this id (0x00030002 = 196610) and not by the slot number 4,
    // which has a meaning just inside the client.
    w.World().m_Region[4].m_RegionID = 0x00030002;
    Me().m_nSelectedObject = 20;
    MyNpc().m_LockedObject = 20;
    Me().CheckObject(20);
    EXPECT_EQ(Named("SendObjMouseClick"), Calls{"SendObjMouseClick 168496141 196610"});
    EXPECT_EQ(Me().m_nSelectedObject, 0);
    EXPECT_EQ(MyNpc().m_LockedObject, 0);

    struct {
        const char *what;
        int kind, slot;
        // Kind 2 needs a region slot inside the window, and -1 and 9 both fall outside it. Kinds 8
        // and 9 send nothing even from a valid slot.
        bool click;
    } clicks[] = {{"door", 8, 4, false}, {"timed object", 10, 0, true}, {"box outside the window", 2, -1, false},
                  {"box in slot 9", 2, 9, false}, {"kind 9", 9, 4, false}};
    for (auto &c : clicks) {
        w.rec.calls.clear();
        box.m_nKind = c.kind;
        box.m_nRegionIdx = c.slot;
        Me().m_nSelectedObject = 20;
        MyNpc().m_LockedObject = 20;
        Me().CheckObject(20);
        EXPECT_EQ(Named("SendObjMouseClick").size(), c.click ? 1u : 0u) << c.what;
        // Selection and lock end whether or not a click was sent, so the player doesn't keep
        // heading for an object that was already handled.
        EXPECT_EQ(Me().m_nSelectedObject, 0) << c.what;
        EXPECT_EQ(MyNpc().m_LockedObject, 0) << c.what;
    }

    // Kind 5 only drops the selection.
    box.m_nKind = 5;
    Me().m_nSelectedObject = 20;
    MyNpc().m_LockedObject = 20;
    Me().CheckObject(20);
    EXPECT_EQ(Me().m_nSelectedObject, 0);
    // The lock stays, unlike for the kinds above.
    EXPECT_EQ(MyNpc().m_LockedObject, 20);

    // Money sends no position.
    box.m_nKind = 4;
    Me().PickUpObj(20);
    ASSERT_EQ(Sent().size(), 1u);
    // After the object id come three zero bytes, where an item sends its place and bag cell;
    // PickUpNeedsRoomInTheBag shows those filled.
    EXPECT_EQ(Sent()[0], (Bytes{0x5B, 0x0D, 0x0C, 0x0B, 0x0A, 0, 0, 0}));

    // Refusals: trading, bad index, other kinds.
    w.net.packets.clear();
    // The kind stays 4 for the first three calls, so each is refused for its own reason and not
    // for the kind. State 3 is trading.
    Me().m_cMenuState.m_nState = 3;
    Me().PickUpObj(20);
    Me().m_cMenuState.m_nState = 0;
    Me().PickUpObj(0);
    Me().PickUpObj(256);
    box.m_nKind = 2;
    Me().PickUpObj(20);
    EXPECT_TRUE(Sent().empty());
}

TEST_F(PlayerActivity, NothingWithoutAGameConnection) {
    w.net.connected = false;
    l_Time = 9;
    Me().PingServer();
    Me().m_uLastPingTime = 0;
    // The result says that the drop was allowed; it is no sign that the message was sent. UseItem
    // differs and returns 0 without a connection.
    EXPECT_EQ(Me().ThrowAwayItem(7), 1) << "the drop counts as done even when nothing goes out";
    EXPECT_EQ(Named("SendPackToServer"), Calls{});
    Me().m_cMenuState.m_nState = 3;
    EXPECT_EQ(Me().ThrowAwayItem(7), 0);
    Me().m_cMenuState.m_nState = 0;
    // Item indexes 0 and 512 lie just outside the usable range on either side.
    EXPECT_EQ(Me().ThrowAwayItem(0), 0);
    EXPECT_EQ(Me().ThrowAwayItem(512), 0);
}

TEST_F(PlayerActivity, TradingFollowsTheStallAndTheMenu) {
    EXPECT_FALSE(Me().CheckTrading());
    // Either condition is enough: a stall name that isn't empty, or menu state 3.
    std::strcpy(MyNpc().m_StallName, "shop");
    EXPECT_TRUE(Me().CheckTrading());
    MyNpc().m_StallName[0] = 0;
    Me().m_cMenuState.SetState(3);
    EXPECT_TRUE(Me().CheckTrading());
    Me().m_cMenuState.SetState(9);
    EXPECT_EQ(Me().m_cMenuState.m_nState, 3) << "states above 8 are ignored";
}

TEST_F(PlayerActivity, ReleaseResetsTheRecord) {
    KPlayer &p = Me();
    // Each field gets a value different from its reset value, so that a field Release misses would
    // show.
    p.m_nLeftSkill = 3;
    p.m_nRightSkill = 4;
    p.m_nReserved2[1] = 9;
    p.m_RunStatus = 0;
    p.m_nSelectedNpc = p.m_nSelectedObject = 5;
    p.m_Node.m_nIndex = 1;
    p.m_cTask.SetSaveVal(300, 7);
    p.m_cMenuState.SetState(2);
    p.m_cTrade.m_nIsTrading = 1;
    p.m_cPartner.m_Record[4] = 1;
    p.m_nStrength = p.m_nCurEngergy = p.m_nAttributePoint = 8;
    p.m_nExp = 99;
    p.m_nNextLevelExp = 1;
    p.m_nLockState = p.m_nEnchaseMode = 1;
    p.SetEquipExpand(2);
    p.m_nTitle = p.m_nTempTitle = 3;
    p.m_btTaskChanged = 1;
    p.Release();
    EXPECT_EQ(p.m_nLeftSkill + p.m_nRightSkill + p.m_nReserved2[1], 0);
    // Running is the default, so this field resets to 1 and not to 0; it was set to 0 above for
    // that reason.
    EXPECT_EQ(p.m_RunStatus, 1);
    EXPECT_EQ(p.m_nSelectedNpc + p.m_nSelectedObject + p.m_nIndex + p.m_Node.m_nIndex, 0);
    EXPECT_EQ(p.m_cTask.Count(), 0u);
    EXPECT_EQ(p.m_cMenuState.m_nState + p.m_cTrade.m_nIsTrading + p.m_cPartner.m_Record[4], 0);
    EXPECT_EQ(p.m_nStrength + p.m_nCurEngergy + p.m_nAttributePoint, 0);
    EXPECT_EQ(p.m_nExp, 0);
    // The experience needed for the next level starts at 48; a 0 here would not be a proper reset.
    EXPECT_EQ(p.m_nNextLevelExp, 48);
    EXPECT_EQ(p.m_nLockState + p.m_nEnchaseMode + p.m_btEquipExpand + p.m_nTitle + p.m_nTempTitle, 0);
    EXPECT_EQ(p.m_btTaskChanged, 0);
}

// Items through the client player's real item list.
class PlayerItems : public coretest::ItemListFixture {
protected:
    void SetUp() override {
        ItemListFixture::SetUp();
        // Created after the base setup and deleted before the base teardown, so the client exists
        // just while the item list does. A plain member would outlive TearDown.
        m_pNet = new testsupport::FakeNetClient();
    }
    void TearDown() override {
        delete m_pNet;
        ItemListFixture::TearDown();
    }
    testsupport::FakeNetClient &Net() { return *m_pNet; }
    testsupport::FakeNetClient *m_pNet = nullptr;
};

TEST_F(PlayerItems, UseAndThrowAway) {
    testsupport::ItemSpec s = testsupport::Potion();
    s.uId = 0x11223344;
    int n = 0;
    ASSERT_GT(AddNew(s, ITEM_PLACE_BAG, 4, 5, &n), 0);
    KPlayer::UseItemPos pos = {3, 4, 5, 0};
    // The item must be in the player's list; its id is what the server gets, low byte first after
    // 0x5A.
    EXPECT_EQ(Me().UseItem(n, pos), 1);
    ASSERT_EQ(Net().packets.size(), 1u);
    EXPECT_EQ(Net().packets[0], (Bytes{0x5A, 0x44, 0x33, 0x22, 0x11, 0x03, 0x00, 0x04, 0x05}));

    struct {
        const char *what;
        KPlayer::UseItemPos pos;
        // The wanted result doubles as the number of packets, since a successful use sends exactly
        // one. During a trade a plain bag position is refused, while place 5 or a fourth word that
        // isn't 0 still goes out.
        int want;
    } trading[] = {{"bag", {3, 4, 5, 0}, 0}, {"own offer", {5, 0, 0, 0}, 1}, {"fourth word", {3, 4, 5, 5}, 1}};
    Me().m_cMenuState.SetState(3);
    for (auto &c : trading) {
        Net().packets.clear();
        EXPECT_EQ(Me().UseItem(n, c.pos), c.want) << c.what;
        EXPECT_EQ(Net().packets.size(), static_cast<size_t>(c.want)) << c.what;
    }
    Me().m_cMenuState.SetState(0);

    Net().packets.clear();
    // Make creates the item record without putting it into the player's list, so a valid index
    // alone isn't enough for UseItem.
    const int stranger = Make(testsupport::Potion());
    EXPECT_EQ(Me().UseItem(stranger, pos), 0) << "not in the list";
    EXPECT_EQ(Me().UseItem(512, pos), 0);
    EXPECT_EQ(Player[0].UseItem(n, pos), 0) << "element 0 is never played";
    Net().connected = false;
    EXPECT_EQ(Me().UseItem(n, pos), 0);
    EXPECT_TRUE(Net().packets.empty());

    Net().connected = true;
    // The drop message reads the id from the item record when it is sent, so the new id 0x55 must
    // appear instead of 0x11223344.
    Item[n].SetID(0x55);
    EXPECT_EQ(Me().ThrowAwayItem(n), 1);
    ASSERT_EQ(Net().packets.size(), 1u);
    EXPECT_EQ(Net().packets[0], (Bytes{0x5F, 0x55, 0x00, 0x00, 0x00}));
}

TEST_F(PlayerItems, PickUpNeedsRoomInTheBag) {
    testsupport::StandInRecorder rec;
    Notes notes;
    KObj &obj = Object[30];
    obj.m_dwID = 0x0A0B0C0D;
    obj.m_nKind = 3;
    KInventory *bag = List().GetRoomForTest(ITEM_ROOM_BAG);
    ASSERT_TRUE(bag);
    // Row 0 is filled over its whole width and row 1 in its first two cells, so the first free
    // cell is column 2, row 1. The last three bytes of the message are place 3 and that cell.
    ASSERT_TRUE(bag->PlaceItem(0, 0, 444, bag->GetWidth(), 1));
    ASSERT_TRUE(bag->PlaceItem(0, 1, 445, 2, 1));
    Me().PickUpObj(30);
    ASSERT_EQ(Net().packets.size(), 1u);
    EXPECT_EQ(Net().packets[0], (Bytes{0x5B, 0x0D, 0x0C, 0x0B, 0x0A, 0x03, 0x02, 0x01}));

    Net().packets.clear();
    bag->Clear();
    // With every open row taken, the pick-up is refused on the client: no packet, just the message
    // to the player.
    ASSERT_TRUE(bag->PlaceItem(0, 0, 444, bag->GetWidth(), List().GetOpenBagRows()));
    Me().PickUpObj(30);
    EXPECT_TRUE(Net().packets.empty());
    EXPECT_EQ(notes.texts, std::vector<std::string>{"Khoảng trống trong túi không đủ"});

    // The object message's third and fourth item values give the item's cells.
    bag->Clear();
    // One column is left free over the open rows. An item of 2 x 1 cells can't fit there, while
    // one of 1 x 2 goes to the top of that last column.
    ASSERT_TRUE(bag->PlaceItem(0, 0, 444, bag->GetWidth() - 1, List().GetOpenBagRows()));
    obj.m_nItemInfo[OBJ_ITEM_NUM + 1] = 2;
    obj.m_nItemInfo[OBJ_ITEM_NUM + 2] = 1;
    Me().PickUpObj(30);
    EXPECT_TRUE(Net().packets.empty()) << "two cells wide in a one-cell column";
    obj.m_nItemInfo[OBJ_ITEM_NUM + 1] = 1;
    obj.m_nItemInfo[OBJ_ITEM_NUM + 2] = 2;
    Me().PickUpObj(30);
    ASSERT_EQ(Net().packets.size(), 1u);
    EXPECT_EQ(Net().packets[0][6], bag->GetWidth() - 1);
    EXPECT_EQ(Net().packets[0][7], 0);
}

} // namespace
