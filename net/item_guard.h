#pragma once

// The client player's item-operation lock as the builders and the dispatcher see it: at most
// one item request that changes the item list is outstanding. A flag on the main thread, not a
// mutex.
class iItemOperationGuard {
public:
    // Locked while the operation lock is set, a client move waits for its answer, or an
    // inventory sort runs or awaits its reply.
    virtual bool IsOperationLocked() = 0;
    // Sets the operation lock unless the list already counts as locked.
    virtual void LockOperation() = 0;
    // Clears the operation lock only: a waiting move or a sort keeps the list locked.
    virtual void UnlockOperation() = 0;
    // A client move left; only its acknowledgement clears this.
    virtual void SetMoveWaiting() = 0;

protected:
    ~iItemOperationGuard() = default;
};

// The guard in use: the registered one, else the client player's item list (Player[1]); before
// the core has made its players nothing is locked and nothing is kept.
iItemOperationGuard &g_ItemOperationGuard();
// Null puts the player's item list back.
void g_SetItemOperationGuard(iItemOperationGuard *pGuard);

// The same rules as plain flags, for callers with no player record (tests, the fuzz walk).
class KItemOperationFlags : public iItemOperationGuard {
public:
    bool IsOperationLocked() override { return m_bLock || m_bMoveWaiting || m_bSortActive; }
    void LockOperation() override {
        if (!IsOperationLocked())
            m_bLock = true;
    }
    void UnlockOperation() override { m_bLock = false; }
    void SetMoveWaiting() override { m_bMoveWaiting = true; }

    // What the move acknowledgement and the inventory sort change.
    void ClearMoveWaiting() { m_bMoveWaiting = false; }
    void SetSortActive(bool bActive) { m_bSortActive = bActive; }
    void Reset() { m_bLock = m_bMoveWaiting = m_bSortActive = false; }

    bool m_bLock = false;
    bool m_bMoveWaiting = false;
    bool m_bSortActive = false;
};

// One shared set of plain flags for tests and tools without a player record. It is the guard
// only while registered with g_SetItemOperationGuard.
KItemOperationFlags &g_ItemOperationFlags();
