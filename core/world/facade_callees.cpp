/*
 * Forwards plain function calls to the own player's record, the NPC table and several global
 * holders, and reduces their answers to simple types. Calls on the player go through
 * Player[CLIENT_PLAYER_INDEX], reached by Me() or directly, after a null test on the Player array;
 * without it they do nothing or give a neutral answer. Calls on global objects such as g_cTextItem
 * or BuySell go straight to the object and do not depend on the player. The functions keep no
 * state of their own, so each answer reflects the records at the moment of the call.
 */
#include "core/world/facade_callees.h"

#include "core/npc/magic_desc.h"
#include "core/npc/npc.h"
#include "core/npc/npc_set.h"
#include "core/player/auction_item.h"
#include "core/player/buy_sell.h"
#include "core/player/equip_item.h"
#include "core/player/item.h"
#include "core/player/item_list.h"
#include "core/player/meridian.h"
#include "core/player/player.h"
#include "core/player/script_action.h"
#include "core/player/store_item.h"
#include "core/player/text_item.h"
#include "core/world/sound.h"

namespace callee {

// The guild, team and script-action callees reach the own player's records.
namespace {
// The array is looked up on each call and no pointer is kept, so an array that is set or replaced
// between calls is seen at once.
KPlayer *Me() {
    return Player ? &Player[CLIENT_PLAYER_INDEX] : nullptr;
}
} // namespace
// An answer of 0 can mean that there are no player records or that ApplyCreateTong itself gave 0;
// the caller can't tell the two apart.
int PlayerTong_ApplyCreateTong(int nCamp, const char *pTongName) {
    KPlayer *p = Me();
    return p ? p->m_cTong.ApplyCreateTong(nCamp, pTongName) : 0;
}
void PlayerTong_ApplyRecruit(int bOn) {
    if (KPlayer *p = Me())
        p->m_cTong.ApplyRecruit(bOn);
}
void PlayerTong_AcceptMember(uint32_t uServerId, uint32_t uNameId, int bAccept) {
    // The id changes from unsigned to int here, so one above 0x7FFFFFFF arrives in AcceptMember as
    // a negative number.
    if (KPlayer *p = Me())
        p->m_cTong.AcceptMember(static_cast<int>(uServerId), uNameId, bAccept);
}
void PlayerTong_ReplyMember(int nNpcIndex, uint32_t uNameId, int bAccept) {
    if (KPlayer *p = Me())
        p->m_cTong.ReplyMember(nNpcIndex, uNameId, bAccept);
}
void PlayerTong_ApplySaveMoney(int nAmount) {
    if (KPlayer *p = Me())
        p->m_cTong.ApplySaveMoney(nAmount);
}
void PlayerTong_ApplyGetMoney(int nAmount) {
    if (KPlayer *p = Me())
        p->m_cTong.ApplyGetMoney(nAmount);
}
void PlayerTong_ApplyChangeMessage(const char *pText) {
    if (KPlayer *p = Me())
        p->m_cTong.ApplyChangeMessage(pText);
}
void PlayerTong_ApplyAddTong(uint32_t uServerId) {
    if (KPlayer *p = Me())
        p->m_cTong.ApplyAddTong(uServerId);
}
void PlayerTong_ApplyChangeSexAgname(const char *pTitle, int nSex) {
    if (KPlayer *p = Me())
        p->m_cTong.ApplyChangeSexAgname(pTitle, nSex);
}
void PlayerTong_ApplyTongChangeCamp(int nCamp) {
    if (KPlayer *p = Me())
        p->m_cTong.ApplyTongChangeCamp(nCamp);
}
int PlayerTong_IsInTong() {
    KPlayer *p = Me();
    return p ? p->m_cTong.IsInTong() : 0;
}
int PlayerTong_GetFigure() {
    KPlayer *p = Me();
    return p ? p->m_cTong.GetFigure() : 0;
}
int PlayerTong_GetState() {
    // The first of the guild values, which the self info and the guild state changes store.
    KPlayer *p = Me();
    return p ? p->m_cTong.m_nValue[0] : 0;
}
// The leading :: in the body picks the global function. Without it the name would resolve to this
// wrapper, which would call itself without end.
void RequestNewTongListWithCacheRefresh(int nKind, int nPage, int nFlags) {
    ::RequestNewTongListWithCacheRefresh(nKind, nPage, nFlags);
}
int Npc_HasTong(int nNpcIndex) {
    const KNpc &npc = Npc[nNpcIndex];
    // Either mark is enough: an NPC with a guild name but a guild id of 0 still counts as a
    // member.
    return npc.m_TongId != 0 || npc.m_TongName[0] != 0;
}
int Npc_GetTongFigure(int nNpcIndex) {
    return Npc[nNpcIndex].m_TongFigure;
}
void Player_ApplyCreateTeam() {
    if (KPlayer *p = Me())
        p->ApplyCreateTeam();
}
void Player_ApplyTeamChangeCaptain(uint32_t uServerId) {
    if (KPlayer *p = Me())
        p->ApplyTeamChangeCaptain(uServerId);
}
void Player_TeamKickMember(uint32_t uServerId) {
    if (KPlayer *p = Me())
        p->TeamKickMember(uServerId);
}
void Player_LeaveTeam() {
    if (KPlayer *p = Me())
        p->LeaveTeam();
}
void Player_AcceptTeamMember(uint32_t uServerId) {
    if (KPlayer *p = Me())
        p->AcceptTeamMember(uServerId);
}
void Player_ApplyTeamPKFollow(int bOn) {
    if (KPlayer *p = Me())
        p->ApplyTeamPKFollow(bOn);
}
int PlayerTeam_GetInfo(KUiPlayerTeam *pInfo) {
    KPlayer *p = Me();
    return p ? p->m_cTeam.GetInfo(pInfo) : 0;
}
void PlayerTeam_DeleteOneFromApplyList(uint32_t uServerId) {
    if (KPlayer *p = Me())
        p->m_cTeam.DeleteOneFromApplyList(uServerId);
}
void PlayerTeam_ReplyInvite(int nId, int bAccept) {
    if (KPlayer *p = Me())
        p->m_cTeam.ReplyInvite(nId, bAccept);
}
int Team_GetMemberInfo(KUiPlayerItem *pList, int nCount) {
    // The members come from the shared record g_Team[0], while PlayerTeam_GetInfo asks the own
    // player's m_cTeam. This call therefore works without the Player array.
    return g_Team[0].GetMemberInfo(pList, nCount);
}
int Team_GetMemberInfo2(KUiPlayerTeamInfo *pList, int nCount) {
    return g_Team[0].GetMemberInfo2(pList, nCount);
}
void InstantSpecial_PlayUISound(int nSound) {
    NpcSet.m_InstantSpecial.PlayUISound(nSound);
}
void g_PlayEffect(const char *pFile, int bLoop, int nRepeat) {
    // A null file name plays nothing. Both numbers shrink to yes or no, so nRepeat = 5 has the
    // same effect as nRepeat = 1.
    if (pFile)
        ::g_PlayEffect(pFile, bLoop != 0, nRepeat != 0);
}
int Player_GetLockState() {
    return Player ? Player[CLIENT_PLAYER_INDEX].GetLockState() : 0;
}
int Player_GetEquipExpand() {
    return Player ? Player[CLIENT_PLAYER_INDEX].m_btEquipExpand : 0;
}
void Player_SendTextCmdToServer(int nKind, const char *pText) {
    if (KPlayer *p = Me())
        p->SendTextCmdToServer(nKind, pText);
}
int Player_GetTitleIndex(int nPos) {
    return Player ? Player[CLIENT_PLAYER_INDEX].GetTitleIndex(nPos) : 0;
}
int Player_GetTitleTime(int nTitle) {
    return Player ? Player[CLIENT_PLAYER_INDEX].GetTitleTime(nTitle) : 0;
}
const char *Player_GetTitleName(int nTitle) {
    // The fallback is an empty string and not null, so that path still gives the caller readable
    // text.
    return Player ? Player[CLIENT_PLAYER_INDEX].GetTitleName(nTitle).m_szName : "";
}
int Player_GetActiveTitle() {
    return Player ? Player[CLIENT_PLAYER_INDEX].GetActiveTitle() : 0;
}
int Player_GetTempTitle() {
    return Player ? Player[CLIENT_PLAYER_INDEX].m_nTempTitle : 0;
}
int Player_GetMenuState() {
    return Player ? Player[CLIENT_PLAYER_INDEX].m_cMenuState.m_nState : 0;
}
int Player_GetExpandBox() {
    return Player ? Player[CLIENT_PLAYER_INDEX].m_btExpandBox : 0;
}
const char *MagicDesc_GetDesc(const void *pAttrib, int nState) {
    return g_MagicDesc.GetDesc(pAttrib, nState);
}
int ItemList_GetMoney(int nRoom) {
    return Player ? Player[CLIENT_PLAYER_INDEX].m_ItemList.GetMoney(nRoom) : 0;
}
void Player_OnSelectFromUI(int nChoice, int nFlag, int nUiKind) {
    KPlayer *p = Me();
    if (!p)
        return;
    // The braces zero the record, so a field not set below goes out as 0. The record lives on the
    // stack, and its address is valid only while OnSelectFromUI runs.
    PLAYER_SELECTUI_COMMAND cmd{};
    cmd.nSelectIndex = nChoice;
    cmd.nSelectUi = nFlag;
    p->OnSelectFromUI(&cmd, nUiKind);
}
int UISelLastSelCount() {
    return g_bUISelLastSelCount;
}
void Player_SetLeftSkill(int nSkillId) {
    if (Player)
        Player[CLIENT_PLAYER_INDEX].SetLeftSkill(nSkillId);
}
// The NPC index is left unnamed because the answer depends on the skill alone.
int Npc_IsWeaponSkill(int, int nSkillId) {
    return KNpc::IsWeaponSkill(nSkillId) ? 1 : 0;
}
int Npc_GetActiveAuraID(int nNpcIndex) {
    // Index 0 is refused along with those out of range, so a caller may pass 0 for "no NPC" and
    // get aura 0. Npc_SetAuraSkill and Npc_ClientDoSit apply the same range.
    return Npc && nNpcIndex > 0 && nNpcIndex < MAX_NPC ? Npc[nNpcIndex].m_AuraSkill : 0;
}
void Npc_SetAuraSkill(int nNpcIndex, int nSkillId, int nFlag) {
    if (Npc && nNpcIndex > 0 && nNpcIndex < MAX_NPC)
        Npc[nNpcIndex].SetAuraSkill(nSkillId, nFlag);
}
int ItemList_GetWeaponType() {
    return Player ? Player[CLIENT_PLAYER_INDEX].m_ItemList.GetWeaponType() : -1;
}
int ItemList_GetWeaponParticular() {
    return Player ? Player[CLIENT_PLAYER_INDEX].m_ItemList.GetWeaponParticular() : -1;
}
void PlayerPK_ApplySetNormalPkState(uint8_t byState) {
    if (Player)
        Player[CLIENT_PLAYER_INDEX].m_cPK.ApplySetNormalPkState(byState);
}
void PlayerPK_ApplyEnmityPK(uint32_t uServerId) {
    if (Player)
        Player[CLIENT_PLAYER_INDEX].m_cPK.ApplyEnmityPK(uServerId);
}
int Player_GetShopMode() {
    // The trading mode of the open shop record; -1 for the text-item currency shop.
    KPlayer *p = Me();
    // Missing player records share the value -1 with the currency shop, so -1 alone does not prove
    // that such a shop is open.
    return p ? p->m_nBuySellWord : -1;
}
int TextItem_GetCount() {
    return g_cTextItem.GetCount();
}
int TextItem_FindItem(int nItemIndex) {
    return g_cTextItem.FindItem(nItemIndex);
}
void Player_UseItem(int nIndex, int nPlace, int nX, int nY, int nSecond) {
    // The braces fill UseItemPos by position, so the order place, x, y, second place has to match
    // the order of its fields.
    if (Player)
        Player[CLIENT_PLAYER_INDEX].UseItem(nIndex, KPlayer::UseItemPos{nPlace, nX, nY, nSecond});
}
int ItemList_FindSameItem(int nIndex, int &nX, int &nY) {
    int nFound = 0;
    // The outputs are cleared before the player test, so the caller gets the cell 0, 0 even when
    // no search takes place.
    nX = nY = 0;
    // The return value of FindSameItem decides, not nFound: an index written by a search that
    // reports failure is dropped.
    if (!Player || !Player[CLIENT_PLAYER_INDEX].m_ItemList.FindSameItem(nIndex, &nFound, &nX, &nY))
        return 0;
    return nFound;
}
void Npc_ClientDoSit(int nNpcIndex) {
    if (Npc && nNpcIndex > 0 && nNpcIndex < MAX_NPC)
        Npc[nNpcIndex].ClientDoSit();
}
void ItemList_ExchangeMoney(int nSrcRoom, int nDesRoom, int nMoney) {
    if (Player)
        Player[CLIENT_PLAYER_INDEX].m_ItemList.ExchangeMoney(nSrcRoom, nDesRoom, nMoney);
}
int ItemList_StartInventorySort(int nMode, int nFlag) {
    // The call is reached only when Player is set, since && stops at a null array. A 0 covers both
    // that case and a sort that did not start.
    return Player && Player[CLIENT_PLAYER_INDEX].m_ItemList.StartInventorySort(nMode, nFlag) ? 1 : 0;
}

void Player_ApplyAddSkillLevel(int nSkillId, int nPoints) {
    if (KPlayer *p = Me())
        p->ApplyAddSkillLevel(nSkillId, nPoints);
}
void Player_ApplyAddBaseAttribute(int nAttribute, int nPoints) {
    if (KPlayer *p = Me())
        p->ApplyAddBaseAttribute(nAttribute, nPoints);
}
void Trade_ReplyInvite(int nNpcIndex, int bAccept, int nKind) {
    if (KPlayer *p = Me())
        p->m_cTrade.ReplyInvite(nNpcIndex, bAccept, nKind);
}
void Player_TradeMoveMoney(int nMoney) {
    if (KPlayer *p = Me())
        p->TradeMoveMoney(nMoney);
}
void Player_TradeApplyLock() {
    if (KPlayer *p = Me())
        p->TradeApplyLock();
}
void Player_TradeDecision(int nDecision, int nValue) {
    if (KPlayer *p = Me())
        p->TradeDecision(nDecision, nValue);
}
// Each number picks one trade field and reduces it to 1 or 0, so a field holding 2 still answers
// 1. A number outside 1..4 answers 0, the same as a state that does not hold. The trade query of
// GetGameData handles 0 itself through the menu state and passes on only 1..4.
int Trade_GetState(int nWhich) {
    KPlayer *p = Me();
    if (!p)
        return 0;
    const KTrade &t = p->m_cTrade;
    switch (nWhich) {
    case 1:
        return t.m_nTradeLock ? 1 : 0;
    case 2:
        return t.m_nTradeState ? 1 : 0;
    case 3:
        return t.m_nTradeDestLock ? 1 : 0;
    case 4:
        return t.m_nTradeDestState ? 1 : 0;
    default:
        return 0;
    }
}
void EquipItem_ApplyViewEquip(const char *pName) {
    g_cEquipItem.ApplyViewEquip(pName);
}
int EquipItem_GetItem(int nSlot) {
    return g_cEquipItem.GetSlot(nSlot);
}
void StoreItem_ApplyViewStore(int nNpcIndex) {
    g_cStoreItem.ApplyViewStore(nNpcIndex);
}
void StoreItem_DeleteAll() {
    g_cStoreItem.Clear();
}
int StoreItem_GetItem(int nPage, int nCell) {
    // Both ranges are needed before the two numbers are merged. With five pages, page 5 of cell 0
    // would give index 5, which really belongs to page 0 of cell 1.
    if (nPage < 0 || nPage >= STORE_PAGES || nCell < 0 || nCell >= STORE_PAGE_CELLS)
        return 0;
    // The stall list is ordered by cell first and page second, so neighbouring indices are the
    // same cell on successive pages. With five pages, page 2 and cell 3 give 3 * 5 + 2 = 17.
    return g_cStoreItem.GetCell(nCell * STORE_PAGES + nPage);
}
uint32_t StoreItem_GetOwnerId() {
    return g_cStoreItem.GetOwner();
}
void TextItem_Clear() {
    g_cTextItem.Clear();
}
int TextItem_GetItem(int nEntry) {
    return g_cTextItem.GetItem(nEntry);
}
void AuctionItem_Clear() {
    g_cAuctionItem.Clear();
}
int BuySell_GetHeight() {
    return BuySell.GetShopCount();
}
int BuySell_GetWidth() {
    return BuySell.GetSlotCount();
}
int BuySell_GetItemIndex(int nRow, int nColumn) {
    return BuySell.GetItemIndex(nRow, nColumn);
}
// Takes a goods index and not a row and column: BuySell_GetItemIndex gives that index first, and
// its negative "none" has to be sorted out in between, as the shop goods query of GetGameData
// does.
const KItem *BuySell_GetItem(int nGoods) {
    return BuySell.GetItem(nGoods);
}
void Meridian_GetMeridianMap(void *pMap, int nMeridian) {
    // The cast checks nothing, so pMap must really point to a KMERIDIANMAP. The void pointer
    // spares users of the header that type.
    MERIDIANSET.GETMERIDIANMAP(static_cast<KMERIDIANMAP *>(pMap), nMeridian);
}
void Player_GetEchoDamage(int nWhich, int &nFirst, int &nSecond) {
    // The outputs are cleared first, so they hold 0 and not leftovers when there is no player.
    nFirst = nSecond = 0;
    if (!Player)
        return;
    KPlayer &me = Player[CLIENT_PLAYER_INDEX];
    // Any nWhich other than 0 means the right skill.
    me.GetEchoDamage(nWhich == 0 ? me.m_nLeftSkill : me.m_nRightSkill, &nFirst, &nSecond);
}
int PlayerPK_GetPKValue() {
    return Player ? Player[CLIENT_PLAYER_INDEX].m_cPK.GetPKValue() : 0;
}
int NpcSet_GetHorseMode() {
    // This value decides which base attributes of a horse that is worn but not ridden count in the
    // speeds of the role sheet; see WalkingHorseCounts.
    return NpcSet.m_nItemDescMode;
}

} // namespace callee
