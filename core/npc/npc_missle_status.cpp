// The server's missile-status change: the NPC's missiles around it vanish.
#include "core/npc/missle.h"
#include "core/npc/npc.h"
#include "core/world/sub_world.h"

void KNpc::ModifyMissleStatus(int nFilter, int nRadius) {
    if (nRadius < 1 || m_RegionIndex < 0 || m_RegionIndex >= MAX_REGION || !SubWorld || !SubWorld[0].m_Region ||
        !Missle)
        return;
    const KSubWorld &w = SubWorld[0];
    if (w.m_nCellWidth <= 0 || w.m_nCellHeight <= 0)
        return;
    const int64_t nx = nRadius / w.m_nCellWidth, ny = nRadius / w.m_nCellHeight;
    // One region step per axis reaches no cell beyond these, so the radius of a server
    // message cannot make the walk longer.
    const int64_t nI = nx < REGION_CELLS_X_MAX * 2 ? nx : REGION_CELLS_X_MAX * 2;
    const int64_t nJ = ny < REGION_CELLS_Y_MAX * 2 ? ny : REGION_CELLS_Y_MAX * 2;
    for (int i = 0; i < nI; ++i) {
        for (int j = 0; j < nJ; ++j) {
            if (int64_t(i) * i + int64_t(j) * j > nx * nx)
                continue;
            const int d[4][2] = {{i, j}, {-i, j}, {-i, -j}, {i, -j}};
            for (const auto &o : d) {
                int r, cx, cy;
                if (!KMissle::GetOffsetAxis(m_SubWorldIndex, m_RegionIndex, m_MapX, m_MapY, o[0], o[1], r, cx, cy))
                    continue;
                const int m = w.m_Region[r].FindMissle(cx, cy, m_Index, nFilter);
                if (m >= 1 && m < MAX_MISSLE)
                    Missle[m].Vanish();
            }
        }
    }
}
