#pragma once

#include <cstdint>

#include "base/list.h"

struct KNewsMessage;
struct _SYSTEMTIME;

// Kinds of a KNewsMessage.
enum NewsMessageType {
    NEWS_MESSAGE_COUNT = 0, // shown a number of times
    NEWS_MESSAGE_TIME = 1,  // shown for a number of seconds
    NEWS_MESSAGE_DATE = 2,  // shown until a date: not queued
};

// One queued ticker message; the text is its own, always terminated.
struct KNewsMessageNode : public KNode {
    int nType = 0;
    char sMsg[513] = {};
    int nMsgLen = 0;
    uint32_t uLimit = 0; // times to show, or ms to live
    uint32_t uMark = 0;  // times shown, or the arrival time
};

// The ticker's message list and its scroll arithmetic, free of any drawing.
class KNewsMessageList {
public:
    enum { MSG_MAX_LEN = 512, DEFAULT_LIFE_MS = 3000 };
    ~KNewsMessageList() { Clear(); }

    // Queues an arrival at the head; nothing for a message the ticker does not show.
    void MessageArrival(const KNewsMessage *pMsg, const _SYSTEMTIME *pTime, uint32_t uNow);
    // Chooses the newest message still alive as the current one (null when none is).
    KNewsMessageNode *PickAMessage(uint32_t uNow);
    // The current message went through the strip: it waits behind the others.
    void Rotate();
    void Clear();

    KNewsMessageNode *current() const { return m_pCurrent; }
    void ClearCurrent() { m_pCurrent = nullptr; }
    long count() const { return m_List.GetNodeCount(); }
    KList &list() { return m_List; }

    // Scroll state of the current message, in whole units plus a carried fraction.
    void ResetScroll(int nStripWidth, int nLabelWidth);
    bool ScrollMsg(float dt);
    int textX() const { return m_nTextX; }
    int remaining() const { return m_nRemaining; }
    int end() const { return m_nEnd; }
    float fraction() const { return m_fFraction; }

private:
    void AddMessage(const KNewsMessage &msg, uint32_t uLimit, uint32_t uMark);

    KList m_List;
    KNewsMessageNode *m_pCurrent = nullptr;
    int m_nTextX = 0;
    int m_nRemaining = 0;
    int m_nEnd = 0;
    float m_fFraction = 0;
};
