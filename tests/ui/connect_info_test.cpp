#include <gtest/gtest.h>

#include <string>

#include "base/code_page.h"
#include "base/get_ini_data.h"
#include "base/image_store.h"
#include "core/world/ru_image.h"
#include "platform/engine/label.h"
#include "platform/engine/layer.h"
#include "platform/engine/menu.h"
#include "platform/engine/sprite.h"
#include "support/core_shell_fake.h"
#include "support/game_test.h"
#include "support/login_kit.h"
#include "support/sprite_pak.h"
#include "support/touches.h"
#include "ui/base/connect_info.h"
#include "ui/base/game_globals.h"
#include "ui/base/kui_callback.h"

namespace {

// A caller as the login scenes are: a widget layer to hide and a close callback.
class Caller : public eng::Layer {
public:
    static Caller *create() { return eng::createObject<Caller>(); }
    bool init() override {
        if (!eng::Layer::init())
            return false;
        setTouchMode(eng::TouchMode::OneByOne);
        setTouchEnabled(true);
        widgets = eng::Layer::create();
        addChild(widgets);
        return true;
    }
    bool ccTouchBegan(eng::Touch *, eng::TouchEvent *) override {
        ++touches;
        // Claims the touch, and since the count rises first, any touch the notice lets through is
        // seen.
        return true;
    }
    void onClosed(eng::Node *node) {
        ++closed;
        lastNode = node;
    }
    KuiConnectInfo *show(const char *text) {
        // The order matters: the layer is shown again and the old notice removed before create,
        // which hides the layer for the new one. Removing the old notice afterwards by tag could
        // take the new one instead.
        widgets->setVisible(true);
        removeChildByTag(KuiConnectInfo::CALLER_TAG, true);
        KuiConnectInfo *p = KuiConnectInfo::create(text, widgets, this, KuiCallback(&Caller::onClosed));
        if (p)
            addChild(p, KuiConnectInfo::CALLER_Z, KuiConnectInfo::CALLER_TAG);
        return p;
    }
    eng::Layer *widgets = nullptr;
    int touches = 0;
    int closed = 0;
    // A marker that is never followed. As it isn't null, a close call that passes null can be told
    // from no call at all.
    eng::Node *lastNode = reinterpret_cast<eng::Node *>(1);
};

class ConnectInfoTest : public testsupport::GameTest {
protected:
    void SetUp() override {
        GameTest::SetUp();
        const std::string root = pak.dir().path();
        testsupport::UseDataRoot(root);
        ASSERT_TRUE(testsupport::WriteLayoutFiles(root, testsupport::LoginLayouts()));
        // The art has to be in the pack before it is opened.
        ASSERT_TRUE(testsupport::AddLoginArt(pak));
        ASSERT_TRUE(pak.Open());
        // Images and layout data are held in globals, so they are reset here and again in TearDown
        // to keep one test's data out of the next.
        m_ImageStore.Init();
        _getinidata.ClearFrameInfo();
        g_pCoreShell = &shell;
        scene = eng::Scene::create();
        caller = Caller::create();
        scene->addChild(caller);
        h.director().runWithScene(scene);
        h.step();
    }
    void TearDown() override {
        // The global points at a member of this fixture and must not outlive it.
        g_pCoreShell = nullptr;
        m_ImageStore.Init();
        _getinidata.ClearFrameInfo();
        pak.Close();
        GameTest::TearDown();
    }
    void TapBack() {
        // The point comes from the same login kit as the layout files, so the two have to change
        // together.
        testsupport::Tap(testsupport::LoginPoints::kNoticeBackX, testsupport::LoginPoints::kNoticeBackY);
        h.step();
    }

    testsupport::SpritePak pak;
    testsupport::FakeCoreShell shell;
    eng::Scene *scene = nullptr;
    Caller *caller = nullptr;
};

TEST_F(ConnectInfoTest, PlacedFromTheLayoutAndClosedByItsButton) {
    KuiConnectInfo *p = caller->show("Xin chào");
    ASSERT_NE(p, nullptr);
    h.step();
    EXPECT_EQ(shell.Named("OperationRequest"), (std::vector<std::string>{"OperationRequest 22 0 0"}));
    ASSERT_NE(p->background(), nullptr);
    EXPECT_EQ(p->background()->position(), eng::Vec2(640, 260));
    EXPECT_EQ(p->background()->contentSize(), eng::Size(400, 200));
    ASSERT_NE(p->label(), nullptr);
    // Half of the background's width of 400, and its height of 200 divided by 1.5, about 133.3.
    EXPECT_EQ(p->label()->position(), eng::Vec2(200, 200 / 1.5f));
    EXPECT_EQ(p->label()->fontName(), KuiConnectInfo::kFont);
    ASSERT_NE(p->menu(), nullptr);
    EXPECT_FALSE(caller->widgets->isVisible());

    // The tap takes the notice out of its parent; the reference keeps it alive so that parent()
    // can still be read.
    p->retain();
    TapBack();
    EXPECT_EQ(caller->closed, 1);
    // The callback is given null, not the notice, so a caller can't use the argument to find what
    // was closed.
    EXPECT_EQ(caller->lastNode, nullptr);
    EXPECT_TRUE(caller->widgets->isVisible());
    EXPECT_EQ(p->parent(), nullptr);
    p->release();
}

TEST_F(ConnectInfoTest, NullLayerOrCallback) {
    // No hidden layer: nothing hidden, nothing shown.
    KuiConnectInfo *p = KuiConnectInfo::create("a", nullptr, caller, KuiCallback(&Caller::onClosed));
    ASSERT_NE(p, nullptr);
    EXPECT_TRUE(caller->widgets->isVisible());
    caller->addChild(p, 0, KuiConnectInfo::CALLER_TAG);
    // Hidden by hand, to show that a notice created without a layer doesn't bring back one it was
    // never given.
    caller->widgets->setVisible(false);
    TapBack();
    EXPECT_FALSE(caller->widgets->isVisible());
    EXPECT_EQ(caller->closed, 1);

    // No callback: the layer comes back and the notice goes.
    caller->widgets->setVisible(true);
    p = KuiConnectInfo::create("b", caller->widgets, nullptr, nullptr);
    ASSERT_NE(p, nullptr);
    caller->addChild(p, 0, KuiConnectInfo::CALLER_TAG);
    EXPECT_FALSE(caller->widgets->isVisible());
    TapBack();
    EXPECT_TRUE(caller->widgets->isVisible());
    EXPECT_EQ(caller->childByTag(KuiConnectInfo::CALLER_TAG), nullptr);
    // Still 1 from the first half: the notice without a callback called nobody.
    EXPECT_EQ(caller->closed, 1);
}

TEST_F(ConnectInfoTest, SecondNoticeReplacesTheFirstWithoutItsCallback) {
    ASSERT_NE(caller->show("one"), nullptr);
    KuiConnectInfo *second = caller->show("two");
    ASSERT_NE(second, nullptr);
    h.step();
    // Replacing a notice isn't closing it. Only the tap at the end, which lands on the second one,
    // counts as a close.
    EXPECT_EQ(caller->closed, 0);
    EXPECT_FALSE(caller->widgets->isVisible());
    EXPECT_EQ(caller->childByTag(KuiConnectInfo::CALLER_TAG), second);
    int notices = 0;
    for (eng::Node *c : caller->children())
        notices += dynamic_cast<KuiConnectInfo *>(c) != nullptr;
    EXPECT_EQ(notices, 1);
    TapBack();
    EXPECT_EQ(caller->closed, 1);
}

TEST_F(ConnectInfoTest, TextsAreShownAsUtf8) {
    const std::string utf8 = "Kết nối máy chủ thất bại";
    // The same sentence goes in once as UTF-8 and once in the TCVN encoding; both must end up as
    // the same UTF-8 label.
    const struct { std::string given; } cases[] = {{utf8}, {g_Utf8ToTcvn(utf8.c_str())}};
    for (const auto &c : cases) {
        KuiConnectInfo *p = caller->show(c.given.c_str());
        ASSERT_NE(p, nullptr);
        EXPECT_EQ(p->label()->string(), utf8);
    }
}

TEST_F(ConnectInfoTest, SwallowsEveryTouch) {
    ASSERT_NE(caller->show("x"), nullptr);
    h.step();
    // Points spread over the screen, none of them on the back button, so neither the caller's
    // touch count nor its close count may move.
    const float points[][2] = {{10, 10}, {640, 360}, {1200, 700}};
    for (const auto &pt : points) {
        testsupport::Tap(pt[0], pt[1]);
        h.step();
    }
    EXPECT_EQ(caller->touches, 0);
    EXPECT_EQ(caller->closed, 0);
}

} // namespace
