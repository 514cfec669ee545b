// The main scene's upgrade window and item hand-in beside the bag.
#include "base/code_page.h"
#include "core/world/core_shell.h"
#include "core/world/core_shell_ids.h"
#include "scene/game_world.h"
#include "ui/base/game_globals.h"
#include "ui/base/kui_callback.h"
#include "ui/items/enchase.h"
#include "ui/items/exchange_item.h"
#include "ui/items/item_panel.h"

KuiEnchase *GameWorld::EnchasePanel() {
    return IsPanelOpen(GW_TAG_ENCHASE) ? dynamic_cast<KuiEnchase *>(childByTag(GW_TAG_ENCHASE)) : nullptr;
}

void GameWorld::OpenEnchase() {
    // Closes the other windows first, and an open upgrade window with them, including its
    // operation and its unlock.
    NotifyToCloseIfVisible();
    OpenInventory();
    DropStaleFlag(GW_TAG_ENCHASE);
    const bool bWasOpen = IsPanelOpen(GW_TAG_ENCHASE);
    if (bWasOpen) {
        // A replaced window gets the same operation as one closed by its callback, since removing
        // it here does not go through closeEnchaseCallback.
        if (g_pCoreShell)
            g_pCoreShell->OperationRequest(CORE_OP_ENCHASE_STATE, 0, 0);
        removeChildByTag(GW_TAG_ENCHASE, true);
    }
    KuiEnchase *p = KuiEnchase::create(this, KuiCallback(&GameWorld::closeEnchaseCallback));
    if (!p) {
        // Nothing could close a modal lock: the touch stays (or comes back) on.
        if (bWasOpen) {
            SetPanelOpen(GW_TAG_ENCHASE, false);
            EnableTouch(true);
        }
        return;
    }
    AddPanel(p, GW_TAG_ENCHASE);
    // A panel that was replaced leaves its lock to the new one, so the callback's single unlock is
    // enough.
    if (!bWasOpen)
        EnableTouch(false);
}

void GameWorld::closeEnchaseCallback(eng::Node *) {
    if (g_pCoreShell)
        g_pCoreShell->OperationRequest(CORE_OP_ENCHASE_STATE, 0, 0);
    SetPanelOpen(GW_TAG_ENCHASE, false);
    EnableTouch(true);
}

KuiExchangeItem *GameWorld::ExchangePanel() {
    return IsPanelOpen(GW_TAG_EXCHANGE_ITEM) ? dynamic_cast<KuiExchangeItem *>(childByTag(GW_TAG_EXCHANGE_ITEM))
                                             : nullptr;
}

// Does not run the close-all, so an earlier hand-in panel can still be open. It is then replaced
// under the lock it already holds.
void GameWorld::OpenExchangeItem(const char *pTitle, int nCount) {
    OpenInventory();
    DropStaleFlag(GW_TAG_EXCHANGE_ITEM);
    const bool bWasOpen = IsPanelOpen(GW_TAG_EXCHANGE_ITEM);
    if (bWasOpen) {
        removeChildByTag(GW_TAG_EXCHANGE_ITEM, true);
        // The replaced panel's items are no longer handed in.
        if (KuiItem *pBag = dynamic_cast<KuiItem *>(childByTag(GW_TAG_ITEM)))
            pBag->ShowItem(nullptr, true);
    }
    // The title comes in as TCVN and the panel gets UTF-8. The string is kept in a local because
    // create receives only a pointer into it.
    const std::string title = tcvn2utf8(pTitle ? pTitle : "", 1);
    KuiExchangeItem *p =
        KuiExchangeItem::create(title.c_str(), nCount, this, KuiCallback(&GameWorld::closeExchangeItemCallback));
    if (!p) {
        // Nothing to close a modal lock with: the touch comes back.
        if (bWasOpen) {
            SetPanelOpen(GW_TAG_EXCHANGE_ITEM, false);
            EnableTouch(true);
        }
        return;
    }
    AddPanel(p, GW_TAG_EXCHANGE_ITEM);
    if (!bWasOpen)
        EnableTouch(false);
}

void GameWorld::closeExchangeItemCallback(eng::Node *) {
    // Items hidden one by one in AddExchangeItem are shown again together: the null record names
    // no single item. The bag may be closed by now, hence the test.
    if (KuiItem *pBag = dynamic_cast<KuiItem *>(childByTag(GW_TAG_ITEM)))
        pBag->ShowItem(nullptr, true);
    SetPanelOpen(GW_TAG_EXCHANGE_ITEM, false);
    EnableTouch(true);
}

void GameWorld::AddExchangeItem(KUiItemdObject *pRecord) {
    KuiExchangeItem *p = ExchangePanel();
    // The panel decides first. If it refuses the item, the bag is not touched and the item stays
    // visible there, so it never vanishes from both.
    if (!p || !p->addItem(pRecord))
        return;
    if (KuiItem *pBag = dynamic_cast<KuiItem *>(childByTag(GW_TAG_ITEM)))
        pBag->ShowItem(pRecord, false);
}

void GameWorld::RemoveExchangeItem(KUiItemdObject *pRecord) {
    KuiExchangeItem *p = ExchangePanel();
    if (!p)
        return;
    // The reverse of adding: the item leaves the panel and is then shown in the bag again. With no
    // hand-in panel open the bag is left alone.
    p->removeItem(pRecord);
    if (KuiItem *pBag = dynamic_cast<KuiItem *>(childByTag(GW_TAG_ITEM)))
        pBag->ShowItem(pRecord, true);
}
