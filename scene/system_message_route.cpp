/*
 * Decides what becomes of an arriving system message and keeps the queue of requests. The route
 * depends on type and kind alone once the pointers pass; popup kind, text copy and queueing are
 * separate steps for the caller. Text lengths are bounded by the message buffer, so a text without
 * a terminator is not read past its end.
 */
#include "scene/system_message_route.h"

#include <cstring>

#include "scene/system_message_node.h"
#include "ui/character/information.h"

SystemMessageRoute g_RouteSystemMessage(const KSystemMessage *pMsg, const void *pParam) {
    if (!pMsg || (pMsg->byParamSize != 0 && !pParam))
        return SystemMessageRoute::Reject;
    const int nType = pMsg->eType;
    const int nKind = pMsg->byConfirmType;
    if (nType == SMT_PLAYER && (nKind == SMCT_DEATH || nKind == SMCT_SERVER_NOTICE))
        return SystemMessageRoute::Popup;
    if (nType == SMT_NONE_5 || nType >= SMT_DROPPED_FROM)
        return SystemMessageRoute::Drop;
    // A kind counts only within its own family: a trade invite of type SMT_TEAM is a plain Line.
    const bool bQueue =
        ((nType == SMT_NORMAL || nType == SMT_SYSTEM) && (nKind == SMCT_TRADE_INVITE || nKind == SMCT_GAME_INVITE)) ||
        (nType == SMT_TEAM && (nKind == SMCT_TEAM_INVITE || nKind == SMCT_TEAM_APPLY)) ||
        (nType == SMT_FRIEND && nKind == SMCT_FRIEND_REQUEST) || (nType == SMT_TONG && nKind == SMCT_TONG_APPLY);
    return bQueue ? SystemMessageRoute::QueueLine : SystemMessageRoute::Line;
}

int g_SystemMessagePopupKind(const KSystemMessage &msg) {
    // A death offers the way home; a server notice only needs the acknowledgement.
    return msg.byConfirmType == SMCT_DEATH ? INFORMATION_KIND_REVIVE_HOME : INFORMATION_KIND_NOTICE;
}

size_t g_CopySystemMessageText(const KSystemMessage &msg, char *pOut, size_t nOutSize) {
    if (!pOut || !nOutSize)
        return 0;
    size_t n = strnlen(msg.szMessage, sizeof(msg.szMessage) - 1);
    // Room is kept for the terminator: 10 characters into a buffer of 8 copy 7 and return 7.
    if (n >= nOutSize)
        n = nOutSize - 1;
    memcpy(pOut, msg.szMessage, n);
    pOut[n] = 0;
    return n;
}

namespace {
bool SameText(const KSystemMessage &a, const KSystemMessage &b) {
    const size_t na = strnlen(a.szMessage, sizeof(a.szMessage) - 1);
    const size_t nb = strnlen(b.szMessage, sizeof(b.szMessage) - 1);
    return na == nb && memcmp(a.szMessage, b.szMessage, na) == 0;
}
} // namespace

bool g_QueueSystemMessage(KList &list, const KSystemMessage *pMsg, const KUiPlayerItem *pSender) {
    if (!pMsg || (pMsg->byParamSize != 0 && !pSender))
        return false;
    for (KNode *p = list.GetHead(); p;) {
        // Taken before the node may be deleted below.
        KNode *pNext = p->GetNext();
        auto *pNode = static_cast<KSystemMessageNode *>(p);
        const KSystemMessage &old = pNode->m_Message;
        // An equal request with a smaller parameter size than the new one stays queued.
        if (old.eType == pMsg->eType && old.byConfirmType == pMsg->byConfirmType &&
            old.byPriority == pMsg->byPriority && old.byParamSize >= pMsg->byParamSize && SameText(old, *pMsg)) {
            pNode->Remove();
            delete pNode;
        }
        p = pNext;
    }
    auto *pNode = new KSystemMessageNode;
    if (pSender)
        memcpy(&pNode->m_Sender, pSender, sizeof(pNode->m_Sender));
    pNode->m_Message = *pMsg;
    pNode->m_Message.szMessage[sizeof(pNode->m_Message.szMessage) - 1] = 0;
    list.AddTail(pNode);
    // The new request sits at the tail, so the cap removes the oldest: a 33rd entry pushes out the
    // head.
    while (list.GetNodeCount() > SYSTEM_MESSAGE_QUEUE_MAX)
        delete list.RemoveHead();
    return true;
}
