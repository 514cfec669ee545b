/*
 * Checks the task panel of the game world: index entries arrive one by one, headers fold and
 * unfold the entries after them, selecting a row asks the core for the task's text, and arriving
 * texts become rich-text rows. The fixture builds the whole scene and opens the panel, which
 * already sends one request. Tests then feed records through GameWorld and read the result from
 * the panel's lists and from the requests kept by the fake shell.
 */
#include <gtest/gtest.h>

#include <cstring>
#include <string>
#include <vector>

#include "core/world/core_shell_ids.h"
#include "platform/engine/button.h"
#include "platform/engine/label.h"
#include "platform/engine/layout.h"
#include "platform/engine/list_view.h"
#include "platform/engine/rich_text.h"
#include "scene/game_world.h"
#include "support/scene_harness.h"
#include "support/task_kit.h"
#include "support/touches.h"
#include "ui/social/task_info.h"

namespace {

using testsupport::SceneHarness;

KTaskIndex Index(int nId, int nValue, const std::string &title) {
    KTaskIndex r;
    // Zeroing first ends a short title with a zero byte; a title as long as the field fills it and
    // has no terminator.
    std::memset(&r, 0, sizeof r);
    r.nTaskId = nId;
    r.nValue = nValue;
    std::memcpy(r.szTitle, title.data(), std::min(title.size(), sizeof r.szTitle));
    return r;
}

class TaskInfoTest : public ::testing::Test {
protected:
    void SetUp() override {
        ASSERT_TRUE(h.ok());
        // Layouts and assets have to be in place before Build makes the scene that uses them.
        testsupport::MergeLayouts(h.layout, testsupport::TaskLayouts());
        ASSERT_TRUE(testsupport::WriteTaskAssets(h.pak.dir().path(), h.pak));
        ASSERT_NE(h.Build(), nullptr);
        w = SceneHarness::game();
        ASSERT_NE(w, nullptr);
        w->OpenTaskInfo();
        panel = dynamic_cast<KuiTaskInfo *>(w->childByTag(GW_TAG_TASK_INFO));
        ASSERT_NE(panel, nullptr);
        panel->retain();
        ASSERT_NE(panel->indexList(), nullptr);
    }
    void TearDown() override {
        // A failed ASSERT in SetUp can end it before the panel is found, and TearDown still runs.
        if (panel)
            panel->release();
    }
    void Add(int nId, int nValue, const std::string &title) {
        KTaskIndex r = Index(nId, nValue, title);
        w->UpdateTaskIndex(&r);
    }
    std::vector<std::string> Rows() const {
        std::vector<std::string> v;
        for (size_t i = 0; i < panel->indexList()->items().size(); ++i) {
            eng::Button *b = panel->RowButton(static_cast<int>(i));
            // A row without a button is kept as "?", so the rows after it stay at their positions
            // in a comparison.
            v.push_back(b ? b->titleText() : "?");
        }
        return v;
    }
    eng::Color3B Colour(int nRow) const { return panel->RowButton(nRow)->titleRenderer()->color(); }
    // Keeps only requests 30 and 31 and cuts the 17 characters of "OperationRequest ", so
    // "OperationRequest 31 7 0" becomes "31 7 0". Tests can then compare the sequence without
    // other operations in between.
    std::vector<std::string> TextRequests() const {
        std::vector<std::string> v;
        for (const std::string &c : h.shell.Named("OperationRequest"))
            if (c.rfind("OperationRequest 31 ", 0) == 0 || c.rfind("OperationRequest 30 ", 0) == 0)
                v.push_back(c.substr(17));
        return v;
    }

    SceneHarness h;
    GameWorld *w = nullptr;
    KuiTaskInfo *panel = nullptr;
};

TEST_F(TaskInfoTest, MadeOnceThenHiddenAndShown) {
    EXPECT_EQ(panel->zOrder(), GameWorld::HUD_Z);
    EXPECT_TRUE(w->IsPanelOpen(GW_TAG_TASK_INFO));
    EXPECT_EQ(TextRequests(), std::vector<std::string>{"30 0 0"});
    // The same call that made the panel now toggles it. Hiding takes three things together: not
    // visible, no touches, and the background moved far left to x = -2000; showing puts it back at
    // 640.
    w->OpenTaskInfo();
    EXPECT_FALSE(panel->isVisible());
    EXPECT_FALSE(panel->isTouchEnabled());
    EXPECT_EQ(panel->background()->position().x, -2000);
    // Hidden, it still takes entries in.
    Add(-1, 0, "H");
    EXPECT_EQ(Rows(), std::vector<std::string>{"H"});
    w->OpenTaskInfo();
    EXPECT_TRUE(panel->isVisible());
    EXPECT_TRUE(panel->isTouchEnabled());
    EXPECT_EQ(panel->background()->position().x, 640);
    EXPECT_EQ(w->childByTag(GW_TAG_TASK_INFO), panel);
    // The close-all of a map change hides it the same way.
    w->NotifyToCloseIfVisible();
    EXPECT_FALSE(panel->isVisible());
    EXPECT_FALSE(panel->isTouchEnabled());
    EXPECT_EQ(panel->background()->position().x, -2000);
    w->OpenTaskInfo();
    EXPECT_TRUE(panel->isVisible());
    // Closing only hides it.
    panel->closePopLayer(nullptr);
    EXPECT_FALSE(panel->isVisible());
    EXPECT_EQ(w->childByTag(GW_TAG_TASK_INFO), panel);
}

TEST_F(TaskInfoTest, HeadersHideTheirChildrenUntilExpanded) {
    struct Entry {
        int nId, nValue;
        const char *title;
    };
    // An id of -1 with a positive value n makes a header over the next n entries. In the first
    // case A covers e1 and e2, so collapsed rows are A and e3.
    struct Case {
        const char *name;
        std::vector<Entry> received;
        std::vector<std::string> rows, expanded, collapsed;
    };
    // In the second case H1 covers e1, H2 and e2. Expanded, it lists those three, and then H2
    // comes again as a header of its own, with e2 folded under it, so one entry has two rows. The
    // last two cases claim more entries than exist, and the range has to end at the last one
    // received.
    const Case cases[] = {
        {"two children",
         {{-1, 2, "A"}, {1, 0, "e1"}, {2, 0, "e2"}, {3, 0, "e3"}},
         {"A", "e3"},
         {"A", "e1", "e2", "e3"},
         {"A", "e3"}},
        {"a header inside another's range",
         {{-1, 3, "H1"}, {1, 0, "e1"}, {-1, 1, "H2"}, {2, 0, "e2"}, {3, 0, "e3"}},
         {"H1", "H2", "e3"},
         {"H1", "e1", "H2", "e2", "H2", "e3"},
         {"H1", "H2", "e3"}},
        {"a range past the end", {{-1, 5, "H"}, {1, 0, "e1"}}, {"H"}, {"H", "e1"}, {"H"}},
        {"a huge range", {{-1, 2000000000, "H"}, {1, 0, "e1"}}, {"H"}, {"H", "e1"}, {"H"}},
    };
    for (const Case &c : cases) {
        SCOPED_TRACE(c.name);
        // Empties the panel, so a case does not build on the entries of the one before.
        w->ReloadTaskIndex();
        for (const Entry &e : c.received)
            Add(e.nId, e.nValue, e.title);
        EXPECT_EQ(Rows(), c.rows);
        panel->SelectRow(0);
        EXPECT_EQ(Rows(), c.expanded);
        EXPECT_EQ(Colour(0), eng::Color3B(218, 255, 165));
        // Row 1 is e1 in each of these cases once the header is open, so this is the colour of an
        // unselected child.
        EXPECT_EQ(Colour(1), eng::Color3B(166, 166, 166));
        panel->SelectRow(0);
        EXPECT_EQ(Rows(), c.collapsed);
        EXPECT_EQ(Colour(0), eng::Color3B(255, 255, 255));
        // Folded entries still count: the node count follows what was received, not the rows on
        // show.
        EXPECT_EQ(panel->nodeCount(), static_cast<int>(c.received.size()));
    }
}

TEST_F(TaskInfoTest, SelectionAsksForTheTaskText) {
    // Drops the request sent when the panel opened, so that only those of this test are compared.
    h.shell.calls.clear();
    // A negative value with id -1 stands for a task without children, and its number is the value
    // negated: -7 gives task 7. The first such task is selected at once, while later ones leave
    // the selection alone.
    Add(-1, -7, "T7");
    EXPECT_EQ(panel->selectedRow(), 0);
    EXPECT_EQ(panel->currentTask(), 7);
    EXPECT_EQ(Colour(0), eng::Color3B(0, 255, 0));
    Add(-1, -9, "T9");
    EXPECT_EQ(panel->selectedRow(), 0);
    EXPECT_EQ(panel->currentTask(), 7);
    EXPECT_EQ(TextRequests(), std::vector<std::string>{"31 7 0"});

    // An entry with an id of its own asks for that id, here 12.
    Add(12, 0, "e12");
    panel->SelectRow(2);
    EXPECT_EQ(Colour(2), eng::Color3B(0, 255, 0));
    EXPECT_EQ(Colour(0), eng::Color3B(255, 255, 255));
    // Selecting the selected row again sends no second request.
    panel->SelectRow(2);
    EXPECT_EQ(TextRequests(), (std::vector<std::string>{"31 7 0", "31 12 0"}));

    // Shown again, the selected task is asked anew; a reload asks the current one.
    w->OpenTaskInfo();
    w->OpenTaskInfo();
    w->ReloadAllTask();
    EXPECT_EQ(TextRequests(), (std::vector<std::string>{"31 7 0", "31 12 0", "31 12 0", "31 12 0"}));

    // A tap on a row selects it as the list's selection end does.
    h.step(2);
    eng::Button *b = panel->RowButton(1);
    // The tap point is taken from the row's real place on screen, after two frames have laid the
    // list out; (5, 5) lies just inside the button.
    const eng::Vec2 at = b->convertToWorldSpace(eng::Vec2(5, 5));
    testsupport::Tap(at.x, at.y);
    h.step();
    EXPECT_EQ(panel->selectedRow(), 1);
    EXPECT_EQ(panel->currentTask(), 9);
}

TEST_F(TaskInfoTest, TextsBecomeRowsAndTheIndexReloads) {
    Add(3, 0, "e3");
    panel->SelectRow(0);
    KTaskInfo t;
    std::memset(&t, 0, sizeof t);
    std::strcpy(t.szText, "Giao cho NPC");
    w->UpdateTaskInfo(&t);
    // A text filling its field without a terminator is read within it.
    std::memset(t.szText, 'x', sizeof t.szText);
    w->UpdateTaskInfo(&t);
    w->UpdateTaskInfo(nullptr);
    // Two rows after three calls: the null record is ignored.
    ASSERT_EQ(panel->textList()->items().size(), 2u);
    auto *rich = dynamic_cast<eng::RichText *>(panel->textList()->itemAt(0)->childByTag(KuiTaskInfo::TEXT_ROW_TAG));
    ASSERT_NE(rich, nullptr);
    EXPECT_EQ(rich->zOrder(), KuiTaskInfo::TEXT_ROW_Z);
    auto *el = dynamic_cast<eng::RichElementText *>(rich->elementAt(0));
    ASSERT_NE(el, nullptr);
    EXPECT_EQ(el->text(), "Giao cho NPC");
    EXPECT_EQ(el->fontSize(), 14);
    auto *el2 = dynamic_cast<eng::RichElementText *>(
        dynamic_cast<eng::RichText *>(panel->textList()->itemAt(1)->childByTag(KuiTaskInfo::TEXT_ROW_TAG))
            ->elementAt(0));
    EXPECT_EQ(el2->text(), std::string(512, 'x'));
    // Task texts are chat markup: a place link becomes its own element after the text run.
    std::memset(&t, 0, sizeof t);
    std::strcpy(t.szText, "go <pos=11,1600,3200>");
    w->UpdateTaskInfo(&t);
    ASSERT_EQ(panel->textList()->items().size(), 3u);
    auto *linked = dynamic_cast<eng::RichText *>(panel->textList()->itemAt(2)->childByTag(KuiTaskInfo::TEXT_ROW_TAG));
    ASSERT_NE(linked, nullptr);
    ASSERT_GE(linked->elementCount(), 2);
    auto *lead = dynamic_cast<eng::RichElementText *>(linked->elementAt(0));
    ASSERT_NE(lead, nullptr);
    // The text before the link keeps its trailing space.
    EXPECT_EQ(lead->text(), "go ");

    h.shell.calls.clear();
    // A reload clears entries, texts and selection together, so that no text stays beside a list
    // it does not belong to, and then asks for the index again with the same request as on
    // opening.
    w->ReloadTaskIndex();
    EXPECT_TRUE(panel->indexList()->items().empty());
    EXPECT_TRUE(panel->textList()->items().empty());
    EXPECT_EQ(panel->selectedRow(), -1);
    EXPECT_EQ(panel->currentTask(), 0);
    EXPECT_EQ(panel->nodeCount(), 0);
    EXPECT_EQ(TextRequests(), std::vector<std::string>{"30 0 0"});
}

} // namespace
