// The team window on the main scene, with the recording facade answering the team records.
#include <gtest/gtest.h>

#include <cstring>
#include <string>
#include <vector>

#include "base/code_page.h"
#include "core/npc/npc_set.h"
#include "core/world/client_protocol.h"
#include "core/world/core_shell_ids.h"
#include "core/world/net_client.h"
#include "net/net_client_link.h"
#include "platform/engine/button.h"
#include "platform/engine/check_box.h"
#include "platform/engine/list_view.h"
#include "support/npc_builder.h"
#include "support/scene_harness.h"
#include "support/scene_servers.h"
#include "support/team_msg_writer.h"
#include "support/touches.h"
#include "ui/base/panel_tags.h"
#include "ui/character/team.h"

namespace {

using testsupport::SceneHarness;

// These tests cover the team window at two levels. The first fixture answers the panel's team and
// nearby-player requests from its own fields and logs each operation, so a test can compare the
// exact commands behind a tap. The second one uses the real facade and network client against a
// loopback server, so a team message has to travel through the core to the open panel and the
// panel's commands have to arrive as bytes. In both, the panel is opened through the scene, and
// the buttons act on the row tapped last.
KUiPlayerItem Record(const char *pName, int nIndex) {
    KUiPlayerItem r{};
    std::strncpy(r.Name, pName, sizeof r.Name - 1);
    r.uId = 900u + static_cast<uint32_t>(nIndex);
    r.nIndex = nIndex;
    return r;
}

class TeamPanelTest : public ::testing::Test {
public:
    SceneHarness h;
    GameWorld *w = nullptr;
    KUiPlayerTeam team{};
    std::vector<KUiPlayerItem> members, nearby;
    std::vector<std::string> sent; // the names behind invite, kick and appoint
    std::vector<std::string> ops;

    // Start is called by each test instead of running as SetUp, so that a test can first change
    // what the scene is built from, as the missing background test does.
    void Start() {
        ASSERT_TRUE(h.ok());
        ASSERT_NE(h.Build(), nullptr);
        w = SceneHarness::game();
        ASSERT_NE(w, nullptr);
        h.shell.answerTeam = [this](unsigned op, uintptr_t p, intptr_t n) -> int {
            // The pointer is logged only as 1 or 0, because its address differs from run to run.
            // "TeamOperation 8 1 0" reads as operation 8 with a record and a last argument of 0.
            ops.push_back("TeamOperation " + std::to_string(op) + (p ? " 1 " : " 0 ") + std::to_string(n));
            switch (op) {
            case CORE_TEAM_GET_INFO:
                if (p)
                    *reinterpret_cast<KUiPlayerTeam *>(p) = team;
                return 1;
            case CORE_TEAM_GET_MEMBERS: {
                auto *out = reinterpret_cast<KUiPlayerItem *>(p);
                int k = 0;
                // The copy stops at the buffer's size or at the last record, whichever comes
                // first. Without a buffer nothing is copied and the answer is 0.
                for (; out && k < n && k < static_cast<int>(members.size()); ++k)
                    out[k] = members[k];
                return k;
            }
            case CORE_TEAM_INVITE:
            case CORE_TEAM_KICK:
            case CORE_TEAM_CHANGE_CAPTAIN:
                // The name is copied into a string during the call, so the log does not depend on
                // how long the panel keeps its record.
                sent.push_back(p ? reinterpret_cast<const KUiPlayerItem *>(p)->Name : "-");
                return 1;
            default:
                return 0;
            }
        };
        h.shell.answerGameData = [this](unsigned id, uintptr_t p, intptr_t n) -> unsigned {
            if (id != CORE_DATA_AROUND_PLAYERS_FOR_TEAM)
                return 0;
            // The panel asks twice: without a buffer it gets the number of players, with one the
            // records that fit.
            if (!p)
                return static_cast<unsigned>(nearby.size());
            auto *out = reinterpret_cast<KUiPlayerItem *>(p);
            int k = 0;
            for (; k < n && k < static_cast<int>(nearby.size()); ++k)
                out[k] = nearby[k];
            return static_cast<unsigned>(k);
        };
    }
    void TearDown() override {
        // The hooks capture the fixture, so they are taken off before its fields are destroyed.
        h.shell.answerTeam = nullptr;
        h.shell.answerGameData = nullptr;
    }
    // Returns null when the scene has no team panel after one frame, which the missing background
    // test counts on.
    KuiTeam *Open() {
        w->OpenTeamPanel();
        h.step();
        return dynamic_cast<KuiTeam *>(w->childByTag(GW_TAG_TEAM));
    }
    static void TapNode(eng::Node *n) {
        ASSERT_NE(n, nullptr);
        // The centre is worked out in world space at the time of the tap, so a scrolled or moved
        // node is still hit.
        const eng::Vec2 c = n->convertToWorldSpace(eng::Vec2(n->contentSize().width / 2, n->contentSize().height / 2));
        testsupport::Tap(c.x, c.y);
    }
    static void TapRow(eng::ListView *pList, int i) {
        // Scrolling to the top first puts the rows at a known place. The row asked for has to be
        // visible from there, or the tap would miss it.
        pList->jumpToTop();
        TapNode(pList->items()[i]->childByTag(KuiTeam::TAG_ROW_BUTTON));
    }
    // The team operations since the last ClearCalls, records as 0 or 1.
    std::vector<std::string> TeamCalls() const { return ops; }
    // The names in sent are not cleared here, so expectations on them cover everything since the
    // test began.
    void ClearCalls() {
        ops.clear();
        h.shell.calls.clear();
    }
    static std::string Title(eng::ListView *pList, int i) {
        return dynamic_cast<eng::Button *>(pList->items()[i]->childByTag(KuiTeam::TAG_ROW_BUTTON))->titleText();
    }
};

TEST_F(TeamPanelTest, InviteOutsideATeamCreatesItFirst) {
    Start();
    nearby = {Record("Minh", 5), Record("Lan", 7)};
    KuiTeam *p = Open();
    ASSERT_NE(p, nullptr);
    EXPECT_TRUE(w->IsPanelOpen(GW_TAG_TEAM));
    ASSERT_EQ(p->nearby()->items().size(), 2u);
    // A row carries its record's nIndex as tag, not its place in the list: the second row has tag
    // 7.
    EXPECT_EQ(p->nearby()->items()[1]->tag(), 7);
    EXPECT_EQ(Title(p->nearby(), 1), "Lan");
    EXPECT_TRUE(p->createBox()->isVisible());
    EXPECT_TRUE(p->createBox()->isEnabled());
    EXPECT_FALSE(p->followBox()->isVisible());

    // Without a selection, invite, kick and appoint send nothing.
    ClearCalls();
    for (int b : {KuiTeam::BTN_INVITE, KuiTeam::BTN_KICK, KuiTeam::BTN_APPOINT})
        TapNode(p->button(b));
    EXPECT_TRUE(TeamCalls().empty());

    TapRow(p->nearby(), 1);
    auto *pLan = dynamic_cast<eng::Button *>(p->nearby()->items()[1]->childByTag(KuiTeam::TAG_ROW_BUTTON));
    auto *pMinh = dynamic_cast<eng::Button *>(p->nearby()->items()[0]->childByTag(KuiTeam::TAG_ROW_BUTTON));
    ASSERT_TRUE(pLan && pMinh);
    ClearCalls();
    TapNode(p->button(KuiTeam::BTN_INVITE));
    // Inviting while in no team sends two operations in order: 6 creates the team without a
    // record, then 8 invites with the chosen player's record.
    EXPECT_EQ(TeamCalls(), (std::vector<std::string>{"TeamOperation 6 0 0", "TeamOperation 8 1 0"}));
    EXPECT_EQ(sent, std::vector<std::string>{"Lan"});

    // Leave sends its operation; close drops the flag.
    ClearCalls();
    TapNode(p->button(KuiTeam::BTN_LEAVE));
    EXPECT_EQ(TeamCalls(), std::vector<std::string>{"TeamOperation 10 0 0"});
    // Closing takes the panel out of the scene, so the extra reference keeps it alive for the
    // parent check.
    p->retain();
    TapNode(p->button(KuiTeam::BTN_CLOSE));
    EXPECT_FALSE(w->IsPanelOpen(GW_TAG_TEAM));
    EXPECT_EQ(p->parent(), nullptr);
    p->release();
}

TEST_F(TeamPanelTest, StatesFollowTheServer) {
    Start();
    // A team of eight with the player as a member: captain first, no nearby row of the team.
    team = {0, 8, 0, 0, 1, 42};
    // The indices start at 20, so the last of the eight rows has tag 27.
    for (int i = 0; i < 8; ++i)
        members.push_back(Record(i == 0 ? "Captain" : ("M" + std::to_string(i)).c_str(), 20 + i));
    nearby = {Record("Lan", 7)};
    KuiTeam *p = Open();
    ASSERT_NE(p, nullptr);
    ASSERT_EQ(p->members()->items().size(), 8u);
    EXPECT_EQ(Title(p->members(), 0), "Captain");
    EXPECT_EQ(p->members()->items()[7]->tag(), 27);
    EXPECT_FALSE(p->createBox()->isVisible());
    EXPECT_TRUE(p->followBox()->isVisible());
    EXPECT_TRUE(p->followBox()->isSelected());

    // The follow box: unticked, then ticked again.
    ClearCalls();
    TapNode(p->followBox());
    TapNode(p->followBox());
    // The last number is the new state of the box: 0 after unticking, 1 after ticking again.
    EXPECT_EQ(TeamCalls(), (std::vector<std::string>{"TeamOperation 15 0 0", "TeamOperation 15 0 1"}));
    // The create box's event while in a team sends nothing.
    ClearCalls();
    // The create box is hidden for a member and cannot be tapped, so its event is sent directly to
    // test the handler's own guard.
    p->selectedCreateTeamEvent(p->createBox(), static_cast<int>(eng::CheckBoxEventType::Selected));
    EXPECT_TRUE(TeamCalls().empty());

    // Kick and appoint take the selected member.
    TapRow(p->members(), 2);
    ClearCalls();
    TapNode(p->button(KuiTeam::BTN_KICK));
    TapNode(p->button(KuiTeam::BTN_APPOINT));
    EXPECT_EQ(TeamCalls(), (std::vector<std::string>{"TeamOperation 9 1 0", "TeamOperation 7 1 0"}));
    // Both commands name M2, since the selection stays after the kick: the row is still there
    // until new team data arrives.
    EXPECT_EQ(sent, (std::vector<std::string>{"M2", "M2"}));

    // The captain: the create box ticked and locked.
    KUiPlayerTeam captain{1, 8, 0, 0, 0, 42};
    // The record is handed to the open panel through the scene, so this checks the update path
    // without another request to the facade.
    w->UpdateDataTeam(&captain);
    EXPECT_TRUE(p->createBox()->isVisible());
    EXPECT_TRUE(p->createBox()->isSelected());
    EXPECT_FALSE(p->createBox()->isEnabled());
    EXPECT_FALSE(p->followBox()->isVisible());

    // Leaving: back to not in a team, the create box usable again and sending the creation.
    KUiPlayerTeam none{};
    // A team value of -1 with no members stands for being in no team.
    none.nTeamValue = -1;
    w->UpdateDataTeam(&none);
    EXPECT_TRUE(p->members()->items().empty());
    EXPECT_TRUE(p->createBox()->isVisible());
    EXPECT_TRUE(p->createBox()->isEnabled());
    EXPECT_FALSE(p->createBox()->isSelected());
    EXPECT_FALSE(p->followBox()->isVisible());
    ClearCalls();
    TapNode(p->createBox());
    EXPECT_EQ(TeamCalls(), std::vector<std::string>{"TeamOperation 6 0 0"});
}

TEST_F(TeamPanelTest, MemberRecordsShortOfTheCountBuildNoRows) {
    Start();
    // The team record announces three members but only two records can be read. The panel then
    // shows no rows at all instead of a partial list.
    team = {0, 3, 0, 0, 0, 42};
    members = {Record("A", 1), Record("B", 2)};
    KuiTeam *p = Open();
    ASSERT_NE(p, nullptr);
    EXPECT_TRUE(p->members()->items().empty());
    ClearCalls();
    // With no member row there can be no selection, so the kick has nobody to act on.
    TapNode(p->button(KuiTeam::BTN_KICK));
    EXPECT_TRUE(TeamCalls().empty());
}

TEST_F(TeamPanelTest, SimulatedTeamLocksTheButtons) {
    Start();
    // The centre cell is turned into map coordinates at 512 units per cell across and 1024 down,
    // so the player and the bots stand close together.
    constexpr int kX = testsupport::NpcWorld::CENTRE_X * 512, kY = testsupport::NpcWorld::CENTRE_Y * 1024;
    KNpc &me = h.world.AddPlayer(kX + 300, kY + 300);
    testsupport::NpcBuilder(me).Kind(1).Name("Me");
    const int kTeam = 0x5A100003;
    for (int i = 0; i < 7; ++i) {
        const int n = NpcSet.Add(1, 0, kX + 40 * (i + 1), kY + 10, 0);
        ASSERT_GT(n, 0);
        testsupport::NpcBuilder(Npc[n]).Kind(1).Id(900 + n).HighNibble(0).Team(kTeam).Name("Bot");
    }
    nearby = {Record("Lan", 7)};
    KuiTeam *p = Open();
    ASSERT_NE(p, nullptr);
    p->ShowSimBotTeam(kTeam);
    EXPECT_TRUE(p->simTeamShown());
    // Seven characters carry the team id, but the view stops at five rows.
    EXPECT_EQ(p->members()->items().size(), 5u);
    EXPECT_FALSE(p->createBox()->isEnabled());
    // A row is selected first so that invite, kick and appoint are not silent merely for lack of a
    // selection. The lock itself has to hold them back.
    TapRow(p->members(), 1);
    ClearCalls();
    for (int b : {KuiTeam::BTN_INVITE, KuiTeam::BTN_KICK, KuiTeam::BTN_APPOINT, KuiTeam::BTN_LEAVE})
        TapNode(p->button(b));
    EXPECT_TRUE(TeamCalls().empty());

    // A nearby selection clears the view; the buttons work again.
    TapRow(p->nearby(), 0);
    EXPECT_FALSE(p->simTeamShown());
    EXPECT_TRUE(p->members()->items().empty());
    EXPECT_TRUE(p->createBox()->isEnabled());
    ClearCalls();
    // Leave needs no selection, so it shows directly that the lock is gone.
    TapNode(p->button(KuiTeam::BTN_LEAVE));
    EXPECT_EQ(TeamCalls(), std::vector<std::string>{"TeamOperation 10 0 0"});
    // Outside the id range nothing is shown.
    p->ShowSimBotTeam(0x5A200000);
    EXPECT_FALSE(p->simTeamShown());
}

TEST_F(TeamPanelTest, MissingBackgroundMakesNoPanel) {
    // The asset has to be left out before Start builds the scene. Its name is converted to GBK,
    // the encoding used for asset names.
    h.omitAssets = {utf2gbk(KuiTeam::kBackgroundUtf8)};
    Start();
    EXPECT_EQ(KuiTeam::create(nullptr, nullptr), nullptr);
    EXPECT_EQ(Open(), nullptr);
    // A panel that could not be made must not leave its open flag set, or the scene would take it
    // for open.
    EXPECT_FALSE(w->IsPanelOpen(GW_TAG_TEAM));
}

// The real facade and network client against a loopback game server: the server's team
// messages reach the open panel through the core's team notification, and the panel's commands
// reach the server.
class TeamPanelServerTest : public ::testing::Test {
protected:
    // The two ids differ, so the server's team message makes the player an ordinary member and not
    // the captain.
    enum : uint32_t { MY_ID = 7001, CAPTAIN_ID = 5000 };
    void SetUp() override {
        ASSERT_TRUE(h.ok());
        ASSERT_NE(h.Build(), nullptr);
        w = SceneHarness::game();
        ASSERT_NE(w, nullptr);
        KNpc &me = h.world.AddPlayer(testsupport::NpcWorld::CENTRE_X * 512 + 100,
                                     testsupport::NpcWorld::CENTRE_Y * 1024 + 200);
        testsupport::NpcBuilder(me).Kind(1).Id(MY_ID).Name("Me");
        // The player is added first, then the real facade replaces the recording one, and the
        // client is installed before it connects to the loopback server.
        h.UseRealFacade();
        g_InstallNetClient();
        ASSERT_TRUE(net.ConnectGame());
    }
    void TearDown() override {
        // The client is removed first and the recording facade put back. The player's index is
        // global and is reset so that the next test does not start with this character.
        g_SetNetClient(nullptr);
        h.UseRecordingFacade();
        Player[CLIENT_PLAYER_INDEX].m_nIndex = 0;
    }
    testsupport::Bytes NextOf(uint8_t id) {
        testsupport::Bytes b;
        // Up to 32 messages are read, and those with another first byte are dropped. The single
        // byte returned on failure equals no expected message, so the caller's comparison fails
        // instead of blocking.
        for (int n = 0; n < 32 && net.game.nextPayload(b, 3000); ++n)
            if (!b.empty() && b[0] == id)
                return b;
        return {0xEE};
    }
    // Frames until the panel shows a team (or none), at most two seconds of them.
    bool StepUntilInTeam(KuiTeam *p, bool bInTeam) {
        for (int i = 0; i < 120 && (p->team().cNumMember != 0) != bInTeam; ++i)
            h.step();
        // The state is tested again after the loop, so running out of frames is reported as false.
        return (p->team().cNumMember != 0) == bInTeam;
    }
    static void TapNode(eng::Node *n) { TeamPanelTest::TapNode(n); }

    SceneHarness h;
    // Members are destroyed in reverse order, so the connections go before the harness they were
    // used with.
    testsupport::SceneConnections net;
    GameWorld *w = nullptr;
};

TEST_F(TeamPanelServerTest, JoinFollowLeaveThroughTheServer) {
    w->OpenTeamPanel();
    h.step();
    auto *p = dynamic_cast<KuiTeam *>(w->childByTag(GW_TAG_TEAM));
    ASSERT_NE(p, nullptr);
    EXPECT_TRUE(p->createBox()->isVisible());

    testsupport::SelfTeamInfoMsg info;
    info.captainId = CAPTAIN_ID;
    info.captainName = "Cap";
    // A team of eight with the player a member; one member and one stranger stand in view.
    info.memberIds = {MY_ID, 7002, 7003, 7004, 7005, 7006, 7007};
    info.memberNames = {"Me", "M2", "M3", "M4", "M5", "M6", "M7"};
    constexpr int kX = testsupport::NpcWorld::CENTRE_X * 512, kY = testsupport::NpcWorld::CENTRE_Y * 1024;
    // M2 has an id from the team and Lan has not. Both stand in the same spot, so only membership
    // can keep M2 out of the nearby list.
    for (const auto &[id, name] : {std::pair<uint32_t, const char *>{7002, "M2"}, {8000, "Lan"}}) {
        const int n = NpcSet.Add(1, 0, kX + 60, kY + 60, 0);
        ASSERT_GT(n, 0);
        testsupport::NpcBuilder(Npc[n]).Kind(1).Id(id).HighNibble(0).Name(name);
    }
    info.teamValue = 3;
    net.game.sendFrame(testsupport::WriteSelfTeamInfo(info));
    // The message crosses a real connection, so the number of frames until it takes effect is not
    // fixed and the test waits for the state.
    ASSERT_TRUE(StepUntilInTeam(p, true));
    // A member: the follow box instead of the create box; the captain's row first.
    EXPECT_FALSE(p->createBox()->isVisible());
    EXPECT_TRUE(p->followBox()->isVisible());
    EXPECT_TRUE(p->followBox()->isEnabled());
    // The message lists seven members and names the captain separately, which makes eight.
    EXPECT_EQ(p->team().cNumMember, 8);
    ASSERT_EQ(p->members()->items().size(), 8u);
    EXPECT_EQ(TeamPanelTest::Title(p->members(), 0), "Cap");
    EXPECT_EQ(TeamPanelTest::Title(p->members(), 1), "Me");
    ASSERT_EQ(p->nearby()->items().size(), 1u);
    EXPECT_EQ(TeamPanelTest::Title(p->nearby(), 0), "Lan");

    TapNode(p->followBox());
    EXPECT_EQ(NextOf(C2S_TEAM_SETTING), (testsupport::Bytes{C2S_TEAM_SETTING, 2, 1}));
    TapNode(p->button(KuiTeam::BTN_LEAVE));
    EXPECT_EQ(NextOf(C2S_LEAVE_TEAM), (testsupport::Bytes{C2S_LEAVE_TEAM, 1, 0, 0, 0}));

    // The server's leave message: back to not in a team.
    net.game.sendFrame(testsupport::WriteLeaveTeam(MY_ID));
    ASSERT_TRUE(StepUntilInTeam(p, false));
    // The panel's team record can be empty before the create box shows again, so up to five more
    // frames are allowed.
    for (int i = 0; i < 5 && !p->createBox()->isVisible(); ++i)
        h.step();
    EXPECT_TRUE(p->createBox()->isVisible());
    EXPECT_TRUE(p->createBox()->isEnabled());
    EXPECT_FALSE(p->createBox()->isSelected());
    EXPECT_FALSE(p->followBox()->isVisible());
    EXPECT_TRUE(p->members()->items().empty());
}

} // namespace
