#pragma once

// Pools made by hand for tests that must not run the once-per-process start-up.

#include "core/npc/missle.h"
#include "core/npc/npc.h"
#include "core/player/item.h"
#include "core/player/player.h"
#include "core/world/obj.h"
#include "core/world/sub_world.h"

namespace coretest {

class Pools {
public:
    Pools() {
        SubWorld = new KSubWorld[1]();
        Player = new KPlayer[MAX_PLAYER]();
        Npc = new KNpc[MAX_NPC]();
        Item = new KItem[MAX_ITEM]();
        Object = new KObj[MAX_OBJECT]();
        Missle = new KMissle[MAX_MISSLE]();
        for (int i = 0; i < MAX_NPC; ++i)
            Npc[i].m_Index = i;
        for (int i = 0; i < MAX_OBJECT; ++i)
            Object[i].m_nIndex = i;
    }
    ~Pools() {
        delete[] SubWorld;
        delete[] Player;
        delete[] Npc;
        delete[] Item;
        delete[] Object;
        delete[] Missle;
        SubWorld = nullptr;
        Player = nullptr;
        Npc = nullptr;
        Item = nullptr;
        Object = nullptr;
        Missle = nullptr;
    }
    Pools(const Pools &) = delete;
    Pools &operator=(const Pools &) = delete;
};

// Puts an NPC at map point (x, y) in a window without a loaded map: window slot 8 gets its
// origin there and the NPC stands on its first cell.
inline void PlaceNpcAt(KNpc &npc, int x, int y) {
    KSubWorld &w = SubWorld[0];
    if (!w.m_Region)
        w.m_Region.reset(new KRegion[MAX_REGION]);
    w.m_Region[MAX_REGION - 1].m_nRegionX = x;
    w.m_Region[MAX_REGION - 1].m_nRegionY = y;
    npc.m_RegionIndex = MAX_REGION - 1;
    npc.m_MapX = npc.m_MapY = npc.m_OffX = npc.m_OffY = 0;
}

} // namespace coretest
