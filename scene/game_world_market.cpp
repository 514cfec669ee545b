// The main scene's auction market beside the bag.
#include "core/world/core_shell.h"
#include "core/world/core_shell_ids.h"
#include "scene/game_world.h"
#include "ui/base/game_globals.h"
#include "ui/base/kui_callback.h"
#include "ui/trade/market.h"

// Null unless the flag is set and the child really is a KuiMarket, so the update forwarders below
// need one test and do nothing while the market is closed.
KuiMarket *GameWorld::MarketPanel() {
    return IsPanelOpen(GW_TAG_MARKET) ? dynamic_cast<KuiMarket *>(childByTag(GW_TAG_MARKET)) : nullptr;
}

void GameWorld::OpenMarket() {
    OpenInventory();
    DropStaleFlag(GW_TAG_MARKET);
    // Taken after the stale flag is dropped, so true means a real panel whose touch lock is still
    // held. The replacement inherits that lock: two openings in a row lock once, and the one
    // unlock in closeMarketCallback balances them.
    const bool bWasOpen = IsPanelOpen(GW_TAG_MARKET);
    if (bWasOpen)
        removeChildByTag(GW_TAG_MARKET, true);
    KuiMarket *p = KuiMarket::create(this, KuiCallback(&GameWorld::closeMarketCallback));
    if (!p) {
        // Nothing to close a modal lock with: the touch stays as it was.
        if (bWasOpen) {
            SetPanelOpen(GW_TAG_MARKET, false);
            EnableTouch(true);
        }
        return;
    }
    AddPanel(p, GW_TAG_MARKET);
    if (!bWasOpen)
        EnableTouch(false);
}

void GameWorld::closeMarketCallback(eng::Node *) {
    if (g_pCoreShell)
        g_pCoreShell->OperationRequest(CORE_OP_CLEAR_MARKET, 0, 0);
    SetPanelOpen(GW_TAG_MARKET, false);
    EnableTouch(true);
}

void GameWorld::UpdateMarketData() {
    if (KuiMarket *p = MarketPanel())
        p->UpdateData();
}

void GameWorld::UpdateMarketGoods() {
    if (KuiMarket *p = MarketPanel())
        p->UpdateGoods();
}
