/*
 * Tests the popup menu: how its column of entries is placed, which entry a tap chooses, and what a
 * tap beside it does. Menu() builds one with entries tagged from 0, and the Owner records the
 * chosen tag, or -1 when the menu closes with nothing. Layouts and pictures must be on disk before
 * a menu is built, and a frame has to run before positions are read or touches sent.
 */
#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "platform/engine/button.h"
#include "platform/engine/list_view.h"
#include "platform/engine/menu.h"
#include "platform/engine/texture_cache.h"
#include "support/common_dialog_layouts.h"
#include "support/game_test.h"
#include "support/picture_writers.h"
#include "support/touches.h"
#include "ui/base/popup_menu.h"

namespace {

struct Owner : eng::Ref {
    std::vector<int> got;
    void onChosen(eng::Node *p) { got.push_back(p ? p->tag() : -1); }
};

// A panel button below the menu: counts the began and ended it gets.
struct PanelBelow : eng::Layer {
    int began = 0, ended = 0;
    bool init() override {
        if (!eng::Layer::init())
            return false;
        setTouchMode(eng::TouchMode::OneByOne);
        setTouchPriority(0);
        setTouchEnabled(true);
        return true;
    }
    // Claims the touch, so that the matching ended call comes here as well and both can be
    // counted.
    bool ccTouchBegan(eng::Touch *, eng::TouchEvent *) override {
        ++began;
        return true;
    }
    void ccTouchEnded(eng::Touch *, eng::TouchEvent *) override { ++ended; }
};

testsupport::Picture Solid(int w, int h) {
    testsupport::Picture p;
    p.width = w;
    p.height = h;
    for (int i = 0; i < w * h; ++i)
        p.rgba.insert(p.rgba.end(), {0, 128, 0, 255});
    return p;
}

class PopupMenuTest : public testsupport::GameTest {
public:
    Owner owner;
    eng::Scene *scene = nullptr;

    void SetUp() override {
        GameTest::SetUp();
        ASSERT_TRUE(WriteLayouts(testsupport::CommonDialogLayouts()));
        ASSERT_TRUE(testsupport::WriteFile(dir.file("ui/entry.png"), testsupport::EncodePng(Solid(200, 40))));
        ASSERT_TRUE(testsupport::WriteFile(dir.file("ui/entry_down.png"), testsupport::EncodePng(Solid(200, 40))));
        scene = eng::Scene::create();
        h.director().runWithScene(scene);
        h.step();
    }
    PopupMenu *Menu(int entries) {
        PopupMenu *m = PopupMenu::create(&owner, static_cast<DialogCallback>(&Owner::onChosen));
        for (int i = 0; i < entries; ++i)
            EXPECT_TRUE(m->addButton("ui/entry.png", "ui/entry_down.png", "Mục", i, eng::Color3B(255, 255, 255)));
        return m;
    }
    // The world centre of the button tagged tag.
    static eng::Vec2 ButtonCentre(PopupMenu *m, int tag) {
        for (eng::Widget *e : m->listView()->items()) {
            eng::Node *b = e->childByName(PopupMenu::kButtonName);
            if (b && b->tag() == tag)
                return b->convertToWorldSpace(eng::Vec2(b->contentSize().width / 2, b->contentSize().height / 2));
        }
        return eng::Vec2(-1, -1);
    }
};

TEST_F(PopupMenuTest, ColumnOffsetAndScrolledToTheBottom) {
    // Three entries in a height of 720 are pushed down by 264, while nine get no offset.
    EXPECT_EQ(PopupMenu::ColumnOffset(720, 3), 264);
    EXPECT_EQ(PopupMenu::ColumnOffset(720, 9), 0);
    PopupMenu *few = Menu(3);
    scene->addChild(few);
    h.step();
    eng::Node *b = few->listView()->items()[0]->childByName(PopupMenu::kButtonName);
    ASSERT_NE(b, nullptr);
    // The offset is taken off the button's place inside its entry: 24 - 264 = -240. The entry
    // itself is not what moves, so code that needs the visible spot must ask the button, as
    // ButtonCentre does.
    EXPECT_FLOAT_EQ(b->position().y, 24 - 264);
    EXPECT_FLOAT_EQ(b->position().x, 100);
    few->removeFromParent();

    // 32 entries are more than fit, so the list can scroll and opens at its far end, not at the
    // first entry.
    PopupMenu *many = Menu(32);
    scene->addChild(many);
    h.step();
    EXPECT_GT(many->listView()->maxScroll(), 0);
    EXPECT_FLOAT_EQ(many->listView()->scrollOffset(), many->listView()->maxScroll());
    // The pressed picture was never read.
    EXPECT_EQ(eng::TextureCache::instance().textureForKey("ui/entry_down.png"),
              nullptr);
    EXPECT_NE(eng::TextureCache::instance().textureForKey("ui/entry.png"),
              nullptr);
}

TEST_F(PopupMenuTest, TapOnAnEntryChoosesIt) {
    PopupMenu *m = Menu(3);
    // Choosing an entry removes the menu from the scene; this reference keeps m valid for the
    // parent() check.
    m->retain();
    std::vector<eng::ListViewEventType> events;
    scene->addChild(m);
    h.step();
    const eng::Vec2 c = ButtonCentre(m, 2);
    // The two halves of the tap are sent apart, with a frame between them, to show that the choice
    // is made on release.
    testsupport::TouchAt(eng::TouchPhase::Began, c.x, c.y);
    h.step();
    EXPECT_TRUE(owner.got.empty()); // selection start alone chooses nothing
    EXPECT_EQ(m->parent(), scene);
    testsupport::TouchAt(eng::TouchPhase::Ended, c.x, c.y);
    h.step();
    EXPECT_EQ(owner.got, std::vector<int>{2});
    EXPECT_EQ(m->parent(), nullptr);
    m->release();
}

TEST_F(PopupMenuTest, TapOutsideClosesWithNothingAndPassesOn) {
    // The empty menu is included because it has no entry to hit and must still close on a tap.
    for (int entries : {3, 0}) {
        SCOPED_TRACE(entries);
        owner.got.clear();
        PanelBelow *below = eng::createObject<PanelBelow>();
        scene->addChild(below, 0);
        PopupMenu *m = Menu(entries);
        scene->addChild(m, 2);
        h.step();
        testsupport::Tap(100, 100);
        h.step();
        // The menu reports null to its owner, and unlike the message box it lets the whole touch,
        // began and ended, reach the panel below.
        EXPECT_EQ(owner.got, std::vector<int>{-1});
        EXPECT_EQ(below->began, 1);
        EXPECT_EQ(below->ended, 1);
        // The one child left is the panel, so the menu has gone. The panel is removed too, which
        // gives the next round an empty scene.
        EXPECT_EQ(scene->childCount(), 1u);
        below->removeFromParent();
    }
}

} // namespace
