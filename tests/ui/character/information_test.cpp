/*
 * Opens the information popup on a built game scene and checks it from outside: the requests it
 * makes on the recording shell, the panel state it leaves on the scene, and the pixels it draws.
 * Open attaches a popup, steps a frame so it can be touched and clears the recorded calls; Press
 * then sends a touch through the engine and steps again; Answers filters what the shell recorded
 * since. Where a button makes the game be left, the test calls touchEvent directly, because
 * another frame would take the scene away. g_pCoreShell is global and one test nulls it, so
 * TearDown points it back at the harness's shell.
 */
#include <gtest/gtest.h>

#include <cstring>
#include <memory>
#include <string>
#include <vector>

#include "base/code_page.h"
#include "core/world/core_shell_ids.h"
#include "platform/engine/button.h"
#include "platform/engine/label.h"
#include "platform/engine/sprite.h"
#include "platform/engine/widget_layer.h"
#include "scene/game_world.h"
#include "support/chat_strip.h"
#include "support/scene_harness.h"
#include "ui/base/panel_tags.h"
#include "ui/character/information.h"

namespace {

using testsupport::SceneHarness;

// Spells a call as the recording shell logs it: name, operation, pointer parameter and int, parted
// by single blanks. The pointer is printed as a decimal number, so a request about a player can be
// compared by the player's address.
std::string Call(const char *pName, int nOper, uintptr_t uParam, int nParam) {
    return std::string(pName) + " " + std::to_string(nOper) + " " + std::to_string(static_cast<long long>(uParam)) +
           " " + std::to_string(nParam);
}

// The record starts zeroed, so copying at most one byte less than the buffer leaves the name
// terminated. The two numbers are only filler: the tests here tell players apart by name and
// address.
KUiPlayerItem Player(const char *pName) {
    KUiPlayerItem p{};
    std::strncpy(p.Name, pName, sizeof(p.Name) - 1);
    p.uId = 4711;
    p.nIndex = 12;
    return p;
}

// The pixels under a node as drawn now (frame pixels are design units here).
std::vector<testsupport::Pixel> PixelsUnder(SceneHarness &h, eng::Node *p) {
    // A frame is drawn first, otherwise a label just added or hidden would not yet show in the
    // pixels that are read.
    h.step();
    // Taking the content box through the world transform covers position, anchor and scale of the
    // node and its parents, so the rectangle is where the node really stands.
    const eng::Rect r =
        p->nodeToWorldTransform().applyToRect(eng::Rect(0, 0, p->contentSize().width, p->contentSize().height));
    return h.engine.readPixels(static_cast<int>(r.minX()), static_cast<int>(r.minY()), static_cast<int>(r.size.width),
                               static_cast<int>(r.size.height));
}

// The label's pixels against those of a label the test paints in its place from a text, with the
// same font, size, box, alignment and colour.
bool PaintedAs(SceneHarness &h, eng::Label *pLabel, const std::string &utf8) {
    // The pixels must be taken before the reference label exists, since both labels share one
    // place and would be drawn over each other.
    const std::vector<testsupport::Pixel> got = PixelsUnder(h, pLabel);
    eng::Label *pRef = eng::Label::create(utf8, pLabel->fontName(), pLabel->fontSize(), pLabel->dimensions(),
                                          pLabel->horizontalAlignment(), pLabel->verticalAlignment());
    pRef->setColor(pLabel->color());
    pRef->setAnchorPoint(pLabel->anchorPoint());
    pRef->setPosition(pLabel->position());
    pRef->setScale(pLabel->scale());
    // With the same parent and z order the reference inherits the same transforms and stands on
    // the same background, so a difference in pixels comes from the text.
    pLabel->parent()->addChild(pRef, pLabel->zOrder());
    // Only one of the two labels may be visible at a time; the original is hidden for the second
    // reading, then shown again so the scene is left as it was found.
    pLabel->setVisible(false);
    const std::vector<testsupport::Pixel> want = PixelsUnder(h, pRef);
    pLabel->setVisible(true);
    pRef->removeFromParent(true);
    // Empty readings count as a failure; otherwise two labels of no size would pass as equal. A
    // differing size is refused first, which also keeps the loop's index valid in both vectors.
    if (got.size() != want.size() || got.empty())
        return false;
    // Alpha is left out of the comparison; red, green and blue must agree exactly, with no
    // tolerance.
    for (size_t i = 0; i < got.size(); ++i)
        if (got[i].r != want[i].r || got[i].g != want[i].g || got[i].b != want[i].b)
            return false;
    return true;
}

class InformationTest : public ::testing::Test {
protected:
    // A fatal failure in here makes the test framework skip the test body, so the tests may use w
    // without checking it. The game scene is asked for only after Build has made it.
    void SetUp() override {
        ASSERT_TRUE(h.ok());
        ASSERT_NE(h.Build(), nullptr);
        w = SceneHarness::game();
        ASSERT_NE(w, nullptr);
    }
    // Runs even if a test stops early at an ASSERT, so a nulled shell pointer cannot reach the
    // next test.
    void TearDown() override { g_pCoreShell = &h.shell; }

    // A popup opened as the main scene opens it.
    KuiInformation *Open(const char *pText, int nKind, const KUiPlayerItem *pPlayer = nullptr) {
        // Tests open several popups in turn under the same tag. Taking the former one away first
        // makes Shown find the new one.
        w->removeChildByTag(GW_TAG_INFORMATION, true);
        KuiInformation *p =
            KuiInformation::create(pText, nKind, pPlayer, w, KuiCallback(&GameWorld::closeInforPadCallback));
        if (p) {
            w->addChild(p, GameWorld::HUD_Z, GW_TAG_INFORMATION);
            // The open flag is set by hand here, as adding the child is a separate step. The tests
            // later read it to see that closing the popup cleared it as well as removing the
            // child.
            w->SetPanelOpen(GW_TAG_INFORMATION, true);
            h.step();
        }
        // Whatever opening made the shell record is dropped, also when no popup was created, so a
        // later comparison sees requests from the button alone.
        h.shell.calls.clear();
        return p;
    }
    // Gives null both when no child has the tag and when that child is of another type, since the
    // cast passes null through.
    KuiInformation *Shown() const { return dynamic_cast<KuiInformation *>(w->childByTag(GW_TAG_INFORMATION)); }
    // The centre of a button in frame pixels from the top left.
    eng::Vec2 TouchPoint(eng::Node *p) const {
        const eng::Vec2 c = p->convertToWorldSpace(eng::Vec2(p->contentSize().width / 2, p->contentSize().height / 2));
        // World y grows upwards and touch pixels grow downwards, so y is flipped: a centre at
        // world y 200 is touched at the frame height minus 200.
        return eng::Vec2(c.x, static_cast<float>(SceneHarness::kHeight) - c.y);
    }
    // The point is worked out before the touch because the answer may remove the popup. After the
    // final step the button, and the popup it belongs to, may be gone, so callers must not use
    // those pointers again.
    void Press(eng::Button *pButton) {
        const eng::Vec2 at = TouchPoint(pButton);
        h.engine.touchBegan(1, at.x, at.y);
        h.engine.touchEnded(1, at.x, at.y);
        h.step();
    }
    // The facade's answers, without the sound of opening.
    std::vector<std::string> Answers() const {
        // Searching backwards from position 0 is a prefix test. Matching calls are kept in order
        // whatever their operation number, so a second, unexpected request makes a comparison fail
        // instead of going unseen.
        std::vector<std::string> out;
        for (const std::string &c : h.shell.calls)
            if (c.rfind("OperationRequest", 0) == 0 || c.rfind("TeamOperation", 0) == 0 ||
                c.rfind("TongOperation", 0) == 0)
                out.push_back(c);
        return out;
    }

    SceneHarness h;
    GameWorld *w = nullptr;
};

TEST_F(InformationTest, TheKindChoosesTheButtonsAndTheirAnswers) {
    const KUiPlayerItem lan = Player("Lan");
    // The player column says whether the request carries the address of the popup's own player
    // record or 0. The accept column is the request's last number, 1 for the accept button and 0
    // for refuse. With a null op the remaining columns are not used.
    struct Row {
        int kind;
        const char *key;
        const char *op; // null: only closes
        int oper;
        bool player;
        int accept;
    } rows[] = {
        {INFORMATION_KIND_REVIVE_HOME, KuiInformation::kAccept, "OperationRequest", CORE_OP_REVIVE, false, 1},
        {INFORMATION_KIND_TEAM_INVITE, KuiInformation::kAccept, "TeamOperation", CORE_TEAM_ANSWER_INVITE, true, 1},
        {INFORMATION_KIND_TEAM_INVITE, KuiInformation::kRefuse, "TeamOperation", CORE_TEAM_ANSWER_INVITE, true, 0},
        {INFORMATION_KIND_TEAM_APPLY, KuiInformation::kAccept, "TeamOperation", CORE_TEAM_ANSWER_APPLY, true, 1},
        {INFORMATION_KIND_FRIEND_REQUEST, KuiInformation::kAccept, "OperationRequest", CORE_OP_FRIEND_REPLY, true, 1},
        {INFORMATION_KIND_FRIEND_REQUEST, KuiInformation::kRefuse, "OperationRequest", CORE_OP_FRIEND_REPLY, true, 0},
        {INFORMATION_KIND_TRADE_INVITE, KuiInformation::kRefuse, "OperationRequest", CORE_OP_TRADE_INVITE_REPLY, true,
         0},
        {INFORMATION_KIND_GAME_INVITE, KuiInformation::kAccept, "OperationRequest", CORE_OP_GAME_INVITE_REPLY, true, 1},
        {INFORMATION_KIND_TONG_APPLY, KuiInformation::kAccept, "TongOperation", CORE_TONG_ACCEPT_MEMBER, true, 1},
        {INFORMATION_KIND_NOTICE, KuiInformation::kAccept, nullptr, 0, false, 0},
        {CAutoReconnect::INFOR_PROGRESS, KuiInformation::kAccept, nullptr, 0, false, 0},
        {CAutoReconnect::INFOR_PROGRESS, KuiInformation::kRefuse, nullptr, 0, false, 0},
        {0, KuiInformation::kAccept, nullptr, 0, false, 0},
        {0, KuiInformation::kRefuse, nullptr, 0, false, 0},
        {7, KuiInformation::kAccept, nullptr, 0, false, 0},
        {7, KuiInformation::kRefuse, nullptr, 0, false, 0},
    };
    for (const Row &r : rows) {
        // A player is passed for each kind, also for those whose request should carry 0. This
        // shows that the 0 for reviving comes from the kind and not from a missing player.
        KuiInformation *p = Open("t", r.kind, &lan);
        ASSERT_NE(p, nullptr) << r.kind;
        EXPECT_EQ(p->kind(), r.kind);
        eng::Button *pButton = p->button(r.key);
        ASSERT_NE(pButton, nullptr) << r.kind << " " << r.key;
        // The address has to be read before the press, because the popup holding the record is
        // removed by its own answer.
        const uintptr_t uPlayer = reinterpret_cast<uintptr_t>(&p->player());
        EXPECT_STREQ(p->player().Name, "Lan");
        // Same name at another address: the popup holds a copy of the record and not the caller's.
        EXPECT_NE(&p->player(), &lan);
        Press(pButton);
        std::vector<std::string> want;
        // For a row without an op the expected list stays empty, so any request at all fails the
        // row. Reviving, for example, expects one entry with parameter 0 and final number 1.
        if (r.op)
            want.push_back(Call(r.op, r.oper, r.player ? uPlayer : 0, r.accept));
        EXPECT_EQ(Answers(), want) << r.kind << " " << r.key;
        EXPECT_EQ(Shown(), nullptr) << r.kind;
        EXPECT_FALSE(w->IsPanelOpen(GW_TAG_INFORMATION)) << r.kind;
    }
}

TEST_F(InformationTest, AcceptedFriendRequestOnlyAnswers) {
    const KUiPlayerItem lan = Player("Lan");
    KuiInformation *p = Open("t", INFORMATION_KIND_FRIEND_REQUEST, &lan);
    ASSERT_NE(p, nullptr);
    // Taking the texts empties the strip, so lines left from building the scene cannot be mistaken
    // for a result of the answer.
    testsupport::TakeStripTexts(w->m_pChatList);
    Press(p->button(KuiInformation::kAccept));
    EXPECT_EQ(Answers().size(), 1u);
    // No addition reported as failed: the scene's chat strip got nothing.
    EXPECT_TRUE(testsupport::TakeStripTexts(w->m_pChatList).empty());
}

TEST_F(InformationTest, ButtonCountsAndCaptions) {
    // The length of captions doubles as the number of buttons expected: one entry means that there
    // is no refuse button.
    struct Row {
        int kind;
        std::vector<std::string> captions; // accept, then refuse
    } rows[] = {
        {INFORMATION_KIND_REVIVE_HOME, {"Về thành dưỡng sức"}},
        {INFORMATION_KIND_FATAL, {"Đồng ý"}},
        {INFORMATION_KIND_NOTICE, {"Đồng ý"}},
        {INFORMATION_KIND_COUNTDOWN, {"Lập tức", "Thoát"}},
        {INFORMATION_KIND_TEAM_INVITE, {"Đồng ý", "Từ chối"}},
        {CAutoReconnect::INFOR_PROGRESS, {"Đồng ý", "Từ chối"}},
    };
    for (const Row &r : rows) {
        // No player is given here, so this also covers a team invitation opened with a null
        // record.
        KuiInformation *p = Open("t", r.kind);
        ASSERT_NE(p, nullptr);
        // This has to stop the test on a mismatch, because the lines below fetch buttons and
        // captions by that count.
        ASSERT_EQ(p->widgets()->children().size(), r.captions.size()) << r.kind;
        EXPECT_EQ(p->button(KuiInformation::kAccept)->titleText(), r.captions[0]);
        // The button carries the popup's kind as its tag, the same for accept and refuse, so the
        // tag alone does not tell the two apart.
        EXPECT_EQ(p->button(KuiInformation::kAccept)->tag(), r.kind);
        if (r.captions.size() > 1) {
            EXPECT_EQ(p->button(KuiInformation::kRefuse)->titleText(), r.captions[1]);
            EXPECT_EQ(p->button(KuiInformation::kRefuse)->tag(), r.kind);
        } else {
            EXPECT_EQ(p->button(KuiInformation::kRefuse), nullptr);
        }
    }
}

TEST_F(InformationTest, CountdownReconnectsOrQuits) {
    // The starting state is checked first; only then does the waiting state after the press prove
    // that the button began the reconnect.
    ASSERT_EQ(w->m_Reconnect.m_nReconnectState, CAutoReconnect::RECONNECT_NONE);
    KuiInformation *p = Open("t", INFORMATION_KIND_COUNTDOWN);
    ASSERT_NE(p, nullptr);
    Press(p->button(KuiInformation::kAccept));
    EXPECT_EQ(w->m_Reconnect.m_nReconnectState, CAutoReconnect::RECONNECT_WAIT);
    EXPECT_FALSE(w->IsLeaving());

    // Refused, the game is left (no frame after it: the scene goes with the next one).
    p = Open("t", INFORMATION_KIND_COUNTDOWN);
    ASSERT_NE(p, nullptr);
    // Ended is handed over without a Began before it. The popup must be gone when the call
    // returns, as no frame is stepped before Shown is read.
    p->touchEvent(p->button(KuiInformation::kRefuse), static_cast<int>(eng::TouchEventType::Ended));
    EXPECT_TRUE(w->IsLeaving());
    EXPECT_EQ(Shown(), nullptr);
}

// This kind has accept as its single button, and pressing it leaves the game, unlike an ordinary
// notice, which merely closes.
TEST_F(InformationTest, FatalNoticeQuits) {
    KuiInformation *p = Open("t", INFORMATION_KIND_FATAL);
    ASSERT_NE(p, nullptr);
    p->touchEvent(p->button(KuiInformation::kAccept), static_cast<int>(eng::TouchEventType::Ended));
    EXPECT_TRUE(w->IsLeaving());
    EXPECT_EQ(Shown(), nullptr);
    EXPECT_FALSE(w->IsPanelOpen(GW_TAG_INFORMATION));
}

TEST_F(InformationTest, DragAndCancelFollowTheTitleColours) {
    const KUiPlayerItem lan = Player("Lan");
    KuiInformation *p = Open("t", INFORMATION_KIND_TEAM_INVITE, &lan);
    ASSERT_NE(p, nullptr);
    eng::Button *pButton = p->button(KuiInformation::kAccept);
    eng::Label *pTitle = pButton->titleRenderer();
    const eng::Vec2 at = TouchPoint(pButton);
    const eng::Color3B kYellow(255, 255, 0), kWhite(255, 255, 255);

    h.engine.touchBegan(1, at.x, at.y);
    EXPECT_EQ(pTitle->color(), kYellow);
    // Touch y grows downwards, so this moves 400 to the right and 300 down, off the button: the
    // title goes back to white while the finger is still held.
    h.engine.touchMoved(1, at.x + 400, at.y + 300);
    EXPECT_EQ(pTitle->color(), kWhite);
    h.engine.touchMoved(1, at.x, at.y);
    // Coming back onto the button sends nothing by itself. The request goes out on release, and
    // exactly once despite the detour.
    EXPECT_TRUE(Answers().empty());
    h.engine.touchEnded(1, at.x, at.y);
    h.step();
    EXPECT_EQ(Answers().size(), 1u);
    EXPECT_EQ(Shown(), nullptr);

    // Cancelled: the title keeps its colour and nothing is sent.
    p = Open("t", INFORMATION_KIND_TEAM_INVITE, &lan);
    ASSERT_NE(p, nullptr);
    pButton = p->button(KuiInformation::kRefuse);
    p->touchEvent(pButton, static_cast<int>(eng::TouchEventType::Began));
    p->touchEvent(pButton, static_cast<int>(eng::TouchEventType::Canceled));
    // Contrast with dragging off: a cancel does not turn the title white again, and the popup
    // stays open for another try.
    EXPECT_EQ(pButton->titleRenderer()->color(), kYellow);
    EXPECT_TRUE(Answers().empty());
    EXPECT_EQ(Shown(), p);
}

TEST_F(InformationTest, WithoutTheFacadeTheButtonsAreDead) {
    const KUiPlayerItem lan = Player("Lan");
    KuiInformation *p = Open("t", INFORMATION_KIND_TEAM_INVITE, &lan);
    ASSERT_NE(p, nullptr);
    eng::Button *pButton = p->button(KuiInformation::kAccept);
    const eng::Color3B before = pButton->titleRenderer()->color();
    // No frame is stepped until the pointer is restored, so the popup's handler alone meets the
    // null shell and not the rest of the scene.
    g_pCoreShell = nullptr;
    p->touchEvent(pButton, static_cast<int>(eng::TouchEventType::Began));
    // The handler gives up at Began already: the title is not lit. Ended then neither closes the
    // popup nor clears its open flag.
    EXPECT_EQ(pButton->titleRenderer()->color(), before);
    p->touchEvent(pButton, static_cast<int>(eng::TouchEventType::Ended));
    g_pCoreShell = &h.shell;
    EXPECT_EQ(Shown(), p);
    EXPECT_TRUE(w->IsPanelOpen(GW_TAG_INFORMATION));
    EXPECT_TRUE(Answers().empty());
}

TEST_F(InformationTest, TheOpenersRecordMayGoAtOnce) {
    auto pRecord = std::make_unique<KUiPlayerItem>(Player("Hoa"));
    std::string text = "Hoa invites you";
    KuiInformation *p = Open(text.c_str(), INFORMATION_KIND_TRADE_INVITE, pRecord.get());
    ASSERT_NE(p, nullptr);
    pRecord.reset();
    // The buffer is overwritten in place with as many letters, so a popup that had kept the
    // pointer would show a row of x instead of the sentence.
    text.assign(text.size(), 'x');
    std::string sent;
    // The name is read while the request is being made. After the press the popup's record is gone
    // and the address must not be followed.
    h.shell.onOperation = [&sent](unsigned int uOper, uintptr_t uParam, intptr_t) {
        if (uOper == CORE_OP_TRADE_INVITE_REPLY)
            sent = reinterpret_cast<const KUiPlayerItem *>(uParam)->Name;
    };
    EXPECT_EQ(p->text(), "Hoa invites you");
    Press(p->button(KuiInformation::kAccept));
    // The hook refers to a local string, while the shell lives on in the fixture after the test
    // body, so the hook is taken off here.
    h.shell.onOperation = nullptr;
    EXPECT_EQ(sent, "Hoa");
}

TEST_F(InformationTest, ItTakesEveryTouch) {
    // Without the popup a tap on the world reaches the facade's selection.
    h.shell.calls.clear();
    // This tap is the control: if it did not reach the world, the empty lists below would prove
    // nothing. Open clears its record before the popup is tested.
    h.engine.touchBegan(1, 900, 100);
    h.engine.touchEnded(1, 900, 100);
    h.step();
    ASSERT_FALSE(h.shell.Named("FindSelectNPC").empty());

    ASSERT_NE(Open("t", INFORMATION_KIND_NOTICE), nullptr);
    // The first point repeats the control tap, the others lie near two corners and below the
    // middle. None of them may close the popup either.
    for (const eng::Vec2 at : {eng::Vec2(900, 100), eng::Vec2(5, 5), eng::Vec2(1275, 715), eng::Vec2(640, 600)}) {
        h.engine.touchBegan(1, at.x, at.y);
        h.engine.touchEnded(1, at.x, at.y);
        h.step();
    }
    EXPECT_TRUE(h.shell.Named("FindSelectNPC").empty());
    EXPECT_TRUE(h.shell.Named("FindSelectObject").empty());
    EXPECT_TRUE(h.shell.Named("GotoWhere").empty());
    EXPECT_NE(Shown(), nullptr);
}

TEST_F(InformationTest, VietnameseTextAndCaptionsShowAsUtf8) {
    // The text is converted at compile time, so the popup is given TCVN3 bytes while the label
    // must come out in UTF-8.
    static constexpr auto kText = g_MakeTcvn("Lan mời bạn gia nhập tổ đội");
    static_assert(kText.exact(), "every letter has a TCVN3 code");
    const KUiPlayerItem lan = Player("Lan");
    KuiInformation *p = Open(kText.c_str(), INFORMATION_KIND_TEAM_INVITE, &lan);
    ASSERT_NE(p, nullptr);
    ASSERT_NE(p->label(), nullptr);
    EXPECT_EQ(p->label()->string(), "Lan mời bạn gia nhập tổ đội");
    // These three bytes are the UTF-8 form of the replacement character U+FFFD, the usual trace of
    // a letter that could not be decoded.
    EXPECT_EQ(p->label()->string().find("\xEF\xBF\xBD"), std::string::npos);
    EXPECT_EQ(p->label()->color(), eng::Color3B(255, 255, 0));
    EXPECT_TRUE(PaintedAs(h, p->label(), "Lan mời bạn gia nhập tổ đội"));
    // The counter-test: without its marks the text must paint differently. This shows that the
    // comparison is fine enough to notice a lost accent.
    EXPECT_FALSE(PaintedAs(h, p->label(), "Lan moi ban gia nhap to doi"));

    eng::Label *pAgree = p->button(KuiInformation::kAccept)->titleRenderer();
    eng::Label *pRefuse = p->button(KuiInformation::kRefuse)->titleRenderer();
    EXPECT_EQ(pAgree->string(), "Đồng ý");
    EXPECT_EQ(pRefuse->string(), "Từ chối");
    EXPECT_TRUE(PaintedAs(h, pAgree, "Đồng ý"));
    EXPECT_FALSE(PaintedAs(h, pAgree, "Dong y"));
    EXPECT_TRUE(PaintedAs(h, pRefuse, "Từ chối"));
    EXPECT_FALSE(PaintedAs(h, pRefuse, "Tu choi"));
}

// Stands outside the fixture because the asset has to be left out before Build, and the fixture's
// SetUp would already have built the scene.
TEST(InformationMissing, NoBackgroundNoPopup) {
    SceneHarness h;
    ASSERT_TRUE(h.ok());
    // The set of omitted assets is keyed by GBK names, so the UTF-8 path is converted first.
    h.omitAssets.insert(utf2gbk(KuiInformation::kBackground));
    ASSERT_NE(h.Build(), nullptr);
    // A popup that cannot load its background is reported as null and not as an empty node, which
    // is why Open tests the pointer before adding it.
    EXPECT_EQ(KuiInformation::create("t", INFORMATION_KIND_NOTICE, nullptr, nullptr, nullptr), nullptr);
}

} // namespace
