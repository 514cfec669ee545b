#pragma once

#include <cstdint>

// Numbered notifications from the core to the interface. Ids without a name here are
// neither raised nor dispatched.
enum CORE_NOTIFY {
    CORE_NOTIFY_MOUSE_ITEM = 1,
    CORE_NOTIFY_CHANNELS_CHANGED = 2,
    CORE_NOTIFY_ATTRIBUTES_CHANGED = 3,
    CORE_NOTIFY_LEFT_SKILL = 4,
    CORE_NOTIFY_ITEM_CHANGED = 6,
    CORE_NOTIFY_ITEM_REMOVED = 7,
    CORE_NOTIFY_SKILL_POINTS = 9,
    CORE_NOTIFY_SKILL_CHANGED = 10,
    CORE_NOTIFY_TEAM_CHANGED = 12,
    CORE_NOTIFY_TRADE_OPEN = 15,
    CORE_NOTIFY_TRADE_PEER_CHANGED = 16,
    CORE_NOTIFY_TRADE_STATE = 17,
    CORE_NOTIFY_TRADE_END = 18,
    CORE_NOTIFY_NPC_SHOP_OPEN = 19,
    CORE_NOTIFY_GAME_START = 21,
    CORE_NOTIFY_GAME_QUIT = 22,
    CORE_NOTIFY_SCRIPT_QUESTION = 23,
    CORE_NOTIFY_SCRIPT_INFO = 24,
    CORE_NOTIFY_SYSTEM_MESSAGE = 32,
    CORE_NOTIFY_NEWS_MESSAGE = 33,
    CORE_NOTIFY_NEWS_MESSAGE2 = 34,
    CORE_NOTIFY_STORE_BOX_OPEN = 35,
    CORE_NOTIFY_LADDER_INDEX = 40,
    CORE_NOTIFY_LADDER_RESULT = 41,
    CORE_NOTIFY_TONG_INFO = 42,
    CORE_NOTIFY_TONG_MEMBERS = 43,
    CORE_NOTIFY_TONG_RESULT = 44,
    CORE_NOTIFY_TONG_CREATE_SHEET = 45,
    CORE_NOTIFY_TASK_INDEX = 47,
    CORE_NOTIFY_TASK_INFO = 48,
    CORE_NOTIFY_TASK_TRACK = 49,
    CORE_NOTIFY_VIEW_EQUIP = 50,
    CORE_NOTIFY_MOUSE_GET_OPEN = 51,
    CORE_NOTIFY_STRING_BOX_OPEN = 52,
    CORE_NOTIFY_SUB_SKILL_CHANGED = 53,
    CORE_NOTIFY_PROGRESS_BAR_OPEN = 54,
    CORE_NOTIFY_STALL_OPEN = 55,
    CORE_NOTIFY_EXCHANGE_ITEM_OPEN = 56,
    CORE_NOTIFY_TREASURE_CHEST_OPEN = 57,
    CORE_NOTIFY_TREASURE_CHEST_POS = 58,
    CORE_NOTIFY_ENCHASE_OPEN = 59,
    CORE_NOTIFY_CAPTCHA = 60,
    CORE_NOTIFY_MARKET_DATA = 61,
    CORE_NOTIFY_MARKET_GOODS = 62,
    CORE_NOTIFY_SELECT_COLOR_OPEN = 63,
    CORE_NOTIFY_TASK_VALUE = 64,
    CORE_NOTIFY_CURRENCY_SHOP_OPEN = 65,
    CORE_NOTIFY_TASK_RELOAD = 66,
};

// Every message to the player. The parameter flag doubles as the size of the parameter
// record behind p2 (48 for a KUiPlayerItem): nonzero means p2 carries one.
struct KSystemMessage {
    char szMessage[260]; // zero-terminated TCVN3
    uint8_t eType;
    uint8_t byConfirmType;
    uint8_t byPriority;
    uint8_t byParamSize;
};
static_assert(sizeof(KSystemMessage) == 264, "text then four control bytes");

class IClientCallback {
public:
    virtual void CoreDataChanged(unsigned int uDataId, uintptr_t uParam, intptr_t nParam) = 0;
};

class KClientCallback : public IClientCallback {
public:
    void CoreDataChanged(unsigned int uDataId, uintptr_t uParam, intptr_t nParam) override;
};

extern KClientCallback g_ClientCallback;
// The registered callback; null drops every notification.
extern IClientCallback *l_pDataChangedNotifyFunc;

// Raises a notification synchronously on the main thread; a record behind a parameter is
// valid only during the call.
void CoreDataChanged(unsigned int uDataId, uintptr_t uParam, intptr_t nParam);
// The dispatcher into the main scene; drops everything while the scene does not exist.
void CoreDataChangedCallback(unsigned int uDataId, uintptr_t uParam, intptr_t nParam);
