#pragma once

#include <cstddef>
#include <cstdint>
#include <vector>

#include "base/link_array.h"
#include "core/npc/magic_attrib.h"
#include "core/player/inventory.h"
#include "core/player/inventory_sort.h"

class KItem;
class KNpc;
class KPlayer;
struct KUiObjAtContRegion;

// Where an item of the list is; the server uses the same codes.
enum ITEM_PLACE {
    ITEM_PLACE_HAND = 1,
    ITEM_PLACE_EQUIP = 2,
    ITEM_PLACE_BAG = 3,
    ITEM_PLACE_BOX = 4,
    ITEM_PLACE_TRADE = 5,
    ITEM_PLACE_TRADE_PEER = 6,
    ITEM_PLACE_QUICK = 7,
    ITEM_PLACE_COMPOUND = 8,
    ITEM_PLACE_COMPOUND_BOX = 9,
};

enum ITEM_ROOM {
    ITEM_ROOM_BAG = 0,
    ITEM_ROOM_BOX = 1,
    ITEM_ROOM_TRADE = 2,
    ITEM_ROOM_TRADE_PEER = 3,
    ITEM_ROOM_QUICK = 4,
    ITEM_ROOM_COMPOUND = 5,
    ITEM_ROOM_COUNT = 6,
};

enum EQUIP_SLOT {
    EQUIP_SLOT_HEAD = 0,
    EQUIP_SLOT_BODY,
    EQUIP_SLOT_BELT,
    EQUIP_SLOT_WEAPON,
    EQUIP_SLOT_FOOT,
    EQUIP_SLOT_CUFF,
    EQUIP_SLOT_AMULET,
    EQUIP_SLOT_RING1,
    EQUIP_SLOT_RING2,
    EQUIP_SLOT_PENDANT,
    EQUIP_SLOT_HORSE,
    EQUIP_SLOT_MASK,
    EQUIP_SLOT_MANTLE,
    EQUIP_SLOT_SIGNET,
    EQUIP_SLOT_SHIPIN,
    EQUIP_SLOT_HOODS,
    EQUIP_SLOT_COAT,
    EQUIP_SLOT_BOOK,
    EQUIP_SLOT_COUNT,
};

enum {
    MAX_PLAYER_ITEM = 447, // entries; 0 is the list head
    MAX_COMPOUND_ITEM = 3,
    ITEM_GRID_ROWS = 36, // bag and box height
    ITEM_OPEN_ROWS = 6,  // bag rows and box rows per page open without expansion
};

struct ItemPos {
    int nPlace;
    int nX;
    int nY;
};

struct PlayerItem {
    int nIdx; // pool index, 0 for a free entry
    int nPlace;
    int nX;
    int nY;
};

// Everything one player carries: hand, equipment, compound slots, six rooms and one entry per
// item. The server's item messages drive it; the grids, slots and hand always agree with the
// entries, and every change reaches the panels as an item notification.
class KItemList {
public:
    KItemList();
    KItemList(const KItemList &) = delete;
    KItemList &operator=(const KItemList &) = delete;

    int Init(int nPlayerIdx);
    void RemoveAll();

    // Entry index, 0 when refused.
    int Add(int nIdx, int nPlace, int nX, int nY, int nUnused = 0);
    bool Remove(int nIdx);
    bool Equip(int nIdx, int nSlot = -1);
    bool UnEquip(int nIdx, int nSlot = -1);
    bool Compound(int nIdx, int nSlot);
    bool UnCompound(int nIdx, int nSlot = -1);
    // The server's move; its codes are not place codes: only 1 (the bag) acts.
    void ExchangeItem(const ItemPos *pFrom, const ItemPos *pTo);
    bool AutoMoveItem(ItemPos from, ItemPos to);
    void RecoverTrade();
    void RemoveRoom(int nRoom);
    // Empty the cells but keep the entries.
    void ClearRoom(int nRoom);
    void StartTrade();

    void SetMoney(int nBag, int nBox, int nTrade);
    void SetRoomMoney(int nRoom, int nMoney);
    int GetEquipmentMoney() const { return m_Room[ITEM_ROOM_BAG].GetMoney(); }
    int GetMoney(int nRoom) const;
    void ExchangeMoney(int nFromRoom, int nToRoom, int nMoney);

    int FindFree() const { return m_FreeIdx.GetFirst(); }
    int FindSame(int nIdx) const;
    int SearchID(unsigned int dwID) const;
    int SearchAllID(unsigned int dwID) const { return SearchID(dwID); }
    // Walk the used entries, most recent first; entry 0 at the end, then null.
    PlayerItem *GetFirstItem();
    PlayerItem *GetNextItem();
    int CountCommonItem(int nClass, int nGenre, int nDetail, int nParticular, int nLevel, int nSeries, int nPlace);
    bool SearchPosition(int nWidth, int nHeight, ItemPos *pPos, int nUnused = 0);
    bool SearchBoxPosition(int nWidth, int nHeight);
    int CalcFreeItemCellCount();
    int GetSameDetailItemNum(int nQuickSlot);
    bool FindSameItem(int nItem, int *pFound, int *pX, int *pY) const;
    int GetWeaponType() const;
    int GetWeaponDur() const;
    int GetWeaponParticular() const;
    void GetWeaponDamage(int *pMin, int *pMax);

    bool Fit(int nIdx, int nSlot) const;
    bool Fit(const KItem *pItem, int nSlot) const;
    bool CanEquip(int nIdx, int nSlot = -1);
    bool CanEquip(const KItem *pItem, int nSlot = -1);
    bool EnoughAttrib(const KMagicAttrib *pReq);

    int GetEquipEnhance(int nSlot);
    int GetGoldEquipEnhance(int nSlot);
    int GetEquipActiveSet();
    int GetActiveAttribNum(int nIdx);
    int GetGoldActiveAttribNum(int nIdx);
    // The slot for a detail type 0..17; -1 otherwise.
    static int GetEquipPlace(int nDetail);

    // The operation lock: at most one item request waits for the server.
    bool IsOperationLocked() const;
    void LockOperation();
    void UnlockOperation() { m_nLockOperation = 0; }
    void SetMoveWaiting() { m_Sort.nMoveWaiting = 1; }
    bool IsMoveWaiting() const { return m_Sort.nMoveWaiting != 0; }
    void OnInventorySortAck();

    // The inventory sort through the server: the bag (3) or the storage box (4).
    using InventorySortItem = ::InventorySortItem;
    bool StartInventorySort(int nPlace, int nUnused = 0);
    // One poll step while a sort is active; the state: 0 idle, 1 running, 2 finished, -1 stopped.
    int PollInventorySort();
    // One INVENTORY_SORT_REPLY; any length but 324 is ignored.
    void OnModernInventorySortReply(const unsigned char *pMsg, size_t nSize);
    bool StartAutoSaleRecoverySort();
    void ResetInventorySort(int nUnused = 0);
    bool FailInventorySort(const char *pText);
    // The room as records; false (and the sort stopped) when the list and the grid disagree.
    bool ReadInventorySortSnapshot(std::vector<InventorySortItem> *pItems);
    int GetInventorySortState() const { return m_Sort.nState; }
    const char *GetInventorySortFailure() const { return m_Sort.szLastFailure; }

    // The sort state as the tests and the benchmark see and set it.
    struct KInventorySortState {
        int nActive = 0;
        uint8_t Command[SORT_COMMAND_SIZE] = {};
        uint8_t SnapshotHeader[SORT_REPLY_SIZE] = {};
        uint32_t uProbeNumber = 0;
        uint32_t uToken = 0;
        uint32_t uExchangeA = 0;
        uint32_t uExchangeB = 0;
        uint32_t uLastSendTime = 0;
        uint32_t uSnapshotHash = 0;
        int nResendCount = 0;
        int nResyncCount = 0;
        int nSnapshotInProgress = 0;
        std::vector<std::vector<uint8_t>> SnapshotItems; // the 154 payload bytes of each item reply
        std::vector<uint32_t> LayoutHistory;
        int nState = 0;
        int nPlace = 0;
        int nColumns = 0;
        int nRows = 0;
        uint32_t uStartTime = 0;
        uint32_t uCommandTime = 0;
        int nWaiting = 0;
        int nLateReplyAllowed = 0;
        int nSendFailed = 0;
        uint32_t uSendFailTime = 0;
        int nMoveWaiting = 0; // a client move waits for its acknowledgement
        int nCommandCount = 0;
        char szLastFailure[192] = {};
        std::vector<uint32_t> StableOrder;
    };
    KInventorySortState &SortStateForTest() { return m_Sort; }
    // The planning step alone, for the benchmark.
    void ContinueInventorySort();

    int GetPlayerIndex() const { return m_nPlayerIdx; }
    int GetHand() const { return m_nHand; }
    int GetEquip(int nSlot) const { return nSlot >= 0 && nSlot < EQUIP_SLOT_COUNT ? m_EquipItem[nSlot] : 0; }
    int GetCompound(int nSlot) const { return nSlot >= 0 && nSlot < MAX_COMPOUND_ITEM ? m_CompoundItem[nSlot] : 0; }
    const KInventory *GetRoom(int nRoom) const {
        return nRoom >= 0 && nRoom < ITEM_ROOM_COUNT ? &m_Room[nRoom] : nullptr;
    }
    // Tests and the fuzz checks write cells behind the list's back.
    KInventory *GetRoomForTest(int nRoom) { return nRoom >= 0 && nRoom < ITEM_ROOM_COUNT ? &m_Room[nRoom] : nullptr; }
    const PlayerItem *GetEntry(int nEntry) const {
        return nEntry >= 0 && nEntry < MAX_PLAYER_ITEM ? &m_Items[nEntry] : nullptr;
    }
    bool IsEntryUsed(int nEntry) const { return m_UseIdx.IsMember(nEntry); }
    int GetOpenBagRows() const;
    int GetOpenBoxRows() const;

    static const int ms_ActivedEquip[EQUIP_SLOT_COUNT][2];
    static const int ms_ActiveEquip[EQUIP_SLOT_COUNT][2];

private:
    KPlayer *Owner() const;
    KNpc *OwnerNpc() const;
    void InfectionNextEquip(int nSlot, bool bApply);
    bool SameGoldSetSkip(int nSlot) const;
    void MakeRecord(int nIdx, int nPlace, int nX, int nY, KUiObjAtContRegion *pRecord) const;
    void Notify(int nPlace, const KUiObjAtContRegion &record, int nParam) const;
    bool SortBusy() const { return m_Sort.nState == 1 || m_Sort.nWaiting; }
    bool InventoryBusy() const;
    int PollModernInventorySort();
    void SendModernSortCommand(int nResend);
    bool SendInventorySortRequest(const std::vector<InventorySortItem> &items, int nIndex, int nToX, int nToY);
    bool RequestModernSortSnapshot();
    bool ApplyModernSortSnapshot();
    void FinishInventorySortStep(bool bStillRunning);
    void ResyncInventorySort(bool bStillRunning);
    bool SortStateMatches(const unsigned char *pState) const;
    void SortSystemMessage(const char *pFormat, const char *pText) const;

    int m_nPlayerIdx = 0;
    int m_nHand = 0;
    int m_EquipItem[EQUIP_SLOT_COUNT] = {};
    int m_CompoundItem[MAX_COMPOUND_ITEM] = {};
    KLinkArray m_FreeIdx;
    KLinkArray m_UseIdx;
    int m_nListCurIdx = 0;
    int m_nLockOperation = 0;
    PlayerItem m_Items[MAX_PLAYER_ITEM] = {};
    KInventory m_Room[ITEM_ROOM_COUNT];
    KInventorySortState m_Sort;
};
