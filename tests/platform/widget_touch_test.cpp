// Widget layer touches: buttons, check boxes, sliders and list views through the host's touch entry.
#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "platform/engine/button.h"
#include "platform/engine/check_box.h"
#include "platform/engine/file_utils.h"
#include "platform/engine/list_view.h"
#include "platform/engine/slider.h"
#include "platform/engine/widget_layer.h"
#include "support/engine_harness.h"
#include "support/files.h"
#include "support/picture_writers.h"
#include "support/touches.h"

namespace {

using eng::Size;
using eng::TouchPhase;
using testsupport::TouchAt;

// Each number is followed by a space, so {0, 2} gives "0 2 " and an empty list gives an empty
// string. The expected strings in the tests end in a space for this reason.
std::string Events(const std::vector<int> &v) {
    std::string s;
    for (int e : v)
        s += std::to_string(e) + " ";
    return s;
}

class WidgetTouchTest : public ::testing::Test {
public:
    testsupport::EngineHarness h{256, 256, 256, 256};
    testsupport::TempDir assets;
    eng::Scene *scene = nullptr;
    eng::WidgetLayer *layer = nullptr;
    void SetUp() override {
        ASSERT_TRUE(h.ok());
        eng::FileUtils::instance().setAssetsPath(assets.path() + "/");
        testsupport::Picture p;
        p.width = 200, p.height = 20;
        p.rgba.assign(200 * 20 * 4, 255);
        testsupport::WriteFile(assets.file("bar.png"), testsupport::EncodePng(p));
        // A button or check box at (0, 0) with this picture covers x 0 to 40 and y 0 to 20, so a
        // touch at (20, 10) is inside and one at (100, 100) is not.
        p.width = 40, p.height = 20;
        p.rgba.assign(40 * 20 * 4, 200);
        testsupport::WriteFile(assets.file("btn.png"), testsupport::EncodePng(p));
        testsupport::WriteFile(assets.file("btn_on.png"), testsupport::EncodePng(p));
        scene = eng::Scene::create();
        layer = eng::WidgetLayer::create();
        scene->addChild(layer);
        h.director().runWithScene(scene);
        h.step();
    }
    // The file utilities are one shared instance, so the assets path set in SetUp would otherwise
    // carry over into the next test.
    void TearDown() override { eng::FileUtils::instance().reset(); }
    // With the anchor at (0, 0), x and y are the widget's lower left corner, and the tests work
    // out touch points by adding to them. Needs the layer made in SetUp.
    template <class W> W *Place(W *w, float x, float y) {
        w->setAnchorPoint(eng::Vec2(0, 0));
        w->setPosition(x, y);
        layer->addWidget(w);
        return w;
    }
};

// Each touch sequence is played twice, first to a button and then to a check box at the same
// place. The numbers are the event enums cast to int: a button that sees the finger leave gets 1
// and then 3, although the host sent Ended, while the check box reports nothing unless the release
// is inside.
TEST_F(WidgetTouchTest, ButtonAndCheckBoxSequences) {
    struct Case {
        const char *name;
        std::vector<std::pair<TouchPhase, eng::Vec2>> touches;
        std::string button, check;
    } cases[] = {
        {"tap inside", {{TouchPhase::Began, {20, 10}}, {TouchPhase::Ended, {20, 10}}}, "0 2 ", "0 "},
        {"release outside",
         {{TouchPhase::Began, {20, 10}}, {TouchPhase::Moved, {150, 150}}, {TouchPhase::Ended, {150, 150}}},
         "0 1 3 ",
         ""},
        {"cancelled", {{TouchPhase::Began, {20, 10}}, {TouchPhase::Cancelled, {20, 10}}}, "0 3 ", ""},
        {"outside", {{TouchPhase::Began, {100, 100}}, {TouchPhase::Ended, {100, 100}}}, "", ""},
    };
    for (const Case &c : cases) {
        SCOPED_TRACE(c.name);
        std::vector<int> button, check;
        auto *b = Place(eng::Button::create("btn.png", "btn_on.png"), 0, 0);
        b->setName("TextButton");
        b->addTouchEventListener([&](eng::Ref *, eng::TouchEventType t) {
            button.push_back(static_cast<int>(t));
            if (t == eng::TouchEventType::Began) {
                EXPECT_TRUE(b->isHighlighted());
            }
        });
        for (auto &t : c.touches)
            TouchAt(t.first, t.second.x, t.second.y);
        EXPECT_EQ(Events(button), c.button);
        // Off the layer before the check box goes to the same spot, so that the button cannot take
        // its touches.
        b->removeFromParent();

        auto *cb = Place(eng::CheckBox::create("btn.png", "", "btn_on.png", "", ""), 0, 0);
        cb->addEventListener([&](eng::Ref *, eng::CheckBoxEventType t) { check.push_back(static_cast<int>(t)); });
        for (auto &t : c.touches)
            TouchAt(t.first, t.second.x, t.second.y);
        EXPECT_EQ(Events(check), c.check);
        cb->removeFromParent();
    }
}

TEST_F(WidgetTouchTest, CheckBoxTogglesAndCodeTellsNobody) {
    std::vector<int> check;
    auto *cb = Place(eng::CheckBox::create("btn.png", "", "btn_on.png", "", ""), 0, 0);
    cb->addEventListener([&](eng::Ref *, eng::CheckBoxEventType t) { check.push_back(static_cast<int>(t)); });
    testsupport::Tap(10, 10);
    testsupport::Tap(10, 10);
    EXPECT_EQ(Events(check), "0 1 ");
    // Selecting from code changes the state without an event, so the count stays at the two taps.
    cb->setSelected(true);
    EXPECT_TRUE(cb->isSelected());
    EXPECT_EQ(check.size(), 2u);
    cb->setTouchEnabled(false);
    testsupport::Tap(10, 10);
    EXPECT_EQ(check.size(), 2u);
}

TEST_F(WidgetTouchTest, SliderFollowsTheTouch) {
    auto *s = Place(eng::Slider::create(), 20, 20);
    s->loadBarTexture("bar.png");
    s->loadProgressBarTexture("bar.png");
    std::vector<int> seen;
    // The percent is read back inside the listener, so the list also shows that the new value is
    // stored before the event goes out.
    s->addEventListener([&](eng::Ref *, eng::SliderEventType) { seen.push_back(s->percent()); });
    // The bar picture is 200 wide and starts at x = 20: 50 units in gives 50 / 200 = 25 percent,
    // and 150 units give 75.
    TouchAt(TouchPhase::Began, 20 + 50, 30);
    EXPECT_EQ(s->percent(), 25);
    TouchAt(TouchPhase::Moved, 20 + 50, 35); // same percent: no call
    TouchAt(TouchPhase::Moved, 20 + 150, 30);
    EXPECT_EQ(s->percent(), 75);
    // 400 units in would be 200 percent; it is held at 100. The release at the same point adds no
    // further entry.
    TouchAt(TouchPhase::Moved, 20 + 400, 30);
    TouchAt(TouchPhase::Ended, 20 + 400, 30);
    EXPECT_EQ(Events(seen), "25 75 100 ");
}

TEST_F(WidgetTouchTest, HiddenOrDisabledWidgetsPassTheTouchOn) {
    auto *b = Place(eng::Button::create("btn.png"), 0, 0);
    int events = 0;
    b->addTouchEventListener([&](eng::Ref *, eng::TouchEventType) { ++events; });
    b->setEnabled(false);
    testsupport::Tap(10, 10);
    b->setEnabled(true);
    layer->setVisible(false);
    testsupport::Tap(10, 10);
    // One count covers both taps: on the disabled button, and on the enabled button in a hidden
    // layer.
    EXPECT_EQ(events, 0);
    layer->setVisible(true);
    testsupport::Tap(10, 10);
    EXPECT_EQ(events, 2);
}

class ListViewTest : public WidgetTouchTest {
public:
    eng::ListView *list = nullptr;
    std::vector<int> listEvents, buttonEvents;
    std::vector<int> selected;
    // Rows of 40 units in a 100 x 100 view at (50, 50): six rows, four show at the top.
    void SetUp() override {
        WidgetTouchTest::SetUp();
        list = Place(eng::ListView::create(), 50, 50);
        list->setContentSize(Size(100, 100));
        list->setGravity(eng::ListViewGravity::Left);
        list->addEventListener([this](eng::Ref *, eng::ListViewEventType t) {
            // Both lists grow by one entry per event, so an entry in selected is the row that was
            // current at the same entry of listEvents.
            listEvents.push_back(static_cast<int>(t));
            selected.push_back(list->currentSelectedIndex());
        });
        for (int i = 0; i < 6; ++i)
            list->pushBackCustomItem(Row(i));
        list->refreshView();
    }
    eng::Widget *Row(int i) {
        auto *row = eng::Layout::create();
        // Six of these 25 unit rows make 150 units in a view of 100, which leaves 50 to scroll.
        row->setContentSize(Size(100, 25));
        row->setTag(i);
        auto *b = eng::Button::create("btn.png");
        b->setName("TextButton");
        b->setAnchorPoint(eng::Vec2(0, 0));
        b->setTag(i);
        // Row number times ten plus the event code: 12 is row 1 with event 2. The row number is
        // captured by value because the listener runs after this call has returned.
        b->addTouchEventListener(
            [this, i](eng::Ref *, eng::TouchEventType t) { buttonEvents.push_back(i * 10 + static_cast<int>(t)); });
        row->addChild(b);
        return row;
    }
};

TEST_F(ListViewTest, TapOnARowButtonGivesStartAndEnd) {
    // Row 1 spans y 150-25-25 .. 150-25 in the view (top at 150).
    testsupport::Tap(60, 150 - 25 - 10);
    EXPECT_EQ(Events(listEvents), "0 1 ");
    EXPECT_EQ(Events(selected), "1 1 ");
    EXPECT_EQ(Events(buttonEvents), "10 12 ");
}

TEST_F(ListViewTest, DragScrollsAndCancelsTheButton) {
    // Starts at y = 140, on the button of row 0 (y 125 to 145), and moves 30 up, which brings
    // lower rows into view. The list reports a start but no end once the touch has become a
    // scroll.
    testsupport::Drag(60, 150 - 10, 60, 150 - 10 + 30);
    EXPECT_EQ(Events(listEvents), "0 ");
    EXPECT_EQ(Events(buttonEvents), "0 1 3 "); // the first step stays under the threshold
    EXPECT_GT(list->scrollOffset(), 0);
    EXPECT_LE(list->scrollOffset(), list->maxScroll());
}

TEST_F(ListViewTest, JumpInsertRemoveAndClipping) {
    list->jumpToBottom();
    EXPECT_EQ(list->scrollOffset(), 6 * 25 - 100);
    eng::Widget *last = list->itemAt(5);
    eng::Vec2 lastBottom = last->convertToWorldSpace(eng::Vec2(0, 0));
    EXPECT_FLOAT_EQ(lastBottom.y, 50);
    // The first rows are now above the view: a touch there reaches nothing inside it.
    testsupport::Tap(60, 160);
    // Scrolled by 50, row 1 spans y 150 to 175 and its button would lie under the touch at y =
    // 160. The view ends at y = 150, so the clipping is what keeps the touch out.
    EXPECT_TRUE(buttonEvents.empty());
    EXPECT_TRUE(listEvents.empty());

    list->insertCustomItem(Row(9), 0);
    list->removeItem(1);
    std::vector<int> tags;
    for (eng::Widget *w : list->items())
        tags.push_back(w->tag());
    EXPECT_EQ(Events(tags), "9 1 2 3 4 5 ");
    // Indexes past the end are ignored for removal and for insertion, so the count stays at 6, and
    // itemAt gives null.
    list->removeItem(42);
    list->insertCustomItem(Row(8), 99);
    EXPECT_EQ(list->itemAt(99), nullptr);
    EXPECT_EQ(list->items().size(), 6u);
    list->removeAllItems();
    list->removeLastItem();
    EXPECT_TRUE(list->items().empty());
}

TEST_F(ListViewTest, ScrollOverTimeAndBounceBack) {
    list->scrollToBottom(0.5f, true);
    h.step(40);
    EXPECT_FLOAT_EQ(list->scrollOffset(), list->maxScroll());
    list->jumpToTop();
    list->setBounceEnabled(true);
    testsupport::Drag(60, 140, 60, 100, 4); // down from the top: past the end
    // With bounce on, dragging down at offset 0 takes the offset below 0, and the following steps
    // bring it back to 0.
    EXPECT_LT(list->scrollOffset(), 0);
    h.step(30);
    EXPECT_FLOAT_EQ(list->scrollOffset(), 0);
}

} // namespace
