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
#include "scene/static_guage.h"
#include "support/auto_play_recorder.h"
#include "support/chat_channel_writer.h"
#include "support/core_shell_fake.h"
#include "support/scene_harness.h"
#include "ui/base/game_globals.h"
#include "ui/character/information.h"
#include "ui/chat/audio_message.h"
#include "ui/chat/chat_centre.h"
#include "ui/chat/chat_channels.h"
#include "ui/chat/chat_list.h"
#include "ui/chat/link_element_node.h"
#include "ui/chat/player_fun.h"
#include "ui/chat/voice_clip_store.h"

namespace {

// A facade that finds the sender in view and keeps the bubbles.
class BubbleShell : public testsupport::FakeCoreShell {
public:
    int FindSpecialNPC(const char *pName, void *pReturn, int &nKind) override {
        nKind = 1;
        if (!pName || inView != pName)
            return 0;
        static_cast<KUiPlayerItem *>(pReturn)->nIndex = 42;
        return 1;
    }
    int ChatSpecialPlayer(void *, const char *pMsg, unsigned short nLength) override {
        bubbles.push_back(std::string(pMsg, nLength) + "|" + std::to_string(nLength));
        return 1;
    }
    std::string inView;
    std::vector<std::string> bubbles;
};

std::string Tcvn(const std::string &utf8) {
    return g_Utf8ToTcvn(utf8.c_str());
}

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
        g_pCoreShell = &shell;
        ch = &w->m_pPlayerFun->channels();
        w->NotifyChannelID("WORLD", 0x21, 0, 2);
        w->NotifyChannelID("\\S", 0x22, 0, 0);
        w->NotifyChannelID("GM", 0x23, 0, 0);
        ASSERT_GE(ch->FindActivateChannelIndex(0x23u), 0);
        KVoiceClipStore::instance().ResetForTests();
    }
    void TearDown() override {
        KVoiceClipStore::instance().ResetForTests();
        h.UseRecordingFacade();
    }
    std::vector<std::string> Rows() {
        std::vector<std::string> out;
        for (const std::string &c : w->m_pChatList->calls())
            if (c.rfind("NewChannelMessageArrival", 0) == 0 || c.rfind("MessageArrival", 0) == 0)
                out.push_back(tcvn2utf8(c, 1));
        return out;
    }
    void Line(int id, const std::string &sender, const std::string &text, const char *att = "", int flags = 0,
              bool ok = true) {
        w->ChannelMessageArrival(id, sender.c_str(), text.c_str(), static_cast<int>(text.size()), att, flags, ok);
    }
};

TEST_F(ChatArrivalScene, LinesAreFilteredRoutedAndShown) {
    Line(0x21, "Lan", "x", "", 0, false);
    Line(0x21, Tcvn("Lan Anh"), Tcvn("Xin chào cả nhà"), "1,2,");
    Line(0x99, "Lan", "not activated");
    Line(-3, "Lan", "ignored");
    const std::vector<std::string> want = {
        "MessageArrival 0 Hệ thống:  Xin thử lại! Tần số vẫn chưa mở, không thể chuyển tin tức!  -1 0",
        "NewChannelMessageArrival ui/chat/ch_global.png 4 0 Lan Anh: |Xin chào cả nhà|1,2,",
    };
    EXPECT_EQ(Rows(), want);
    EXPECT_TRUE(shell.bubbles.empty());
    // Unsubscribed channels and black-listed senders stay silent, also on the nearby route.
    ASSERT_EQ(ch->SwitchChannelSubscribe(ch->FindActivateChannelIndex(0x21u), false), 1);
    Line(0x21, "Lan", "quiet");
    auto *centre = KuiChatCentre::create(nullptr, nullptr);
    ASSERT_NE(centre, nullptr);
    centre->AddBlackNameForTests("Bad");
    w->addChild(centre, 7, GW_TAG_CHAT_CENTRE);
    shell.inView = "Bad";
    Line(0x22, "Bad", "hi");
    Line(-2, "Bad", "hi");
    // Only the system line of the closed channel came.
    EXPECT_EQ(Rows().size(), want.size() + 1);
    // A notice of the server is not the sender's line.
    centre->AddBlackNameForTests("Notice");
    Line(-1, "Notice", "up");
    ASSERT_EQ(Rows().size(), want.size() + 2);
    EXPECT_EQ(Rows().back(), "NewChannelMessageArrival ui/chat/ch_default.png 9 0 Notice: |up|");
    EXPECT_TRUE(shell.bubbles.empty());
    centre->removeFromParent(true);
}

TEST_F(ChatArrivalScene, NearbyLinesRaiseBubblesAndEmotesBecomeSentences) {
    shell.inView = "Lan";
    Line(-2, "Lan", Tcvn("Xin chào"));
    EXPECT_EQ(shell.bubbles, std::vector<std::string>{"Xin chào|9"});
    Line(0x22, "Lan", std::string("\x07") + "3");
    Line(0x22, "Lan", std::string("\x07") + "9");
    const std::vector<std::string> rows = Rows();
    ASSERT_EQ(rows.size(), 2u);
    EXPECT_EQ(rows[1], "NewChannelMessageArrival ui/chat/ch_nearby.png 10 0 Biểu cảm: |Lan khóc thầm|");
    EXPECT_EQ(shell.bubbles.size(), 3u); // the emote that shows nothing still raises its bubble
    // a sender whose name holds "$N" is put in once; the sentence stays within its bound
    Line(0x22, "$N", std::string("\x07") + "3");
    EXPECT_EQ(Rows().back(), "NewChannelMessageArrival ui/chat/ch_nearby.png 10 0 Biểu cảm: |$N khóc thầm|");
}

TEST_F(ChatArrivalScene, ControlUnitsGoAndAWorldLineShowsOnceInEach) {
    shell.inView = "Lan";
    w->m_pPlayerFun->clearCalls();
    // A colour unit with its end, a line break and a picture unit.
    Line(0x21, "Lan", std::string("a\x02\x01\x02\x03") + "b\x03\x0A" + "c\x06\x05\x01" + "d");
    EXPECT_EQ(Rows(), std::vector<std::string>{"NewChannelMessageArrival ui/chat/ch_global.png 4 0 Lan: |abcd|"});
    std::vector<std::string> panel;
    for (const std::string &c : w->m_pPlayerFun->calls())
        if (c.rfind("NewChannelMessageArrival", 0) == 0)
            panel.push_back(c);
    EXPECT_EQ(panel, std::vector<std::string>{"NewChannelMessageArrival 33 Lan|abcd||0"});
    EXPECT_TRUE(shell.bubbles.empty());
}

TEST_F(ChatArrivalScene, NoticesOfTheServerGoToTheGmChannel) {
    Line(-1, Tcvn("Hệ thống"), Tcvn("Bảo trì lúc 5 giờ"));
    Line(-1, "//FOO//", "x");
    EXPECT_EQ(Rows(), std::vector<std::string>{
                          "NewChannelMessageArrival ui/chat/ch_default.png 9 0 Hệ thống: |Bảo trì lúc 5 giờ|"});
}

TEST_F(ChatArrivalScene, VoicePiecesBecomeAVoiceRow) {
    std::string clip(1500, 'v');
    for (size_t i = 0; i < clip.size(); ++i)
        clip[i] = static_cast<char>(i * 13);
    std::string text;
    BinaryStringEncode(reinterpret_cast<const unsigned char *>(clip.data()), clip.size(), text);
    std::vector<std::string> pieces;
    for (size_t at = 0, k = 1; at < text.size(); at += 512, ++k)
        pieces.push_back(std::string("ap") + static_cast<char>(k) + (at + 512 >= text.size() ? 'E' : 'D') +
                         text.substr(at, 512));
    for (const std::string &p : pieces)
        Line(0x21, "Lan", p, "/audiomessage-Lan-1.m4a");
    const std::vector<std::string> rows = Rows();
    ASSERT_EQ(rows.size(), 1u);
    const std::string head = "NewChannelMessageArrival ui/chat/ch_global.png 4 0 Lan: |<Tin nhắn thoại>(phone)|#";
    ASSERT_EQ(rows[0].rfind(head, 0), 0u) << rows[0];
    const std::string path = rows[0].substr(head.size());
    EXPECT_TRUE(KVoiceClipStore::instance().IsClip(path));
    // The strip's row carries a voice link to that file.
    const auto &items = w->m_pChatList->list()->items();
    ASSERT_EQ(items.size(), 1u);
    auto *rt = dynamic_cast<eng::RichText *>(items[0]->children().at(0));
    ASSERT_NE(rt, nullptr);
    std::vector<std::string> links;
    for (int i = 0; i < rt->elementCount(); ++i)
        if (auto *l = dynamic_cast<LinkElementNode *>(rt->elementAt(i)))
            links.push_back(std::to_string(l->linkKind()) + " " + l->linkData());
    EXPECT_EQ(links, std::vector<std::string>{std::to_string(LINK_KIND_VOICE) + " " + path});
}

TEST_F(ChatArrivalScene, ServerTextCommands) {
    Line(-1, "//SHOWTEXT//=30", Tcvn("Còn lại"));
    EXPECT_EQ(w->m_nCountdownEnd, static_cast<int>(g_WallClockSeconds()) + 30);

    h.world.rec.calls.clear();
    for (const char *t : {"100/200", "0/5", "70000/5"})
        Line(-1, "//DIRECT//", t);
    EXPECT_EQ(h.world.Named("KScenePlaceC::SetPathFinder"),
              std::vector<std::string>{"KScenePlaceC::SetPathFinder 200 200"});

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

    IR_UpdateTime();
    Line(-1, "//STATICGUAGE//", "t&1000,20,1,2,3,4,5,6");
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
    w->m_pChatList->clearCalls();
    Line(-1, "//AUTOPLAY//", "START");
    EXPECT_EQ(ai.m_ActivingSources, std::vector<int>{GameWorld::AUTOPLAY_SOURCE_SERVER});
    ASSERT_EQ(Rows().size(), 1u);
    EXPECT_NE(Rows()[0].find("Hiện đang trong chế độ tự đánh"), std::string::npos) << Rows()[0];

    shell.calls.clear();
    Line(-1, "//SOUND//", "\\sound\\a.wav");
    const std::vector<std::string> ops = shell.Named("OperationRequest");
    ASSERT_EQ(ops.size(), 1u);
    EXPECT_EQ(ops[0].rfind("OperationRequest " + std::to_string(CORE_OP_PLAY_SOUND) + " ", 0), 0u);
    Line(-1, "//TARGETNAME//", Tcvn("Hắc Y Nhân"));
    EXPECT_EQ(ai.calls.back(), "SetTargetName " + Tcvn("Hắc Y Nhân"));
    w->m_pChatList->clearCalls(); // the automatic-play switch writes its own system lines
    Line(-1, "//FOO//", "x");
    EXPECT_EQ(Rows(), std::vector<std::string>{});
}

TEST_F(ChatArrivalScene, RevivalPopupClosesOnlyForItsKind) {
    for (int nKind : {static_cast<int>(GameWorld::INFORMATION_KIND_REVIVE), -2}) {
        KuiInformation *pInfo = KuiInformation::create("x", nKind, nullptr, nullptr, nullptr);
        ASSERT_NE(pInfo, nullptr);
        w->addChild(pInfo, GameWorld::HUD_Z, GW_TAG_INFORMATION);
        w->SetPanelOpen(GW_TAG_INFORMATION, true);
        Line(-1, "//CLOSEWINDOW//", "RENASCENCE");
        const bool bRevive = nKind == GameWorld::INFORMATION_KIND_REVIVE;
        EXPECT_EQ(w->childByTag(GW_TAG_INFORMATION) == nullptr, bRevive) << nKind;
        EXPECT_EQ(w->IsPanelOpen(GW_TAG_INFORMATION), !bRevive) << nKind;
        w->removeChildByTag(GW_TAG_INFORMATION, true);
        w->SetPanelOpen(GW_TAG_INFORMATION, false);
    }
}

TEST_F(ChatArrivalScene, CampaignRecordsOnlyOnBattleMaps) {
    const int nMap = SubWorld[0].m_nMapID;
    SubWorld[0].m_nMapID = 324;
    Line(-1, "//CAMPAIGNINFO//", "pic.spr&7,8");
    EXPECT_STREQ(m_CampaignInfo.szText, "pic.spr");
    EXPECT_EQ(m_CampaignInfo.nX, 7);
    EXPECT_EQ(m_CampaignInfo.nY, 8);
    Line(-1, "//CAMPAIGNCHILD//", "#3&x&1,2");
    ASSERT_EQ(m_mapCampainChild.count(3), 1u);
    EXPECT_STREQ(m_mapCampainChild[3].szText, "x");
    EXPECT_EQ(m_mapCampainChild[3].nY, 2);
    Line(-1, "//CAMPAIGNCHILD//", "#4&y&1,2#-1&y&0,0");
    EXPECT_TRUE(m_mapCampainChild.empty());
    Line(-1, "//CAMPAIGNCHILD//", "#5&z&1,2");
    SubWorld[0].m_nMapID = nMap;
    Line(-1, "//CAMPAIGNINFO//", "pic.spr&7,8");
    EXPECT_EQ(m_CampaignInfo.szText[0], 0);
    EXPECT_TRUE(m_mapCampainChild.empty());
}

} // namespace
