#pragma once

// The client messages the game server reads: their ids and the fixed totals it holds them to.

#include <cstddef>
#include <cstdint>

#include "net/account_messages.h"
#include "net/client_messages.h"

namespace devserver {

// The chat extension's id: the core builds its messages in the chat panels, so the shared
// client header does not name it yet.
enum KServerReadIds : uint8_t {
    C2S_EXTEND_CHAT = 251,
    C2S_AUTO_MONEY = 249, // the automatic play's store-box money transfer
};

// Sub-ids of C2S_EXTEND_CHAT and S2C_EXTEND_CHAT.
enum KChatSub : uint8_t {
    CHAT_EXT_QUERY_CHANNEL = 2,
    CHAT_EXT_CHANNEL_ID = 3,
    CHAT_EXT_SUBSCRIBE = 6,
    CHAT_EXT_PRIVATE = 7,
    CHAT_EXT_CHANNEL = 8,
    CHAT_EXT_ECHO = 11,
};

// The task that holds the left skill.
constexpr uint16_t kTaskLeftSkill = 260;

// The total a fixed client message must have; 0 for ids without a fixed size here.
inline size_t FixedClientSize(uint8_t id) {
    switch (id) {
    case C2S_SYNC_END_ACK:
    case C2S_RIDE:
    case C2S_APPLY_CREATE_TEAM:
        return 1;
    case C2S_REQUEST_NPC:
    case C2S_REQUEST_OBJECT:
    case C2S_SELL:
    case C2S_REPAIR:
    case C2S_DIALOG_NPC:
    case C2S_PING_SERVER:
    case C2S_SIT:
    case C2S_REVIVE:
    case C2S_QUERY_LADDER:
    case C2S_APPLY_TEAM_INFO:
    case C2S_LEAVE_TEAM:
    case C2S_TEAM_INVITE_ADD:
    case C2S_TRADE_MOVE_MONEY:
    case C2S_VIEW_STORE:
        return 5;
    case C2S_NOTIFY:
    case C2S_TEAM_REPLY_INVITE:
        return 6;
    case C2S_PICK_UP_OBJ:
        return 8;
    case C2S_TRADE_DECISION:
        return 3;
    case C2S_WALK:
    case C2S_RUN:
    case C2S_TRADE_APPLY_START:
    case C2S_USE_ITEM:
    case C2S_SELECT_FROM_UI:
    case C2S_SET_PRICE:
        return 9;
    case C2S_TRADE_REPLY_INVITE:
        return 10;
    case C2S_BUY:
        return 13;
    case C2S_BUY_STORE:
        return 19;
    case C2S_AUTO_MONEY:
        return 20;
    case C2S_SKILL:
        return 21;
    case C2S_TEXT_CMD:
        return 34;
    default:
        return 0;
    }
}

} // namespace devserver
