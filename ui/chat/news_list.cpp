/*
 * Keeps a queue of news messages that expire by number of showings or by time, and steps the
 * scrolling of the text. MessageArrival puts a new message at the head, PickAMessage deletes
 * expired ones until it finds a live one, and Rotate moves that one to the tail so that others get
 * their turn. m_pCurrent links the last two and is reset whenever its node may go away.
 */
#include "ui/chat/news_list.h"

#include <cstring>

#include "core/player/script_action.h"

// Relies on the length check in MessageArrival: nMsgLen sets both the copy size and the place of
// the closing zero.
void KNewsMessageList::AddMessage(const KNewsMessage &msg, uint32_t uLimit, uint32_t uMark) {
    auto *p = new KNewsMessageNode;
    p->nType = msg.nType;
    p->nMsgLen = msg.nMsgLen;
    memcpy(p->sMsg, msg.sMsg, static_cast<size_t>(msg.nMsgLen));
    p->sMsg[msg.nMsgLen] = 0;
    p->uLimit = uLimit;
    p->uMark = uMark;
    m_List.AddHead(p);
}

void KNewsMessageList::MessageArrival(const KNewsMessage *pMsg, const _SYSTEMTIME *pTime, uint32_t uNow) {
    if (!pMsg || pMsg->nMsgLen < 1 || pMsg->nMsgLen > MSG_MAX_LEN)
        return;
    switch (pMsg->nType) {
    case NEWS_MESSAGE_COUNT:
        // Here wSecond is a number of showings, so without a time record the message is dropped.
        if (pTime)
            AddMessage(*pMsg, pTime->wSecond, 0);
        break;
    case NEWS_MESSAGE_TIME: {
        // Seconds become milliseconds, 30 giving 30000; a missing or zero time takes the default
        // life.
        const uint32_t uLimit = pTime && pTime->wSecond ? pTime->wSecond * 1000u : uint32_t{DEFAULT_LIFE_MS};
        AddMessage(*pMsg, uLimit, uNow);
        break;
    }
    default:
        break;
    }
}

KNewsMessageNode *KNewsMessageList::PickAMessage(uint32_t uNow) {
    m_pCurrent = nullptr;
    for (KNode *p = m_List.GetHead(); p;) {
        // Taken before the node may be deleted below.
        KNode *pNext = p->GetNext();
        auto *pNode = static_cast<KNewsMessageNode *>(p);
        bool bAlive = false;
        if (pNode->nType == NEWS_MESSAGE_COUNT) {
            // Each pick uses up one showing: with a limit of 2 the first two picks return the
            // message and the third deletes it.
            ++pNode->uMark;
            bAlive = pNode->uMark <= pNode->uLimit;
        } else if (pNode->nType == NEWS_MESSAGE_TIME) {
            // Unsigned subtraction stays right when the clock wraps: a mark of 0xFFFFFFF0 and a
            // time of 0x10 give 32 ms.
            bAlive = uNow - pNode->uMark < pNode->uLimit;
        }
        if (bAlive) {
            m_pCurrent = pNode;
            return pNode;
        }
        pNode->Remove();
        delete pNode;
        p = pNext;
    }
    return nullptr;
}

void KNewsMessageList::Rotate() {
    if (!m_pCurrent)
        return;
    m_pCurrent->Remove();
    m_List.AddTail(m_pCurrent);
    m_pCurrent = nullptr;
}

void KNewsMessageList::Clear() {
    m_pCurrent = nullptr;
    while (KNode *p = m_List.RemoveHead())
        delete p;
}

void KNewsMessageList::ResetScroll(int nStripWidth, int nLabelWidth) {
    // Text starts at the strip's right edge and is done once past its own width on the left: a
    // strip of 200 and a label of 50 run from 200 until below -50.
    m_nTextX = m_nRemaining = nStripWidth;
    m_nEnd = -nLabelWidth;
    m_fFraction = 0;
}

bool KNewsMessageList::ScrollMsg(float dt) {
    // A NaN fails every comparison but the first: it counts as no time.
    const float fStep = !(dt > 0) ? 0.0f : dt < 0.25f ? dt * 15 : 3.75f;
    const float x = fStep + m_fFraction;
    const int a = static_cast<int>(x);
    if (a <= 0) {
        m_fFraction = x;
        return false;
    }
    m_nRemaining -= a;
    m_fFraction = x - static_cast<float>(a);
    m_nTextX -= a;
    return m_nRemaining < m_nEnd;
}
