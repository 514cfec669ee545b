// The character sheet under its tag: opened from the control bar, kept told of equipment changes.
#include "core/world/ui_records.h"
#include "scene/game_world.h"
#include "ui/character/role_state.h"

void GameWorld::OpenRoleState() {
    DropStaleFlag(GW_TAG_ROLE_STATE);
    if (IsPanelOpen(GW_TAG_ROLE_STATE))
        return;
    KuiRoleState *p = KuiRoleState::create(this, KuiCallback(&GameWorld::closeRoleStatePadCallback));
    if (p)
        AddPanel(p, GW_TAG_ROLE_STATE);
}

void GameWorld::closeRoleStatePadCallback(eng::Node *) {
    SetPanelOpen(GW_TAG_ROLE_STATE, false);
}

void GameWorld::UpdateRoleStateEquip(const KUiObjAtContRegion *pRecord, int bPlaced) {
    if (!pRecord || !IsPanelOpen(GW_TAG_ROLE_STATE))
        return;
    if (auto *p = dynamic_cast<KuiRoleState *>(childByTag(GW_TAG_ROLE_STATE)))
        p->UpdateEquip(pRecord, bPlaced);
}
