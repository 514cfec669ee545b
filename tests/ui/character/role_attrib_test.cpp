// The second character sheet on the real engine inside the main scene: value rows, tabs, the
// meridian overview and map, and the breakthrough popup, with a facade answering from records.

#include <gtest/gtest.h>

#include <algorithm>
#include <array>
#include <cstdio>
#include <cstring>
#include <string>
#include <vector>

#include "base/code_page.h"
#include "base/wall_clock.h"
#include "core/npc/npc.h"
#include "core/player/meridian.h"
#include "core/player/player.h"
#include "core/world/core_shell_ids.h"
#include "platform/engine/button.h"
#include "platform/engine/label.h"
#include "platform/engine/list_view.h"
#include "platform/engine/menu.h"
#include "platform/engine/menu_item.h"
#include "platform/engine/rich_text.h"
#include "platform/engine/widget_layer.h"
#include "scene/game_world.h"
#include "support/dialog_layouts.h"
#include "support/files.h"
#include "support/picture_writers.h"
#include "support/scene_harness.h"
#include "support/solid_sprite.h"
#include "ui/base/popup_layer.h"
#include "ui/character/role_attrib.h"

namespace {

using testsupport::SceneHarness;

// Encodes a picture whose bytes are all 160, alpha included, so it is a half-transparent grey. The
// cast makes the product a size_t before it grows: 80 by 30 needs 9600 bytes.
std::vector<unsigned char> Png(int w, int h) {
    testsupport::Picture pic;
    pic.width = w;
    pic.height = h;
    pic.rgba.assign(static_cast<size_t>(w) * h * 4, 160);
    return testsupport::EncodePng(pic);
}

// Three full-size frames, the middle one in a different colour, so a widget that asks for a second
// or third frame finds one.
testsupport::SprWriter Board(uint16_t w, uint16_t h) {
    const std::array<uint8_t, 3> a{90, 90, 90}, b{200, 200, 0};
    return testsupport::SolidFrameSprite(w, h, 0, 0, {{a, w, h, 0, 0}, {b, w, h, 0, 0}, {a, w, h, 0, 0}});
}

// Gives the key under which a packed sprite is stored: the path is converted to GBK first, then
// its bytes 'A' to 'Z' are lowered. Keys added in any other form would not match the lookup.
std::string GbkKey(const char *pUtf8) {
    std::string s = utf2gbk(pUtf8);
    for (char &c : s)
        if (c >= 'A' && c <= 'Z')
            c = static_cast<char>(c - 'A' + 'a');
    return s;
}

// Fixture for the second sheet. SetUp writes layout and pictures, builds the scene, adds a player
// and installs the callback that answers the panel's data queries. Tests then open the panel with
// Open, drive its handlers with Press and read what it sent with Ops and what it drew with Points.
class RoleAttribTest : public ::testing::Test {
protected:
    // Meridian 2 is the one the facade reports at level 3, so its points 0, 1 and 2 are open and
    // point 3 is the next to break.
    enum { MERIDIAN = 2, LEVEL = 3 };
    void SetUp() override {
        ASSERT_TRUE(h.ok());
        // The stock layouts go in first so that the keys set below replace theirs; all of it has
        // to be in place before Build.
        testsupport::MergeLayouts(h.layout, testsupport::DialogLayouts());
        auto set = [&](const std::string &section, const std::string &key, const std::string &value) {
            testsupport::SetLayoutKey(h.layout, KuiRoleAttrib::kLayoutFile, section, key, value);
        };
        set("RoleAttrib.Root", "Position", "200,100");
        set("RoleAttrib.Root", "Scale", m_Scale);
        set("RoleAttrib.Page", "Size", "400,400");
        set("RoleAttrib.AttribList", "Size", "320,300");
        set("RoleAttrib.TitleList", "Size", "320,300");
        set("RoleAttrib.TitleRow", "Size", "300,20");
        set("RoleAttrib.AcupLabel", "Size", "80,16");
        set("RoleAttrib.MeridianDetailAcup", "Step", "10,20");
        set("RoleAttrib.MeridianButton", "Step", "0,22");
        for (const char *p : {KuiRoleAttrib::kBackground, KuiRoleAttrib::kTabSprite, KuiRoleAttrib::kCloseSprite,
                              KuiRoleAttrib::kPageBackground, KuiRoleAttrib::kMeridianBackground,
                              KuiRoleAttrib::kMeridianButtons, KuiRoleAttrib::kAcupointSprite})
            h.pak.AddWhole(GbkKey(p), Board(60, 30));
        // These pictures are loose files in the pak's directory and keep their plain paths; they
        // need no GBK key, unlike the sprites above.
        for (const char *p :
             {"ui/attribute_btn_1.png", "ui/textbg2_1.png", "ui/textbg2_2.png", "ui/textbg_1.png", "ui/textbg_2.png"})
            ASSERT_TRUE(testsupport::WriteFile(h.pak.dir().file(p), Png(80, 30)));
        ASSERT_NE(h.Build(), nullptr);
        w = SceneHarness::game();
        ASSERT_NE(w, nullptr);
        me = &h.world.AddPlayer(testsupport::NpcWorld::CENTRE_X * 512 + 100,
                                testsupport::NpcWorld::CENTRE_Y * 1024 + 200);
        // The meridian map: point LEVEL has a safe breakthrough, point LEVEL + 1 has none.
        for (int i = 0; i < KuiRoleAttrib::MERIDIAN_POINTS; ++i) {
            // The names count from 0, "P0", "P1" and so on, and come back in the map's labels and
            // in the popup text.
            KMERIDIANPOINT &pt = map.Point[i];
            std::snprintf(pt.szName, sizeof pt.szName, "P%d", i);
            pt.nValue = 40 + i;
            pt.nValue2[0] = 10;
            pt.nValue2[1] = 2;
            pt.nValue2[2] = 500;
        }
        // The other points keep the empty description that the value-initialised map gave them,
        // which is what takes the safe choice away from LEVEL + 1.
        std::snprintf(map.Point[LEVEL].szDesc, sizeof map.Point[LEVEL].szDesc, "Safe pill#1,2,3,4");
        // The callback captures this and reads map, so TearDown has to clear it before the
        // fixture's members go.
        h.shell.answerGameData = [this](unsigned int id, uintptr_t p1, intptr_t p2) -> unsigned int {
            switch (id) {
            case CORE_DATA_MERIDIAN_LEVEL:
                // Here p2 is the meridian. Meridian 2 answers 3; the others answer p2 % 2, so
                // meridian 0 is at level 0 and meridian 1 at level 1, which gives the overview
                // both an unlit and a lit label.
                return p2 == MERIDIAN ? static_cast<unsigned>(LEVEL) : static_cast<unsigned>(p2 % 2);
            case CORE_DATA_MERIDIAN_MAP:
                // The map is copied into the caller's record; with a null pointer nothing is
                // written and the answer is still 0.
                if (p1)
                    *reinterpret_cast<KMERIDIANMAP *>(p1) = map;
                return 0;
            case CORE_DATA_MERIDIAN_DESC:
                // The output buffer is the second parameter for this query, while the map and the
                // title name use the first.
                if (p2)
                    std::strcpy(reinterpret_cast<char *>(p2), "effect");
                return 0;
            case CORE_DATA_MERIDIAN_212:
                return 77;
            case CORE_DATA_MERIDIAN_225:
                return 88;
            case CORE_DATA_TITLE_INDEX:
                // Just slot 3 holds a title, number 12, so the title list must come out with
                // exactly one row.
                return p1 == 3 ? 12 : 0;
            case CORE_DATA_TITLE_NAME:
                if (p1)
                    std::strcpy(reinterpret_cast<char *>(p1), "Hero");
                return 0;
            default:
                return 0;
            }
        };
    }
    void TearDown() override {
        // Cleared first, so that no later query can reach the fixture while it is being taken
        // down.
        h.shell.answerGameData = nullptr;
        h.shell.taskValues.clear();
        // GoogleTest runs TearDown even when an ASSERT ended SetUp early, so neither the player
        // table nor me can be taken for granted.
        if (Player) {
            // Task values live in the global player and would show up in the next test's rows if
            // they were not put back to 0.
            for (int t : {20, 60, 3411})
                Player[CLIENT_PLAYER_INDEX].m_cTask.SetSaveVal(t, 0);
            Player[CLIENT_PLAYER_INDEX].m_nIndex = 0;
        }
        if (me)
            me->m_Lucky = 0;
    }
    // Adds a new panel to the scene and runs one frame, so its rows and labels are filled when the
    // caller looks at them. Returns null when the panel could not be created; callers assert on
    // that.
    KuiRoleAttrib *Open() {
        KuiRoleAttrib *p = KuiRoleAttrib::create(nullptr, nullptr);
        if (p) {
            w->addChild(p, GameWorld::HUD_Z);
            h.step();
        }
        return p;
    }
    // Calls the panel's handler directly with an Ended event, so neither hit testing nor the
    // button's position plays a part. A missing button fails the test, but the ASSERT leaves this
    // helper only and the caller runs on.
    static void Press(eng::WidgetLayer *pLayer, int nTag, KuiRoleAttrib *p, bool bMeridian) {
        eng::Widget *b = pLayer ? pLayer->widgetByTag(nTag) : nullptr;
        ASSERT_NE(b, nullptr) << nTag;
        if (bMeridian)
            p->touchMeridianBtnEvent(b, eng::TouchEventType::Ended);
        else
            p->touchOtherBtnEvent(b, eng::TouchEventType::Ended);
    }
    std::vector<std::string> Ops() const {
        std::vector<std::string> out;
        // Requests with id 22 are dropped because they are not part of what these tests check. The
        // rfind at position 0 is a starts-with test, and the space after 22 keeps an id such as
        // 220 from matching.
        for (const std::string &c : h.shell.Named("OperationRequest"))
            if (c.rfind("OperationRequest 22 ", 0) != 0)
                out.push_back(c);
        return out;
    }
    // The acupoint labels in tag order: (lit, text).
    std::vector<std::pair<bool, std::string>> Points(KuiRoleAttrib *p) const {
        std::vector<std::pair<bool, std::string>> out;
        // Stops at the first missing tag, so the size of the result tells which view is drawn:
        // BASE_ACUPOINTS for the overview, MERIDIAN_POINTS for a single meridian.
        for (int i = 0; i < KuiRoleAttrib::MERIDIAN_POINTS; ++i) {
            auto *item = dynamic_cast<eng::MenuItemLabel *>(p->acupointMenu()->childByTag(i));
            if (!item)
                break;
            auto *l = dynamic_cast<eng::Label *>(item->label());
            // A lit label is told by a blue part of 0. An item without a label is reported as
            // unlit with an empty text, so it still holds its place.
            out.push_back({l && l->color().b == 0, l ? l->string() : ""});
        }
        return out;
    }

    std::string m_Scale = "1";
    SceneHarness h;
    GameWorld *w = nullptr;
    KNpc *me = nullptr;
    KMERIDIANMAP map = {};
};

TEST_F(RoleAttribTest, ValueRowsFromTheNpcAndTheTasks) {
    KPlayer &pl = Player[CLIENT_PLAYER_INDEX];
    // One decimal number packs several counts. In 123456789 the first two digits are row 1 (12),
    // the next two row 4 (34), then 5 for row 5, 6 for row 2 and 7 for row 7. Row 8 reads another
    // task and so stays at 0.
    pl.m_cTask.SetSaveVal(20, 123456789);
    me->m_Lucky = 5;
    KuiRoleAttrib *p = Open();
    ASSERT_NE(p, nullptr);
    EXPECT_TRUE(p->page(KuiRoleAttrib::PAGE_ATTRIBUTES)->isVisible());
    EXPECT_EQ(p->attribRowText(0), "May mắn: 5%");
    EXPECT_EQ(p->attribRowText(1), "Tẩy tủy kinh(5 tiềm năng): 12 quyển");
    EXPECT_EQ(p->attribRowText(4), "Hòa Diệp mật tịch(1 kỹ năng): 34 quyển");
    EXPECT_EQ(p->attribRowText(2), "Cống nguyệt quả dung(5 tiềm năng): 6 cái");
    EXPECT_EQ(p->attribRowText(5), "Phụng nguyệt phù dung(1 kỹ năng): 5 cái");
    EXPECT_EQ(p->attribRowText(7), "Ngũ sắc long châu(10 tiềm năng + 2 kỹ năng): 7 cái");
    EXPECT_EQ(p->attribRowText(8), "Bánh con heo(15 tiềm năng + 3 kỹ năng): 0 cái");
    ASSERT_EQ(p->attribList()->items().size(), static_cast<size_t>(KuiRoleAttrib::ATTRIB_ROWS));
    // Each row is one rich text holding one white element of its text.
    auto *pRich = dynamic_cast<eng::RichText *>(p->attribList()->itemAt(0)->childByTag(KuiRoleAttrib::ROW_TEXT_TAG));
    ASSERT_NE(pRich, nullptr);

    // Nothing changed: no row is made again; one changed value remakes its row only.
    const int nBuilds = p->attribRowBuilds();
    // Opening makes each row once; this is the base for the counts below.
    EXPECT_EQ(nBuilds, KuiRoleAttrib::ATTRIB_ROWS);
    h.step(3);
    EXPECT_EQ(p->attribRowBuilds(), nBuilds);
    // Task 3411 feeds row 8 alone: its text goes from 0 to 1, and the build count may rise by one
    // only.
    pl.m_cTask.SetSaveVal(3411, 9);
    h.step();
    EXPECT_EQ(p->attribRowText(8), "Bánh con heo(15 tiềm năng + 3 kỹ năng): 1 cái");
    EXPECT_EQ(p->attribRowBuilds(), nBuilds + 1);
    EXPECT_NE(p->attribList()->itemAt(0)->childByTag(KuiRoleAttrib::ROW_TEXT_TAG), nullptr);
}

TEST_F(RoleAttribTest, TabsShowEveryPage) {
    KuiRoleAttrib *p = Open();
    ASSERT_NE(p, nullptr);
    ASSERT_NE(p->tabs(), nullptr);
    // Drops what opening the panel sent, so that Ops shows the tab's own request.
    h.shell.calls.clear();
    Press(p->tabs(), KuiRoleAttrib::PAGE_TITLES, p, false);
    EXPECT_EQ(Ops(), (std::vector<std::string>{"OperationRequest " + std::to_string(CORE_OP_QUERY_TITLES) + " 0 0"}));
    EXPECT_TRUE(p->page(KuiRoleAttrib::PAGE_TITLES)->isVisible());
    EXPECT_FALSE(p->page(KuiRoleAttrib::PAGE_ATTRIBUTES)->isVisible());
    EXPECT_NE(p->parent(), nullptr);
    // The rows are looked at after a frame has run, since the list is filled from the facade's
    // answers and not by the press itself.
    h.step();
    ASSERT_EQ(p->titleList()->items().size(), 1u);
    // The row's child carries the title's number as its tag, here the 12 answered for slot 3.
    EXPECT_NE(p->titleList()->itemAt(0)->childByTag(12), nullptr);
    Press(p->tabs(), KuiRoleAttrib::PAGE_MERIDIANS, p, false);
    EXPECT_TRUE(p->page(KuiRoleAttrib::PAGE_MERIDIANS)->isVisible());
    EXPECT_FALSE(p->page(KuiRoleAttrib::PAGE_TITLES)->isVisible());
    auto *pTab = dynamic_cast<eng::Button *>(p->tabs()->widgetByTag(KuiRoleAttrib::PAGE_MERIDIANS));
    EXPECT_EQ(pTab->titleText(), "Kinh mạch");
    Press(p->tabs(), KuiRoleAttrib::PAGE_ATTRIBUTES, p, false);
    EXPECT_TRUE(p->page(KuiRoleAttrib::PAGE_ATTRIBUTES)->isVisible());
    // Close takes the panel away.
    p->retain();
    // Closing removes the panel from its parent, which may hold the last reference; the retain
    // above keeps p valid for the parent check.
    Press(p->tabs(), KuiRoleAttrib::TAG_CLOSE, p, false);
    EXPECT_EQ(p->parent(), nullptr);
    p->release();
}

TEST_F(RoleAttribTest, OverviewBreathAndMeridianMap) {
    // Read once so that the cases share one base. The rest is rounded up to whole days: 1 second
    // left shows 1 day, two days and 5 seconds show 3, and an end equal to now shows none.
    const int64_t now = g_WallClockSeconds();
    KuiRoleAttrib *p = Open();
    ASSERT_NE(p, nullptr);
    Press(p->tabs(), KuiRoleAttrib::PAGE_MERIDIANS, p, false);
    struct Case {
        int64_t end;
        const char *text;
    } cases[] = {{now + 1, "Khí Doanh Đan Điền duy trì: 1 ngày"},
                 {now + 86400 * 2 + 5, "Khí Doanh Đan Điền duy trì: 3 ngày"},
                 {now, "Khí Doanh Đan Điền duy trì: Không"}};
    for (const Case &c : cases) {
        // The label follows the task value frame by frame, so each case needs its own step before
        // the text is read.
        h.shell.taskValues[KuiRoleAttrib::BREATH_END_TASK] = static_cast<int>(c.end);
        h.step();
        EXPECT_EQ(p->breathLabel()->string(), c.text);
    }
    EXPECT_EQ(p->currentZyLabel()->string(), "Chân Nguyên hiện tại: 77 điểm");
    EXPECT_EQ(p->currentXyLabel()->string(), "Huyền Nguyên hiện tại: 88 điểm");
    std::vector<std::pair<bool, std::string>> overview = Points(p);
    // The overview has one label per meridian, with the level in brackets; a level of 0 is unlit,
    // which is why entry 0 is false and entry 1 true.
    ASSERT_EQ(overview.size(), static_cast<size_t>(KuiRoleAttrib::BASE_ACUPOINTS));
    EXPECT_EQ(overview[0], std::make_pair(false, std::string("Đốc Mạch(0)")));
    EXPECT_EQ(overview[1], std::make_pair(true, std::string("Nhâm Mạch(1)")));

    // "7 ngày" asks for the breath; a meridian button selects its map.
    h.shell.calls.clear();
    Press(p->meridianButtons(), KuiRoleAttrib::BUTTON_BREATH_7_DAYS, p, true);
    // The seven-day button sends 2 as its first argument, a choice number and not a number of
    // days.
    EXPECT_EQ(Ops(),
              (std::vector<std::string>{"OperationRequest " + std::to_string(CORE_OP_MERIDIAN_BREATH) + " 2 0"}));
    Press(p->meridianButtons(), MERIDIAN, p, true);
    // A press changes only the selected view; the map is drawn in the next frame, so drawnView is
    // read after this step.
    h.step();
    EXPECT_EQ(p->drawnView(), MERIDIAN);
    const std::vector<std::pair<bool, std::string>> points = Points(p);
    ASSERT_EQ(points.size(), static_cast<size_t>(KuiRoleAttrib::MERIDIAN_POINTS));
    for (int i = 0; i < KuiRoleAttrib::MERIDIAN_POINTS; ++i) {
        // With the meridian at level 3, points 0 to 2 are lit and point 3 onward are not.
        EXPECT_EQ(points[i].first, i < LEVEL) << i;
        // The label counts from 1 while the record's name counts from 0, so the first one reads
        // "1.P0".
        EXPECT_EQ(points[i].second, std::to_string(i + 1) + ".P" + std::to_string(i));
    }
    // The breath buttons belong to the overview and are hidden while a meridian's map is shown.
    EXPECT_FALSE(p->meridianButtons()->widgetByTag(KuiRoleAttrib::BUTTON_BREATH_1_DAY)->isVisible());
    // "Đan Điền" only selects the overview.
    h.shell.calls.clear();
    Press(p->meridianButtons(), KuiRoleAttrib::VIEW_OVERVIEW, p, true);
    EXPECT_TRUE(Ops().empty());
    // No step is needed here, since the selection changes within the press.
    EXPECT_EQ(p->selectedView(), KuiRoleAttrib::VIEW_OVERVIEW);
}

TEST_F(RoleAttribTest, AcupointPopupByPoint) {
    KuiRoleAttrib *p = Open();
    ASSERT_NE(p, nullptr);
    Press(p->tabs(), KuiRoleAttrib::PAGE_MERIDIANS, p, false);
    Press(p->meridianButtons(), MERIDIAN, p, true);
    // The points belong to the drawn map, so it has to be on show before one is touched.
    h.step();
    // Each case opens the popup on one point, lists the button tags it must offer and presses one.
    // Tag 0 closes without a request. The safe button sends 1 and then the meridian, so " 1 2"
    // here. LEVEL + 1 offers only the closing button.
    struct Case {
        int point;
        std::vector<int> buttons;
        int press;
        std::vector<std::string> sent;
    } cases[] = {
        {LEVEL,
         {KuiRoleAttrib::POPUP_BREAK, KuiRoleAttrib::POPUP_SAFE_BREAK, 0},
         KuiRoleAttrib::POPUP_SAFE_BREAK,
         {"OperationRequest " + std::to_string(CORE_OP_OPEN_ACUPOINT) + " 1 " + std::to_string(MERIDIAN)}},
        {LEVEL, {KuiRoleAttrib::POPUP_BREAK, KuiRoleAttrib::POPUP_SAFE_BREAK, 0}, 0, {}},
        {LEVEL + 1, {0}, 0, {}},
    };
    for (const Case &c : cases) {
        p->onAcupTouched(p->acupointMenu()->childByTag(c.point));
        auto *pPopup = dynamic_cast<PopupLayer *>(p->childByTag(KuiRoleAttrib::TAG_POPUP));
        ASSERT_NE(pPopup, nullptr) << c.point;
        EXPECT_TRUE(p->isPopupOpen());
        std::vector<int> tags;
        for (eng::Node *b : pPopup->getMenuButton()->children())
            tags.push_back(b->tag());
        // Both lists are sorted because the order of the buttons in the menu is not part of the
        // rule.
        std::sort(tags.begin(), tags.end());
        std::vector<int> want = c.buttons;
        std::sort(want.begin(), want.end());
        EXPECT_EQ(tags, want) << c.point;
        const std::string text = pPopup->getLabelContentText()->string();
        EXPECT_NE(text.find("Huyệt vị: P" + std::to_string(c.point)), std::string::npos) << text;
        // Comparing the two truth values checks both directions: the safe cost must appear for
        // point LEVEL and must be absent for any other.
        EXPECT_EQ(text.find("Xung huyệt an toàn cần") != std::string::npos, c.point == LEVEL) << text;
        h.shell.calls.clear();
        // Either button has to take the popup away as well; the next case relies on that, because
        // it opens a popup under the same tag.
        pPopup->buttonCallback(pPopup->getMenuButton()->childByTag(c.press));
        EXPECT_EQ(Ops(), c.sent) << c.point;
        EXPECT_FALSE(p->isPopupOpen());
        EXPECT_EQ(p->childByTag(KuiRoleAttrib::TAG_POPUP), nullptr);
    }
}

class RoleAttribScaledTest : public RoleAttribTest {
protected:
    void SetUp() override {
        // Must come before the base SetUp, which writes the scale into the layout and then builds
        // the scene.
        m_Scale = "1.5";
        RoleAttribTest::SetUp();
    }
};

TEST_F(RoleAttribScaledTest, ATapOnTheDrawnTabActs) {
    KuiRoleAttrib *p = Open();
    ASSERT_NE(p, nullptr);
    // Without this check a layout that ignored the scale would let the tap below pass and prove
    // nothing.
    ASSERT_FLOAT_EQ(p->root()->scaleX(), 1.5f);
    eng::Widget *pTab = p->tabs()->widgetByTag(KuiRoleAttrib::PAGE_MERIDIANS);
    ASSERT_NE(pTab, nullptr);
    // The tab's centre as drawn, through its whole transform.
    const eng::Vec2 c =
        pTab->convertToWorldSpace(eng::Vec2(pTab->contentSize().width / 2, pTab->contentSize().height / 2));
    // World coordinates count up from the bottom while the engine takes touches counted from the
    // top, so y is mirrored in the scene's height.
    const float fy = static_cast<float>(SceneHarness::kHeight) - c.y;
    // A real touch, unlike Press, goes through hit testing, so it lands on the tab only if drawing
    // and touch handling use the same scale. The frame between down and up lets the engine deal
    // with each in turn.
    h.engine.touchBegan(1, c.x, fy);
    h.step();
    h.engine.touchEnded(1, c.x, fy);
    h.step();
    EXPECT_TRUE(p->page(KuiRoleAttrib::PAGE_MERIDIANS)->isVisible());
    EXPECT_FALSE(p->page(KuiRoleAttrib::PAGE_ATTRIBUTES)->isVisible());
}

} // namespace
