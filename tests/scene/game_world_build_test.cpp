/*
 * Builds the main scene in a headless harness and checks the node tree that comes out: kinds, z
 * orders, tags, order of arrival, places and drawn pictures. ByArrival puts a node's children in
 * the order they were added and Row turns each into a line of text, so whole containers are
 * compared as lists. The fixture tests build from the full layouts and reach the scene through
 * SceneHarness::game(). The failure tests make a harness for each case, because they have to take
 * away keys or pictures before anything is built.
 */
#include <gtest/gtest.h>

#include <algorithm>
#include <cmath>
#include <string>
#include <vector>

#include "base/code_page.h"
#include "core/world/scene_place.h"
#include "platform/engine/button.h"
#include "platform/engine/debug_dump.h"
#include "platform/engine/label.h"
#include "platform/engine/menu.h"
#include "platform/engine/menu_item.h"
#include "platform/engine/sprite.h"
#include "platform/engine/widget_layer.h"
#include "render/effect_layer.h"
#include "scene/game_world.h"
#include "scene/joystick.h"
#include "scene/my_menu.h"
#include "support/log_capture.h"
#include "support/scene_harness.h"
#include "ui/character/team2.h"

namespace {

using testsupport::SceneHarness;

// The children in the order they were added.
std::vector<eng::Node *> ByArrival(const eng::Node *p) {
    // Works on a copy, so the node's own list keeps its order.
    std::vector<eng::Node *> v = p->children();
    std::stable_sort(v.begin(), v.end(),
                     [](const eng::Node *a, const eng::Node *b) { return a->orderOfArrival() < b->orderOfArrival(); });
    return v;
}

// Gives kind, z and tag with blanks between, such as "KuiTeam2 7 37". A tag of -1 stands for a
// node that was given none.
std::string Row(const eng::Node *p) {
    return eng::nodeTypeName(*p) + " " + std::to_string(p->zOrder()) + " " + std::to_string(p->tag());
}

// Checks the harness only; each test calls Build() itself, and has to before it asks for the
// scene.
class GameWorldBuildTest : public ::testing::Test {
protected:
    void SetUp() override { ASSERT_TRUE(h.ok()); }
    SceneHarness h;
};

TEST_F(GameWorldBuildTest, ChildrenInOrderWithKindZAndTag) {
    ASSERT_NE(h.Build(), nullptr);
    GameWorld *w = SceneHarness::game();
    ASSERT_NE(w, nullptr);
    ASSERT_EQ(w->parent(), h.engine.director().runningScene());
    // The world is the running scene's one child; everything else hangs below the world.
    EXPECT_EQ(w->parent()->children().size(), 1u);

    // This is creation order, not drawing order: rows of z 7 come before rows of z 0 to 3. A node
    // added, dropped or moved in the construction changes this list, and so does a new z or tag.
    const std::vector<std::string> expected = {
        "KuiTeam2 7 37",         "eng::Node 5 -1",    "eng::Menu 7 -1",          "eng::Node 7 14",
        "eng::Node 7 10",        "eng::Node 7 11",    "eng::Node 7 7",           "eng::Node 7 8",
        "eng::Node 1 9",         "eng::Node 0 2",     "G1EffectLayer 6 55",      "eng::Node 3 -1",
        "G1EffectLayer 3 3",     "eng::Node 3 4",     "G1NpcOverheadLayer 6 24", "G1EffectLayer 6 25",
        "G1EffectLayer 3 23",    "eng::Node 2 6",     "eng::Node 9 -1",          "MapNodeRoot 4 9",
        "eng::WidgetLayer 7 -1", "eng::Menu 7 -1",    "eng::Label 7 -1",         "eng::Label 7 -1",
        "eng::Sprite 7 -1",      "eng::Label 7 -1",   "KuiNewsMessage 7 51",     "KuiNewsMessage 7 52",
        "eng::Label 7 -1",       "eng::Menu 7 -1",    "Joystick 7 -1",           "KuiMyMenu 7 -1",
        "eng::WidgetLayer 7 -1", "KuiPlayerFun 7 32", "eng::Sprite 7 -1",
    };
    std::vector<std::string> rows;
    for (const eng::Node *c : ByArrival(w))
        rows.push_back(Row(c));
    EXPECT_EQ(rows, expected);

    // Several rows above are the same G1EffectLayer kind, so the layer's own name shows that each
    // member points at the right one.
    EXPECT_STREQ(static_cast<G1EffectLayer *>(w->m_pMissileSpecialLayer)->layerName(), "missile_special");
    EXPECT_STREQ(static_cast<G1EffectLayer *>(w->m_pDamageLayer)->layerName(), "damage");
    EXPECT_EQ(w->childByTag(GW_TAG_BIGMAP_LAYER), w->m_pBigMapLayer);
    EXPECT_EQ(g_pGameWorld, static_cast<iGameWorld *>(w));
    EXPECT_FALSE(w->m_pPkMenu->isVisible());
    EXPECT_FALSE(w->m_pPlayerFun->isVisible());
    EXPECT_FALSE(w->m_pTapEffect->isVisible());
    EXPECT_EQ(w->m_pTapEffect->opacity(), 150);
    // The menu may have other children; what it must not have yet is a button.
    for (eng::Node *c : w->m_pSkillMenu->children())
        EXPECT_EQ(dynamic_cast<eng::MenuItem *>(c), nullptr) << "the skill menu starts without buttons";
    // The control layer is where the context menu of a selected character is put later, so it
    // starts empty.
    EXPECT_TRUE(w->m_pSkillStateLayer->children().empty());
    EXPECT_TRUE(w->m_pControlLayer->children().empty());
    EXPECT_EQ(w->getJoyStick()->mode(), 2);
    EXPECT_EQ(w->getJoyStick()->radius(), 80);
    EXPECT_EQ(w->getJoyStick()->centre(), eng::Vec2(150, 150));
    EXPECT_EQ(w->getJoyStick()->coreShell(), &h.shell);
}

// The same comparison one level down, container by container. Labels, bars and pictures that code
// looks up by tag are held to those tags here.
TEST_F(GameWorldBuildTest, ContainersHoldTheirChildren) {
    ASSERT_NE(h.Build(), nullptr);
    GameWorld *w = SceneHarness::game();
    ASSERT_NE(w, nullptr);
    struct Case {
        eng::Node *container;
        std::vector<std::string> rows;
    };
    const std::vector<Case> cases = {
        {w->m_pJoyLayer, {"eng::Sprite 1 -1", "eng::Sprite 2 -1", "eng::Sprite 3 -1"}},
        {w->m_pChatLayer,
         {"eng::ProgressTimer 1 2", "eng::ColorLayer 0 1", "eng::Label 2 3", "eng::ProgressTimer 1 5",
          "eng::ColorLayer 0 4", "eng::Label 2 6", "KuiChatList 7 9", "eng::Label 2 -1", "eng::Sprite 1 -1",
          "eng::EditBox 2 -1", "eng::Menu 2 -1"}},
        {w->m_pRoleStateLayer, {"eng::Sprite 0 1"}},
        {w->m_pRoleFrame,
         {"eng::Label 2 7", "eng::Label 2 9", "eng::ProgressTimer 1 3", "eng::ProgressTimer 1 4",
          "eng::ProgressTimer 1 5", "eng::Label 2 -1", "eng::Label 2 -1", "eng::Label 2 -1"}},
        {w->m_pMiniMapLayer,
         {"eng::ColorLayer 0 1", "eng::Sprite 0 2", "eng::Label 1000 3", "eng::Label 1002 4", "eng::Label 1004 7",
          "eng::Menu 1001 6"}},
        {w->m_pSelNpcButton,
         {"eng::Sprite 2 0", "eng::ProgressTimer 2 3", "eng::Label 2 4", "eng::Label 2 5", "eng::Label 2 6"}},
    };
    // One loop serves all containers; the NPC button alone has its untagged children passed over.
    for (const Case &c : cases) {
        ASSERT_NE(c.container, nullptr);
        std::vector<std::string> rows;
        for (const eng::Node *n : ByArrival(c.container))
            // A menu item holds its own pictures untagged; only the children added to it count.
            if (c.container != w->m_pSelNpcButton || n->tag() >= 0)
                rows.push_back(Row(n));
        EXPECT_EQ(rows, c.rows) << eng::nodeTypeName(*c.container);
    }
    // The mini-map menu: toggle, ladder, tap area, auto, world map, selected NPC, then three labels.
    std::vector<std::string> menu;
    // Only the kinds are compared here. The checks below then rely on the positions in this order:
    // index 5 is the selected NPC's button and index 2 the tap area.
    for (const eng::Node *n : ByArrival(w->m_pMiniMapMenu))
        menu.push_back(eng::nodeTypeName(*n));
    EXPECT_EQ(menu, (std::vector<std::string>{"eng::MenuItemSprite", "eng::MenuItemSprite", "eng::MenuItem",
                                              "eng::MenuItemSprite", "eng::MenuItemSprite", "eng::MenuItemImage",
                                              "eng::MenuItemLabel", "eng::MenuItemLabel", "eng::MenuItemLabel"}));
    EXPECT_EQ(ByArrival(w->m_pMiniMapMenu)[5], w->m_pSelNpcButton);
    EXPECT_FALSE(w->m_pSelNpcButton->isVisible());
    // The tap area is as large as the mini-map view, 129 x 128, the size that the map itself is
    // checked for in the placing test.
    EXPECT_EQ(ByArrival(w->m_pMiniMapMenu)[2]->contentSize(), eng::Size(129, 128));
    // Tools: Exchange, Interactive, Run, Sit, PK, toggle, four labels, PK label.
    std::vector<eng::Node *> tools = ByArrival(w->m_pToolsMenu);
    // Six buttons and five labels make eleven. Their z orders run from 0 to 10 in the order they
    // were added.
    ASSERT_EQ(tools.size(), 11u);
    for (size_t i = 0; i < tools.size(); ++i)
        EXPECT_EQ(tools[i]->zOrder(), static_cast<int>(i));
    EXPECT_EQ(tools[4]->name(), "pk");
    EXPECT_TRUE(static_cast<eng::MenuItem *>(tools[5])->isSelected());
    EXPECT_EQ(w->m_pShortToolsMenu->children().size(), 4u);
    // Hidden and disabled are separate states, and both have to be set.
    EXPECT_FALSE(w->m_pCampaignButton->isVisible());
    EXPECT_FALSE(w->m_pCampaignButton->isEnabled());
    EXPECT_NE(w->m_pNoticeButton->childByName("noticenum"), nullptr);
    EXPECT_EQ(w->m_pImmediaMenu->children().size(), 3u);
    EXPECT_EQ(w->m_pChatMenu->children().size(), 3u);
    EXPECT_EQ(w->m_pChatMenu->touchPriority(), -129);
}

TEST_F(GameWorldBuildTest, PlacesControlBarChatAndMiniMap) {
    ASSERT_NE(h.Build(), nullptr);
    GameWorld *w = SceneHarness::game();
    ASSERT_NE(w, nullptr);
    // Position 100,50 with ContentAlign -0.5,0 over a 200 x 20 picture.
    ASSERT_NE(w->m_pChatInputBg, nullptr);
    // The alignment moves the node by a share of its picture: x is 100 - 0.5 * 200 = 0, and y
    // stays 50 because its share is 0.
    EXPECT_EQ(w->m_pChatInputBg->position(), eng::Vec2(0, 50));

    ASSERT_NE(w->m_pControlBar, nullptr);
    EXPECT_EQ(w->m_pControlBar->children().size(), 9u);
    // A button's tag is also its index in m_pControlButtons, which lets a handler tell from the
    // sender's tag which button was pressed.
    for (int tag = 0; tag < GW_CONTROL_COUNT; ++tag) {
        eng::Button *b = w->m_pControlButtons[tag];
        ASSERT_NE(b, nullptr) << tag;
        EXPECT_EQ(b->tag(), tag);
        EXPECT_EQ(b->parent(), w->m_pControlBar);
    }
    EXPECT_EQ(w->m_pControlButtons[0]->titleText(), "Nhân vật");
    // The title stands 30 below the button's centre (48 x 40 pictures).
    ASSERT_NE(w->m_pControlButtons[0]->titleRenderer(), nullptr);
    // Counted from the button's lower left corner: the centre is at 24,20, so the title is at y =
    // -10, below the button's own picture.
    EXPECT_EQ(w->m_pControlButtons[0]->titleRenderer()->position(), eng::Vec2(24, 20 - 30));
    EXPECT_EQ(w->m_pControlButtons[0]->titleRenderer()->fontSize(), 10);
    // The market button goes without a title, unlike the first one.
    EXPECT_EQ(w->m_pControlButtons[GW_CONTROL_MARKET]->titleText(), "");
    // The gauge x is the task button's x in the gauge layer (both layers at the origin but the bar).
    EXPECT_EQ(w->m_fGaugeX, 700 + 30 + 60 * GW_CONTROL_TASK);

    KScenePlaceMapC &map = g_ScenePlace.GetMap();
    EXPECT_EQ(map.GetShowElems(), 7u);
    // The core's map view and the drawn mini-map have to agree on their size, so both are compared
    // with the same 129 x 128.
    EXPECT_EQ(map.GetViewWidth(), 129);
    EXPECT_EQ(map.GetViewHeight(), 128);
    EXPECT_EQ(w->m_MapDraw.miniMap.nWidth, 129);
    EXPECT_EQ(w->m_MapDraw.miniMap.nHeight, 128);

    // Compared by channel name, so the test does not depend on the order of the channels.
    EXPECT_EQ(w->m_nCurChannel, w->GetChannelIndex("CH_NEARBY"));
    // The channel panel waits hidden with its touch off (its channel query travels in the chat road).
    EXPECT_FALSE(w->m_pPlayerFun->isTouchEnabled());
    EXPECT_EQ(w->m_pChatList->playerFun(), w->m_pPlayerFun);
    // The side panel starts in the task view, built with the facade.
    ASSERT_NE(w->m_pTeam2->list(), nullptr);
    EXPECT_FALSE(w->m_pTeam2->memberView());
}

// Goes past the node tree to the drawn frame: a node may have the right size and still show
// nothing, or the wrong picture.
TEST_F(GameWorldBuildTest, PicturesFillTheirNodes) {
    ASSERT_NE(h.Build(), nullptr);
    GameWorld *w = SceneHarness::game();
    ASSERT_NE(w, nullptr);
    // The pixels read below exist only once a frame has been drawn.
    h.step();
    struct Case {
        eng::Node *node;
        const char *picture;
    };
    for (const Case &c : {Case{w->m_pControlButtons[0], "spr/uigiaodien/nhanvat.png"},
                          Case{w->m_pChatInputBg, "spr/uigiaodien/chatbar.png"}}) {
        ASSERT_NE(c.node, nullptr) << c.picture;
        const testsupport::HudAsset *a = testsupport::FindHudAsset(c.picture);
        ASSERT_NE(a, nullptr);
        // The box is in the parent's coordinates, so both of its corners are converted through the
        // parent, not through the node itself.
        eng::Rect box = c.node->boundingBox();
        const eng::Vec2 lo = c.node->parent()->convertToWorldSpace(box.origin);
        const eng::Vec2 hi = c.node->parent()->convertToWorldSpace(
            eng::Vec2(box.origin.x + box.size.width, box.origin.y + box.size.height));
        // The size on the screen has to equal the picture's own, so neither node may be drawn
        // scaled.
        EXPECT_EQ(static_cast<int>(hi.x - lo.x), a->width) << c.picture;
        EXPECT_EQ(static_cast<int>(hi.y - lo.y), a->height) << c.picture;
        std::string why;
        // Compares the whole rectangle with the fixture picture's one colour at full opacity; the
        // reason for a mismatch comes back in why.
        EXPECT_TRUE(h.engine.expectRect(static_cast<int>(lo.x), static_cast<int>(lo.y), a->width, a->height,
                                        {a->rgb[0], a->rgb[1], a->rgb[2], 255}, 2, "hud_picture", &why))
            << c.picture << ": " << why;
    }
}

} // namespace

namespace {

// Fixtures that lack something: the ladder entries end the construction; anything else is left out.
TEST(GameWorldBuildFailureTest, MissingLadderEntriesGiveAnEmptyScene) {
    // A null value removes the key and an empty string keeps it with no text. These are two
    // different inputs, and either one ends the construction.
    struct Case {
        const char *name;
        const char *section;
        const char *key;
        const char *value; // null: key removed
    };
    const Case cases[] = {
        {"no second ladder picture", "MiniMap_Ladder", "Image_2", nullptr},
        {"empty ladder text", "MiniMap_Ladder_Label", "Text", ""},
        {"ladder picture that does not load", "MiniMap_Ladder", "Image_1", "spr/uigiaodien/none.png"},
    };
    for (const Case &c : cases) {
        SCOPED_TRACE(c.name);
        // A fresh harness for every case, since each one spoils its layout.
        SceneHarness h;
        ASSERT_TRUE(h.ok());
        if (c.value)
            testsupport::SetLayoutKey(h.layout, testsupport::kGameWorldLayoutPath, c.section, c.key, c.value);
        else
            testsupport::DropLayoutKey(h.layout, testsupport::kGameWorldLayoutPath, c.section, c.key);
        // Comes after the layout change, because this call writes the layout out for the scene to
        // read.
        ASSERT_TRUE(h.WriteFixtures());
        // Started after the fixtures are written, so that only what the construction logs is
        // counted.
        testsupport::LogCapture log;
        // A failed construction still returns a scene, but one without a world in it. A caller
        // cannot tell success from a non-null result; the empty child list and the null
        // g_pGameWorld show the failure.
        eng::Scene *s = GameWorld::scene();
        ASSERT_NE(s, nullptr);
        EXPECT_TRUE(s->children().empty());
        EXPECT_EQ(g_pGameWorld, nullptr);
        // Exactly one error line: the construction reports once and stops.
        EXPECT_EQ(log.count("E/GameWorld"), 1u);
        // Nothing it made stays recorded for the safe area.
        EXPECT_TRUE(KuiLayout::SafeAreaPositionBindings().empty());
    }
}

// Three pictures are left out, one in each block. The scene is built every time, and only what
// needs the picture is gone.
TEST(GameWorldBuildFailureTest, MissingPicturesLeaveTheirNodesOut) {
    {
        SceneHarness h;
        h.omitAssets = {"\\spr\\uigiaodien\\cho.spr"};
        ASSERT_NE(h.Build(), nullptr);
        GameWorld *w = SceneHarness::game();
        ASSERT_NE(w, nullptr);
        std::vector<eng::Node *> tools = ByArrival(w->m_pToolsMenu);
        // Interactive, Run, Sit, PK, toggle, three labels, PK label.
        ASSERT_EQ(tools.size(), 9u);
        // The z orders are counted over the buttons that were made, so the next button moves up to
        // 0 and leaves no gap.
        EXPECT_EQ(tools[0]->zOrder(), 0);
        EXPECT_EQ(eng::nodeTypeName(*tools[0]), "eng::MenuItemSprite");
        EXPECT_EQ(tools[3]->name(), "pk");
        int nLabels = 0;
        for (eng::Node *n : tools)
            nLabels += eng::nodeTypeName(*n) == "eng::MenuItemLabel";
        // The three labels of the remaining tools and the PK label.
        EXPECT_EQ(nLabels, 4);
    }
    {
        SceneHarness h;
        h.omitAssets = {"\\spr\\Ui4\\qvellipse.spr"};
        ASSERT_NE(h.Build(), nullptr);
        GameWorld *w = SceneHarness::game();
        ASSERT_NE(w, nullptr);
        // The member stays null, so code that moves or shows the range has to allow for that. The
        // joystick's layer then holds two pictures where the full build has three.
        EXPECT_EQ(w->m_pAttackRange, nullptr);
        EXPECT_EQ(w->m_pJoyLayer->children().size(), 2u);
    }
    {
        SceneHarness h;
        h.omitAssets = {"spr/uigiaodien/chatbar.png"};
        ASSERT_NE(h.Build(), nullptr);
        GameWorld *w = SceneHarness::game();
        ASSERT_NE(w, nullptr);
        EXPECT_EQ(w->m_pChatInputBg, nullptr);
        // A few frames have to pass with the chat bar's member null; the scene must still be the
        // running one afterwards.
        h.step(3);
        EXPECT_EQ(SceneHarness::game(), w);
    }
}

// With no layout at all the ladder entries are missing too, so the construction ends as in the
// ladder cases: a scene without children and no world pointer.
TEST(GameWorldBuildFailureTest, NoLayoutFileGivesDefaultsUntilTheLadder) {
    SceneHarness h;
    h.layout.clear();
    ASSERT_TRUE(h.WriteFixtures());
    eng::Scene *s = GameWorld::scene();
    ASSERT_NE(s, nullptr);
    EXPECT_TRUE(s->children().empty());
    EXPECT_EQ(g_pGameWorld, nullptr);
}

} // namespace
