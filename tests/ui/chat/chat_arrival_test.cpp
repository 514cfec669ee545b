/*
 * Feeds chat lines, server notices and server text commands into the main scene and checks where
 * each one ends up. The route depends on the channel id: activated ids lead to the chat strip and
 * the channel panel, nearby lines also raise bubbles, and for id -1 the sender field may name a
 * command that changes countdowns, city records, gauges or automatic play. Results are read from
 * the strip, from the recorded facade calls and from global game state. Since that state outlives
 * a scene, the tests that change records or the map put them back.
 */
#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "base/code_page.h"
#include "base/wall_clock.h"
#include "core/player/player.h"
#include "core/world/core_globals.h"
#include "core/world/core_shell_ids.h"
#include "core/world/core_time.h"
#include "core/world/sub_world.h"
#include "platform/engine/list_view.h"
#include "platform/engine/rich_text.h"
#include "scene/game_world.h"
#include "support/auto_play_recorder.h"
#include "support/chat_channel_writer.h"
#include "support/chat_strip.h"
#include "support/core_shell_fake.h"
#include "support/log_capture.h"
#include "support/scene_harness.h"
#include "ui/base/game_globals.h"
#include "ui/character/information.h"
#include "ui/chat/audio_message.h"
#include "ui/chat/chat_centre.h"
#include "ui/chat/chat_channels.h"
#include "ui/chat/chat_list.h"
#include "ui/chat/link_element_node.h"
#include "ui/chat/player_fun.h"
#include "ui/chat/static_guage.h"
#include "ui/chat/voice_clip_store.h"

namespace {

// A facade that finds the sender in view and keeps the bubbles.
class BubbleShell : public testsupport::FakeCoreShell {
public:
    // Pretends that one character, inView, stands near the player, so a test decides whether a
    // sender can get a bubble. The index 42 is an arbitrary handle that the scene merely has to
    // accept.
    int FindSpecialNPC(const char *pName, void *pReturn, int &nKind) override {
        nKind = 1;
        if (!pName || inView != pName)
            return 0;
        static_cast<KUiPlayerItem *>(pReturn)->nIndex = 42;
        return 1;
    }
    int ChatSpecialPlayer(void *, const char *pMsg, unsigned short nLength) override {
        // Text and byte count are stored together, which lets a test check the length as well as
        // the words.
        bubbles.push_back(std::string(pMsg, nLength) + "|" + std::to_string(nLength));
        return 1;
    }
    std::string inView;
    std::vector<std::string> bubbles;
};

std::string Tcvn(const std::string &utf8) {
    return g_Utf8ToTcvn(utf8.c_str());
}

// Announces three channels (0x21 world, 0x22 nearby, 0x23 GM) and resets the voice clip store, a
// singleton that would carry clips from one test into the next.
class ChatArrivalScene : public ::testing::Test {
public:
    testsupport::SceneHarness h;
    BubbleShell shell;
    GameWorld *w = nullptr;
    KChatChannels *ch = nullptr;

    void SetUp() override {
        ASSERT_TRUE(h.ok());
        h.pak.AddFile(testsupport::ChatChannelWriter::GbkPath(), testsupport::ChatChannelWriter().Bytes());
        ASSERT_NE(h.Build(), nullptr);
        w = testsupport::SceneHarness::game();
        ASSERT_NE(w, nullptr);
        // The global now points at a member of this fixture, so TearDown has to replace it before
        // the member is destroyed.
        g_pCoreShell = &shell;
        ch = &w->m_pPlayerFun->channels();
        w->NotifyChannelID("WORLD", 0x21, 0, 2);
        w->NotifyChannelID("\\S", 0x22, 0, 0);
        w->NotifyChannelID("GM", 0x23, 0, 0);
        ASSERT_GE(ch->FindActivateChannelIndex(0x23u), 0);
        KVoiceClipStore::instance() = KVoiceClipStore();
    }
    void TearDown() override {
        KVoiceClipStore::instance() = KVoiceClipStore();
        h.UseRecordingFacade();
    }
    // Every row the chat strip showed so far ("picture|prefix|text", UTF-8). The strip keeps three
    // rows, so it is read (and emptied) at least every third row.
    std::vector<std::string> Rows() {
        // Rows are moved from the strip into m_Rows, so the result is cumulative: a second call
        // returns the earlier rows too. Tests therefore compare with the former size plus the rows
        // they expect to be new.
        for (const std::string &r : testsupport::StripRows(w->m_pChatList))
            m_Rows.push_back(r);
        w->m_pChatList->list()->removeAllItems();
        return m_Rows;
    }
    std::vector<std::string> m_Rows;
    // With ok false the line counts as undelivered and a system line appears in its place. The
    // byte count comes from the string, not from a terminator.
    void Line(int id, const std::string &sender, const std::string &text, const char *att = "", int flags = 0,
              bool ok = true) {
        w->ChannelMessageArrival(id, sender.c_str(), text.c_str(), static_cast<int>(text.size()), att, flags, ok);
    }
};

TEST_F(ChatArrivalScene, LinesAreFilteredRoutedAndShown) {
    // Four lines give two rows: the undelivered one turns into the system's reply and the world
    // line is shown, while the unknown id and -3 leave nothing.
    Line(0x21, "Lan", "x", "", 0, false);
    Line(0x21, Tcvn("Lan Anh"), Tcvn("Xin chào cả nhà"), "1,2,");
    Line(0x99, "Lan", "not activated");
    Line(-3, "Lan", "ignored");
    const std::vector<std::string> want = {
        "ui/chat/ch_default.png|Hệ thống: |Xin thử lại! Tần số vẫn chưa mở, không thể chuyển tin tức!",
        "ui/chat/ch_global.png|Lan Anh: |Xin chào cả nhà",
    };
    EXPECT_EQ(Rows(), want);
    EXPECT_TRUE(shell.bubbles.empty());
    // Unsubscribed channels and black-listed senders stay silent, also on the nearby route.
    ASSERT_EQ(ch->SwitchChannelSubscribe(ch->FindActivateChannelIndex(0x21u), false), 1);
    Line(0x21, "Lan", "quiet");
    // This fixture loads no settings, so the panel with the black list is made by hand and added
    // under its tag.
    auto *centre = KuiChatCentre::create(nullptr, nullptr);
    ASSERT_NE(centre, nullptr);
    centre->AddBlackList("Bad", "");
    w->addChild(centre, 7, GW_TAG_CHAT_CENTRE);
    // The black-listed sender must be in view, or the lack of a bubble would prove nothing about
    // the filter.
    shell.inView = "Bad";
    Line(0x22, "Bad", "hi");
    Line(-2, "Bad", "hi");
    // Only the system line of the closed channel came.
    EXPECT_EQ(Rows().size(), want.size() + 1);
    // A notice of the server is not the sender's line.
    centre->AddBlackList("Notice", "");
    Line(-1, "Notice", "up");
    ASSERT_EQ(Rows().size(), want.size() + 2);
    EXPECT_EQ(Rows().back(), "ui/chat/ch_default.png|Notice: |up");
    EXPECT_TRUE(shell.bubbles.empty());
    centre->removeFromParent(true);
}

TEST_F(ChatArrivalScene, NearbyLinesRaiseBubblesAndEmotesBecomeSentences) {
    shell.inView = "Lan";
    Line(-2, "Lan", Tcvn("Xin chào"));
    // The bubble gets UTF-8: eight characters, of which à takes two bytes, make a length of 9.
    EXPECT_EQ(shell.bubbles, std::vector<std::string>{"Xin chào|9"});
    // An emote is the byte 7 followed by its number as a digit. The two are joined at run time
    // because in a single literal the digit would be read as part of the hex escape.
    Line(0x22, "Lan", std::string("\x07") + "3");
    Line(0x22, "Lan", std::string("\x07") + "9");
    const std::vector<std::string> rows = Rows();
    // The greeting and emote 3 give a row each; emote 9 gives none.
    ASSERT_EQ(rows.size(), 2u);
    EXPECT_EQ(rows[1], "ui/chat/ch_nearby.png|Biểu cảm: |Lan khóc thầm");
    EXPECT_EQ(shell.bubbles.size(), 3u); // the emote that shows nothing still raises its bubble
}

// The sender's name is put into the emote's sentence, where $N serves as the placeholder. A name
// that contains $N itself must come out unchanged and not be filled in again. A name of 300
// characters uses up the whole limit, so the sentence behind it is cut off.
TEST_F(ChatArrivalScene, EmoteNamesAreInsertedOnceAndBounded) {
    const std::string sLong(31, 'x'), sHuge(300, 'y');
    const std::string kTail = Tcvn(" khóc thầm");
    struct Case {
        std::string sender, shown;
    } cases[] = {
        {"", kTail},
        {"$N", "$N" + kTail},
        {"$N$N", "$N$N" + kTail},
        {"a$Nb", "a$Nb" + kTail},
        {sLong, sLong + kTail},
        {sHuge, sHuge.substr(0, GameWorld::EMOTE_TEXT_MAX)},
    };
    for (const Case &c : cases) {
        Line(0x22, c.sender, std::string("\x07") + "3");
        // Reads the strip directly, without emptying it; the newest row, at the back, belongs to
        // this case.
        const std::vector<std::string> rows = testsupport::StripRows(w->m_pChatList);
        ASSERT_FALSE(rows.empty()) << c.sender;
        EXPECT_EQ(rows.back(), "ui/chat/ch_nearby.png|Biểu cảm: |" + tcvn2utf8(c.shown, 1)) << c.sender;
    }
}

TEST_F(ChatArrivalScene, ControlUnitsGoAndAWorldLineShowsOnceInEach) {
    shell.inView = "Lan";
    // A colour unit with its end, a line break and a picture unit.
    Line(0x21, "Lan", std::string("a\x02\x01\x02\x03") + "b\x03\x0A" + "c\x06\x05\x01" + "d");
    EXPECT_EQ(Rows(), std::vector<std::string>{"ui/chat/ch_global.png|Lan: |abcd"});
    // The channel panel: the row of "Tất cả" and the row of the world page.
    for (int nPage : {0, 1})
        EXPECT_EQ(testsupport::ListRows(w->m_pPlayerFun->pageList(nPage)),
                  std::vector<std::string>{"ui/chat/ch_global.png|Lan: |abcd"})
            << nPage;
    EXPECT_TRUE(shell.bubbles.empty());
}

TEST_F(ChatArrivalScene, NoticesOfTheServerGoToTheGmChannel) {
    Line(-1, Tcvn("Hệ thống"), Tcvn("Bảo trì lúc 5 giờ"));
    // A sender in the form of a command that is not known shows no row at all, not even as a
    // notice.
    Line(-1, "//FOO//", "x");
    EXPECT_EQ(Rows(), std::vector<std::string>{"ui/chat/ch_default.png|Hệ thống: |Bảo trì lúc 5 giờ"});
}

// Cuts an encoded clip into chat lines as a sender would and expects a single row with a link to
// the joined clip.
TEST_F(ChatArrivalScene, VoicePiecesBecomeAVoiceRow) {
    std::string clip(1500, 'v');
    // Since 13 is odd, i * 13 runs through all 256 byte values in every 256 steps, zero and high
    // bytes included, so the encoding has to cope with each of them.
    for (size_t i = 0; i < clip.size(); ++i)
        clip[i] = static_cast<char>(i * 13);
    std::string text;
    BinaryStringEncode(reinterpret_cast<const unsigned char *>(clip.data()), clip.size(), text);
    std::vector<std::string> pieces;
    // A piece is "ap", its number counted from 1 as one byte, D for more to come or E for the
    // last, then up to 512 characters. A text of 1200 gives 512 D, 512 D and 176 E; one of 1024
    // gives two pieces, the second marked E.
    for (size_t at = 0, k = 1; at < text.size(); at += 512, ++k)
        pieces.push_back(std::string("ap") + static_cast<char>(k) + (at + 512 >= text.size() ? 'E' : 'D') +
                         text.substr(at, 512));
    for (const std::string &p : pieces)
        Line(0x21, "Lan", p, "/audiomessage-Lan-1.m4a");
    // The strip's row carries a voice link to the written clip.
    const auto &items = w->m_pChatList->list()->items();
    ASSERT_EQ(items.size(), 1u);
    auto *rt = dynamic_cast<eng::RichText *>(items[0]->children().at(0));
    ASSERT_NE(rt, nullptr);
    std::vector<std::string> links;
    for (int i = 0; i < rt->elementCount(); ++i)
        if (auto *l = dynamic_cast<LinkElementNode *>(rt->elementAt(i)))
            if (l->linkKind() == LINK_KIND_VOICE)
                links.push_back(l->linkData());
    ASSERT_EQ(links.size(), 1u);
    EXPECT_TRUE(KVoiceClipStore::instance().IsClip(links[0])) << links[0];
    EXPECT_EQ(Rows(), std::vector<std::string>{"ui/chat/ch_global.png|Lan: |(phone)"});
}

// Runs one command after another in the same scene, so recordings are cleared or counted anew
// wherever an earlier command could have added to them.
TEST_F(ChatArrivalScene, ServerTextCommands) {
    Line(-1, "//SHOWTEXT//=30", Tcvn("Còn lại"));
    EXPECT_EQ(w->m_nCountdownEnd, static_cast<int>(g_WallClockSeconds()) + 30);

    h.world.rec.calls.clear();
    // Of the three targets the first alone reaches the path finder; a zero and a 70000 are
    // dropped. The numbers are not passed on as they stand: 100/200 arrives as 200 200.
    for (const char *t : {"100/200", "0/5", "70000/5"})
        Line(-1, "//DIRECT//", t);
    EXPECT_EQ(h.world.Named("KScenePlaceC::SetPathFinder"),
              std::vector<std::string>{"KScenePlaceC::SetPathFinder 200 200"});

    // City records are global. Entry 6 is saved and given rates beforehand, to show that the
    // shorter record "C|D" sets the names and leaves the tax rate at 9.
    const KCityWarInfo keep = m_CityWarInfo[6];
    m_CityWarInfo[6].nTaxRate = 9;
    m_CityWarInfo[6].nPriceRate = 8;
    Line(-1, "//CITYWAR//yangzhou", "A|B|5|6");
    Line(-1, "//CITYWAR//dali", "C|D");
    EXPECT_STREQ(m_CityWarInfo[4].szOccupier, "A");
    EXPECT_STREQ(m_CityWarInfo[4].szGovernor, "B");
    EXPECT_EQ(m_CityWarInfo[4].nTaxRate, 5);
    EXPECT_EQ(m_CityWarInfo[4].nPriceRate, 6);
    EXPECT_STREQ(m_CityWarInfo[6].szGovernor, "D");
    EXPECT_EQ(m_CityWarInfo[6].nTaxRate, 9);
    m_CityWarInfo[6] = keep;
    std::memset(&m_CityWarInfo[4], 0, sizeof(m_CityWarInfo[4]));

    // Refreshes the stored current time, against which the gauge's end time is compared below.
    IR_UpdateTime();
    // The text stands before the &; after it come the duration 1000, the font size 20, red, green
    // and blue 1, 2, 3 and the position 4, 5.
    Line(-1, "//STATICGUAGE//", "t&1000,20,1,2,3,4,5,6");
    // The commas inside the colour tag belong to the text, as the split comes at the &. A kill
    // notice is made rich and moving.
    Line(-1, "//KILLNOTICE//", "a<color=1,2,3>b&5");
    std::vector<KStaticGuage *> gauges;
    for (KNode *p = w->m_StaticGuageList.GetHead(); p; p = p->GetNext())
        gauges.push_back(static_cast<KStaticGuage *>(p));
    ASSERT_EQ(gauges.size(), 2u);
    EXPECT_EQ(gauges[0]->m_nDuration, 1000);
    EXPECT_EQ(gauges[0]->m_uEndTime, IR_GetCurrentTime() + 1000);
    EXPECT_EQ(gauges[0]->m_byFontSize, 20);
    EXPECT_EQ(gauges[0]->m_byRed, 1);
    EXPECT_EQ(gauges[0]->m_byGreen, 2);
    EXPECT_STREQ(gauges[0]->m_szText, "t");
    EXPECT_EQ(gauges[0]->m_byBlue, 3);
    EXPECT_EQ(gauges[0]->m_nX, 4);
    EXPECT_EQ(gauges[0]->m_nY, 5);
    EXPECT_FALSE(gauges[0]->m_bRich);
    EXPECT_STREQ(gauges[1]->m_szText, "a<color=1,2,3>b");
    EXPECT_TRUE(gauges[1]->m_bRich && gauges[1]->m_bMoving);

    testsupport::AutoPlayRecorder ai;
    Line(-1, "//AUTOPLAY//", "STOP"); // off: nothing to stop
    EXPECT_TRUE(ai.calls.empty());
    Line(-1, "//AUTOPLAY//", "START");
    EXPECT_EQ(ai.m_ActivingSources, std::vector<int>{GameWorld::AUTOPLAY_SOURCE_SERVER});

    // While on, START only refreshes the button, which writes its line.
    const size_t nBefore = Rows().size();
    Line(-1, "//AUTOPLAY//", "START");
    EXPECT_EQ(ai.m_ActivingSources, std::vector<int>{GameWorld::AUTOPLAY_SOURCE_SERVER});
    ASSERT_EQ(Rows().size(), nBefore + 1);
    EXPECT_NE(Rows().back().find("Hiện đang trong chế độ tự đánh"), std::string::npos) << Rows().back();

    shell.calls.clear();
    Line(-1, "//SOUND//", "\\sound\\a.wav");
    const std::vector<std::string> ops = shell.Named("OperationRequest");
    ASSERT_EQ(ops.size(), 1u);
    // Searching backwards from position 0 can match at the start alone, which makes this a prefix
    // test.
    EXPECT_EQ(ops[0].rfind("OperationRequest " + std::to_string(CORE_OP_PLAY_SOUND) + " ", 0), 0u);
    Line(-1, "//TARGETNAME//", Tcvn("Hắc Y Nhân"));
    EXPECT_EQ(ai.calls.back(), "SetTargetName " + Tcvn("Hắc Y Nhân"));
    const size_t nSeen = Rows().size(); // the automatic-play switch writes its own system lines
    Line(-1, "//FOO//", "x");
    EXPECT_EQ(Rows().size(), nSeen);
}

// Gauges last 60000 each, so none runs out during the loop. The first three take rows 0 to 2 and
// the rest wait. Once the queue is full, new ones are dropped and the old ones stay: the tail is
// the one numbered QUEUE_MAX - 1, not 9999.
TEST_F(ChatArrivalScene, AGaugeBurstStaysWithinTheQueue) {
    IR_UpdateTime();
    for (int i = 0; i < 10000; ++i)
        Line(-1, i % 2 ? "//KILLNOTICE//" : "//STATICGUAGE//", "t" + std::to_string(i) + "&60000,20,1,2,3,4,5");
    std::vector<int> rows;
    for (KNode *p = w->m_StaticGuageList.GetHead(); p; p = p->GetNext())
        rows.push_back(static_cast<KStaticGuage *>(p)->m_nRow);
    ASSERT_EQ(rows.size(), static_cast<size_t>(KStaticGuage::QUEUE_MAX));
    EXPECT_EQ(std::vector<int>(rows.begin(), rows.begin() + 4), (std::vector<int>{0, 1, 2, KStaticGuage::ROW_WAITING}));
    EXPECT_STREQ(static_cast<KStaticGuage *>(w->m_StaticGuageList.GetTail())->m_szText,
                 ("t" + std::to_string(KStaticGuage::QUEUE_MAX - 1)).c_str());
}

TEST_F(ChatArrivalScene, ServerFilePathsOutsideTheGameAreRefused) {
    testsupport::LogCapture log;
    shell.calls.clear();
    using namespace std::string_literals;
    // The third path is harmless up to its zero byte and climbs out of the folder after it, so the
    // full length has to be checked. The s suffix keeps the bytes behind the zero, which a plain
    // literal would lose on conversion.
    for (const std::string &path : {"../../a.wav"s, "/etc/passwd"s, "\\sound\\a.wav\0../x"s})
        w->ChannelMessageArrival(-1, "//SOUND//", path.c_str(), static_cast<int>(path.size()), "", 0, true);
    EXPECT_TRUE(shell.Named("OperationRequest").empty());
    EXPECT_EQ(log.count("refused path"), 3u);
}

TEST_F(ChatArrivalScene, RevivalPopupClosesOnlyForItsKind) {
    // The same command is tried on the revival kind, which must close, and on kind -2, which must
    // stay. The child and its open flag have to change together.
    for (int nKind : {static_cast<int>(GameWorld::INFORMATION_KIND_REVIVE), -2}) {
        KuiInformation *pInfo = KuiInformation::create("x", nKind, nullptr, nullptr, nullptr);
        ASSERT_NE(pInfo, nullptr);
        w->addChild(pInfo, GameWorld::HUD_Z, GW_TAG_INFORMATION);
        w->SetPanelOpen(GW_TAG_INFORMATION, true);
        Line(-1, "//CLOSEWINDOW//", "RENASCENCE");
        const bool bRevive = nKind == GameWorld::INFORMATION_KIND_REVIVE;
        EXPECT_EQ(w->childByTag(GW_TAG_INFORMATION) == nullptr, bRevive) << nKind;
        EXPECT_EQ(w->IsPanelOpen(GW_TAG_INFORMATION), !bRevive) << nKind;
        // Clears away the popup that stayed open, so the next round starts without one.
        w->removeChildByTag(GW_TAG_INFORMATION, true);
        w->SetPanelOpen(GW_TAG_INFORMATION, false);
    }
}

TEST_F(ChatArrivalScene, CampaignRecordsOnlyOnBattleMaps) {
    // The map id is global and decides whether campaign records are kept; 324 counts as a battle
    // map.
    const int nMap = SubWorld[0].m_nMapID;
    SubWorld[0].m_nMapID = 324;
    Line(-1, "//CAMPAIGNINFO//", "pic.spr&7,8");
    EXPECT_STREQ(m_CampaignInfo.szText, "pic.spr");
    EXPECT_EQ(m_CampaignInfo.nX, 7);
    EXPECT_EQ(m_CampaignInfo.nY, 8);
    // A record is #id&text&x,y, so this one stores id 3 with text x at 1, 2.
    Line(-1, "//CAMPAIGNCHILD//", "#3&x&1,2");
    ASSERT_EQ(m_mapCampainChild.count(3), 1u);
    EXPECT_STREQ(m_mapCampainChild[3].szText, "x");
    EXPECT_EQ(m_mapCampainChild[3].nY, 2);
    // One text can hold several records. The id -1 empties the whole map, both the earlier 3 and
    // the 4 that stands just before it.
    Line(-1, "//CAMPAIGNCHILD//", "#4&y&1,2#-1&y&0,0");
    EXPECT_TRUE(m_mapCampainChild.empty());
    // Fills the map again, so that finding it empty at the end means something.
    Line(-1, "//CAMPAIGNCHILD//", "#5&z&1,2");
    // Putting the old map back is also the last case: off a battle map, an info command clears the
    // campaign text and the child records instead of storing anything.
    SubWorld[0].m_nMapID = nMap;
    Line(-1, "//CAMPAIGNINFO//", "pic.spr&7,8");
    EXPECT_EQ(m_CampaignInfo.szText[0], 0);
    EXPECT_TRUE(m_mapCampainChild.empty());
}

} // namespace
