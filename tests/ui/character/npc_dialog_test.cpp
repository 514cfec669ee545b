// The NPC question and speech dialogs on the main scene, with the recording facade.
#include <gtest/gtest.h>

#include <algorithm>
#include <array>
#include <cstring>
#include <string>
#include <vector>

#include "base/code_page.h"
#include "base/encode_text.h"
#include "core/npc/npc.h"
#include "core/npc/npc_res.h"
#include "core/npc/npc_res_list.h"
#include "core/player/player.h"
#include "core/player/script_action.h"
#include "core/world/core_shell_ids.h"
#include "net/client_commands_trace.h"
#include "platform/engine/label.h"
#include "platform/engine/list_view.h"
#include "platform/engine/rich_text.h"
#include "platform/engine/sprite.h"
#include "support/main_scene_layout.h"
#include "support/scene_harness.h"
#include "support/touches.h"
#include "ui/base/dialog_callback.h"
#include "ui/base/panel_tags.h"
#include "ui/base/sprite_viewer.h"
#include "ui/character/npc_dialog.h"

namespace {

using eng::TouchPhase;
using testsupport::SceneHarness;

// A question record as the core allocates it: room for max(count, 1) answers.
class Question {
public:
    Question(const std::string &text, const std::vector<std::string> &answers) {
        const size_t n = answers.empty() ? 1 : answers.size();
        // The record type already holds one answer, so only the further ones add to its size: four
        // answers need three more, none or one needs nothing extra. The zero fill terminates the
        // copied strings and lets two records built from the same input be compared byte by byte.
        m_Bytes.assign(sizeof(KUiQuestionAndAnswer) + (n - 1) * sizeof(KUiAnswer), 0);
        KUiQuestionAndAnswer *q = get();
        // At most one byte less than the buffer is copied, leaving a zero at the end. The lengths
        // stored are counted in bytes.
        std::memcpy(q->Question, text.data(), std::min(text.size(), sizeof(q->Question) - 1));
        q->QuestionLen = static_cast<int>(text.size());
        q->AnswerCount = static_cast<int>(answers.size());
        for (size_t i = 0; i < answers.size(); ++i) {
            std::strncpy(q->Answer[i].AnswerText, answers[i].c_str(), sizeof(q->Answer[i].AnswerText) - 1);
            q->Answer[i].AnswerLen = static_cast<int>(answers[i].size());
        }
    }
    // Points into this object's own bytes, which are not resized after the constructor, so the
    // pointer stays good as long as the Question lives.
    KUiQuestionAndAnswer *get() { return reinterpret_cast<KUiQuestionAndAnswer *>(m_Bytes.data()); }
    const std::vector<char> &bytes() const { return m_Bytes; }

private:
    std::vector<char> m_Bytes;
};

KUiInformationParam Record(const std::string &text, int bEnd) {
    KUiInformationParam r{};
    // Copies by length and not up to the first zero byte, so text that went through the encoder
    // arrives whole. The zeroed record supplies the terminator.
    std::memcpy(r.sInformation, text.data(), std::min(text.size(), sizeof(r.sInformation) - 1));
    r.nInforLen = static_cast<uint16_t>(text.size());
    // This flag marks a record as one that ends the talk; the speech tests show that the flag of
    // the last record decides whether a reply is sent.
    r.bNeedConfirmNewLine = bEnd;
    return r;
}

// The pixels under a label as drawn now (frame pixels are design units here).
std::vector<testsupport::Pixel> PixelsUnder(SceneHarness &h, eng::Node *pLabel) {
    // Stepping first brings the latest changes of visibility and text onto the frame before it is
    // read.
    h.step();
    const eng::Rect r = pLabel->nodeToWorldTransform().applyToRect(
        eng::Rect(0, 0, pLabel->contentSize().width, pLabel->contentSize().height));
    return h.engine.readPixels(static_cast<int>(r.minX()), static_cast<int>(r.minY()), static_cast<int>(r.size.width),
                               static_cast<int>(r.size.height));
}

// The label's pixels against those of a label the test paints in its place from a text, with the
// same font, size, box, alignment and colour.
bool PaintedAs(SceneHarness &h, eng::Label *pLabel, const std::string &utf8) {
    const std::vector<testsupport::Pixel> got = PixelsUnder(h, pLabel);
    // The font is the dialog's constant and not the label's own, so a label set in another font
    // fails too. The label's own scale is not carried over, so labels compared here must be
    // unscaled themselves; scaling of a parent applies to both.
    eng::Label *pRef = eng::Label::create(utf8, KuiDialog::kFont, pLabel->fontSize(), pLabel->dimensions(),
                                          pLabel->horizontalAlignment(), pLabel->verticalAlignment());
    pRef->setColor(pLabel->color());
    pRef->setAnchorPoint(pLabel->anchorPoint());
    pRef->setPosition(pLabel->position());
    pLabel->parent()->addChild(pRef, pLabel->zOrder());
    // The original was read before the reference was added and is hidden for the second reading,
    // so each reading holds one label only.
    pLabel->setVisible(false);
    const std::vector<testsupport::Pixel> want = PixelsUnder(h, pRef);
    pLabel->setVisible(true);
    pRef->removeFromParent(true);
    // No pixels at all is a failure and not a match, and unequal sizes end the comparison before
    // the loop indexes both vectors.
    if (got.size() != want.size() || got.empty())
        return false;
    for (size_t i = 0; i < got.size(); ++i)
        if (got[i].r != want[i].r || got[i].g != want[i].g || got[i].b != want[i].b)
            return false;
    return true;
}

// Looks at direct children only, in child order. An answer's caption hangs under its button
// sprite, so asking the background for labels yields the question label without the captions.
template <class T> std::vector<T *> ChildrenOf(eng::Node *p) {
    std::vector<T *> out;
    for (eng::Node *c : p->children())
        if (T *t = dynamic_cast<T *>(c))
            out.push_back(t);
    return out;
}

class NpcDialogTest : public ::testing::Test {
public:
    SceneHarness h;
    GameWorld *w = nullptr;

    // The dialog flags and the talk partner are globals shared by all tests in the process, so
    // they are zeroed here and again in TearDown. The calls recorded while the scene was built are
    // dropped last.
    void SetUp() override {
        ASSERT_TRUE(h.ok());
        ASSERT_NE(h.Build(), nullptr);
        w = SceneHarness::game();
        ASSERT_NE(w, nullptr);
        g_bUISelIntelActiveWithServer = g_bUISelLastSelCount = g_bUISpeakActiveWithServer = 0;
        Player[CLIENT_PLAYER_INDEX].m_nTalkNpc = 0;
        h.shell.calls.clear();
    }
    void TearDown() override {
        g_bUISelIntelActiveWithServer = g_bUISelLastSelCount = g_bUISpeakActiveWithServer = 0;
        Player[CLIENT_PLAYER_INDEX].m_nTalkNpc = 0;
    }
    KuiDialog *Dialog() const { return dynamic_cast<KuiDialog *>(w->childByTag(GW_TAG_NPC_DIALOG)); }
    KuiDialog2 *Speech() const { return dynamic_cast<KuiDialog2 *>(w->childByTag(GW_TAG_DIALOG2)); }
    // The record dies when this returns, so all later use of the dialog relies on what the dialog
    // took from it. Opening again replaces the dialog before, and pointers to that one are stale
    // unless it was retained.
    KuiDialog *Open(const std::string &text, const std::vector<std::string> &answers) {
        Question q(text, answers);
        w->CreatDialog(q.get());
        h.step();
        return Dialog();
    }
    // The world centre of answer i as drawn.
    eng::Vec2 Centre(KuiDialog *d, int i) const {
        // Goes through the button's transform at the time of the call, so scaling or moving the
        // background is included. The result is a world point, which the touch helpers used here
        // take without flipping y.
        eng::Sprite *b = d->answerButton(i);
        const eng::Size s = b->contentSize();
        return b->convertToWorldSpace(eng::Vec2(s.width / 2, s.height / 2));
    }
    std::vector<std::string> Operations() const {
        std::vector<std::string> out;
        // Sound requests are dropped, since lighting and choosing may play sounds. The blank after
        // the number matters: if the sound operation were 5, a prefix without it would also drop
        // operation 57.
        for (const std::string &c : h.shell.calls)
            if (c.rfind("OperationRequest", 0) == 0 &&
                c.rfind("OperationRequest " + std::to_string(CORE_OP_PLAY_SOUND) + " ", 0) != 0)
                out.push_back(c);
        return out;
    }
    // The middle number is 0 because the dialogs pass no pointer with their requests; the last one
    // is the answer's index.
    static std::string Op(int nOp, int nParam) {
        return "OperationRequest " + std::to_string(nOp) + " 0 " + std::to_string(nParam);
    }
};

TEST_F(NpcDialogTest, PictureTagAndQuestionForms) {
    // Template 3's row is row 5 of the NPC table (a header line, then one row per template).
    h.world.SetTemplates({{"Name", "NpcResType"}, {"a", ""}, {"b", ""}, {"c", ""}, {"d", "enemy003"}});
    char szEnemy[KuiShowSprite::PATH_SIZE] = {};
    // The expected path comes from the same lookup the game uses, for the resource named in the
    // row of template 3.
    KNpcRes::GetNormalNpcActionSpr("enemy003", 0, szEnemy, sizeof szEnemy, &g_NpcResList);
    char szTarget[KuiShowSprite::PATH_SIZE] = {};
    // With nobody being talked to, the placeholder itself is looked up as a resource name, so this
    // is the path expected when the talk partner is 0.
    KNpcRes::GetNormalNpcActionSpr("<targetnpc>", 0, szTarget, sizeof szTarget, &g_NpcResList);
    const std::string longName(300, 'n');

    struct Case {
        std::string text;
        int nTalkNpc;
        const char *pSpritePlace; // null: no picture
        std::string path;
        std::string label; // the plain label's text (UTF-8)
    };
    // Three ways to get no picture: a tag never closed and a tag after a leading blank stay in the
    // text as they are, while a closed tag with a name of 300 letters is cut from the text
    // although no picture comes of it.
    const std::vector<Case> cases = {
        {g_Utf8ToTcvn("[img=\\spr\\npc\\a.spr]Chào"), 0, "KuiDialog.Generated.D", "\\spr\\npc\\a.spr", "Chào"},
        {g_Utf8ToTcvn("[img=<targetnpc>]Hỏi"), 7, "KuiDialog.Generated.C", szEnemy, "Hỏi"},
        {g_Utf8ToTcvn("[img=<targetnpc>]Hỏi"), 0, "KuiDialog.Generated.C", szTarget, "Hỏi"},
        {"[img=abc", 0, nullptr, "", "[img=abc"},
        {" [img=x]Q", 0, nullptr, "", " [img=x]Q"},
        {"[img=" + longName + "]Q", 0, nullptr, "", "Q"},
    };
    // Links the talk partner to the table: NPC 7 has template 3, counted from 0, which is the row
    // named d with enemy003. The second case takes this way, the third has no partner.
    Npc[7].m_TemplateIndex = 3;
    for (const Case &c : cases) {
        SCOPED_TRACE(c.text);
        Player[CLIENT_PLAYER_INDEX].m_nTalkNpc = c.nTalkNpc;
        KuiDialog *d = Open(c.text, {"A"});
        ASSERT_NE(d, nullptr);
        auto sprites = ChildrenOf<KuiShowSprite>(d->background());
        if (!c.pSpritePlace) {
            EXPECT_TRUE(sprites.empty());
        } else {
            ASSERT_EQ(sprites.size(), 1u);
            const float x = static_cast<float>(KuiLayout::Float(kPanelsLayoutFile, c.pSpritePlace, "A"));
            const float y = static_cast<float>(KuiLayout::Float(kPanelsLayoutFile, c.pSpritePlace, "B"));
            EXPECT_EQ(sprites[0]->position(), eng::Vec2(x, y));
            EXPECT_STREQ(sprites[0]->path(), c.path.c_str());
        }
        auto labels = ChildrenOf<eng::Label>(d->background());
        // The answer A has a label as well, but one level deeper, so exactly one is expected here.
        ASSERT_EQ(labels.size(), 1u);
        EXPECT_EQ(labels[0]->string(), c.label);
        // The question has one place beside a picture and another without. The 300-letter name
        // must use the second, as its picture never appears.
        const char *pPlace = c.pSpritePlace ? "KuiDialog.Generated.E" : "KuiDialog.Generated.F";
        EXPECT_EQ(labels[0]->position(),
                  eng::Vec2(static_cast<float>(KuiLayout::Float(kPanelsLayoutFile, pPlace, "A")),
                            static_cast<float>(KuiLayout::Float(kPanelsLayoutFile, pPlace, "B"))));
    }
    // The picture of a sprite path plays its frames in a loop.
    KuiDialog *d = Open("[img=\\spr\\npc\\a.spr]Q", {"A"});
    // Fetching with at throws if there is no picture, where plain indexing would read past an
    // empty vector.
    KuiShowSprite *pPicture = ChildrenOf<KuiShowSprite>(d->background()).at(0);
    EXPECT_EQ(pPicture->frameCount(), 2);
    for (int i = 0; i < 40; ++i)
        h.step(1, 50000);
    // A frame must still be on show after the 40 steps, so the picture does not vanish when its
    // two frames have been played.
    EXPECT_NE(pPicture->frameSprite(), nullptr);

    // '#' asks for the rich form: a list holding one item, no plain label.
    d = Open(g_Utf8ToTcvn("#<c=Red>Nguy hiểm<c> lắm"), {"A"});
    EXPECT_TRUE(ChildrenOf<eng::Label>(d->background()).empty());
    eng::RichText *pRich = nullptr;
    // The rich text lies somewhere inside the list, at a depth the test does not want to depend
    // on, so the tree is searched with a stack until the first one turns up.
    std::vector<eng::Node *> todo{d->background()};
    while (!todo.empty() && !pRich) {
        eng::Node *n = todo.back();
        todo.pop_back();
        pRich = dynamic_cast<eng::RichText *>(n);
        for (eng::Node *c : n->children())
            todo.push_back(c);
    }
    ASSERT_NE(pRich, nullptr);
    EXPECT_EQ(pRich->tag(), KuiDialog::TAG_ITEM_TEXT);
    std::string red;
    std::vector<eng::Node *> walk{pRich};
    // Collects only what is pure red. The words after the closing colour tag must not be in it,
    // which shows that the colour ends where the tag does. Later siblings are visited first, so a
    // red run split over several labels would be joined back to front.
    while (!walk.empty()) {
        eng::Node *n = walk.back();
        walk.pop_back();
        if (auto *l = dynamic_cast<eng::Label *>(n))
            if (l->color() == eng::Color3B(255, 0, 0))
                red += l->string();
        for (eng::Node *c : n->children())
            walk.push_back(c);
    }
    EXPECT_EQ(red, "Nguy hiểm");
    w->CreatDialog(nullptr);
    // The NPC table is global and TearDown does not reset it, so the template is put back here.
    Npc[7].m_TemplateIndex = 0;
}

TEST_F(NpcDialogTest, AnswerChosenByPressAndReleaseOnIt) {
    g_bUISelLastSelCount = 4;
    KuiDialog *d = Open("Q", {"A0", "A1", "A2", "A3"});
    ASSERT_NE(d, nullptr);
    // An open dialog counts as one modal on the scene; the test later expects the count to return
    // to 0 with the answer.
    EXPECT_EQ(w->m_nModalCount, 1);
    EXPECT_EQ(d->answerCount(), 4);
    // Both points are taken while the dialog stands, so they can still be used after it has
    // closed.
    const eng::Vec2 p2 = Centre(d, 2), p3 = Centre(d, 3);

    // Press 2, slide to 3, release on 3: 3 is lit under the finger, nothing is chosen.
    testsupport::TouchAt(TouchPhase::Began, p2.x, p2.y);
    EXPECT_EQ(d->answerButton(2)->color(), eng::Color3B(255, 255, 0));
    // The button sprite and its caption are coloured separately, and both have to light up.
    EXPECT_EQ(d->answerButton(2)->childByTag(KuiDialog::TAG_ANSWER_LABEL)->color(), eng::Color3B(255, 255, 0));
    testsupport::TouchAt(TouchPhase::Moved, p3.x, p3.y);
    EXPECT_EQ(d->answerButton(3)->color(), eng::Color3B(255, 255, 0));
    EXPECT_EQ(d->answerButton(2)->color(), eng::Color3B(255, 255, 255));
    testsupport::TouchAt(TouchPhase::Ended, p3.x, p3.y);
    EXPECT_EQ(d->answerButton(3)->color(), eng::Color3B(255, 255, 255));
    // The answer released on must be the one pressed. Here 2 was pressed and 3 released, so only
    // the light goes out and the dialog stays.
    EXPECT_TRUE(Operations().empty());
    EXPECT_EQ(Dialog(), d);

    // A press that began outside does not keep an earlier press.
    testsupport::TouchAt(TouchPhase::Began, p2.x, p2.y);
    testsupport::TouchAt(TouchPhase::Moved, 5, 5);
    testsupport::TouchAt(TouchPhase::Ended, 5, 5);
    testsupport::TouchAt(TouchPhase::Began, 5, 5);
    // A press on empty ground resets the remembered answer to -1. Without that, the release on
    // answer 2 just below would match the earlier press and choose it.
    EXPECT_EQ(d->pressedAnswer(), -1);
    testsupport::TouchAt(TouchPhase::Ended, p2.x, p2.y);
    EXPECT_TRUE(Operations().empty());
    EXPECT_EQ(Dialog(), d);

    // The scene below receives nothing while the dialog is open.
    d->retain();
    // The dialog was retained above because this tap removes it from the scene, and isRunning is
    // still asked of it afterwards.
    testsupport::Tap(p2.x, p2.y);
    EXPECT_EQ(Operations(), std::vector<std::string>{Op(CORE_OP_DIALOG_SELECT, 2)});
    EXPECT_FALSE(d->isRunning());
    EXPECT_EQ(Dialog(), nullptr);
    EXPECT_FALSE(w->IsPanelOpen(GW_TAG_NPC_DIALOG));
    EXPECT_EQ(w->m_nModalCount, 0);
    // Closing has to give back everything that opening took: the panel flag, the modal count and
    // the scene's own touches.
    EXPECT_TRUE(w->isTouchEnabled());
    d->release();
}

TEST_F(NpcDialogTest, AnswerlessQuestionEndsTheTalk) {
    KuiDialog *d = Open("Q", {});
    ASSERT_NE(d, nullptr);
    // The record holds no answers, yet the dialog reports one: it supplies its own button, so the
    // player can always end the talk.
    EXPECT_EQ(d->answerCount(), 1);
    eng::Sprite *b = d->answerButton(0);
    ASSERT_NE(b, nullptr);
    // The place is measured from the top of a background 400 high: 400 - 242 = 158, with 42 from
    // the left. The grid test starts from the same point.
    EXPECT_EQ(b->position(), eng::Vec2(42, 400 - 242));
    EXPECT_EQ(static_cast<eng::Label *>(b->childByTag(KuiDialog::TAG_ANSWER_LABEL))->string(), "Kết thúc đối thoại");
    const eng::Vec2 p = Centre(d, 0);
    testsupport::Tap(p.x, p.y);
    // The facade is asked; the landed one sends nothing for an answerless selection.
    EXPECT_EQ(Operations(), std::vector<std::string>{Op(CORE_OP_DIALOG_SELECT, 0)});
    EXPECT_EQ(Dialog(), nullptr);
    EXPECT_EQ(w->m_nModalCount, 0);
}

TEST_F(NpcDialogTest, TraceEventBeforeTheSelectWhileTheServerWaits) {
    nettest::TraceRecorder trace;
    std::vector<std::string> order;
    // Notes how many trace events exist at the moment the choice is sent. A 1 therefore means that
    // the trace event came first, which two separate lists could not show.
    h.shell.onOperation = [&](unsigned op, uintptr_t, intptr_t) {
        if (op == CORE_OP_DIALOG_SELECT)
            order.push_back("select after " + std::to_string(trace.events.size()));
    };
    g_bUISelIntelActiveWithServer = 1;
    struct Case {
        float x, y;
        int nTraceX, nTraceY;
    };
    // The coordinates are reported as short integers. 100.7 loses its fraction and gives 100.
    // 40000 is above the limit of 32767 and must give -32768, not 40000 - 65536 = -25536 as a
    // plain wrap would.
    for (const Case &c : {Case{100.7f, 5000.f, 100, 5000}, Case{40000.f, 3.f, -32768, 3}}) {
        KuiDialog *d = Open("Q", {"A0", "A1"});
        ASSERT_NE(d, nullptr);
        // The answer under any point: the button covers the whole scene.
        eng::Sprite *b = d->answerButton(1);
        b->setPosition(-50000, -50000);
        b->setScale(2000);
        trace.events.clear();
        order.clear();
        // Engine y = frame height - pixel y (the design is the frame here).
        eng::Touch t;
        t.setPixels(0, c.x, SceneHarness::kHeight - c.y);
        // The end of the touch removes the dialog while its own method is running, so the test
        // holds a reference across both calls.
        d->retain();
        EXPECT_TRUE(d->ccTouchBegan(&t, nullptr));
        d->ccTouchEnded(&t, nullptr);
        d->release();
        ASSERT_EQ(trace.events.size(), 1u);
        // The event holds its code, the index of the chosen answer and the two coordinates. Using
        // answer 1 keeps the index from being confused with a default 0.
        EXPECT_EQ(trace.events[0],
                  (std::array<int, 4>{KuiDialog::AUTO_TOWN_TRACE_DIALOG_ANSWER, 1, c.nTraceX, c.nTraceY}));
        EXPECT_EQ(order, std::vector<std::string>{"select after 1"});
        EXPECT_EQ(Dialog(), nullptr);
    }
    // The hook refers to locals of this test, and the shell outlives them in the fixture.
    h.shell.onOperation = nullptr;
}

TEST_F(NpcDialogTest, HitAreaFollowsTheDrawnButton) {
    g_bUISelLastSelCount = 2;
    KuiDialog *d = Open("Q", {"A0", "A1"});
    ASSERT_NE(d, nullptr);
    // Changed only after the dialog is open, so hit areas worked out at creation would no longer
    // fit what is drawn.
    d->background()->setScale(1.5f);
    d->background()->setAnchorPoint(eng::Vec2(0.5f, 0.5f));
    h.step();
    // Computed after the change and a step, so the tap goes where answer 0 now stands.
    const eng::Vec2 p = Centre(d, 0);
    testsupport::Tap(p.x, p.y);
    EXPECT_EQ(Operations(), std::vector<std::string>{Op(CORE_OP_DIALOG_SELECT, 0)});
}

TEST_F(NpcDialogTest, NewerQuestionReplacesTheOpenOne) {
    KuiDialog *first = Open("Q1", {"A"});
    ASSERT_NE(first, nullptr);
    // Holding the first dialog keeps its memory from being reused. Otherwise the second could get
    // the same address and the comparison below would mean nothing.
    first->retain();
    KuiDialog *second = Open("Q2", {"A"});
    EXPECT_NE(second, first);
    EXPECT_FALSE(first->isRunning());
    // One and not two: the replaced dialog has given back its share of the count. Being replaced
    // is no answer, so nothing is sent either.
    EXPECT_EQ(w->m_nModalCount, 1);
    EXPECT_TRUE(Operations().empty());
    first->release();
    w->CreatDialog(nullptr);
    EXPECT_EQ(w->m_nModalCount, 0);
}

TEST_F(NpcDialogTest, SpeechShowsOneRecordPerTap) {
    // The ends column gives the end flag of each record in turn, bWaiting whether the server waits
    // for a reply, and bSent whether the facade is expected to be asked.
    struct Case {
        std::vector<int> ends;
        int bWaiting;
        bool bSent;
    };
    // Compare the second and third case: with the end flag on the last of three records the reply
    // is asked for, with the flag on the first it is not. In the fourth the server is not waiting,
    // yet the facade is still asked.
    for (const Case &c :
         {Case{{1}, 1, true}, Case{{0, 0, 1}, 1, true}, Case{{1, 0, 0}, 1, false}, Case{{1}, 0, true}}) {
        std::vector<KUiInformationParam> records;
        for (size_t i = 0; i < c.ends.size(); ++i)
            records.push_back(Record("R" + std::to_string(i), c.ends[i]));
        g_bUISpeakActiveWithServer = c.bWaiting;
        h.shell.calls.clear();
        w->CreatDialog2(records.data(), static_cast<int>(records.size()));
        KuiDialog2 *d = Speech();
        ASSERT_NE(d, nullptr);
        EXPECT_EQ(w->m_nModalCount, 1);
        // The first record shows at once, without a tap, so later records are counted from 1.
        EXPECT_EQ(d->label()->string(), "R0");
        d->retain();
        // Three records take two taps to reach R2, and the tap after the loop closes the dialog.
        // The taps land in a corner, so the place does not matter.
        for (size_t i = 1; i < records.size(); ++i) {
            testsupport::Tap(5, 5);
            EXPECT_EQ(d->label()->string(), "R" + std::to_string(i));
        }
        EXPECT_EQ(Speech(), d);
        testsupport::Tap(5, 5);
        EXPECT_EQ(Speech(), nullptr);
        EXPECT_FALSE(d->isRunning());
        d->release();
        EXPECT_EQ(w->m_nModalCount, 0);
        // The facade is asked on an end reply; the landed one sends only while the server waits.
        EXPECT_EQ(Operations(),
                  c.bSent ? std::vector<std::string>{Op(CORE_OP_DIALOG_SPEAK_DONE, 0)} : std::vector<std::string>{});
    }
}

TEST_F(NpcDialogTest, SpeechDropsColoursAndLineBreaksAndIsReplacedSilently) {
    char text[64];
    std::strcpy(text, "<color=255,0,0>Ai<color><enter>đó");
    const std::string tcvn = g_Utf8ToTcvn(text);
    char encoded[64] = {};
    std::memcpy(encoded, tcvn.data(), tcvn.size());
    // The tags are encoded inside the buffer itself and the new length is returned. The record is
    // built from that length and not from the original one.
    const int n = TEncodeText(encoded, static_cast<int>(tcvn.size()));
    KUiInformationParam r = Record(std::string(encoded, static_cast<size_t>(n)), 1);
    g_bUISpeakActiveWithServer = 1;
    w->CreatDialog2(&r, 1);
    KuiDialog2 *first = Speech();
    ASSERT_NE(first, nullptr);
    // Colour codes and the line break leave no trace, not even a blank: the two parts are joined
    // directly.
    EXPECT_EQ(first->label()->string(), "Aiđó");
    first->retain();
    KUiInformationParam r2 = Record("B", 1);
    w->CreatDialog2(&r2, 1);
    EXPECT_FALSE(first->isRunning());
    EXPECT_NE(Speech(), first);
    EXPECT_EQ(w->m_nModalCount, 1);
    // The first record had the end flag and the server was waiting, yet being replaced sends no
    // reply; only a player's tap does.
    EXPECT_TRUE(Operations().empty());
    first->release();
    w->CreatDialog2(nullptr, 0);
    EXPECT_EQ(w->m_nModalCount, 0);
}

TEST_F(NpcDialogTest, VietnameseTextsDrawnFromTcvn) {
    static constexpr auto kQuestion = g_MakeTcvn("Ngươi muốn đi đâu?");
    static constexpr auto kCity = g_MakeTcvn("Thành Đô");
    // One answer is converted at compile time and the other at run time, so both ways into TCVN3
    // are covered by the same dialog.
    KuiDialog *d = Open(std::string(kQuestion.c_str()), {kCity.c_str(), g_Utf8ToTcvn("Kết thúc đối thoại")});
    ASSERT_NE(d, nullptr);
    auto labels = ChildrenOf<eng::Label>(d->background());
    ASSERT_EQ(labels.size(), 1u);
    EXPECT_EQ(labels[0]->string(), "Ngươi muốn đi đâu?");
    EXPECT_EQ(labels[0]->string().find("\xEF\xBF\xBD"), std::string::npos);
    EXPECT_EQ(static_cast<eng::Label *>(d->answerButton(0)->childByTag(0))->string(), "Thành Đô");
    EXPECT_EQ(static_cast<eng::Label *>(d->answerButton(1)->childByTag(0))->string(), "Kết thúc đối thoại");
    EXPECT_TRUE(PaintedAs(h, labels[0], "Ngươi muốn đi đâu?"));
    // The same words without marks must paint differently; the pairs below repeat this for both
    // answers, so a lost accent cannot pass.
    EXPECT_FALSE(PaintedAs(h, labels[0], "Nguoi muon di dau?"));
    auto *pCity = static_cast<eng::Label *>(d->answerButton(0)->childByTag(0));
    EXPECT_TRUE(PaintedAs(h, pCity, "Thành Đô"));
    EXPECT_FALSE(PaintedAs(h, pCity, "Thanh Do"));
    auto *pEnd = static_cast<eng::Label *>(d->answerButton(1)->childByTag(0));
    EXPECT_TRUE(PaintedAs(h, pEnd, "Kết thúc đối thoại"));
    EXPECT_FALSE(PaintedAs(h, pEnd, "Ket thuc doi thoai"));
    // The question is closed before the speech opens, so neither is drawn over the other when the
    // pixels are compared.
    w->CreatDialog(nullptr);
    KUiInformationParam r = Record(std::string(kQuestion.c_str()), 0);
    w->CreatDialog2(&r, 1);
    ASSERT_NE(Speech(), nullptr);
    EXPECT_EQ(Speech()->label()->string(), "Ngươi muốn đi đâu?");
    EXPECT_TRUE(PaintedAs(h, Speech()->label(), "Ngươi muốn đi đâu?"));
    EXPECT_FALSE(PaintedAs(h, Speech()->label(), "Nguoi muon di dau?"));
    w->CreatDialog2(nullptr, 0);
}

// The answer grid for column counts and row divisors, on a plain scene (the layout is re-read).
TEST(NpcDialogGrid, AnswersStandInTheirColumnsAndRows) {
    SceneHarness h;
    ASSERT_TRUE(h.ok());
    // Only the files are written and no main scene is built: the dialog is created here directly
    // and hung on an empty scene.
    ASSERT_TRUE(h.WriteFixtures());
    eng::Scene *scene = eng::Scene::create();
    h.engine.director().runWithScene(scene);
    h.step();
    struct Case {
        const char *pColumns, *pDivisor;
        int nAnswers;
        // Gives the expected positions and, by its length, the expected number of buttons.
        std::vector<eng::Vec2> places;
    };
    // Ten rows 35 apart, from 158 down to 158 - 9 * 35 = -157. The last ones fall below the
    // background's lower edge and are still placed.
    std::vector<eng::Vec2> column;
    for (int i = 0; i < 10; ++i)
        column.push_back(eng::Vec2(42, 158.f - 35.f * static_cast<float>(i)));
    // With 2 and 2, answer 3 stands in column 3 mod 2 = 1 and row 3 / 2 = 1, so at 42 + 110 = 152
    // and 158 - 35 = 123. Zeros are accepted and put all answers in one row. No answers still
    // gives one place, for the button that ends the talk.
    const std::vector<Case> cases = {
        {"1", "1", 10, column},
        {"0", "0", 3, {{42, 158}, {152, 158}, {262, 158}}},
        {"2", "2", 4, {{42, 158}, {152, 158}, {42, 123}, {152, 123}}},
        {"2", "2", 0, {{42, 158}}},
    };
    for (const Case &c : cases) {
        SCOPED_TRACE(std::string(c.pColumns) + "," + c.pDivisor + " " + std::to_string(c.nAnswers));
        // Each case starts from a fresh copy of the harness's layout, so the keys set for one do
        // not carry over to the next.
        testsupport::LayoutTable layout = h.layout;
        testsupport::SetLayoutKey(layout, kPanelsLayoutFile, "KuiDialog.Generated.M", "B", c.pColumns);
        testsupport::SetLayoutKey(layout, kPanelsLayoutFile, "KuiDialog.Generated.M", "D", c.pDivisor);
        ASSERT_TRUE(testsupport::WriteLayoutFiles(h.pak.dir().path(), layout));
        // Writing the files is not enough: the layout must be read again before the dialog is
        // created, or it would use the values of the case before.
        KuiLayout::Reload();
        std::vector<std::string> answers;
        for (int i = 0; i < c.nAnswers; ++i)
            answers.push_back("A" + std::to_string(i));
        Question q("Q", answers);
        // The dialog has to work without an owner and a callback, as it is only laid out here and
        // never answered.
        KuiDialog *d = KuiDialog::create(q.get(), nullptr, nullptr);
        ASSERT_NE(d, nullptr);
        scene->addChild(d);
        EXPECT_EQ(d->background()->contentSize().height, 400);
        EXPECT_EQ(d->answerCount(), static_cast<int>(c.places.size()));
        for (size_t i = 0; i < c.places.size(); ++i) {
            ASSERT_NE(d->answerButton(static_cast<int>(i)), nullptr) << i;
            EXPECT_EQ(d->answerButton(static_cast<int>(i))->position(), c.places[i]) << i;
            EXPECT_EQ(d->answerButton(static_cast<int>(i))->zOrder(), 1);
        }
        // One past the last index returns null, so callers can ask for an answer that does not
        // exist.
        EXPECT_EQ(d->answerButton(static_cast<int>(c.places.size())), nullptr);
        // The core's record is left as it came.
        EXPECT_EQ(q.bytes(), Question("Q", answers).bytes());
        scene->removeChild(d, true);
    }
    // This test started the scene itself, so it also clears the director before the harness goes
    // out of scope.
    h.engine.director().reset();
}

} // namespace
