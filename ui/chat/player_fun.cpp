#include "ui/chat/player_fun.h"

#include <algorithm>
#include <cstdio>
#include <cstring>

#include "base/encode_text.h"
#include "core/npc/npc.h"
#include "core/player/player.h"
#include "core/world/core_shell.h"
#include "core/world/core_shell_ids.h"
#include "scene/game_world.h"
#include "ui/base/game_globals.h"
#include "core/world/game_world.h"

bool KuiPlayerFun::s_bRefuseCreate = false;

KuiPlayerFun *KuiPlayerFun::create(eng::Ref *pTarget, KuiCallbackN pCallback, void *pUnused) {
    KuiPlayerFun *p =
        KuiMakeRecordingPanel<KuiPlayerFun>(pTarget, pCallback, std::string("create ") + (pUnused ? "1" : "0"));
    if (p)
        p->m_Channels.LoadChannelTable();
    return p;
}

void KuiPlayerFun::QueryAllChannel() {
    record("QueryAllChannel");
    m_Channels.QueryAllChannel();
}

void KuiPlayerFun::_removeDelegate(bool bOn) {
    record(std::string("_removeDelegate ") + (bOn ? "1" : "0"));
    setTouchEnabled(bOn);
}

int KuiPlayerFun::GetChannelData(int &nChannelId, unsigned char &cOption1, unsigned char &cOption2, char *pText,
                                 int &nLength) {
    uint32_t uId = 0;
    const char *p = nullptr;
    int n = 0;
    if (!m_Channels.GetChannelData(uId, cOption1, cOption2, p, n))
        return 0;
    nChannelId = static_cast<int>(uId);
    // The draw step's buffer holds a typed line and more.
    n = std::min<int>(n, CHANNEL_TEXT_COPY_MAX);
    if (pText) {
        std::memcpy(pText, p, static_cast<size_t>(n));
        pText[n] = 0;
    }
    nLength = n;
    return 1;
}

void KuiPlayerFun::PopChannelData(int nChannelId) {
    m_Channels.PopChannelData(static_cast<uint32_t>(nChannelId));
}

void KuiPlayerFun::NewChannelMessageArrival(int nChannelId, const char *pSender, const char *pText, int nLength,
                                            const char *pAttachment, int nFlags) {
    record("NewChannelMessageArrival " + std::to_string(nChannelId) + " " + (pSender ? pSender : "") + "|" +
           (pText && nLength > 0 ? std::string(pText, strnlen(pText, static_cast<size_t>(nLength))) : "") + "|" +
           (pAttachment ? pAttachment : "") + "|" + std::to_string(nFlags));
}

int KuiPlayerFun::FilterTextColor(char *pText, int nLength) {
    if (!pText || nLength <= 0)
        return 0;
    for (unsigned char cKind : {10, 2, 3, 4, 5, 6, 7})
        nLength = TClearSpecialCtrlInEncodedText(pText, nLength, cKind);
    if (nLength < 0)
        nLength = 0;
    pText[nLength] = 0;
    return nLength;
}

void KuiPlayerFun::MessageArrival(const char *pPicture, const char *pPrefix, const char *pText,
                                  const char *pAttachment, int nPage, int nKind, int nValue) {
    record("MessageArrival " + std::to_string(nPage) + " " + (pPicture ? pPicture : "") + " " +
           std::to_string(nKind) + " " + std::to_string(nValue) + " " + (pPrefix ? pPrefix : "") + "|" +
           (pText ? pText : "") + "|" + (pAttachment ? pAttachment : ""));
}

void KuiPlayerFun::ShowMSNMessage(const char *pSender, const char *pReceiver, const char *pText, int nLength,
                                  const char *pAttachment) {
    if (!pSender || !pReceiver || !pText)
        return;
    char text[MSN_TEXT_SIZE] = {};
    const size_t n = nLength > 0 ? strnlen(pText, std::min<size_t>(static_cast<size_t>(nLength), sizeof(text) - 1)) : 0;
    std::memcpy(text, pText, n);
    FilterTextColor(text, static_cast<int>(n));
    std::string own;
    if (Player && Npc) {
        const int i = Player[CLIENT_PLAYER_INDEX].m_nIndex;
        if (i > 0 && i < MAX_NPC)
            own.assign(Npc[i].m_Name, strnlen(Npc[i].m_Name, sizeof(Npc[i].m_Name)));
    }
    char prefix[64];
    if (own == pSender) {
        std::snprintf(prefix, sizeof(prefix), "%s: ", pReceiver);
        MessageArrival("ui/chat/ch_self.png", prefix, text, pAttachment, PAGE_ALL, 12, 1);
        MessageArrival("ui/chat/ch_self.png", prefix, text, pAttachment, PAGE_PRIVATE, 1, 0);
        return;
    }
    std::snprintf(prefix, sizeof(prefix), "%s: ", pSender);
    auto *pWorld = dynamic_cast<GameWorld *>(g_pGameWorld);
    if (pWorld && pWorld->IsMyFriend(pSender)) {
        MessageArrival("ui/chat/ch_friend.png", prefix, text, pAttachment, PAGE_ALL, 12, 2);
        MessageArrival("ui/chat/ch_friend.png", prefix, text, pAttachment, PAGE_PRIVATE, 2, 0);
        if (g_pCoreShell)
            g_pCoreShell->OperationRequest(CORE_OP_PLAY_SOUND, 0, UI_SOUND_PRIVATE);
    } else {
        MessageArrival("ui/chat/ch_stranger.png", prefix, text, pAttachment, PAGE_ALL, 12, 0);
        MessageArrival("ui/chat/ch_stranger.png", prefix, text, pAttachment, PAGE_PRIVATE, 0, 0);
    }
}
