#include "core/player/player.h"

#include "core/world/stand_in.h"

KPlayer *Player = nullptr;

void KPlayer::Active() {
    g_StandInCall(0, "KPlayer::Active");
}

void KPlayer::Release() {
    g_StandInCall(0, "KPlayer::Release");
}

bool KPlayer::CheckTrading() {
    return g_StandInCall(0, "KPlayer::CheckTrading") != 0;
}

void KPlayer::CheckObject(int nObject) {
    g_StandInCall(0, "KPlayer::CheckObject %d", nObject);
}

void KPlayer::Walk(int nDir, int nSpeed) {
    g_StandInCall(0, "KPlayer::Walk %d %d", nDir, nSpeed);
}

void KPlayer::StopAutoPath(const char *pReason) {
    g_StandInCall(0, "KPlayer::StopAutoPath %s", pReason ? pReason : "");
}

int KPlayer::FindSelectNpc(int nX, int nY, int nRelation) {
    m_nSelectedNpc = g_StandInCall(m_nSelectedNpc, "KPlayer::FindSelectNpc %d %d %d", nX, nY, nRelation);
    return 0;
}

int KPlayer::FindSelectObject(int nX, int nY) {
    m_nSelectedObject = g_StandInCall(m_nSelectedObject, "KPlayer::FindSelectObject %d %d", nX, nY);
    return m_nSelectedObject;
}

void KPlayer::TradeApplyStart(int nNpcIndex, int nFlag) {
    g_StandInCall(0, "KPlayer::TradeApplyStart %d %d", nNpcIndex, nFlag);
}

void KPlayer::TeamInviteAdd(unsigned int uServerId) {
    g_StandInCall(0, "KPlayer::TeamInviteAdd %u", uServerId);
}

void KPlayer::ApplyAddTeam(int nNpcIndex) {
    g_StandInCall(0, "KPlayer::ApplyAddTeam %d", nNpcIndex);
}

int KPlayer::ThrowAwayItem(int nIndex) {
    return g_StandInCall(0, "KPlayer::ThrowAwayItem %d", nIndex);
}

void KPlayer::GetFaction(char *pBuffer) {
    if (pBuffer)
        pBuffer[0] = 0;
    g_StandInCall(0, "KPlayer::GetFaction");
}

int KPlayer::GetFactionNo() {
    return g_StandInCall(-1, "KPlayer::GetFactionNo");
}

void KPlayer::UpdateWeaponSkill() {
    g_StandInCall(0, "KPlayer::UpdateWeaponSkill");
}

void KPlayer::SetPlayerAttribute() {
    g_StandInCall(0, "KPlayer::SetPlayerAttribute");
}

void KPlayer::SetNpcDamageAttrib() {
    g_StandInCall(0, "KPlayer::SetNpcDamageAttrib");
}

bool KPlayer::IsTitleExist(int nTitle) {
    return g_StandInCall(0, "KPlayer::IsTitleExist %d", nTitle) != 0;
}
