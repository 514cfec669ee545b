// The chat handling of the main scene: each call is kept as a text for the chat code to come.
#include <cstdio>
#include <cstring>
#include <string>

#include "core/world/client_callback.h"
#include "base/code_page.h"
#include "core/world/core_shell.h"
#include "core/world/core_shell_ids.h"
#include "platform/engine/edit_box.h"
#include "scene/game_world.h"
#include "ui/base/game_globals.h"
#include "ui/chat/chat_channels.h"
#include "ui/chat/chat_list.h"
#include "ui/chat/emoji.h"
#include "ui/chat/player_fun.h"
#include "ui/items/item_object.h"

namespace {
std::string Text(const char *p) {
    return p ? p : "";
}
std::string MessageText(const KSystemMessage *p) {
    return p ? std::string(p->szMessage, strnlen(p->szMessage, sizeof(p->szMessage))) : "(null)";
}
std::string SenderName(const KUiPlayerItem *p) {
    return p ? std::string(p->Name, strnlen(p->Name, sizeof(p->Name))) : "(null)";
}
} // namespace

void GameWorld::QueryAllChannel() {
    RecordChat("QueryAllChannel");
    if (!m_pPlayerFun)
        return;
    m_pPlayerFun->channels().ReleaseActivateChannelAll();
    m_pPlayerFun->QueryAllChannel();
}

void GameWorld::AMessageArrival(KSystemMessage *pMsg, void *pParam) {
    RecordChat(std::string("AMessageArrival ") + MessageText(pMsg) + " " + (pParam ? "1" : "0"));
}

void GameWorld::SetChatCurChannel(const char *pResourceName) {
    RecordChat("SetChatCurChannel " + Text(pResourceName));
}

void GameWorld::OnDirectSendChannelMessage(int nChannelId, unsigned char cOption1, unsigned char cOption2,
                                           const char *pText, int nLength) {
    if (!g_pCoreShell || nChannelId == CHAT_CHANNEL_COMMAND || !pText || nLength <= 0)
        return;
    // Voice clips do not travel: the marker goes and nothing is sent.
    if (m_strAttachment == "audiomessage") {
        ClearAttachment();
        return;
    }
    std::string text(1, kChatUtf8Mark);
    text += Emoji::replaceEmojToShortCode(std::string(pText, strnlen(pText, static_cast<size_t>(nLength))));
    if (nChannelId == CHAT_CHANNEL_TONG_LOCAL) {
        std::string attachment = m_strAttachment;
        g_FitChatText(text, attachment, CHAT_TONG_TEXT_MAX);
        if (!attachment.empty())
            text += kChatAttachMark + attachment;
        g_pCoreShell->TongOperation(CORE_TONG_SEND_TEXT, reinterpret_cast<uintptr_t>(text.c_str()),
                                    static_cast<intptr_t>(text.size()));
    } else {
        std::vector<uint8_t> msg =
            g_ChatChannelMsg(static_cast<uint32_t>(nChannelId), cOption1, cOption2, text, m_strAttachment);
        g_pCoreShell->SendNewDataToServer(msg.data(), static_cast<int>(msg.size()));
    }
    ClearAttachment();
}

void GameWorld::ClearAttachment() {
    m_szAttachMark[0] = 0;
    m_nAttachMarkLen = 0;
    m_strAttachment.clear();
}

void GameWorld::ChatSystemLine(const char *pUtf8) {
    static constexpr auto kSender = g_MakeTcvn("Hệ thống: ");
    if (m_pChatList)
        m_pChatList->MessageArrival(0, kSender.c_str(), utf2tcvn(pUtf8, 1).c_str(), nullptr, -1, 0);
}

void GameWorld::OnSendChannelMessage(int nChannelId, const char *pText, int nLength) {
    if (!pText || nLength <= 0 || nChannelId == CHAT_CHANNEL_COMMAND)
        return;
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

void GameWorld::NotifyChannelID(const char *pName, int nId, int nCost, int nKind) {
    if (!m_pPlayerFun)
        return;
    m_pPlayerFun->channels().OpenChannel(pName, static_cast<uint32_t>(nId), static_cast<uint8_t>(nCost),
                                         static_cast<uint8_t>(nKind));
    if (m_szPendingChannel[0]) {
        const int n = GetChannelIndex(m_szPendingChannel);
        if (n >= 0) {
            m_nCurChannel = n;
            m_szPendingChannel[0] = 0;
            if (m_szPendingText[0]) {
                const std::string pending = m_szPendingText;
                m_szPendingText[0] = 0;
                if (m_pChatInput && m_pChatInput->text() == pending)
                    onsendCallback(nullptr);
            }
        }
    }
    if (m_nCurChannel < 0 && !m_szPendingChannel[0])
        SetChatCurChannel("CH_NEARBY");
}

int GameWorld::GetChannelIndex(const char *pName) {
    return m_pPlayerFun ? m_pPlayerFun->channels().GetChannelIndex(pName) : -1;
}

void GameWorld::ReplaceSpecialName(char *pDest, size_t nSize, const char *pText) {
    if (m_pPlayerFun)
        m_pPlayerFun->channels().ReplaceChannelName(pDest, nSize, pText);
    else if (pDest && nSize)
        pDest[0] = 0;
}

void GameWorld::msgToHeap(KSystemMessage *pMsg, KUiPlayerItem *pSender) {
    RecordChat(std::string("msgToHeap ") + MessageText(pMsg) + " " + SenderName(pSender));
}

void GameWorld::SetChatInputText(int nKind, const char *pName) {
    RecordChat("SetChatInputText " + std::to_string(nKind) + " " + Text(pName));
}

void GameWorld::onsendCallback(eng::Ref *) {
    RecordChat("onsendCallback");
}

void GameWorld::onchatOptionCallback(eng::Ref *) {
    RecordChat("onchatOptionCallback");
}

void GameWorld::SetChatAudioMsg() {
    RecordChat("SetChatAudioMsg");
}

void GameWorld::OpenDesc(int nKind, const KUiItemdObject &o, int nSource) {
    RecordChat("OpenDesc " + std::to_string(nKind) + " {" + std::to_string(o.nKind) + " " + std::to_string(o.nIndex) +
               " " + std::to_string(o.nCellState) + " " + std::to_string(o.nX) + " " + std::to_string(o.nY) + " " +
               std::to_string(o.nWidth) + " " + std::to_string(o.nHeight) + " " + std::to_string(o.nContainer) +
               "} " + (o.fRectX == 0 && o.fRectY == 0 && o.fRectWidth == 0 && o.fRectHeight == 0 ? "empty" : "rect") +
               " " + std::to_string(nSource));
}
