#pragma once

// The input of the system-message fuzz target and its run, shared with the seed test: a series
// of steps, each a tag byte and its bytes.
//   'S' a 264-byte KSystemMessage, a byte (1: a 48-byte KUiPlayerItem follows)
//   'N' a 520-byte KNewsMessage, a byte (1: a 16-byte time record follows)
//   'C' two bytes (little-endian): the core clock moves on by that many ms
//   'P' a 4-byte float frame time: the ticker scrolls its current message, or picks one
// A step cut short ends the input.

#include <cstdint>
#include <cstring>
#include <vector>

#include "base/encode_text.h"
#include "base/list.h"
#include "core/player/script_action.h"
#include "scene/system_message_node.h"
#include "scene/system_message_route.h"
#include "ui/chat/news_list.h"

namespace notice_fuzz {

using Bytes = std::vector<uint8_t>;

inline void Put(Bytes &out, const void *p, size_t n) {
    const auto *b = static_cast<const uint8_t *>(p);
    out.insert(out.end(), b, b + n);
}

inline Bytes System(const KSystemMessage &m, const KUiPlayerItem *pParam) {
    Bytes b{'S'};
    Put(b, &m, sizeof(m));
    b.push_back(pParam ? 1 : 0);
    if (pParam)
        Put(b, pParam, sizeof(*pParam));
    return b;
}

inline Bytes News(const KNewsMessage &m, const _SYSTEMTIME *pTime) {
    Bytes b{'N'};
    Put(b, &m, sizeof(m));
    b.push_back(pTime ? 1 : 0);
    if (pTime)
        Put(b, pTime, sizeof(*pTime));
    return b;
}

inline Bytes Clock(uint16_t uMs) {
    return Bytes{'C', static_cast<uint8_t>(uMs & 0xFF), static_cast<uint8_t>(uMs >> 8)};
}

inline Bytes Frame(float dt) {
    Bytes b{'P'};
    Put(b, &dt, sizeof(dt));
    return b;
}

inline bool Terminated(const char *p, size_t n) {
    return std::memchr(p, 0, n) != nullptr;
}

// Runs the steps; false when a check fails.
inline bool Run(const uint8_t *data, size_t size) {
    KList queue;
    KNewsMessageList ticker;
    uint32_t uNow = 0xFFFFF000u; // the clock wraps within reach
    bool bOk = true;
    size_t at = 0;
    auto take = [&](void *p, size_t n) {
        if (size - at < n)
            return false;
        std::memcpy(p, data + at, n);
        at += n;
        return true;
    };
    while (bOk && at < size) {
        const uint8_t tag = data[at++];
        const long nBefore = ticker.count();
        bool bNews = false;
        if (tag == 'S') {
            KSystemMessage m;
            KUiPlayerItem param;
            uint8_t has = 0;
            if (!take(&m, sizeof(m)) || !take(&has, 1) || (has == 1 && !take(&param, sizeof(param))))
                break;
            const KUiPlayerItem *pParam = has == 1 ? &param : nullptr;
            const KSystemMessage before = m;
            const SystemMessageRoute route = g_RouteSystemMessage(&m, pParam);
            if (route == SystemMessageRoute::QueueLine)
                bOk = bOk && g_QueueSystemMessage(queue, &m, pParam);
            if (route == SystemMessageRoute::QueueLine || route == SystemMessageRoute::Line ||
                route == SystemMessageRoute::Popup) {
                char text[sizeof(m.szMessage)];
                const size_t n = g_CopySystemMessageText(m, text, sizeof(text));
                bOk = bOk && n < sizeof(text) && text[n] == 0;
                const int nLen = TClearSpecialCtrlInEncodedText(text, static_cast<int>(n), ENCODE_TEXT_COLOR);
                bOk = bOk && nLen >= 0 && static_cast<size_t>(nLen) <= n;
            }
            bOk = bOk && std::memcmp(&m, &before, sizeof(m)) == 0;
            bOk = bOk && queue.GetNodeCount() <= SYSTEM_MESSAGE_QUEUE_MAX;
            for (KNode *p = queue.GetHead(); p; p = p->GetNext()) {
                const auto *pNode = static_cast<const KSystemMessageNode *>(p);
                bOk = bOk && Terminated(pNode->m_Message.szMessage, sizeof(pNode->m_Message.szMessage));
            }
        } else if (tag == 'N') {
            KNewsMessage m;
            _SYSTEMTIME t;
            uint8_t has = 0;
            if (!take(&m, sizeof(m)) || !take(&has, 1) || (has == 1 && !take(&t, sizeof(t))))
                break;
            ticker.MessageArrival(&m, has == 1 ? &t : nullptr, uNow);
            bNews = true;
        } else if (tag == 'C') {
            uint16_t uMs = 0;
            if (!take(&uMs, sizeof(uMs)))
                break;
            uNow += uMs;
        } else if (tag == 'P') {
            float dt = 0;
            if (!take(&dt, sizeof(dt)))
                break;
            if (ticker.current()) {
                if (ticker.ScrollMsg(dt))
                    ticker.Rotate();
            } else if (KNewsMessageNode *p = ticker.PickAMessage(uNow)) {
                bOk = bOk && Terminated(p->sMsg, sizeof(p->sMsg)) && p->nMsgLen >= 1 &&
                      p->nMsgLen <= KNewsMessageList::MSG_MAX_LEN;
                ticker.ResetScroll(640, p->nMsgLen * 7);
            }
        } else {
            break;
        }
        bOk = bOk && (bNews ? ticker.count() <= nBefore + 1 : ticker.count() <= nBefore);
    }
    while (KNode *p = queue.RemoveHead())
        delete p;
    return bOk;
}

} // namespace notice_fuzz
