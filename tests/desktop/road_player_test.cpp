// The desktop's scripted player in process: its coordinates, node paths and script parsing, and
// steps played against scenes built here (no servers).
#include <gtest/gtest.h>

#include <functional>
#include <string>
#include <vector>

#include "desktop/node_path.h"
#include "desktop/road_coords.h"
#include "desktop/road_player.h"
#include "desktop/road_script.h"
#include "platform/engine/edit_box.h"
#include "platform/engine/label.h"
#include "platform/engine/layer.h"
#include "platform/engine/menu.h"
#include "platform/engine/message_box.h"
#include "platform/engine/sprite.h"
#include "platform/engine/texture.h"
#include "platform/host/log.h"
#include "support/engine_harness.h"
#include "support/files.h"

namespace {

using eng::Vec2;

// Each axis is checked by itself, so a failure says which one is off. The tolerance absorbs float
// rounding in the scaling.
void ExpectNear(const Vec2 &got, const Vec2 &want) {
    EXPECT_NEAR(got.x, want.x, 1e-3) << "x";
    EXPECT_NEAR(got.y, want.y, 1e-3) << "y";
}

TEST(RoadCoords, ExactFitEngineToPixelsZoomAndDirections) {
    testsupport::EngineHarness h(1920, 1080, 1280, 720, eng::ResolutionPolicy::ExactFit);
    ASSERT_TRUE(h.ok());
    RoadView v = CurrentRoadView();
    // ExactFit scales 1280 x 720 to 1920 x 1080, a factor of 1.5 on both axes: x is 640 * 1.5 =
    // 960, and y is (720 - 360) * 1.5 = 540.
    ExpectNear(EngineToPixels(v, Vec2(640, 360)), Vec2(960, 540));
    // Engine y grows upwards and pixel y downwards, so the top left corner in engine units is
    // pixel (0, 0).
    ExpectNear(EngineToPixels(v, Vec2(0, 720)), Vec2(0, 0));
    ExpectNear(ViewToPixels(v, Vec2(640, 360)), Vec2(960, 540));
    // A shifted visible origin moves the pixels back.
    RoadView shifted{10, 20, 1280, 720, 1, 1};
    // x is 10 - 10 = 0. y is 720 - (20 - 20) = 720, the bottom edge.
    ExpectNear(EngineToPixels(shifted, Vec2(10, 20)), Vec2(0, 720));

    ExpectNear(ZoomToView(Vec2(640, 360), 2, 1280, 720), Vec2(640, 360));
    // The zoom spreads points away from the middle of the view: 640 + (320 - 640) * 2 = 0 and 360
    // + (180 - 360) * 2 = 0. The middle itself stays put, and a zoom of 1 changes nothing.
    ExpectNear(ZoomToView(Vec2(320, 180), 2, 1280, 720), Vec2(0, 0));
    ExpectNear(ZoomToView(Vec2(100, 50), 1, 1280, 720), Vec2(100, 50));

    struct {
        int dir;
        Vec2 engine;
    } dirs[] = {{0, Vec2(0, -1)}, {16, Vec2(-1, 0)}, {32, Vec2(0, 1)}, {48, Vec2(1, 0)}, {64 + 48, Vec2(1, 0)}};
    for (const auto &d : dirs) {
        SCOPED_TRACE(d.dir);
        ExpectNear(Direction64(d.dir), d.engine);
    }
}

// A scene: layer > (node tag 9999, label "Xác nhận", menu of three items, a hidden node with a
// visible child).
class RoadSceneTest : public ::testing::Test {
public:
    testsupport::EngineHarness h{640, 360, 1280, 720};
    // The raw pointers below are borrowed. The nodes belong to the scene once they are added, and
    // the scene to the director.
    eng::Scene *scene = nullptr;
    eng::Layer *layer = nullptr;
    eng::Node *tagged = nullptr, *hidden = nullptr, *underHidden = nullptr;
    eng::Label *label = nullptr;
    eng::Menu *menu = nullptr;
    eng::MenuItem *items[3] = {};
    int activated[3] = {};

    void SetUp() override {
        ASSERT_TRUE(h.ok());
        scene = eng::Scene::create();
        layer = eng::Layer::create();
        scene->addChild(layer);
        tagged = eng::Node::create();
        tagged->setTag(9999);
        layer->addChild(tagged);
        label = eng::Label::create("Xác nhận", ".Arial", 20);
        label->setPosition(100, 600);
        layer->addChild(label);
        for (int i = 0; i < 3; ++i) {
            // The callback only counts, so a test can tell a single activation from a repeated one
            // and see which item was hit.
            items[i] = eng::MenuItem::create([this, i](eng::Ref *) { ++activated[i]; });
            items[i]->setContentSize(eng::Size(120, 40));
            items[i]->setTag(100 + i);
        }
        menu = eng::Menu::create({items[0], items[1], items[2]});
        // Spreads the items out vertically. Left on one spot, a tap aimed at one of them could
        // land on another.
        menu->alignItemsVerticallyWithPadding(10);
        menu->setName("main");
        layer->addChild(menu);
        hidden = eng::Node::create();
        hidden->setTag(7);
        hidden->setVisible(false);
        underHidden = eng::Node::create();
        underHidden->setTag(8);
        // This child is itself visible. It is there to show that a hidden parent hides it all the
        // same.
        hidden->addChild(underHidden);
        layer->addChild(hidden);
        h.director().runWithScene(scene);
        // One frame makes the scene the running one and lays it out; paths are resolved and taps
        // aimed in that scene.
        h.step();
    }

    // Takes the path as text through the real parser, so the lookups below cover parsing as well.
    // The result is null when no visible node matches, which a test may expect; a path that does
    // not parse is a failure.
    eng::Node *resolve(const std::string &path) {
        NodePath p;
        std::string error;
        EXPECT_TRUE(ParseNodePath(path, &p, &error)) << path << ": " << error;
        return ResolveNodePathOnScreen(p);
    }

    // Plays a script to its end (bounded), one frame before each player step.
    struct Run {
        // Stays -1 when the script has not ended within the bound, a value that equals neither a
        // pass nor a failure the tests look for.
        int status = -1;
        std::vector<std::string> printed;
    };
    // With a clock, time is simulated and moves by 0.1 s a frame; without one the player keeps its
    // own. eachFrame gets the frame number and runs before the player's step, so what it changes
    // is seen by the player in the same frame.
    Run play(const std::string &text, const std::string &shots, double *clock = nullptr,
             const std::function<void(int)> &eachFrame = nullptr) {
        RoadScript script;
        std::string error;
        Run run;
        EXPECT_TRUE(ParseRoadScript(text, "t.play", &script, &error)) << error;
        RoadPlayer::Options o;
        o.shotsDir = shots;
        o.print = [&run](const std::string &l) { run.printed.push_back(l); };
        if (clock)
            o.clock = [clock] { return *clock; };
        RoadPlayer player(std::move(script), std::move(o));
        // 1000 frames are 100 simulated seconds, longer than the short "within" limits used here,
        // so a wait can time out before the loop gives up.
        for (int i = 0; i < 1000 && !player.finished(); ++i) {
            h.step();
            if (eachFrame)
                eachFrame(i);
            if (clock)
                *clock += 0.1;
            player.afterFrame();
        }
        run.status = player.finished() ? player.status() : -1;
        return run;
    }
};

TEST_F(RoadSceneTest, NodePathsFindVisibleNodesInChildOrder) {
    EXPECT_EQ(resolve("tag:9999"), tagged);
    // A type matches with or without its eng:: prefix.
    EXPECT_EQ(resolve("type:eng::Layer/tag:9999"), tagged);
    EXPECT_EQ(resolve("type:Layer/tag:9999"), tagged);
    EXPECT_EQ(resolve("text:Xác nhận"), label);
    // "#1" is a child by its index from 0, so it names the second item.
    EXPECT_EQ(resolve("name:main/#1"), items[1]);
    EXPECT_EQ(resolve("name:ma*/#1"), items[1]);
    // The text before the star has to match in full: "ma*" finds "main", and "mains*" does not.
    EXPECT_EQ(resolve("name:mains*"), nullptr);
    EXPECT_EQ(resolve("type:Menu/#2"), items[2]);
    EXPECT_EQ(resolve("type:Menu/tag:100"), items[0]);
    EXPECT_EQ(resolve("#0/tag:9999"), tagged);
    // The menu has three items, so the index 3 is out of range and finds nothing.
    EXPECT_EQ(resolve("name:main/#3"), nullptr);
    EXPECT_EQ(resolve("tag:7"), nullptr);              // hidden
    EXPECT_EQ(resolve("tag:8"), nullptr);              // under a hidden one
    EXPECT_EQ(resolve("type:Menu/tag:9999"), nullptr); // not below the menu
    hidden->setVisible(true);
    EXPECT_EQ(resolve("tag:7/tag:8"), underHidden);
    // The first plain node (the tagged one) holds nothing: the next one that holds the rest is taken.
    EXPECT_EQ(resolve("type:Node/tag:8"), underHidden);
    EXPECT_EQ(resolve("type:Node/#0"), underHidden);
    // Trying one plain node after another has to end in null when none of them holds the rest.
    EXPECT_EQ(resolve("type:Node/tag:9"), nullptr);
    // Hiding the menu also takes its items out of reach, although they are still visible
    // themselves.
    menu->setVisible(false);
    EXPECT_EQ(resolve("name:main/#1"), nullptr);

    NodePath p;
    std::string error;
    // In turn: an empty path, a tag that is no number, a negative index, an unknown kind, an empty
    // step in the middle, and a type without a name.
    for (const char *bad : {"", "tag:x", "#-1", "color:red", "tag:1//tag:2", "type:"})
        EXPECT_FALSE(ParseNodePath(bad, &p, &error)) << bad;
}

TEST_F(RoadSceneTest, TapNodeActivatesTheMenuItemOnce) {
    testsupport::TempDir dir;
    // The "wait ms 0" adds a step after the tap, so the script does not end on the tap itself.
    Run run = play("stage menu\nwait node name:main/#1\ntap node name:main/#1\nwait ms 0\n", dir.path());
    EXPECT_EQ(run.status, RoadPlayer::kStatusPassed);
    EXPECT_EQ(activated[0], 0);
    EXPECT_EQ(activated[1], 1);
    EXPECT_EQ(activated[2], 0);
    ASSERT_FALSE(run.printed.empty());
    EXPECT_NE(run.printed[0].find("road: stage menu passed"), std::string::npos) << run.printed[0];
    EXPECT_TRUE(testsupport::FileExists(dir.file("01-menu.png")));
}

// The loop acts until its wait holds and not once more; a loop that never sees its outcome names
// the wait, its turns and why the last turn missed.
TEST_F(RoadSceneTest, RepeatActsUntilTheOutcomeAndNamesWhatItSawOnTimeout) {
    testsupport::TempDir dir;
    // The clock keeps running through all the scripts of this test, so the player may only measure
    // differences and not rely on a start at 0.
    double clock = 1000;
    // Takes the awaited node away once the third tap has landed, which ends the loop with a count
    // known beforehand.
    auto hideAfterThree = [this](int) {
        if (activated[1] >= 3)
            tagged->setVisible(false);
    };
    // The 2000 ms wait behind the loop has room for six more turns of 300 ms. The count staying at
    // 3 shows that the taps really stopped.
    Run run = play("stage loop\nrepeat tap node name:main/#1 every 300 until gone tag:9999 within 20\nwait ms 2000\n",
                   dir.path(), &clock, hideAfterThree);
    EXPECT_EQ(run.status, RoadPlayer::kStatusPassed);
    EXPECT_EQ(activated[1], 3);
    EXPECT_EQ(activated[0] + activated[2], 0);

    struct {
        const char *script;
        const char *reason;
    } cases[] = {
        {"stage s\nrepeat tap node name:main/#0 every 500 until node tag:4242 within 2\n",
         "timed out after 2 s: node tag:4242: no visible node after 4 turns of tap node name:main/#0"},
        {"stage s\nrepeat tap node tag:4242 every 500 until node tag:4343 within 1\n",
         "after 2 turns of tap node tag:4242; the last that missed: no visible node at tag:4242"},
        {"stage s\nrepeat tap npc \"Sói Xám\" every 500 until node tag:4343 within 1\n",
         "the last that missed: the core has not started"},
    };
    for (const auto &c : cases) {
        SCOPED_TRACE(c.script);
        run = play(c.script, dir.path(), &clock);
        EXPECT_EQ(run.status, RoadPlayer::kStatusFailed);
        ASSERT_FALSE(run.printed.empty());
        EXPECT_NE(run.printed.back().find(c.reason), std::string::npos) << run.printed.back();
    }
}

// Writes down the delegate calls in the order they arrive. A change is stored with the whole text
// of the box, so a missing or repeated character shows in the list.
struct EditRecorder : eng::EditBoxDelegate {
    std::vector<std::string> calls;
    void editBoxEditingDidBegin(eng::EditBox *) override { calls.push_back("begin"); }
    void editBoxEditingDidEnd(eng::EditBox *) override { calls.push_back("end"); }
    void editBoxTextChanged(eng::EditBox *, const std::string &t) override { calls.push_back("change " + t); }
    void editBoxReturn(eng::EditBox *) override { calls.push_back("return"); }
};

TEST_F(RoadSceneTest, TypeAndReturnReachTheEditBoxDelegateInOrder) {
    EditRecorder rec;
    eng::EditBox *box = eng::EditBox::create(eng::Size(200, 40));
    box->setTag(1000);
    box->setPosition(300, 100);
    box->setDelegate(&rec);
    layer->addChild(box);
    // A frame with the box in the scene comes first, so the tap finds it in place.
    h.step();
    testsupport::TempDir dir;
    Run run = play("stage login\ntap node tag:1000\ntype abc\nkey return\n", dir.path());
    EXPECT_EQ(run.status, RoadPlayer::kStatusPassed);
    // The tap opens the box, each typed character is a change of its own, and the return key ends
    // the editing before it reports the return.
    EXPECT_EQ(rec.calls, (std::vector<std::string>{"begin", "change a", "change ab", "change abc", "end", "return"}));
    EXPECT_EQ(box->text(), "abc");
    // rec dies at the end of this function while the box lives on in the scene, so the box must
    // not keep the pointer.
    box->setDelegate(nullptr);
}

TEST_F(RoadSceneTest, WaitsTextsProbesAndBoxes) {
    testsupport::TempDir dir;
    host::log(host::LogLevel::Info, "test", "first marker"); // before the player: not seen
    // The wait for the log line can only be met by this later message, since the one above was
    // written before the player existed.
    auto logLater = [](int frame) {
        if (frame == 3)
            host::log(host::LogLevel::Info, "test", "first marker, again");
    };
    Run run = play("stage checks\n"
                   "expect text \"text:Xác nhận\" \"Xác nhận\"\n"
                   "expect gone tag:7\n"
                   "expect scene Scene\n"
                   "wait core log first marker\n"
                   "expect core box none\n"
                   "shot here\n",
                   dir.path(), nullptr, logLater);
    EXPECT_EQ(run.status, RoadPlayer::kStatusPassed);
    // A picture asked for by "shot" is named by the stage's number, the stage and its own name.
    EXPECT_TRUE(testsupport::FileExists(dir.file("01-checks-here.png")));

    // A box taken by the next step passes; one that no step takes fails the stage with its text.
    eng::messageBox("Xin chờ", "Thông báo");
    // The wait takes the box away, so the "none" behind it holds and the stage may end.
    run = play("stage box\nwait core box Xin chờ\nexpect core box none\n", dir.path());
    EXPECT_EQ(run.status, RoadPlayer::kStatusPassed);
    eng::messageBox("[NAME]CAN NOT LOAD.", "Lỗi");
    run = play("stage box\nwait node tag:9999\nwait ms 10\n", dir.path());
    EXPECT_EQ(run.status, RoadPlayer::kStatusFailed);
    ASSERT_FALSE(run.printed.empty());
    EXPECT_EQ(run.printed.back(), "road: stage box line 2 failed: message box: [NAME]CAN NOT LOAD.");
}

TEST_F(RoadSceneTest, AFailedStepLeavesThePictureAndTheTree) {
    testsupport::TempDir dir;
    double clock = 1000;
    Run run = play("stage first\nwait node tag:9999\nstage second\n\n# comment\n"
                   "wait scene NoSuchScene within 1\nwait ms 5\n",
                   dir.path(), &clock);
    EXPECT_EQ(run.status, RoadPlayer::kStatusFailed);
    // One line for the stage that passed and one for the failure.
    ASSERT_EQ(run.printed.size(), 2u);
    // rfind() with position 0 finds the text only at the very start, which makes this a prefix
    // check; what follows the prefix may differ.
    EXPECT_EQ(run.printed[1].rfind("road: stage second line 6 failed: timed out after 1 s: scene NoSuchScene", 0), 0u)
        << run.printed[1];
    EXPECT_TRUE(testsupport::FileExists(dir.file("01-first.png")));
    EXPECT_TRUE(testsupport::FileExists(dir.file("02-second-fail.png")));
    std::string tree = testsupport::ReadText(dir.file("02-second-fail.tree.txt"));
    // The tree has to name the types and tags of the nodes, the same things a node path is written
    // with.
    EXPECT_NE(tree.find("eng::Menu"), std::string::npos) << tree;
    EXPECT_NE(tree.find("tag=9999"), std::string::npos) << tree;

    // Steps that fail at once: no node to tap, no NPC in a core that has not started, an
    // expectation that does not hold, a control command without a socket.
    struct {
        const char *script;
        const char *reason;
    } cases[] = {
        {"stage s\ntap node tag:4242\n", "no visible node at tag:4242"},
        {"stage s\ntap npc Dân Làng\n", "Dân Làng"},
        {"stage s\nexpect node tag:7\n", "expected node tag:7: no visible node"},
        {"stage s\nserver say hi\n", "server say hi: no control socket (--control)"},
        {"stage s\nwait event game-login ok\n", "event game-login ok: no control socket (--control)"},
        {"stage s\nwait core reconnect-state 1\n", "no reconnect state"},
    };
    for (const auto &c : cases) {
        SCOPED_TRACE(c.script);
        run = play(c.script, dir.path(), &clock);
        EXPECT_EQ(run.status, RoadPlayer::kStatusFailed);
        ASSERT_FALSE(run.printed.empty());
        EXPECT_NE(run.printed.back().find(c.reason), std::string::npos) << run.printed.back();
        EXPECT_EQ(run.printed.back().rfind("road: stage s line 2 failed: ", 0), 0u) << run.printed.back();
    }
}

// Texts over each other fail "expect no overlap" and the end of the stage that leaves them, both
// named; a label is measured by its text within its box, a text inside another does not count,
// and a picture over the whole screen hides what was drawn before it.
// A label of size 14 with its lower left corner at x, y of parent.
eng::Label *PlacedLabel(eng::Node *parent, const std::string &text, float x, float y,
                        const eng::Size &box = eng::Size()) {
    eng::Label *l = eng::Label::create(text, ".Arial", 14, box, eng::TextHAlignment::Left, eng::TextVAlignment::Center);
    // A label's position is that of its anchor point, and with the anchor at (0, 0) x and y mean
    // the lower left corner. The sums in the tests below rely on this.
    l->setAnchorPoint(Vec2(0, 0));
    l->setPosition(x, y);
    parent->addChild(l);
    return l;
}

TEST_F(RoadSceneTest, TextsOverEachOtherFailTheProbeAndTheStageEnd) {
    testsupport::TempDir dir;
    // The fixture's own scene has to be free of overlaps first, or the failures below would prove
    // nothing.
    EXPECT_EQ(play("stage apart\nexpect no overlap\n", dir.path()).status, RoadPlayer::kStatusPassed);

    // Left-aligned in a wide box, "Đang chọn:" leaves the box's right part free.
    eng::Label *title = PlacedLabel(layer, "Đang chọn:", 400, 500, eng::Size(300, 40));
    eng::Label *server = PlacedLabel(layer, "127.0.0.1", 560, 510);
    h.step();
    EXPECT_EQ(play("stage beside\nexpect no overlap\n", dir.path()).status, RoadPlayer::kStatusPassed);

    // Now 40 units from the start of the title, which puts it on the title's text.
    server->setPosition(440, 510);
    h.step();
    // The first script asks for the check, the second never mentions it and must still fail when
    // its stage ends.
    for (const char *script : {"stage over\nexpect no overlap\n", "stage over\nwait ms 0\n"}) {
        SCOPED_TRACE(script);
        Run run = play(script, dir.path());
        EXPECT_EQ(run.status, RoadPlayer::kStatusFailed);
        ASSERT_FALSE(run.printed.empty());
        const std::string &line = run.printed.back();
        EXPECT_NE(line.find("\"Đang chọn:\" at "), std::string::npos) << line;
        EXPECT_NE(line.find(" overlaps \"127.0.0.1\" at "), std::string::npos) << line;
        // Only the check at the end of the stage says so in its message; the explicit probe names
        // its step.
        if (std::string(script).find("wait ms") != std::string::npos) {
            EXPECT_NE(line.find("at the stage's end: "), std::string::npos) << line;
        }
    }

    // The same text as a child of the title: its own caption.
    server->removeFromParent(true);
    // (40, 10) inside the title is 400 + 40 and 500 + 10 in the layer, the very spot that failed
    // above. Being a child of the title is all that differs.
    PlacedLabel(title, "127.0.0.1", 40, 10);
    h.step();
    EXPECT_EQ(play("stage inside\nexpect no overlap\n", dir.path()).status, RoadPlayer::kStatusPassed);

    // Over each other again, then a picture over the whole screen drawn after them.
    PlacedLabel(layer, "127.0.0.1", 440, 510);
    h.step();
    // Shows that the overlap is back before the picture is added, so the pass below can only be
    // due to the cover.
    EXPECT_EQ(play("stage over\nexpect no overlap\n", dir.path()).status, RoadPlayer::kStatusFailed);
    // 16 x 16 pixels of four bytes, all 255: white and fully opaque.
    std::vector<unsigned char> px(16 * 16 * 4, 255);
    eng::Sprite *cover = eng::Sprite::createWithTexture(eng::Texture::createWithRGBA(px.data(), px.size(), 16, 16));
    ASSERT_NE(cover, nullptr);
    cover->setAnchorPoint(Vec2(0, 0));
    // 16 * 80 = 1280 on both axes, which more than covers the height of 720.
    cover->setScale(1280.0f / 16);
    // The order 5 draws the picture after the labels, which were added without an order of their
    // own.
    layer->addChild(cover, 5);
    h.step();
    EXPECT_EQ(play("stage covered\nexpect no overlap\n", dir.path()).status, RoadPlayer::kStatusPassed);
}

// A line running out from under a panel: the panel's label over the hidden part is no overlap, over
// the part that shows it is.
TEST_F(RoadSceneTest, APanelHidesThePartOfALineUnderIt) {
    testsupport::TempDir dir;
    // The line starts under the panel at x 300 and is long enough to come out beyond the panel's
    // right edge at 450.
    PlacedLabel(layer, "Bạn nhận được 16 lượng bạc, một dòng dài", 300, 300);
    std::vector<unsigned char> px(16 * 16 * 4, 255);
    eng::Sprite *panel = eng::Sprite::createWithTexture(eng::Texture::createWithRGBA(px.data(), px.size(), 16, 16));
    ASSERT_NE(panel, nullptr);
    panel->setAnchorPoint(Vec2(0, 0));
    panel->setPosition(200, 200);
    panel->setScale(250.0f / 16); // 200..450 each way
    layer->addChild(panel, 5);
    eng::Label *own = PlacedLabel(layer, "Giới hạn", 310, 305);
    // Three layers: the line at the bottom, the panel at 5, and the panel's label at 6, so that
    // the panel hides the line but not its own label.
    own->setZOrder(6);
    h.step();
    EXPECT_EQ(play("stage under\nexpect no overlap\n", dir.path()).status, RoadPlayer::kStatusPassed);

    // 460 is past the panel's edge at 450, where the line shows again, so the two texts now really
    // cross.
    own->setPosition(460, 305);
    h.step();
    EXPECT_EQ(play("stage showing\nexpect no overlap\n", dir.path()).status, RoadPlayer::kStatusFailed);
}

TEST(RoadScript, ParsesEveryCommand) {
    // The texts appear both in quotes and without them. Unquoted, a name with spaces runs to the
    // end of the line or up to a "within".
    const char *text = "# a road\n"
                       "stage login\n"
                       "wait scene KuiLogin within 15\n"
                       "tap node tag:1000\n"
                       "type tester\n"
                       "key return\n"
                       "key backspace\n"
                       "key escape\n"
                       "wait node \"type:KuiLogin/text:Xác nhận\"\n"
                       "wait gone tag:26\n"
                       "wait text tag:5 Thử nghiệm 1\n"
                       "expect core in-world\n"
                       "wait core reconnect-state 1 within 20\n"
                       "wait core npc \"Dân Làng\"\n"
                       "wait core bag >= 3\n"
                       "wait core life < max\n"
                       "expect core sound sound/sound_c001.wav 1\n"
                       "expect core box none\n"
                       "wait core box Khoảng trống\n"
                       "wait core log network_disconnected_read\n"
                       "wait event game-login ok\n"
                       "tap npc Sói Xám\n"
                       "tap object \"Bình Máu\"\n"
                       "drag joystick 48 2500\n"
                       "server drop\n"
                       "shot after-drop\n"
                       "wait ms 500\n"
                       "type \"xin  chào\"\n"
                       "walk to 2880 6600 within 20\n"
                       "tap drop \"Bình Máu Nhỏ\"\n"
                       "walk to npc \"Sói Xám\" within 12\n"
                       "walk to object Bình Máu\n"
                       "repeat tap npc \"Sói Xám\" every 700 until event \"kill npc=\" within 20\n"
                       "repeat drag joystick 16 200 every 1000 until core bag >= 3\n";
    RoadScript s;
    std::string error;
    ASSERT_TRUE(ParseRoadScript(text, "road.play", &s, &error)) << error;
    ASSERT_EQ(s.steps.size(), 33u);
    // Points into the vector's storage, so s.steps must not change while st is in use.
    const RoadStep *st = s.steps.data();
    EXPECT_EQ(st[0].op, RoadOp::Stage);
    EXPECT_EQ(st[0].text, "login");
    EXPECT_EQ(st[0].line, 2);
    EXPECT_EQ(st[1].op, RoadOp::WaitScene);
    EXPECT_EQ(st[1].text, "KuiLogin");
    EXPECT_EQ(st[1].withinSeconds, 15);
    EXPECT_EQ(st[2].op, RoadOp::TapNode);
    EXPECT_EQ(st[2].path.steps.size(), 1u);
    // A typed text is stored as it is, and three steps further on the key steps carry a RoadKey
    // instead of a text.
    EXPECT_EQ(st[3].op, RoadOp::Type);
    EXPECT_EQ(st[3].text, "tester");
    EXPECT_EQ(st[4].key, RoadKey::Return);
    EXPECT_EQ(st[5].key, RoadKey::Backspace);
    EXPECT_EQ(st[6].key, RoadKey::Escape);
    EXPECT_EQ(st[7].op, RoadOp::WaitNode);
    ASSERT_EQ(st[7].path.steps.size(), 2u);
    EXPECT_EQ(st[7].path.steps[1].text, "Xác nhận");
    // Without a "within" the step gets the default limit, not 0.
    EXPECT_EQ(st[7].withinSeconds, kRoadDefaultWithinSeconds);
    EXPECT_EQ(st[8].op, RoadOp::WaitGone);
    EXPECT_EQ(st[9].op, RoadOp::WaitText);
    // The path ends at the first space and the rest of the line is the text, the trailing "1"
    // included.
    EXPECT_EQ(st[9].text, "Thử nghiệm 1");
    // "expect" and "wait" share the same step kinds; this flag alone tells them apart.
    EXPECT_TRUE(st[10].expect);
    EXPECT_EQ(st[10].probe.kind, RoadProbeKind::InWorld);
    EXPECT_EQ(st[11].probe.kind, RoadProbeKind::ReconnectState);
    EXPECT_EQ(st[11].probe.number, 1);
    EXPECT_EQ(st[11].withinSeconds, 20);
    EXPECT_EQ(st[12].probe.kind, RoadProbeKind::Npc);
    EXPECT_EQ(st[12].probe.text, "Dân Làng");
    EXPECT_EQ(st[13].probe.kind, RoadProbeKind::BagAtLeast);
    // The number behind the ">=" is kept and the comparison itself is part of the probe's kind.
    EXPECT_EQ(st[13].probe.number, 3);
    EXPECT_EQ(st[14].probe.kind, RoadProbeKind::LifeBelowMax);
    EXPECT_EQ(st[15].probe.kind, RoadProbeKind::Sound);
    EXPECT_EQ(st[15].probe.text, "sound/sound_c001.wav");
    // The last word of a sound probe is its number and does not belong to the file name.
    EXPECT_EQ(st[15].probe.number, 1);
    EXPECT_EQ(st[16].probe.kind, RoadProbeKind::BoxNone);
    EXPECT_EQ(st[17].probe.kind, RoadProbeKind::Box);
    EXPECT_EQ(st[17].probe.text, "Khoảng trống");
    EXPECT_EQ(st[18].probe.kind, RoadProbeKind::Log);
    EXPECT_EQ(st[19].op, RoadOp::WaitEvent);
    EXPECT_EQ(st[19].text, "game-login ok");
    EXPECT_EQ(st[20].op, RoadOp::TapNpc);
    EXPECT_EQ(st[20].text, "Sói Xám");
    EXPECT_EQ(st[21].op, RoadOp::TapObject);
    EXPECT_EQ(st[21].text, "Bình Máu");
    EXPECT_EQ(st[22].op, RoadOp::DragJoystick);
    // The two numbers are used by several commands. Here they are the direction and the
    // milliseconds, and for a walk to a point they are X and Y.
    EXPECT_EQ(st[22].number, 48);
    EXPECT_EQ(st[22].number2, 2500);
    EXPECT_EQ(st[23].op, RoadOp::Server);
    EXPECT_EQ(st[23].text, "drop");
    EXPECT_EQ(st[24].op, RoadOp::Shot);
    EXPECT_EQ(st[25].op, RoadOp::WaitMs);
    EXPECT_EQ(st[25].number, 500);
    // Quotes keep both blanks between the words.
    EXPECT_EQ(st[26].text, "xin  chào");
    EXPECT_EQ(st[27].op, RoadOp::WalkTo);
    EXPECT_EQ(st[27].number, 2880);
    EXPECT_EQ(st[27].number2, 6600);
    EXPECT_EQ(st[27].withinSeconds, 20);
    // One command has three kinds of target: a point fills the numbers, while an NPC or an object
    // fills the text.
    EXPECT_EQ(st[27].walkTarget, RoadWalkTarget::Point);
    EXPECT_EQ(st[28].op, RoadOp::TapDrop);
    EXPECT_EQ(st[28].text, "Bình Máu Nhỏ");
    EXPECT_EQ(st[29].op, RoadOp::WalkTo);
    EXPECT_EQ(st[29].walkTarget, RoadWalkTarget::Npc);
    EXPECT_EQ(st[29].text, "Sói Xám");
    EXPECT_EQ(st[29].withinSeconds, 12);
    EXPECT_EQ(st[30].walkTarget, RoadWalkTarget::Object);
    EXPECT_EQ(st[30].text, "Bình Máu");
    EXPECT_EQ(st[30].withinSeconds, kRoadDefaultWithinSeconds);
    EXPECT_EQ(st[31].op, RoadOp::Repeat);
    EXPECT_EQ(st[31].number, 700);
    EXPECT_EQ(st[31].withinSeconds, 20);
    // A repeat holds exactly two steps, the action and then the wait that ends it. The interval in
    // ms and the time limit stay on the outer step.
    ASSERT_EQ(st[31].body.size(), 2u);
    EXPECT_EQ(st[31].body[0].op, RoadOp::TapNpc);
    EXPECT_EQ(st[31].body[0].text, "Sói Xám");
    EXPECT_EQ(st[31].body[1].op, RoadOp::WaitEvent);
    EXPECT_EQ(st[31].body[1].text, "kill npc=");
    // The description leaves out the word "repeat" and the time limit, and quotes the names again.
    EXPECT_EQ(DescribeRoadStep(st[31]), "tap npc \"Sói Xám\" every 700 until event \"kill npc=\"");
    ASSERT_EQ(st[32].body.size(), 2u);
    EXPECT_EQ(st[32].body[0].op, RoadOp::DragJoystick);
    EXPECT_EQ(st[32].body[0].number2, 200);
    EXPECT_EQ(st[32].body[1].probe.kind, RoadProbeKind::BagAtLeast);
    // The limit of a repeat without "within" falls back to the same default as that of a plain
    // wait.
    EXPECT_EQ(st[32].withinSeconds, kRoadDefaultWithinSeconds);
}

TEST(RoadScript, ErrorsNameTheFileAndLine) {
    struct {
        const char *text;
        const char *error;
    } cases[] = {
        {"", "x.play:0: no stage"},
        {"wait ms 5\n", "x.play:1: the first command must be a stage"},
        {"stage a\n\nfly away\n", "x.play:3: unknown command \"fly\""},
        {"stage a\nwait core weather fine\n", "x.play:2: unknown probe \"weather\""},
        {"stage a\nwait core bag > 3\n", "x.play:2: bad probe \"bag\""},
        {"stage a\nwait core sound a.wav many\n", "x.play:2: bad probe \"sound\""},
        {"stage a\nwait node tag:x\n", "x.play:2: bad node path step \"tag:x\""},
        {"stage a\nwait node tag:1 within 0\n", "x.play:2: \"within\" takes 1..600 seconds"},
        {"stage a\nwait sky\n", "x.play:2: unknown wait form \"sky\""},
        {"stage a\nexpect ms 5\n", "x.play:2: unknown wait form \"ms\""},
        {"stage a\ntype \"open\n", "x.play:2: unclosed quote"},
        {"stage a\ndrag joystick 64 100\n", "x.play:2: drag joystick DIR MS"},
        {"stage a\nkey enter\n", "x.play:2: key return"},
        {"stage a\nwalk to 10\n", "x.play:2: walk to X Y, walk to npc NAME"},
        {"stage a\nwalk to 10 20 within 0\n", "x.play:2: walk to ... within S (S 1..600)"},
        {"stage a\nwalk to npc\n", "x.play:2: walk to npc NAME"},
        {"stage a\nrepeat tap npc Sói every 700\n", "x.play:2: repeat ACTION every MS until WAIT"},
        {"stage a\nrepeat every 700 until event kill\n", "x.play:2: repeat ACTION every MS until WAIT"},
        {"stage a\nrepeat tap npc Sói every 50 until event kill\n", "x.play:2: repeat ... every MS (MS 100..60000)"},
        {"stage a\nrepeat type abc every 700 until event kill\n", "x.play:2: repeat takes a tap or a drag"},
        {"stage a\nrepeat tap npc Sói every 700 until ms 5\n", "x.play:2: repeat ... until takes a wait form but ms"},
        {"stage a\nrepeat tap npc Sói every 700 until sky\n", "x.play:2: unknown wait form \"sky\""},
        {"stage a\ntap drop\n", "x.play:2: tap node PATH, tap npc NAME, tap object NAME or tap drop NAME"},
        {"stage a/b\n", "x.play:1: a stage name holds no"},
        {"stage a\nshot ../up\n", "x.play:2: shot NAME"},
        {"stage a\ntap node\n", "x.play:2: tap node"},
        {"stage a\nserver\n", "x.play:2: server CMD"},
        {"stage a\nwait text tag:1\n", "x.play:2: wait text PATH TEXT"},
    };
    for (const auto &c : cases) {
        SCOPED_TRACE(c.text);
        RoadScript s;
        std::string error;
        EXPECT_FALSE(ParseRoadScript(c.text, "x.play", &s, &error));
        // Only the beginning is compared, so the parser may add more help behind it, as a usage
        // text does.
        EXPECT_EQ(error.rfind(c.error, 0), 0u) << error;
    }
    RoadScript s;
    std::string error;
    // A file that cannot be read is an error without a line number, and the path stands in the
    // message as it was given.
    EXPECT_FALSE(LoadRoadScript("/nonexistent/road.play", &s, &error));
    EXPECT_EQ(error, "/nonexistent/road.play: cannot read");
    // The line of 5000 bytes is above the limit of 4096, and it is refused for its length before
    // its command is looked at.
    EXPECT_FALSE(ParseRoadScript("stage a\n" + std::string(5000, 'x') + "\n", "x.play", &s, &error));
    EXPECT_EQ(error, "x.play:2: line above 4096 bytes");
}

} // namespace
