#pragma once

#include <cstdint>

// Client messages to the game server: ids, the codes of the notify message and the fixed
// layouts (id byte first, little-endian, packed). The core builds some of them itself; the
// network layer builds the rest (net/client_messages.h).
static_assert(__BYTE_ORDER__ == __ORDER_LITTLE_ENDIAN__, "messages are laid out little-endian");

enum KC2SProtocol : uint8_t {
    C2S_SYNC_END_ACK = 67,
    C2S_REQUEST_NPC = 73,
    C2S_REQUEST_OBJECT = 74,
    C2S_WALK = 75,
    C2S_RUN = 76,
    C2S_SKILL = 77,
    C2S_APPLY_TEAM_INFO = 78,
    C2S_APPLY_CREATE_TEAM = 79,
    C2S_TEAM_SETTING = 80,
    C2S_APPLY_ADD_TEAM = 81,
    C2S_ACCEPT_TEAM_MEMBER = 82,
    C2S_LEAVE_TEAM = 83,
    C2S_TEAM_KICK_MEMBER = 84,
    C2S_APPLY_TEAM_CHANGE_CAPTAIN = 85,
    C2S_APPLY_ADD_BASE_ATTRIBUTE = 88,
    C2S_APPLY_ADD_SKILL_LEVEL = 89,
    C2S_USE_ITEM = 90,
    C2S_PICK_UP_OBJ = 91,
    C2S_MOVE_ITEM = 92,
    C2S_SELL = 93,
    C2S_BUY = 94,
    C2S_THROW_AWAY_ITEM = 95,
    C2S_SELECT_FROM_UI = 96,
    C2S_TRADE_APPLY_START = 100,
    C2S_TRADE_MOVE_MONEY = 101,
    C2S_TRADE_DECISION = 102,
    C2S_DIALOG_NPC = 103,
    C2S_TEAM_INVITE_ADD = 104,
    C2S_TEAM_REPLY_INVITE = 106,
    C2S_PING_SERVER = 107,
    C2S_SIT = 108,
    C2S_OBJ_MOUSE_CLICK = 109,
    C2S_STORE_MONEY = 110,
    C2S_REVIVE = 111,
    C2S_TRADE_REPLY_INVITE = 112,
    C2S_APPLY_SET_NORMAL_PK_STATE = 113,
    C2S_APPLY_ENMITY_PK = 114,
    C2S_VIEW_EQUIP = 115,
    C2S_QUERY_LADDER = 116,
    C2S_REPAIR = 117,
    C2S_RIDE = 118,
    C2S_NOTIFY = 119,
    C2S_TEXT_CMD = 120,
    C2S_SEPARATE = 121,
    C2S_SET_PRICE = 122,
    C2S_BIND = 123,
    C2S_VIEW_STORE = 126,
    C2S_BUY_STORE = 127,
    C2S_EXCHANGE_ITEMS = 128, // the exchange panel's list of values
    C2S_SET_TASK = 129,
    C2S_AUCTION_SEARCH = 130,
    C2S_AUCTION_ACTION = 131,
    C2S_CROSS_MAP_PATH = 132, // map, x, y: int32 each
    C2S_NEW_TONG = 240,
    C2S_EXTEND_FRIEND = 252,
    C2S_EXTEND_TONG = 253,
};

// Codes of C2S_NOTIFY (the byte at offset 1). There is no code 1.
enum KClientNotify {
    CLIENT_NOTIFY_ENCHASE = 0,
    CLIENT_NOTIFY_SELECT_PORTRAIT = 2,
    CLIENT_NOTIFY_QUERY_CAMPAIGN = 3,
    CLIENT_NOTIFY_OPEN_MARKET = 4,
    CLIENT_NOTIFY_5 = 5,
    CLIENT_NOTIFY_ENCHASE_STATE = 6,
    CLIENT_NOTIFY_OPEN_ACUPOINT = 7,
    CLIENT_NOTIFY_TRAIN_OFF_START = 8,
    CLIENT_NOTIFY_TREASURE_CHEST_RESULT = 9,
    CLIENT_NOTIFY_QUERY_TITLES = 10,
    CLIENT_NOTIFY_GIVE_ITEM = 11,
    CLIENT_NOTIFY_OPEN_LADDER = 12,
    CLIENT_NOTIFY_SELECT_COLOR = 13,
    CLIENT_NOTIFY_CAPTCHA_RESULT = 14,
    CLIENT_NOTIFY_PROBE_REPLY = 15,
    CLIENT_NOTIFY_REFINE_ITEM = 16,
    CLIENT_NOTIFY_QUERY_MARKET_TIME = 17,
    CLIENT_NOTIFY_AUTO_PATH_TARGET = 18,
    CLIENT_NOTIFY_OPEN_ACUPOINT_SAFE = 19,
    CLIENT_NOTIFY_MERIDIAN_BREATH = 20,
    CLIENT_NOTIFY_BUY_TEXT_ITEM = 21,
    CLIENT_NOTIFY_ITEM_LOCK = 22,
    CLIENT_NOTIFY_ITEM_UNLOCK = 23,
    CLIENT_NOTIFY_QUERY_TASK_INDEX = 24,
    CLIENT_NOTIFY_QUERY_TASK_INFO = 25,
    CLIENT_NOTIFY_QUERY_TASK_TRACK = 26,
    CLIENT_NOTIFY_AUTO_PATH_STOP = 27,
    CLIENT_NOTIFY_WORLDMAP_TRAVEL = 28,
    CLIENT_NOTIFY_SORT_REQUEST = 98,
    CLIENT_NOTIFY_AUTO_MONEY = 99,
    CLIENT_NOTIFY_TRAIN_OFF_SETTING = 102,
};

// Kinds of C2S_TEXT_CMD (the byte at offset 1) that the core sends.
enum KTextCmdKind {
    TEXT_CMD_STRING_BOX_REPLY = 0, // the answer to a server string box
    TEXT_CMD_UNLOCK = 3,           // the item lock code
    TEXT_CMD_STALL_SWITCH = 4,     // opens or closes the own stall
    TEXT_CMD_GM = 5,               // a command the server authorises
    TEXT_CMD_CHAT_LINK = 6,        // the command a tapped chat link carries
    TEXT_CMD_STALL_NAME = 9,
};

#pragma pack(push, 1)

struct C2S_REQUEST_NPC_SYNC {
    uint8_t ProtocolType;
    int32_t ID; // NPC server id
};

struct C2S_REQUEST_OBJECT_SYNC {
    uint8_t ProtocolType;
    uint32_t dwID; // ground object world id
};

// C2S_WALK and C2S_RUN: a target point in map units.
struct C2S_MOVE_SYNC {
    uint8_t ProtocolType;
    int32_t nMpsX;
    int32_t nMpsY;
};

struct C2S_SKILL_SYNC {
    uint8_t ProtocolType;
    int32_t nSkillID; // with its flag bits
    int32_t nMpsX;
    int32_t nMpsY;
    int32_t nTargetX; // -1 when the target is an NPC
    int32_t nTargetY; // or the target NPC's server id
};

struct C2S_MOVE_ITEM_SYNC {
    uint8_t ProtocolType;
    uint8_t nFromPlace;
    uint8_t nFromX;
    uint8_t nFromY;
    uint8_t nToPlace; // the same place again
    uint8_t nToX;
    uint8_t nToY;
};

// C2S_SELL, C2S_SIT, C2S_REVIVE, C2S_QUERY_LADDER, C2S_REPAIR: one 32-bit value.
struct C2S_VALUE_SYNC {
    uint8_t ProtocolType;
    int32_t nValue;
};

struct C2S_BUY_SYNC {
    uint8_t ProtocolType;
    int32_t nShop;
    int32_t nIndex;
    int32_t nCount;
};

struct C2S_OBJ_MOUSE_CLICK_SYNC {
    uint8_t ProtocolType;
    uint32_t nRegionID;
    int32_t nObjID;
};

struct C2S_STORE_MONEY_SYNC {
    uint8_t ProtocolType;
    uint8_t nDir; // 0 carried money to the store box, 1 back
    int32_t nMoney;
};

struct C2S_RIDE_SYNC {
    uint8_t ProtocolType;
};

struct C2S_NOTIFY_SYNC {
    uint8_t ProtocolType;
    uint8_t nCode;
    int32_t nValue;
};

// C2S_SEPARATE, C2S_SET_PRICE, C2S_BIND: an item server id and a value.
struct C2S_ITEM_VALUE_SYNC {
    uint8_t ProtocolType;
    uint32_t nItemID;
    int32_t nValue;
};

struct C2S_BUY_STORE_SYNC {
    uint8_t ProtocolType;
    uint32_t nOwnerID;
    int32_t nValue;
    uint32_t nItemID;
    int32_t nCount;
    uint8_t nX;
    uint8_t nY;
};

struct C2S_SET_TASK_SYNC {
    uint8_t ProtocolType;
    int32_t nValue;
    uint16_t nTaskID;
};

#pragma pack(pop)

static_assert(sizeof(C2S_REQUEST_NPC_SYNC) == 5, "");
static_assert(sizeof(C2S_REQUEST_OBJECT_SYNC) == 5, "");
static_assert(sizeof(C2S_MOVE_SYNC) == 9, "");
static_assert(sizeof(C2S_SKILL_SYNC) == 21, "");
static_assert(sizeof(C2S_MOVE_ITEM_SYNC) == 7, "");
static_assert(sizeof(C2S_VALUE_SYNC) == 5, "");
static_assert(sizeof(C2S_BUY_SYNC) == 13, "");
static_assert(sizeof(C2S_OBJ_MOUSE_CLICK_SYNC) == 9, "");
static_assert(sizeof(C2S_STORE_MONEY_SYNC) == 6, "");
static_assert(sizeof(C2S_RIDE_SYNC) == 1, "");
static_assert(sizeof(C2S_NOTIFY_SYNC) == 6, "");
static_assert(sizeof(C2S_ITEM_VALUE_SYNC) == 9, "");
static_assert(sizeof(C2S_BUY_STORE_SYNC) == 19, "");
static_assert(sizeof(C2S_SET_TASK_SYNC) == 7, "");
