// The main scene's trade windows: the player trade beside the bag and the equipment view of
// another player.
#include "scene/game_world.h"
#include "ui/base/kui_callback.h"
#include "ui/items/item_panel.h"
#include "ui/trade/parade_item.h"
#include "ui/trade/player_trade.h"

void GameWorld::OpenParadeItem(KUiPlayerParade *pRecord) {
    // Tested first, so a null record leaves an open view standing; a valid one replaces it.
    if (!pRecord)
        return;
    DropStaleFlag(GW_TAG_PARADE_ITEM);
    if (IsPanelOpen(GW_TAG_PARADE_ITEM)) {
        removeChildByTag(GW_TAG_PARADE_ITEM, true);
        SetPanelOpen(GW_TAG_PARADE_ITEM, false);
    }
    KuiParadeItem *p = KuiParadeItem::create(pRecord, this, KuiCallback(&GameWorld::closeParadeItemCallback));
    if (p)
        AddPanel(p, GW_TAG_PARADE_ITEM);
}

void GameWorld::closeParadeItemCallback(eng::Node *) {
    SetPanelOpen(GW_TAG_PARADE_ITEM, false);
}

void GameWorld::OpenPlayerTrade(KUiPlayerItem *pPartner, int nMode) {
    // The close-all cancels an open trade and unlocks its level.
    NotifyToCloseIfVisible();
    // The bag is made anew and not reused, so whatever is left of the old one, flag or child, is
    // cleared first.
    DropStaleFlag(GW_TAG_ITEM);
    ClosePanel(GW_TAG_ITEM);
    if (KuiItem *pBag = KuiItem::create(false, this, KuiCallback(&GameWorld::closeItemPadCallback)))
        AddPanel(pBag, GW_TAG_ITEM);
    DropStaleFlag(GW_TAG_PLAYER_TRADE);
    // After the close-all and the stale-flag drop this is normally false, so the new window takes
    // its own lock.
    const bool bWasOpen = IsPanelOpen(GW_TAG_PLAYER_TRADE);
    KuiPlayerTrade *p = KuiPlayerTrade::create(pPartner, nMode, this, KuiCallback(&GameWorld::closeTradeCallback));
    if (!p)
        return;
    AddPanel(p, GW_TAG_PLAYER_TRADE);
    if (!bWasOpen)
        EnableTouch(false);
}

// Sends nothing to the core. The cancel operation belongs to the close-all's step for this tag.
void GameWorld::closeTradeCallback(eng::Node *) {
    SetPanelOpen(GW_TAG_PLAYER_TRADE, false);
    EnableTouch(true);
}

KuiPlayerTrade *GameWorld::TradePanel() {
    return IsPanelOpen(GW_TAG_PLAYER_TRADE) ? dynamic_cast<KuiPlayerTrade *>(childByTag(GW_TAG_PLAYER_TRADE)) : nullptr;
}

void GameWorld::UpdateTradeOperData(int nPartnerPick) {
    if (KuiPlayerTrade *p = TradePanel())
        p->UpdateTradeOperData(nPartnerPick);
}

void GameWorld::UpdateTradeEnd(int bHandOver) {
    KuiPlayerTrade *p = TradePanel();
    // A nonzero answer from the panel keeps it open, and zero goes on to close it.
    if (!p || p->UpdateTradeEnd(bHandOver))
        return;
    // p was fetched while the flag was still set. From here TradePanel gives null, so updates that
    // come in during closeTrade no longer reach the panel.
    SetPanelOpen(GW_TAG_PLAYER_TRADE, false);
    p->closeTrade();
}

void GameWorld::OnTarChangedItem(KUiObjAtRegion *pChange, int bAdded) {
    // Changes of the other side and of the own side arrive separately, and both are ignored when
    // no trade is open.
    if (KuiPlayerTrade *p = TradePanel())
        p->UpdateOtherItems(pChange, bAdded);
}

void GameWorld::OnSelfChangedItem(KUiObjAtRegion *pChange, int bAdded) {
    if (KuiPlayerTrade *p = TradePanel())
        p->UpdateSelfItems(pChange, bAdded);
}
