/*
 * Drives the built game world scene through its frame loop and checks what the HUD shows for given
 * game state. A test writes the process-wide game state (player, NPC, map, ping, server id) or the
 * harness clock, steps frames until a refresh falls due, and then reads the labels, bars and
 * panels off the scene. The game state outlives a test, so the fixture puts back what the tests
 * change. The gauge tests build on the same fixture but add entries to the scene's gauge list and
 * step through the HUD refresh alone. A few plain functions and counters are checked without a
 * refresh.
 */
#include <gtest/gtest.h>

#include <cmath>
#include <cstring>
#include <limits>
#include <memory>
#include <string>

#include "base/code_page.h"
#include "core/npc/npc.h"
#include "core/player/ime_item.h"
#include "core/player/player.h"
#include "core/player/player_sync.h"
#include "core/world/auto_play.h"
#include "core/world/core_globals.h"
#include "core/world/core_time.h"
#include "core/world/sub_world.h"
#include "core/world/sub_world_set.h"
#include "platform/engine/director.h"
#include "platform/engine/label.h"
#include "platform/engine/layer.h"
#include "platform/engine/menu.h"
#include "platform/engine/progress_timer.h"
#include "platform/engine/rich_text.h"
#include "platform/host/linux_host.h"
#include "scene/game_world.h"
#include "scene/hud_values.h"
#include "scene/system_message_node.h"
#include "support/scene_harness.h"
#include "ui/base/layout.h"
#include "ui/character/team2.h"
#include "ui/chat/static_guage.h"

namespace {

using testsupport::SceneHarness;

// Answers a fixed level and counts how often it is asked. The counter belongs to the caller,
// because the host itself is handed over to setHost; it must be alive whenever a frame runs with
// this host installed.
class BatteryHost : public host::LinuxHost {
public:
    explicit BatteryHost(float f, int *pAsked) : m_f(f), m_pAsked(pAsked) {}
    float batteryLevel() override {
        ++*m_pAsked;
        return m_f;
    }

private:
    float m_f;
    int *m_pAsked;
};

// A null node and a node of another type both give the marker text, as dynamic_cast yields null
// for each. A missing child therefore shows up as a failed comparison instead of a crash.
std::string Text(eng::Node *p) {
    auto *l = dynamic_cast<eng::Label *>(p);
    return l ? l->string() : "<no label>";
}
bool SameColour(const eng::Color3B &a, const eng::Color3B &b) {
    return a.r == b.r && a.g == b.g && a.b == b.b;
}
const eng::Color3B kRed(255, 0, 0), kYellow(255, 255, 0), kGreen(0, 255, 0);

class GameWorldHudTest : public ::testing::Test {
protected:
    // The offsets 100 and 200 keep the player inside a cell of 512 by 1024. The wolf placed at
    // +50, +50 lands at 150, 250 and so shares that cell.
    static constexpr int kX = testsupport::NpcWorld::CENTRE_X * 512 + 100;
    static constexpr int kY = testsupport::NpcWorld::CENTRE_Y * 1024 + 200;
    // The layout keys are written before Build, so that the scene is made with them. Later
    // expectations rest on these numbers: a battery of 40 by 8, the target panel at 11,22 and the
    // notice button at 33,44.
    void SetUp() override {
        ASSERT_TRUE(h.ok());
        const std::string F = GameWorld::kLayoutFile;
        testsupport::SetLayoutKey(h.layout, F, "GameWorld.AutoLayout.Size.3578.0", "W0", "40");
        testsupport::SetLayoutKey(h.layout, F, "GameWorld.AutoLayout.Size.3578.0", "H0", "8");
        testsupport::SetLayoutKey(h.layout, F, "MiniMap_SelectNpc_Show", "Position", "11,22");
        testsupport::SetLayoutKey(h.layout, F, "ShortTools_Notice_Show", "Position", "33,44");
        testsupport::SetLayoutKey(h.layout, F, "Chat_ExpLabel", "Offset", "0,0");
        // Kept for TearDown, since the level-of-detail test overwrites the map id.
        m_nMap = SubWorld[0].m_nMapID;
        ASSERT_NE(h.Build(), nullptr);
        w = SceneHarness::game();
        ASSERT_NE(w, nullptr);
        player = &h.world.AddPlayer(kX, kY);
        std::strcpy(player->m_Name, "Hero");
    }
    // Each value reset here is global and would leak into the next test. Dropping the host matters
    // most: a BatteryHost still holds a pointer to a local counter of a test that has ended.
    void TearDown() override {
        host::setHost(nullptr);
        g_SubWorldSet.m_uPingTime = 0;
        g_nServerID = 0;
        std::memset(m_CityWarInfo, 0, sizeof m_CityWarInfo);
        g_cImeItem.Clear();
        SubWorld[0].m_nMapID = m_nMap;
        Player[CLIENT_PLAYER_INDEX].m_nIndex = 0;
        Player[CLIENT_PLAYER_INDEX].m_nExp = 0;
        Player[CLIENT_PLAYER_INDEX].m_nNextLevelExp = 48;
        Player[CLIENT_PLAYER_INDEX].m_cTask.SetSaveVal(2030, 0);
        Player[CLIENT_PLAYER_INDEX].m_cTask.SetSaveVal(2031, 0);
    }
    // One draw that refreshes both the status line and the HUD.
    void Refresh() { h.StepThroughStatusRefresh(); }

    SceneHarness h;
    GameWorld *w = nullptr;
    KNpc *player = nullptr;
    int m_nMap = 0;
};

// The rows sit on both sides of each limit: below 200 is green, 200 to 999 yellow, 1000 and up
// red. The last one is above the signed 32-bit maximum, so its text comes out right only if the
// ping is formatted as unsigned.
TEST_F(GameWorldHudTest, PingColourAndText) {
    struct Case {
        unsigned ping;
        const char *text;
        eng::Color3B colour;
    } cases[] = {{199, "199ms", kGreen},
                 {200, "200ms", kYellow},
                 {999, "999ms", kYellow},
                 {1000, "1000ms", kRed},
                 {3000000000u, "3000000000ms", kRed}};
    for (const Case &c : cases) {
        g_SubWorldSet.m_uPingTime = c.ping;
        Refresh();
        EXPECT_EQ(w->m_pNetLabel->string(), c.text);
        EXPECT_TRUE(SameColour(w->m_pNetLabel->color(), c.colour)) << c.ping;
    }
}

// The bar is 40 wide at full charge, so a level of 0.15 gives 6. Red ends just below 0.15 and
// yellow just below 0.2. A level that is negative, above 1 or not a number is drawn as a full
// green bar.
TEST_F(GameWorldHudTest, BatteryWidthAndColourOnEveryTenthFrame) {
    struct Case {
        float level;
        float width;
        eng::Color3B colour;
    } cases[] = {{0.149f, 40 * 0.149f, kRed},
                 {0.15f, 40 * 0.15f, kYellow},
                 {0.199f, 40 * 0.199f, kYellow},
                 {0.2f, 40 * 0.2f, kGreen},
                 {-1.0f, 40, kGreen},
                 {std::numeric_limits<float>::quiet_NaN(), 40, kGreen},
                 {1.5f, 40, kGreen}};
    for (const Case &c : cases) {
        // Starts at zero for each case, so the counts below are those of one host: one question at
        // the refresh, none in the nine frames after it, and the second on the tenth.
        int nAsked = 0;
        host::setHost(std::make_unique<BatteryHost>(c.level, &nAsked));
        Refresh();
        EXPECT_EQ(nAsked, 1);
        EXPECT_FLOAT_EQ(w->m_pBatteryLevel->contentSize().width, c.width) << c.level;
        EXPECT_FLOAT_EQ(w->m_pBatteryLevel->contentSize().height, 8);
        EXPECT_TRUE(SameColour(w->m_pBatteryLevel->color(), c.colour)) << c.level;
        // Frames 1..9 do not ask again; frame 10 does.
        h.step(9);
        EXPECT_EQ(nAsked, 1);
        h.step();
        EXPECT_EQ(nAsked, 2);
    }
}

// The moment is chosen so that the day differs between UTC and UTC+7. A date taken without the
// shift would read 14/11/2023, even if the clock were right.
TEST_F(GameWorldHudTest, ClockAndServerDate) {
    std::strcpy(m_ClientChoices.szServerName, "Alpha");
    h.clock.setWallSeconds(1700000000); // 2023-11-14 22:13:20 UTC, 05:13:20 next day at UTC+7
    Refresh();
    EXPECT_EQ(w->m_pServerDateLabel->string(), "Alpha - 15/11/2023");
    EXPECT_EQ(w->m_pClockLabel->string(), "05:13:20");
}

// The order of the rows matters. The current value is held between 0 and the maximum, so 120 of
// 100 shows as 100/100 and -5 as 0/100. With a maximum of 0 there is nothing to divide by: the
// text still changes to 50/0, while the bar keeps the 50 of the row before.
TEST_F(GameWorldHudTest, ResourcesAreClampedAndBarsSkipAZeroMaximum) {
    eng::Node *pFrame = w->m_pRoleStateLayer->childByTag(GW_ROLE_FRAME);
    ASSERT_NE(pFrame, nullptr);
    auto *pBar = dynamic_cast<eng::ProgressTimer *>(pFrame->childByTag(GW_ROLE_LIFE_BAR));
    ASSERT_NE(pBar, nullptr);
    struct Case {
        int cur, max;
        const char *text;
        float bar;
    } cases[] = {{120, 100, "100/100", 100}, {-5, 100, "0/100", 0}, {50, 100, "50/100", 50}, {50, 0, "50/0", 50}};
    for (const Case &c : cases) {
        player->m_CurrentLife = c.cur;
        player->m_CurrentLifeMax = c.max;
        Refresh();
        EXPECT_EQ(w->m_pLifeText->string(), c.text);
        EXPECT_FLOAT_EQ(pBar->percentage(), c.bar) << c.text;
    }
}

// The rows run in order and lean on each other. A need of 0 prints 0.00% but leaves the bar at the
// 25 of the first row. A negative amount fills the bar by its size, 50 for -500 of 1000, in
// magenta. The last row expects the text and bar of the one before it: a need of -1 rewrites
// neither.
TEST_F(GameWorldHudTest, ExperienceBarAndText) {
    KPlayer &p = Player[CLIENT_PLAYER_INDEX];
    struct Case {
        int64_t cur, need;
        const char *text;
        float bar;
        bool magenta;
    } cases[] = {{250, 1000, "250/1000(25.00%)", 25, false},
                 {1234, 0, "1234/0(0.00%)", 25, false},
                 {-500, 1000, "-500/1000(-50.00%)", 50, true},
                 {500, -1, "-500/1000(-50.00%)", 50, true}};
    for (const Case &c : cases) {
        p.m_nExp = c.cur;
        p.m_nNextLevelExp = c.need;
        Refresh();
        EXPECT_EQ(w->m_pExpText->string(), c.text);
        EXPECT_FLOAT_EQ(w->m_pExpBar->percentage(), c.bar) << c.text;
        // Only the green channel is compared; it is 0 in magenta and 255 in the normal tint.
        EXPECT_EQ(w->m_pExpBar->color().g, c.magenta ? 0 : 255) << c.text;
    }
}

TEST_F(GameWorldHudTest, LabelsOfLevelLadderCityWarAndAutoPlay) {
    player->m_Level = 42;
    player->m_LadderOneRank = 0;
    Refresh();
    EXPECT_EQ(w->m_pLevelText->string(), "42");
    EXPECT_EQ(w->m_pStatText->string(), "?");
    EXPECT_STREQ(w->m_szPlayerName, "Hero");
    player->m_LadderOneRank = 3;
    g_nServerID = 3;
    // City records are counted from zero and server ids from one, so server 3 reads entry 2. Id 0
    // has no entry, and its text is expected to be empty further down.
    KCityWarInfo &cw = m_CityWarInfo[2];
    std::memset(cw.szOccupier, 'A', sizeof cw.szOccupier); // no zero: read within the field
    std::strcpy(cw.szGovernor, "B");
    cw.nTaxRate = 5;
    cw.nPriceRate = 10;
    Refresh();
    EXPECT_EQ(w->m_pStatText->string(), "3");
    EXPECT_EQ(w->m_pCityWarText->string(), "Bang chiếm lĩnh: " + std::string(64, 'A') +
                                               "\nThái thú: B\nThuế suất: 5%, vật giá: 10%");
    g_nServerID = 0;
    Refresh();
    EXPECT_EQ(w->m_pCityWarText->string(), "");

    // Stands in for the auto-play object. It is a local handed over by address, so it has to be
    // taken out again before the test returns; only EXPECT checks lie in between, which do not
    // leave the function early.
    struct Marks : KAutoPlayMarks {
        int mode = 1;
        int RobotGetMode() override { return mode; }
    } marks;
    g_SetAutoPlay(&marks);
    const char *const want[] = {"", "AUTO dang cho...", "Đang tự đánh...", "Đang tìm đường..."};
    // One mark is added per round: nothing set gives no text, the switch alone means waiting,
    // switch and activity in mode 1 mean fighting, and the same in mode 2 means finding the way.
    for (int i = 0; i < 4; ++i) {
        marks.m_bAutoSwitch = i >= 1;
        marks.m_bActive = i >= 2;
        marks.mode = i == 3 ? 2 : 1;
        Refresh();
        EXPECT_EQ(w->m_pChatAboveText->string(), want[i]) << i;
    }
    g_SetAutoPlay(nullptr);
}

// The request goes out at the first refresh only, as m_bLadderAsked remembers it. Two refreshes
// therefore leave a single call in the shell's log.
TEST_F(GameWorldHudTest, LadderAskedOnceAndNothingWithoutPlayerNpc) {
    h.shell.calls.clear();
    Refresh();
    Refresh();
    EXPECT_EQ(h.shell.Named("OperationRequest").size(), 1u);
    // Index 0 stands for no player NPC. The flag is cleared as well, so that only the missing NPC
    // can hold the request back, and the "x" reveals any write to the level text. The ping does
    // not depend on the player and proves that the refresh ran.
    Player[CLIENT_PLAYER_INDEX].m_nIndex = 0;
    w->m_bLadderAsked = false;
    w->m_pLevelText->setString("x");
    g_SubWorldSet.m_uPingTime = 77;
    h.shell.calls.clear();
    Refresh();
    EXPECT_EQ(h.shell.Named("OperationRequest").size(), 0u);
    EXPECT_EQ(w->m_pLevelText->string(), "x");
    EXPECT_EQ(w->m_pNetLabel->string(), "77ms");
}

TEST_F(GameWorldHudTest, SelectedTargetShownThenDropped) {
    KNpc &m = h.world.AddNpc(7, 0, 0, kX + 50, kY + 50);
    std::strcpy(m.m_Name, "Wolf");
    m.m_Level = 12;
    player->m_SelectedNpc = 7;
    eng::Node *pPanel = w->m_pSelNpcButton;
    Refresh();
    EXPECT_TRUE(pPanel->isVisible());
    EXPECT_EQ(pPanel->name(), "Wolf");
    EXPECT_EQ(pPanel->position(), eng::Vec2(11, 22));
    EXPECT_EQ(Text(pPanel->childByTag(GW_SELNPC_LEVEL)), "12");
    EXPECT_EQ(w->m_nSelectedNpcShown, 7);

    // Each row breaks one condition for keeping the target: the NPC is dying, the entry now
    // carries another name, or the index is beyond the pool.
    struct Case {
        const char *name;
        int doing;
        const char *npcName;
        int index;
    } cases[] = {{"dead", do_death, "Wolf", 7}, {"another NPC", do_stand, "Bear", 7}, {"out of the pool", do_stand, "Wolf", 2000}};
    for (const Case &c : cases) {
        // Every round first brings the panel back with a valid selection; without that, the later
        // rows would find it hidden already and prove nothing.
        m.m_Doing = do_stand;
        std::strcpy(m.m_Name, "Wolf");
        player->m_SelectedNpc = 7;
        Refresh();
        ASSERT_TRUE(pPanel->isVisible()) << c.name;
        // This placeholder under tag 1 shows that dropping the target also clears that child from
        // the control layer.
        w->m_pControlLayer->addChild(eng::Node::create(), 0, 1);
        m.m_Doing = c.doing;
        std::strcpy(m.m_Name, c.npcName);
        player->m_SelectedNpc = c.index;
        // The shown index is moved along with the selection, so 2000 does not look like a newly
        // picked target and the check of a target already on the panel is the one that runs.
        if (c.index != 7)
            w->m_nSelectedNpcShown = c.index;
        Refresh();
        EXPECT_EQ(player->m_SelectedNpc, 0) << c.name;
        EXPECT_FALSE(pPanel->isVisible()) << c.name;
        EXPECT_EQ(w->m_pControlLayer->childByTag(1), nullptr) << c.name;
    }
    m.m_Doing = do_stand;
}

TEST_F(GameWorldHudTest, NoticeCountAndGroundSwitch) {
    // Hidden by hand, so that the refresh has to show the button itself once the list holds
    // entries.
    w->m_pNoticeButton->setVisible(false);
    for (int i = 0; i < 3; ++i)
        w->m_SystemMessageList.AddTail(new KSystemMessageNode());
    Refresh();
    EXPECT_TRUE(w->m_pNoticeButton->isVisible());
    EXPECT_EQ(w->m_pNoticeButton->position(), eng::Vec2(33, 44));
    EXPECT_EQ(Text(w->m_pNoticeButton->childByName("noticenum")), "3");
    // Nodes taken off the list belong to the caller, which deletes them here; the loop ends when
    // the empty list returns null.
    while (KNode *p = w->m_SystemMessageList.RemoveHead())
        delete p;
    Refresh();
    EXPECT_FALSE(w->m_pNoticeButton->isVisible());
}

// A second has 18 frames, and the count is rounded up: 19 frames give 2s. The unit is picked from
// the frames before rounding, so 1079 is still shown as 60s, and 1m starts at 1080 (60 x 18). In
// the same way hours start at 64800 and days at 1555200.
TEST_F(GameWorldHudTest, StateTimeTexts) {
    struct Case {
        int64_t frames;
        const char *text;
    } cases[] = {{19, "2s"},       {1079, "60s"},   {1080, "1m"},      {64799, "60m"},
                 {64800, "1h"},    {1555199, "24h"}, {1555200, "1d"}, {1, "1s"}};
    for (const Case &c : cases)
        EXPECT_EQ(g_HudStateTimeText(c.frames), c.text) << c.frames;
    const int64_t now = 1700000000;
    // A value below -1 is an end time with its sign turned: 50 seconds ahead becomes 50 x 18 = 900
    // frames. The value -1 and positive frame counts pass through unchanged.
    EXPECT_EQ(g_HudStateFrames(-(now + 50), now), 900);
    EXPECT_EQ(g_HudStateFrames(-1, now), -1);
    EXPECT_EQ(g_HudStateFrames(18, now), 18);
    // A far end time stays within the int range.
    EXPECT_EQ(g_HudStateFrames(-2000000000LL, now), std::numeric_limits<int>::max());
    // This end time lies about 1.7 billion seconds back; times 18 that is far below the int range,
    // so the result stops at the minimum.
    EXPECT_EQ(g_HudStateFrames(-2, now), std::numeric_limits<int>::min());
    EXPECT_FALSE(g_HudStateTimeText(std::numeric_limits<int>::max()).empty());
    // A zero on either side yields the neutral scale 1, which also avoids a division by zero;
    // otherwise it is the quotient, 24 / 12 = 2.
    EXPECT_EQ(g_HudLayoutScale(24, 0), 1);
    EXPECT_EQ(g_HudLayoutScale(0, 12), 1);
    EXPECT_FLOAT_EQ(g_HudLayoutScale(24, 12), 2);
}

// The switch has hysteresis. Map 379 turns it on even at 0, and 100 turns it on elsewhere. The
// value 85 keeps the present state, and 70 turns it off only after lasting three seconds.
TEST_F(GameWorldHudTest, CombatLevelOfDetail) {
    HudCombatLod lod;
    SubWorld[0].m_nMapID = 379;
    lod.Step(0);
    EXPECT_TRUE(g_G1CombatFrameLodActive);
    SubWorld[0].m_nMapID = 5;
    lod.Step(100);
    EXPECT_TRUE(g_G1CombatFrameLodActive);
    lod.Step(85);
    EXPECT_TRUE(g_G1CombatFrameLodActive);
    // Starts the three-second wait. At 2,999,000 microseconds the mode is still on; the further
    // 1,000 complete the time and the next step ends it.
    lod.Step(70);
    h.clock.advance(2999000);
    lod.Step(70);
    EXPECT_TRUE(g_G1CombatFrameLodActive);
    h.clock.advance(1000);
    lod.Step(70);
    EXPECT_FALSE(g_G1CombatFrameLodActive);
    lod.Step(100);
    EXPECT_TRUE(g_G1CombatFrameLodActive);
    // On map 5 the value 85 kept the mode on. The same value right after a change of map finds it
    // off, so the state does not carry over to the new map.
    SubWorld[0].m_nMapID = 6;
    lod.Step(85);
    EXPECT_FALSE(g_G1CombatFrameLodActive);
}

// The status line is due at multiples of 10 and the HUD at multiples of 5, so each status refresh
// falls together with a HUD refresh. The counter goes back to 0 after 2000000001, well before a
// signed int could overflow.
TEST(HudFrameCountTest, RefreshPhasesAndTheWrapToZero) {
    struct Case {
        int frame;
        bool status, hud;
        int next;
    } cases[] = {
        {0, true, true, 1},
        {1, false, false, 2},
        {5, false, true, 6},
        {10, true, true, 11},
        {15, false, true, 16},
        {2000000000, true, true, 2000000001},
        {2000000001, false, false, 0},
    };
    for (const Case &c : cases) {
        HudFrameCount n(c.frame);
        EXPECT_EQ(n.StatusDue(), c.status) << c.frame;
        EXPECT_EQ(n.HudDue(), c.hud) << c.frame;
        n.Advance();
        EXPECT_EQ(n.value(), c.next) << c.frame;
    }
    EXPECT_TRUE(HudFrameCount().StatusDue());
}

// The picture and the stack label are attached by hand, under the names by which the update finds
// them.
TEST_F(GameWorldHudTest, QuickItemButtons) {
    eng::Node *pButton = w->m_pImmediaMenu->childByTag(1);
    ASSERT_NE(pButton, nullptr);
    pButton->addChild(eng::Node::create(), 0, std::string("item"));
    pButton->addChild(eng::Label::create("9", GameWorld::kFontName, 16), 0, std::string("stack"));
    const size_t nChildren = pButton->childCount();
    // Neither call may touch button 1: the first names slot 5, the second passes 600 as its last
    // argument. The child count would give away a picture added or removed.
    w->UpdateImmediaItem(5, 4, 7);
    w->UpdateImmediaItem(1, 4, 600);
    EXPECT_EQ(pButton->childCount(), nChildren);
    // The scripted answer becomes the stack count, so the label turns from 9 into 6.
    h.shell.Set("GetGameData", 6);
    w->UpdateImmediaItem(1, 4, 7);
    EXPECT_EQ(Text(pButton->childByName("stack")), "6");
    KUiObjAtContRegion taken{};
    taken.nContainer = ITEM_UI_CONTAINER_QUICK;
    taken.nX = 1;
    // A quick-slot record with a 0 strips the button whose tag equals nX, picture and count alike.
    // The null record after it must be tolerated.
    w->UpdateItem(&taken, 0);
    w->UpdateItem(nullptr, 1);
    EXPECT_EQ(pButton->childByName("item"), nullptr);
    EXPECT_EQ(pButton->childByName("stack"), nullptr);
}

// Task value 2030 holds the cap and 2031 the amount: 500 of 1000 is half. The cap of 0 comes
// second on purpose, because the bar then has to be set back to 0; unlike the life bar, it does
// not keep its old fill.
TEST_F(GameWorldHudTest, CappedExperience) {
    KPlayer &p = Player[CLIENT_PLAYER_INDEX];
    p.m_cTask.SetSaveVal(2031, 500);
    for (int cap : {1000, 0}) {
        p.m_cTask.SetSaveVal(2030, cap);
        w->UpdateMaxGetExp();
        EXPECT_FLOAT_EQ(w->m_pMaxExpBar->percentage(), cap ? 50 : 0);
        EXPECT_EQ(w->m_pMaxExpText->string(), "500/" + std::to_string(cap));
    }
}

TEST_F(GameWorldHudTest, CountdownCountsDownAndStopsAfterAPause) {
    w->UpdateImmediaText("x", 90);
    EXPECT_EQ(w->m_pTeam2->gaugeLabel()->string(), "x");
    h.StepThroughHudRefresh();
    EXPECT_EQ(w->m_pCountdownLabel->string(), "Thời gian: 00:01:30");
    // Each HUD refresh shows the time measured at the one before it.
    h.step(4, 1000000);
    h.StepThroughHudRefresh();
    EXPECT_EQ(w->m_pCountdownLabel->string(), "Thời gian: 00:01:30");
    h.StepThroughHudRefresh();
    EXPECT_EQ(w->m_pCountdownLabel->string(), "Thời gian: 00:01:26");
    // A pause past the end shows the time measured before it once, then stops.
    h.clock.advance(200000000);
    h.StepThroughHudRefresh();
    EXPECT_EQ(w->m_pCountdownLabel->string(), "Thời gian: 00:01:26");
    // The dash is a marker: once the countdown has ended, a refresh must leave the label alone.
    w->m_pCountdownLabel->setString("-");
    h.StepThroughHudRefresh();
    EXPECT_EQ(w->m_pCountdownLabel->string(), "-");
    w->UpdateImmediaText("y", 0);
    EXPECT_EQ(w->m_pCountdownLabel->string(), "");
    // A null text leaves the gauge label as it was, hence the "y" from the call before.
    w->UpdateImmediaText(nullptr, 5);
    EXPECT_EQ(w->m_pTeam2->gaugeLabel()->string(), "y");
    // Adding this duration to the present time would overflow, so the end time stays at the int
    // maximum.
    w->UpdateImmediaText("z", std::numeric_limits<int>::max());
    EXPECT_EQ(w->m_nCountdownEnd, std::numeric_limits<int>::max());
}

class GaugeTest : public GameWorldHudTest {
protected:
    // The gauges move at the HUD refresh; a status line's lead-in would move them before the clock step.
    void Refresh() { h.StepThroughHudRefresh(); }
    // Queues a gauge as the game would: first into the list, then the sort that gives it a row.
    // The end time is a 32-bit sum and may wrap. The present time is the one last taken by
    // IR_UpdateTime, so a test calls that first. The list keeps the gauge, and the pointer must
    // not be used after the gauge has left it.
    KStaticGuage *Add(int x, int y, int nMs, int nRow = KStaticGuage::ROW_WAITING) {
        auto *g = new KStaticGuage();
        std::strcpy(g->m_szText, "note");
        g->m_nX = static_cast<int16_t>(x);
        g->m_nY = static_cast<int16_t>(y);
        g->m_nDuration = nMs;
        g->m_uEndTime = IR_GetCurrentTime() + static_cast<uint32_t>(nMs);
        g->m_nRow = static_cast<int8_t>(nRow);
        w->m_StaticGuageList.AddTail(g);
        w->ReSortStaticGuageList(g, false);
        return g;
    }
    // Counts waiting gauges too, not only those that have a row.
    int Count() {
        int n = 0;
        for (KNode *p = w->m_StaticGuageList.GetHead(); p; p = p->GetNext())
            ++n;
        return n;
    }
};

// One position holds three rows, so the fourth gauge waits with row -1, while the gauge at x 50
// starts its own rows at 0.
TEST_F(GaugeTest, RowsAtOnePositionAndTheFourthWaits) {
    IR_UpdateTime();
    KStaticGuage *a = Add(0, 100, 5000), *b = Add(0, 100, 8000), *c = Add(0, 100, 8000), *d = Add(0, 100, 8000);
    KStaticGuage *other = Add(50, 100, 8000);
    EXPECT_EQ(a->m_nRow, 0);
    EXPECT_EQ(b->m_nRow, 1);
    EXPECT_EQ(c->m_nRow, 2);
    EXPECT_EQ(d->m_nRow, -1);
    EXPECT_EQ(other->m_nRow, 0);
    // After 5.1 seconds only the first gauge is over. The rest move up by one, and the waiting one
    // enters row 2 with its full 8 seconds counted from that moment, not from when it was queued.
    h.clock.advance(5100000);
    Refresh();
    EXPECT_EQ(Count(), 4);
    EXPECT_EQ(b->m_nRow, 0);
    EXPECT_EQ(c->m_nRow, 1);
    EXPECT_EQ(d->m_nRow, 2);
    EXPECT_EQ(d->m_uEndTime, IR_GetCurrentTime() + 8000);
    ASSERT_NE(d->m_pLabel, nullptr);
    EXPECT_EQ(d->m_pLabel->string(), "note");
    // A replacing gauge removes all three at its own position and takes row 0.
    KStaticGuage *r = Add(0, 100, 3000, KStaticGuage::ROW_REPLACE);
    EXPECT_EQ(r->m_nRow, 0);
    EXPECT_EQ(Count(), 2); // the replacing gauge and the one at the other position
}

TEST_F(GaugeTest, MovingKillNoticeRisesAndFades) {
    IR_UpdateTime();
    KStaticGuage *g = Add(10, 100, 3000);
    // Both flags are set before the first refresh, as that is where the gauge gets its rich text
    // node.
    g->m_bRich = g->m_bMoving = true;
    Refresh();
    eng::RichText *pRich = g->m_pRichText;
    ASSERT_NE(pRich, nullptr);
    const eng::Vec2 start = pRich->position();
    EXPECT_FLOAT_EQ(start.y, eng::Director::instance().visibleSize().height - 100);
    EXPECT_EQ(pRich->opacity(), 255);
    h.step(90, 30000); // 2.7 s
    EXPECT_NEAR(pRich->position().y, start.y + 36, 1.5f);
    g->m_uEndTime = IR_GetCurrentTime() + 250 + static_cast<uint32_t>(SceneHarness::kFrameMicros / 1000);
    Refresh();
    // About 250 ms left (the frame step moves the clock by 16 or 17 ms): r x 255 / 500.
    const int32_t r = static_cast<int32_t>(g->m_uEndTime - IR_GetCurrentTime());
    ASSERT_NEAR(r, 250, 2);
    // The last 500 ms fade in a straight line with integer division: 250 ms left gives 250 x 255 /
    // 500 = 127. The children are checked as well, since they are what is drawn.
    EXPECT_EQ(pRich->opacity(), r * 255 / 500);
    for (eng::Node *p : pRich->children())
        EXPECT_EQ(p->opacity(), r * 255 / 500);
}

// The three long gauges hold the rows for 9 seconds. The fourth runs against its own 1 second even
// while it waits, and drops out without ever getting a row.
TEST_F(GaugeTest, WaitingGaugeExpiresUnshown) {
    IR_UpdateTime();
    Add(0, 0, 9000);
    Add(0, 0, 9000);
    Add(0, 0, 9000);
    KStaticGuage *waiting = Add(0, 0, 1000);
    ASSERT_EQ(waiting->m_nRow, -1);
    h.clock.advance(1100000);
    Refresh();
    EXPECT_EQ(Count(), 3);
}

TEST_F(GaugeTest, PlainFadeAndAGaugeAcrossTheClockWrap) {
    // The jump of the wall clock leaves the watchdog alone in this state.
    w->m_Reconnect.m_nReconnectState = CAutoReconnect::RECONNECT_GIVEN_UP;
    // 400 x 2^32 ms is a wall second and a bit: about 2.4 s before the core clock wraps.
    h.clock.setWallSeconds(1717986916);
    IR_UpdateTime();
    ASSERT_GT(IR_GetCurrentTime(), 0xFFFFF000u);
    // Its end time wraps and is numerically smaller than the present time. Only the signed
    // difference of the two still gives the 5 seconds left; a plain comparison would end the gauge
    // at once.
    KStaticGuage *g = Add(0, 0, 5000);
    Refresh();
    ASSERT_NE(g->m_pLabel, nullptr);
    EXPECT_EQ(g->m_pLabel->opacity(), 255);
    h.clock.advance(3000000);
    Refresh();
    ASSERT_LT(IR_GetCurrentTime(), 0x1000u);
    ASSERT_EQ(Count(), 1);
    // 250 ms left at the draw: the frame step moves the clock on first.
    g->m_uEndTime = IR_GetCurrentTime() + 250 + static_cast<uint32_t>(SceneHarness::kFrameMicros / 1000);
    // The new level has to appear in the label, which shows that the rest of the HUD is still
    // refreshed beyond the wrap.
    player->m_Level = 31;
    Refresh();
    EXPECT_EQ(w->m_pLevelText->string(), "31");
    const int32_t r = static_cast<int32_t>(g->m_uEndTime - IR_GetCurrentTime());
    ASSERT_NEAR(r, 250, 2);
    EXPECT_EQ(g->m_pLabel->opacity(), r * 255 / 500);
    h.clock.advance(2100000);
    Refresh();
    EXPECT_EQ(Count(), 0);
    w->m_Reconnect.m_nReconnectState = CAutoReconnect::RECONNECT_NONE;
}

} // namespace
