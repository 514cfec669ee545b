// The main scene's stalls: another player's stall being browsed and the own stall being set up,
// both beside the bag.
#include "core/world/core_shell.h"
#include "core/world/core_shell_ids.h"
#include "scene/game_world.h"
#include "ui/base/game_globals.h"
#include "ui/base/kui_callback.h"
#include "ui/trade/player_shop.h"

KuiPlayerShop *GameWorld::ShopPanel() {
    return IsPanelOpen(GW_TAG_PLAYER_SHOP) ? dynamic_cast<KuiPlayerShop *>(childByTag(GW_TAG_PLAYER_SHOP)) : nullptr;
}

// A null pOwner while a stall is open means close: the panel goes, the touch is unlocked and no
// new one follows. With an owner the old panel is replaced, and the unlock here pairs with the
// lock after AddPanel.
void GameWorld::OpenPlayerShop(KUiPlayerItem *pOwner) {
    OpenInventory();
    DropStaleFlag(GW_TAG_PLAYER_SHOP);
    if (IsPanelOpen(GW_TAG_PLAYER_SHOP)) {
        // The core's stall view is cleared only if no other owner's stall takes its place.
        if (!pOwner && g_pCoreShell)
            g_pCoreShell->OperationRequest(CORE_OP_CLEAR_STALL_VIEW, 0, 0);
        removeChildByTag(GW_TAG_PLAYER_SHOP, true);
        SetPanelOpen(GW_TAG_PLAYER_SHOP, false);
        EnableTouch(true);
        if (!pOwner)
            return;
    }
    KuiPlayerShop *p = KuiPlayerShop::create(pOwner, this, KuiCallback(&GameWorld::closePlayerShopCallback));
    if (!p)
        return;
    AddPanel(p, GW_TAG_PLAYER_SHOP);
    EnableTouch(false);
}

// False means that no panel could be made; an earlier one is gone by then.
bool GameWorld::OpenSelfPlayerShop(const char *pAdvText) {
    OpenInventory();
    DropStaleFlag(GW_TAG_PLAYER_SHOP);
    if (IsPanelOpen(GW_TAG_PLAYER_SHOP)) {
        removeChildByTag(GW_TAG_PLAYER_SHOP, true);
        SetPanelOpen(GW_TAG_PLAYER_SHOP, false);
    }
    KuiPlayerShop *p =
        KuiPlayerShop::createForSelfStore(pAdvText, this, KuiCallback(&GameWorld::closePlayerShopCallback));
    if (!p)
        return false;
    AddPanel(p, GW_TAG_PLAYER_SHOP);
    // Not modal: its opening lifts one level (never below none).
    EnableTouch(true);
    return true;
}

void GameWorld::closePlayerShopCallback(eng::Node *) {
    // The panel must still be in the tree here, since it alone tells whose stall it is. The own
    // stall closes without a core operation and leaves the bag open.
    const KuiPlayerShop *p = dynamic_cast<KuiPlayerShop *>(childByTag(GW_TAG_PLAYER_SHOP));
    if (IsPanelOpen(GW_TAG_PLAYER_SHOP) && p && p->isSelfStore()) {
        SetPanelOpen(GW_TAG_PLAYER_SHOP, false);
        EnableTouch(true);
        return;
    }
    if (g_pCoreShell)
        g_pCoreShell->OperationRequest(CORE_OP_CLEAR_STALL_VIEW, 0, 0);
    ClosePanel(GW_TAG_ITEM);
    // ClosePanel leaves the flag set when the bag's node is already gone, so it is cleared here in
    // either case.
    SetPanelOpen(GW_TAG_ITEM, false);
    SetPanelOpen(GW_TAG_PLAYER_SHOP, false);
    EnableTouch(true);
}

bool GameWorld::TryDropItemToPlayerShop(KUiItemdObject *pRecord, const eng::Vec2 &point) {
    if (!pRecord)
        return false;
    KuiPlayerShop *p = ShopPanel();
    return p && p->TryDropItemForSale(pRecord, point) != 0;
}

void GameWorld::UpdateSelfShopItems() {
    // Only the own stall is refreshed; a browsed one is left as it is.
    if (KuiPlayerShop *p = ShopPanel())
        if (p->isSelfStore())
            p->UpdateItem(nullptr, 0);
}
