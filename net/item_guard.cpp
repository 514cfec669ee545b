/*
 * Decides which guard answers for the item-operation lock and supplies the default one. A
 * registered guard wins; otherwise calls go to the client player's item list, looked up anew on
 * each call because Player may still be null.
 */
#include "net/item_guard.h"

#include "core/player/player.h"

namespace {

// Forwards to the client player's item list, which keeps the lock itself.
class CPlayerItemGuard final : public iItemOperationGuard {
public:
    bool IsOperationLocked() override {
        KItemList *p = List();
        return p && p->IsOperationLocked();
    }
    void LockOperation() override {
        if (KItemList *p = List())
            p->LockOperation();
    }
    void UnlockOperation() override {
        if (KItemList *p = List())
            p->UnlockOperation();
    }
    void SetMoveWaiting() override {
        if (KItemList *p = List())
            p->SetMoveWaiting();
    }

private:
    static KItemList *List() { return Player ? &Player[CLIENT_PLAYER_INDEX].m_ItemList : nullptr; }
};

CPlayerItemGuard s_PlayerGuard;
iItemOperationGuard *s_pGuard = nullptr;

} // namespace

KItemOperationFlags &g_ItemOperationFlags() {
    static KItemOperationFlags s_Flags;
    return s_Flags;
}

iItemOperationGuard &g_ItemOperationGuard() {
    return s_pGuard ? *s_pGuard : s_PlayerGuard;
}

void g_SetItemOperationGuard(iItemOperationGuard *pGuard) {
    // Only the pointer is kept, so the guard must stay alive until it is replaced or null is set.
    s_pGuard = pGuard;
}
