/*
 * Asks the client player's item list whether an index given up also leaves the pool.
 */
#include "core/player/holder_item.h"

#include "core/player/item_set.h"
#include "core/player/player.h"

void g_ReleaseHolderItem(int &nIndex) {
    if (nIndex > 0) {
        // Without a player array nothing counts as owned.
        bool bOwned = Player && Player[CLIENT_PLAYER_INDEX].m_ItemList.FindSame(nIndex) > 0;
        if (!bOwned)
            ItemSet.Remove(nIndex);
    }
    nIndex = 0;
}
