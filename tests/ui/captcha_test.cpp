/*
 * Plays uiCaptcha in a scene with simulated touches, stepped time and direct calls, and judges it
 * by its public state and by the result reports that reach a test game server. The fixture writes
 * the picture file, connects the game link and starts an empty scene; Open then adds a captcha
 * whose clock seed is fixed. DropAt drags the piece, and Results collects the reports sent so far.
 * A finished captcha leaves the scene, so a test that still reads it afterwards has to retain it
 * first. The last test works without the fixture and compares rendered pixels.
 */
#include <gtest/gtest.h>

#include <cmath>
#include <cstring>
#include <string>
#include <vector>

#include "core/world/client_protocol.h"
#include "net/client_commands.h"
#include "platform/engine/label.h"
#include "platform/engine/sprite.h"
#include "platform/engine/texture.h"
#include "platform/engine/time_of_day.h"
#include "support/dialog_layouts.h"
#include "support/game_test.h"
#include "support/gamedata_writer.h"
#include "support/log_capture.h"
#include "support/scene_servers.h"
#include "support/touches.h"
#include "ui/base/captcha.h"
#include "ui/base/game_globals.h"

namespace {

using eng::TouchPhase;

// The captcha seeds its generator with the wall clock's seconds at creation: a clock of the test's
// own makes its placings repeatable.
uiCaptcha *CreateAt(int64_t nSeconds, int nDecoys) {
    // Static because the lambda below captures nothing, and because the value must outlive this
    // call. The source counts milliseconds, so 12345 seconds are stored as 12345000. It is
    // replaced by nullptr right after create, so the fixed time covers the creation alone.
    static int64_t s_nMs;
    s_nMs = nSeconds * 1000;
    eng::setTimeOfDaySource([] { return s_nMs; });
    uiCaptcha *p = uiCaptcha::create(nDecoys);
    eng::setTimeOfDaySource(nullptr);
    return p;
}

// Built on the first call and then shared by the tests, so the large buffer is generated once per
// run.
const std::vector<unsigned char> &Gamedata() {
    static const std::vector<unsigned char> s_file = testsupport::BuildGamedata(320, 240);
    return s_file;
}

class CaptchaTest : public testsupport::GameTest {
protected:
    void SetUp() override {
        GameTest::SetUp();
        ASSERT_TRUE(WriteLayouts(testsupport::DialogLayouts()));
        ASSERT_EQ(Gamedata().size(), 8976092u);
        ASSERT_TRUE(testsupport::WriteFile(dir.file("gamedata.dat"), Gamedata()));
        // visibleSize is a global that bounds where the squares may be placed. It is set before a
        // captcha is created, and TearDown puts it back so that the next test does not inherit 320
        // x 240.
        visibleSize = eng::Size(320, 240);
        ASSERT_TRUE(net.ConnectGame());
        scene = eng::Scene::create();
        h.director().runWithScene(scene);
        h.step();
    }
    void TearDown() override {
        visibleSize = eng::Size();
        GameTest::TearDown();
    }
    // The scene holds the captcha once it is added. The returned pointer is good until the captcha
    // finishes, unless the caller retains it.
    uiCaptcha *Open(int decoys = 3, int picture = 5) {
        uiCaptcha *p = CreateAt(12345, decoys);
        p->setPictureByID(picture);
        scene->addChild(p);
        h.step();
        return p;
    }
    // The reports the game server received since the last clear, in order (1 success, 0 failure):
    // every frame up to a ride command sent after them.
    std::vector<int> Results() {
        // The ride command is an end marker: frames arrive in order, so once it is read, every
        // report sent before it has been read too. Without it the loop could not tell "no report"
        // from "not arrived yet".
        SendClientCmdRide();
        testsupport::Bytes b;
        while (net.game.nextPayload(b) && b != testsupport::Bytes{C2S_RIDE}) {
            C2S_NOTIFY_SYNC msg{};
            // The size is compared first, so the two byte reads are in range and the copy below
            // fills exactly one message. Frames of other kinds are skipped.
            if (b.size() == sizeof(msg) && b[0] == C2S_NOTIFY && b[1] == CLIENT_NOTIFY_CAPTCHA_RESULT) {
                std::memcpy(&msg, b.data(), sizeof(msg));
                const int value = msg.nValue; // a packed field: copied out, never bound by reference
                m_results.push_back(value);
            }
        }
        // Returns the whole list collected since ClearResults, not just the newest reports, so a
        // second call repeats the earlier ones.
        return m_results;
    }
    // Results runs first to drain reports still waiting on the connection; otherwise they would
    // turn up in the next test case's list.
    void ClearResults() {
        Results();
        m_results.clear();
    }
    // Grabs the piece at its centre and lets go where its corner lands at (x, y).
    void DropAt(uiCaptcha *p, float x, float y) {
        // The position is the piece's lower left corner and 40 is half its side of 80. For a piece
        // at (20, 120) dropped at (100, 60), the touches are (60, 160), (100, 130) and (140, 100).
        const eng::Vec2 at = p->piece()->position();
        testsupport::TouchAt(TouchPhase::Began, at.x + 40, at.y + 40);
        testsupport::TouchAt(TouchPhase::Moved, (at.x + x) / 2 + 40, (at.y + y) / 2 + 40);
        testsupport::TouchAt(TouchPhase::Ended, x + 40, y + 40);
    }

    testsupport::SceneConnections net;
    eng::Scene *scene = nullptr;
    std::vector<int> m_results;
};

TEST_F(CaptchaTest, DropCountsWithinFivePoints) {
    // Touches pass through frame pixels (5 design units each here), so the boundary is checked on
    // the piece's place and the drops below go by whole touches.
    uiCaptcha *p = Open();
    const eng::Vec2 t = p->targetPoint();
    // The limit is inclusive: (3, 4) and (5, 0) both lie exactly 5 away and count, while 5.1 along
    // either axis does not.
    struct Case {
        float dx, dy;
        bool on;
    } cases[] = {{3, 4, true}, {-3, -4, true}, {5, 0, true}, {5.1f, 0, false}, {0, -5.1f, false}, {0, 0, true}};
    for (const Case &c : cases) {
        p->piece()->setPosition(eng::Vec2(t.x + c.dx, t.y + c.dy));
        EXPECT_EQ(p->checkCaptcha(), c.on) << c.dx << "," << c.dy;
    }
}

TEST_F(CaptchaTest, DropsOnAndOffTarget) {
    struct Case {
        const char *name;
        float dx, dy;
        std::vector<int> results;
    } cases[] = {{"on the point", 0, 0, {1}}, {"10 away", 10, 0, {0}}, {"far away", -15, 40, {0}}};
    // Without setMaxStep one drop settles the captcha, right or wrong, and removes it from the
    // scene. Each case therefore clears the old reports and opens a new one.
    for (const Case &c : cases) {
        SCOPED_TRACE(c.name);
        ClearResults();
        uiCaptcha *p = Open();
        EXPECT_TRUE(uiCaptcha::validateHoldPosition(p->targetPoint(), eng::Vec2(20, 120)));
        const eng::Vec2 t = p->targetPoint();
        DropAt(p, t.x + c.dx, t.y + c.dy);
        EXPECT_EQ(Results(), c.results);
        EXPECT_EQ(scene->childCount(), 0u);
    }
}

TEST_F(CaptchaTest, TouchBeginningOffThePieceDoesNotDrag) {
    uiCaptcha *p = Open();
    const eng::Vec2 at = p->piece()->position();
    // The drag has to begin on the piece. Moving onto it later with the finger already down does
    // not pick it up, and letting go there is not a drop, so nothing is reported.
    testsupport::TouchAt(TouchPhase::Began, 300, 10);
    testsupport::TouchAt(TouchPhase::Moved, at.x + 40, at.y + 40);
    EXPECT_FALSE(p->isDragging());
    testsupport::TouchAt(TouchPhase::Ended, at.x + 40, at.y + 40);
    EXPECT_EQ(p->piece()->position(), at);
    EXPECT_TRUE(Results().empty());
    EXPECT_EQ(p->parent(), scene);
    // Borders count as inside.
    testsupport::TouchAt(TouchPhase::Began, at.x + 80, at.y);
    // (80, 0) from the corner is the piece's lower right corner, the outermost point that still
    // grabs it.
    EXPECT_TRUE(p->isDragging());
    // A cancelled touch is not judged as a drop, so no failure is reported.
    testsupport::TouchAt(TouchPhase::Cancelled, at.x + 80, at.y);
    EXPECT_TRUE(Results().empty());
}

TEST_F(CaptchaTest, StepsCountDownToSuccess) {
    uiCaptcha *p = Open();
    p->retain(); // the last drop removes it
    p->setMaxStep(3);
    EXPECT_EQ(p->stepsLabel()->string(), "(3)");
    // A right drop that is not the last takes one step off and sets a new target, so targetPoint
    // is read again for every drop. The report goes out with the last step alone.
    for (const char *expected : {"(2)", "(1)"}) {
        DropAt(p, p->targetPoint().x, p->targetPoint().y);
        EXPECT_EQ(p->stepsLabel()->string(), expected);
        EXPECT_EQ(p->parent(), scene);
    }
    EXPECT_TRUE(Results().empty());
    DropAt(p, p->targetPoint().x, p->targetPoint().y);
    EXPECT_EQ(Results(), std::vector<int>{1});
    EXPECT_EQ(p->parent(), nullptr);
    p->release();
}

TEST_F(CaptchaTest, NewTargetsKeepAwayFromTheDrop) {
    uiCaptcha *p = Open();
    // More steps than the loop has drops, so the captcha stays open throughout.
    p->setMaxStep(1000);
    for (int i = 0; i < 100; ++i) {
        const eng::Vec2 drop = p->targetPoint();
        DropAt(p, drop.x, drop.y);
        ASSERT_EQ(p->parent(), scene) << i;
        EXPECT_TRUE(uiCaptcha::validateHoldPosition(p->targetPoint(), drop)) << i;
        const eng::Vec2 t = p->targetPoint();
        // The ranges leave a margin of 20 around a square of 80: 320 - 80 - 20 = 220 and 240 - 80
        // - 20 = 140.
        EXPECT_TRUE(t.x >= 20 && t.x < 220 && t.y >= 20 && t.y < 140) << t.x << "," << t.y;
        // The piece shows the picture under the target square.
        EXPECT_EQ(p->piece()->texture(), p->picture()->texture());
        const eng::Rect r = p->piece()->textureRect();
        // Positions count from the bottom and texture rows from the top, so y is flipped: a target
        // at y = 20 shows the picture from row 240 - 80 - 20 = 140.
        EXPECT_EQ(r.origin, eng::Vec2(t.x, 240 - 80 - t.y));
        EXPECT_EQ(r.size, eng::Size(80, 80));
    }
    EXPECT_TRUE(Results().empty());
}

TEST_F(CaptchaTest, PictureNumbers) {
    uiCaptcha *p = CreateAt(7, 0);
    // The picture number is the ID plus one. The IDs in the loop below lie outside the accepted
    // range and must still end in a loaded picture numbered 1 to 28; each is tried five times in
    // case the choice varies.
    p->setPictureByID(26);
    EXPECT_EQ(p->pictureNumber(), 27);
    p->setPictureByID(0);
    EXPECT_EQ(p->pictureNumber(), 1);
    for (int id : {27, -1, 1000, INT32_MIN}) {
        for (int i = 0; i < 5; ++i) {
            p->setPictureByID(id);
            EXPECT_GE(p->pictureNumber(), 1) << id;
            EXPECT_LE(p->pictureNumber(), 28) << id;
            EXPECT_NE(p->picture()->texture(), nullptr);
        }
    }
}

TEST_F(CaptchaTest, PopCounterCountsDownThenFails) {
    uiCaptcha *p = Open();
    p->retain();
    p->setMaxStep(3);
    const float stepsY = p->stepsLabel()->position().y;
    int counter = 3;
    for (const char *expected : {"(2)", "(1)"}) {
        // The counter belongs to the caller and is lowered through the pointer, 3 to 2 to 1, with
        // the label following it. The call that finds it at 1 fails the captcha.
        p->onPopCall(nullptr, &counter);
        EXPECT_EQ(p->stepsLabel()->string(), expected);
        EXPECT_EQ(p->parent(), scene);
    }
    EXPECT_EQ(counter, 1);
    EXPECT_TRUE(Results().empty());
    // Hidden on purpose, so that finding it visible below proves the failing call showed it again.
    p->countdownLabel()->setVisible(false);
    p->onPopCall(nullptr, &counter);
    EXPECT_EQ(p->stepsLabel()->string(), "(3)");
    EXPECT_EQ(p->stepsLabel()->position().y, stepsY);
    // x from the prompt's and the "I" keys: prompt x + width / 2 + 6.
    eng::Label *prompt = nullptr;
    // The prompt has no accessor, so it is found as the label that is neither of the two known
    // ones.
    for (eng::Node *n : p->children())
        if (auto *l = dynamic_cast<eng::Label *>(n); l && l != p->stepsLabel() && l != p->countdownLabel())
            prompt = l;
    ASSERT_NE(prompt, nullptr);
    EXPECT_FLOAT_EQ(p->stepsLabel()->position().x,
                    prompt->position().x + static_cast<float>(KuiLayout::Div(prompt->contentSize().width, 2)) + 6);
    EXPECT_TRUE(p->countdownLabel()->isVisible());
    EXPECT_EQ(Results(), std::vector<int>{0});
    EXPECT_EQ(p->parent(), nullptr);
    p->release();
}

TEST_F(CaptchaTest, TenSecondsWithoutDropFail) {
    uiCaptcha *p = Open();
    p->retain();
    EXPECT_EQ(p->countdownLabel()->string(), "10");
    for (int k = 1; k < 10; ++k) {
        // One step of one second: after k steps the label reads 10 - k, and the tenth step fails
        // the captcha and reports 0.
        h.step(1, 1.0);
        EXPECT_EQ(p->countdownLabel()->string(), std::to_string(10 - k));
        EXPECT_EQ(p->parent(), scene);
    }
    h.step(1, 1.0);
    EXPECT_EQ(p->parent(), nullptr);
    EXPECT_EQ(Results(), std::vector<int>{0});
    p->release();
}

TEST_F(CaptchaTest, ShortPicturesFileGivesNoPicture) {
    ASSERT_TRUE(testsupport::WriteFile(dir.file("gamedata.dat"), testsupport::BuildGamedata(320, 240, 4000000)));
    testsupport::LogCapture logs;
    uiCaptcha *p = uiCaptcha::create(2);
    // ID 11 is picture 12, the last one this smaller file still gives; ID 12 below is picture 13
    // and does not decode.
    p->setPictureByID(11);
    ASSERT_NE(p->picture()->texture(), nullptr);
    EXPECT_EQ(p->pictureNumber(), 12);
    EXPECT_EQ(logs.count("does not decode"), 0u);
    uiCaptcha *q = uiCaptcha::create(2);
    q->setPictureByID(12);
    EXPECT_EQ(q->picture()->texture(), nullptr);
    EXPECT_EQ(q->piece()->texture(), nullptr);
    // One failed load logs one line, although both the picture and the piece stay without a
    // texture.
    EXPECT_EQ(logs.count("does not decode"), 1u);
    // The squares are still placed.
    EXPECT_TRUE(uiCaptcha::validateHoldPosition(q->targetPoint(), eng::Vec2(20, 120)));
    q->setPicture("missing.png");
    EXPECT_EQ(q->picture()->texture(), nullptr);
}

TEST_F(CaptchaTest, SmallAreaPlacesAtTheMargin) {
    // No room is left for a square: 100 - 80 - 20 = 0 is below the margin of 20. The target and
    // the decoys then all fall back to (20, 20), even though they overlap.
    visibleSize = eng::Size(100, 100);
    uiCaptcha *p = uiCaptcha::create(3);
    p->setPictureByID(3);
    EXPECT_EQ(p->target()->position(), eng::Vec2(20, 20));
    for (eng::Sprite *d : p->decoys())
        EXPECT_EQ(d->position(), eng::Vec2(20, 20));
}

} // namespace

namespace {

// At one frame pixel per point, the piece's pixels are those of the picture under the target.
TEST(CaptchaPixels, PieceShowsThePictureUnderTheTarget) {
    testsupport::EngineHarness h(320, 240, 320, 240);
    ASSERT_TRUE(h.ok());
    testsupport::TempDir dir;
    testsupport::UseDataRoot(dir.path());
    ASSERT_TRUE(testsupport::WriteLayoutFiles(dir.path(), testsupport::DialogLayouts()));
    ASSERT_TRUE(testsupport::WriteFile(dir.file("gamedata.dat"), Gamedata()));
    visibleSize = eng::Size(320, 240);
    {
        eng::Scene *scene = eng::Scene::create();
        // No decoys, since one lying over the target would change the pixels read there.
        uiCaptcha *p = CreateAt(99, 0);
        p->setPictureByID(4);
        scene->addChild(p);
        h.director().runWithScene(scene);
        // Only the picture and the piece: the labels may lie over the target.
        for (eng::Node *child : p->children())
            child->setVisible(child == p->picture() || child == p->piece());
        h.step();
        const eng::Vec2 t = p->targetPoint();
        const eng::Vec2 at = p->piece()->position();
        std::vector<testsupport::Pixel> piece = h.readPixels(static_cast<int>(at.x), static_cast<int>(at.y), 80, 80);
        std::vector<testsupport::Pixel> under = h.readPixels(static_cast<int>(t.x), static_cast<int>(t.y), 80, 80);
        ASSERT_EQ(piece.size(), under.size());
        int differ = 0;
        for (size_t i = 0; i < piece.size(); ++i)
            differ += piece[i].r != under[i].r || piece[i].g != under[i].g || piece[i].b != under[i].b;
        EXPECT_EQ(differ, 0);
        // And they are the picture's own pixels: picture 5's texel at the target's top-left.
        const testsupport::Picture pic = testsupport::GamedataPicture(5, 320, 240);
        // The target's top row is t.y + 79 from the bottom, which is 240 - 1 - (t.y + 79) from the
        // top. With t.y = 20 that is row 140, the same as the texture rectangle's origin.
        const int tx = static_cast<int>(t.x), ty = 240 - 1 - static_cast<int>(t.y) - 79;
        const unsigned char *px = &pic.rgba[(static_cast<size_t>(ty) * 320 + tx) * 4];
        // The pixels read back start with the bottom row, so the top left one is the first of the
        // last row, index 79 * 80 = 6320.
        const testsupport::Pixel got = piece[0 * 80 + 0 + 79 * 80];
        EXPECT_EQ(got.r, px[0]);
        EXPECT_EQ(got.g, px[1]);
        EXPECT_EQ(got.b, px[2]);
    }
    // This test has no fixture to clean up after it, so the global size, the layouts and the data
    // root are put back here for the tests that follow.
    visibleSize = eng::Size();
    KuiLayout::Reload();
    testsupport::ClearDataRoot();
}

} // namespace
