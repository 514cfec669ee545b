// The shop work of the town services: potions and town portal scrolls bought, worn equipment
// repaired, junk sold, and the bag sort that recovers from a sale the server never confirmed.
// Everything is sent once and then waited for until the bag shows it or the shop answers.

#include <cstdio>
#include <cstring>

#include "autoplay/ai_parts.h"
#include "autoplay/player_ai_brain.h"
#include "core/npc/npc.h"
#include "core/player/buy_sell.h"
#include "core/player/player.h"
#include "core/player/player_pk.h"
#include "core/world/core_time.h"
#include "core/world/net_client.h"
#include "core/world/sub_world.h"

using namespace aiparts;

namespace {

// Buys, repairs and sells through small state machines that are meant to be called again and
// again, because a call does one piece of work and returns instead of blocking. A purchase cuts
// the wanted count down by bag room and money, sends one command and stores the total to be held
// afterwards; later calls compare the bag with that total before the town step moves on. Repairs
// and sales follow the same pattern with an item id in place of a total. Pending work is handled
// before the settings are read. The procedures share one message timer, one sort timer and one
// shop answer code.
const int kLifeColumns[KPlayerAIBrain::LIFE_POTION_KINDS] = {8, 9, 10, 16, 17, 18};
// Indexed by the mana kind from the settings, and not in rising order: kind 0 is column 17, kind 1
// is column 7 and kind 4 is column 4. Column 17 also stands in the life table, under kind 4.
const int kManaColumns[KPlayerAIBrain::MANA_POTION_KINDS] = {17, 7, 6, 5, 4};

// The first value is a shop column, the others are town step numbers. They share one enum only for
// convenience and must not be mixed.
enum { PORTAL_SCROLL_COLUMN = 0, STEP_SHOP_FALLBACK = 8, STEP_AFTER_SHOP = 19, STEP_SELLER = 12 };

// An item whose maximum stack is below 2 counts as one piece whatever its stack number holds.
int StackCount(const KItem &it) {
    return it.m_nMaxStack >= 2 ? it.m_nStackNum : 1;
}

// The series is left out on purpose of counting: pieces of different series add up as the same
// goods. PurchaseRoomFor compares the series itself, because it asks which stacks can be filled
// up.
bool SameKind(const KItem &a, int nClass, int nGenre, int nDetail, int nParticular, int nLevel) {
    return a.m_btClass == nClass && a.GetGenre() == nGenre && a.GetDetailType() == nDetail &&
           a.GetParticular() == nParticular && a.m_btLevel == nLevel;
}

// Particular and level are not looked at, so scrolls that differ only in those count together,
// both in the bag and in the shop.
bool IsPortalScroll(const KItem &it) {
    return it.m_btClass == 0 && it.GetGenre() == GENRE_SCROLL && it.GetDetailType() == 0;
}

} // namespace

// A kind outside the table gives -1, which ProcessAutoMedicine answers with a message instead of
// asking the shop for a column.
int KPlayerAIBrain::LifePotionColumn(int nKind) {
    return nKind >= 0 && nKind < LIFE_POTION_KINDS ? kLifeColumns[nKind] : -1;
}

int KPlayerAIBrain::ManaPotionColumn(int nKind) {
    return nKind >= 0 && nKind < MANA_POTION_KINDS ? kManaColumns[nKind] : -1;
}

// Plays the purchase through in portions of at most one full stack and returns how many pieces
// fit, never more than nCount. A portion goes whole into the open stacks or takes a new cell; it
// is not split between them. With stacks of 20, 5 pieces of open room, one free cell and 23
// wanted, the first 20 take the cell, the last 3 find nothing, and the result is 20.
int KPlayerAIBrain::PurchaseRoom(int nStack, int nStackRoom, int nCells, int nCount) {
    if (nStack < 1)
        nStack = 1;
    int nPlaced = 0;
    while (nPlaced < nCount) {
        const int nLeft = nCount - nPlaced;
        const int k = nLeft < nStack ? nLeft : nStack;
        if (k <= nStackRoom) {
            nStackRoom -= k;
        } else {
            if (nCells <= 0)
                break;
            --nCells;
            // Once a portion needed a new cell, the open room is no longer counted. This keeps the
            // estimate low rather than promising room that the bag may not give.
            nStackRoom = 0;
        }
        nPlaced += k;
    }
    return nPlaced;
}

// Gathers the two inputs of PurchaseRoom from the bag alone; stacks in the quick slots or in the
// hand add no room. Returns 0 without a player or for a count that is not positive, which callers
// treat as a full bag.
int KPlayerAIBrain::PurchaseRoomFor(const KItem &item, int nCount) {
    KPlayer *p = GetPlayer();
    if (!p || nCount <= 0)
        return 0;
    KItemList &list = p->m_ItemList;
    const int nStack = item.m_nMaxStack >= 2 ? item.m_nMaxStack : 1;
    int nStackRoom = 0;
    if (nStack > 1) {
        for (int e = 1; e < MAX_PLAYER_ITEM; ++e) {
            const PlayerItem *it = list.GetEntry(e);
            if (!list.IsEntryUsed(e) || !it || it->nPlace != ITEM_PLACE_BAG || !ValidItem(it->nIdx))
                continue;
            const KItem &b = Item[it->nIdx];
            if (SameKind(b, item.m_btClass, item.GetGenre(), item.GetDetailType(), item.GetParticular(),
                         item.m_btLevel) &&
                b.m_btSeries == item.m_btSeries && b.m_nMaxStack >= 2 && b.m_nStackNum < b.m_nMaxStack)
                nStackRoom += b.m_nMaxStack - b.m_nStackNum;
        }
    }
    // A width or height of zero is taken as one cell, so unset sizes still give a usable search.
    const int w = item.m_btWidth ? item.m_btWidth : 1, h = item.m_btHeight ? item.m_btHeight : 1;
    int nCells;
    // The free cell count says how many goods fit only when each takes a single cell. For larger
    // goods the search merely proves that one place exists, so one is all that is counted.
    if (w == 1 && h == 1)
        nCells = list.CalcFreeItemCellCount();
    else
        nCells = list.SearchPosition(w, h, nullptr, 1) ? 1 : 0;
    return PurchaseRoom(nStack, nStackRoom, nCells, nCount);
}

// The price rate is a percentage and the division rounds down: a rate of 90 on a base of 55 gives
// 49. The shop price wins over the ordinary price unless it is zero. The product is formed in 64
// bits so that a high price cannot overflow.
int64_t KPlayerAIBrain::ShopUnitPrice(const KItem &item) const {
    KPlayer *p = GetPlayer();
    if (!p)
        return 0;
    const int64_t nBase = item.m_nShopPrice ? item.m_nShopPrice : item.m_nPrice;
    return int64_t(p->m_btPriceRate) * nBase / 100;
}

// Keeps two answers apart: 0 means the money does not reach for one piece, and callers skip the
// purchase; -1 means the price or the kind of payment cannot be judged. Callers apply no limit on
// -1 and leave the refusal to CanAutoBuyWithCash.
int KPlayerAIBrain::AffordableCount(const KItem &item) const {
    KPlayer *p = GetPlayer();
    if (!p || p->m_nBuySellWord != 0)
        return -1;
    const int64_t nPrice = ShopUnitPrice(item);
    if (nPrice <= 0)
        return -1;
    const int64_t nMoney = p->m_ItemList.GetEquipmentMoney();
    if (nMoney <= 0)
        return 0;
    const int64_t n = nMoney / nPrice;
    return n > INT32_MAX ? INT32_MAX : static_cast<int>(n);
}

// The last gate before a buy command. On 0 the callers return without changing the town step, so
// the same purchase is tried again on a later call.
int KPlayerAIBrain::CanAutoBuyWithCash(const KItem &item, int nCount) {
    KPlayer *p = GetPlayer();
    if (!p || p->m_nBuySellWord != 0) {
        NotifyAutoMedicineWait("Cua hang chua co dung du lieu thanh toan bang bac.");
        return 0;
    }
    const int64_t nPrice = ShopUnitPrice(item);
    // The whole sum has to fit a signed 32-bit number, not just the unit price: 3000 pieces at
    // 1000000 each are refused here even if each value alone is valid.
    if (nPrice <= 0 || nCount <= 0 || nPrice * nCount > INT32_MAX) {
        NotifyAutoMedicineWait("Gia mua chua hop le; dang cho du lieu cua hang.");
        return 0;
    }
    if (int64_t(p->m_ItemList.GetEquipmentMoney()) < nPrice * nCount) {
        NotifyAutoMedicineWait("Chua du bac de mua du so luong da thiet lap.");
        return 0;
    }
    return 1;
}

// All texts share one timer, so a different message that comes within the repeat time is dropped,
// not queued. Nothing may depend on the player having seen a given text.
void KPlayerAIBrain::NotifyAutoMedicineWait(const char *pText) {
    const uint32_t uNow = IR_GetCurrentTime();
    // Zero means that nothing has been shown since the last reset. The unsigned difference stays
    // right when the millisecond clock wraps round.
    if (m_nAutoMsgTime != 0 && uNow - m_nAutoMsgTime <= AUTO_MSG_REPEAT_MS)
        return;
    std::snprintf(m_szAutoMsg, sizeof(m_szAutoMsg), "AUTO: %.180s", pText ? pText : "");
    g_PlayerSystemMessage(m_szAutoMsg);
    // A clock reading of 0 is stored as 1, since 0 is kept for the unset timer.
    m_nAutoMsgTime = uNow ? uNow : 1;
}

// Only leaves flags behind; the purchase code acts on them at its next call. A medicine answer is
// flagged only in state 1, so one that arrives while the recovery sort runs does not end the
// purchase.
void KPlayerAIBrain::NoteShopPurchaseMessage(int nCode) {
    if (nCode < SHOP_RESULT_FIRST || nCode > SHOP_RESULT_LAST)
        return;
    if (m_nMedicineState == 1)
        m_bMedicineShopMsg = 1;
    if (m_bPortalBuyPending)
        m_bPortalShopMsg = 1;
    m_nShopMessageCode = nCode;
}

void KPlayerAIBrain::ResetAutoMedicine() {
    m_nMedicineStep = m_nMedicineNextStep = m_nMedicineState = 0;
    m_nMedicineTarget = m_nMedicineClass = m_nMedicineGenre = m_nMedicineDetail = 0;
    m_nMedicineParticular = m_nMedicineLevel = m_nMedicineMap = 0;
    m_nMedicineShopRow = m_nMedicineShopCol = 0;
    m_nMedicineTime = 0;
    m_bMedicineShopMsg = 0;
}

void KPlayerAIBrain::ResetAutoRepair() {
    m_bRepairPending = 0;
    m_nRepairItemId = 0;
    m_nRepairMaxDur = 0;
}

// Clears the purchases, the repair and both shared timers. The state of a sale is not touched
// here; ClearSale does that.
void KPlayerAIBrain::ResetAutoPurchases() {
    ResetAutoMedicine();
    ResetAutoRepair();
    m_bPortalBuyPending = 0;
    m_nPortalBuyTarget = 0;
    m_nPortalShopMisses = 0;
    m_bPortalShopMsg = 0;
    m_nShopMessageCode = 0;
    m_nSortTime = 0;
    m_nAutoMsgTime = 0;
    m_szAutoMsg[0] = 0;
}

// Quick slots and the hand count as well as the bag, so potions moved there during a purchase
// still help to reach its target.
int KPlayerAIBrain::CountHeld(int nClass, int nGenre, int nDetail, int nParticular, int nLevel) const {
    KPlayer *p = GetPlayer();
    if (!p)
        return 0;
    int n = 0;
    for (int e = 1; e < MAX_PLAYER_ITEM; ++e) {
        const PlayerItem *it = p->m_ItemList.GetEntry(e);
        if (!p->m_ItemList.IsEntryUsed(e) || !it || !ValidItem(it->nIdx) ||
            (it->nPlace != ITEM_PLACE_BAG && it->nPlace != ITEM_PLACE_QUICK && it->nPlace != ITEM_PLACE_HAND))
            continue;
        if (SameKind(Item[it->nIdx], nClass, nGenre, nDetail, nParticular, nLevel))
            n += StackCount(Item[it->nIdx]);
    }
    return n;
}

// Adds up pieces of every medicine, not only the kind being bought, because the limit from
// MedicineLimit applies to the sum.
int KPlayerAIBrain::CountAllMedicine() const {
    KPlayer *p = GetPlayer();
    if (!p)
        return 0;
    int n = 0;
    for (int e = 1; e < MAX_PLAYER_ITEM; ++e) {
        const PlayerItem *it = p->m_ItemList.GetEntry(e);
        if (p->m_ItemList.IsEntryUsed(e) && it && ValidItem(it->nIdx) &&
            (it->nPlace == ITEM_PLACE_BAG || it->nPlace == ITEM_PLACE_QUICK || it->nPlace == ITEM_PLACE_HAND) &&
            Item[it->nIdx].GetGenre() == GENRE_MEDICINE)
            n += StackCount(Item[it->nIdx]);
    }
    return n;
}

// Unlike the potion counts, this looks at the bag only, so a scroll held in the hand is missing
// from the number.
int KPlayerAIBrain::CountPortalScrolls() const {
    KPlayer *p = GetPlayer();
    if (!p)
        return 0;
    int n = 0;
    for (int e = 1; e < MAX_PLAYER_ITEM; ++e) {
        const PlayerItem *it = p->m_ItemList.GetEntry(e);
        if (p->m_ItemList.IsEntryUsed(e) && it && it->nPlace == ITEM_PLACE_BAG && ValidItem(it->nIdx) &&
            IsPortalScroll(Item[it->nIdx]))
            n += StackCount(Item[it->nIdx]);
    }
    return n;
}

int KPlayerAIBrain::MedicineLimit() const {
    KPlayer *p = GetPlayer();
    return p && p->m_btEquipExpand > MEDICINE_LIMIT_ROWS ? MEDICINE_LIMIT_EXPANDED : MEDICINE_LIMIT;
}

// The bag ready and the character alive, out of fight mode, in a region of that map and free.
bool KPlayerAIBrain::ReadyOnMap(int nMap) const {
    KPlayer *p = GetPlayer();
    KNpc *n = GetNpc();
    if (!p || !n || m_bBagNotReady || n->m_CurrentLife <= 0 || n->m_FightMode || n->m_RegionIndex < 0)
        return false;
    if (CurrentMap() != nMap || p->GetLockState() || p->CheckTrading() || p->m_nEnchaseMode)
        return false;
    return p->m_ItemList.GetHand() == 0 && !p->m_cAI.m_bManualWalk;
}

// Returns 1 when the sort is done, -1 when it failed and 0 while the caller has to go on waiting.
// With no sort running it starts one itself, so callers need only call it until the answer is not
// 0.
int KPlayerAIBrain::WaitAutoInventorySort(int nMap, const char *pText) {
    KPlayer *p = GetPlayer();
    if (!p)
        return 0;
    KItemList &list = p->m_ItemList;
    const int nPoll = list.PollInventorySort();
    const bool bLocked = list.IsOperationLocked();
    const auto status = [&](const char *pDefault) {
        const char *pFailure = list.GetInventorySortFailure();
        NotifyAutoMedicineWait(pFailure && pFailure[0] ? pFailure : pDefault);
    };
    // A finished sort counts only after the operation lock is gone; otherwise the caller would go
    // on with a bag that still refuses changes.
    if (nPoll == 2 && !bLocked) {
        m_nSortTime = 0;
        return 1;
    }
    if (nPoll < 0) {
        status(pText);
        return -1;
    }
    if (nPoll == 1) {
        NotifyAutoMedicineWait(pText);
        return 0;
    }
    const uint32_t uNow = IR_GetCurrentTime();
    // A time of 0 allows a start at once; after that, starts are at least SORT_RESTART_MS apart,
    // which keeps repeated calls from sending a sort each time.
    if (ReadyOnMap(nMap) && (m_nSortTime == 0 || uNow - m_nSortTime >= SORT_RESTART_MS)) {
        if (m_bSalePending)
            ClosePanels();
        if (g_pAutoPlayScene && !g_pAutoPlayScene->IsBagOpen())
            g_pAutoPlayScene->OpenBag();
        list.StartInventorySort(ITEM_PLACE_BAG);
        m_nSortTime = uNow ? uNow : 1;
        status(pText);
    }
    return 0;
}

// Step 16 buys life potions and any other step mana potions; nNextStep is where the town work goes
// when this is over. State 0 means nothing was sent, 1 that a purchase waits for its goods, and 2
// that a sort was started because they did not appear.
void KPlayerAIBrain::ProcessAutoMedicine(int nStep, int nNextStep) {
    KPlayer *p = GetPlayer();
    KNpc *n = GetNpc();
    if (!p || !n || m_bBagNotReady)
        return;
    KItemList &list = p->m_ItemList;
    // 2. a purchase in progress
    if (m_nMedicineState != 0) {
        // Copied first because ResetAutoMedicine clears the stored next step before SetTownStep
        // needs it.
        const int nNext = m_nMedicineNextStep;
        if (m_nMedicineState == 2) {
            const int r = WaitAutoInventorySort(m_nMedicineMap, "Dang cho Sap xep Hanh trang hoan tat.");
            if (r < 0) {
                NotifyAutoMedicineWait("Sap xep khong hoan tat; giu so thuoc hien co va di tiep.");
                ResetAutoMedicine();
                SetTownStep(nNext);
                return;
            }
            if (r == 0)
                return;
        } else if (list.IsOperationLocked()) {
            NotifyAutoMedicineWait("Dang cho may chu xac nhan mua thuoc.");
            return;
        }
        // Tested before the shop's answer, so goods that have arrived finish the purchase normally
        // even if a message came too.
        if (CountHeld(m_nMedicineClass, m_nMedicineGenre, m_nMedicineDetail, m_nMedicineParticular,
                      m_nMedicineLevel) >= m_nMedicineTarget) {
            ResetAutoMedicine();
            SetTownStep(nNext);
            return;
        }
        if (m_nMedicineState == 2) {
            NotifyAutoMedicineWait("Da Sap xep nhung thuoc van chua du; dang cho du lieu may chu.");
            return;
        }
        if (m_bMedicineShopMsg) {
            NotifyAutoMedicineWait(m_nShopMessageCode == SHOP_RESULT_BAG_FULL
                                       ? "Tui khong con cho; dung mua thuoc voi so hien co va di tiep."
                                       : "Cua hang tu choi mua them thuoc; dung voi so hien co va di tiep.");
            ResetAutoMedicine();
            SetTownStep(nNext);
            return;
        }
        const uint32_t uNow = IR_GetCurrentTime();
        // Neither goods nor an answer came in time, so the bag is sorted to bring it up to date.
        // If the sort cannot start, the state stays 1 and a later call tries again.
        if (uNow - m_nMedicineTime >= SORT_AFTER_BUY_MS && ReadyOnMap(m_nMedicineMap) && !list.IsOperationLocked()) {
            if (list.StartInventorySort(ITEM_PLACE_BAG)) {
                m_nSortTime = uNow ? uNow : 1;
                m_nMedicineState = 2;
            } else {
                const char *pFailure = list.GetInventorySortFailure();
                if (pFailure && pFailure[0])
                    NotifyAutoMedicineWait(pFailure);
            }
        }
        return;
    }
    // 3. what is wanted
    const bool bLife = nStep == 16;
    // Life potions take their share of the limit first and mana gets the rest. If the limit were
    // 50, with life on at 30 and mana set to 40, nRoom would be 20 and so would the mana target.
    const int nLimit = MedicineLimit();
    const int nLifeCount = m_Set.m_byLifePotionBuyCount < nLimit ? m_Set.m_byLifePotionBuyCount : nLimit;
    int nWanted;
    int bOn;
    if (bLife) {
        nWanted = nLifeCount;
        bOn = m_Set.m_bBuyLifePotion;
    } else {
        const int nRoom = nLimit - (m_Set.m_bBuyLifePotion ? nLifeCount : 0);
        nWanted = m_Set.m_byManaPotionBuyCount < nRoom ? m_Set.m_byManaPotionBuyCount : nRoom;
        bOn = m_Set.m_bBuyManaPotion;
    }
    if (!bOn || nWanted <= 0) {
        SetTownStep(nNextStep);
        return;
    }
    // 4.
    if (!ServiceReady())
        return;
    if (!g_pAutoPlayScene || !g_pAutoPlayScene->IsShopOpen()) {
        WaitStep(WAIT_LIMIT, STEP_SHOP_FALLBACK);
        return;
    }
    // 5.
    const int nColumn = bLife ? LifePotionColumn(m_Set.m_byLifePotionKind) : ManaPotionColumn(m_Set.m_byManaPotionKind);
    if (nColumn < 0) {
        NotifyAutoMedicineWait("Loai thuoc mua chua hop le.");
        return;
    }
    const int nGoods = BuySell.GetItemIndex(p->m_nBuySellShop, nColumn);
    const KItem *pGoods = nGoods >= 0 ? BuySell.GetItem(nGoods) : nullptr;
    if (!pGoods || pGoods->GetGenre() != GENRE_MEDICINE) {
        NotifyAutoMedicineWait("Cua hang chua co dung du lieu thuoc.");
        return;
    }
    const KItem &goods = *pGoods;
    const int h = CountHeld(goods.m_btClass, goods.GetGenre(), goods.GetDetailType(), goods.GetParticular(),
                            goods.m_btLevel);
    const int nTotal = CountAllMedicine();
    if (h >= nWanted || nTotal >= nLimit) {
        SetTownStep(nNextStep);
        return;
    }
    // Other medicine uses up the limit too. With a limit of 50, 45 held in all and 10 of this
    // kind, the cap is 15, so a wish for 30 becomes 15 and at most 5 are bought. The check above
    // guarantees that the cap exceeds the held count.
    const int64_t nCap = int64_t(h) + nLimit - nTotal;
    if (nCap < nWanted)
        nWanted = static_cast<int>(nCap);
    const int nRoom = PurchaseRoomFor(goods, nWanted - h);
    if (nRoom <= 0) {
        NotifyAutoMedicineWait("Tui khong con o trong de nhan them thuoc; bo qua mua thuoc.");
        SetTownStep(nNextStep);
        return;
    }
    const int nAfford = AffordableCount(goods);
    if (nAfford == 0) {
        NotifyAutoMedicineWait("Khong du bac de mua thuoc; bo qua mua thuoc.");
        SetTownStep(nNextStep);
        return;
    }
    // nWanted is a total to hold, so both bounds start from the held count. With 10 held, 30
    // wanted, room for 15 and money for 8, it drops to 25, then to 18, and 8 are ordered.
    if (nWanted > h + nRoom)
        nWanted = h + nRoom;
    if (nAfford > 0 && int64_t(nWanted) > int64_t(h) + nAfford)
        nWanted = h + nAfford;
    const int nCount = nWanted - h;
    if (nCount <= 0) {
        SetTownStep(nNextStep);
        return;
    }
    if (!CanAutoBuyWithCash(goods, nCount))
        return;
    // The state below is written only after the command went out; a failed send leaves state 0 and
    // the whole check runs again next time.
    if (!g_pNetClient->SendClientCmdBuy(p->m_nBuySellShop, nColumn, nCount))
        return;
    m_nMedicineStep = nStep;
    m_nMedicineNextStep = nNextStep;
    m_nMedicineState = 1;
    m_nMedicineTarget = nWanted;
    m_nMedicineClass = goods.m_btClass;
    m_nMedicineGenre = goods.GetGenre();
    m_nMedicineDetail = goods.GetDetailType();
    m_nMedicineParticular = goods.GetParticular();
    m_nMedicineLevel = goods.m_btLevel;
    m_nMedicineMap = CurrentMap();
    m_nMedicineShopRow = p->m_nBuySellShop;
    m_nMedicineShopCol = nColumn;
    m_nMedicineTime = IR_GetCurrentTime();
    m_bMedicineShopMsg = 0;
    m_nShopMessageCode = 0;
    // Clears the repeat timer so that the first waiting message of this purchase appears at once.
    m_nAutoMsgTime = 0;
    SetTownStep(nStep);
}

// Handles one piece at a time: it sends one repair, waits for the new durability, then scans again
// from the first slot. The step moves on when a scan finds nothing more that can be repaired and
// paid for.
void KPlayerAIBrain::ProcessAutoRepair() {
    KPlayer *p = GetPlayer();
    KNpc *n = GetNpc();
    if (!Item || !p || !n || m_bBagNotReady)
        return;
    KItemList &list = p->m_ItemList;
    // 1. a repair in progress
    if (m_bRepairPending) {
        if (list.IsOperationLocked())
            return;
        const int nIdx = list.SearchID(m_nRepairItemId);
        // The maximum durability must still equal the one noted at sending, and the current value
        // must reach it, before the repair counts as confirmed.
        if (ValidItem(nIdx) && Item[nIdx].GetGenre() == GENRE_EQUIPMENT &&
            Item[nIdx].GetMaxDurability() == m_nRepairMaxDur && Item[nIdx].GetDurability() >= m_nRepairMaxDur) {
            ResetAutoRepair();
        } else {
            NotifyAutoMedicineWait("Dang cho may chu xac nhan sua trang bi.");
            return;
        }
    }
    // 2.
    if (!m_Set.m_bRepair) {
        SetTownStep(STEP_AFTER_SHOP);
        return;
    }
    if (!ServiceReady() || p->m_cAI.m_bManualWalk)
        return;
    // 3.
    if (!g_pAutoPlayScene || !g_pAutoPlayScene->IsShopOpen()) {
        WaitStep(WAIT_LIMIT, STEP_SHOP_FALLBACK);
        return;
    }
    for (int nSlot = 0; nSlot < REPAIR_SLOTS; ++nSlot) {
        const int nIdx = list.GetEquip(nSlot);
        if (nIdx >= MAX_ITEM) {
            NotifyAutoMedicineWait("Chi so trang bi chua hop le; dang cho dong bo.");
            return;
        }
        if (nIdx <= 0)
            continue;
        const KItem &it = Item[nIdx];
        const int nMax = it.GetMaxDurability();
        if (it.GetGenre() != GENRE_EQUIPMENT || nMax <= 0 || it.GetDurability() >= nMax)
            continue;
        // A piece worn down to 0 is reported and passed over, so it does not keep the remaining
        // slots from being repaired.
        if (it.GetDurability() == 0) {
            NotifyAutoMedicineWait("Co trang bi do ben 0 khong the sua tai NPC; hay thao ra hoac thay moi.");
            continue;
        }
        const int nPrice = it.GetRepairPrice();
        if (nPrice > 0 && nPrice <= list.GetEquipmentMoney()) {
            if (it.GetID() == 0) {
                NotifyAutoMedicineWait("ID trang bi chua hop le; dang cho dong bo.");
                return;
            }
            if (g_pNetClient->SendClientCmdRepair(it.GetID())) {
                m_nRepairItemId = it.GetID();
                m_nRepairMaxDur = nMax;
                m_bRepairPending = 1;
            }
            return;
        }
        NotifyAutoMedicineWait("Khong du bac de sua trang bi; bo qua mon nay.");
    }
    SetTownStep(STEP_AFTER_SHOP);
}

// Also clears the recovery marks kept in the player's own AI data. The list of skipped ids stays,
// so an item given up earlier is still on it.
void KPlayerAIBrain::ClearSale() {
    m_bSalePending = 0;
    m_nSellItemId = m_nSellStage = m_nSellMap = 0;
    m_nSellTime = 0;
    if (KPlayer *p = GetPlayer()) {
        p->m_cAI.m_nSaleRecoveryPending = 0;
        p->m_cAI.m_uSaleRecoveryTime = 0;
        p->m_cAI.m_nSaleRecoveryMode = 0;
    }
}

// Returns 1 while the sale still occupies the town work and 0 once it is settled. Stage 0 waits
// for the item to vanish, stage 1 starts the recovery sort, and stage 2 waits for that sort.
int KPlayerAIBrain::ProcessAutoSale() {
    KPlayer *p = GetPlayer();
    if (!p)
        return 0;
    KItemList &list = p->m_ItemList;
    // 1.
    if (m_nSellStage == 0) {
        // The sale is confirmed by the item's id being gone from the list. The bag must be ready
        // and unlocked first, since a missing id in an unsettled list proves nothing.
        if (!m_bBagNotReady && !list.IsOperationLocked() &&
            list.SearchID(static_cast<uint32_t>(m_nSellItemId)) <= 0) {
            ClearSale();
            return 0;
        }
        if (IR_GetCurrentTime() - m_nSellTime < SALE_CONFIRM_MS) {
            NotifyAutoMedicineWait("Dang cho may chu xac nhan ban vat pham.");
            return 1;
        }
        ClosePanels();
        m_nSellStage = 1;
        NotifyAutoMedicineWait("Ban qua 15 giay: dong Hieu Thuoc, Sap xep Hanh Trang roi mo lai.");
    }
    // 2.
    if (!ReadyOnMap(m_nSellMap))
        return 1;
    // 3.
    if (m_nSellStage == 1) {
        ClosePanels();
        if (g_pAutoPlayScene && !g_pAutoPlayScene->IsBagOpen())
            g_pAutoPlayScene->OpenBag();
        if (list.StartAutoSaleRecoverySort()) {
            // Notes the start so that WaitAutoInventorySort measures its restart interval from
            // this sort instead of starting another at once.
            m_nSortTime = IR_GetCurrentTime();
            m_nSellStage = 2;
        } else {
            NotifyAutoMedicineWait("Dang cho dieu kien Sap xep Hanh Trang sau khi ban qua han.");
        }
        return 1;
    }
    // 4.
    const int r = WaitAutoInventorySort(m_nSellMap, "Dang cho Sap xep Hanh Trang hoan tat de mo lai Hieu Thuoc.");
    if (r == 0)
        return 1;
    // After a failed sort it is unknown whether the item was sold, so its id is put on the skip
    // list while there is space. After a good sort the id is not listed. Both ways lead back to
    // the seller step.
    if (r < 0) {
        if (m_nSkipSaleCount < CANDIDATES)
            m_SkipSaleIds[m_nSkipSaleCount++] = m_nSellItemId;
        NotifyAutoMedicineWait("Sap xep khong hoan tat; bo qua mon ban chua xac nhan va di tiep.");
    }
    ClearSale();
    ClosePanels();
    p->m_cAI.m_nTownStepTimer = 0;
    SetTownStep(STEP_SELLER);
    return 1;
}

// The common exit, whether scrolls were bought, refused or not wanted. Money in the bag leads to
// step 27; without it the choice is step 33 for a training map or an outdoor quest, or else idle.
void KPlayerAIBrain::FinishAutoTownPortal() {
    m_bPortalBuyPending = 0;
    m_nPortalBuyTarget = 0;
    m_bPortalShopMsg = 0;
    m_nPortalShopMisses = 0;
    KPlayer *p = GetPlayer();
    if (!p)
        return;
    p->m_cAI.m_nTownStepTimer = 0;
    if (p->m_ItemList.GetMoney(ITEM_ROOM_BAG) > 0)
        SetTownStep(27);
    else
        SetTownStep(m_Set.m_bGotoTrainMap || GetQuestOutDoor() ? 33 : TOWN_STEP_IDLE);
}

void KPlayerAIBrain::ProcessAutoTownPortal() {
    KPlayer *p = GetPlayer();
    if (!p)
        return;
    KItemList &list = p->m_ItemList;
    // 1. a purchase pending
    if (m_bPortalBuyPending) {
        // Holds the town work at step 26 while the answer is open; FinishAutoTownPortal below may
        // replace it in the same call.
        SetTownStep(26);
        if (!list.IsOperationLocked() && CountPortalScrolls() >= m_nPortalBuyTarget) {
            FinishAutoTownPortal();
        } else if (m_bPortalShopMsg) {
            NotifyAutoMedicineWait(m_nShopMessageCode == SHOP_RESULT_BAG_FULL
                                       ? "Tui khong con cho; dung mua phu voi so hien co va di tiep."
                                       : "Cua hang tu choi mua them phu; dung voi so hien co va di tiep.");
            FinishAutoTownPortal();
        } else {
            NotifyAutoMedicineWait("Dang cho may chu xac nhan mua phu.");
        }
        return;
    }
    // 2.
    const int nWanted = m_Set.m_byPortalScrollCount;
    const int nHeld = CountPortalScrolls();
    if (!nWanted || !m_Set.m_bBuyPortalScroll || nHeld >= nWanted) {
        FinishAutoTownPortal();
        return;
    }
    if (!ServiceReady() || p->m_cAI.m_bManualWalk)
        return;
    if (!g_pAutoPlayScene || !g_pAutoPlayScene->IsShopOpen()) {
        WaitStep(WAIT_LIMIT, STEP_AFTER_SHOP);
        return;
    }
    const int nGoods = BuySell.GetItemIndex(p->m_nBuySellShop, PORTAL_SCROLL_COLUMN);
    const KItem *pGoods = nGoods >= 0 ? BuySell.GetItem(nGoods) : nullptr;
    if (!pGoods || !IsPortalScroll(*pGoods)) {
        // A wrong first column may only mean that the shop data is not there yet, so the panels
        // are closed and the shop step is repeated. The miss counter survives these rounds and
        // ends them at PORTAL_SHOP_MISSES.
        if (++m_nPortalShopMisses >= PORTAL_SHOP_MISSES) {
            NotifyAutoMedicineWait("Tap hoa khong ban Tho Dia Phu o cot dau; bo qua mua phu lan nay.");
            FinishAutoTownPortal();
        } else {
            NotifyAutoMedicineWait("Cua hang chua co dung du lieu phu.");
            ClosePanels();
            p->m_cAI.m_nTownStepTimer = 0;
            SetTownStep(STEP_AFTER_SHOP);
        }
        return;
    }
    const KItem &goods = *pGoods;
    int nCount = nWanted - nHeld;
    const int nRoom = PurchaseRoomFor(goods, nCount);
    if (nRoom <= 0) {
        NotifyAutoMedicineWait("Tui khong con o trong de nhan them phu; bo qua mua phu.");
        FinishAutoTownPortal();
        return;
    }
    const int nAfford = AffordableCount(goods);
    if (nAfford == 0) {
        NotifyAutoMedicineWait("Khong du bac de mua phu; bo qua mua phu.");
        FinishAutoTownPortal();
        return;
    }
    if (nCount > nRoom)
        nCount = nRoom;
    if (nAfford > 0 && nCount > nAfford)
        nCount = nAfford;
    if (!CanAutoBuyWithCash(goods, nCount))
        return;
    if (!g_pNetClient->SendClientCmdBuy(p->m_nBuySellShop, PORTAL_SCROLL_COLUMN, nCount))
        return;
    m_bPortalBuyPending = 1;
    // The target is the total in the bag: with 3 held and 7 ordered, the purchase is complete at
    // 10.
    m_nPortalBuyTarget = nHeld + nCount;
    m_bPortalShopMsg = 0;
    m_nShopMessageCode = 0;
    SetTownStep(26);
}
