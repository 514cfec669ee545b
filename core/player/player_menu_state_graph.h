#pragma once

#include "core/player/player_menu_state.h"

enum { MENU_STATE_SPR_SIZE = 80 };

// The menu-state sprites shown above NPCs: one path per state 1..8; state 0 has none.
class KPlayerMenuStateGraph {
public:
    // Reads the table; false when it is missing.
    bool Init();
    // The sprite of a state into pBuffer (at least 80 bytes); "" outside 0..8.
    void GetStateSpr(int nState, char *pBuffer) const;

private:
    char m_szSprName[PLAYER_MENU_STATE_COUNT][MENU_STATE_SPR_SIZE] = {};
};
