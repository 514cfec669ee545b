// The town services: the step machine that travels with the travel charm between the city's
// NPCs, answers their dialogs, stores, shops, moves money and travels back. The dialogs move
// the step themselves (the player's script-action hand-over); this side acts and waits.

#include <cstdint>
#include <cstring>

#include "autoplay/ai_parts.h"
#include "autoplay/player_ai_brain.h"
#include "autoplay/town_trace.h"
#include "base/random.h"
#include "core/npc/npc.h"
#include "core/player/player.h"
#include "core/player/script_action.h"
#include "core/world/client_protocol.h"
#include "core/world/core_time.h"
#include "core/world/net_client.h"
#include "core/world/region.h"
#include "core/world/sub_world.h"

using namespace aiparts;

namespace {

enum { WINDOW_REGIONS = 9 }; // the 3 x 3 regions around the player

// Step 0 checks the current map against this list through IsAutoTownServiceMap when a quest route
// is set without an outdoor quest. A map that is not listed here ends such a run before it starts.
const int kTownMaps[] = {1, 11, 37, 78, 80, 162, 176};
// Setting indexes of the NPCs that TalkTo tries, in this order, when it is called with index 0.
// The first one found nearby is taken.
const int kGrocers[] = {216, 244, 315, 344, 357, 384};

// One level range of training places. nLevelBelow is an exclusive upper bound, and nCount tells
// how many entries of maps are filled; the rest are zero and must not be offered as places.
struct Band {
    int nLevelBelow;
    int nCount;
    int maps[11];
};
// Training places by level: entry 1.. of a band (entry 0 is the way back).
const Band kBands[] = {
    {20, 5, {2, 140, 195, 111, 45}},
    {30, 4, {7, 43, 19, 70}},
    {40, 5, {141, 170, 4, 92, 90}},
    {50, 9, {21, 167, 171, 172, 173, 23, 5, 41, 122}},
    {60, 10, {125, 163, 38, 39, 40, 164, 165, 166, 42, 24}},
    {70, 7, {79, 56, 166, 196, 114, 148, 117}},
    {80, 11, {319, 123, 206, 94, 72, 169, 55, 130, 142, 149, 9}},
    {0x7FFFFFFF, 11, {321, 322, 75, 225, 226, 227, 93, 124, 336, 340, 144}},
};

// Returns the first band whose bound lies above the level, so the table must stay sorted by
// nLevelBelow. Level 19 gets the first band, level 20 fails 20 < 20 and gets the second.
const Band &BandOf(int nLevel) {
    for (const Band &b : kBands)
        if (nLevel < b.nLevelBelow)
            return b;
    // Reached only for a level of 0x7FFFFFFF, which is not below even the last bound.
    return kBands[sizeof(kBands) / sizeof(kBands[0]) - 1];
}

} // namespace

int KPlayerAIBrain::IsAutoTownServiceMap(int nMapId) {
    for (int m : kTownMaps)
        if (m == nMapId)
            return 1;
    return 0;
}

int KPlayerAIBrain::TrainPlaceCount(int nLevel) {
    return BandOf(nLevel).nCount;
}

// nEntry counts from 1, and 0 as a result means there is no such place. At level 25, entry 4 gives
// map 70 and entry 5 gives 0, because that band holds four maps.
int KPlayerAIBrain::TrainPlaceMap(int nLevel, int nEntry) {
    const Band &b = BandOf(nLevel);
    return nEntry >= 1 && nEntry <= b.nCount ? b.maps[nEntry - 1] : 0;
}

int KPlayerAIBrain::TownStep() const {
    KPlayer *p = GetPlayer();
    return p ? int(p->m_cAI.m_btTownStep) : int(TOWN_STEP_IDLE);
}

// The value is clamped before it is narrowed to a byte, so a negative step becomes 0, the start of
// a run, and one past the end becomes idle instead of wrapping to some unrelated step.
void KPlayerAIBrain::SetTownStep(int nStep) {
    if (KPlayer *p = GetPlayer())
        p->m_cAI.m_btTownStep = static_cast<uint8_t>(nStep < 0 ? 0 : nStep > TOWN_STEP_IDLE ? TOWN_STEP_IDLE : nStep);
}

void KPlayerAIBrain::ClosePanels() {
    if (g_pAutoPlayScene)
        g_pAutoPlayScene->CloseAllPanels();
}

// Counts calls, not time, on the timer that the steps share, and returns 1 on the call that gives
// up. With a limit of 3 and the timer at 0, three calls return 0 and the fourth closes the panels
// and moves to nFallback. Code that enters a waiting step must zero the timer, or the wait starts
// partly used up.
int KPlayerAIBrain::WaitStep(int nLimit, int nFallback) {
    KPlayer *p = GetPlayer();
    if (!p)
        return 0;
    if (++p->m_cAI.m_nTownStepTimer > nLimit) {
        ClosePanels();
        p->m_cAI.m_nTownStepTimer = 0;
        SetTownStep(nFallback);
        return 1;
    }
    return 0;
}

// The gate that the storage and shop steps pass before they move or sell an item: the character is
// alive and at peace, the bag is ready and not locked, there is no protection lock, trade or
// enchase mode, and the hand is empty. A false result makes those steps try again on a later call
// without counting towards their time limit.
bool KPlayerAIBrain::ServiceReady() const {
    KPlayer *p = GetPlayer();
    KNpc *n = GetNpc();
    if (!p || !n || n->m_CurrentLife <= 0 || n->m_FightMode)
        return false;
    return !m_bBagNotReady && !p->m_ItemList.IsOperationLocked() && p->GetLockState() == 0 && !p->CheckTrading() &&
           p->m_nEnchaseMode == 0 && p->m_ItemList.GetHand() == 0;
}

// Compares the scrolls in the bag with the wanted number. With 3 wanted, 2 in the bag give true
// and 3 give false. A wanted number of 0 switches the purchase off.
bool KPlayerAIBrain::ScrollsWanted() {
    KPlayer *p = GetPlayer();
    if (!p || !m_Set.m_bBuyPortalScroll || !m_Set.m_byPortalScrollCount)
        return false;
    int nCount = 0;
    // Counts bag entries, so scrolls lying in the storage box do not reduce what is bought.
    for (int e = 1; e < MAX_PLAYER_ITEM; ++e) {
        const PlayerItem *it = p->m_ItemList.GetEntry(e);
        if (it && it->nPlace == ITEM_PLACE_BAG && ValidItem(it->nIdx) && Item[it->nIdx].GetGenre() == GENRE_SCROLL &&
            Item[it->nIdx].GetDetailType() == 0)
            ++nCount;
    }
    return nCount < m_Set.m_byPortalScrollCount;
}

// Potions, junk sales or repairs (the shop work decides what exactly is bought).
bool KPlayerAIBrain::ShopWorkWanted() {
    // The potion and repair switches ask for a shop trip by themselves, whatever the bag holds;
    // the junk switch also needs an item that the sell filter picks.
    return m_Set.m_bBuyLifePotion || m_Set.m_bBuyManaPotion || m_Set.m_bRepair ||
           (m_Set.m_bSellJunk && GetFilterItem(FILTER_SELL) > 0);
}

// Moves to nNext with a fresh timer once the charm is used. Otherwise the step stays as it is, so
// the next call tries again. Both outcomes return 1, which ends the work for this call.
int KPlayerAIBrain::UseTravelCharm(int nNext) {
    if (UseItem(USE_TRAVEL_CHARM)) {
        SetTownStep(nNext);
        if (KPlayer *p = GetPlayer())
            p->m_cAI.m_nTownStepTimer = 0;
        return 1;
    }
    PostWaitText("Chua gui duoc lenh Than Hanh Phu; dang cho dieu kien su dung.");
    return 1;
}

// Finds the NPC, asks the server for its dialog and moves to nNext. While no NPC is found the step
// is kept, until SEARCH_LIMIT calls have passed and nFallback takes over. Each path returns 1.
int KPlayerAIBrain::TalkTo(int nSettingIndex, int nNext, int nFallback) {
    KPlayer *p = GetPlayer();
    if (!p)
        return 1;
    int nNpc = 0;
    if (nSettingIndex > 0) {
        nNpc = FindDialogerNear(nSettingIndex, NPC_NEAR);
    } else {
        for (int g : kGrocers)
            if ((nNpc = FindDialogerNear(g, NPC_NEAR)) > 0)
                break;
    }
    // An NPC without an ID cannot be named to the server, so it counts as not found.
    if (!ValidNpc(nNpc) || !Npc[nNpc].m_dwID) {
        WaitStep(SEARCH_LIMIT, nFallback);
        return 1;
    }
    p->m_nTalkNpc = nNpc;
    const uint32_t u = Npc[nNpc].m_dwID;
    // The message carries the NPC's ID, not its pool index, with the low byte first: ID 0x12345678
    // is sent as 78 56 34 12 after the command byte.
    const uint8_t msg[5] = {C2S_DIALOG_NPC, uint8_t(u), uint8_t(u >> 8), uint8_t(u >> 16), uint8_t(u >> 24)};
    g_pNetClient->SendPackToServer(msg, sizeof(msg));
    p->m_cAI.m_nTownStepTimer = 0;
    SetTownStep(nNext);
    return 1;
}

// Passes the choice to the player as if it had been picked in the dialog window. The step is set
// last, so nNext overrides a step set during OnSelectFromUI.
void KPlayerAIBrain::AnswerQuestion(int nIndex, int nNext) {
    KPlayer *p = GetPlayer();
    if (!p)
        return;
    ClosePanels();
    PLAYER_SELECTUI_COMMAND sel{};
    sel.nSelectIndex = nIndex;
    sel.nSelectUi = 1;
    p->OnSelectFromUI(&sel, 0);
    p->m_cAI.m_nTownStepTimer = 0;
    SetTownStep(nNext);
}

// The first call fixes the start map, target, kind and choice. While the return is armed, later
// calls leave these alone and only drop the position sync, so a repeated attempt keeps its goal
// but needs a new sync before it counts as arrived.
void KPlayerAIBrain::ArmAutoReturn(int nTargetMap, int nKind, int nChoice) {
    if (!m_bReturnArmed) {
        m_nReturnStartMap = CurrentMap();
        m_nReturnTargetMap = nTargetMap;
        m_nReturnKind = nKind;
        m_nReturnChoice = nChoice;
        m_bReturnArmed = 1;
    }
    m_bReturnSynced = 0;
    m_nReturnSyncedMap = 0;
}

// Records that a position on the far side has come in, which ProcessUseTPSpecial requires after a
// map change. Positions on the start map are ignored. A target of 0 or less accepts whichever
// other map is reported.
void KPlayerAIBrain::NoteAutoReturnPositionSync(int nMap, int nX, int nY) {
    if (!m_bReturnArmed || nMap <= 0 || nX <= 0 || nY <= 0 || nMap == m_nReturnStartMap)
        return;
    if (nMap == m_nReturnTargetMap || m_nReturnTargetMap <= 0) {
        m_nReturnSyncedMap = nMap;
        m_bReturnSynced = 1;
    }
}

// Drops the pending money, purchase, repair, storage, sale and return state that
// ProcessUseTPSpecial looks at before it runs a step. The town step and its timer are not touched,
// so a caller that wants the machine stopped must set the step as well.
void KPlayerAIBrain::ResetAutoTownTransactions() {
    ClearMoneyTransfer();
    m_nMoneyQueryId = 0;
    m_nMoneyQueryTime = m_nMoneyRetryTime = m_nMoneySendTime = 0;
    m_nMoneyStep = m_nMoneyNextStep = 0;
    m_nMoneyMap = 0;
    m_bPortalBuyPending = m_bRepairPending = 0;
    m_bStorePending = 0;
    m_nStoreItemId = 0;
    ClearSale();
    m_bReturnArmed = m_bReturnSynced = 0;
    m_nReturnStartMap = m_nReturnTargetMap = m_nReturnKind = m_nReturnChoice = m_nReturnSyncedMap = 0;
}

// Picks the charm's answer by priority: a return already armed, then outdoor quest 1, then quest 2
// or a chosen training place, and last the way back to where the portal was taken.
int KPlayerAIBrain::ChooseDestination() {
    const int nQuest = GetQuestOutDoor();
    if (m_bReturnArmed) {
        if (m_nReturnKind == RETURN_QUEST) {
            // The return is armed here, so the arguments have no effect; the call serves to clear
            // the old position sync before the trip is tried again.
            ArmAutoReturn(m_nReturnTargetMap, m_nReturnKind, m_nReturnChoice);
            AnswerQuestion(CHARM_QUEST, 41);
        } else {
            AnswerQuestion(CHARM_PLACES, 37);
        }
        return 1;
    }
    if (nQuest == 1) {
        // Target 0 leaves the destination open: a synced map other than the start map will count
        // as the arrival.
        ArmAutoReturn(0, RETURN_QUEST, CHARM_QUEST);
        AnswerQuestion(CHARM_QUEST, 41);
    } else if (nQuest == 2 || m_Set.m_byTrainPlace != 0) {
        AnswerQuestion(CHARM_PLACES, 37);
    } else {
        ArmAutoReturn(m_nPortalFromMap, RETURN_BACK, CHARM_BACK);
        AnswerQuestion(CHARM_BACK, 41);
    }
    return 1;
}

// nIndex counts from 0 and serves both as the dialog answer and, plus 1, as the table entry. The
// order of maps in kBands therefore has to match the order of the dialog's answers, or the armed
// target differs from the place travelled to.
int KPlayerAIBrain::ChooseTrainPlace() {
    KNpc *n = GetNpc();
    const int nLevel = n ? n->m_Level : 0;
    const int nCount = TrainPlaceCount(nLevel);
    int nIndex;
    if (m_bReturnArmed)
        nIndex = m_nReturnChoice;
    else if (GetQuestOutDoor() == 2)
        nIndex = static_cast<int>(g_Random(static_cast<uint32_t>(nCount)));
    else
        nIndex = m_Set.m_byTrainPlace - 1;
    int nMap = TrainPlaceMap(nLevel, nIndex + 1);
    if (!nMap) {
        // A setting that does not fit the level falls back to the first place: setting 5 at level
        // 25 gives index 4, entry 5 does not exist, so index 0 and map 7 are used. An armed return
        // is not redirected this way, because its target is already recorded.
        if (!m_bReturnArmed) {
            PostWaitText("Map luyen cong da chon khong thuoc cap hien tai; dung map dau danh sach.");
            nIndex = 0;
            nMap = TrainPlaceMap(nLevel, 1);
        }
        if (!nMap || m_bReturnArmed) {
            PostWaitText("Lua chon ban do luyen cong chua hop le.");
            return 1;
        }
    }
    ArmAutoReturn(nMap, RETURN_TRAINING, nIndex);
    AnswerQuestion(nIndex, 41);
    return 1;
}

// Runs one tick of the town work. Unfinished business comes before the step, so a step cannot
// start a second transaction on top of one still waiting for its answer. The result is 0 on
// arrival, and also when the step is barred by fight mode or a missing scene or NPC.
int KPlayerAIBrain::ProcessUseTPSpecial() {
    KPlayer *p = GetPlayer();
    KNpc *n = GetNpc();
    if (!p)
        return 0;
    KPlayerAI &ai = p->m_cAI;
    // 1. pending transactions
    if (m_bRepairPending) {
        ProcessAutoRepair();
        return 1;
    }
    if (m_bMoneyPending)
        return ProcessAutoMoney(m_nMoneyStep);
    if (m_bPortalBuyPending) {
        ProcessAutoTownPortal();
        return 1;
    }
    // When ProcessAutoSale returns 0, the same tick goes on to the checks below.
    if (m_bSalePending && ProcessAutoSale())
        return 1;
    // 2. a stored item and an armed return
    if (m_nStoreItemId || m_bReturnArmed) {
        if (m_bBagNotReady)
            return 1;
        if (m_nStoreItemId) {
            const int nEntry = p->m_ItemList.FindSame(m_nStoreItemId);
            const PlayerItem *e = p->m_ItemList.GetEntry(nEntry);
            // The wait ends when the item shows up in the storage box or can no longer be found;
            // an entry still outside the box keeps the machine here.
            if (nEntry > 0 && (!e || e->nPlace != ITEM_PLACE_BOX)) {
                PostWaitText("Dang cho may chu xac nhan cat vat pham vao ruong.");
                return 1;
            }
            m_nStoreItemId = 0;
            m_bStorePending = 0;
        }
        if (m_bReturnArmed) {
            // Without a region the character is still being placed, so arrival is not judged yet.
            if (!n || !SubWorld || n->m_RegionIndex < 0)
                return 1;
            const int nMap = CurrentMap();
            const auto arrived = [&] {
                m_bReturnArmed = m_bReturnSynced = 0;
                m_nReturnSyncedMap = 0;
                m_nPortalFromMap = 0;
                SetTownStep(TOWN_STEP_IDLE);
                ai.m_nTownStepTimer = 0;
                return 0;
            };
            if (nMap != m_nReturnStartMap) {
                // A new map number alone is not an arrival. Fight mode and a position sync for
                // this same map are needed too; until then step 41 holds.
                if (n->m_FightMode && m_bReturnSynced && nMap == m_nReturnSyncedMap &&
                    (m_nReturnTargetMap <= 0 || m_nReturnTargetMap == nMap))
                    return arrived();
                if (TownStep() == 41)
                    return 1;
            } else if (TownStep() == 41) {
                // A scroll read on the town's own map brings no map change back: leaving the
                // town's peace for the old place is the arrival (step 36 answers only in peace).
                if (n->m_FightMode && m_nReturnKind == RETURN_BACK && m_nReturnTargetMap == nMap)
                    return arrived();
                if (n->m_FightMode || p->m_ItemList.IsOperationLocked())
                    return 1;
                // Still in town and free to act, so the trip has not happened. Past the limit the
                // charm is used again from step 33, and since the return stays armed,
                // ChooseDestination works from the recorded trip.
                if (++ai.m_nTownStepTimer > RETURN_RETRY) {
                    ai.m_nTownStepTimer = 0;
                    SetTownStep(33);
                }
                return 1;
            }
        }
    }
    // 3.
    if (!g_pAutoPlayScene || !n || n->m_FightMode)
        return 0;
    return TownStepAction(TownStep());
}

// Carries out one step. The player and g_pAutoPlayScene are used without a check, so the caller
// must have tested both, as ProcessUseTPSpecial does. Steps 4, 11, 14, 22, 25, 30, 36, 38 and 40
// are not set by this switch: the dialog brings the machine there while the step before counts its
// wait.
int KPlayerAIBrain::TownStepAction(int nStep) {
    KPlayer *p = GetPlayer();
    KPlayerAI &ai = p->m_cAI;
    switch (nStep) {
    case 0:
        if (ai.m_nQuestRoute && !GetQuestOutDoor() && !IsAutoTownServiceMap(CurrentMap())) {
            PostWaitText("Dich vu ve thanh chi ho tro 7 thanh chinh; bo qua mua ban/sua chua o map nay.");
            // The done flag is stored together with the map it was set on.
            m_bTownDone = 1;
            m_nTownDoneMap = CurrentMap();
            SetTownStep(TOWN_STEP_IDLE);
            return 1;
        }
        ai.m_nTownStepTimer = 0;
        m_nSkipSaleCount = 0;
        std::memset(m_SkipSaleIds, 0, sizeof(m_SkipSaleIds));
        // The unlock is sent without waiting for its result; step 2 holds the run until the lock
        // state clears.
        if (p->GetLockState() && m_szSavePw[0])
            p->SendTextCmdToServer(TEXT_CMD_UNLOCK, m_szSavePw);
        SetTownStep(2);
        return 1;
    case 1:
        SetTownStep(TOWN_STEP_IDLE);
        return 1;
    case 2:
        if (p->GetLockState()) {
            ai.m_nTownStepTimer = 0;
            AutoTownTraceEvent(TRACE_WAIT, 2, 0, 0);
            PostWaitText("Nhan vat dang khoa bao ve; mo khoa de AUTO tiep tuc thao tac.");
            return 1;
        }
        // With nothing to store, buy, sell or repair, the run skips storage and shop and goes on
        // to step 19, which looks at carried money and the way out.
        if (GetFilterItem(FILTER_STORE) > 0 || ShopWorkWanted() || ScrollsWanted())
            return UseTravelCharm(3);
        SetTownStep(19);
        return 1;
    case 3:
        WaitStep(WAIT_LIMIT, 2);
        return 1;
    case 4:
        AnswerQuestion(CHARM_STORAGE, 5);
        return 1;
    case 5:
        return TalkTo(STORAGE_KEEPER, 6, 2);
    case 6: {
        if (!g_pAutoPlayScene->IsStorageBoxOpen()) {
            WaitStep(WAIT_LIMIT, 2);
            return 1;
        }
        if (!ServiceReady())
            return 1;
        const int nItem = GetFilterItem(FILTER_STORE);
        const int nEntry = nItem > 0 ? p->m_ItemList.FindSame(nItem) : 0;
        const PlayerItem *e = p->m_ItemList.GetEntry(nEntry);
        // Also ends the storing when the entry found lies beyond the bag's range. The step
        // otherwise stays at 6, so items go one by one, each after ProcessUseTPSpecial has seen
        // the previous one settled.
        if (nItem <= 0 || nEntry < 1 || nEntry > BAG_ENTRY_LAST || !e) {
            SetTownStep(7);
            return 1;
        }
        if (p->UseItem(nItem, {ITEM_PLACE_BAG, e->nX, e->nY, ITEM_PLACE_BOX})) {
            m_nStoreItemId = nItem;
            m_bStorePending = 1;
        }
        return 1;
    }
    case 7:
        return ProcessAutoMoney(7);
    case 8:
        ClosePanels();
        SetTownStep(9);
        return 1;
    case 9:
        return UseTravelCharm(10);
    case 10:
        // Falls back to 8 rather than 9, so that open panels are closed before the charm is used
        // again.
        WaitStep(WAIT_LIMIT, 8);
        return 1;
    case 11:
        AnswerQuestion(CHARM_MEDICINE, 12);
        return 1;
    case 12:
        return TalkTo(MEDICINE_SELLER, 13, 9);
    case 13:
        WaitStep(WAIT_LIMIT, 12);
        return 1;
    case 14:
        AnswerQuestion(0, 15);
        return 1;
    case 15: {
        if (!g_pAutoPlayScene->IsShopOpen()) {
            WaitStep(WAIT_LIMIT, 8);
            return 1;
        }
        if (!ServiceReady())
            return 1;
        const int nItem = ai.m_nQuestRoute && m_Set.m_bSellJunk ? GetFilterItem(FILTER_SELL) : 0;
        // The sale is recorded as pending only once the command has gone out. The step stays at
        // 15, so after the sale is settled the next junk item is looked up, until none is left.
        if (nItem > 0 && g_pNetClient->SendClientCmdSell(static_cast<int>(Item[nItem].GetID()))) {
            m_nSellItemId = static_cast<int>(Item[nItem].GetID());
            m_nSellTime = IR_GetCurrentTime();
            m_nSellStage = 0;
            m_nSellMap = CurrentMap();
            m_bSalePending = 1;
            // What the bag's recovery sort reads should the sale go unconfirmed.
            ai.m_nSaleRecoveryPending = 1;
            ai.m_uSaleRecoveryTime = m_nSellTime;
            ai.m_nSaleRecoveryMode = 1;
            return 1;
        }
        SetTownStep(16);
        return 1;
    }
    case 16:
        ProcessAutoMedicine(16, 17);
        return 1;
    case 17:
        ProcessAutoMedicine(17, 18);
        return 1;
    case 18:
        ProcessAutoRepair();
        return 1;
    case 19:
        // The order matters: scrolls are paid for before the remaining money is taken to storage
        // by steps 27 to 32. With no scrolls wanted and no money in the bag, the run leaves for
        // the training or quest map, or ends.
        if (ScrollsWanted()) {
            ClosePanels();
            SetTownStep(20);
        } else if (p->m_ItemList.GetMoney(ITEM_ROOM_BAG) > 0) {
            SetTownStep(27);
        } else {
            SetTownStep(m_Set.m_bGotoTrainMap || GetQuestOutDoor() ? 33 : TOWN_STEP_IDLE);
        }
        return 1;
    case 20:
        return UseTravelCharm(21);
    case 21:
        // Falls back to 19, not 20, so the need for scrolls is judged anew before another charm is
        // used.
        WaitStep(WAIT_LIMIT, 19);
        return 1;
    case 22:
        AnswerQuestion(CHARM_GROCER, 23);
        return 1;
    case 23:
        return TalkTo(0, 24, 20);
    case 24:
        WaitStep(WAIT_LIMIT, 23);
        return 1;
    case 25:
        AnswerQuestion(0, 26);
        return 1;
    case 26:
        ProcessAutoTownPortal();
        return 1;
    case 27:
        ClosePanels();
        SetTownStep(28);
        return 1;
    case 28:
        return UseTravelCharm(29);
    case 29:
        WaitStep(WAIT_LIMIT, 27);
        return 1;
    case 30:
        AnswerQuestion(CHARM_STORAGE, 31);
        return 1;
    case 31:
        return TalkTo(STORAGE_KEEPER, 32, 28);
    case 32:
        return ProcessAutoMoney(32);
    case 33:
        ClosePanels();
        SetTownStep(34);
        return 1;
    case 34:
        return UseTravelCharm(35);
    case 35:
        WaitStep(WAIT_LIMIT, 33);
        return 1;
    case 36:
        return ChooseDestination();
    case 37:
        WaitStep(WAIT_LIMIT, 33);
        return 1;
    case 38:
        AnswerQuestion(PLACES_TRAINING, 39);
        return 1;
    case 39:
        WaitStep(WAIT_LIMIT, 33);
        return 1;
    case 40:
        return ChooseTrainPlace();
    case 41:
        // Through ProcessUseTPSpecial this wait is reached only with no return armed, for example
        // after ResetAutoTownTransactions; an armed return handles step 41 there.
        WaitStep(ARRIVAL_LIMIT, TOWN_STEP_IDLE);
        return 1;
    default:
        SetTownStep(TOWN_STEP_IDLE);
        return 0;
    }
}

// ---- the trace

void KPlayerAIBrain::AutoTownTraceEvent(int nEvent, int a, int b, int c) {
    // Without a player the snapshot keeps its initial values, and the event is still recorded.
    towntrace::Snapshot s;
    if (KPlayer *p = GetPlayer()) {
        KNpc *n = GetNpc();
        KItemList &list = p->m_ItemList;
        s.on = p->m_cAI.m_bActive;
        s.step = p->m_cAI.m_btTownStep;
        s.ticks = p->m_cAI.m_nTownStepTimer;
        s.cash = list.GetMoney(ITEM_ROOM_BAG);
        s.box = list.GetMoney(ITEM_ROOM_BOX);
        s.tradeCash = list.GetMoney(ITEM_ROOM_TRADE);
        s.map = SubWorld ? SubWorld[0].m_SubWorldID : -1;
        // An index inside the window is not enough: the region in that slot must also carry the ID
        // that the NPC holds.
        s.ready = n && SubWorld && SubWorld[0].m_Region && n->m_RegionIndex >= 0 && n->m_RegionIndex < WINDOW_REGIONS &&
                          SubWorld[0].m_Region[n->m_RegionIndex].m_RegionID == n->m_RegionId
                      ? 1
                      : 0;
        // -1 marks a missing NPC, so the trace can tell it from peace, which is 0. The map and the
        // two panel states use -1 in the same way.
        s.fight = n ? n->m_FightMode : -1;
        s.locked = p->GetLockState();
        s.itemLocked = list.IsOperationLocked() ? 1 : 0;
        s.trading = p->CheckTrading() ? 1 : 0;
        s.inventoryReady = AreAutoInventoryReady();
        s.exchange = 0; // this client keeps no exchange state that holds the town services
        s.task83 = p->m_cTask.GetSaveVal(83);
        s.shop = p->m_nBuySellShop;
        s.uiBox = g_pAutoPlayScene ? g_pAutoPlayScene->IsStorageBoxOpen() : -1;
        s.uiShop = g_pAutoPlayScene ? g_pAutoPlayScene->IsShopOpen() : -1;
    }
    m_pTownTrace->Event(s, nEvent, a, b, c);
}
