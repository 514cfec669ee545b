#pragma once

#include "core/npc/magic_attrib.h"

enum {
    MAX_MERIDIAN = 12,
    MAX_MERIDIAN_POINT = 16,
    MERIDIAN_NAME_SIZE = 32,
    MERIDIAN_DESC_SIZE = 80,
};

// One point of a meridian and the attribute it gives.
struct KMERIDIANPOINT {
    char szName[MERIDIAN_NAME_SIZE];
    int nValue;
    KMagicAttrib sAttrib;
    int nValue2[3];
    char szDesc[MERIDIAN_DESC_SIZE];
};

// A copy of one meridian's points.
struct KMERIDIANMAP {
    KMERIDIANPOINT Point[MAX_MERIDIAN_POINT];
};

// The meridian table: 12 meridians of 16 points; a level L makes points 0..L-1 active on the
// player's NPC.
class KMERIDIAN {
public:
    KMERIDIAN();
    // "\settings\npc\player\Meridian.txt"; 0 when it is missing or has fewer than 2 rows or columns.
    int INIT();
    void GETMERIDIANMAP(KMERIDIANMAP *pMap, int n) const;
    // Applies or removes the points between the two levels on the player's NPC.
    void LEVELCHANGE(int nPlayerIndex, int nMeridian, int nOldLevel, int nNewLevel) const;
    // Every meridian's points up to its level (task 213 + m).
    void UPDATEDATA(int nPlayerIndex) const;
    const KMERIDIANPOINT *GetPoint(int m, int p) const {
        return m >= 0 && m < MAX_MERIDIAN && p >= 0 && p < MAX_MERIDIAN_POINT ? &m_Points[m][p] : nullptr;
    }

private:
    void Reset();
    void ApplyPoint(int nNpc, int m, int p, bool bRemove) const;
    KMERIDIANPOINT m_Points[MAX_MERIDIAN][MAX_MERIDIAN_POINT];
};

extern KMERIDIAN MERIDIANSET;
