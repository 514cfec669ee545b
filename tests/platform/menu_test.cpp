// Menus through the touch dispatcher: tracking, activation, check-box mode and alignment.
#include <gtest/gtest.h>

#include "platform/engine/file_utils.h"
#include "platform/engine/label.h"
#include "platform/engine/layer.h"
#include "platform/engine/menu.h"
#include "platform/engine/touch_dispatcher.h"
#include "support/engine_harness.h"
#include "support/files.h"
#include "support/picture_writers.h"
#include "support/touches.h"

namespace {

using eng::Menu;
using eng::MenuItem;
using eng::Size;
using eng::TouchPhase;
using testsupport::TouchAt;

// Puts one 40 by 20 item in the middle of a 256 by 256 view, so it covers x 108 to 148 and y 118
// to 138. Tests tap (128, 128) to hit it and use points such as (20, 20) to miss it, and its
// callback counts in activated.
class MenuTest : public ::testing::Test {
public:
    testsupport::EngineHarness h{256, 256, 256, 256};
    eng::Scene *scene = nullptr;
    Menu *menu = nullptr;
    MenuItem *item = nullptr;
    int activated = 0;
    void SetUp() override {
        ASSERT_TRUE(h.ok());
        scene = eng::Scene::create();
        h.director().runWithScene(scene);
        item = MenuItem::create([this](eng::Ref *) { ++activated; });
        item->setContentSize(Size(40, 20));
        item->setPosition(0, 0); // centred on the menu at (128, 128)
        menu = Menu::create({item});
        scene->addChild(menu);
        // One frame runs after the tree is complete, so the tests' touches meet a scene that is
        // already running.
        h.step();
    }
};

TEST_F(MenuTest, TapActivatesOnceAndTrackingFollowsTheTouch) {
    testsupport::Tap(128, 128);
    EXPECT_EQ(activated, 1);
    EXPECT_EQ(menu->state(), Menu::State::Waiting);
    TouchAt(TouchPhase::Began, 130, 130);
    EXPECT_TRUE(item->isSelected());
    EXPECT_EQ(menu->state(), Menu::State::TrackingTouch);
    // Leaving the item takes its selected look away, and lifting the finger out there must not
    // activate it.
    TouchAt(TouchPhase::Moved, 20, 20);
    EXPECT_FALSE(item->isSelected());
    TouchAt(TouchPhase::Ended, 20, 20);
    EXPECT_EQ(activated, 1);
    TouchAt(TouchPhase::Began, 130, 130);
    // The finger is still over the item here, so it is the cancelled phase alone that prevents the
    // activation.
    TouchAt(TouchPhase::Cancelled, 130, 130);
    EXPECT_EQ(activated, 1);
    EXPECT_FALSE(item->isSelected());
}

TEST_F(MenuTest, DisabledItemsAndHiddenMenusNeitherActivateNorClaim) {
    // A handler behind the menu sees what the menu does not claim.
    struct Behind : eng::TouchDelegate {
        int began = 0;
        // The comma expression counts the touch and then returns true, so this handler claims
        // whatever gets through to it.
        bool ccTouchBegan(eng::Touch *, eng::TouchEvent *) override { return ++began, true; }
    } behind;
    // Priority 0 comes after the -128 of a menu, so the menu is asked first and behind sees just
    // the touches the menu turned down.
    eng::TouchDispatcher::instance().addTargetedDelegate(&behind, 0, true);
    item->setEnabled(false);
    testsupport::Tap(128, 128);
    item->setEnabled(true);
    menu->setVisible(false);
    testsupport::Tap(128, 128);
    menu->setVisible(true);
    // Here the menu itself is visible and only its ancestor is hidden, so the menu has to look up
    // the tree and not just at its own flag.
    scene->setVisible(false);
    testsupport::Tap(128, 128);
    scene->setVisible(true);
    menu->setEnabled(false);
    testsupport::Tap(128, 128);
    EXPECT_EQ(activated, 0);
    // One touch passed through for each of the four cases: disabled item, hidden menu, hidden
    // scene and disabled menu.
    EXPECT_EQ(behind.began, 4);
    menu->setEnabled(true);
    testsupport::Tap(128, 128);
    EXPECT_EQ(activated, 1);
    // With everything enabled again the menu claims the tap, so the count behind it stays at 4.
    EXPECT_EQ(behind.began, 4);
    // The dispatcher was given the address of a local, which must be taken back before the test
    // ends.
    eng::TouchDispatcher::instance().removeDelegate(&behind);
}

TEST_F(MenuTest, CheckBoxModeTogglesTheKeptLook) {
    menu->setCheckBoxMode(true);
    testsupport::Tap(128, 128);
    EXPECT_TRUE(item->isSelected());
    // A frame passes between the taps to show that the look is kept and not reset by an update or
    // a draw.
    h.step();
    EXPECT_TRUE(item->isSelected());
    testsupport::Tap(128, 128);
    EXPECT_FALSE(item->isSelected());
    // Both taps ran the callback, the one that switched the item off as well as the one that
    // switched it on.
    EXPECT_EQ(activated, 2);
    item->selected();
    EXPECT_TRUE(item->isSelected());
}

TEST_F(MenuTest, AlignmentLinesItemsUp) {
    Menu *m = Menu::create();
    float heights[] = {40, 20, 40};
    MenuItem *items[3];
    for (int i = 0; i < 3; ++i) {
        items[i] = MenuItem::create();
        items[i]->setContentSize(Size(30, heights[i]));
        // Starting from an odd position shows that aligning sets both coordinates: the one along
        // the line and the one across it, which becomes 0.
        items[i]->setPosition(99, 99);
        m->addChild(items[i]);
    }
    // The column is 40 + 20 + 40 plus two gaps of 10, or 120 high, and centred on the menu, so it
    // starts at y 60. The first centre is 60 - 20 = 40, the second 60 - 40 - 10 - 10 = 0 and the
    // third -40.
    m->alignItemsVerticallyWithPadding(10);
    float want[] = {40, 0, -40};
    for (int i = 0; i < 3; ++i) {
        EXPECT_FLOAT_EQ(items[i]->position().x, 0);
        EXPECT_FLOAT_EQ(items[i]->position().y, want[i]);
    }
    // Three widths of 30 and two gaps of 10 make 110, so the row starts at x -55 and the centres
    // fall at -40, 0 and 40.
    m->alignItemsHorizontallyWithPadding(10);
    float wantX[] = {-40, 0, 40};
    for (int i = 0; i < 3; ++i) {
        EXPECT_FLOAT_EQ(items[i]->position().x, wantX[i]);
        EXPECT_FLOAT_EQ(items[i]->position().y, 0);
    }
}

TEST_F(MenuTest, ImageSpriteAndLabelItems) {
    testsupport::TempDir assets;
    eng::FileUtils::instance().setAssetsPath(assets.path() + "/");
    testsupport::Picture p = testsupport::MakeTestPicture(30, 16);
    ASSERT_TRUE(testsupport::WriteFile(assets.file("a.png"), testsupport::EncodePng(p)));
    ASSERT_TRUE(testsupport::WriteFile(assets.file("a_s.png"), testsupport::EncodePng(p)));
    auto *image = eng::MenuItemImage::create("a.png", "a_s.png", [this](eng::Ref *) { ++activated; });
    ASSERT_NE(image, nullptr);
    EXPECT_EQ(image->contentSize(), Size(30, 16));
    // A picture that cannot be loaded gives no item at all, so callers have to check for null.
    EXPECT_EQ(eng::MenuItemImage::create("missing.png"), nullptr);
    // The item holds both pictures and switches their visibility, so just one of them shows at a
    // time.
    image->selected();
    EXPECT_TRUE(image->selectedImage()->isVisible());
    EXPECT_FALSE(image->normalImage()->isVisible());
    image->unselected();
    image->setEnabled(false);
    EXPECT_TRUE(image->normalImage()->isVisible()); // no disabled picture: the normal one shows
    image->setEnabled(true);

    eng::Label *label = eng::Label::create("Chợ", ".Arial", 16);
    auto *fromTexture = eng::MenuItemSprite::create(eng::Sprite::createWithTexture(label->texture()));
    ASSERT_NE(fromTexture, nullptr);
    EXPECT_EQ(fromTexture->contentSize(), label->contentSize());
    auto *labelItem = eng::MenuItemLabel::create(eng::Label::create("Ngồi", ".Arial", 16));
    EXPECT_GT(labelItem->contentSize().width, 0);
    labelItem->activate(); // no callback: nothing happens

    // The fixture's item sits at the centre of the view and raises the same counter, so its menu
    // is removed before the new one is tapped.
    menu->removeFromParent();
    Menu *m = Menu::create({image, fromTexture, labelItem});
    m->alignItemsHorizontallyWithPadding(4);
    scene->addChild(m);
    // The row decides where the image lands, so the test converts the image's own centre, (15, 8)
    // of 30 by 16, to world coordinates instead of working out the position.
    eng::Vec2 at = image->convertToWorldSpace(eng::Vec2(15, 8));
    testsupport::Tap(at.x, at.y);
    EXPECT_EQ(activated, 1);
    // The asset path points into this test's temporary folder, so it is cleared before that folder
    // goes.
    eng::FileUtils::instance().reset();
}

// A subclass that replaces the handlers and drives the menu's pieces itself.
class AimMenu : public Menu {
public:
    static AimMenu *create() { return eng::createObject<AimMenu>(); }
    int began = 0;
    // Claims a touch only while Waiting and only when an item lies under it. A claimed touch
    // therefore has a selected item for ccTouchEnded to activate.
    bool ccTouchBegan(eng::Touch *touch, eng::TouchEvent *) override {
        ++began;
        if (state() != State::Waiting)
            return false;
        setSelectedItem(itemForTouch(touch));
        if (!selectedItem())
            return false;
        setState(State::TrackingTouch);
        return true;
    }
    // Doing nothing here keeps the item chosen at the start, even if the finger slides off it.
    void ccTouchMoved(eng::Touch *, eng::TouchEvent *) override {}
    void ccTouchEnded(eng::Touch *, eng::TouchEvent *) override {
        activateItem(selectedItem());
        setState(State::Waiting);
    }
    void ccTouchCancelled(eng::Touch *, eng::TouchEvent *) override { setState(State::Waiting); }
};

TEST_F(MenuTest, SubclassHandlersUseItemUnderTouchAndActivate) {
    menu->removeFromParent();
    AimMenu *aim = AimMenu::create();
    MenuItem *it = MenuItem::create([this](eng::Ref *) { ++activated; });
    // The item gets no position of its own, so it stays at the menu's origin, which is the centre
    // of the view that the tap hits.
    it->setContentSize(Size(40, 20));
    aim->addChild(it);
    scene->addChild(aim);
    testsupport::Tap(128, 128);
    EXPECT_EQ(aim->began, 1);
    EXPECT_EQ(activated, 1);
    EXPECT_EQ(aim->touchPriority(), -128);
}

} // namespace
