// The main scene's side of the item windows: their openers and close callbacks, the routing of
// item changes to them and the questions their grids ask.
#include <cstring>

#include "base/code_page.h"
#include "core/world/core_shell.h"
#include "core/world/core_shell_ids.h"
#include "scene/game_world.h"
#include "ui/trade/player_shop.h"
#include "ui/base/game_globals.h"
#include "ui/base/kui_callback.h"
#include "ui/items/enchase.h"
#include "ui/items/item_panel.h"
#include "ui/items/shop.h"
#include "ui/items/store_box.h"
#include "ui/items/treasure_chest.h"

namespace {

// The z order of the bag while an item is dragged; SetItemPadDragPriority puts it back to HUD_Z
// afterwards.
constexpr int kDraggingZ = 27;

// While one of these is open the bag neither moves nor throws items.
constexpr int kNoPickPutTags[] = {GW_TAG_NPC_SHOP, GW_TAG_GET_STRING,     GW_TAG_PLAYER_TRADE, GW_TAG_EXCHANGE_ITEM,
                                  GW_TAG_ENCHASE,  GW_TAG_TREASURE_CHEST, GW_TAG_MARKET};

} // namespace

// An open bag is left as it is, so callers such as OpenNpcShop can ask for it without rebuilding
// it. OpenMouseGet and OpenStoreBox replace it instead.
void GameWorld::OpenInventory() {
    DropStaleFlag(GW_TAG_ITEM);
    if (IsPanelOpen(GW_TAG_ITEM))
        return;
    if (KuiItem *p = KuiItem::create(false, this, KuiCallback(&GameWorld::closeItemPadCallback)))
        AddPanel(p, GW_TAG_ITEM);
}

// The mode is fixed when the bag is created, so an open bag is closed and built again with the
// flag set to true.
void GameWorld::OpenMouseGet() {
    DropStaleFlag(GW_TAG_ITEM);
    ClosePanel(GW_TAG_ITEM);
    if (KuiItem *p = KuiItem::create(true, this, KuiCallback(&GameWorld::closeItemPadCallback)))
        AddPanel(p, GW_TAG_ITEM);
}

// Closing the bag during a trade ends the trade too: the core is told to cancel, then the trade
// panel and its open flag are removed and touch is enabled again. Without a trade, only the bag's
// flag changes.
void GameWorld::closeItemPadCallback(eng::Node *) {
    SetPanelOpen(GW_TAG_ITEM, false);
    if (!IsPanelOpen(GW_TAG_PLAYER_TRADE))
        return;
    if (g_pCoreShell)
        g_pCoreShell->OperationRequest(CORE_OP_TRADE_CANCEL, 0, 0);
    removeChildByTag(GW_TAG_PLAYER_TRADE, true);
    SetPanelOpen(GW_TAG_PLAYER_TRADE, false);
    EnableTouch(true);
}

void GameWorld::OpenStoreBox() {
    DropStaleFlag(GW_TAG_STORE_BOX);
    // The new box is made before the old one is removed, so a failed create leaves the open
    // windows untouched.
    KuiStoreBox *pBox = KuiStoreBox::create(this, KuiCallback(&GameWorld::closeStorePadCallback));
    // A box that cannot be closed is not opened: nothing changes, the touch stays as it was.
    if (!pBox)
        return;
    const bool bWasOpen = IsPanelOpen(GW_TAG_STORE_BOX);
    if (bWasOpen) {
        removeChildByTag(GW_TAG_STORE_BOX, true);
        SetPanelOpen(GW_TAG_STORE_BOX, false);
    }
    // The bag is always opened anew beside the box, and before it.
    DropStaleFlag(GW_TAG_ITEM);
    ClosePanel(GW_TAG_ITEM);
    if (KuiItem *pBag = KuiItem::create(false, this, KuiCallback(&GameWorld::closeItemPadCallback)))
        AddPanel(pBag, GW_TAG_ITEM);
    AddPanel(pBox, GW_TAG_STORE_BOX);
    // Touch is disabled only on a first opening. Replacing an open box keeps the earlier
    // EnableTouch(false), so the single EnableTouch(true) in closeStorePadCallback still matches
    // it.
    if (!bWasOpen)
        EnableTouch(false);
}

void GameWorld::closeStorePadCallback(eng::Node *) {
    SetPanelOpen(GW_TAG_STORE_BOX, false);
    EnableTouch(true);
}

void GameWorld::OpenNpcShop(int nKind) {
    DropStaleFlag(GW_TAG_NPC_SHOP);
    KuiShop *pShop = KuiShop::create(nKind, this, KuiCallback(&GameWorld::closeNpcShopPadCallback));
    // A shop that cannot be closed is not opened: the touch stays as it was.
    if (!pShop)
        return;
    // Unlike the store box, the shop keeps a bag that is already open. The bag is added first,
    // then the shop.
    OpenInventory();
    const bool bWasOpen = IsPanelOpen(GW_TAG_NPC_SHOP);
    if (bWasOpen) {
        removeChildByTag(GW_TAG_NPC_SHOP, true);
        SetPanelOpen(GW_TAG_NPC_SHOP, false);
    }
    AddPanel(pShop, GW_TAG_NPC_SHOP);
    if (!bWasOpen)
        EnableTouch(false);
}

// The core is asked to clear its text items before the shop is marked closed; the chest's close
// callback sends the same request.
void GameWorld::closeNpcShopPadCallback(eng::Node *) {
    if (g_pCoreShell)
        g_pCoreShell->OperationRequest(CORE_OP_CLEAR_TEXT_ITEMS, 0, 0);
    SetPanelOpen(GW_TAG_NPC_SHOP, false);
    EnableTouch(true);
}

void GameWorld::OpenTreasureChest(const char *pText) {
    DropStaleFlag(GW_TAG_TREASURE_CHEST);
    // A null text becomes an empty one. The converted string is held in a local so that the
    // pointer from c_str() stays valid during create.
    const std::string text = tcvn2utf8(pText ? pText : "", 1);
    KuiTreasureChest *pChest =
        KuiTreasureChest::create(text.c_str(), this, KuiCallback(&GameWorld::closeTreasureChestCallback));
    if (!pChest)
        return;
    OpenInventory();
    ClosePanel(GW_TAG_TREASURE_CHEST);
    // Touch is not disabled for the chest, so its close callback has no EnableTouch call to make.
    AddPanel(pChest, GW_TAG_TREASURE_CHEST);
}

void GameWorld::closeTreasureChestCallback(eng::Node *) {
    if (g_pCoreShell)
        g_pCoreShell->OperationRequest(CORE_OP_CLEAR_TEXT_ITEMS, 0, 0);
    SetPanelOpen(GW_TAG_TREASURE_CHEST, false);
}

void GameWorld::SetTreasureChestSlidePos(int nPos) {
    // Answers after the chest closed are dropped.
    if (!IsPanelOpen(GW_TAG_TREASURE_CHEST))
        return;
    // The cast gives null when the tag has no child or the child is of another type, and the
    // position is then dropped.
    if (KuiTreasureChest *p = dynamic_cast<KuiTreasureChest *>(childByTag(GW_TAG_TREASURE_CHEST)))
        p->SetSlidePos(nPos);
}

// Sends one item change to the window that shows its container. A closed bag or box is skipped,
// and a container not listed here is ignored.
void GameWorld::UpdateItemWindows(KUiObjAtContRegion *pRecord, int bPlaced) {
    if (!pRecord)
        return;
    switch (pRecord->nContainer) {
    case ITEM_UI_CONTAINER_BAG:
        if (IsPanelOpen(GW_TAG_ITEM))
            if (KuiItem *p = dynamic_cast<KuiItem *>(childByTag(GW_TAG_ITEM)))
                p->UpdateItem(pRecord, bPlaced);
        // The own stall is refreshed on each bag change, even when the bag window is closed.
        UpdateSelfShopItems();
        break;
    case ITEM_UI_CONTAINER_TRADE:
        OnSelfChangedItem(pRecord, bPlaced);
        break;
    case ITEM_UI_CONTAINER_BOX:
        if (IsPanelOpen(GW_TAG_STORE_BOX))
            if (KuiStoreBox *p = dynamic_cast<KuiStoreBox *>(childByTag(GW_TAG_STORE_BOX)))
                p->UpdateItem(pRecord, bPlaced);
        break;
    case ITEM_UI_CONTAINER_COMPOUND:
    case ITEM_UI_CONTAINER_COMPOUND_BOX:
        // Both compound containers belong to one panel, so the container is passed along to tell
        // them apart.
        if (KuiEnchase *p = EnchasePanel())
            p->UpdateItem(pRecord, bPlaced, pRecord->nContainer);
        break;
    default:
        break;
    }
}

// Answers true when the bag must not move or throw items. The listed windows block it outright; a
// player shop blocks it unless it is the player's own.
bool GameWorld::isDisablePickPut() {
    for (int tag : kNoPickPutTags)
        if (IsPanelOpen(tag))
            return true;
    if (IsPanelOpen(GW_TAG_PLAYER_SHOP)) {
        // Only the own stall being set up takes items.
        const KuiPlayerShop *p = dynamic_cast<KuiPlayerShop *>(childByTag(GW_TAG_PLAYER_SHOP));
        // A shop flagged open without a matching panel also blocks, since its owner cannot be
        // told.
        return !p || !p->isSelfStore();
    }
    return false;
}

void GameWorld::SetItemPadDragPriority(bool bDragging) {
    if (eng::Node *p = childByTag(GW_TAG_ITEM))
        reorderChild(p, bDragging ? kDraggingZ : HUD_Z);
}

// Tells whether a point lies on a visible open panel other than the asker, so a drop on the
// asker's own window is not counted as one on another.
bool GameWorld::IsPointOnOtherPanel(const eng::Vec2 &point, const eng::Node *pAsker) {
    for (int tag = 0; tag < GW_TAG_COUNT; ++tag) {
        if (!IsPanelOpen(tag))
            continue;
        eng::Node *pPanel = childByTag(tag);
        if (!pPanel || pPanel == pAsker || !pPanel->isVisible())
            continue;
        // A panel's pictures are its direct children: the background and what stands beside it.
        for (const eng::Node *c : pPanel->children()) {
            if (!c->isVisible())
                continue;
            // The point is moved into the child's own space, so its position and scale are already
            // accounted for and the plain content size can be used. Edges count: in a child of 100
            // by 50, (100, 50) is a hit and (101, 50) is not.
            const eng::Vec2 local = c->convertToNodeSpace(point);
            const eng::Size s = c->contentSize();
            if (local.x >= 0 && local.y >= 0 && local.x <= s.width && local.y <= s.height)
                return true;
        }
    }
    return false;
}
