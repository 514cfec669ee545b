#pragma once

#include <cstdint>

// Plain records through which the core hands game data to the interface. The interface
// allocates them and the core fills them; little-endian fields in the order given.

// Object kinds of KUiObjAtRegion.
enum UI_OBJECT_KIND {
    UI_OBJ_NONE = 0,
    UI_OBJ_ITEM = 4,          // an item of the item pool
    UI_OBJ_SHOP_GOODS = 9,    // goods of the open NPC shop
    UI_OBJ_VIEWED_EQUIP = 11, // an item of the viewed player's equipment
};

// Interface container codes of KUiObjAtContRegion.
enum ITEM_UI_CONTAINER {
    ITEM_UI_CONTAINER_HAND = 1,
    ITEM_UI_CONTAINER_QUICK = 3, // x = quick-bar slot
    ITEM_UI_CONTAINER_BAG = 5,
    ITEM_UI_CONTAINER_TRADE = 6, // own trade offer
    ITEM_UI_CONTAINER_EQUIP = 8, // y = display position
    ITEM_UI_CONTAINER_NPC_SHOP = 10,
    ITEM_UI_CONTAINER_BOX = 11,
    ITEM_UI_CONTAINER_COMPOUND = 14,
    ITEM_UI_CONTAINER_COMPOUND_BOX = 15,
    ITEM_UI_CONTAINER_STALL_VIEW = 16,
    ITEM_UI_CONTAINER_MARKET = 17,
    ITEM_UI_CONTAINER_CURRENCY_SHOP = 18,
};

// An object placed in a grid (also read as KUiDraggedObject by the item windows).
struct KUiObjAtRegion {
    int nKind;  // UI_OBJECT_KIND
    int nIndex; // item pool index or goods index
    int nX;
    int nY;
    int nWidth;  // in cells
    int nHeight; // in cells
};
static_assert(sizeof(KUiObjAtRegion) == 24, "shared with the item windows");

struct KUiObjAtContRegion : KUiObjAtRegion {
    int nContainer; // the interface container code (page number in paged goods lists)
};
static_assert(sizeof(KUiObjAtContRegion) == 28, "shared with the item windows");

// A player or NPC seen by the interface.
struct KUiPlayerItem {
    char Name[32];
    uint32_t uId;    // server id
    int nIndex;      // NPC pool index, 0 when not known
    int nData;       // menu-state mark where the filler has it
    int nGroupValue; // FindSpecialNPC's value, or the simulated team of GetSimBotTeamMembers
};
static_assert(sizeof(KUiPlayerItem) == 48, "a system message gives 48 as the size of this record");

struct KUiSkillData {
    uint32_t uGenre; // 65539 for an entry of the skill lists, 196611 for the shortcut skills
    int nId;
    int nLevel;
};
static_assert(sizeof(KUiSkillData) == 12, "the skill pickers allocate arrays of it");

// Capacities of the caller arrays of the skill queries: the fight-skill list (27) takes 50,
// the four skill-picker lists (29..32) clear and fill 65.
enum {
    UI_SKILL_LIST_CAPACITY = 50,
    UI_SKILL_PICKER_CAPACITY = 65,
};
// Caller text buffers of GetGameData: a title name (46) is written into 80 bytes and a
// meridian description (55) into 256, each cut to fit with its zero.
enum {
    UI_TITLE_NAME_SIZE = 80,
    UI_MERIDIAN_DESC_SIZE = 256,
};
// Queries 43, 47 and 48 take no capacity: ask with a null array for the count, allocate that
// many records, then ask again.

struct KUiNpcSummary {
    char Name[32];
    char TongName[32];
    char RankTitle[128];   // "RANKSTR" of the rank table; empty for rank 0
    int nFaction;          // the own player's faction number; -1 for any other NPC
    int nDisplayValues[4]; // the NPC's display values 1, 4, 2, 3 in that order
    int nTransLife;
};
static_assert(sizeof(KUiNpcSummary) == 216, "shared with the player panels");

struct KUiVitals {
    int nMaxLife;
    int nLife;
    int nMaxMana;
    int nMana;
    int nMaxStamina;
    int nStamina;
    uint8_t byFlags; // bit 0 run flag, bit 1 sitting
};
static_assert(sizeof(KUiVitals) == 28, "six values, a flags byte and padding");

struct KUiRoleSheet {
    int nValues[35];
    char Text[128];
};
static_assert(sizeof(KUiRoleSheet) == 268, "shared with the role panel");

struct KUiShortcutBar {
    struct {
        uint32_t uGenre; // 4 item, 196611 skill, 0 empty
        int nId;
    } Slot[11]; // 0..8 the quick-use row, 9 left skill, 10 right skill
};
static_assert(sizeof(KUiShortcutBar) == 88, "shared with the shortcut bar");

struct KUiItemBuySelInfo {
    char Name[80];
    int nBasePrice;
    int nActionPrice;
    int nShopMode; // the currency kind
    int nExtra;    // left as the caller set it: the market goods id of a market purchase
};
static_assert(sizeof(KUiItemBuySelInfo) == 96, "shared with the shop panels");

// Filled by the team record of the player (KPlayerTeam::GetInfo); the facade passes it through.
struct KUiPlayerTeam {
    uint8_t bCaptain;   // 1 = captain
    uint8_t cNumMember; // including the captain
    uint8_t cNumApply;
    uint8_t cTeamMode;
    int bPKFollow;
    int nTeamValue; // -1 outside a team
};
static_assert(sizeof(KUiPlayerTeam) == 12, "four bytes and two values");

// The team member record exactly as the server sends it; the panels step arrays of it by 48.
struct KUiPlayerTeamInfo {
    char Name[32];
    int nFaction; // -1 none
    uint8_t byState;
    uint8_t byPercent1; // 100 when empty
    uint8_t byPercent2; // 100 when empty
    uint8_t byPad;
    int nValue1;
    int nValue2;
};
static_assert(sizeof(KUiPlayerTeamInfo) == 48, "the server's member record");

// The viewed player's description: the view-equipment message after its three header bytes.
struct KUiPlayerParade {
    uint8_t Data[136];
};
static_assert(sizeof(KUiPlayerParade) == 136, "as sent by the server");

// Records that only pass through the notification dispatcher; their raisers and the main
// scene agree on their fields.
struct KUiQuestionAndAnswer;
struct KUiInformationParam;
struct KNewsMessage;
struct _SYSTEMTIME;
struct KRankIndex;
struct KRankMessage;
struct KUiPlayerRelationWithOther;
struct KTongInfo;
struct KUiGameObjectWithName;
struct KTongMemberItem;
struct KTaskIndex;
struct KTaskInfo;
