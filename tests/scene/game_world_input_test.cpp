/*
 * Feeds touches and direct calls into the built game world scene and checks what reaches the game
 * core, which the harness replaces by a shell that logs each call as a line of text and gives
 * scripted answers. Most tests follow one pattern: set the answers, clear the log, act, then
 * compare the logged calls and the state of the sprites. The fixture writes its own skill table
 * and loads it before the scene is built. Touches are given in frame pixels counted from the top,
 * while the scene counts from the bottom, so heights are turned over with kH throughout. A derived
 * fixture adds presses, moves and lifts on the skill buttons.
 */
#include <gtest/gtest.h>

#include <algorithm>
#include <cmath>
#include <cstdlib>
#include <cstring>
#include <limits>
#include <set>
#include <string>
#include <vector>

#include "base/code_page.h"
#include "core/npc/npc.h"
#include "core/npc/skill_manager.h"
#include "core/player/player.h"
#include "core/world/auto_play.h"
#include "core/world/core_init.h"
#include "core/world/core_option.h"
#include "core/world/core_shell_ids.h"
#include "core/world/direction.h"
#include "core/world/sub_world.h"
#include "core/world/ui_records.h"
#include "platform/engine/director.h"
#include "platform/engine/label.h"
#include "platform/engine/menu_item.h"
#include "platform/engine/sprite.h"
#include "platform/engine/touch_dispatcher.h"
#include "platform/engine/widget_layer.h"
#include "scene/game_world.h"
#include "scene/joystick.h"
#include "scene/my_menu.h"
#include "support/chat_strip.h"
#include "support/scene_harness.h"
#include "support/skill_table_writer.h"
#include "ui/base/panel_tags.h"
#include "ui/chat/chat_list.h"
#include "ui/items/desc.h"
#include "ui/items/item_records.h"

namespace {

using testsupport::SceneHarness;

constexpr int kX = testsupport::NpcWorld::CENTRE_X * 512 + 100;
constexpr int kY = testsupport::NpcWorld::CENTRE_Y * 1024 + 200;
constexpr int kH = SceneHarness::kHeight;
constexpr const char *kIcon = "\\spr\\uigiaodien\\cho.spr";

// Skills of the fixture table.
enum {
    // The ids are picked for their roles below. 2499 and 2500 lie on either side of the limit for
    // the bar, and 1234 has several digits, so that a mix-up in packing the id with its mode would
    // be seen.
    AURA_A = 11,
    AURA_B = 12,
    PASSIVE = 13,
    ENEMY = 14,
    OTHER = 15,
    MAIN = 53,
    NO_ICON = 50,
    HIDDEN_POISON = 203,
    TOWARD = 710,
    LINE_NO_DIR = 1110,
    BIG = 1234,
    LAST_CASTABLE = 2499,
    NOT_CASTABLE = 2500,
    FIRST_FILLER = 100,
};

// Builds a table row from defaults and then replaces single cells. A column that is not among the
// defaults is dropped without a word, so a new one has to be added to the list first. Row(TOWARD,
// {{"Param1", "120"}}) keeps the radius of 300 and changes only Param1.
testsupport::SkillRow Row(int nId, std::vector<std::pair<std::string, std::string>> more = {}) {
    testsupport::SkillRow r = {
        {"SkillId", std::to_string(nId)}, {"SkillStyle", "0"},  {"IsAura", "0"},      {"TargetEnemy", "0"},
        {"AttackRadius", "300"},          {"MisslesForm", "0"}, {"SkillIcon", kIcon}, {"Param1", "0"}};
    for (auto &kv : more)
        for (auto &c : r)
            if (c.first == kv.first)
                c.second = kv.second;
    return r;
}

class GameWorldInputTest : public ::testing::Test {
protected:
    // The order is fixed: the table is written, then loaded, then the skill manager is set up from
    // it, and only then is the scene built. The radius of 100 is the base of all the stick numbers
    // in the tests.
    void SetUp() override {
        ASSERT_TRUE(h.ok());
        testsupport::SetLayoutKey(h.layout, GameWorld::kLayoutFile, "Joystick", "Radius", "100");
        testsupport::SkillRows rows = {Row(AURA_A, {{"IsAura", "1"}}),
                                       Row(AURA_B, {{"IsAura", "1"}}),
                                       Row(PASSIVE, {{"SkillStyle", "3"}}),
                                       Row(ENEMY, {{"TargetEnemy", "1"}, {"MisslesForm", "2"}}),
                                       Row(OTHER),
                                       Row(MAIN),
                                       Row(NO_ICON, {{"SkillIcon", "\\spr\\none.spr"}}),
                                       Row(HIDDEN_POISON, {{"SkillIcon", "\\spr\\none.spr"}}),
                                       Row(TOWARD, {{"Param1", "120"}}),
                                       Row(LINE_NO_DIR, {{"MisslesForm", "1"}}),
                                       Row(BIG),
                                       Row(LAST_CASTABLE),
                                       Row(NOT_CASTABLE)};
        for (int i = 0; i < 8; ++i)
            rows.push_back(Row(FIRST_FILLER + i));
        ASSERT_TRUE(testsupport::WriteSkillTable(h.pak.dir().path(), rows));
        ASSERT_TRUE(g_OrdinSkillsSetting.Load("\\settings\\Skills.txt"));
        g_SkillManager.Init();
        // Tests change these options, which are global; the array is indexed by the option number
        // itself, hence its 18 entries.
        for (int i : {15, 16, 17})
            m_Options[i] = GetCoreOption(i);
        ASSERT_NE(h.Build(), nullptr);
        w = SceneHarness::game();
        ASSERT_NE(w, nullptr);
        joy = w->getJoyStick();
        ASSERT_NE(joy, nullptr);
    }
    // The hooks are cleared along with the globals. Init runs once more after the table is
    // emptied, so that the skill manager does not keep the skills of this fixture.
    void TearDown() override {
        for (int i : {15, 16, 17})
            SetCoreOption(i, m_Options[i]);
        Player[CLIENT_PLAYER_INDEX].m_nIndex = 0;
        Player[CLIENT_PLAYER_INDEX].m_cMenuState.m_nState = 0;
        h.shell.onGameData = nullptr;
        h.shell.onFindSelectNpc = nullptr;
        g_OrdinSkillsSetting.Clear();
        g_SkillManager.Init();
        SubWorld[0].m_dwCurrentTime = 0;
    }

    // Teaches the player the skills at level 1. Tests that need no character skip this call. The
    // returned reference points at the NPC entry, so a test can alter its skill list or level
    // directly.
    KNpc &AddPlayer() {
        KNpc &n = h.world.AddPlayer(kX, kY);
        for (int id : {AURA_A, AURA_B, PASSIVE, ENEMY, OTHER, MAIN, NO_ICON, HIDDEN_POISON, TOWARD, LINE_NO_DIR, BIG,
                       LAST_CASTABLE})
            n.m_SkillList.Add(id, 1, 0, 0, 0);
        for (int i = 0; i < 8; ++i)
            n.m_SkillList.Add(FIRST_FILLER + i, 1, 0, 0, 0);
        return n;
    }
    // A tap at a frame pixel: began and ended, no frame between.
    void Tap(float px, float py) {
        h.engine.touchBegan(1, px, py);
        h.engine.touchEnded(1, px, py);
    }
    // The facade calls of the world taps and the stick, in order.
    std::vector<std::string> Calls() const {
        // Calls outside this set are left out, as each frame makes others that would blur the
        // order being compared. The name is the part before the first space; a call without
        // arguments, such as SetNpcCurPos, is matched whole.
        static const std::set<std::string> kept = {
            "FindSelectNPC",       "GetGameData",       "OperationRequest", "GetNPCRelation",
            "LockSomeoneUseSkill", "LockSomeoneAction", "FindSelectObject", "LockObjectAction",
            "GotoWhere",           "SetNpcCurPos",      "UseSkill"};
        std::vector<std::string> out;
        for (const std::string &c : h.shell.calls) {
            if (!kept.count(c.substr(0, c.find(' '))))
                continue;
            // The shortcut record is read through a pointer: only its presence counts.
            const std::string shortcuts = "GetGameData " + std::to_string(CORE_DATA_SHORTCUTS) + " ";
            // The address differs from run to run, so it is reduced to 0 for null and 1 for
            // anything else. A shortcut query thus reads "GetGameData 10 1 0" in the expected
            // lists.
            if (c.compare(0, shortcuts.size(), shortcuts) == 0)
                out.push_back(shortcuts + (c.substr(shortcuts.size(), 2) == "0 " ? "0" : "1") + " 0");
            else
                out.push_back(c);
        }
        return out;
    }
    KuiChatList *ChatList() const { return w->m_pChatList; }
    // The newest row of the chat strip (UTF-8).
    std::string LastChatText() const {
        const std::vector<std::string> rows = testsupport::StripRows(ChatList());
        return rows.empty() ? "" : rows.back();
    }
    size_t ChatRows() const { return testsupport::StripRows(ChatList()).size(); }
    // Chat rows are compared as one string of picture, speaker and text, joined by bars.
    static std::string Line(const char *pUtf8) { return std::string("ui/chat/ch_default.png|Hệ thống: |") + pUtf8; }
    // Returns the last value written to a task since the log was cleared, or -1 if none was. That
    // keeps "cleared to 0" apart from "not touched", a difference the saved-slot tests rely on.
    int TaskWrite(int nTask) const {
        int v = -1;
        for (const std::string &c : h.shell.Named("OperationRequest")) {
            long long op = 0, t = 0, value = 0;
            if (std::sscanf(c.c_str(), "OperationRequest %lld %lld %lld", &op, &t, &value) == 3 &&
                op == CORE_OP_SET_TASK_VALUE && t == nTask)
                v = static_cast<int>(value);
        }
        return v;
    }
    // The engine point of a slot's button as frame pixels.
    static float PixelY(float y) { return kH - y; }

    SceneHarness h;
    GameWorld *w = nullptr;
    Joystick *joy = nullptr;
    int m_Options[18] = {};
};

// ---- World taps

TEST_F(GameWorldInputTest, WorldTapsAskTheFacadeInOrder) {
    // The rows follow the tap down its chain. A stall or an accepted approach ends it at the NPC.
    // A refused skill lock or approach falls through to the search for an object. The walk comes
    // only when no NPC and no object was found and option 17 is on; the enemy rows have the option
    // on too and still do not walk.
    struct Case {
        const char *name;
        int nModal, nTrading, nFound, nStall, nRelation, nApproach, nUseSkill, nObject, nOption17;
        std::vector<std::string> expected;
    };
    // The tap: pixel (800, 300) = view (800, 300), the NPC index 7, server id 4321, left skill 42.
    const std::string find = "FindSelectNPC 800 300 31 0 1";
    const std::string obj = "FindSelectObject 800 300 0";
    const std::vector<Case> cases = {
        {"modal", 1, 0, 1, 0, 0, 0, 0, 0, 1, {}},
        {"trading", 0, 1, 1, 0, 0, 0, 0, 0, 1, {}},
        {"stall", 0, 0, 1, 1, 0, 0, 0, 0, 1, {find, "GetGameData 13 0 4321", "OperationRequest 43 0 7"}},
        {"enemy, no skill lock",
         0,
         0,
         1,
         0,
         8,
         0,
         0,
         0,
         1,
         {find, "GetGameData 13 0 4321", "GetNPCRelation 7", "GetGameData 10 1 0", "LockSomeoneUseSkill 7 42",
          "LockSomeoneAction 0", obj, "LockObjectAction 0"}},
        {"friendly, approach",
         0,
         0,
         1,
         0,
         2,
         1,
         0,
         0,
         1,
         {find, "GetGameData 13 0 4321", "GetNPCRelation 7", "LockSomeoneAction 7"}},
        {"approach refused",
         0,
         0,
         1,
         0,
         2,
         0,
         0,
         0,
         1,
         {find, "GetGameData 13 0 4321", "GetNPCRelation 7", "LockSomeoneAction 7", obj, "LockObjectAction 0"}},
        {"object", 0, 0, 0, 0, 0, 0, 0, 9, 1, {find, "LockSomeoneAction 0", obj, "LockObjectAction 9"}},
        {"ground, option 17 off", 0, 0, 0, 0, 0, 0, 0, 0, 0, {find, "LockSomeoneAction 0", obj, "LockObjectAction 0"}},
        {"ground, option 17 on",
         0,
         0,
         0,
         0,
         0,
         0,
         0,
         0,
         1,
         {find, "LockSomeoneAction 0", obj, "LockObjectAction 0", "GotoWhere 800 300 0"}},
    };
    // Plays the core's part when an NPC is found: 4321 then appears in the stall query and 7 in
    // the calls that follow.
    h.shell.onFindSelectNpc = [](void *p) {
        auto *r = static_cast<KUiPlayerItem *>(p);
        r->uId = 4321;
        r->nIndex = 7;
    };
    // Slot 9 supplies the left skill, so an enemy is locked with skill 42.
    h.shell.onGameData = [](unsigned id, uintptr_t p, intptr_t) {
        if (id == CORE_DATA_SHORTCUTS && p)
            reinterpret_cast<KUiShortcutBar *>(p)->Slot[9].nId = 42;
    };
    for (const Case &c : cases) {
        // Everything a tap reads or alters is set anew for each row, including the menu and the
        // marker, so that no row depends on the one before. The log is cleared last, because
        // preparing the row may itself make calls.
        w->m_nModalCount = c.nModal;
        w->m_pPkMenu->setVisible(true);
        w->m_pTapEffect->setVisible(false);
        Player[CLIENT_PLAYER_INDEX].m_cMenuState.m_nState = c.nTrading ? 3 : 0;
        h.shell.Set("FindSelectNPC", c.nFound);
        h.shell.Set("GetGameData", c.nStall);
        h.shell.Set("GetNPCRelation", c.nRelation);
        h.shell.Set("LockSomeoneAction", c.nApproach);
        h.shell.Set("LockSomeoneUseSkill", c.nUseSkill);
        h.shell.Set("FindSelectObject", c.nObject ? 1 : 0);
        h.shell.objectIndex = c.nObject;
        SetCoreOption(CORE_OPTION_TAP_TO_WALK, c.nOption17);
        h.shell.calls.clear();
        Tap(800, 300);
        EXPECT_EQ(Calls(), c.expected) << c.name;
        // The PK menu closes on every tap the modal lock lets through; the marker shows unless
        // the trade stopped the tap.
        EXPECT_EQ(w->m_pPkMenu->isVisible(), c.nModal != 0) << c.name;
        EXPECT_EQ(w->m_pTapEffect->isVisible(), c.nModal == 0 && !c.nTrading) << c.name;
    }
    w->m_nModalCount = 0;
    // Closing also moves the menu to its hidden place; it is not just made invisible.
    EXPECT_EQ(w->m_pPkMenu->position(), KuiLayout::Position(GameWorld::kLayoutFile, "PK_Menu_Hide"));
    // The marker's animation ends in touchFinish.
    h.step(60);
    EXPECT_FALSE(w->m_pTapEffect->isVisible());
}

// The pixel is engine point (300, 200), which the stick claims. The world therefore never sees the
// tap: no marker and no search for an NPC.
TEST_F(GameWorldInputTest, TapInTheJoystickRegionOnlyClosesThePkMenu) {
    w->m_pPkMenu->setVisible(true);
    h.shell.calls.clear();
    Tap(300, kH - 200);
    EXPECT_FALSE(w->m_pPkMenu->isVisible());
    EXPECT_FALSE(w->m_pTapEffect->isVisible());
    EXPECT_EQ(h.shell.Named("FindSelectNPC").size(), 0u);
}

// At scale 2 a tap is drawn halfway to the centre at 640, 360. For x 300 that is 640 - 340 / 2 =
// 470, and for y 200 it is 360 - 160 / 2 = 280.
TEST_F(GameWorldInputTest, ZoomedTapsReachTheFacadeInTheUnzoomedWorld) {
    g_nMapScale = 2;
    h.shell.calls.clear();
    // The centre stays; every other point halves its distance to it, on both axes and both sides.
    Tap(640, 360);
    Tap(300, 200);
    Tap(900, 450);
    Tap(900, 100);
    EXPECT_EQ(h.shell.Named("FindSelectNPC"),
              (std::vector<std::string>{"FindSelectNPC 640 360 31 0 1", "FindSelectNPC 470 280 31 0 1",
                                        "FindSelectNPC 770 405 31 0 1", "FindSelectNPC 770 230 31 0 1"}));
    // The remembered point is the converted one, as skills cast from a button are aimed with it.
    EXPECT_EQ(w->m_TouchPoint, eng::Vec2(770, 230));
}

TEST_F(GameWorldInputTest, StateIconTapOpensItsDescription) {
    // The icon's rectangle lies in the stick's region: the stick stands aside for this test.
    joy->Inactive();
    eng::Node *bar = w->m_pSkillStateLayer;
    bar->setPosition(100, 100);
    eng::Sprite *icon = eng::Sprite::create("dir/c.png");
    ASSERT_NE(icon, nullptr);
    // A size of 20 at scale 2 makes an icon 40 wide and high. The hit test has to use the scaled
    // size, which is also the one handed to the description.
    icon->setContentSize(eng::Size(20, 20));
    icon->setScale(2);
    icon->setPosition(30, 10);
    bar->addChild(icon, 0, 77);
    h.shell.Set("FindSelectNPC", 1);
    h.shell.calls.clear();
    // Engine point (95, 85) misses the icon, so the tap goes on to the world. The second tap, at
    // (115, 105), hits it and must not reach the world as well.
    Tap(95, kH - 85);
    EXPECT_EQ(w->childByTag(GW_TAG_DESC), nullptr);
    EXPECT_EQ(h.shell.Named("FindSelectNPC").size(), 1u);
    h.shell.calls.clear();
    Tap(115, kH - 105);
    auto *desc = dynamic_cast<KuiDesc *>(w->childByTag(GW_TAG_DESC));
    ASSERT_NE(desc, nullptr);
    EXPECT_TRUE(w->IsPanelOpen(GW_TAG_DESC));
    const KUiItemdObject &o = desc->object();
    // The icon's tag names the state, so 77 travels from the sprite to the description.
    EXPECT_EQ(o.nIndex, 77);
    EXPECT_EQ(o.nCellState, -1);
    EXPECT_EQ(desc->container(), DESC_SOURCE_NONE);
    EXPECT_EQ((std::vector<float>{o.fRectX, o.fRectY, o.fRectWidth, o.fRectHeight}),
              (std::vector<float>{110, 100, 40, 40}));
    EXPECT_TRUE(h.shell.Named("FindSelectNPC").empty());
}

// ---- Joystick

TEST_F(GameWorldInputTest, JoystickClaimsItsRegionAndSteers) {
    AddPlayer();
    EXPECT_TRUE(joy->isInTouchRegion(eng::Vec2(300, 200)));
    EXPECT_FALSE(joy->isInTouchRegion(eng::Vec2(700, 100)));
    EXPECT_TRUE(eng::TouchDispatcher::instance().isRegistered(joy));

    // The stick floats: its base jumps to where the finger lands, and its pictures become more
    // solid while it is held.
    h.engine.touchBegan(1, 300, kH - 200);
    EXPECT_EQ(joy->base(), eng::Vec2(300, 200));
    EXPECT_EQ(joy->knob()->opacity(), 255);
    EXPECT_EQ(joy->baseSprite()->opacity(), 50);
    h.shell.calls.clear();
    // Ten points lie inside the dead zone of 12, so the stick is held but neither walks nor stops
    // the character.
    h.engine.touchMoved(1, 310, kH - 200);
    h.step();
    EXPECT_FALSE(joy->isMoving());
    EXPECT_TRUE(h.shell.Named("GotoWhere").empty());
    EXPECT_TRUE(h.shell.Named("SetNpcCurPos").empty());

    h.engine.touchMoved(1, 550, kH - 200);
    // The character's place on screen is set by hand, which makes the target predictable. The
    // finger is 250 away, but the knob stops at the radius of 100, so x is 600 + 3 x 100 = 900.
    // The height of 300 turns into 720 - 300 = 420.
    w->m_JoyPlayerPoint = eng::Vec2(600, 300);
    w->m_bJoyPlayerPointSet = true;
    EXPECT_EQ(joy->knobPoint(), eng::Vec2(400, 200));
    EXPECT_TRUE(joy->isMoving());
    // Steering is sent once per frame, so two frames give two equal walks although the finger does
    // not move.
    h.step(2);
    EXPECT_EQ(h.shell.Named("GotoWhere"), (std::vector<std::string>{"GotoWhere 900 420 0", "GotoWhere 900 420 0"}));
    EXPECT_EQ(joy->lastWalkTarget(), eng::Vec2(900, 420));
    EXPECT_NEAR(joy->getAngleSigned(), 0, 1e-3);
    // The knob picture eases to the rim: its solid colour centred 100 right of the base.
    h.step(20);
    const testsupport::HudAsset *knob = testsupport::FindHudAsset("yaoganx.png");
    ASSERT_NE(knob, nullptr);
    const testsupport::Pixel solid{knob->rgb[0], knob->rgb[1], knob->rgb[2], 255};
    EXPECT_TRUE(h.engine.expectRect(400 - 10, 200 - 10, 20, 20, solid, 2, "joystick_knob_out"));

    h.shell.calls.clear();
    // Coming back into the dead zone halts the character exactly once, without the finger being
    // lifted.
    h.engine.touchMoved(1, 305, kH - 200);
    EXPECT_EQ(Calls(), (std::vector<std::string>{"SetNpcCurPos"}));
    h.engine.touchMoved(1, 550, kH - 200);
    h.shell.calls.clear();
    // Lifting while the knob is out sends one stop as well, and sends base and knob home at once.
    // The sprites follow on the next frame, which is why they are checked after a step.
    h.engine.touchEnded(1, 550, kH - 200);
    EXPECT_EQ(Calls(), (std::vector<std::string>{"SetNpcCurPos"}));
    EXPECT_EQ(joy->base(), eng::Vec2(150, 150));
    EXPECT_EQ(joy->knobPoint(), eng::Vec2(150, 150));
    EXPECT_EQ(joy->knob()->opacity(), 50);
    EXPECT_EQ(joy->baseSprite()->opacity(), 10);
    h.step();
    EXPECT_EQ(joy->knob()->position(), eng::Vec2(150, 150));
    EXPECT_EQ(joy->baseSprite()->position(), eng::Vec2(150, 150));
    EXPECT_TRUE(h.shell.Named("GotoWhere").empty());
    // A touch outside the region is not the stick's.
    h.engine.touchBegan(2, 700, kH - 100);
    EXPECT_EQ(joy->base(), eng::Vec2(150, 150));
    h.engine.touchEnded(2, 700, kH - 100);
}

// Both axes and both signs: the walk target lies three knob offsets from the character, y
// downward on the wire; the dead zone is 0.12 of the radius (12 points of 100).
TEST_F(GameWorldInputTest, JoystickSteersEveryWayAndKeepsItsDeadZone) {
    AddPlayer();
    // The finger at 312 is 12 from the base, which already counts: 600 + 3 x 12 = 636. At 311 the
    // stick rests. Angles run counter-clockwise from the right, so pulling down gives 270 and not
    // -90.
    struct Case {
        float x, y; // where the finger moves to, engine coordinates; the base is at (300, 200)
        const char *walk; // "" when the knob stays in the dead zone
        float angle;
    } cases[] = {
        {550, 200, "GotoWhere 900 420 0", 0},   {50, 200, "GotoWhere 300 420 0", 180},
        {300, 450, "GotoWhere 600 120 0", 90},  {300, 50, "GotoWhere 600 720 0", 270},
        {311, 200, "", 0},                      {312, 200, "GotoWhere 636 420 0", 0},
        {300, 213, "GotoWhere 600 381 0", 90},  {300, 189, "", 0},
        {288, 200, "GotoWhere 564 420 0", 180}, {300, 187, "GotoWhere 600 459 0", 270},
    };
    for (const Case &c : cases) {
        SCOPED_TRACE(std::to_string(c.x) + ", " + std::to_string(c.y));
        h.engine.touchBegan(1, 300, kH - 200);
        h.engine.touchMoved(1, c.x, kH - c.y);
        // The point is set again for each row before the step that uses it.
        w->m_JoyPlayerPoint = eng::Vec2(600, 300);
        w->m_bJoyPlayerPointSet = true;
        h.shell.calls.clear();
        h.step();
        const std::vector<std::string> walks = h.shell.Named("GotoWhere");
        EXPECT_EQ(joy->isMoving(), *c.walk != 0);
        if (*c.walk) {
            EXPECT_EQ(walks, std::vector<std::string>{c.walk});
            EXPECT_NEAR(joy->getAngleSigned(), c.angle, 1e-3);
        } else {
            EXPECT_TRUE(walks.empty());
        }
        h.engine.touchEnded(1, c.x, kH - c.y);
    }
}

// A modal lock stops the character and switches the stick off; a finger kept on the stick through
// it steers again once the lock goes (a loading screen over a world resent after a reconnect
// comes and goes under the player's finger), while one lifted during the lock leaves it at rest.
TEST_F(GameWorldInputTest, ModalLockStopsSteeringAndAHeldFingerSteersAfterIt) {
    AddPlayer();
    // The same geometry as in the steering tests: pulled fully right, the target is 900, and fully
    // left it is 600 - 300 = 300.
    w->m_JoyPlayerPoint = eng::Vec2(600, 300);
    w->m_bJoyPlayerPointSet = true;
    struct Case {
        const char *name;
        float movedWhileOff; // where the finger goes during the lock (0: it stays)
        bool lifted;         // lifted during the lock
        const char *walk;    // the first walk once the lock goes ("" none)
    } cases[] = {
        {"kept still", 0, false, "GotoWhere 900 420 0"},
        {"kept and moved", 50, false, "GotoWhere 300 420 0"},
        {"lifted", 0, true, ""},
    };
    for (const Case &c : cases) {
        SCOPED_TRACE(c.name);
        h.engine.touchBegan(1, 300, kH - 200);
        h.engine.touchMoved(1, 550, kH - 200);
        h.shell.calls.clear();
        // Switching touch off counts as a release for the character, with one stop and a dimmed
        // knob, but not for the finger: the base stays at (300, 200) as long as it is down.
        w->EnableTouch(false);
        EXPECT_EQ(Calls(), (std::vector<std::string>{"SetNpcCurPos"}));
        EXPECT_FALSE(joy->isMoving());
        EXPECT_EQ(joy->knob()->opacity(), 50);
        h.shell.calls.clear();
        // A touch that never goes through the dispatcher, used to ask the stick directly whether
        // it would claim a point in its region.
        eng::Touch t;
        t.setPixels(5, 300, kH - 200);
        EXPECT_FALSE(joy->isIn(&t));
        // Off, the stick claims no new finger and steers nothing.
        h.engine.touchBegan(2, 320, kH - 220);
        if (c.movedWhileOff)
            h.engine.touchMoved(1, c.movedWhileOff, kH - 200);
        if (c.lifted)
            h.engine.touchEnded(1, 550, kH - 200);
        h.step(2);
        EXPECT_TRUE(h.shell.Named("GotoWhere").empty());
        EXPECT_TRUE(h.shell.Named("SetNpcCurPos").empty());
        EXPECT_EQ(joy->base(), c.lifted ? eng::Vec2(150, 150) : eng::Vec2(300, 200));
        w->EnableTouch(true);
        EXPECT_TRUE(joy->isIn(&t));
        // The moves made while off come in again, as a finger that is still down keeps sending them.
        if (c.movedWhileOff && !c.lifted)
            h.engine.touchMoved(1, c.movedWhileOff, kH - 200);
        h.step();
        if (*c.walk) {
            EXPECT_TRUE(joy->isMoving());
            EXPECT_EQ(joy->knob()->opacity(), 255);
            EXPECT_EQ(h.shell.Named("GotoWhere"), std::vector<std::string>{c.walk});
        } else {
            EXPECT_FALSE(joy->isMoving());
            EXPECT_TRUE(h.shell.Named("GotoWhere").empty());
        }
        h.shell.calls.clear();
        // The second finger came down while the stick was off, so its end must not let go of a
        // stick the first finger may still hold.
        h.engine.touchEnded(2, 320, kH - 220);
        EXPECT_EQ(joy->base(), c.lifted ? eng::Vec2(150, 150) : eng::Vec2(300, 200));
        if (!c.lifted)
            h.engine.touchEnded(1, 550, kH - 200);
        // The final lift stops the character once if the stick was steering. In the lifted row the
        // finger had gone before, and nothing is left to stop.
        EXPECT_EQ(h.shell.Named("SetNpcCurPos").size(), c.lifted ? 0u : 1u);
        EXPECT_EQ(joy->base(), eng::Vec2(150, 150));
    }
}

TEST_F(GameWorldInputTest, TradeDuringSteeringLetsGoOfTheStick) {
    AddPlayer();
    h.engine.touchBegan(1, 300, kH - 200);
    h.engine.touchMoved(1, 550, kH - 200);
    // The trade begins with the finger on the stick. Moves are then ignored, so the stick still
    // counts as moving until the lift. The lift has to reset it even during the trade, or the
    // character would walk on by itself afterwards; no stop is sent in that case.
    h.shell.Set("GetTradeState", 1);
    h.shell.calls.clear();
    h.engine.touchMoved(1, 320, kH - 200); // ignored while trading
    EXPECT_TRUE(joy->isMoving());
    h.engine.touchEnded(1, 320, kH - 200);
    EXPECT_FALSE(joy->isMoving());
    EXPECT_EQ(joy->knobPoint(), eng::Vec2(150, 150));
    EXPECT_TRUE(Calls().empty());
    h.shell.Set("GetTradeState", 0);
    h.step(3);
    EXPECT_TRUE(h.shell.Named("GotoWhere").empty());
}

TEST_F(GameWorldInputTest, JoystickFollowsItsLayout) {
    // Home moves with the layout: the safe-area shift the layout applies counts as a new place.
    const eng::Vec2 before = joy->centre();
    joy->updatePos(0);
    EXPECT_EQ(joy->centre(), before);
    joy->setPosition(0, 0);
    // A stick made elsewhere follows the layout's place on its next frame, sprites and all.
    Joystick *other = Joystick::JoystickWithCenter(eng::Vec2(130, 150), 100, eng::Sprite::create("yaoganx.png"),
                                                   eng::Sprite::create("useskill_b.png"), Joystick::MODE_FLOATING);
    ASSERT_NE(other, nullptr);
    // Held by an extra reference, because the new stick is not added to the scene and nothing else
    // here keeps it. Inactive comes before the release, while the object still exists.
    other->retain();
    other->updatePos(0);
    EXPECT_EQ(other->centre(), before);
    EXPECT_EQ(other->base(), before);
    EXPECT_EQ(other->baseSprite()->position(), before);
    EXPECT_EQ(other->baseSprite()->tag(), Joystick::BASE_SPRITE_TAG);
    other->Inactive();
    other->release();
}

// ---- Skill bar

TEST_F(GameWorldInputTest, SubSkillInfoResults) {
    KNpc &npc = AddPlayer();
    // Auras use slot 1 alone and also become the player's active aura. Adding a second one
    // replaces the first, and its button leaves the scene.
    EXPECT_EQ(w->SetSubSkillInfo(GameWorld::SUB_SKILL_ADD, AURA_A, 0), GameWorld::SUB_SKILL_AURA);
    eng::MenuItemSprite *a = w->subSkillSlot(1).pButton;
    ASSERT_NE(a, nullptr);
    EXPECT_EQ(npc.m_AuraSkill, AURA_A);
    EXPECT_EQ(w->SetSubSkillInfo(GameWorld::SUB_SKILL_ADD, AURA_B, 0), GameWorld::SUB_SKILL_AURA);
    EXPECT_EQ(w->subSkillSlot(1).nSkillId, AURA_B);
    EXPECT_EQ(a->parent(), nullptr);
    // Adding a skill that is already there changes nothing, while toggling it takes it off. Both
    // return the same code, so the checks after them look at the slot and at the active aura.
    EXPECT_EQ(w->SetSubSkillInfo(GameWorld::SUB_SKILL_ADD, AURA_B, 0), GameWorld::SUB_SKILL_ON_BAR);
    EXPECT_EQ(w->SetSubSkillInfo(GameWorld::SUB_SKILL_TOGGLE, AURA_B, 0), GameWorld::SUB_SKILL_ON_BAR);
    EXPECT_EQ(npc.m_AuraSkill, 0);
    EXPECT_EQ(w->subSkillSlot(1).nSkillId, 0);
    EXPECT_EQ(w->subSkillSlot(1).pButton, nullptr);

    struct Case {
        int nKind, nId, nResult;
        bool bPictureOnly;
    };
    // Refusals return 0. Only a missing picture also raises the picture flag, which lets a caller
    // tell that case from a skill that may not be placed at all. HIDDEN_POISON has the same
    // missing picture and is accepted nevertheless.
    const Case cases[] = {
        {GameWorld::SUB_SKILL_TOGGLE, ENEMY, GameWorld::SUB_SKILL_ENEMY, false},
        {GameWorld::SUB_SKILL_ADD, OTHER, GameWorld::SUB_SKILL_OTHER, false},
        {GameWorld::SUB_SKILL_ADD, NOT_CASTABLE, 0, false},
        {GameWorld::SUB_SKILL_ADD, LAST_CASTABLE, GameWorld::SUB_SKILL_OTHER, false},
        {GameWorld::SUB_SKILL_ADD, PASSIVE, 0, false},
        {GameWorld::SUB_SKILL_ADD, 999, 0, false}, // no row
        {GameWorld::SUB_SKILL_ADD, NO_ICON, 0, true},
        {GameWorld::SUB_SKILL_ADD, HIDDEN_POISON, GameWorld::SUB_SKILL_OTHER, false},
    };
    for (const Case &c : cases) {
        EXPECT_EQ(w->SetSubSkillInfo(c.nKind, c.nId, 1), c.nResult) << c.nId;
        EXPECT_EQ(w->m_bSubSkillPictureOnly, c.bPictureOnly) << c.nId;
    }
    EXPECT_EQ(w->GetSubIndexBySkillID(NO_ICON), -1);
    const int nPoison = w->GetSubIndexBySkillID(HIDDEN_POISON);
    // Slot 0 is for the main skill and slot 1 for the aura, so other skills start at 2.
    ASSERT_GE(nPoison, 2);
    EXPECT_NE(w->subSkillSlot(nPoison).pButton, nullptr);
    // Slots 2..5 taken: four fillers fill the bar, the fifth finds none.
    for (int i = 0; i < 4; ++i)
        EXPECT_EQ(w->SetSubSkillInfo(GameWorld::SUB_SKILL_ADD, FIRST_FILLER + i, 0), GameWorld::SUB_SKILL_OTHER);
    // Slots 2 to 9 are full by now: four from the table above and four fillers. A full bar refuses
    // a further skill instead of replacing one.
    EXPECT_EQ(w->SetSubSkillInfo(GameWorld::SUB_SKILL_ADD, FIRST_FILLER + 4, 0), 0);
    // An index off either end reads as an empty slot.
    EXPECT_EQ(w->GetSkillIDBySubIndex(10), 0);
    EXPECT_EQ(w->GetSkillIDBySubIndex(-1), 0);
    EXPECT_EQ(w->GetUseModeBySubIndex(10), 0);

    // Each button carries its ring and its cool-down label, at the layout's place.
    eng::MenuItemSprite *b = w->subSkillSlot(2).pButton;
    ASSERT_NE(b, nullptr);
    EXPECT_NE(b->childByName("nextcasttext"), nullptr);
    EXPECT_EQ(b->position(), KuiLayout::Position(GameWorld::kLayoutFile, "SubSkill_2"));
    // The tag is the slot number.
    EXPECT_EQ(b->tag(), 2);

    h.shell.calls.clear();
    EXPECT_EQ(w->SetSubSkillInfo(GameWorld::SUB_SKILL_MAIN, MAIN, 0), GameWorld::SUB_SKILL_OTHER);
    EXPECT_EQ(w->GetSkillIDBySubIndex(0), MAIN);
    // The slot is saved in task 260 plus its number, as the skill id times ten plus the use mode:
    // 53 x 10 + 0 = 530.
    EXPECT_EQ(TaskWrite(260), 530);
}

TEST_F(GameWorldInputTest, SubSkillTaskValuesAndModes) {
    AddPlayer();
    w->SetSubSkillInfo(GameWorld::SUB_SKILL_ADD, BIG, 0);
    ASSERT_EQ(w->GetSubIndexBySkillID(BIG), 2);
    // The caller of a mode change writes the value.
    const int v = ZEF_StringSetValue(1, ZEF_StringSetValue(8, 0, 1, BIG), 9, 3);
    // The value is treated as nine decimal digits: the first eight hold the skill and the ninth
    // the mode. Skill 1234 gives 12340, and mode 3 makes it 12343.
    EXPECT_EQ(v, 12343);
    EXPECT_EQ(ZEF_StringGetValue(8, v, 1), BIG);
    EXPECT_EQ(ZEF_StringGetValue(1, v, 9), 3);

    ChatList()->list()->removeAllItems();
    w->SetSubSkillUseMode(2, GameWorld::USE_MODE_HELD);
    EXPECT_EQ(LastChatText(), Line("Thiết lập thi triển kỹ năng tại vị trí chỉ định"));
    // A mode without a message of its own is stored without an announcement, so the chat still has
    // the one row from before.
    w->SetSubSkillUseMode(2, 7);
    EXPECT_EQ(ChatRows(), 1u);
    EXPECT_EQ(w->GetUseModeBySubIndex(2), 7);
    w->SetSubSkillUseMode(2, GameWorld::USE_MODE_NEAREST);
    EXPECT_EQ(LastChatText(), Line("Thiết lập thi triển kỹ năng tự động mục tiêu gần nhất"));

    // Losing a skill drops it from the bar and clears its value.
    w->SetSubSkillInfo(GameWorld::SUB_SKILL_ADD, OTHER, 0);
    ASSERT_EQ(w->GetSubIndexBySkillID(OTHER), 3);
    KNpc &npc = Npc[testsupport::NpcWorld::PLAYER_NPC];
    // The skill is taken from the character behind the bar's back; the update that follows has to
    // notice it.
    npc.m_SkillList.RemoveIdx(npc.m_SkillList.FindSame(OTHER));
    h.shell.calls.clear();
    w->UpdateSkill(nullptr);
    EXPECT_EQ(w->GetSkillIDBySubIndex(3), 0);
    // Clearing the saved value along with the slot matters, as the skill would otherwise be tried
    // again at the next entry. Slot 3 is saved in 263, and the skill in slot 2 stays.
    EXPECT_EQ(TaskWrite(263), 0);
    EXPECT_EQ(w->GetSkillIDBySubIndex(2), BIG);

    h.shell.calls.clear();
    w->RemoveSkillSettings();
    for (int i = 1; i < 10; ++i)
        EXPECT_EQ(w->GetSkillIDBySubIndex(i), 0);
    // The aura is switched off first, and only then are the ten saved values from 260 to 269 set
    // to 0.
    EXPECT_EQ(h.shell.Named("OperationRequest").front(), "OperationRequest 7 0 1");
    for (int t = 260; t < 270; ++t)
        EXPECT_EQ(TaskWrite(t), 0) << t;
}

// A skill's picture is clipped to an ellipse: a restored slot's corners show what lies below.
TEST_F(GameWorldInputTest, SavedSlotIconIsRound) {
    AddPlayer();
    // The value comes from task 264 but lands in slot 2: a restored skill takes the first free
    // slot and not the one its task number suggests.
    h.shell.taskValues = {{264, BIG * 10 + 3}};
    w->LoadTaskSetting();
    h.shell.taskValues.clear();
    const GameWorld::KSubSkillSlot &slot = w->subSkillSlot(2);
    ASSERT_NE(slot.pButton, nullptr);
    eng::Node *icon = slot.pButton->normalImage();
    ASSERT_NE(icon, nullptr);
    // The ring and the cool-down text lie over the picture; the picture alone is compared.
    for (eng::Node *c : slot.pButton->children())
        if (c != icon)
            c->setVisible(false);
    // Two opposite corners are converted and then sorted with min and max, so the rectangle is
    // right even if the picture is drawn turned over.
    const eng::Vec2 a = icon->convertToWorldSpace(eng::Vec2(0, 0));
    const eng::Vec2 b = icon->convertToWorldSpace(eng::Vec2(icon->contentSize().width, icon->contentSize().height));
    const int x0 = static_cast<int>(std::lround(std::min(a.x, b.x))),
              y0 = static_cast<int>(std::lround(std::min(a.y, b.y)));
    const int x1 = static_cast<int>(std::lround(std::max(a.x, b.x))),
              y1 = static_cast<int>(std::lround(std::max(a.y, b.y)));
    // A pixel one in from the corner is outside the ellipse only if the picture is large enough,
    // so a tiny one would make the test meaningless.
    ASSERT_GT(x1 - x0, 8);
    ASSERT_GT(y1 - y0, 8);
    const int xm = (x0 + x1) / 2, ym = (y0 + y1) / 2;
    // The same two pixels are read with the whole button hidden and then shown, which gives the
    // background to compare with.
    slot.pButton->setVisible(false);
    h.step();
    const testsupport::Pixel belowCorner = h.engine.pixel(x0 + 1, y0 + 1);
    const testsupport::Pixel belowCentre = h.engine.pixel(xm, ym);
    slot.pButton->setVisible(true);
    h.step();
    const testsupport::Pixel corner = h.engine.pixel(x0 + 1, y0 + 1);
    const testsupport::Pixel centre = h.engine.pixel(xm, ym);
    // Two steps per channel are allowed for rounding in blending.
    auto same = [](testsupport::Pixel p, testsupport::Pixel q) {
        return std::abs(p.r - q.r) <= 2 && std::abs(p.g - q.g) <= 2 && std::abs(p.b - q.b) <= 2;
    };
    // The centre must differ from the background. Without this check a picture that was not drawn
    // at all would pass the corner check.
    EXPECT_FALSE(same(centre, belowCentre));
    EXPECT_TRUE(same(corner, belowCorner));
}

TEST_F(GameWorldInputTest, SavedSlotsComeBackOnEntering) {
    AddPlayer();
    struct Case {
        const char *name;
        int nValue;
        bool bCleared;
        int nSlotId;
    };
    // The rows share one bar, so the second finds the skill placed by the first. A passive skill
    // can never be placed and its saved value is wiped; a missing picture leaves the value alone.
    const Case cases[] = {
        {"placed with its mode", BIG * 10 + 3, false, BIG},
        {"already on the bar", BIG * 10 + 3, false, BIG},
        {"refused as passive", PASSIVE * 10, true, 0},
        {"its icon is missing", NO_ICON * 10, false, 0},
    };
    for (const Case &c : cases) {
        h.shell.calls.clear();
        h.shell.taskValues = {{264, c.nValue}};
        w->LoadTaskSetting();
        EXPECT_EQ(TaskWrite(264), c.bCleared ? 0 : -1) << c.name;
        // Dividing by ten drops the mode digit and leaves the skill id.
        EXPECT_EQ(w->GetSubIndexBySkillID(c.nValue / 10), c.nSlotId ? 2 : -1) << c.name;
    }
    EXPECT_EQ(w->GetUseModeBySubIndex(2), 3);
    h.shell.taskValues.clear();
}

TEST_F(GameWorldInputTest, CoolDownLabels) {
    KNpc &npc = AddPlayer();
    w->SetSubSkillInfo(GameWorld::SUB_SKILL_ADD, OTHER, 0);
    w->SetSubSkillInfo(GameWorld::SUB_SKILL_ADD, BIG, 0);
    SubWorld[0].m_dwCurrentTime = 1000;
    npc.m_SkillList.SetNextCastTime(OTHER, 45);
    // Level 0 means the skill is on the bar but cannot be used, which the label shows as N/A.
    npc.m_SkillList.SetLevel(npc.m_SkillList.FindSame(BIG), 0);
    w->UpdateSubSkill();
    auto label = [&](int slot) {
        return dynamic_cast<eng::Label *>(w->subSkillSlot(slot).pButton->childByName("nextcasttext"));
    };
    // The first update copied the end of the cool-down into the slot. The times below are set
    // relative to it and not to a fixed number.
    const unsigned uNext = w->subSkillSlot(2).uNextCastTime;
    ASSERT_GT(uNext, 1000u);
    // 45 logic frames are left at 18 per second, so the label reads 2.5 and the button is greyed.
    SubWorld[0].m_dwCurrentTime = uNext - 45;
    w->UpdateSubSkill();
    EXPECT_EQ(label(2)->string(), "2.5");
    EXPECT_TRUE(label(2)->isVisible());
    EXPECT_EQ(w->subSkillSlot(2).pButton->color(), eng::Color3B(166, 166, 166));
    EXPECT_EQ(label(3)->string(), "N/A");
    EXPECT_EQ(w->subSkillSlot(3).pButton->color(), eng::Color3B(166, 166, 166));
    // The end is inclusive: at exactly that frame the skill is ready, the label goes away and the
    // button gets its full colour back.
    SubWorld[0].m_dwCurrentTime = uNext;
    w->UpdateSubSkill();
    EXPECT_FALSE(label(2)->isVisible());
    EXPECT_EQ(w->subSkillSlot(2).pButton->color(), eng::Color3B(255, 255, 255));
}

TEST_F(GameWorldInputTest, ButtonTapsCastAndTheAutoButtonToggles) {
    AddPlayer();
    w->SetSubSkillInfo(GameWorld::SUB_SKILL_ADD, OTHER, GameWorld::USE_MODE_DIRECTION);
    eng::MenuItemSprite *b = w->subSkillSlot(2).pButton;
    ASSERT_NE(b, nullptr);
    w->m_TouchPoint = eng::Vec2(640, 360);
    h.shell.calls.clear();
    // Both callbacks are called directly, past the touch dispatcher, so they have to check the
    // modal lock themselves.
    w->m_nModalCount = 1;
    w->subSkillCallback(b);
    w->autoShortKeyCallback(w->m_pAutoShortButton);
    EXPECT_TRUE(h.shell.Named("UseSkill").empty());
    EXPECT_EQ(g_pAutoPlay->IsActiving(), 0);
    w->m_nModalCount = 0;
    w->subSkillCallback(b);
    // The cast uses the last touch point as it stands, and -1 as the last argument; the mode that
    // picks the nearest target sends 1 there.
    EXPECT_EQ(h.shell.Named("UseSkill"), (std::vector<std::string>{"UseSkill 640 360 15 -1"}));

    ChatList()->list()->removeAllItems();
    w->autoShortKeyCallback(w->m_pAutoShortButton);
    EXPECT_EQ(LastChatText(), Line("Hiện đang trong chế độ tự đánh"));
    // The running action is the visible sign that auto mode is on. The second tap has to remove it
    // along with the mode.
    EXPECT_GT(w->m_pAutoShortButton->numberOfRunningActions(), 0u);
    w->autoShortKeyCallback(w->m_pAutoShortButton);
    EXPECT_EQ(LastChatText(), Line("Hiện hãy bỏ chế độ tự đánh"));
    EXPECT_EQ(w->m_pAutoShortButton->numberOfRunningActions(), 0u);
    EXPECT_EQ(g_pAutoPlay->IsActiving(), 0);
}

// ---- Skill aim

TEST(SkillAimDirections, ConvertDir360ToDir64) {
    struct Case {
        float fAngle;
        int nDir;
    };
    // A step is 360 / 64 = 5.625 degrees, rounded down, and angle 0 is direction 16. So 90 degrees
    // gives 16 + 16 = 32, and 270 gives 48 + 16 = 64, which wraps to 0. An angle that is not
    // finite counts as 0.
    const Case cases[] = {{0, 16},
                          {90, 32},
                          {270, 0},
                          {359.9f, 15},
                          {5.624f, 16},
                          {5.625f, 17},
                          {std::numeric_limits<float>::quiet_NaN(), 16},
                          {std::numeric_limits<float>::infinity(), 16}};
    for (const Case &c : cases)
        EXPECT_EQ(convertDir360ToDir64(c.fAngle), c.nDir) << c.fAngle;
    // Two equal points have no direction; the result is 0 and not an undefined value.
    EXPECT_EQ(KuiMyMenu::getRad(eng::Vec2(5, 5), eng::Vec2(5, 5)), 0);
}

// Adds a character and touches placed relative to a slot's button. All of them use finger 1, so a
// press has to be ended before the next one begins.
class SkillAimTest : public GameWorldInputTest {
protected:
    void SetUp() override {
        GameWorldInputTest::SetUp();
        AddPlayer();
        menu = w->skillMenu();
        ASSERT_NE(menu, nullptr);
    }
    // The pixel of a slot's button centre.
    void Press(int nSlot, float dx = 0, float dy = 0) {
        const auto &s = w->subSkillSlot(nSlot);
        h.engine.touchBegan(1, s.x + dx, kH - (s.y + dy));
    }
    void Move(int nSlot, float dx, float dy) {
        const auto &s = w->subSkillSlot(nSlot);
        h.engine.touchMoved(1, s.x + dx, kH - (s.y + dy));
    }
    void Lift(int nSlot, float dx, float dy) {
        const auto &s = w->subSkillSlot(nSlot);
        h.engine.touchEnded(1, s.x + dx, kH - (s.y + dy));
    }
    KuiMyMenu *menu = nullptr;
};

TEST_F(SkillAimTest, UseRadius) {
    ASSERT_NE(menu->ringSprite(), nullptr);
    // The ring is given a known size: half of 60 is 30. Option 0 then yields 30 + 20 = 50, and
    // option 40 yields 30 + 40 = 70.
    menu->ringSprite()->setContentSize(eng::Size(60, 60));
    SetCoreOption(CORE_OPTION_SKILL_RADIUS, 0);
    EXPECT_EQ(menu->getUseRadius(), 50);
    SetCoreOption(CORE_OPTION_SKILL_RADIUS, 40);
    EXPECT_EQ(menu->getUseRadius(), 70);
}

TEST_F(SkillAimTest, ModeZeroCastsOnThePressWithoutMarker) {
    SetCoreOption(CORE_OPTION_SHOW_SKILL_RANGE, 1);
    w->SetSubSkillInfo(GameWorld::SUB_SKILL_ADD, ENEMY, GameWorld::USE_MODE_NEAREST);
    // Set to an unusual point, so that the cast visibly uses the remembered touch and not the
    // place of the button.
    w->m_TouchPoint = eng::Vec2(10, 20);
    h.shell.calls.clear();
    Press(2);
    EXPECT_EQ(h.shell.Named("UseSkill"), (std::vector<std::string>{"UseSkill 10 20 14 1"}));
    EXPECT_TRUE(w->m_pAttackRange->isVisible());
    EXPECT_FALSE(w->m_pDirMarker->isVisible());
    EXPECT_EQ(menu->state(), eng::Menu::State::TrackingTouch);
    // The lift only ends the press and hides the range; the cast already went out on the press and
    // must not be repeated.
    Lift(2, 0, 0);
    EXPECT_FALSE(w->m_pAttackRange->isVisible());
    EXPECT_EQ(menu->state(), eng::Menu::State::Waiting);
    EXPECT_EQ(h.shell.Named("UseSkill").size(), 1u);
}

TEST_F(SkillAimTest, ModeThreeAimsAndCastsOnRelease) {
    w->SetSubSkillInfo(GameWorld::SUB_SKILL_ADD, ENEMY, GameWorld::USE_MODE_RELEASE);
    eng::MenuItemSprite *b = w->subSkillSlot(2).pButton;
    // A press makes the button 0.1 larger. The scale before it is kept to show that the release
    // restores it exactly, since otherwise the button would grow with every press.
    const float fScale = b->scaleX();
    h.shell.calls.clear();
    Press(2);
    EXPECT_TRUE(b->isSelected());
    EXPECT_FLOAT_EQ(b->scaleX(), fScale + 0.1f);
    EXPECT_TRUE(menu->ringSprite()->isVisible());
    const float r = menu->getUseRadius();
    // Twice the radius to the right: the knob on the rim, the aim the skill's whole range away.
    Move(2, 2 * r, 0);
    EXPECT_NEAR(menu->knobPoint().x - menu->padCentre().x, r, 1e-3);
    EXPECT_TRUE(menu->isHeld());
    EXPECT_TRUE(w->m_pDirMarker->isVisible());
    int mx = 0, my = 0;
    Npc[testsupport::NpcWorld::PLAYER_NPC].GetMpsPos(&mx, &my);
    // The expected aim is worked out independently: 300 units from the character in direction 16,
    // which is angle 0. The tables hold sine and cosine times 1024, hence the shift by 10. The
    // result is then converted to the screen in place.
    int tx = mx - ((300 * g_nCos[16]) >> 10), ty = my - ((300 * g_nSin[16]) >> 10);
    SubWorld[0].GetLocalPositionByMps(tx, ty, 0);
    EXPECT_EQ(menu->aimPoint(), eng::Vec2(static_cast<float>(tx), static_cast<float>(ty)));
    Lift(2, 2 * r, 0);
    // The cast carries the height counted from the top, while the aim point counts from the
    // bottom.
    const std::string cast = "UseSkill " + std::to_string(tx) + " " + std::to_string(kH - ty) + " 14 -1";
    EXPECT_EQ(h.shell.Named("UseSkill"), (std::vector<std::string>{cast}));
    EXPECT_FALSE(b->isSelected());
    EXPECT_FLOAT_EQ(b->scaleX(), fScale);
    EXPECT_FALSE(menu->ringSprite()->isVisible());
    EXPECT_FALSE(w->m_pDirMarker->isVisible());
    // Press and release without a move: the same point again.
    Press(2);
    Lift(2, 0, 0);
    EXPECT_EQ(h.shell.Named("UseSkill"), (std::vector<std::string>{cast, cast}));
    // Onto the pad centre exactly: direction of angle 0, no fault.
    Press(2);
    Move(2, 0, 0);
    // The finger lies on the centre itself, where no angle exists; it has to come out as 0.
    EXPECT_EQ(menu->getAngleSigned(), 0);
    Lift(2, 0, 0);
}

// Skill 710 released reaches as far as its "Param1" (120), not its "AttackRadius" (300): the
// range ring (base 100) and the aim.
TEST_F(SkillAimTest, SkillTowardThePointReleasedReachesItsParam1) {
    w->SetSubSkillInfo(GameWorld::SUB_SKILL_ADD, TOWARD, GameWorld::USE_MODE_RELEASE);
    h.shell.calls.clear();
    Press(2);
    // The ring picture stands for a range of 100, so 120 needs a scale of 1.2. In the direction
    // mode further down, the attack radius of 300 gives 3.
    EXPECT_FLOAT_EQ(w->m_pAttackRange->scale(), 1.2f);
    const float r = menu->getUseRadius();
    Move(2, 2 * r, 0);
    int mx = 0, my = 0;
    Npc[testsupport::NpcWorld::PLAYER_NPC].GetMpsPos(&mx, &my);
    int tx = mx - ((120 * g_nCos[16]) >> 10), ty = my - ((120 * g_nSin[16]) >> 10);
    SubWorld[0].GetLocalPositionByMps(tx, ty, 0);
    EXPECT_EQ(menu->aimPoint(), eng::Vec2(static_cast<float>(tx), static_cast<float>(ty)));
    Lift(2, 2 * r, 0);
    // In another mode the attack radius sizes the ring.
    w->SetSubSkillUseMode(2, GameWorld::USE_MODE_DIRECTION);
    Press(2);
    EXPECT_FLOAT_EQ(w->m_pAttackRange->scale(), 3.0f);
    Lift(2, 0, 0);
}

TEST_F(SkillAimTest, ModeOneCastsOncePerLogicFrameWhileHeld) {
    w->SetSubSkillInfo(GameWorld::SUB_SKILL_ADD, ENEMY, GameWorld::USE_MODE_HELD);
    SubWorld[0].m_dwCurrentTime = 100;
    // Lets the logic clock run with the harness frames, since this mode is paced by logic frames
    // and not by drawn ones.
    h.shell.onBreathe = [] { ++SubWorld[0].m_dwCurrentTime; };
    h.shell.calls.clear();
    Press(2);
    EXPECT_TRUE(w->m_pAttackRange->isVisible());
    // Unlike the mode that casts at once, the press alone sends nothing here.
    EXPECT_TRUE(h.shell.Named("UseSkill").empty());
    Move(2, 20, 20);
    const unsigned uStart = SubWorld[0].m_dwCurrentTime;
    h.step(120);
    const unsigned uFrames = SubWorld[0].m_dwCurrentTime - uStart;
    const size_t nCasts = h.shell.Named("UseSkill").size();
    EXPECT_GT(nCasts, 0u);
    // The exact number depends on how drawn and logic frames fall together, so only the upper
    // limit is checked: one cast per logic frame passed, plus one for the frame in which it began.
    EXPECT_LE(nCasts, uFrames + 1);
    Lift(2, 20, 20);
    h.step(10);
    EXPECT_EQ(h.shell.Named("UseSkill").size(), nCasts);
    h.shell.onBreathe = nullptr;
}

TEST_F(SkillAimTest, PressOutsideThePadLeavesTheMenuReady) {
    w->SetSubSkillInfo(GameWorld::SUB_SKILL_ADD, ENEMY, GameWorld::USE_MODE_RELEASE);
    eng::MenuItemSprite *b = w->subSkillSlot(2).pButton;
    const float fScale = b->scaleX();
    // The button reaches beyond the pad: make it wide and press at its far edge.
    b->setContentSize(eng::Size(400, 40));
    // The button reaches 200 to each side before scaling, so 180 is still on the button but
    // already beyond the pad.
    const float fEdge = 180 * b->scaleX();
    h.shell.calls.clear();
    Press(2, fEdge, 0);
    // The refused press has to undo all that a press sets up: the tracking state, the selection,
    // the larger scale and the ring. A menu left tracking would take no further touch, which the
    // second press below tests.
    EXPECT_EQ(menu->state(), eng::Menu::State::Waiting);
    EXPECT_FALSE(b->isSelected());
    EXPECT_FLOAT_EQ(b->scaleX(), fScale);
    EXPECT_FALSE(menu->ringSprite()->isVisible());
    h.engine.touchEnded(1, 0, 0);
    Press(2);
    EXPECT_EQ(menu->state(), eng::Menu::State::TrackingTouch);
    Lift(2, 0, 0);
}

TEST_F(SkillAimTest, TradeDuringAPressEndsItWithoutCast) {
    w->SetSubSkillInfo(GameWorld::SUB_SKILL_ADD, ENEMY, GameWorld::USE_MODE_RELEASE);
    h.shell.calls.clear();
    Press(2);
    Move(2, 30, 0);
    // The trade starts between press and release. The lift has to bring the menu back to waiting
    // but must not cast, although an aim was set.
    h.shell.Set("GetTradeState", 1);
    Lift(2, 30, 0);
    EXPECT_EQ(menu->state(), eng::Menu::State::Waiting);
    EXPECT_FALSE(menu->ringSprite()->isVisible());
    EXPECT_TRUE(h.shell.Named("UseSkill").empty());
    h.shell.Set("GetTradeState", 0);
    Press(2);
    EXPECT_EQ(menu->state(), eng::Menu::State::TrackingTouch);
    Lift(2, 0, 0);
    // Only the press made after the trade casts, so the interrupted one was dropped and not merely
    // put off.
    EXPECT_EQ(h.shell.Named("UseSkill").size(), 1u);
}

} // namespace
