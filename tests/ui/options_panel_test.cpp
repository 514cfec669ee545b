/*
 * Opens the options panel over a fake shell, a fake world and a silent sound engine, then taps and
 * slides its widgets. Results are looked for where a change should arrive: the core option, the
 * widget or its label, the saved UserData/UiCommon.ini and the calls recorded by the fakes.
 * Options, frame rate, shell and sound are process-wide, so SetUp resets them and the panel has to
 * be opened after that. h.step() runs a frame, and results of a tap are read after one.
 */
#include <gtest/gtest.h>

#include <algorithm>
#include <string>
#include <vector>

#include "base/code_page.h"
#include "base/image_store.h"
#include "core/world/core_option.h"
#include "core/world/core_shell_ids.h"
#include "core/world/sound.h"
#include "platform/engine/audio_silent.h"
#include "platform/engine/button.h"
#include "platform/engine/check_box.h"
#include "platform/engine/label.h"
#include "platform/engine/menu.h"
#include "platform/engine/slider.h"
#include "platform/engine/widget_layer.h"
#include "support/core_fakes.h"
#include "support/core_shell_fake.h"
#include "support/data_root.h"
#include "support/common_dialog_layouts.h"
#include "support/game_test.h"
#include "support/picture_writers.h"
#include "support/spr_writer.h"
#include "support/sprite_pak.h"
#include "support/touches.h"
#include "ui/base/frame_rate.h"
#include "ui/base/game_globals.h"
#include "ui/base/options_panel.h"
#include "ui/base/popup_layer.h"
#include "ui/base/ui_base.h"

namespace {

struct Owner : eng::Ref {
    int calls = 0;
    void onClosed(eng::Node *) { ++calls; }
};

// Four values are appended per pixel in the order red, green, blue, alpha, so a 100 x 30 picture
// holds 3000 x 4 = 12000 of them.
testsupport::Picture Solid(int w, int h) {
    testsupport::Picture p;
    p.width = w;
    p.height = h;
    for (int i = 0; i < w * h; ++i)
        p.rgba.insert(p.rgba.end(), {90, 90, 90, 255});
    return p;
}

// The check-box sprite: frame 0 the empty box, frame 1 the ticked one, both 30 x 30.
testsupport::SprWriter CheckBoxSprite() {
    testsupport::SprWriter s;
    s.width = 30;
    s.height = 30;
    s.palette = {{200, 200, 200}, {0, 200, 0}};
    // A pixel is a palette index and an alpha. The list has to cover the frame, 30 x 30 = 900, and
    // the index alone tells the frames apart: 0 is grey, 1 is green.
    s.AddFrame(30, 30, 0, 0, std::vector<testsupport::SprPixel>(900, {0, 255}));
    s.AddFrame(30, 30, 0, 0, std::vector<testsupport::SprPixel>(900, {1, 255}));
    return s;
}

class OptionsPanelTest : public testsupport::GameTest {
public:
    testsupport::SpritePak pak;
    testsupport::FakeCoreShell shell;
    testsupport::FakeGameWorld world;
    eng::SilentAudioEngine audio;
    Owner owner;
    eng::Scene *scene = nullptr;
    // SetUp reads this, so a derived fixture must change it before it calls the base SetUp.
    bool withSprite = true;

    void SetUp() override {
        GameTest::SetUp();
        if (withSprite) {
            // The pack entry is stored in lower case and without the first character of the
            // panel's path: \Ui\Box.spr would go in as ui\box.spr.
            std::string path = utf2gbk(KuiOptions::kCheckBoxSprite);
            for (char &c : path)
                if (c >= 'A' && c <= 'Z')
                    c = static_cast<char>(c - 'A' + 'a');
            pak.AddWhole(path.substr(1), CheckBoxSprite());
            // The data root points at the pack's folder just while the pack is opened. It then
            // returns to the test's own folder, where the layouts and pictures are written and
            // UiCommon.ini is read.
            testsupport::UseDataRoot(pak.dir().path());
            ASSERT_TRUE(pak.Open());
            testsupport::UseDataRoot(dir.path());
        }
        // The image store outlives a test while the pack does not, so it is initialised again once
        // the pack is open, and once more in TearDown.
        m_ImageStore.Init();
        ASSERT_TRUE(WriteLayouts(testsupport::CommonDialogLayouts()));
        for (const char *f : {"ui/btn_sel_1_long.png", "ui/btn_sel_2_long.png", "ui/slider/slider1.png",
                              "ui/slider/slider2.png", "ui/slider/slider3.png", "ui/textbg2_1.png", "ui/textbg2_2.png",
                              "ui/attribute_btn_1.png"})
            ASSERT_TRUE(testsupport::WriteFile(dir.file(f), testsupport::EncodePng(Solid(100, 30))));
        ASSERT_TRUE(g_UiBase.Init());
        // Starting from 0 means the first tap on a box has to produce 1, and a value left by
        // another test cannot pass for a result.
        for (int i = 0; i < CORE_OPTION_COUNT; ++i)
            SetCoreOption(i, 0);
        G1FrameRate::Instance() = G1FrameRate();
        g_pCoreShell = &shell;
        g_pSound = &audio;
        scene = eng::Scene::create();
        h.director().runWithScene(scene);
        h.step();
    }
    void TearDown() override {
        // shell and audio are members of the fixture and die with it, so the globals must let go
        // of them here.
        g_pCoreShell = nullptr;
        g_pSound = nullptr;
        G1FrameRate::Instance() = G1FrameRate();
        m_ImageStore.Init();
        GameTest::TearDown();
    }
    KuiOptions *Open() {
        KuiOptions *p = KuiOptions::create(&owner, static_cast<DialogCallback>(&Owner::onClosed));
        EXPECT_NE(p, nullptr);
        scene->addChild(p, 7, 41);
        h.step();
        return p;
    }
    // An option's widget carries the option number as its tag and a button its BUTTON_ value.
    // LabelText uses the same option number to find the label in the backdrop.
    static eng::Widget *W(KuiOptions *p, int tag) { return p->widgetLayer()->widgetByTag(tag); }
    static std::string LabelText(KuiOptions *p, int tag) {
        eng::Label *l = dynamic_cast<eng::Label *>(p->backdrop()->childByTag(tag));
        return l ? l->string() : "(none)";
    }
    // Moves the slider and raises its event by hand, so the panel's handler has run when this
    // returns, without a touch or a frame. A failed ASSERT leaves just this helper, not the
    // calling test.
    void Slide(KuiOptions *p, int tag, int percent) {
        eng::Slider *s = dynamic_cast<eng::Slider *>(W(p, tag));
        ASSERT_NE(s, nullptr);
        s->setPercent(percent);
        p->sliderEvent(s, eng::SliderEventType::PercentChanged);
    }
    std::string CommonFile() { return testsupport::ReadText(dir.file("UserData/UiCommon.ini")); }
    // The centre of a widget in world space.
    static eng::Vec2 Centre(eng::Node *n) {
        return n->convertToWorldSpace(eng::Vec2(n->contentSize().width / 2, n->contentSize().height / 2));
    }
};

TEST_F(OptionsPanelTest, CheckBoxesToggleAndSave) {
    KuiOptions *p = Open();
    ASSERT_NE(W(p, CORE_OPTION_ALL_DAMAGE), nullptr);
    // This box does not react: after the tap the option is still 0 and no "13=" entry has reached
    // the file.
    eng::Vec2 c = Centre(W(p, CORE_OPTION_ANIMATED_BUILDINGS));
    testsupport::Tap(c.x, c.y);
    h.step();
    EXPECT_EQ(GetCoreOption(CORE_OPTION_ANIMATED_BUILDINGS), 0);
    EXPECT_EQ(CommonFile().find("13="), std::string::npos);

    c = Centre(W(p, CORE_OPTION_ALL_DAMAGE));
    testsupport::Tap(c.x, c.y);
    h.step();
    EXPECT_EQ(GetCoreOption(CORE_OPTION_ALL_DAMAGE), 1);
    EXPECT_TRUE(dynamic_cast<eng::CheckBox *>(W(p, CORE_OPTION_ALL_DAMAGE))->isSelected());
    EXPECT_NE(CommonFile().find("9=1"), std::string::npos) << CommonFile();
    // The second tap must write 9=0 over the saved 9=1; switching an option off keeps its entry in
    // the file.
    testsupport::Tap(c.x, c.y);
    h.step();
    EXPECT_EQ(GetCoreOption(CORE_OPTION_ALL_DAMAGE), 0);
    EXPECT_NE(CommonFile().find("9=0"), std::string::npos) << CommonFile();
    EXPECT_EQ(owner.calls, 0);
}

TEST_F(OptionsPanelTest, SlidersApplyLabelAndSave) {
    KuiOptions *p = Open();
    Slide(p, CORE_OPTION_MUSIC_VOLUME, 40);
    EXPECT_EQ(GetCoreOption(CORE_OPTION_MUSIC_VOLUME), 40);
    // The slider's 0..100 reaches the sound engine as 0..1: 40 / 100 = 0.4.
    EXPECT_EQ(audio.calls().back(), "setMusicVolume 0.4");
    EXPECT_EQ(LabelText(p, CORE_OPTION_MUSIC_VOLUME), "Nhạc nền(40)");
    EXPECT_NE(CommonFile().find("0=40"), std::string::npos);

    // The number shown is the percent divided by 10 with the remainder dropped: 9 gives 0, shown
    // as a dash, 10 gives 1 and 99 gives 9.
    const std::vector<std::pair<int, const char *>> players = {
        {9, "Người chơi(-)"}, {10, "Người chơi(1)"}, {99, "Người chơi(9)"}};
    for (auto &row : players) {
        Slide(p, CORE_OPTION_SHOWN_PLAYERS, row.first);
        EXPECT_EQ(LabelText(p, CORE_OPTION_SHOWN_PLAYERS), row.second);
    }
    // The scale is 600 + 19 x percent, so 50 gives 600 + 950 = 1550. The recorded calls are
    // emptied first because the whole list is compared.
    world.calls.clear();
    for (int z : {0, 50, 100})
        Slide(p, CORE_OPTION_ZOOM, z);
    EXPECT_EQ(world.calls, (std::vector<std::string>{"setMapScale 600", "setMapScale 1550", "setMapScale 2500"}));

    // Position 56 selects 45 frames a second, while the core option holds 25, neither the position
    // nor the rate. The director's interval and the file follow the rate.
    Slide(p, CORE_OPTION_FRAME_RATE, 56);
    EXPECT_EQ(G1FrameRate::Instance().nMode, 45);
    EXPECT_EQ(G1FrameRate::Instance().nRate, 45);
    EXPECT_EQ(GetCoreOption(CORE_OPTION_FRAME_RATE), 25);
    EXPECT_DOUBLE_EQ(h.director().animationInterval(), 1.0 / 45);
    EXPECT_NE(CommonFile().find("FrameRateMode=45"), std::string::npos);
    h.step();
    EXPECT_EQ(LabelText(p, CORE_OPTION_FRAME_RATE), "FPS(45)");

    // Back to automatic; an automatic drop then shows on the next update.
    Slide(p, CORE_OPTION_FRAME_RATE, 5);
    // These 39 frames of 1/64 s make about 0.61 s of frame time, enough for the automatic rate to
    // fall to 50. 1/64 is exact in binary, so the sum gathers no rounding error.
    for (int i = 0; i < 39; ++i)
        G1FrameRate::Instance().AfterFrame(1.0f / 64, 20);
    h.step();
    EXPECT_EQ(LabelText(p, CORE_OPTION_FRAME_RATE), "FPS(Auto/50)");
}

TEST_F(OptionsPanelTest, FrameRateSliderFollowsTheMode) {
    // Pairs of mode and expected slider position, mode 0 being automatic. The mode is set before
    // Open because a new panel takes its position from it.
    for (auto row : std::vector<std::pair<int, int>>{{30, 11}, {60, 100}, {0, 0}}) {
        G1FrameRate::Instance().SetMode(row.first);
        KuiOptions *p = Open();
        EXPECT_EQ(dynamic_cast<eng::Slider *>(W(p, CORE_OPTION_FRAME_RATE))->percent(), row.second) << row.first;
        p->removeFromParent();
    }
}

TEST_F(OptionsPanelTest, ButtonsConfirmAndClose) {
    KuiOptions *p = Open();
    // Closing takes the panel out of the scene, which may hold the last reference; this one keeps
    // p valid for the parent() check.
    p->retain();
    const eng::Vec2 reset = Centre(W(p, KuiOptions::BUTTON_RESET_SKILL));
    testsupport::Tap(reset.x, reset.y);
    h.step();
    // The second tap lands on the same spot with the question already open and must not stack
    // another one.
    testsupport::Tap(reset.x, reset.y);
    h.step();
    int boxes = 0;
    for (eng::Node *c : p->children())
        boxes += c->tag() == KuiOptions::TAG_CONFIRM ? 1 : 0;
    EXPECT_EQ(boxes, 1);
    PopupLayer *box = dynamic_cast<PopupLayer *>(p->childByTag(KuiOptions::TAG_CONFIRM));
    ASSERT_NE(box, nullptr);
    eng::Node *yes = box->getMenuButton()->childByTag(KuiOptions::CONFIRM_YES);
    ASSERT_NE(yes, nullptr);
    const eng::Vec2 y = Centre(yes);
    testsupport::Tap(y.x, y.y);
    h.step();
    EXPECT_EQ(std::count(world.calls.begin(), world.calls.end(), "RemoveSkillSettings"), 1);
    EXPECT_EQ(p->childByTag(KuiOptions::TAG_CONFIRM), nullptr);

    // Emptied so that the logout call can be compared as the entire list. Logging out also calls
    // the owner and detaches the panel.
    world.calls.clear();
    const eng::Vec2 out = Centre(W(p, KuiOptions::BUTTON_LOGOUT));
    testsupport::Tap(out.x, out.y);
    h.step();
    EXPECT_EQ(world.calls, std::vector<std::string>{"NotifyToQuitGame"});
    EXPECT_EQ(owner.calls, 1);
    EXPECT_EQ(p->parent(), nullptr);
    p->release();

    KuiOptions *q = Open();
    const eng::Vec2 dep = Centre(W(q, KuiOptions::BUTTON_DEPUTE));
    testsupport::Tap(dep.x, dep.y);
    h.step();
    EXPECT_EQ(shell.Named("OperationRequest").back(), "OperationRequest " + std::to_string(CORE_OP_TRAIN_OFF) + " 0 0");
    EXPECT_EQ(owner.calls, 2);
}

// Runs the panel with no check-box sprite and no pack opened.
class OptionsPanelWithoutSprite : public OptionsPanelTest {
public:
    void SetUp() override {
        withSprite = false;
        OptionsPanelTest::SetUp();
    }
};

TEST_F(OptionsPanelWithoutSprite, ButtonsStillCloseThePanel) {
    KuiOptions *p = Open();
    // The loop relies on the BUTTON_ values from BUTTON_DEPUTE to BUTTON_CLOSE being consecutive.
    // The buttons exist although the check boxes and sliders do not, so the panel can still be
    // closed.
    for (int tag = KuiOptions::BUTTON_DEPUTE; tag <= KuiOptions::BUTTON_CLOSE; ++tag)
        EXPECT_NE(W(p, tag), nullptr) << tag;
    EXPECT_EQ(W(p, CORE_OPTION_ALL_DAMAGE), nullptr);
    EXPECT_EQ(W(p, CORE_OPTION_MUSIC_VOLUME), nullptr);
    const eng::Vec2 c = Centre(W(p, KuiOptions::BUTTON_CLOSE));
    testsupport::Tap(c.x, c.y);
    h.step();
    EXPECT_EQ(owner.calls, 1);
    EXPECT_EQ(scene->childCount(), 0u);
}

} // namespace
