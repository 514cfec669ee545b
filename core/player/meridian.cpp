/*
 * Keeps a table of meridian points and turns a player's meridian levels into attribute changes on
 * that player's NPC. INIT fills the table, LEVELCHANGE applies or takes back the points between
 * two levels, and UPDATEDATA applies the saved levels from zero. Nothing here records what an NPC
 * already has, so the old level passed in must match what was applied before.
 */
#include "core/player/meridian.h"

#include <algorithm>
#include <cstdint>
#include <cstring>

#include "base/tab_file.h"
#include "core/npc/magic_name.h"
#include "core/npc/npc.h"
#include "core/player/player.h"
#include "core/player/player_task.h"

KMERIDIAN MERIDIANSET;

KMERIDIAN::KMERIDIAN() {
    Reset();
}

void KMERIDIAN::Reset() {
    std::memset(m_Points, 0, sizeof(m_Points));
}

int KMERIDIAN::INIT() {
    Reset();
    KTabFile tab;
    if (!tab.Load("\\settings\\npc\\player\\Meridian.txt"))
        return 0;
    if (tab.GetHeight() < 2 || tab.GetWidth() < 2)
        return 0;
    for (int row = 2; row <= tab.GetHeight(); ++row) {
        // A missing number stays at -1, fails the range test and skips just that row. If two rows
        // name the same point, the later one wins.
        int m = -1;
        int p = -1;
        tab.GetInteger(row, 1, -1, &m);
        tab.GetInteger(row, 2, -1, &p);
        if (m < 0 || m >= MAX_MERIDIAN || p < 0 || p >= MAX_MERIDIAN_POINT)
            continue;
        KMERIDIANPOINT &pt = m_Points[m][p];
        tab.GetString(row, 3, "", pt.szName, sizeof(pt.szName));
        pt.szName[sizeof(pt.szName) - 1] = 0;
        tab.GetInteger(row, 4, 0, &pt.nValue);
        char szAttrib[64] = {};
        tab.GetString(row, 5, "", szAttrib, sizeof(szAttrib));
        szAttrib[sizeof(szAttrib) - 1] = 0;
        pt.sAttrib.nAttribType = g_String2MagicID(szAttrib);
        for (int i = 0; i < 3; ++i) {
            // Columns 7 to 9 go to the attribute and 10 to 12 to the second set of values; column
            // 6 is not read.
            tab.GetInteger(row, 7 + i, 0, &pt.sAttrib.nValue[i]);
            tab.GetInteger(row, 10 + i, 0, &pt.nValue2[i]);
        }
        pt.sAttrib.nReserve = 0;
        tab.GetString(row, 13, "", pt.szDesc, sizeof(pt.szDesc));
        pt.szDesc[sizeof(pt.szDesc) - 1] = 0;
    }
    return 1;
}

void KMERIDIAN::GETMERIDIANMAP(KMERIDIANMAP *pMap, int n) const {
    if (!pMap || n < 0 || n >= MAX_MERIDIAN)
        return;
    std::memcpy(pMap->Point, m_Points[n], sizeof(pMap->Point));
}

// Does no range checks of its own; LEVELCHANGE has made them.
void KMERIDIAN::ApplyPoint(int nNpc, int m, int p, bool bRemove) const {
    KMagicAttrib a = m_Points[m][p].sAttrib;
    if (bRemove)
        for (int &v : a.nValue)
            v = v == INT32_MIN ? INT32_MAX : -v;
    Npc[nNpc].ModifyAttrib(&a);
}

void KMERIDIAN::LEVELCHANGE(int nPlayerIndex, int nMeridian, int nOldLevel, int nNewLevel) const {
    if (!Player || !Npc || nPlayerIndex < 1 || nPlayerIndex >= MAX_PLAYER)
        return;
    const int nNpc = Player[nPlayerIndex].m_nIndex;
    if (nNpc <= 0 || nNpc >= MAX_NPC || nMeridian < 0 || nMeridian >= MAX_MERIDIAN)
        return;
    // A level below 0 counts as 0, so only points 0..15 are ever touched.
    const int nOld = std::max(nOldLevel, 0);
    const int nNew = std::max(nNewLevel, 0);
    // A level above 16 can only add: from 10 to 20 applies points 10 to 15, and from 16 to 20
    // nothing.
    if (nNew > MAX_MERIDIAN_POINT) {
        if (nOld > MAX_MERIDIAN_POINT - 1)
            return;
        for (int p = nOld; p < MAX_MERIDIAN_POINT; ++p)
            ApplyPoint(nNpc, nMeridian, p, false);
        return;
    }
    // An old level above 16 counts as 16, so 20 to 14 removes points 14 and 15.
    const int nFrom = std::min(nOld, static_cast<int>(MAX_MERIDIAN_POINT));
    if (nFrom < nNew) {
        for (int p = nFrom; p < nNew; ++p)
            ApplyPoint(nNpc, nMeridian, p, false);
    } else if (nNew < nFrom) {
        for (int p = nNew; p < nFrom; ++p)
            ApplyPoint(nNpc, nMeridian, p, true);
    }
}

// Takes nothing back first, so it expects an NPC without these points applied.
void KMERIDIAN::UPDATEDATA(int nPlayerIndex) const {
    if (!Player || nPlayerIndex < 1 || nPlayerIndex >= MAX_PLAYER || Player[nPlayerIndex].m_nIndex <= 0)
        return;
    for (int m = 0; m < MAX_MERIDIAN; ++m) {
        const int nLevel = Player[nPlayerIndex].m_cTask.GetSaveVal(TASK_MERIDIAN_FIRST + m);
        if (nLevel >= 1)
            LEVELCHANGE(nPlayerIndex, m, 0, nLevel);
    }
}
