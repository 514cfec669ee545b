#pragma once

#include "render/world_drawer.h"

// Child tags of the main scene beside the world layers' (render/world_drawer.h). Two children
// carry tag 9: childByTag finds "Parent_BigMap" first; the map node root is reached through
// MapNodeRoot::sharedInstance.
enum {
    GW_TAG_ITEM = 5,
    GW_TAG_CONTROL = 8,
    GW_TAG_ROLE_STATE_BAR = 10,
    GW_TAG_SKILL_STATE_BAR = 11,
    GW_TAG_DESC = 12,
    GW_TAG_DESC_COMPARE = 13,
    GW_TAG_CHAT = 14,
    GW_TAG_ROLE_STATE = 15,
    GW_TAG_SKILL = 16,
    GW_TAG_TEAM = 18,
    GW_TAG_STORE_BOX = 19,
    GW_TAG_CHAT_CENTRE = 20,
    GW_TAG_NPC_SHOP = 21,
    GW_TAG_GET_STRING = 22,
    GW_TAG_INFORMATION = 26,
    GW_TAG_AUTO_PLAY = 31,
    GW_TAG_PLAYER_FUN = 32,
    GW_TAG_PARADE_ITEM = 33,
    GW_TAG_PLAYER_SHOP = 34,
    GW_TAG_PLAYER_TRADE = 35,
    GW_TAG_MAX_MAP = 36,
    GW_TAG_TEAM2 = 37,
    GW_TAG_WORLD_MAP = 38,
    GW_TAG_TASK_INFO = 39,
    GW_TAG_TONG_INFO = 40,
    GW_TAG_OPTIONS = 41,
    GW_TAG_TONG_SHEET = 42,
    GW_TAG_PROGRESS_BAR = 43,
    GW_TAG_EXCHANGE_ITEM = 44,
    GW_TAG_TREASURE_CHEST = 45,
    GW_TAG_ENCHASE = 46,
    GW_TAG_RANK_INFO = 47,
    GW_TAG_MARKET = 48,
    GW_TAG_CAMPAIGN = 49,
    GW_TAG_SEL_COLOR = 50,
    GW_TAG_NEWS_1 = 51,
    GW_TAG_NEWS_2 = 52,
    GW_TAG_NPC_DIALOG = 53,
    GW_TAG_DIALOG2 = 54,
    // One past the highest tag: the size of the scene's table of panel open flags.
    GW_TAG_COUNT = 56,
};

// Tags inside the containers.
enum {
    GW_CHAT_EXP_BG = 1,
    GW_CHAT_EXP_BAR = 2,
    GW_CHAT_EXP_TEXT = 3,
    GW_CHAT_MAX_EXP_BG = 4,
    GW_CHAT_MAX_EXP_BAR = 5,
    GW_CHAT_MAX_EXP_TEXT = 6,
    GW_CHAT_LIST = 9,
    GW_ROLE_FRAME = 1,
    GW_ROLE_FACE = 2,
    GW_ROLE_LIFE_BAR = 3,
    GW_ROLE_MANA_BAR = 4,
    GW_ROLE_STAMINA_BAR = 5,
    GW_ROLE_LEVEL_TEXT = 7,
    GW_ROLE_STAT_TEXT = 9,
    GW_MINIMAP_BG = 1,
    GW_MINIMAP_IMAGE = 2,
    GW_MINIMAP_NAME = 3,
    GW_MINIMAP_POINT = 4,
    GW_MINIMAP_MENU = 6,
    GW_MINIMAP_CITY_WAR = 7,
    GW_SELNPC_PORTRAIT = 0,
    GW_SELNPC_LIFE_BAR = 3,
    GW_SELNPC_LIFE_TEXT = 4,
    GW_SELNPC_NAME = 5,
    GW_SELNPC_LEVEL = 6,
};

// Tags of the control-bar buttons and of the PK-state buttons.
enum {
    GW_CONTROL_ROLE = 0,
    GW_CONTROL_ITEM_BOX = 1,
    GW_CONTROL_FRIEND = 2,
    GW_CONTROL_SKILL = 3,
    GW_CONTROL_TASK = 4,
    GW_CONTROL_TEAM = 5,
    GW_CONTROL_TONG = 6,
    GW_CONTROL_OPTION = 7,
    GW_CONTROL_MARKET = 8,
    GW_CONTROL_COUNT = 9,
};
enum {
    GW_PK_PRACTISE = 0,
    GW_PK_FIGHT = 1,
    GW_PK_MURDER = 2,
    GW_PK_TONG = 3,
    GW_PK_COUNT = 4,
};
