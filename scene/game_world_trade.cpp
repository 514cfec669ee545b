// The main scene's trade windows: the equipment view of another player.
#include "scene/game_world.h"
#include "ui/base/kui_callback.h"
#include "ui/trade/parade_item.h"

void GameWorld::OpenParadeItem(KUiPlayerParade *pRecord) {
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
