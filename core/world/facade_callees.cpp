#include "core/world/facade_callees.h"

#include "core/npc/npc.h"
#include "core/player/item_list.h"
#include "core/player/player.h"
#include "core/world/stand_in.h"

namespace callee {

int PlayerTong_ApplyCreateTong(int nCamp, const char *pTongName) {
    return g_StandInCall(0, "KPlayerTong::ApplyCreateTong %d %s", nCamp, pTongName ? pTongName : "");
}
void PlayerTong_ApplyRecruit(int bOn) {
    g_StandInCall(0, "KPlayerTong::ApplyRecruit %d", bOn);
}
void PlayerTong_AcceptMember(uint32_t uServerId, uint32_t uNameId, int bAccept) {
    g_StandInCall(0, "KPlayerTong::AcceptMember %u %u %d", static_cast<unsigned>(uServerId),
                  static_cast<unsigned>(uNameId), bAccept);
}
void PlayerTong_ReplyMember(int nNpcIndex, uint32_t uNameId, int bAccept) {
    g_StandInCall(0, "KPlayerTong::ReplyMember %d %u %d", nNpcIndex, static_cast<unsigned>(uNameId), bAccept);
}
void PlayerTong_ApplySaveMoney(int nAmount) {
    g_StandInCall(0, "KPlayerTong::ApplySaveMoney %d", nAmount);
}
void PlayerTong_ApplyGetMoney(int nAmount) {
    g_StandInCall(0, "KPlayerTong::ApplyGetMoney %d", nAmount);
}
void PlayerTong_ApplyChangeMessage(const char *pText) {
    g_StandInCall(0, "KPlayerTong::ApplyChangeMessage %s", pText ? pText : "");
}
void PlayerTong_ApplyAddTong(uint32_t uServerId) {
    g_StandInCall(0, "KPlayerTong::ApplyAddTong %u", static_cast<unsigned>(uServerId));
}
void PlayerTong_ApplyChangeSexAgname(const char *pTitle, int nSex) {
    g_StandInCall(0, "KPlayerTong::ApplyChangeSexAgname %s %d", pTitle ? pTitle : "", nSex);
}
void PlayerTong_ApplyTongChangeCamp(int nCamp) {
    g_StandInCall(0, "KPlayerTong::ApplyTongChangeCamp %d", nCamp);
}
int PlayerTong_IsInTong() {
    return g_StandInCall(0, "%s", "KPlayerTong::IsInTong");
}
int PlayerTong_GetFigure() {
    return g_StandInCall(0, "%s", "KPlayerTong::GetFigure");
}
int PlayerTong_GetState() {
    return g_StandInCall(0, "%s", "KPlayerTong::GetState");
}
void RequestNewTongListWithCacheRefresh(int nKind, int nPage, int nFlags) {
    g_StandInCall(0, "RequestNewTongListWithCacheRefresh %d %d %d", nKind, nPage, nFlags);
}
int Npc_HasTong(int nNpcIndex) {
    const KNpc &npc = Npc[nNpcIndex];
    return npc.m_TongId != 0 || npc.m_TongName[0] != 0;
}
int Npc_GetTongFigure(int nNpcIndex) {
    return Npc[nNpcIndex].m_TongFigure;
}
void Player_ApplyCreateTeam() {
    g_StandInCall(0, "%s", "KPlayer::ApplyCreateTeam");
}
void Player_ApplyTeamChangeCaptain(uint32_t uServerId) {
    g_StandInCall(0, "KPlayer::ApplyTeamChangeCaptain %u", static_cast<unsigned>(uServerId));
}
void Player_TeamKickMember(uint32_t uServerId) {
    g_StandInCall(0, "KPlayer::TeamKickMember %u", static_cast<unsigned>(uServerId));
}
void Player_LeaveTeam() {
    g_StandInCall(0, "%s", "KPlayer::LeaveTeam");
}
void Player_AcceptTeamMember(uint32_t uServerId) {
    g_StandInCall(0, "KPlayer::AcceptTeamMember %u", static_cast<unsigned>(uServerId));
}
void Player_ApplyTeamPKFollow(int bOn) {
    g_StandInCall(0, "KPlayer::ApplyTeamPKFollow %d", bOn);
}
int PlayerTeam_GetInfo(KUiPlayerTeam *pInfo) {
    return g_StandInCall(0, "KPlayerTeam::GetInfo %s", pInfo ? "record" : "null");
}
void PlayerTeam_DeleteOneFromApplyList(uint32_t uServerId) {
    g_StandInCall(0, "KPlayerTeam::DeleteOneFromApplyList %u", static_cast<unsigned>(uServerId));
}
void PlayerTeam_ReplyInvite(int nId, int bAccept) {
    g_StandInCall(0, "KPlayerTeam::ReplyInvite %d %d", nId, bAccept);
}
int Team_GetMemberInfo(KUiPlayerItem *pList, int nCount) {
    return g_StandInCall(0, "KTeam::GetMemberInfo %s %d", pList ? "record" : "null", nCount);
}
int Team_GetMemberInfo2(KUiPlayerTeamInfo *pList, int nCount) {
    return g_StandInCall(0, "KTeam::GetMemberInfo2 %s %d", pList ? "record" : "null", nCount);
}
void InstantSpecial_PlayUISound(int nSound) {
    g_StandInCall(0, "KInstantSpecial::PlayUISound %d", nSound);
}
void g_PlayEffect(const char *pFile, int bLoop, int nRepeat) {
    g_StandInCall(0, "g_PlayEffect %s %d %d", pFile ? pFile : "", bLoop, nRepeat);
}
int Player_GetLockState() {
    return Player ? Player[CLIENT_PLAYER_INDEX].GetLockState() : 0;
}
int Player_GetEquipExpand() {
    return Player ? Player[CLIENT_PLAYER_INDEX].m_btEquipExpand : 0;
}
void Player_SendTextCmdToServer(int nKind, const char *pText) {
    g_StandInCall(0, "KPlayer::SendTextCmdToServer %d %s", nKind, pText ? pText : "");
}
const char *g_pStandInText = "";

int Player_GetTitleIndex(int nPos) {
    return Player ? Player[CLIENT_PLAYER_INDEX].GetTitleIndex(nPos) : 0;
}
int Player_GetTitleTime(int nTitle) {
    return Player ? Player[CLIENT_PLAYER_INDEX].GetTitleTime(nTitle) : 0;
}
const char *Player_GetTitleName(int nTitle) {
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
const char *MagicDesc_GetDesc(void *pAttrib, int nState) {
    g_StandInCall(0, "KMagicDesc::GetDesc %s %d", pAttrib ? "attrib" : "null", nState);
    return pAttrib ? g_pStandInText : nullptr;
}
int ItemList_GetMoney(int nRoom) {
    return Player ? Player[CLIENT_PLAYER_INDEX].m_ItemList.GetMoney(nRoom) : 0;
}
void Player_OnSelectFromUI(int nChoice, int nFlag, int nUiKind) {
    g_StandInCall(0, "KPlayer::OnSelectFromUI %d %d %d", nChoice, nFlag, nUiKind);
}
int UISelLastSelCount() {
    return g_StandInCall(0, "g_bUISelLastSelCount");
}
void Player_SetLeftSkill(int nSkillId) {
    if (Player)
        Player[CLIENT_PLAYER_INDEX].SetLeftSkill(nSkillId);
}
int Npc_IsWeaponSkill(int, int nSkillId) {
    return KNpc::IsWeaponSkill(nSkillId) ? 1 : 0;
}
int Npc_GetActiveAuraID(int nNpcIndex) {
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
    return g_StandInCall(-1, "KPlayer::GetShopMode");
}
int TextItem_GetCount() {
    return g_StandInCall(0, "KTextItem::GetCount");
}
int TextItem_FindItem(int nItemIndex) {
    return g_StandInCall(-1, "KTextItem::FindItem %d", nItemIndex);
}
void Player_UseItem(int nIndex, int nPlace, int nX, int nY, int nSecond) {
    if (Player)
        Player[CLIENT_PLAYER_INDEX].UseItem(nIndex, KPlayer::UseItemPos{nPlace, nX, nY, nSecond});
}
int ItemList_FindSameItem(int nIndex, int &nX, int &nY) {
    int nFound = 0;
    nX = nY = 0;
    if (!Player || !Player[CLIENT_PLAYER_INDEX].m_ItemList.FindSameItem(nIndex, &nFound, &nX, &nY))
        return 0;
    return nFound;
}
void Npc_ClientDoSit(int nNpcIndex) {
    g_StandInCall(0, "KNpc::ClientDoSit %d", nNpcIndex);
}
void ItemList_ExchangeMoney(int nSrcRoom, int nDesRoom, int nMoney) {
    if (Player)
        Player[CLIENT_PLAYER_INDEX].m_ItemList.ExchangeMoney(nSrcRoom, nDesRoom, nMoney);
}
int ItemList_StartInventorySort(int nMode, int nFlag) {
    return Player && Player[CLIENT_PLAYER_INDEX].m_ItemList.StartInventorySort(nMode, nFlag) ? 1 : 0;
}

} // namespace callee
