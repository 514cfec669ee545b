#pragma once

#include <cstdint>

// Server messages that set the player's state, with their fixed sizes (id byte included).
enum {
    PLAYER_SYNC_SIZE = 83,      // S2C_SYNC_CUR_PLAYER (68)
    PLAYER_LEVEL_UP_SIZE = 34,  // S2C_LEVEL_UP (106)
    PLAYER_ATTRIBUTE_SIZE = 14, // S2C_GET_CUR_ATTRIBUTE (107)
    PLAYER_MONEY_SIZE = 13,     // S2C_SYNC_MONEY (111)
    PLAYER_EXP_SIZE = 9,        // S2C_PLAYER_EXP
};

// The game-server id of the last player sync.
extern int g_nServerID;

// The new-player attributes of "\settings\npc\player\NewPlayerIni%02d.ini" (series x 2 + sex).
struct KNewPlayerIni {
    int nStrength = 0;
    int nDexterity = 0;
    int nVitality = 0;
    int nEnergy = 0;
    int nMaxLife = 0;
    int nMaxInner = 0;
    int nMaxStamina = 0;
};
// False when the file cannot be loaded.
bool g_LoadNewPlayerIni(int nSeries, int nSex, KNewPlayerIni &out);
