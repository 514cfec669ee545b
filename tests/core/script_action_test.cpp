/*
 * Feeds encoded script messages to the player and checks what reaches the interface, the automatic
 * play and the network. A test fills a ScriptAction, Run turns it into bytes for OnScriptAction,
 * and the results are read back from the recorded notes, the traced events and a few global flags.
 * Those flags, the string table and the player's automatic play state outlive a test, so the
 * fixture resets them. The last test goes the other way, from the player's answers to the bytes
 * sent to the server.
 */
#include <array>
#include <string>
#include <vector>

#include "core/world/auto_play.h"
#include "core/world/core_init.h"
#include "core/world/sound.h"
#include "holder_fixture.h"
#include "platform/engine/audio_silent.h"
#include "support/tab_writer.h"

namespace coretest {
namespace {

using testsupport::NumberField;
using testsupport::ScriptAction;
using testsupport::ScriptActionMsg;
using Event = std::array<int, 4>;

// Stands in for the automatic play and keeps each trace call as {event, a, b, c}. It registers
// itself for exactly its own lifetime, so the global pointer is null again once the fixture is
// gone. Two of these must not overlap, as the first to die would unregister the other.
class TraceAutoPlay final : public KAutoPlayMarks {
public:
    TraceAutoPlay() { g_SetAutoPlay(this); }
    ~TraceAutoPlay() { g_SetAutoPlay(nullptr); }
    void AutoTownTraceEvent(int e, int a, int b, int c) override { events.push_back({e, a, b, c}); }
    int GetQuestOutDoor() override { return nOutDoor; }
    std::vector<Event> events;
    int nOutDoor = 0;
};

std::string Tcvn(const char *p) {
    return g_Utf8ToTcvn(p);
}

class ScriptTest : public HolderFixture {
protected:
    void SetUp() override {
        HolderFixture::SetUp();
        // Rows 101 and 10195 share their first digits on purpose, so that a lookup matching by
        // prefix would be caught. Rows 11432 and 11433 serve the town steps 13 and 24.
        testsupport::WriteFile(
            m_Dir.path() + "/settings/StringResource.txt",
            testsupport::TabText(
                {{"ID", "STRING"}, {"10195", "Hello"}, {"101", "World"}, {"11432", "Q13"}, {"11433", "Q24"}}));
        ASSERT_TRUE(g_StringResourseTabFile.Load("\\settings\\StringResource.txt"));
        // These flags are globals which the messages switch on. A value left by an earlier test
        // would let an answer through that should be held back.
        g_bUISelIntelActiveWithServer = g_bUISelLastSelCount = g_bUISpeakActiveWithServer = 0;
        Me().m_cAI = KPlayerAI();
        Me().m_nTalkNpc = 0;
    }
    void TearDown() override {
        g_StringResourseTabFile.Clear();
        Me().m_cAI = KPlayerAI();
        HolderFixture::TearDown();
    }
    void Run(const ScriptAction &a) {
        auto msg = ScriptActionMsg(a);
        Me().OnScriptAction(msg.data(), static_cast<int>(msg.size()));
    }
    // With bRes set the field has to start with a string table number, as NumberField builds it;
    // otherwise the question is the literal text before the first separator. The value 42 is there
    // to be recognised in the note.
    ScriptAction Question(const std::string &field, int nCount, int bRes = 0) {
        ScriptAction a;
        a.nKind = 0, a.nCount = nCount, a.bRes = bRes, a.bWait = 1, a.nParam = 42, a.field = field;
        return a;
    }
    const KUiQuestionAndAnswer *LastQuestion() {
        auto n = m_Notes.Of(CORE_NOTIFY_SCRIPT_QUESTION);
        if (n.empty())
            return nullptr;
        // The list of notes is a local copy, so the note is kept in m_Last and the returned
        // pointer stays valid until the next call.
        m_Last = n.back();
        return &m_Last.As<KUiQuestionAndAnswer>();
    }
    Note m_Last;
    std::vector<std::string> Answers() {
        auto n = m_Notes.Of(CORE_NOTIFY_SCRIPT_QUESTION);
        std::vector<std::string> out;
        // Needs at least one question note, since back() on an empty list is undefined. The texts
        // are copied out before the local list goes away.
        const auto &q = n.back().As<KUiQuestionAndAnswer>();
        for (int i = 0; i < q.AnswerCount; ++i)
            out.push_back(q.Answer[i].AnswerText);
        return out;
    }
    // Automatic play on, bound to the player's NPC, ready to hand over.
    void AutoOn(int nStep) {
        KPlayerAI &ai = Me().m_cAI;
        ai.m_bActive = 1;
        ai.m_nNpcIndex = MY_NPC;
        ai.m_btTownStep = static_cast<uint8_t>(nStep);
        // Any value other than 0 would do: it makes a reset of the timer visible.
        ai.m_nTownStepTimer = 55;
        ai.m_nQuestRoute = 1;
    }
    // Builds n pieces with a separator between them and none at the end, the last piece being the
    // given text: Join(3) is "a0|a1|x".
    static std::string Join(int n, const std::string &last = "x") {
        std::string s;
        for (int i = 0; i < n; ++i)
            s += (i + 1 == n ? last : "a" + std::to_string(i)) + (i + 1 == n ? "" : "|");
        return s;
    }

    TraceAutoPlay m_Auto;
    testsupport::StandInRecorder m_Rec;
};

TEST_F(ScriptTest, QuestionsSplitIntoAnswers) {
    Run(Question("Q|A|B|C", 3));
    const auto *q = LastQuestion();
    ASSERT_NE(q, nullptr);
    EXPECT_STREQ(q->Question, "Q");
    EXPECT_EQ(q->nParam, 42);
    EXPECT_EQ(Answers(), (std::vector<std::string>{"A", "B", "C"}));
    EXPECT_EQ(q->Answer[2].AnswerLen, 1);
    EXPECT_EQ(g_bUISelIntelActiveWithServer, 1);
    EXPECT_EQ(g_bUISelLastSelCount, 3);
    // A literal question is traced with number 0. Event 7 comes first and event 8 closes the
    // message, its last value telling whether a town step was handed over.
    EXPECT_EQ(m_Auto.events, (std::vector<Event>{{7, 0, 3, 1}, {8, 0, 3, 0}}));

    // More separators than the announced count allows give no answers at all, even when the extra
    // piece is empty as in "Q|A|B|C|". Too large a count is harmless: 255 announced with one piece
    // gives one answer.
    struct Case {
        std::string field;
        int nCount;
        int nExpect;
    } cases[] = {{"Q", 3, 0}, {"Q|A|B|C|", 3, 0}, {"Q|A|B|C|D", 2, 0}, {"Q|A", 255, 1}};
    for (auto &c : cases) {
        Run(Question(c.field, c.nCount));
        EXPECT_EQ(LastQuestion()->AnswerCount, c.nExpect) << c.field;
        EXPECT_EQ(g_bUISelLastSelCount, c.nExpect) << c.field;
    }
    // An answer of 300 characters is cut to 255.
    Run(Question("Q|" + std::string(300, 'a'), 1));
    EXPECT_EQ(Answers()[0], std::string(255, 'a'));
}

TEST_F(ScriptTest, QuestionFromTheStringTable) {
    Run(Question(NumberField(10195, "|A"), 1, 1));
    EXPECT_STREQ(LastQuestion()->Question, "Hello");
    EXPECT_EQ(Answers(), (std::vector<std::string>{"A"}));
    EXPECT_EQ(m_Auto.events[0], (Event{7, 10195, 1, 1}));

    m_Auto.events.clear();
    // Three bytes yield no table number, so the question is empty and event 7 reports number 0
    // with no answers.
    Run(Question(std::string("\x01\x02\x03", 3), 1, 1));
    EXPECT_STREQ(LastQuestion()->Question, "");
    EXPECT_EQ(m_Auto.events[0], (Event{7, 0, 0, 1}));

    // Exact rows: 101 is not the prefix of 10195, and 1019 is no row.
    char buf[64];
    for (auto c : std::vector<std::pair<int, std::string>>{{101, "World"}, {1019, ""}, {10195, "Hello"}}) {
        g_GetStringRes(c.first, buf, sizeof(buf));
        EXPECT_EQ(std::string(buf), c.second) << c.first;
    }
}

TEST_F(ScriptTest, TagsAreReplaced) {
    Run(Question("Hi <sex> <player>", 0));
    EXPECT_EQ(std::string(LastQuestion()->Question), "Hi " + Tcvn("Thiếu hiệp") + " Bob");
    Npc[Me().m_nIndex].m_Female = 1;
    Run(Question("Hi <sex>", 0));
    Npc[Me().m_nIndex].m_Female = 0;
    EXPECT_EQ(std::string(LastQuestion()->Question), "Hi " + std::string("\x43\xAB\x20\x6E\xAD\xAC\x6E\x67"));
    // While no NPC is being talked to, m_nTalkNpc is 0 and the tag stays in the text as it came.
    Run(Question("<npc>", 0));
    EXPECT_STREQ(LastQuestion()->Question, "<npc>");
    Me().m_nTalkNpc = ANN;
    Run(Question("<npc>", 0));
    EXPECT_STREQ(LastQuestion()->Question, "Ann");
}

TEST_F(ScriptTest, TownServiceHandOver) {
    const std::string kTeleport = Tcvn("Thần hành phù, đi đến nơi ngươi muốn");
    const std::string kChoose = Tcvn("Hãy lựa chọn nơi cần đến");
    const std::string kLeave = Tcvn("Rời khỏi");
    // Each row starts at nStep and gives the step expected after one question. At step 11 the town
    // question holds the step, while another question drops it back to 10. Step 13 goes on to 14
    // on map 1 but stays put on map 2, and a fighting player stays at step 10.
    struct Case {
        const char *pWhat;
        int nStep, nMap, nLevel;
        ScriptAction a;
        int nFight, nExpect, bAdvance;
    } cases[] = {
        {"11 town", 11, 1, 1, Question(NumberField(10195, "|" + Join(10)), 10, 1), 0, 11, 1},
        {"11 other", 11, 1, 1, Question("Q|A", 1), 0, 10, 0},
        {"13 map 1", 13, 1, 1, Question(NumberField(11432, "|" + Join(2)), 2, 1), 0, 14, 1},
        {"24 map 1", 24, 1, 1, Question(NumberField(11433, "|" + Join(4)), 4, 1), 0, 25, 1},
        {"13 map 2", 13, 2, 1, Question(NumberField(11432, "|" + Join(2)), 2, 1), 0, 13, 0},
        {"37", 37, 1, 1, Question(kTeleport + "|" + kLeave + "|" + Join(7), 8), 0, 38, 1},
        {"39 level 25", 39, 1, 25, Question(kChoose + "|" + Join(5, kLeave), 5), 0, 40, 1},
        {"39 level 9", 39, 1, 9, Question(kChoose + "|" + Join(6, kLeave), 6), 0, 39, 0},
        {"10 fighting", 10, 1, 1, Question(NumberField(10195, "|" + Join(10)), 10, 1), 1, 10, 0},
    };
    for (auto &c : cases) {
        AutoOn(c.nStep);
        SubWorld[0].m_SubWorldID = c.nMap;
        Npc[MY_NPC].m_Level = c.nLevel;
        Npc[MY_NPC].m_FightMode = c.nFight;
        m_Auto.events.clear();
        Run(c.a);
        EXPECT_EQ(Me().m_cAI.m_btTownStep, c.nExpect) << c.pWhat;
        const bool bAdvanced = c.bAdvance != 0;
        // The row "11 town" counts as handed over though its step stays 11, so comparing steps
        // alone would miss that its timer must restart too.
        if (c.nExpect != c.nStep || bAdvanced) {
            EXPECT_EQ(Me().m_cAI.m_nTownStepTimer, 0) << c.pWhat;
        }
        // Checked with ASSERT because back() is read next; event 7 opens and event 8 closes the
        // trace of a question.
        ASSERT_GE(m_Auto.events.size(), 2u);
        EXPECT_EQ(m_Auto.events.back()[3], bAdvanced ? 1 : 0) << c.pWhat;
    }
    Npc[MY_NPC].m_FightMode = 0;

    AutoOn(11);
    m_Auto.events.clear();
    Run(Question(NumberField(10195, "|" + Join(10)), 10, 1));
    // A hand-over adds event 10 between the other two. Its last value is the step, which is 11
    // both before and after here.
    EXPECT_EQ(m_Auto.events, (std::vector<Event>{{7, 10195, 10, 1}, {10, 10195, 10, 11}, {8, 10195, 10, 1}}));

    AutoOn(4);
    ScriptAction noWait = Question("Q|A", 1);
    noWait.bWait = 0;
    m_Auto.events.clear();
    Run(noWait);
    // A question that does not wait moves the step back by one, from 4 to 3, restarts the timer
    // and is traced as not handed over.
    EXPECT_EQ(Me().m_cAI.m_btTownStep, 3);
    EXPECT_EQ(Me().m_cAI.m_nTownStepTimer, 0);
    EXPECT_EQ(m_Auto.events.back(), (Event{8, 0, 1, 0}));

    // Quest route 0 asks the brain; automatic play off or unbound never advances.
    AutoOn(10);
    // Has to come after AutoOn, which sets the route to 1. With route 0 the answer of
    // GetQuestOutDoor decides: 0 keeps step 10, 1 moves on to 11.
    Me().m_cAI.m_nQuestRoute = 0;
    Run(Question(NumberField(10195, "|" + Join(10)), 10, 1));
    EXPECT_EQ(Me().m_cAI.m_btTownStep, 10);
    m_Auto.nOutDoor = 1;
    Run(Question(NumberField(10195, "|" + Join(10)), 10, 1));
    EXPECT_EQ(Me().m_cAI.m_btTownStep, 11);
    AutoOn(10);
    // Index 0 unbinds the automatic play again after AutoOn has bound it, so the same question
    // leaves step 10 alone.
    Me().m_cAI.m_nNpcIndex = 0;
    Run(Question(NumberField(10195, "|" + Join(10)), 10, 1));
    EXPECT_EQ(Me().m_cAI.m_btTownStep, 10);
}

TEST_F(ScriptTest, SpeechPages) {
    ScriptAction a;
    // One note carries an array of pages, with the page count in nParam. Three pieces against a
    // count of 2 give the pages "A" and "B", and the confirmation flag sits on the second.
    a.nKind = 2, a.nCount = 2, a.nParam = 1, a.bWait = 1, a.field = "A|B|C";
    Run(a);
    auto n = m_Notes.Of(CORE_NOTIFY_SCRIPT_INFO);
    ASSERT_EQ(n.size(), 1u);
    EXPECT_EQ(n[0].nParam, 2);
    const auto *pages = &n[0].As<KUiInformationParam>();
    EXPECT_STREQ(pages[0].sInformation, "A");
    EXPECT_EQ(pages[0].bNeedConfirmNewLine, 0);
    EXPECT_STREQ(pages[1].sInformation, "B");
    EXPECT_EQ(pages[1].nInforLen, 1);
    EXPECT_EQ(pages[1].bNeedConfirmNewLine, 1);
    EXPECT_EQ(g_bUISpeakActiveWithServer, 1);

    // The count exceeds the text this time. The note still announces three pages, the third one
    // empty, and the flag goes to "B", the last page that has text.
    a.nCount = 3, a.field = "A|B";
    Run(a);
    n = m_Notes.Of(CORE_NOTIFY_SCRIPT_INFO);
    ASSERT_EQ(n.size(), 2u);
    EXPECT_EQ(n[1].nParam, 3);
    // The old pointer led into the previous list, which the assignment to n has replaced.
    pages = &n[1].As<KUiInformationParam>();
    EXPECT_EQ(pages[1].bNeedConfirmNewLine, 1);
    EXPECT_STREQ(pages[2].sInformation, "");
    EXPECT_EQ(pages[2].nInforLen, 0);
}

TEST_F(ScriptTest, NewsMessages) {
    ScriptAction a;
    a.nKind = 3, a.nCount = 2;
    std::string time16;
    for (int i = 0; i < 16; ++i)
        time16 += static_cast<char>(i + 1);
    // With count 2 the last 16 bytes are a whole system time and the text is what stands before
    // them. The bytes 1 to 16 differ from each other, so a shifted copy would be noticed.
    a.field = "Hello" + time16;
    Run(a);
    auto n = m_Notes.Of(CORE_NOTIFY_NEWS_MESSAGE);
    ASSERT_EQ(n.size(), 1u);
    EXPECT_EQ(n[0].As<KNewsMessage>().nType, 2);
    EXPECT_STREQ(n[0].As<KNewsMessage>().sMsg, "Hello");
    EXPECT_EQ(n[0].As<KNewsMessage>().nMsgLen, 5);
    EXPECT_EQ(std::string(n[0].rec2.begin(), n[0].rec2.end()), time16);

    // With count 1 the last four bytes are a number, low byte first. 2D 00 01 00 is 65581, but the
    // seconds come out as 45: just the low 16 bits are kept. The length is given because the
    // literal contains zero bytes.
    a.nCount = 1, a.field = std::string("Hi\x2D\x00\x01\x00", 6);
    Run(a);
    n = m_Notes.Of(CORE_NOTIFY_NEWS_MESSAGE);
    ASSERT_EQ(n.size(), 2u);
    EXPECT_STREQ(n[1].As<KNewsMessage>().sMsg, "Hi");
    _SYSTEMTIME t = n[1].As2<_SYSTEMTIME>();
    EXPECT_EQ(t.wSecond, 45);
    EXPECT_EQ(t.wYear + t.wMonth + t.wDay + t.wHour + t.wMinute + t.wMilliseconds, 0);

    a.nKind = 4, a.nCount = 0, a.field = std::string("Hello\x2D\x00\x00\x00", 9);
    Run(a);
    n = m_Notes.Of(CORE_NOTIFY_NEWS_MESSAGE2);
    ASSERT_EQ(n.size(), 1u);
    EXPECT_EQ(n[0].As2<_SYSTEMTIME>().wSecond, 45);

    m_Notes.notes.clear();
    // The pairs are count and field length. Three bytes cannot hold the four-byte number and 15
    // cannot hold the system time; count 3 raises nothing even with 20 bytes.
    for (auto c : std::vector<std::pair<int, size_t>>{{1, 3}, {2, 15}, {0, 3}, {3, 20}}) {
        a.nKind = 3, a.nCount = c.first, a.field = std::string(c.second, 'a');
        Run(a);
    }
    EXPECT_TRUE(m_Notes.notes.empty());
}

TEST_F(ScriptTest, MusicStopsThenPlays) {
    eng::SilentAudioEngine audio;
    testsupport::WriteFile(m_Dir.path() + "/music/battle.mp3", std::string("ID3"));
    ScriptAction a;
    a.nKind = 5, a.bRes = 1, a.field = "\\music\\battle.mp3";
    // The first run has no sound engine and must get by without one. The second has the silent
    // engine, which lists its calls.
    Run(a); // no audio yet
    g_pSound = &audio;
    Run(a);
    // The engine is a local object, so the global pointer is cleared before any ASSERT can leave
    // the test.
    g_pSound = nullptr;
    ASSERT_GE(audio.calls().size(), 1u);
    EXPECT_EQ(audio.calls()[0].rfind("stopMusic", 0), 0u);
    // The stop has to come first. A play call is optional here and is checked just when one was
    // made.
    if (audio.calls().size() > 1) {
        EXPECT_EQ(audio.calls()[1].rfind("playMusic", 0), 0u);
    }
}

TEST_F(ScriptTest, ListsAndTextBoxes) {
    // A value other than -1 shows that opening the currency shop really resets the ordinary shop
    // state, as the comparison below expects.
    Me().m_nBuySellShop = 5;
    ScriptAction a;
    a.nKind = 7, a.nParam2 = 1, a.nCount = 1, a.field = "Xu|0,1,2,3,4,5,6,1,20,500";
    Run(a);
    KPlayer &me = Me();
    EXPECT_EQ((std::vector<int>{me.m_nBuySellShop, me.m_nBuySellWord, me.m_btPriceRate, me.m_nBuySellWord2,
                                me.m_nBuySellWords[0], me.m_nBuySellWords[1]}),
              (std::vector<int>{-1, -1, 100, -1, 0, 0}));
    EXPECT_STREQ(g_cTextItem.m_szCurrency, "Xu");
    EXPECT_EQ(g_cTextItem.GetCount(), 1);
    // The first piece of the field names the currency and the next is an item row, whose ninth
    // value, 20, ends up as the life in days.
    EXPECT_EQ(Item[g_cTextItem.GetItem(0)].m_wLifeDays, 20);
    EXPECT_EQ(m_Notes.Of(CORE_NOTIFY_CURRENCY_SHOP_OPEN).size(), 1u);

    // With nParam2 at 0 the same kind opens a chest and hands the text on. The item list from the
    // shop above still counts one.
    a.nParam2 = 0, a.field = "Chest";
    Run(a);
    auto n = m_Notes.Of(CORE_NOTIFY_TREASURE_CHEST_OPEN);
    ASSERT_EQ(n.size(), 1u);
    EXPECT_EQ(n[0].Text(), "Chest");
    EXPECT_EQ(g_cTextItem.GetCount(), 1);

    for (auto c : std::vector<std::pair<int, unsigned>>{{8, 54}, {10, 52}, {11, 56}}) {
        ScriptAction b;
        b.nKind = c.first, b.nParam = 7, b.field = "Wait";
        Run(b);
        auto m = m_Notes.Of(c.second);
        ASSERT_EQ(m.size(), 1u) << c.first;
        EXPECT_EQ(m[0].Text(), "Wait");
        EXPECT_EQ(m[0].nParam, 7);
    }

    ScriptAction sheet;
    sheet.nKind = 6, sheet.field = "x";
    Run(sheet);
    EXPECT_EQ(m_Notes.Of(CORE_NOTIFY_TONG_CREATE_SHEET).size(), 1u);
}

TEST_F(ScriptTest, MalformedMessagesAreIgnored) {
    ScriptAction a;
    a.nKind = 8, a.field = "Wait";
    // Starts from one valid message and spoils a single thing in each copy: the length word, the
    // text length, the kind or the text. A rejection can then be put down to that one change.
    std::vector<ScriptAction> bad;
    for (long long w : {21LL}) { // a total of 22
        ScriptAction b = a;
        b.nLengthWord = w;
        bad.push_back(b);
    }
    ScriptAction neg = a;
    neg.nTextLen = -1;
    bad.push_back(neg);
    ScriptAction over = a;
    over.nTextLen = 5; // total - 22
    bad.push_back(over);
    ScriptAction big = a;
    big.nLengthWord = 4000; // beyond the bytes given
    bad.push_back(big);
    for (int k : {12, 1, 9}) {
        ScriptAction b = a;
        b.nKind = k;
        bad.push_back(b);
    }
    ScriptAction empty = a;
    empty.field = "";
    bad.push_back(empty);
    for (auto &b : bad)
        Run(b);
    Me().OnScriptAction(nullptr, 100);
    // Reports each stray note with its id and text, which tells more about the culprit than a
    // failed count.
    for (auto &x : m_Notes.notes)
        ADD_FAILURE() << "note " << x.nId << " " << x.Text();

    ScriptAction longText = a;
    // The unspoilt message shows that the template itself is accepted. Its 3000 characters arrive
    // cut to 2047.
    longText.field = std::string(3000, 'w');
    Run(longText);
    auto n = m_Notes.Of(CORE_NOTIFY_PROGRESS_BAR_OPEN);
    ASSERT_EQ(n.size(), 1u);
    EXPECT_EQ(n[0].Text().size(), 2047u);
}

TEST_F(ScriptTest, AnswersAndTextCommands) {
    // An answer with mode 0 goes out just while a question is active, so the first call sends
    // nothing. The packet is 0x60 followed by the two values as four bytes each, low byte first.
    PLAYER_SELECTUI_COMMAND sel = {0, 2, 1};
    Me().OnSelectFromUI(&sel, 0);
    EXPECT_TRUE(Sent().empty());
    g_bUISelIntelActiveWithServer = 1;
    Me().OnSelectFromUI(&sel, 0);
    ASSERT_EQ(Sent().size(), 1u);
    EXPECT_EQ(Sent()[0], Hex({0x60, 2, 0, 0, 0, 1, 0, 0, 0}));
    // The call writes the message number into the caller's own record.
    EXPECT_EQ(sel.ProtocolType, 0x60);
    EXPECT_EQ(m_Auto.events, (std::vector<Event>{{12, 2, 1, 1}}));
    Me().OnSelectFromUI(&sel, 1);
    Me().OnSelectFromUI(nullptr, 0);
    EXPECT_EQ(Sent().size(), 1u);

    PLAYER_SELECTUI_COMMAND end = {0, 0, 0};
    // Mode 2 closes a speech and depends on the speech flag instead of the question flag: nothing
    // is sent until that flag is set.
    Me().OnSelectFromUI(&end, 2);
    EXPECT_EQ(Sent().size(), 1u);
    g_bUISpeakActiveWithServer = 1;
    Me().OnSelectFromUI(&end, 2);
    ASSERT_EQ(Sent().size(), 2u);
    EXPECT_EQ(Sent()[1], Hex({0x60}, 8));

    Sent().clear();
    Me().SendTextCmdToServer(9, "Shop");
    // The message is two bytes and a text field of 32, 34 in all. Forty characters are cut to 31
    // so that the last byte stays zero; the null text below sends nothing.
    Me().SendTextCmdToServer(0, std::string(40, 'k').c_str());
    Me().SendTextCmdToServer(3, nullptr);
    ASSERT_EQ(Sent().size(), 2u);
    EXPECT_EQ(Sent()[0], Hex({0x78, 9}, 28, "Shop"));
    ASSERT_EQ(Sent()[1].size(), 34u);
    EXPECT_EQ(std::string(Sent()[1].begin() + 2, Sent()[1].begin() + 33), std::string(31, 'k'));
    EXPECT_EQ(Sent()[1][33], 0);
}

} // namespace
} // namespace coretest
