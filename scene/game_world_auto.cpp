// The main scene as the automatic play sees it: which of its panels are up, and the panel
// requests of the town services.
#include "scene/game_world.h"
#include "ui/trade/player_shop.h"

namespace {

// A flag whose panel went without calling back does not count as open.
bool Shown(GameWorld &w, int nTag) {
    return w.IsPanelOpen(nTag) && w.childByTag(nTag) != nullptr;
}

} // namespace

int GameWorld::IsBagOpen() {
    return Shown(*this, GW_TAG_ITEM);
}

int GameWorld::IsStorageBoxOpen() {
    return Shown(*this, GW_TAG_STORE_BOX);
}

int GameWorld::IsShopOpen() {
    return Shown(*this, GW_TAG_NPC_SHOP);
}

int GameWorld::IsQuestionDialogOpen() {
    return Shown(*this, GW_TAG_NPC_DIALOG);
}

// Another player's stall being browsed; the own stall in set-up shares the tag.
int GameWorld::IsStallViewOpen() {
    if (!Shown(*this, GW_TAG_PLAYER_SHOP))
        return 0;
    const auto *p = dynamic_cast<const KuiPlayerShop *>(childByTag(GW_TAG_PLAYER_SHOP));
    return p && !p->isSelfStore();
}

// A cast of the rod runs as the server script's timed bar.
int GameWorld::IsFishingOpen() {
    return Shown(*this, GW_TAG_PROGRESS_BAR);
}

void GameWorld::CloseAllPanels() {
    NotifyToCloseIfVisible();
}

void GameWorld::OpenBag() {
    OpenInventory();
}

void GameWorld::LeaveGame() {
    NotifyToQuitGame();
}
