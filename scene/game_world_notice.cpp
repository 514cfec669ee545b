// System messages of the main scene: the popup, the notice queue and the chat line, and the
// hand-over of the server's news to the two tickers.
#include <cstring>
#include <string>

#include "base/code_page.h"
#include "scene/game_world.h"
#include "scene/system_message_node.h"
#include "scene/system_message_route.h"
#include "ui/base/panel_tags.h"
#include "ui/character/information.h"
#include "ui/chat/chat_list.h"
#include "ui/chat/news_message.h"

// The route decides how far a message goes. Reject and Drop end here, Popup shows a window and no
// chat line, and the two line routes go on to the code after the switch.
void GameWorld::AMessageArrival(KSystemMessage *pMsg, void *pParam) {
    const SystemMessageRoute route = g_RouteSystemMessage(pMsg, pParam);
    switch (route) {
    case SystemMessageRoute::Reject:
    case SystemMessageRoute::Drop:
        return;
    case SystemMessageRoute::Popup: {
        char text[sizeof(pMsg->szMessage)];
        g_CopySystemMessageText(*pMsg, text, sizeof(text));
        // The old popup goes before the new one is made, so repeated popups replace each other
        // instead of stacking under one tag.
        removeChildByTag(GW_TAG_INFORMATION, true);
        KuiInformation *p = KuiInformation::create(text, g_SystemMessagePopupKind(*pMsg), nullptr, this,
                                                   KuiCallback(&GameWorld::closeInforPadCallback));
        if (p) {
            addChild(p, HUD_Z, GW_TAG_INFORMATION);
            SetPanelOpen(GW_TAG_INFORMATION, true);
        }
        return;
    }
    case SystemMessageRoute::QueueLine:
        // Leaves by break and not by return: the message is queued and also written to the chat.
        // pParam is read as a player record on this route alone.
        msgToHeap(pMsg, static_cast<KUiPlayerItem *>(pParam));
        break;
    case SystemMessageRoute::Line:
        break;
    }
    // The raiser may still use its record: the line is filtered from a copy.
    char text[sizeof(pMsg->szMessage)];
    const size_t n = g_CopySystemMessageText(*pMsg, text, sizeof(text));
    const int nLen = FilterTextColor(text, static_cast<int>(n));
    // The filter works in place and gives the new length. A result of zero or less ends the text
    // at index 0, so the chat gets an empty line and not the unfiltered one.
    text[nLen > 0 ? nLen : 0] = 0;
    static constexpr auto kSender = g_MakeTcvn("Hệ thống: ");
    if (m_pChatList)
        m_pChatList->MessageArrival(0, kSender.c_str(), text, nullptr, -1, 0);
}

void GameWorld::msgToHeap(KSystemMessage *pMsg, KUiPlayerItem *pSender) {
    // What is still queued at a close-all is deleted by NotifyToCloseIfVisible.
    g_QueueSystemMessage(m_SystemMessageList, pMsg, pSender);
}

void GameWorld::ANewsMessageArrival(KNewsMessage *pMsg, _SYSTEMTIME *pTime) {
    // The ticker is looked up on each arrival; news that comes while it is not in the scene is
    // dropped.
    if (auto *p = dynamic_cast<KuiNewsMessage *>(childByTag(GW_TAG_NEWS_1)))
        p->MessageArrival(pMsg, pTime);
}

void GameWorld::ANewsMessage2Arrival(KNewsMessage *pMsg, _SYSTEMTIME *pTime) {
    if (auto *p = dynamic_cast<KuiNewsMessage *>(childByTag(GW_TAG_NEWS_2)))
        p->MessageArrival(pMsg, pTime);
}

void GameWorld::NotifyToReconnect() {
    m_Reconnect.NotifyToReconnect();
}
