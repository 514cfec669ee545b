/*
 * Rebuilds the core's global records where they stand, so pointers into the pools keep their
 * addresses across a reset. Pool records, teams and the NPC AI are destroyed and constructed again
 * in place; the other login data is assigned or cleared. The teardown has to come first, while the
 * old records still exist.
 */
#include "core/world/core_reset.h"

#include <cstring>
#include <new>

#include "core/npc/missle.h"
#include "core/npc/missle_set.h"
#include "core/npc/npc.h"
#include "core/npc/npc_ai.h"
#include "core/npc/npc_set.h"
#include "core/player/auction_item.h"
#include "core/player/equip_item.h"
#include "core/player/ime_item.h"
#include "core/player/item.h"
#include "core/player/item_set.h"
#include "core/player/player.h"
#include "core/player/player_sync.h"
#include "core/player/script_action.h"
#include "core/player/store_item.h"
#include "core/player/team.h"
#include "core/player/text_item.h"
#include "core/world/core_globals.h"
#include "core/world/core_init.h"
#include "core/world/obj.h"
#include "core/world/obj_set.h"
#include "core/world/sub_world.h"

namespace {

// The destructor runs first so that whatever the old object owns is released before a new one is
// built over the same storage.
template <typename T> void Renew(T &o) {
    o.~T();
    new (&o) T();
}

// A null pool, as before the start-up has made it, is skipped.
template <typename T> void RenewPool(T *pPool, int nCount) {
    if (!pPool)
        return;
    for (int i = 0; i < nCount; ++i)
        Renew(pPool[i]);
}

void ResetCityWars() {
    static const char kUnknown[] = "Chưa rõ";
    for (KCityWarInfo &c : m_CityWarInfo) {
        std::memset(&c, 0, sizeof(c));
        // sizeof counts the terminating zero, so the copy is a complete C string.
        std::memcpy(c.szOccupier, kUnknown, sizeof(kUnknown));
        std::memcpy(c.szGovernor, kUnknown, sizeof(kUnknown));
    }
}

} // namespace

void g_ResetCoreState() {
    g_ReleaseCore();

    RenewPool(SubWorld, 1);
    RenewPool(Player, MAX_PLAYER);
    RenewPool(Npc, MAX_NPC);
    RenewPool(Item, MAX_ITEM);
    RenewPool(Object, MAX_OBJECT);
    RenewPool(Missle, MAX_MISSLE);
    // After the records: the sets number them again.
    NpcSet.ClearPool();
    ItemSet.ClearPool();
    ObjSet.ClearPool();
    MissleSet.ClearPool();

    for (KTeam &t : g_Team)
        Renew(t);
    for (KShownPlayer &s : g_ShownPlayers)
        s = KShownPlayer{};
    Renew(NpcAI);
    g_cImeItem.Clear();
    g_cStoreItem.Clear();
    g_cTextItem.Clear();
    g_cEquipItem.Clear();
    g_cAuctionItem.Clear();

    ResetCityWars();
    m_mapFlagMap.clear();
    m_mapCampainChild.clear();

    g_bUISelIntelActiveWithServer = 0;
    g_bUISelLastSelCount = 0;
    g_bUISpeakActiveWithServer = 0;
    g_nServerID = 0;
}
