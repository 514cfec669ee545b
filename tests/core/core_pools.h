/*
 * Fills the core's global pool pointers with value-initialised arrays and numbers the NPC and
 * object records; the destructor frees the arrays and sets the pointers back to null. A test keeps
 * one such object alive for as long as it touches the pools.
 */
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
    // A copy's destructor would free the shared global arrays while the first object is still in
    // use.
    Pools(const Pools &) = delete;
    Pools &operator=(const Pools &) = delete;
};

} // namespace coretest
