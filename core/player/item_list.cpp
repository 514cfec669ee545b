/*
 * Keeps one player's items as entries that name a pool index, a place and a position, mirrored in
 * the hand, worn slots, compound slots or room grids. Entry numbers move between a free and a used
 * list, and 0 means none for entries and pool indexes alike. A move changes the grid first, then
 * the entry, then tells the interface through Notify. Worn items also act on one another: an item
 * whose series generates that of a linked slot wakes a hidden attribute there, so the order of
 * slot changes and recalculation matters.
 */
#include "core/player/item_list.h"

#include <cstdint>
#include <vector>

#include "core/npc/npc.h"
#include "core/player/ime_item.h"
#include "core/player/item.h"
#include "core/player/item_set.h"
#include "core/player/player.h"
#include "core/world/client_callback.h"
#include "core/world/core_init.h"
#include "core/world/net_client.h"
#include "core/world/ui_records.h"

namespace {

struct RoomSize {
    int nWidth;
    int nHeight;
};
// Indexed by ITEM_ROOM_ number in Init, so a new room needs its size at the matching position.
const RoomSize s_RoomSize[ITEM_ROOM_COUNT] = {{5, ITEM_GRID_ROWS}, {5, ITEM_GRID_ROWS}, {6, 2}, {6, 2}, {9, 1}, {2, 4}};

// Display position of each slot in the role window.
const int s_nEquipDisplay[EQUIP_SLOT_COUNT] = {0, 4, 5, 1, 9, 3, 2, 6, 7, 8, 10, 11, 12, 13, 14, 15, 16, 17};
// Slot of each detail type.
const int s_nDetailSlot[EQUIP_SLOT_COUNT] = {3, 3, 1, 7, 6, 4, 2, 0, 5, 9, 10, 11, 12, 13, 14, 15, 16, 17};

// Slot 0 of the pool stands for no item, which lets empty slots and failed searches hold 0.
bool ValidItem(int nIdx) {
    return Item && nIdx > 0 && nIdx < MAX_ITEM;
}

// The room of a grid place, -1 for the others.
int RoomOfPlace(int nPlace) {
    switch (nPlace) {
    case ITEM_PLACE_BAG:
        return ITEM_ROOM_BAG;
    case ITEM_PLACE_BOX:
        return ITEM_ROOM_BOX;
    case ITEM_PLACE_TRADE:
        return ITEM_ROOM_TRADE;
    case ITEM_PLACE_TRADE_PEER:
        return ITEM_ROOM_TRADE_PEER;
    case ITEM_PLACE_QUICK:
        return ITEM_ROOM_QUICK;
    case ITEM_PLACE_COMPOUND_BOX:
        return ITEM_ROOM_COMPOUND;
    default:
        return -1;
    }
}

// Series a generates series b.
bool Generates(int a, int b) {
    return a >= 0 && a < SERIES_COUNT && g_nAccrueSeries[a] == b;
}

bool IsGold(const KItem &item) {
    return item.m_btClass == 2 || item.m_btClass == 3;
}

} // namespace

// The two slots whose items can wake the hidden attributes of a slot, read by GetEquipEnhance.
// Slot 0 is woken by 1 and 6, and ms_ActiveEquip lists 0 under both 1 and 6; the tables are
// inverses, so an edit to one needs its counterpart in the other.
const int KItemList::ms_ActivedEquip[EQUIP_SLOT_COUNT][2] = {
    {1, 6}, {8, 2},   {9, 5},   {6, 1},   {3, 0},   {4, 7},   {2, 8},   {3, 0},   {5, 9},
    {4, 7}, {10, 10}, {11, 11}, {12, 12}, {13, 13}, {14, 14}, {15, 15}, {16, 16}, {17, 17}};
// The two slots that the item in a slot can wake, read by InfectionNextEquip when that item goes
// on or off.
const int KItemList::ms_ActiveEquip[EQUIP_SLOT_COUNT][2] = {{4, 7},   {3, 0},   {1, 6},   {7, 4},   {5, 9},   {2, 8},
                                                            {0, 3},   {5, 9},   {6, 1},   {2, 8},   {10, 10}, {11, 11},
                                                            {12, 12}, {13, 13}, {14, 14}, {15, 15}, {16, 16}, {17, 17}};

KItemList::KItemList() {
    ResetInventorySort();
}

KPlayer *KItemList::Owner() const {
    return Player && m_nPlayerIdx > 0 && m_nPlayerIdx < MAX_PLAYER ? &Player[m_nPlayerIdx] : nullptr;
}

KNpc *KItemList::OwnerNpc() const {
    KPlayer *p = Owner();
    return p && Npc && p->m_nIndex > 0 && p->m_nIndex < MAX_NPC ? &Npc[p->m_nIndex] : nullptr;
}

// Entries are dropped without returning their items to the pool; use RemoveAll first where the
// list may still hold any.
int KItemList::Init(int nPlayerIdx) {
    ResetInventorySort();
    m_nPlayerIdx = nPlayerIdx;
    m_nHand = 0;
    m_nLockOperation = 0;
    for (int i = 0; i < ITEM_ROOM_COUNT; ++i)
        m_Room[i].Init(s_RoomSize[i].nWidth, s_RoomSize[i].nHeight);
    for (int &n : m_EquipItem)
        n = 0;
    for (int &n : m_CompoundItem)
        n = 0;
    for (PlayerItem &e : m_Items)
        e = PlayerItem{};
    m_nListCurIdx = 0;
    m_FreeIdx.Init(MAX_PLAYER_ITEM);
    m_UseIdx.Init(MAX_PLAYER_ITEM);
    // Entry 0 stays out of the free list, because 0 ends a walk and is what FindSame returns for
    // not found.
    for (int i = MAX_PLAYER_ITEM - 1; i > 0; --i)
        m_FreeIdx.Insert(i);
    return 1;
}

void KItemList::RemoveAll() {
    ResetInventorySort();
    // The indexes are collected first because Remove takes entries off m_UseIdx, the list being
    // walked.
    std::vector<int> items;
    for (int i = m_UseIdx.GetFirst(); i; i = m_UseIdx.GetNext(i))
        items.push_back(m_Items[i].nIdx);
    for (int n : items)
        Remove(n);
}

int KItemList::GetOpenBagRows() const {
    KPlayer *p = Owner();
    // The grid keeps its full height; this limit is applied by the searches for free cells, not by
    // placing.
    const int n = ITEM_OPEN_ROWS + (p ? p->m_btEquipExpand : 0);
    return n < ITEM_GRID_ROWS ? n : ITEM_GRID_ROWS;
}

int KItemList::GetOpenBoxRows() const {
    KPlayer *p = Owner();
    // The box opens in whole blocks: m_btExpandBox 2 gives three times ITEM_OPEN_ROWS, capped at
    // the grid height.
    const int n = ITEM_OPEN_ROWS * ((p ? p->m_btExpandBox : 0) + 1);
    return n < ITEM_GRID_ROWS ? n : ITEM_GRID_ROWS;
}

void KItemList::MakeRecord(int nIdx, int nPlace, int nX, int nY, KUiObjAtContRegion *pRecord) const {
    KUiObjAtContRegion &r = *pRecord;
    r.nKind = nIdx > 0 ? UI_OBJ_ITEM : UI_OBJ_NONE;
    r.nIndex = nIdx;
    r.nWidth = ValidItem(nIdx) ? Item[nIdx].m_btWidth : 0;
    r.nHeight = ValidItem(nIdx) ? Item[nIdx].m_btHeight : 0;
    r.nX = nX;
    r.nY = nY;
    r.nContainer = 0;
    switch (nPlace) {
    case ITEM_PLACE_HAND:
        r.nContainer = ITEM_UI_CONTAINER_HAND;
        r.nX = r.nY = 0;
        break;
    case ITEM_PLACE_EQUIP:
        r.nContainer = ITEM_UI_CONTAINER_EQUIP;
        r.nX = 0;
        // A worn slot arrives in nX and leaves as a display position in nY: slot 1 becomes 4, slot
        // 3 becomes 1.
        r.nY = nX >= 0 && nX < EQUIP_SLOT_COUNT ? s_nEquipDisplay[nX] : 0;
        break;
    case ITEM_PLACE_BAG:
        r.nContainer = ITEM_UI_CONTAINER_BAG;
        break;
    case ITEM_PLACE_BOX:
        r.nContainer = ITEM_UI_CONTAINER_BOX;
        break;
    case ITEM_PLACE_TRADE:
        r.nContainer = ITEM_UI_CONTAINER_TRADE;
        break;
    case ITEM_PLACE_QUICK:
        r.nContainer = ITEM_UI_CONTAINER_QUICK;
        break;
    case ITEM_PLACE_COMPOUND:
        r.nContainer = ITEM_UI_CONTAINER_COMPOUND;
        r.nX = 0;
        r.nY = nX;
        break;
    case ITEM_PLACE_COMPOUND_BOX:
        r.nContainer = ITEM_UI_CONTAINER_COMPOUND_BOX;
        break;
    default: // the partner's offer goes out as a KUiObjAtRegion
        break;
    }
}

// nParam is 1 when the record's item appears at a place and 0 when it leaves. The receiver gets
// the address of a caller's local record, so it must copy whatever it keeps.
void KItemList::Notify(int nPlace, const KUiObjAtContRegion &record, int nParam) const {
    const unsigned int nId =
        nPlace == ITEM_PLACE_TRADE_PEER ? CORE_NOTIFY_TRADE_PEER_CHANGED : CORE_NOTIFY_ITEM_CHANGED;
    CoreDataChanged(nId, reinterpret_cast<uintptr_t>(&record), nParam);
}

int KItemList::Add(int nIdx, int nPlace, int nX, int nY, int) {
    // An item already in the list would get a second entry and outlive its pool slot.
    if (!ValidItem(nIdx) || Item[nIdx].GetID() == 0 || FindSame(nIdx))
        return 0;
    // The entry stays on the free list until its place has accepted the item, so the returns of 0
    // below leave the list as it was.
    const int nEntry = FindFree();
    if (!nEntry)
        return 0;
    const KItem &item = Item[nIdx];
    switch (nPlace) {
    case ITEM_PLACE_HAND:
        if (m_nHand)
            return 0;
        m_nHand = nIdx;
        nX = nY = 0;
        break;
    case ITEM_PLACE_EQUIP:
        if (nX < 0 || nX >= EQUIP_SLOT_COUNT || m_EquipItem[nX])
            return 0;
        nY = 0;
        break;
    case ITEM_PLACE_BAG:
    case ITEM_PLACE_BOX:
    case ITEM_PLACE_QUICK:
    case ITEM_PLACE_COMPOUND_BOX:
        if (!m_Room[RoomOfPlace(nPlace)].PlaceItem(nX, nY, nIdx, item.m_btWidth, item.m_btHeight))
            return 0;
        break;
    case ITEM_PLACE_TRADE_PEER: {
        KPlayer *p = Owner();
        if (!p || !p->CheckTrading() ||
            !m_Room[ITEM_ROOM_TRADE_PEER].PlaceItem(nX, nY, nIdx, item.m_btWidth, item.m_btHeight))
            return 0;
        break;
    }
    case ITEM_PLACE_COMPOUND:
        if (nX < 0 || nX >= MAX_COMPOUND_ITEM || m_CompoundItem[nX])
            return 0;
        nY = 0;
        break;
    default: // the own offer fills only through the server's automatic move
        return 0;
    }
    // Written and linked before Equip and Compound, because both look the item up with FindSame
    // and give up when it has no entry.
    m_Items[nEntry] = PlayerItem{nIdx, nPlace, nX, nY};
    m_FreeIdx.Remove(nEntry);
    m_UseIdx.Insert(nEntry);
    // Their results are not looked at: the entry stays where the server put it.
    if (nPlace == ITEM_PLACE_EQUIP)
        Equip(nIdx, nX);
    else if (nPlace == ITEM_PLACE_COMPOUND)
        Compound(nIdx, nX);
    KUiObjAtContRegion record;
    MakeRecord(nIdx, nPlace, nX, nY, &record);
    Notify(nPlace, record, 1);
    return nEntry;
}

bool KItemList::Remove(int nIdx) {
    if (!ValidItem(nIdx))
        return false;
    const int nEntry = FindSame(nIdx);
    if (!nEntry)
        return false;
    // A copy, since the entry is cleared before the last Notify needs its place.
    const PlayerItem e = m_Items[nEntry];
    const KItem &item = Item[nIdx];
    switch (e.nPlace) {
    case ITEM_PLACE_HAND:
        m_nHand = 0;
        break;
    case ITEM_PLACE_EQUIP:
        UnEquip(nIdx, -1);
        break;
    case ITEM_PLACE_BAG:
    case ITEM_PLACE_BOX:
    case ITEM_PLACE_TRADE:
    case ITEM_PLACE_TRADE_PEER:
    case ITEM_PLACE_QUICK:
    case ITEM_PLACE_COMPOUND_BOX:
        m_Room[RoomOfPlace(e.nPlace)].PickUpItem(nIdx, e.nX, e.nY, item.m_btWidth, item.m_btHeight);
        break;
    case ITEM_PLACE_COMPOUND:
        UnCompound(nIdx, -1);
        break;
    default:
        return false;
    }
    for (KInventory &room : m_Room)
        room.Sweep(nIdx);
    KUiObjAtContRegion record;
    // Built while the pool record still holds the item's size; ItemSet.Remove comes last for the
    // same reason.
    MakeRecord(nIdx, e.nPlace, e.nX, e.nY, &record);
    if (e.nPlace == ITEM_PLACE_HAND)
        record.nKind = 0;
    m_Items[nEntry] = PlayerItem{};
    m_UseIdx.Remove(nEntry);
    m_FreeIdx.Insert(nEntry);
    Notify(e.nPlace, record, 0);
    ItemSet.Remove(nIdx);
    return true;
}

// Details 0 and 1 share slot 3. No detail leads to slot 8; the second ring is handled by Equip and
// Fit themselves.
int KItemList::GetEquipPlace(int nDetail) {
    return nDetail >= 0 && nDetail < EQUIP_SLOT_COUNT ? s_nDetailSlot[nDetail] : -1;
}

bool KItemList::Equip(int nIdx, int nSlot) {
    // Worn effects exist just for the client's own player; for another list Equip returns false
    // and changes nothing.
    KPlayer *p = m_nPlayerIdx == CLIENT_PLAYER_INDEX ? Owner() : nullptr;
    KNpc *pNpc = p ? OwnerNpc() : nullptr;
    if (!pNpc)
        return false;
    KResourceRecalcScope scope(pNpc);
    if (!ValidItem(nIdx) || Item[nIdx].GetGenre() != 0)
        return false;
    const int nEntry = FindSame(nIdx);
    if (!nEntry)
        return false;
    KItem &item = Item[nIdx];
    int nPlace;
    if (nSlot == -1) {
        nPlace = GetEquipPlace(item.GetDetailType());
        if (nPlace < 0)
            return false;
        // A second ring goes to the free ring slot. With both taken, the first is used and its
        // index replaced.
        if (nPlace == EQUIP_SLOT_RING1 && m_EquipItem[EQUIP_SLOT_RING1] && !m_EquipItem[EQUIP_SLOT_RING2])
            nPlace = EQUIP_SLOT_RING2;
    } else {
        if (nSlot < 0 || nSlot >= EQUIP_SLOT_COUNT || !Fit(&item, nSlot))
            return false;
        nPlace = nSlot;
    }
    pNpc->m_ServerResources = 1;
    m_EquipItem[nPlace] = nIdx;
    m_Items[nEntry] = PlayerItem{nIdx, ITEM_PLACE_EQUIP, nPlace, 0};
    item.m_nEquippedSlot = nPlace;
    // Needs the item in m_EquipItem already, as the counts of its linked slots include it.
    InfectionNextEquip(nPlace, true);
    // Set before the recalculation below, because a horse's base attributes depend on m_RideHorse.
    if (nPlace == EQUIP_SLOT_HORSE)
        pNpc->m_RideHorse = 1;
    if (nPlace == EQUIP_SLOT_WEAPON)
        p->UpdateWeaponSkill();
    p->SetPlayerAttribute();
    p->SetNpcDamageAttrib();
    return true;
}

// Leaves the entry in m_Items saying the item is worn; Remove clears that entry afterwards.
bool KItemList::UnEquip(int nIdx, int nSlot) {
    KPlayer *p = m_nPlayerIdx == CLIENT_PLAYER_INDEX ? Owner() : nullptr;
    KNpc *pNpc = p ? OwnerNpc() : nullptr;
    if (!pNpc || !ValidItem(nIdx) || nSlot >= EQUIP_SLOT_COUNT)
        return false;
    KResourceRecalcScope scope(pNpc);
    int nPlace = -1;
    // 0 means search just as -1 does, so slot 0 is found by looking for nIdx; a positive nSlot
    // must hold exactly that item.
    if (nSlot <= 0) {
        for (int i = 0; i < EQUIP_SLOT_COUNT && nPlace < 0; ++i)
            if (m_EquipItem[i] == nIdx)
                nPlace = i;
    } else if (m_EquipItem[nSlot] == nIdx) {
        nPlace = nSlot;
    }
    if (nPlace < 0)
        return false;
    pNpc->m_ServerResources = 1;
    Item[nIdx].m_nEquippedSlot = -1;
    // Runs while the item is still in its slot, so the count still includes it and the last hidden
    // attribute woken is the one removed.
    InfectionNextEquip(nPlace, false);
    m_EquipItem[nPlace] = 0;
    if (nPlace == EQUIP_SLOT_HORSE)
        pNpc->m_RideHorse = 0;
    if (nPlace == EQUIP_SLOT_WEAPON)
        p->UpdateWeaponSkill();
    p->SetPlayerAttribute();
    p->SetNpcDamageAttrib();
    return true;
}

bool KItemList::Compound(int nIdx, int nSlot) {
    if (m_nPlayerIdx <= 0 || !ValidItem(nIdx) || nSlot < 0 || nSlot >= MAX_COMPOUND_ITEM)
        return false;
    const int nEntry = FindSame(nIdx);
    if (!nEntry)
        return false;
    m_CompoundItem[nSlot] = nIdx;
    m_Items[nEntry] = PlayerItem{nIdx, ITEM_PLACE_COMPOUND, nSlot, 0};
    return true;
}

bool KItemList::UnCompound(int nIdx, int nSlot) {
    if (nIdx <= 0 || nSlot >= MAX_COMPOUND_ITEM)
        return false;
    if (nSlot <= 0) {
        for (int &n : m_CompoundItem)
            if (n == nIdx) {
                n = 0;
                return true;
            }
        return false;
    }
    if (m_CompoundItem[nSlot] != nIdx)
        return false;
    m_CompoundItem[nSlot] = 0;
    return true;
}

void KItemList::InfectionNextEquip(int nSlot, bool bApply) {
    if (nSlot < 0 || nSlot >= EQUIP_SLOT_COUNT || !ValidItem(m_EquipItem[nSlot]))
        return;
    const int nSeries = Item[m_EquipItem[nSlot]].m_btSeries;
    KNpc *pNpc = OwnerNpc();
    if (nSeries >= SERIES_COUNT || !pNpc)
        return;
    // Toggles one hidden attribute per linked slot. If the target already had one generating
    // source, this item makes k 2, and hidden attribute 2, slot 3, goes on; taking the item off
    // finds k 2 again and removes that same slot.
    for (int j = 0; j < 2; ++j) {
        const int nTarget = ms_ActiveEquip[nSlot][j];
        const int nOther = m_EquipItem[nTarget];
        if (!ValidItem(nOther) || !Generates(nSeries, Item[nOther].m_btSeries))
            continue;
        const int k = GetEquipEnhance(nTarget);
        if (k <= 0)
            continue;
        if (bApply)
            Item[nOther].ApplyHiddenMagicAttribToNPC(pNpc, k);
        else
            Item[nOther].RemoveHiddenMagicAttribFromNPC(pNpc, k);
    }
}

// Counts what feeds a slot's item: the owner's own series and its two linked slots, so 0..3. The
// horse slot and later ones, or a complete gold set, give 4 without counting, more than the three
// hidden slots there are.
int KItemList::GetEquipEnhance(int nSlot) {
    if (m_nPlayerIdx <= 0 || nSlot < 0 || nSlot >= EQUIP_SLOT_COUNT)
        return 0;
    if (nSlot >= EQUIP_SLOT_HORSE)
        return 4;
    if (GetEquipActiveSet())
        return 4;
    const int nIdx = m_EquipItem[nSlot];
    if (!ValidItem(nIdx))
        return 0;
    const int nSeries = Item[nIdx].m_btSeries;
    int c = 0;
    KNpc *pNpc = OwnerNpc();
    if (pNpc && Generates(pNpc->m_Series, nSeries))
        ++c;
    for (int j = 0; j < 2; ++j) {
        const int nOther = m_EquipItem[ms_ActivedEquip[nSlot][j]];
        if (ValidItem(nOther) && Generates(Item[nOther].m_btSeries, nSeries))
            ++c;
    }
    return c;
}

bool KItemList::SameGoldSetSkip(int nSlot) const {
    // Two rings of the same set piece count once: the first is skipped and the second counted.
    // Callers check the first ring slot before calling, since it is read here unchecked.
    if (nSlot != EQUIP_SLOT_RING1 || !ValidItem(m_EquipItem[EQUIP_SLOT_RING2]))
        return false;
    const KItem &a = Item[m_EquipItem[EQUIP_SLOT_RING1]];
    const KItem &b = Item[m_EquipItem[EQUIP_SLOT_RING2]];
    return a.m_shSetNum == b.m_shSetNum && a.m_shSetPiece == b.m_shSetPiece;
}

int KItemList::GetEquipActiveSet() {
    struct SetCount {
        int nSet;
        int nCount;
    } sets[10];
    int nSets = 0;
    // Counts pieces per set in one pass and stops as soon as a set reaches its size: with a size
    // of 3, at its third piece.
    for (int nSlot = 0; nSlot < EQUIP_SLOT_HORSE; ++nSlot) {
        const int nIdx = m_EquipItem[nSlot];
        if (!ValidItem(nIdx) || !IsGold(Item[nIdx]) || SameGoldSetSkip(nSlot))
            continue;
        const KItem &item = Item[nIdx];
        int i = 0;
        while (i < nSets && sets[i].nSet != item.m_shSetNum)
            ++i;
        if (i < nSets) {
            if (++sets[i].nCount >= item.m_btSetSize)
                return 1;
        } else if (nSets < 10) {
            sets[nSets++] = SetCount{item.m_shSetNum, 1};
            // A size of 0 or 1 is complete with its first piece, so it returns here.
            if (item.m_btSetSize <= 1)
                return 1;
        }
    }
    return 0;
}

int KItemList::GetGoldEquipEnhance(int nSlot) {
    if (m_nPlayerIdx <= 0 || nSlot < 0 || nSlot >= EQUIP_SLOT_COUNT)
        return 0;
    if (nSlot >= EQUIP_SLOT_HORSE)
        return 2;
    const int nIdx = m_EquipItem[nSlot];
    if (!ValidItem(nIdx))
        return 0;
    const KItem &item = Item[nIdx];
    // Ordinary items go by enhancement: 0..4 gives 0, 5..9 gives 1, 10 gives 2.
    if (!IsGold(item))
        return item.m_wEnhanceTimes / 5;
    if (GetEquipActiveSet())
        return 2;
    // Also keeps the division below from a zero step; with a step of 2, five pieces give 2.
    if (item.m_btSetStep == 0)
        return 0;
    int n = 0;
    for (int i = 0; i < EQUIP_SLOT_HORSE; ++i) {
        const int nOther = m_EquipItem[i];
        if (ValidItem(nOther) && IsGold(Item[nOther]) && Item[nOther].m_shSetNum == item.m_shSetNum &&
            !SameGoldSetSkip(i))
            ++n;
    }
    return n / item.m_btSetStep;
}

int KItemList::GetActiveAttribNum(int nIdx) {
    for (int i = 0; nIdx > 0 && i < EQUIP_SLOT_HORSE; ++i)
        if (m_EquipItem[i] == nIdx)
            return GetEquipEnhance(i);
    // An item that is not worn in a slot before the horse gets 4, the highest count, so one in the
    // bag reports its hidden attributes as active.
    return 4;
}

int KItemList::GetGoldActiveAttribNum(int nIdx) {
    for (int i = 0; nIdx > 0 && i < EQUIP_SLOT_HORSE; ++i)
        if (m_EquipItem[i] == nIdx)
            return GetGoldEquipEnhance(i);
    return 4;
}

bool KItemList::Fit(int nIdx, int nSlot) const {
    return ValidItem(nIdx) && Fit(&Item[nIdx], nSlot);
}

bool KItemList::Fit(const KItem *pItem, int nSlot) const {
    if (!pItem || pItem->GetGenre() != 0 || nSlot < 0 || nSlot >= EQUIP_SLOT_COUNT)
        return false;
    const int nDetail = pItem->GetDetailType();
    // GetEquipPlace knows a single slot per detail, so the two ring slots are accepted here.
    if (nDetail == 3)
        return nSlot == EQUIP_SLOT_RING1 || nSlot == EQUIP_SLOT_RING2;
    return GetEquipPlace(nDetail) == nSlot;
}

bool KItemList::CanEquip(int nIdx, int nSlot) {
    return ValidItem(nIdx) && CanEquip(&Item[nIdx], nSlot);
}

bool KItemList::CanEquip(const KItem *pItem, int nSlot) {
    // Durability 0 is broken and refused, while -1 never wears and passes.
    if (!pItem || m_nPlayerIdx <= 0 || pItem->GetDurability() == 0)
        return false;
    if (nSlot != -1) {
        if (!Fit(pItem, nSlot))
            return false;
        KNpc *pNpc = OwnerNpc();
        if (nSlot == EQUIP_SLOT_HORSE && pNpc && pNpc->m_Doing == do_sit)
            return false;
    }
    for (int i = 0; i < ITEM_REQ_COUNT; ++i)
        if (!EnoughAttrib(pItem->GetRequirement(i)))
            return false;
    return true;
}

bool KItemList::EnoughAttrib(const KMagicAttrib *pReq) {
    if (!pReq)
        return false;
    KPlayer *p = Owner();
    KNpc *pNpc = OwnerNpc();
    const int v = pReq->nValue[0];
    // For the listed types a missing player or NPC fails the test. Other types, such as 0 in an
    // empty entry, ask for nothing and pass.
    switch (pReq->nAttribType) {
    case 32:
        return p && p->m_nCurStrength >= v;
    case 33:
        return p && p->m_nCurDexterity >= v;
    case 34:
        return p && p->m_nCurVitality >= v;
    case 35:
        return p && p->m_nCurEngergy >= v;
    case 36:
        return pNpc && pNpc->m_Level >= v;
    case 37:
        return pNpc && pNpc->m_Series == v;
    case 38:
        return pNpc && (pNpc->m_Female == 1 ? 1 : 0) == v;
    case 39:
        return p && p->m_cFaction.GetCurFactionNo() == v;
    case 46:
        return pNpc && pNpc->m_TransLife >= v;
    case 47:
        return p && p->m_cTask.GetSaveVal(228) >= v;
    case 48:
        return p && p->IsTitleExist(v);
    default:
        return true;
    }
}

int KItemList::GetWeaponType() const {
    const int n = m_EquipItem[EQUIP_SLOT_WEAPON];
    return ValidItem(n) ? Item[n].GetDetailType() : -1;
}

int KItemList::GetWeaponDur() const {
    const int n = m_EquipItem[EQUIP_SLOT_WEAPON];
    // -1 also means a weapon that never wears, so it does not by itself prove an empty slot.
    return ValidItem(n) ? Item[n].GetDurability() : -1;
}

int KItemList::GetWeaponParticular() const {
    const int n = m_EquipItem[EQUIP_SLOT_WEAPON];
    return ValidItem(n) ? Item[n].GetParticularMelee() : -1;
}

void KItemList::GetWeaponDamage(int *pMin, int *pMax) {
    int nMin = 0, nMax = 0;
    const int n = m_EquipItem[EQUIP_SLOT_WEAPON];
    if (!ValidItem(n)) {
        KPlayer *p = Owner();
        // Bare hands use a fifth of the strength, rounded down: 57 gives 11.
        nMin = nMax = p ? p->m_nCurStrength / 5 : 0;
    } else {
        const KItem &w = Item[n];
        // A broken weapon, or an item of another kind in the slot, leaves both values 0.
        if (w.GetGenre() == 0 && w.GetDetailType() < 2 && w.GetDurability() != 0) {
            long long nLow = w.m_aryBaseAttrib[0].nValue[0], nHigh = w.m_aryBaseAttrib[1].nValue[0], nPercent = 0;
            for (const KMagicAttrib &a : w.m_aryMagicAttrib) {
                if (a.nAttribType == 28)
                    nLow += a.nValue[0];
                else if (a.nAttribType == 29)
                    nHigh += a.nValue[0];
                else if (a.nAttribType == 40)
                    nPercent += a.nValue[0];
            }
            // Flat bonuses come before the percentage: base 20, flat 10 and 50 percent give 150 *
            // 30 / 100 = 45. The 64-bit sums keep the product from overflowing.
            nMin = static_cast<int>((100 + nPercent) * nLow / 100);
            nMax = static_cast<int>((100 + nPercent) * nHigh / 100);
        }
    }
    if (pMin)
        *pMin = nMin;
    if (pMax)
        *pMax = nMax;
}

void KItemList::ExchangeItem(const ItemPos *pFrom, const ItemPos *pTo) {
    if (!pFrom || !pTo || m_nPlayerIdx != CLIENT_PLAYER_INDEX || !Owner())
        return;
    KResourceRecalcScope scope(OwnerNpc());
    const int nCode = pFrom->nPlace;
    if (pTo->nPlace != nCode)
        return;
    if (Owner()->m_nEnchaseMode) {
        if (nCode != 8 && nCode != 9 && nCode != 3)
            return;
    } else if (nCode == 8 || nCode == 9) {
        return;
    }
    if (nCode != 1)
        return;
    KInventory &bag = m_Room[ITEM_ROOM_BAG];
    const int fx = pFrom->nX, fy = pFrom->nY, tx = pTo->nX, ty = pTo->nY;
    const int a = bag.FindItem(fx, fy);
    if (!ValidItem(a))
        return;
    const int aw = Item[a].m_btWidth, ah = Item[a].m_btHeight;
    // The item is lifted before the target is examined, so cells it covered itself read as free.
    if (!bag.PickUpItem(a, fx, fy, aw, ah))
        return;
    const int b = bag.FindItem(tx, ty);
    // Below 0 is not a usable cell and 0 is an empty one, which turns the exchange into a plain
    // move.
    if (b < 0 || (b > 0 && !ValidItem(b))) {
        bag.PlaceItem(fx, fy, a, aw, ah);
        return;
    }
    const int bw = b ? Item[b].m_btWidth : 0, bh = b ? Item[b].m_btHeight : 0;
    if (b && !bag.PickUpItem(b, tx, ty, bw, bh)) {
        bag.PlaceItem(fx, fy, a, aw, ah);
        return;
    }
    const bool bPlacedA = bag.PlaceItem(tx, ty, a, aw, ah);
    const bool bPlacedB = bPlacedA && (!b || bag.PlaceItem(fx, fy, b, bw, bh));
    // Undo in reverse: the first item leaves the target if it got there, then both return to their
    // old cells.
    if (!bPlacedB) {
        if (bPlacedA)
            bag.PickUpItem(a, tx, ty, aw, ah);
        bag.PlaceItem(fx, fy, a, aw, ah);
        if (b)
            bag.PlaceItem(tx, ty, b, bw, bh);
        return;
    }
    const int ea = FindSame(a);
    if (ea)
        m_Items[ea] = PlayerItem{a, ITEM_PLACE_BAG, tx, ty};
    const int eb = b ? FindSame(b) : 0;
    if (eb)
        m_Items[eb] = PlayerItem{b, ITEM_PLACE_BAG, fx, fy};
    // Both old places are reported as left before both new ones are filled, so the receiver does
    // not see two items in one cell.
    KUiObjAtContRegion r;
    MakeRecord(a, ITEM_PLACE_BAG, fx, fy, &r);
    Notify(ITEM_PLACE_BAG, r, 0);
    MakeRecord(b, ITEM_PLACE_BAG, tx, ty, &r);
    Notify(ITEM_PLACE_BAG, r, 0);
    MakeRecord(a, ITEM_PLACE_BAG, tx, ty, &r);
    Notify(ITEM_PLACE_BAG, r, 1);
    MakeRecord(b, ITEM_PLACE_BAG, fx, fy, &r);
    Notify(ITEM_PLACE_BAG, r, 1);
}

bool KItemList::AutoMoveItem(ItemPos from, ItemPos to) {
    if (m_nPlayerIdx != CLIENT_PLAYER_INDEX || !Owner())
        return false;
    KResourceRecalcScope scope(OwnerNpc());
    // Narrower than RoomOfPlace: the partner's offer and the compound box give -1 and cannot be
    // moved from or to here.
    auto autoRoom = [](int nPlace) {
        return nPlace == ITEM_PLACE_BAG || nPlace == ITEM_PLACE_BOX || nPlace == ITEM_PLACE_TRADE ||
                       nPlace == ITEM_PLACE_QUICK
                   ? RoomOfPlace(nPlace)
                   : -1;
    };
    const int nFromRoom = autoRoom(from.nPlace), nToRoom = autoRoom(to.nPlace);
    if (nFromRoom < 0 || nToRoom < 0)
        return false;
    const int n = m_Room[nFromRoom].FindItem(from.nX, from.nY);
    if (!ValidItem(n))
        return false;
    const int nEntry = FindSame(n);
    if (!nEntry)
        return false;
    const PlayerItem e = m_Items[nEntry];
    // The entry holds one cell per item, so naming another cell that the item covers is refused.
    if (e.nPlace != from.nPlace || e.nX != from.nX || e.nY != from.nY)
        return false;
    const KItem &item = Item[n];
    if (to.nPlace == ITEM_PLACE_QUICK && (item.GetGenre() == 0 || !item.CanShortKey()))
        return false;
    if (to.nPlace == e.nPlace && to.nX == e.nX && to.nY == e.nY)
        return true;
    const int w = item.m_btWidth, h = item.m_btHeight;
    if (!m_Room[nFromRoom].PickUpItem(n, from.nX, from.nY, w, h))
        return false;
    if (!m_Room[nToRoom].PlaceItem(to.nX, to.nY, n, w, h)) {
        // Puts the item back where it was lifted, so that a full target loses nothing.
        m_Room[nFromRoom].PlaceItem(from.nX, from.nY, n, w, h);
        return false;
    }
    m_Items[nEntry] = PlayerItem{n, to.nPlace, to.nX, to.nY};
    KUiObjAtContRegion r;
    MakeRecord(n, from.nPlace, from.nX, from.nY, &r);
    Notify(from.nPlace, r, 0);
    MakeRecord(n, to.nPlace, to.nX, to.nY, &r);
    Notify(to.nPlace, r, 1);
    return true;
}

void KItemList::RecoverTrade() {
    // Collected first for the same reason as in RemoveAll. The owner's own offer is not touched.
    std::vector<int> items;
    for (int i = m_UseIdx.GetFirst(); i; i = m_UseIdx.GetNext(i))
        if (m_Items[i].nPlace == ITEM_PLACE_TRADE_PEER)
            items.push_back(m_Items[i].nIdx);
    for (int n : items)
        Remove(n);
}

void KItemList::RemoveRoom(int nRoom) {
    if (nRoom < 0 || nRoom >= ITEM_ROOM_COUNT)
        return;
    KInventory &room = m_Room[nRoom];
    int x = 0, y = 0, nLast = 0;
    // One step per cell bounds the loop even when Remove refuses an item and it stays in the grid.
    for (int nSteps = room.GetWidth() * room.GetHeight(); nSteps > 0; --nSteps) {
        const int n = room.GetNextItem(nLast, x, y, &x, &y);
        if (!n)
            break;
        Remove(n);
        nLast = n;
    }
    room.ClearItem();
}

// Empties the grid alone: unlike RemoveRoom, it leaves the entries and pool records as they are.
void KItemList::ClearRoom(int nRoom) {
    if (nRoom >= 0 && nRoom < ITEM_ROOM_COUNT)
        m_Room[nRoom].Clear();
}

void KItemList::StartTrade() {
    ClearRoom(ITEM_ROOM_TRADE);
    ClearRoom(ITEM_ROOM_TRADE_PEER);
}

void KItemList::SetMoney(int nBag, int nBox, int nTrade) {
    m_Room[ITEM_ROOM_BAG].SetMoney(nBag);
    m_Room[ITEM_ROOM_BOX].SetMoney(nBox);
    m_Room[ITEM_ROOM_TRADE].SetMoney(nTrade);
}

void KItemList::SetRoomMoney(int nRoom, int nMoney) {
    if (nRoom >= 0 && nRoom < ITEM_ROOM_COUNT)
        m_Room[nRoom].SetMoney(nMoney);
}

int KItemList::GetMoney(int nRoom) const {
    return nRoom >= 0 && nRoom < ITEM_ROOM_COUNT ? m_Room[nRoom].GetMoney() : 0;
}

// Sends a request and changes no amount here; 0 stores from bag to box, 1 takes back. Other pairs
// of rooms are ignored, and a fighting owner is refused.
void KItemList::ExchangeMoney(int nFromRoom, int nToRoom, int nMoney) {
    if (nFromRoom > ITEM_ROOM_TRADE || nToRoom > ITEM_ROOM_TRADE || nMoney == 0)
        return;
    KNpc *pNpc = OwnerNpc();
    if (pNpc && pNpc->m_FightMode)
        return;
    if (nFromRoom == ITEM_ROOM_BAG && nToRoom == ITEM_ROOM_BOX)
        g_pNetClient->SendClientCmdStoreMoney(0, nMoney);
    else if (nFromRoom == ITEM_ROOM_BOX && nToRoom == ITEM_ROOM_BAG)
        g_pNetClient->SendClientCmdStoreMoney(1, nMoney);
}

// Returns the entry number for a pool index, whereas SearchID returns the pool index for a server
// id.
int KItemList::FindSame(int nIdx) const {
    if (nIdx <= 0)
        return 0;
    for (int i = m_UseIdx.GetFirst(); i; i = m_UseIdx.GetNext(i))
        if (m_Items[i].nIdx == nIdx)
            return i;
    return 0;
}

int KItemList::SearchID(unsigned int dwID) const {
    if (m_nPlayerIdx == 0 || dwID == 0 || !Item)
        return 0;
    for (int i = m_UseIdx.GetFirst(); i; i = m_UseIdx.GetNext(i))
        if (ValidItem(m_Items[i].nIdx) && Item[m_Items[i].nIdx].GetID() == dwID)
            return m_Items[i].nIdx;
    return 0;
}

// An empty list gives entry 0, not null, so callers must test its nIdx. The cursor belongs to the
// list, so two walks cannot run at once.
PlayerItem *KItemList::GetFirstItem() {
    m_nListCurIdx = m_UseIdx.GetFirst();
    return &m_Items[m_nListCurIdx];
}

PlayerItem *KItemList::GetNextItem() {
    // The walk passes through entry 0 once at its end, and null comes on the call after that.
    if (!m_nListCurIdx)
        return nullptr;
    m_nListCurIdx = m_UseIdx.GetNext(m_nListCurIdx);
    return &m_Items[m_nListCurIdx];
}

int KItemList::CountCommonItem(int nClass, int nGenre, int nDetail, int nParticular, int nLevel, int nSeries,
                               int nPlace) {
    int nCount = 0;
    for (int i = m_UseIdx.GetFirst(); i; i = m_UseIdx.GetNext(i)) {
        const PlayerItem &e = m_Items[i];
        if ((nPlace != -1 && e.nPlace != nPlace) || !ValidItem(e.nIdx))
            continue;
        const KItem &item = Item[e.nIdx];
        // For classes 2 and 3 nDetail is compared with the gold row. -1 in any filter matches
        // everything, and with class -1 the detail type is used.
        const int nItemDetail = nClass < 2 ? item.GetDetailType() : item.m_nGoldRecord;
        if ((nClass != -1 && item.m_btClass != nClass) || (nGenre != -1 && item.GetGenre() != nGenre) ||
            (nDetail != -1 && nItemDetail != nDetail) || (nParticular != -1 && item.GetParticular() != nParticular) ||
            (nLevel != -1 && item.m_btLevel != nLevel) || (nSeries != -1 && item.m_btSeries != nSeries))
            continue;
        nCount += item.m_nMaxStack >= 2 ? item.m_nStackNum : 1;
    }
    return nCount;
}

bool KItemList::SearchPosition(int nWidth, int nHeight, ItemPos *pPos, int) {
    KPoint pt;
    // FindRoom is not told how many rows are open, so the row it finds is checked here; pPos is
    // written just on success.
    if (!m_Room[ITEM_ROOM_BAG].FindRoom(nWidth, nHeight, &pt) || pt.y >= GetOpenBagRows())
        return false;
    if (pPos)
        *pPos = ItemPos{ITEM_PLACE_BAG, pt.x, pt.y};
    return true;
}

bool KItemList::SearchBoxPosition(int nWidth, int nHeight) {
    KPoint pt;
    return m_Room[ITEM_ROOM_BOX].FindRoom(nWidth, nHeight, &pt) && pt.y < GetOpenBoxRows();
}

int KItemList::CalcFreeItemCellCount() {
    const KInventory &bag = m_Room[ITEM_ROOM_BAG];
    return bag.FindFreeCell(bag.GetWidth(), GetOpenBagRows());
}

int KItemList::GetSameDetailItemNum(int nQuickSlot) {
    const int n = g_cImeItem.GetItem(nQuickSlot);
    if (!ValidItem(n))
        return 0;
    const KItem &item = Item[n];
    return m_Room[ITEM_ROOM_BAG].CalcSameDetailType(item.GetGenre(), item.GetDetailType(), item.GetParticular(),
                                                    item.m_btLevel);
}

bool KItemList::FindSameItem(int nItem, int *pFound, int *pX, int *pY) const {
    return m_Room[ITEM_ROOM_BAG].FindSameItem(nItem, pFound, pX, pY);
}

bool KItemList::IsOperationLocked() const {
    return m_nLockOperation || m_Sort.nMoveWaiting || SortBusy();
}

// Takes the flag only when nothing holds the lock, so a call during a sort leaves no lock behind
// once the sort ends.
void KItemList::LockOperation() {
    if (!IsOperationLocked())
        m_nLockOperation = 1;
}
