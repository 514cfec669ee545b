#pragma once

#include <cstddef>

#include "base/list.h"
#include "core/world/client_callback.h"
#include "core/world/ui_records.h"

// Families (eType) and kinds (byConfirmType) of a KSystemMessage that the main scene tells apart.
enum SystemMessageType {
    SMT_NORMAL = 0,
    SMT_SYSTEM = 1,
    SMT_PLAYER = 2,
    SMT_TEAM = 3,
    SMT_FRIEND = 4,
    SMT_NONE_5 = 5,
    SMT_TONG = 6,
    SMT_DROPPED_FROM = 7, // this type and above are never shown
};
enum SystemMessageKind {
    SMCT_LEVEL_UP = 1,
    SMCT_DEATH = 3,
    SMCT_TEAM_INVITE = 8,
    SMCT_TEAM_APPLY = 9,
    SMCT_FRIEND_REQUEST = 12,
    SMCT_TRADE_INVITE = 13,
    SMCT_GAME_INVITE = 14,
    SMCT_TONG_APPLY = 15,
    SMCT_SERVER_NOTICE = 17,
};

// What the main scene does with one message.
enum class SystemMessageRoute {
    Reject,    // bad call: nothing happens, the arrival reports 0
    Popup,     // the information popup opens; no chat line
    Drop,      // accepted, nothing shown
    QueueLine, // queued behind the notice button, then a chat line
    Line,      // a chat line only
};

SystemMessageRoute g_RouteSystemMessage(const KSystemMessage *pMsg, const void *pParam);

// The popup kind a Popup-routed message opens with.
int g_SystemMessagePopupKind(const KSystemMessage &msg);

// The message's text, bounded by its buffer, into pOut (always terminated).
size_t g_CopySystemMessageText(const KSystemMessage &msg, char *pOut, size_t nOutSize);

enum { SYSTEM_MESSAGE_QUEUE_MAX = 32 };

// Queues a request: equal older requests go first, then the oldest beyond the cap.
// pSender may be null (its record is then zeroed). False for a bad call.
bool g_QueueSystemMessage(KList &list, const KSystemMessage *pMsg, const KUiPlayerItem *pSender);
