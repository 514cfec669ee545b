// The skill picker on the main scene, with the recording facade and a recording opener.
#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "base/tab_file.h"
#include "core/npc/skill_manager.h"
#include "core/world/core_init.h"
#include "core/world/core_shell_ids.h"
#include "platform/engine/menu.h"
#include "platform/engine/menu_item.h"
#include "support/scene_harness.h"
#include "support/skill_table_writer.h"
#include "support/touches.h"
#include "ui/character/sort_skill.h"

namespace {

using testsupport::SceneHarness;

// These tests open the skill picker through the real create call on a built scene and check its
// layout, its answers and when it closes. The facade hook hands the picker the records in the
// fixture's list, and the Opener turns each answered record into a string, with null standing for
// a close without a choice. SetUp writes and loads the skill table first, because icons are looked
// up there. Open then fills the list before it creates the picker, which reads the records during
// creation or the following frame.
constexpr const char *kIcon = "\\spr\\uigiaodien\\cho.spr";

testsupport::SkillRow Row(int nId, const char *pIcon = kIcon) {
    return {{"SkillId", std::to_string(nId)}, {"SkillStyle", "0"}, {"IsAura", "0"}, {"SkillIcon", pIcon}};
}

struct Opener : eng::Ref {
    std::vector<std::string> answers;
    void Answer(const KUiSkillData *p) {
        answers.push_back(p ? std::to_string(p->uGenre) + " " + std::to_string(p->nId) + " " + std::to_string(p->nLevel)
                            : "null");
    }
};

class SortSkillTest : public ::testing::Test {
public:
    SceneHarness h;
    GameWorld *w = nullptr;
    Opener opener;
    std::vector<KUiSkillData> list;
    std::vector<std::string> asked;

    void SetUp() override {
        ASSERT_TRUE(h.ok());
        ASSERT_TRUE(testsupport::WriteSkillTable(h.pak.dir().path(),
                                                 {Row(10), Row(11), Row(12), Row(13), Row(14, "\\spr\\none.spr")}));
        ASSERT_TRUE(g_OrdinSkillsSetting.Load("\\settings\\Skills.txt"));
        g_SkillManager.Init();
        ASSERT_NE(h.Build(), nullptr);
        w = SceneHarness::game();
        ASSERT_NE(w, nullptr);
        // The hook only logs the request and fills the buffer. The record count comes separately
        // from the value that Open sets for GetGameData, so both have to describe the same list.
        h.shell.onGameData = [this](unsigned id, uintptr_t p, intptr_t n) {
            asked.push_back(std::to_string(id) + " " + std::to_string(n));
            auto *pOut = reinterpret_cast<KUiSkillData *>(p);
            for (size_t i = 0; i < list.size() && pOut; ++i)
                pOut[i] = list[i];
        };
    }
    void TearDown() override {
        h.shell.onGameData = nullptr;
        g_OrdinSkillsSetting.Clear();
        g_SkillManager.Init();
    }
    KuiSortSkill *Open(int nKind, std::vector<int> ids) {
        list.clear();
        // The level is derived from the id so that an answer can be told apart by it: id 11 gives
        // 11 % 7 + 1 = 5, which the first test expects as "11 5".
        for (int id : ids)
            list.push_back({KuiSortSkill::kPickerGenre, id, id % 7 + 1});
        h.shell.Set("GetGameData", static_cast<int>(list.size()));
        KuiSortSkill *p = KuiSortSkill::create(nKind, &opener, KuiSortSkillAnswer(&Opener::Answer));
        if (p)
            w->addChild(p, 7);
        // One frame runs before the picker is returned, which gives a picker with nothing to show
        // the chance to leave the scene.
        h.step();
        return p;
    }
    static eng::Vec2 Centre(eng::Node *n) {
        return n->convertToWorldSpace(eng::Vec2(n->contentSize().width / 2, n->contentSize().height / 2));
    }
    static eng::Node *Icon(KuiSortSkill *p, int nTag) { return p->menu()->childByTag(nTag); }
};

TEST_F(SortSkillTest, IconsInRowsOfThreeAndTheChosenSkillGoesBack) {
    KuiSortSkill *p = Open(SORT_SKILL_ATTACK, {10, 11, 0, 12, 13, 14});
    ASSERT_NE(p, nullptr);
    EXPECT_EQ(asked, std::vector<std::string>{std::to_string(CORE_DATA_ATTACK_SKILLS) + " 0"});
    // Id 0 and the icon that does not load are left out; tags keep the record numbers.
    EXPECT_EQ(p->menu()->children().size(), 4u);
    // Tags count records from 1, so the 0 in third place leaves tag 3 unused and id 12 keeps tag
    // 4.
    EXPECT_EQ(Icon(p, 3), nullptr);
    EXPECT_EQ(Icon(p, 6), nullptr);
    EXPECT_EQ(Icon(p, 1)->position(), eng::Vec2(0, 0));
    EXPECT_EQ(Icon(p, 2)->position(), eng::Vec2(40, 0));
    // Positions count placed icons, not records: the icon with tag 4 is the third one placed and
    // takes x = 80.
    EXPECT_EQ(Icon(p, 4)->position(), eng::Vec2(80, 0));
    EXPECT_EQ(Icon(p, 5)->position(), eng::Vec2(0, 40)); // the second row, above the first
    EXPECT_EQ(p->background()->contentSize(), eng::Size(120, 40));

    // A chosen skill removes the picker from the scene, so the extra reference keeps p valid for
    // the parent check after the tap.
    p->retain();
    const eng::Vec2 c = Centre(Icon(p, 2));
    testsupport::Tap(c.x, c.y);
    EXPECT_EQ(opener.answers, std::vector<std::string>{std::to_string(KuiSortSkill::kPickerGenre) + " 11 5"});
    EXPECT_EQ(p->parent(), nullptr);
    p->release();
}

TEST_F(SortSkillTest, LeftAndRightListsOnlyShow) {
    KuiSortSkill *p = Open(SORT_SKILL_LEFT, {10, 11});
    ASSERT_NE(p, nullptr);
    const eng::Vec2 c = Centre(Icon(p, 1));
    testsupport::Tap(c.x, c.y);
    EXPECT_TRUE(opener.answers.empty());
    EXPECT_EQ(p->parent(), w);
    // A touch outside the icons, inside the grid's frame, closes with no answer.
    p->retain();
    const eng::Vec2 empty = p->background()->convertToWorldSpace(eng::Vec2(100, 60));
    testsupport::Tap(empty.x, empty.y);
    EXPECT_EQ(opener.answers, std::vector<std::string>{"null"});
    EXPECT_EQ(p->parent(), nullptr);
    p->release();
}

TEST_F(SortSkillTest, SupportListWithoutAurasAndEmptyPickers) {
    KuiSortSkill *p = Open(SORT_SKILL_SUPPORT_NO_AURA, {12});
    ASSERT_NE(p, nullptr);
    EXPECT_EQ(asked, std::vector<std::string>{std::to_string(CORE_DATA_SUPPORT_SKILLS) + " 1"});
    w->removeChild(p, true);

    struct Case {
        int nKind;
        std::vector<int> ids;
    };
    for (const Case &c : {Case{7, {10}}, Case{SORT_SKILL_ATTACK, {}}}) {
        SCOPED_TRACE(c.nKind);
        KuiSortSkill *q = Open(c.nKind, c.ids);
        ASSERT_NE(q, nullptr);
        // The picker may already be freed here, so its address is only compared with the children
        // and never dereferenced.
        bool bThere = false;
        for (eng::Node *n : w->children())
            bThere |= n == q;
        EXPECT_FALSE(bThere);
    }
    EXPECT_TRUE(opener.answers.empty());
}

} // namespace
