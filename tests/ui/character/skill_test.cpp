// The skill panel on the main scene, with the recording facade.
#include <gtest/gtest.h>
#include "ui/items/item_window.h"

#include <optional>
#include <string>
#include <vector>

#include "base/code_page.h"
#include "core/npc/npc.h"
#include "core/npc/skill_list.h"
#include "core/npc/skill_manager.h"
#include "core/world/core_init.h"
#include "core/world/core_shell_ids.h"
#include "platform/engine/label.h"
#include "platform/engine/list_view.h"
#include "support/desc_request_recorder.h"
#include "support/main_scene_layout.h"
#include "support/scene_harness.h"
#include "support/skill_table_writer.h"
#include "support/solid_sprite.h"
#include "support/touches.h"
#include "ui/base/dialog_callback.h"
#include "ui/base/panel_tags.h"
#include "ui/character/skill.h"

namespace {

using testsupport::SceneHarness;

constexpr const char *kIcon = "\\spr\\uigiaodien\\cho.spr";

// Changes only the ASCII capitals A to Z, byte by byte; every other byte passes through as it is.
std::string Lower(std::string s) {
    for (char &c : s)
        if (c >= 'A' && c <= 'Z')
            c = static_cast<char>(c - 'A' + 'a');
    return s;
}

// Builds one line of the skill table with style 0, no aura and an empty class name, so a test
// varies only id, name and icon.
testsupport::SkillRow Row(int nId, const std::string &name, const char *pIcon = kIcon) {
    return {{"SkillId", std::to_string(nId)},
            {"SkillStyle", "0"},
            {"IsAura", "0"},
            {"SkillIcon", pIcon},
            {"SkillName", name},
            {"ClassName", ""}};
}

// Fixture that puts a small skill table, a player with known levels and a scripted shell behind
// the real panel. A test calls Start, then SetList, then opens the panel, because the panel fills
// its list while it is being built. The skill list on the player decides the levels shown; the
// list held here decides which skills appear and in what order.
class SkillPanelTest : public ::testing::Test {
public:
    SceneHarness h;
    GameWorld *w = nullptr;
    std::optional<testsupport::DescRequestRecorder> descs;
    std::vector<KUiSkillData> list;

    // Files go into the pak directory before anything reads them: the table is written, then
    // loaded, then the manager is initialised from it, and the close sprite is added before the
    // scene is built. The player is added last, since it needs the built world.
    void Start(bool bCloseFrames = true) {
        ASSERT_TRUE(h.ok());
        testsupport::SkillRows rows;
        // Gives ids 50 to 61, named s0 to s11; the first three are replaced below by the edge
        // cases.
        for (int i = 0; i < 12; ++i)
            rows.push_back(Row(50 + i, "s" + std::to_string(i)));
        rows[0] = Row(50, "abcdefghijkl");         // 12 bytes
        rows[1] = Row(51, "abcdefghijk");          // 11 bytes
        rows[2] = Row(52, "x", "\\spr\\%s%n.spr"); // an icon path holding format directives
        ASSERT_TRUE(testsupport::WriteSkillTable(h.pak.dir().path(), rows));
        ASSERT_TRUE(g_OrdinSkillsSetting.Load("\\settings\\Skills.txt"));
        g_SkillManager.Init();
        std::vector<testsupport::SolidFrame> frames = {{{200, 0, 0}, 40, 40}, {{0, 200, 0}, 40, 40}};
        // Without the third frame the close sprite lacks its selected picture, which the last test
        // relies on.
        if (bCloseFrames)
            frames.push_back({{0, 0, 200}, 40, 40});
        h.pak.AddWhole(Lower(utf2gbk(KuiSkill::kCloseUtf8)), testsupport::SolidFrameSprite(40, 40, 0, 0, frames));
        ASSERT_NE(h.Build(), nullptr);
        w = SceneHarness::game();
        ASSERT_NE(w, nullptr);
        descs.emplace();
        KNpc &me = h.world.AddPlayer(testsupport::NpcWorld::CENTRE_X, testsupport::NpcWorld::CENTRE_Y);
        me.m_SkillList.Clear();
        // Three cases for the level label: 50 is learned at 3, 51 is present at level 0, and 53
        // has base 5 plus 2 added, with the current level set to 7 to match. The other table ids
        // stay out of the player's list.
        me.m_SkillList.Add(50, 3, 0, 0, 0);
        me.m_SkillList.Add(51, 0, 0, 0, 0);
        me.m_SkillList.Add(53, 5, 0, 0, 0);
        me.m_SkillList.SetAddLevel(53, 2);
        me.m_SkillList.SetCurLevel(53, 7);
        // Stands in for the shell's list query and copies the entries into the caller's buffer. It
        // does no size check, so the buffer must hold list.size() entries; the count itself comes
        // from the result set in SetList.
        h.shell.onGameData = [this](unsigned id, uintptr_t p, intptr_t) {
            if (id != CORE_DATA_SKILL_LIST || !p)
                return;
            auto *pOut = reinterpret_cast<KUiSkillData *>(p);
            for (size_t i = 0; i < list.size(); ++i)
                pOut[i] = list[i];
        };
    }
    // The callback captures this fixture, and the skill tables and Npc are globals, so all are
    // reset to keep one test's state out of the next.
    void TearDown() override {
        h.shell.onGameData = nullptr;
        h.shell.results.clear();
        g_OrdinSkillsSetting.Clear();
        g_SkillManager.Init();
        if (Npc)
            Npc[testsupport::NpcWorld::PLAYER_NPC].m_SkillList.Clear();
    }
    // Sets the entries and the GetGameData result together, because the panel takes the count from
    // one and the contents from the other.
    void SetList(std::vector<int> ids) {
        list.clear();
        for (int id : ids)
            list.push_back({KuiSkill::kSkillGenre, id, 1});
        h.shell.Set("GetGameData", static_cast<int>(list.size()));
    }
    // Goes through the world's own open call and runs one frame. Returns null when no child has
    // the tag or it is of another type, so callers assert on it.
    KuiSkill *Open() {
        w->OpenSkillPanel();
        h.step();
        return dynamic_cast<KuiSkill *>(w->childByTag(GW_TAG_SKILL));
    }
    static eng::Label *Child(eng::Widget *pRow, int nTag) { return dynamic_cast<eng::Label *>(pRow->childByTag(nTag)); }
};

TEST_F(SkillPanelTest, GridRowsColumnsNamesAndLevels) {
    Start();
    SetList({50, 51, 52, 53, 54, 55, 56, 57, 58, 59, 60});
    KuiSkill *p = Open();
    ASSERT_NE(p, nullptr);
    EXPECT_TRUE(w->IsPanelOpen(GW_TAG_SKILL));
    ASSERT_NE(p->list(), nullptr);
    const auto &rows = p->list()->items();
    ASSERT_EQ(rows.size(), 11u);
    // With four columns only the first tile of each line takes up height, 60 for the first line
    // and 70 for later ones. Tiles 1 to 3 have height 0 and so share the line of tile 0; tile 6 is
    // in column 2, at x = 50 + 220 = 270.
    const std::vector<float> heights = {60, 0, 0, 0, 70, 0, 0, 0, 70, 0, 0};
    for (size_t i = 0; i < rows.size(); ++i) {
        EXPECT_EQ(rows[i]->contentSize().height, heights[i]) << i;
        EXPECT_EQ(rows[i]->tag(), static_cast<int>(i));
        // Column (i mod 4) shifts the tile by 110 per column.
        EXPECT_EQ(rows[i]->childByTag(KuiSkill::TAG_TILE_BUTTON)->position().x, 50.f + 110.f * (i % 4)) << i;
    }
    // A 12-byte name gets dots appended, while 11 bytes are shown unchanged, which fixes the limit
    // between the two.
    EXPECT_EQ(Child(rows[0], KuiSkill::TAG_TILE_NAME)->string(), "abcdefghijkl...");
    EXPECT_EQ(Child(rows[1], KuiSkill::TAG_TILE_NAME)->string(), "abcdefghijk");
    EXPECT_EQ(Child(rows[0], KuiSkill::TAG_TILE_CLASS)->string(), "Kỹ năng chung");
    // Learned at 3; base level 0; raised by equipment to 7; not learned.
    EXPECT_EQ(Child(rows[0], KuiSkill::TAG_TILE_LEVEL)->string(), "3 cấp");
    EXPECT_EQ(Child(rows[0], KuiSkill::TAG_TILE_LEVEL)->color(), eng::Color3B(255, 255, 255));
    EXPECT_EQ(Child(rows[1], KuiSkill::TAG_TILE_LEVEL)->string(), "Chưa lĩnh hội");
    EXPECT_EQ(Child(rows[1], KuiSkill::TAG_TILE_LEVEL)->color(), eng::Color3B(166, 166, 166));
    // The label shows the current level 7, not the base level 5.
    EXPECT_EQ(Child(rows[3], KuiSkill::TAG_TILE_LEVEL)->string(), "7 cấp");
    EXPECT_EQ(Child(rows[3], KuiSkill::TAG_TILE_LEVEL)->color(), eng::Color3B(100, 100, 255));
    // The icon path with "%s%n" is a plain path: it does not load and the tile falls back.
    EXPECT_NE(rows[2]->childByTag(KuiSkill::TAG_TILE_ICON), nullptr);

    // The free points every frame.
    h.shell.Set("GetGameData", 9);
    h.step();
    EXPECT_EQ(p->pointsLabel()->string(), "9");

    // A second press of the button opens nothing more; the close button's callback clears the flag.
    w->OpenSkillPanel();
    EXPECT_EQ(w->childByTag(GW_TAG_SKILL), p);
    // Closing detaches the panel from its parent, so this extra reference keeps it alive for the
    // parent check; the release below balances it.
    p->retain();
    p->buttonCallBackFunc(nullptr);
    EXPECT_FALSE(w->IsPanelOpen(GW_TAG_SKILL));
    EXPECT_EQ(p->parent(), nullptr);
    p->release();
}

TEST_F(SkillPanelTest, MissingColumnsCountAsOne) {
    Start();
    // The key is dropped, the files rewritten and the layout reloaded before the panel is created,
    // otherwise it would be built with the old column count.
    testsupport::DropLayoutKey(h.layout, kPanelsLayoutFile, "Skill.Item", "Columns");
    ASSERT_TRUE(testsupport::WriteLayoutFiles(h.pak.dir().path(), h.layout));
    KuiLayout::Reload();
    SetList({50, 51, 52});
    KuiSkill *p = KuiSkill::create(0, nullptr, nullptr);
    ASSERT_NE(p, nullptr);
    const auto &rows = p->list()->items();
    ASSERT_EQ(rows.size(), 3u);
    // With one column every tile starts its own line, so none has height 0.
    EXPECT_EQ(rows[0]->contentSize().height, 60);
    EXPECT_EQ(rows[1]->contentSize().height, 70);
    EXPECT_EQ(rows[2]->contentSize().height, 70);
}

TEST_F(SkillPanelTest, PushedEntriesAndTaps) {
    Start();
    // The entry with id 0 keeps its place, so skill 53 is at row 2.
    SetList({50, 0, 53});
    KuiSkill *p = Open();
    ASSERT_NE(p, nullptr);
    // A pushed level of a listed skill relabels its row only.
    Npc[testsupport::NpcWorld::PLAYER_NPC].m_SkillList.SetCurLevel(53, 8);
    KUiSkillData pushed{KuiSkill::kSkillGenre, 53, 1};
    w->UpdateSkill(&pushed);
    // The pushed entry carries 1, yet the label reads 8: the level comes from the player's skill
    // list.
    EXPECT_EQ(Child(p->list()->items()[2], KuiSkill::TAG_TILE_LEVEL)->string(), "8 cấp");
    // Another kind rebuilds the list.
    SetList({50});
    KUiSkillData other{0x30003, 53, 1};
    w->UpdateSkill(&other);
    // The rebuild asks the shell again, so it holds the single entry 50 and not the pushed 53.
    EXPECT_EQ(p->list()->items().size(), 1u);

    SetList({50, 0, 53});
    p->UpdateAllSkill();
    const auto &rows = p->list()->items();
    // Taps use world positions, so the list is put at its top and given a frame before any are
    // computed.
    p->list()->jumpToTop();
    h.step();
    auto tap = [&](int nRow) {
        eng::Node *b = rows[nRow]->childByTag(KuiSkill::TAG_TILE_BUTTON);
        const eng::Vec2 c = b->convertToWorldSpace(eng::Vec2(b->contentSize().width / 2, b->contentSize().height / 2));
        testsupport::Tap(c.x, c.y);
    };
    // Tapping the entry of id 0 only recolours.
    tap(1);
    // -1 means nothing is selected.
    EXPECT_EQ(p->selectedSkill(), -1);
    EXPECT_EQ(Child(rows[0], KuiSkill::TAG_TILE_NAME)->color(), eng::Color3B(0, 255, 0));
    tap(2);
    EXPECT_EQ(p->selectedSkill(), 53);
    // The tapped name turns yellow and the others green.
    EXPECT_EQ(Child(rows[2], KuiSkill::TAG_TILE_NAME)->color(), eng::Color3B(255, 255, 0));
    EXPECT_EQ(Child(rows[0], KuiSkill::TAG_TILE_NAME)->color(), eng::Color3B(0, 255, 0));
    const KItemDescRequest &r = g_LastItemDescRequest();
    EXPECT_EQ(r.nKind, DESC_KIND_SKILL);
    EXPECT_EQ(r.nCode, DESC_SOURCE_SKILL);
    EXPECT_EQ(r.record.nKind, static_cast<int>(KuiSkill::kSkillGenre));
    EXPECT_EQ(r.record.nIndex, 53);
    // The cell state carries the skill's index in the player's list, as FindSame returns it.
    EXPECT_EQ(r.record.nCellState, Npc[testsupport::NpcWorld::PLAYER_NPC].m_SkillList.FindSame(53));
    EXPECT_GT(r.record.fRectWidth, 0.0f);
}

TEST_F(SkillPanelTest, CloseSpriteWithoutItsSelectedFrameBuildsNoList) {
    Start(false);
    SetList({50});
    KuiSkill *p = Open();
    ASSERT_NE(p, nullptr);
    EXPECT_EQ(p->list(), nullptr);
    EXPECT_EQ(p->pointsLabel(), nullptr);
    // One more frame checks that the per-frame update copes with the null list and points label.
    h.step();
}

} // namespace
