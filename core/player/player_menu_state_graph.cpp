/*
 * Loads one sprite path for each non-zero menu state from a table and copies them out by state;
 * until Init succeeds, the paths are empty.
 */
#include "core/player/player_menu_state_graph.h"

#include <cstring>

#include "base/tab_file.h"

bool KPlayerMenuStateGraph::Init() {
    std::memset(m_szSprName, 0, sizeof(m_szSprName));
    KTabFile tab;
    // "\settings\npcres\界面状态与图形对照表.txt" in GBK bytes.
    if (!tab.Load("\\settings\\npcres\\\xBD\xE7\xC3\xE6\xD7\xB4\xCC\xAC\xD3\xEB\xCD\xBC\xD0\xCE\xB6\xD4\xD5\xD5\xB1\xED.txt"))
        return false;
    // State 1 is read from row 2 and state 8 from row 9; state 0 keeps its zeroed entry.
    for (int i = 1; i < PLAYER_MENU_STATE_COUNT; ++i) {
        tab.GetString(i + 1, 2, "", m_szSprName[i], MENU_STATE_SPR_SIZE);
        m_szSprName[i][MENU_STATE_SPR_SIZE - 1] = 0;
    }
    return true;
}

void KPlayerMenuStateGraph::GetStateSpr(int nState, char *pBuffer) const {
    if (!pBuffer)
        return;
    if (nState < 0 || nState >= PLAYER_MENU_STATE_COUNT) {
        pBuffer[0] = 0;
        return;
    }
    std::memcpy(pBuffer, m_szSprName[nState], MENU_STATE_SPR_SIZE);
}
