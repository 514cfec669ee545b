// The chat handling of the main scene: channels, sending, arrivals and the server's text commands.
#include <cstdio>
#include <cstring>
#include <string>

#include "core/world/client_callback.h"
#include <algorithm>

#include "base/code_page.h"
#include "base/encode_text.h"
#include "base/game_script_funs.h"
#include "base/ini_file.h"
#include "core/npc/npc.h"
#include "core/player/player.h"
#include "core/world/auto_play.h"
#include "core/world/core_globals.h"
#include "core/world/core_shell.h"
#include "core/world/core_shell_ids.h"
#include "core/world/core_time.h"
#include "core/world/scene_place.h"
#include "core/world/scene_place_if.h"
#include "core/world/sub_world.h"
#include "core/world/ui_records.h"
#include "platform/engine/edit_box.h"
#include "platform/engine/menu_item.h"
#include "scene/game_world.h"
#include "ui/base/game_globals.h"
#include "ui/character/information.h"
#include "ui/character/team2.h"
#include "ui/chat/chat_centre.h"
#include "ui/chat/chat_channels.h"
#include "ui/chat/chat_list.h"
#include "ui/chat/emoji.h"
#include "ui/chat/player_fun.h"
#include "ui/chat/server_command.h"
#include "ui/chat/static_guage.h"
#include "ui/items/item_records.h"

// The release comes before the query, so that no channel opened in answer to the query is released
// again.
void GameWorld::QueryAllChannel() {
    if (!m_pPlayerFun)
        return;
    m_pPlayerFun->channels().ReleaseActivateChannelAll();
    m_pPlayerFun->QueryAllChannel();
}

// Sends at once, whereas OnSendChannelMessage only queues. Past the guards the pending attachment
// is used up on each path; a call turned away by the first guard leaves it in place for the next
// message.
void GameWorld::OnDirectSendChannelMessage(int nChannelId, unsigned char cOption1, unsigned char cOption2,
                                           const char *pText, int nLength) {
    // The command id is refused because ChannelMessageArrival treats lines on that id as server
    // commands, not as chat.
    if (!g_pCoreShell || nChannelId == CHAT_CHANNEL_COMMAND || !pText || nLength <= 0)
        return;
    // Voice clips do not travel: the marker goes and nothing is sent.
    if (m_strAttachment == "audiomessage") {
        ClearAttachment();
        return;
    }
    // The mark byte goes in front of the text, so the string is never empty. strnlen stops at a
    // NUL inside nLength, so pText needs no terminator of its own.
    std::string text(1, kChatUtf8Mark);
    text += Emoji::replaceEmojToShortCode(std::string(pText, strnlen(pText, static_cast<size_t>(nLength))));
    // The tong channel takes one string, with the attachment joined on behind its mark. The other
    // channels get a message built with text and attachment passed separately.
    if (nChannelId == CHAT_CHANNEL_TONG_LOCAL) {
        // The fit works on a copy, so m_strAttachment stays whole until ClearAttachment. Emptiness
        // is tested after the fit, so the mark is added only when there is an attachment to follow
        // it.
        std::string attachment = m_strAttachment;
        g_FitChatText(text, attachment, CHAT_TONG_TEXT_MAX);
        if (!attachment.empty())
            text += kChatAttachMark + attachment;
        // The text travels as an integer holding the address of a local string. That address is
        // good only until this function returns, so it must not be kept.
        g_pCoreShell->TongOperation(CORE_TONG_SEND_TEXT, reinterpret_cast<uintptr_t>(text.c_str()),
                                    static_cast<intptr_t>(text.size()));
    } else {
        std::vector<uint8_t> msg =
            g_ChatChannelMsg(static_cast<uint32_t>(nChannelId), cOption1, cOption2, text, m_strAttachment);
        g_pCoreShell->SendNewDataToServer(msg.data(), static_cast<int>(msg.size()));
    }
    ClearAttachment();
}

// The mark, its length and the attachment string describe one attachment and are reset together;
// clearing only one would leave them out of step.
void GameWorld::ClearAttachment() {
    m_szAttachMark[0] = 0;
    m_nAttachMarkLen = 0;
    m_strAttachment.clear();
}

// Takes UTF-8 and hands the chat list TCVN, the encoding its sender label is already in. Without a
// chat list the line is dropped.
void GameWorld::ChatSystemLine(const char *pUtf8) {
    static constexpr auto kSender = g_MakeTcvn("Hệ thống: ");
    if (m_pChatList)
        m_pChatList->MessageArrival(0, kSender.c_str(), utf2tcvn(pUtf8, 1).c_str(), nullptr, -1, 0);
}

// Queues the text with the channel and tells the player the outcome. PushChannelData's result
// decides: below 0 is a refusal, 0 passes silently, and above 0 is the wait in seconds, so 5
// prints a line naming 5 seconds.
void GameWorld::OnSendChannelMessage(int nChannelId, const char *pText, int nLength) {
    if (!pText || nLength <= 0 || nChannelId == CHAT_CHANNEL_COMMAND)
        return;
    // Without m_pPlayerFun there is no queue, so -1 stands in and the player sees the refusal
    // line.
    const int nDelay =
        m_pPlayerFun ? m_pPlayerFun->channels().PushChannelData(static_cast<uint32_t>(nChannelId), pText, nLength) : -1;
    if (nDelay < 0) {
        ChatSystemLine("Không thể sử dụng thiên lý truyền âm liên tục, xin Bạn phải vận khí trước");
    } else if (nDelay > 0) {
        char line[128];
        std::snprintf(line, sizeof(line), "Tin nhắn sẽ được gửi đi sau %d giây", nDelay);
        ChatSystemLine(line);
    }
}

// Opens one channel, then takes up a choice of channel, and perhaps a text, that was waiting for
// it.
void GameWorld::NotifyChannelID(const char *pName, int nId, int nCost, int nKind) {
    if (!m_pPlayerFun)
        return;
    // Cost and kind are cut to one byte: a cost of 300 would be stored as 44.
    m_pPlayerFun->channels().OpenChannel(pName, static_cast<uint32_t>(nId), static_cast<uint8_t>(nCost),
                                         static_cast<uint8_t>(nKind));
    // The wanted channel is looked up by name after each opening. If it is not there yet, the name
    // stays pending and the next channel that opens tries again.
    if (m_szPendingChannel[0]) {
        const int n = GetChannelIndex(m_szPendingChannel);
        if (n >= 0) {
            m_nCurChannel = n;
            m_szPendingChannel[0] = 0;
            if (m_szPendingText[0]) {
                // The pending text is copied and cleared before the send, so a nested call cannot
                // send it twice and anything the callback puts there is not wiped. It goes out
                // only if the input box still holds the same text; if the player has changed it,
                // the pending text is simply dropped.
                const std::string pending = m_szPendingText;
                m_szPendingText[0] = 0;
                if (m_pChatInput && m_pChatInput->text() == pending)
                    onsendCallback(nullptr);
            }
        }
    }
    // Falls back to the nearby channel only when none is chosen and none is awaited, so a pending
    // choice is not overridden.
    if (m_nCurChannel < 0 && !m_szPendingChannel[0])
        SetChatCurChannel("CH_NEARBY");
}

// Without m_pPlayerFun the destination becomes an empty string, so a caller with a non-empty
// buffer can still read it as text.
void GameWorld::ReplaceSpecialName(char *pDest, size_t nSize, const char *pText) {
    if (m_pPlayerFun)
        m_pPlayerFun->channels().ReplaceChannelName(pDest, nSize, pText);
    else if (pDest && nSize)
        pDest[0] = 0;
}

// Strips control codes in place and returns the new length. The buffer needs nLength + 1 bytes,
// since the terminator is written behind the text: 5 bytes with nothing removed put a zero at
// index 5. On null or empty input the buffer is left untouched.
int GameWorld::FilterTextColor(char *pText, int nLength) {
    if (!pText || nLength <= 0)
        return 0;
    // Each pass works on the length the pass before it left, so the order of assignment matters: a
    // stale length would take in bytes already cut off.
    for (unsigned char cKind : {10, 2, 3, 4, 5, 6})
        nLength = TClearSpecialCtrlInEncodedText(pText, nLength, cKind);
    if (nLength < 0)
        nLength = 0;
    pText[nLength] = 0;
    return nLength;
}

namespace {

// The emote sentences by number, "$N" standing for the sender.
const char *EmoteSentence(int n) {
    // The sentences are static so that the returned pointer stays valid after the call; only the
    // table of pointers below is local.
    static constexpr auto k1 = g_MakeTcvn("$N cười đắc ý");
    static constexpr auto k2 = g_MakeTcvn("$N mắc cỡ đỏ mặt");
    static constexpr auto k3 = g_MakeTcvn("$N khóc thầm");
    static constexpr auto k4 = g_MakeTcvn("$N toát mồ hôi");
    static constexpr auto k5 = g_MakeTcvn("$N mơ mộng đa tình");
    static constexpr auto k6 = g_MakeTcvn("$N chóng mặt quay cuồng");
    static constexpr auto k7 = g_MakeTcvn("$N bốc hỏa giận dữ");
    static constexpr auto k8 = g_MakeTcvn("$N vẫy tay tạm biệt");
    const char *kAll[] = {k1.c_str(), k2.c_str(), k3.c_str(), k4.c_str(),
                          k5.c_str(), k6.c_str(), k7.c_str(), k8.c_str()};
    // Numbers count from 1: 1 gives the first sentence, while 0 or anything above CHAT_EMOTE_COUNT
    // gives null. A change to that constant needs the same change to the table.
    return n >= 1 && n <= GameWorld::CHAT_EMOTE_COUNT ? kAll[n - 1] : nullptr;
}

// A filtered text that starts with this byte is an emote, with the sentence number behind it. The
// value is not among the kinds FilterTextColor strips, so the mark is still there when it is
// tested.
constexpr char kEmoteMark = 7;

// The sentence with each "$N" of the sentence itself replaced by the sender. The name is never
// searched again, so a name holding "$N" neither loops nor grows; the line stops at nMax bytes.
std::string EmoteLine(const char *pSentence, const char *pSender, size_t nMax) {
    const size_t nName = strnlen(pSender, nMax);
    std::string line;
    for (const char *p = pSentence; *p && line.size() < nMax;) {
        // Looking at p[1] is within bounds even for a "$" at the very end, since it then reads the
        // terminator. A "$" without "N" is copied like any other character.
        if (p[0] == '$' && p[1] == 'N') {
            // The name gets only the room that is left: with nMax 64 and 60 bytes written, a name
            // of 10 bytes adds 4 and the loop ends.
            line.append(pSender, std::min(nName, nMax - line.size()));
            p += 2;
        } else {
            line += *p++;
        }
    }
    return line;
}

} // namespace

// Takes a line from arrival to display. Voice pieces are gathered first, then server commands are
// split off and the channel index is found; the black list and the subscription may drop the line.
// What remains is filtered and goes to the chat list, to m_pPlayerFun and, for the nearby channel,
// to the speaker's bubble.
void GameWorld::ChannelMessageArrival(int nChannelId, const char *pSender, const char *pText, int nLength,
                                      const char *pAttachment, int nFlags, bool bOk) {
    if (!pText || !pSender || !m_pPlayerFun)
        return;
    if (!bOk) {
        ChatSystemLine("Xin thử lại! Tần số vẫn chưa mở, không thể chuyển tin tức!");
        return;
    }
    KChatChannels &ch = m_pPlayerFun->channels();
    // A line's texts, kept between lines (main thread only): a plain line arrives in their room.
    // A line that comes while one is on its way (through a server command) has its own.
    struct KLineTexts {
        std::string attachment, text, filtered;
        std::vector<char> buf;
    };
    static KLineTexts s_kept;
    static bool s_bInUse = false;
    KLineTexts own;
    struct KUse {
        bool bOuter;
        explicit KUse(bool b) : bOuter(b) { s_bInUse = true; }
        // Runs on every return below. The outer call was built with true and frees the kept texts
        // by setting false; a nested call was built with false and sets true again, so the outer
        // call keeps its claim.
        ~KUse() { s_bInUse = !bOuter; }
    } use(!s_bInUse);
    KLineTexts &kept = use.bOuter ? s_kept : own;
    std::string &attachment = kept.attachment;
    // The kept string still holds the previous line's attachment, so a null one must clear it
    // explicitly.
    if (pAttachment)
        attachment.assign(pAttachment, strnlen(pAttachment, CHAT_ATTACH_MAX));
    else
        attachment.clear();
    // Brings the length into 0 to CHAT_TEXT_MAX, so a negative nLength becomes 0 before the cast
    // to size_t would turn it into a huge number.
    const size_t nBound = static_cast<size_t>(std::max(0, std::min(nLength, int(CHAT_TEXT_MAX))));
    std::string &text = kept.text;
    const bool bVoice = attachment.find("audiomessage") != std::string::npos;
    if (bVoice) {
        std::string path;
        // A clip comes in pieces, and nothing is shown until AddPiece reports it done. It then
        // fills path, which becomes the attachment behind a "#", while a fixed label replaces the
        // text.
        if (m_VoiceAssembly.AddPiece(pSender, attachment, pText, nLength > 0 ? static_cast<size_t>(nLength) : 0,
                                     IR_GetCurrentTime(), &path) != KVoiceAssembly::CLIP_DONE)
            return;
        static constexpr auto kVoice = g_MakeTcvn("<Tin nhắn thoại>");
        text = std::string(kVoice.c_str()) + "(phone)";
        attachment = "#" + path;
    } else {
        text.assign(pText, strnlen(pText, nBound));
    }
    int nIndex = -1;
    const bool bNotice = nChannelId == CHAT_CHANNEL_COMMAND;
    if (bNotice) {
        // Server text commands; plain texts are notices of the GM channel.
        // The command sees the bytes as they came, NULs included, so a cut file path is refused.
        const std::string raw = bVoice ? text : std::string(pText, nBound);
        // True means the line was taken as a command and ends here. Otherwise it is shown as a
        // notice on the first GM channel, or dropped if there is none.
        if (ServerTextCommand(pSender, raw.c_str(), raw.size()))
            return;
        for (int i = 0; i < ch.GetChannelCount() && nIndex < 0; ++i)
            if (ch.IsChannelType(i, SELF_CHANNEL_GM))
                nIndex = i;
        if (nIndex < 0)
            return;
        nChannelId = ch.GetChannelID(nIndex);
    } else if (nChannelId == CHAT_CHANNEL_NEARBY_ROUTE) {
        for (int i = 0; i < ch.GetChannelCount() && nIndex < 0; ++i)
            if (ch.IsChannelType(i, SELF_CHANNEL_NEARBY))
                nIndex = i;
        if (nIndex < 0)
            return;
        // The route id is swapped for the real id of the first nearby channel, because the lists
        // below are given a channel's own id.
        nChannelId = ch.GetChannelID(nIndex);
    } else if (nChannelId == CHAT_CHANNEL_IGNORED) {
        return;
    } else {
        nIndex = ch.GetChannelIndex(nChannelId);
        if (nIndex < 0)
            return;
    }
    // A black-listed sender is not heard, on the nearby route too; the server's notices are.
    if (!bNotice) {
        auto *pCentre = dynamic_cast<KuiChatCentre *>(childByTag(GW_TAG_CHAT_CENTRE));
        if (pCentre && pCentre->IsInBlackName(pSender))
            return;
    }
    // Server commands have already run above, so leaving a channel silences its lines, GM notices
    // included, but not the commands.
    if (!ch.GetChannelSubscribe(nIndex))
        return;
    std::vector<char> &buf = kept.buf;
    buf.assign(text.begin(), text.end());
    // The extra byte is the room FilterTextColor needs for its terminator when it removes nothing.
    buf.push_back(0);
    const int nFiltered = FilterTextColor(buf.data(), static_cast<int>(text.size()));
    std::string &filtered = kept.filtered;
    filtered.assign(buf.data(), static_cast<size_t>(nFiltered));
    if (!filtered.empty() && filtered[0] == kEmoteMark) {
        const char *p = filtered.c_str() + 1;
        const int n = ZEF_StringGetInt(&p, 0);
        // A number without a sentence puts no line in either list.
        if (const char *pSentence = EmoteSentence(n)) {
            const std::string line = EmoteLine(pSentence, pSender, EMOTE_TEXT_MAX);
            // The label stands in the sender's place, since the sentence already carries the name
            // through "$N".
            static constexpr auto kEmote = g_MakeTcvn("Biểu cảm");
            if (m_pChatList)
                m_pChatList->NewChannelMessageArrival(nChannelId, kEmote.c_str(), line.c_str(),
                                                      static_cast<int>(line.size()), nullptr, 0);
            m_pPlayerFun->NewChannelMessageArrival(nChannelId, kEmote.c_str(), line.c_str(),
                                                   static_cast<int>(line.size()), nullptr, 0);
        }
    } else {
        if (m_pChatList)
            m_pChatList->NewChannelMessageArrival(nChannelId, pSender, filtered.c_str(), nFiltered, attachment.c_str(),
                                                  nFlags);
        m_pPlayerFun->NewChannelMessageArrival(nChannelId, pSender, filtered.c_str(), nFiltered, attachment.c_str(),
                                               nFlags);
    }
    if (ch.IsChannelType(nIndex, SELF_CHANNEL_NEARBY) && g_pCoreShell) {
        KUiPlayerItem who{};
        int nKind = 0;
        // The bubble needs a character found under the sender's name; if there is none, the line
        // stays in the lists only.
        if (g_pCoreShell->FindSpecialNPC(pSender, &who, nKind)) {
            // The bubble gets the drawn text with its own length.
            const std::string utf8 = tcvn2utf8(filtered, 1);
            // The length is passed as 16 bits, so it is capped first: 70000 would otherwise wrap
            // round to 4464.
            g_pCoreShell->ChatSpecialPlayer(&who, utf8.c_str(),
                                            static_cast<unsigned short>(std::min<size_t>(utf8.size(), 65535)));
        }
    }
}

// The main scene as the sink of the server's text commands.
class KSceneCommandSink : public KServerCommandSink {
public:
    explicit KSceneCommandSink(GameWorld &w) : m_World(w) {}

    void ShowText(const char *pText, int nSeconds) override { m_World.UpdateImmediaText(pText, nSeconds); }
    void WalkTo(int nX, int nY) override {
        if (g_pScenePlace)
            g_pScenePlace->SetPathFinder(nX, nY);
    }
    void InstantSprite(const char *pPath) override {
        if (!Player || !Npc)
            return;
        const int n = Player[CLIENT_PLAYER_INDEX].m_nIndex;
        // Index 0 is not accepted as a character here; valid ones run from 1 to MAX_NPC - 1.
        if (n >= 1 && n < MAX_NPC)
            Npc[n].m_DataRes.SetSpecialSpr(pPath);
    }
    // Names are matched exactly, upper and lower case included, and an unknown one is ignored.
    void OpenWindow(const char *pName) override {
        if (std::strcmp(pName, "RANKINFO") == 0) {
            m_World.OpenRankInfo();
        } else if (std::strcmp(pName, "Market") == 0) {
            m_World.OpenMarket();
        } else if (std::strcmp(pName, "CAMPAIGN") == 0) {
            m_World.campaignCallback(nullptr);
        }
    }
    void CloseWindow(const char *pName) override {
        if (std::strcmp(pName, "ALL") == 0) {
            m_World.NotifyToCloseIfVisible();
        } else if (std::strcmp(pName, "RENASCENCE") == 0 && m_World.IsPanelOpen(GW_TAG_INFORMATION)) {
            auto *pInfo = dynamic_cast<KuiInformation *>(m_World.childByTag(GW_TAG_INFORMATION));
            // The tag is shared by information panels of other kinds, so the kind is checked and
            // only the revive panel is closed. Removing the node and clearing the flag belong
            // together.
            if (pInfo && pInfo->kind() == GameWorld::INFORMATION_KIND_REVIVE) {
                m_World.removeChildByTag(GW_TAG_INFORMATION, true);
                m_World.SetPanelOpen(GW_TAG_INFORMATION, false);
            }
        }
    }
    // Gives null for a city outside 0 to CITY_WAR_COUNT - 1, so the caller must test the result.
    KCityWarInfo *CityWarRecord(int nCity) override {
        return nCity >= 0 && nCity < CITY_WAR_COUNT ? &m_CityWarInfo[nCity] : nullptr;
    }
    void RemoveSkillSettings() override { m_World.RemoveSkillSettings(); }
    // Turns a gauge command into a queued gauge. When the queue is full the new one is dropped and
    // those already waiting stay.
    void AddGauge(const KGaugeCommand &c) override {
        if (QueueFull())
            return;
        auto *g = new KStaticGuage();
        // The memcpy below takes the whole array, so a change of size on one side only must stop
        // the build.
        static_assert(sizeof(g->m_szText) == sizeof(c.szText), "gauge texts of one size");
        std::memcpy(g->m_szText, c.szText, sizeof(g->m_szText));
        g->m_nTextLen = c.nTextLen;
        g->m_bRich = g->m_bMoving = c.bKillNotice;
        g->m_nDuration = c.nDuration;
        // The end is an absolute time in the clock's own units: a duration of 3000 starting at
        // 10000 ends at 13000.
        g->m_uEndTime = IR_GetCurrentTime() + static_cast<uint32_t>(c.nDuration);
        g->m_byFontSize = c.byFontSize;
        g->m_byRed = c.byRed;
        g->m_byGreen = c.byGreen;
        g->m_byBlue = c.byBlue;
        g->m_nX = c.nX;
        g->m_nY = c.nY;
        g->m_nRow = c.nRow;
        m_World.m_StaticGuageList.AddTail(g);
        m_World.ReSortStaticGuageList(g, false);
    }
    void ShowLadder(const char *pDescription) override { m_World.OpenRankInfoWithText(pDescription); }
    void SetFlagMap(const char *pText) override { g_ScenePlace.SetFlagMap(pText); }
    bool OnBattleMap() override { return SubWorld && GameWorld::IsBattleMap(SubWorld[0].m_nMapID); }
    // Stores the record and brings up the campaign button; LeaveCampaign undoes both.
    void CampaignInfo(const KCampaignInfo &info) override {
        m_CampaignInfo = info;
        if (eng::MenuItem *pButton = m_World.m_pCampaignButton) {
            ApplyLayoutWithContentAlign(pButton, GameWorld::kLayoutFile, "ShortTools_Campaign_Show");
            pButton->setVisible(true);
            pButton->setEnabled(true);
        }
    }
    void LeaveCampaign() override {
        m_CampaignInfo = KCampaignInfo{};
        m_mapCampainChild.clear();
        if (m_World.IsPanelOpen(GW_TAG_CAMPAIGN))
            m_World.removeChildByTag(GW_TAG_CAMPAIGN, true);
        // Cleared even when the panel was not open, so the flag is down whichever way the branch
        // above went.
        m_World.SetPanelOpen(GW_TAG_CAMPAIGN, false);
        if (eng::MenuItem *pButton = m_World.m_pCampaignButton) {
            ApplyLayoutWithContentAlign(pButton, GameWorld::kLayoutFile, "ShortTools_Campaign_Hide");
            pButton->setVisible(false);
            pButton->setEnabled(false);
        }
    }
    // A second child with the same id replaces the first.
    void CampaignChild(int nId, const KCampaignInfo &child) override { m_mapCampainChild[nId] = child; }
    void ClearCampaignChildren() override { m_mapCampainChild.clear(); }
    void TaskIndex(KTaskIndex *pIndex) override { m_World.UpdateTaskIndex(pIndex); }
    void TaskInfo(KTaskInfo *pInfo) override { m_World.UpdateTaskInfo(pInfo); }
    void TaskReload(const char *pWhat) override {
        // Worked out ahead because TRACK shares the INDEX branch: both reload an open journal's
        // index, but TRACK refreshes the side panel as well.
        const bool bTrack = std::strcmp(pWhat, "TRACK") == 0;
        if (std::strcmp(pWhat, "INFO") == 0) {
            if (m_World.IsPanelOpen(GW_TAG_TASK_INFO))
                m_World.ReloadTaskPanel();
        } else if (bTrack || std::strcmp(pWhat, "INDEX") == 0) {
            // The side panel follows the tracked tasks even while the journal is closed.
            if (bTrack)
                if (auto *pTeam = dynamic_cast<KuiTeam2 *>(m_World.childByTag(GW_TAG_TEAM2)))
                    pTeam->UpdateTask(nullptr);
            if (m_World.IsPanelOpen(GW_TAG_TASK_INFO))
                m_World.ReloadTaskIndex();
        }
    }
    void TaskTrack(const char *pText) override { m_World.UpdateTaskTrack(pText); }
    // START acts only while the automatic play is idle and STOP only while it runs, so a repeated
    // command changes nothing there. The short key callback at the end runs for any word.
    void AutoPlay(const char *pWhat) override {
        if (g_pAutoPlay) {
            if (std::strcmp(pWhat, "START") == 0 && !g_pAutoPlay->IsActiving())
                g_pAutoPlay->SetActiving(GameWorld::AUTOPLAY_SOURCE_SERVER);
            else if (std::strcmp(pWhat, "STOP") == 0 && g_pAutoPlay->IsActiving())
                g_pAutoPlay->StopAutoWithError("May chu yeu cau tam dung thao tac AUTO.");
        }
        m_World.autoShortKeyCallback(nullptr);
    }
    void TargetName(const char *pName) override {
        if (g_pAutoPlay)
            g_pAutoPlay->SetTargetName(pName);
    }
    // The name goes through as an address held in an integer, so it must stay valid for the length
    // of the call.
    void Interactive(const char *pNpcName) override {
        if (g_pCoreShell)
            g_pCoreShell->OperationRequest(CORE_OP_PLAYER_ACTION, GameWorld::PLAYER_ACTION_INTERACTIVE,
                                           reinterpret_cast<intptr_t>(pNpcName));
    }
    void Sound(const char *pFile) override {
        if (g_pCoreShell)
            g_pCoreShell->OperationRequest(CORE_OP_PLAY_SOUND, reinterpret_cast<uintptr_t>(pFile), 0);
    }

private:
    // Counts from the tail and stops at the cap, so the check never walks more than that.
    bool QueueFull() const {
        int n = 0;
        for (KNode *p = m_World.m_StaticGuageList.GetTail(); p && n < KStaticGuage::QUEUE_MAX; p = p->GetPrev())
            ++n;
        return n >= KStaticGuage::QUEUE_MAX;
    }

    // A reference, so the sink must not outlive the scene; ServerTextCommand keeps it on the stack
    // for one command.
    GameWorld &m_World;
};

// The command word is what ChannelMessageArrival received as the sender. The result tells it
// whether the line was taken or still has to be shown as a notice.
bool GameWorld::ServerTextCommand(const char *pWord, const char *pText, size_t nTextLen) {
    KSceneCommandSink sink(*this);
    return g_ServerTextCommand(pWord, pText, nTextLen, sink);
}
