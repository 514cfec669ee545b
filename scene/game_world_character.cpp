// The character sheet under its tag: opened from the control bar, kept told of equipment changes.
#include "core/world/ui_records.h"
#include "scene/game_world.h"
#include "ui/character/role_state.h"
#include "ui/items/item_records.h"

namespace {

// A worn item tapped on the role sheet: its description, as the scene opens every one.
void OpenWornItemDesc(int nItem, int nRow, const eng::Rect &cell) {
    auto *pWorld = dynamic_cast<GameWorld *>(g_pGameWorld);
    if (!pWorld)
        return;
    // Kind 4: an item object.
    KUiItemdObject obj = {4,
                          nItem,
                          0,
                          nRow,
                          0,
                          0,
                          0,
                          KuiRoleState::CONTAINER_EQUIPMENT,
                          cell.origin.x,
                          cell.origin.y,
                          cell.size.width,
                          cell.size.height};
    pWorld->OpenDesc(DESC_KIND_ITEM, &obj, KuiRoleState::DESC_SOURCE_WORN);
}

} // namespace

void GameWorld::RegisterRoleStateDesc(bool bOn) {
    if (bOn)
        KuiRoleState::s_pOpenItemDesc = &OpenWornItemDesc;
    else if (KuiRoleState::s_pOpenItemDesc == &OpenWornItemDesc)
        KuiRoleState::s_pOpenItemDesc = nullptr;
}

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
