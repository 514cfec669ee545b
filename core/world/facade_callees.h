#pragma once

#include <cstdint>

class KItem;
struct KUiPlayerItem;
struct KUiPlayerTeam;
struct KUiPlayerTeamInfo;

// The calls the facade's numbered operations make into the player's records, the NPCs, the
// item holders, the shop table and the sound. Each is named after the member it calls; without
// the player records they do nothing and answer 0 (or the stated "none" value).
namespace callee {

// KPlayerTong of the own player.
int PlayerTong_ApplyCreateTong(int nCamp, const char *pTongName);
void PlayerTong_ApplyRecruit(int bOn);
void PlayerTong_AcceptMember(uint32_t uServerId, uint32_t uNameId, int bAccept);
void PlayerTong_ReplyMember(int nNpcIndex, uint32_t uNameId, int bAccept);
void PlayerTong_ApplySaveMoney(int nAmount);
void PlayerTong_ApplyGetMoney(int nAmount);
void PlayerTong_ApplyChangeMessage(const char *pText);
void PlayerTong_ApplyAddTong(uint32_t uServerId);
void PlayerTong_ApplyChangeSexAgname(const char *pTitle, int nSex);
void PlayerTong_ApplyTongChangeCamp(int nCamp);
// The own guild record: belongs to a guild, its figure byte, its state value (the first guild value).
int PlayerTong_IsInTong();
int PlayerTong_GetFigure();
int PlayerTong_GetState();
void RequestNewTongListWithCacheRefresh(int nKind, int nPage, int nFlags);

// KNpc's guild fields (m_TongId, m_TongName, m_TongFigure) of the NPC at nNpcIndex 1..1023
// (read from the NPC record itself).
int Npc_HasTong(int nNpcIndex);
int Npc_GetTongFigure(int nNpcIndex);

// KPlayer's team requests, KPlayerTeam of the own player and the first team record g_Team[0].
void Player_ApplyCreateTeam();
void Player_ApplyTeamChangeCaptain(uint32_t uServerId);
void Player_TeamKickMember(uint32_t uServerId);
void Player_LeaveTeam();
void Player_AcceptTeamMember(uint32_t uServerId);
void Player_ApplyTeamPKFollow(int bOn);
int PlayerTeam_GetInfo(KUiPlayerTeam *pInfo);
void PlayerTeam_DeleteOneFromApplyList(uint32_t uServerId);
void PlayerTeam_ReplyInvite(int nId, int bAccept);
int Team_GetMemberInfo(KUiPlayerItem *pList, int nCount);
int Team_GetMemberInfo2(KUiPlayerTeamInfo *pList, int nCount);

// KInstantSpecial::PlayUISound of the NPC set; g_PlayEffect of the sound effects.
void InstantSpecial_PlayUISound(int nSound);
void g_PlayEffect(const char *pFile, int bLoop, int nRepeat);
// KPlayer of the own player: the item lock, the bag expansion (extra rows), a text command.
int Player_GetLockState();
int Player_GetEquipExpand();
void Player_SendTextCmdToServer(int nKind, const char *pText);
// KPlayer's titles: list position 0..19, remaining time, name, the active title, the
// temporary title (0 none).
int Player_GetTitleIndex(int nPos);
int Player_GetTitleTime(int nTitle);
const char *Player_GetTitleName(int nTitle);
int Player_GetActiveTitle();
int Player_GetTempTitle();
// The own player's menu state (2 may trade, 3 trading).
int Player_GetMenuState();
// KPlayer's store-box expansion (extra pages).
int Player_GetExpandBox();
// KMagicDesc::GetDesc of g_MagicDesc: the description line of one attribute record.
const char *MagicDesc_GetDesc(const void *pAttrib, int nState);
// KItemList of the own player: the money of a room (0 bag, 1 store box).
int ItemList_GetMoney(int nRoom);
// KPlayer::OnSelectFromUI and g_bUISelLastSelCount of the script actions.
void Player_OnSelectFromUI(int nChoice, int nFlag, int nUiKind);
int UISelLastSelCount();
// KPlayer::SetLeftSkill; KNpc::IsWeaponSkill, the NPC's current aura and KNpc::SetAuraSkill.
void Player_SetLeftSkill(int nSkillId);
int Npc_IsWeaponSkill(int nNpcIndex, int nSkillId);
int Npc_GetActiveAuraID(int nNpcIndex);
void Npc_SetAuraSkill(int nNpcIndex, int nSkillId, int nFlag);
// KItemList of the own player: the held weapon's detail type and particular type (-1 none).
int ItemList_GetWeaponType();
int ItemList_GetWeaponParticular();
// KPlayerPK of the own player.
void PlayerPK_ApplySetNormalPkState(uint8_t byState);
void PlayerPK_ApplyEnmityPK(uint32_t uServerId);
// The own player's shop-mode value (the open shop's trading mode; -1 the currency shop) and the
// text-item list g_cTextItem: its count and the position of an item index in it (-1 when absent).
int Player_GetShopMode();
int TextItem_GetCount();
int TextItem_FindItem(int nItemIndex);
// KPlayer::UseItem with the position {place, x, y, second place}.
void Player_UseItem(int nIndex, int nPlace, int nX, int nY, int nSecond);
// KItemList::FindSameItem: a bag item of the same kind as item nIndex, its index (0 none)
// and its cell (0, 0 when none).
int ItemList_FindSameItem(int nIndex, int &nX, int &nY);
// KNpc::ClientDoSit of the own NPC.
void Npc_ClientDoSit(int nNpcIndex);
// KItemList::ExchangeMoney of the own player between rooms (0 bag, 1 store box).
void ItemList_ExchangeMoney(int nSrcRoom, int nDesRoom, int nMoney);
// KItemList::StartInventorySort of the own player.
int ItemList_StartInventorySort(int nMode, int nFlag);

// The player's attribute, skill and trade requests and the trade record (players' state).
void Player_ApplyAddSkillLevel(int nSkillId, int nPoints);
void Player_ApplyAddBaseAttribute(int nAttribute, int nPoints);
void Trade_ReplyInvite(int nNpcIndex, int bAccept, int nKind);
void Player_TradeMoveMoney(int nMoney);
void Player_TradeApplyLock();
void Player_TradeDecision(int nDecision, int nValue);
// The trade record: 1 own offer locked, 2 own decision made, 3 partner's offer locked,
// 4 partner's decision made; 1 when it holds.
int Trade_GetState(int nWhich);
// The holders: viewed equipment g_cEquipItem (slot 0..17), viewed stall g_cStoreItem (page 0..4,
// cell 0..35; the stall owner's server id), the text-item list g_cTextItem (entry i) and the
// market g_cAuctionItem. The item getters give an item pool index, 0 for none.
void EquipItem_ApplyViewEquip(const char *pName);
int EquipItem_GetItem(int nSlot);
void StoreItem_ApplyViewStore(int nNpcIndex);
void StoreItem_DeleteAll();
int StoreItem_GetItem(int nPage, int nCell);
uint32_t StoreItem_GetOwnerId();
void TextItem_Clear();
int TextItem_GetItem(int nEntry);
void AuctionItem_Clear();
// The NPC shop table BuySell: its rows (shops) and columns (slots), the goods index of a row and
// column (negative none) and the goods item of a goods index (the table's own item, null none).
int BuySell_GetHeight();
int BuySell_GetWidth();
int BuySell_GetItemIndex(int nRow, int nColumn);
const KItem *BuySell_GetItem(int nGoods);
// KMERIDIAN::GETMERIDIANMAP on MERIDIANSET.
void Meridian_GetMeridianMap(void *pMap, int nMeridian);
// KPlayer::GetEchoDamage of the left (0) or right (1) skill: its first and second outputs.
void Player_GetEchoDamage(int nWhich, int &nFirst, int &nSecond);
// KPlayerPK's PK value.
int PlayerPK_GetPKValue();
// The NPC set's horse-attribute mode (the item-description mode of the first player sync).
int NpcSet_GetHorseMode();

} // namespace callee
