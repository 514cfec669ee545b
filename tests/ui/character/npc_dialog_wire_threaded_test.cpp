// The NPC dialogs end to end: a loopback game server's script message opens the dialog on the
// main scene, a tap answers, and the server decodes the answer.
#include <gtest/gtest.h>

#include <unistd.h>

#include "core/world/client_protocol.h"
#include "net/protocol_size.h"
#include "net/world_server.h"
#include "support/holder_msg_writer.h"
#include "support/scene_harness.h"
#include "support/touches.h"
#include "ui/base/panel_tags.h"
#include "ui/character/npc_dialog.h"

// The script-action records clash with the network layer's table here; the flags alone.
extern int g_bUISelIntelActiveWithServer;
extern int g_bUISelLastSelCount;
extern int g_bUISpeakActiveWithServer;

namespace {

using testsupport::Bytes;
using testsupport::SceneHarness;

// The nKind values the tests give a script action. With a question the scene opens KuiDialog and
// the player picks an answer; with a speech it opens KuiDialog2 and the player taps through it.
enum { SCRIPT_QUESTION = 0, SCRIPT_SPEECH = 2 };

// Builds the nine bytes the server should decode for a finished dialog: the id at 0, the index at
// 1 to 4 and the dialog kind at 5 to 8. Select(2, 1) is the id, 2 as a 32-bit value, then 1 as a
// 32-bit value. A question reports kind 1 and a speech kind 0.
Bytes Select(int nIndex, int nUi) {
    Bytes b(1 + 2 * sizeof(uint32_t), 0); // id, answer index, question or speech
    b[0] = C2S_SELECT_FROM_UI;
    testsupport::PutLE(b, 1, static_cast<uint32_t>(nIndex));
    testsupport::PutLE(b, 5, static_cast<uint32_t>(nUi));
    return b;
}

// Fixture that joins a built scene to a loopback server. A test starts its server first, then
// switches the harness to the real facade, then polls with WaitFor until the script message has
// opened a panel.
class NpcDialogWire : public ::testing::Test {
public:
    SceneHarness h;
    GameWorld *w = nullptr;
    void SetUp() override {
        // Runs before the scene is built and before a test starts a server, so the protocol tables
        // are set up by the time frames flow.
        g_InitProtocol();
        ASSERT_TRUE(h.ok());
        ASSERT_NE(h.Build(), nullptr);
        w = SceneHarness::game();
        ASSERT_NE(w, nullptr);
    }
    void TearDown() override {
        h.UseRecordingFacade();
        // These flags are globals and outlive the fixture; one left set would tell the next test's
        // scene that a talk is still running.
        g_bUISelIntelActiveWithServer = g_bUISelLastSelCount = g_bUISpeakActiveWithServer = 0;
    }
    // Frames until the panel under the tag is there (bounded).
    template <class T> T *WaitFor(int nTag) {
        // At least 2000 ms of sleeping in total before giving up. The lookup comes before the
        // first sleep, so a panel that is already open is returned at once.
        for (int i = 0; i < 2000; ++i) {
            // A node of another type under the same tag counts as absent, so the caller gets null
            // and not a wrongly typed pointer.
            if (T *p = dynamic_cast<T *>(w->childByTag(nTag)))
                return p;
            // The message comes over a socket, so real time has to pass; stepping the scene
            // without a pause could use up the rounds before it arrives.
            usleep(1000);
            h.step();
        }
        return nullptr;
    }
};

TEST_F(NpcDialogWire, AnswerPressedAndReleasedReachesTheServer) {
    testsupport::ScriptAction q;
    // The field holds the question first and then the answers, split by '|': "Q" and four answers
    // match nCount 4.
    q.nKind = SCRIPT_QUESTION, q.nCount = 4, q.bWait = 1, q.field = "Q|A0|A1|A2|A3";
    nettest::WorldServer s({testsupport::ScriptActionMsg(q)}, true);
    ASSERT_TRUE(s.ok);
    h.UseRealFacade();

    KuiDialog *d = WaitFor<KuiDialog>(GW_TAG_NPC_DIALOG);
    ASSERT_NE(d, nullptr);
    ASSERT_EQ(d->answerCount(), 4);
    EXPECT_EQ(w->m_nModalCount, 1);
    eng::Sprite *b = d->answerButton(2);
    const eng::Vec2 p = b->convertToWorldSpace(eng::Vec2(b->contentSize().width / 2, b->contentSize().height / 2));
    // The tap closes the dialog. This extra reference keeps d valid for the isRunning check below
    // and has to be released after it.
    d->retain();
    testsupport::Tap(p.x, p.y);
    // Answers count from 0, so button 2 is "A2", and the 1 marks a question.
    EXPECT_EQ(s.Next(), Select(2, 1));
    EXPECT_FALSE(d->isRunning());
    d->release();
    EXPECT_EQ(w->m_nModalCount, 0);
}

TEST_F(NpcDialogWire, AnswerlessQuestionEndsTheTalkSilently) {
    testsupport::ScriptAction end;
    // No answers and no '|' in the field, yet the dialog still shows one button, which just closes
    // it.
    end.nKind = SCRIPT_QUESTION, end.nCount = 0, end.bWait = 1, end.field = "Q";
    nettest::WorldServer s({testsupport::ScriptActionMsg(end)}, true);
    ASSERT_TRUE(s.ok);
    h.UseRealFacade();
    KuiDialog *d = WaitFor<KuiDialog>(GW_TAG_NPC_DIALOG);
    ASSERT_NE(d, nullptr);
    EXPECT_EQ(d->answerCount(), 1);
    eng::Sprite *b = d->answerButton(0);
    const eng::Vec2 e = b->convertToWorldSpace(eng::Vec2(b->contentSize().width / 2, b->contentSize().height / 2));
    // d and b are not touched after this tap, so no extra reference is taken here.
    testsupport::Tap(e.x, e.y);
    EXPECT_EQ(w->childByTag(GW_TAG_NPC_DIALOG), nullptr);
    EXPECT_EQ(w->m_nModalCount, 0);
    // Even with bWait set, closing such a question sends the server no frame.
    EXPECT_TRUE(s.NothingSince());
}

TEST_F(NpcDialogWire, SpeechReadToTheEndTellsTheWaitingServer) {
    testsupport::ScriptAction a;
    a.nKind = SCRIPT_SPEECH, a.nCount = 1, a.nParam = 1, a.bWait = 1, a.field = "Xin chao";
    nettest::WorldServer s({testsupport::ScriptActionMsg(a)}, true);
    ASSERT_TRUE(s.ok);
    h.UseRealFacade();
    KuiDialog2 *d = WaitFor<KuiDialog2>(GW_TAG_DIALOG2);
    ASSERT_NE(d, nullptr);
    // The speech has a single record and it is already on show, so the next tap ends the talk.
    EXPECT_EQ(d->nextRecord(), 1);
    testsupport::Tap(5, 5);
    EXPECT_EQ(w->childByTag(GW_TAG_DIALOG2), nullptr);
    EXPECT_EQ(s.Next(), Select(0, 0));
    EXPECT_EQ(w->m_nModalCount, 0);
}

} // namespace
