#include "core/world/world_msg_stand_ins.h"

#include "core/npc/npc.h"
#include "core/player/player.h"
#include "core/world/stand_in.h"

void g_NpcSetMenuState(KNpc &npc, int nState) {
    g_StandInCall(0, "KNpc::SetMenuState %d %d", npc.m_Index, nState);
}

void g_NpcSwitchRideHorse(KNpc &npc, int bRide) {
    g_StandInCall(0, "KNpc::SwitchRideHorse %d %d", npc.m_Index, bRide);
}

void g_NpcDoRunAttackMany(KNpc &npc) {
    g_StandInCall(0, "KNpc::DoRunAttackMany %d", npc.m_Index);
}

void g_NpcModifyMissleStatus(KNpc &npc, int nKind, int nRadius) {
    g_StandInCall(0, "KNpc::ModifyMissleStatus %d %d %d", npc.m_Index, nKind, nRadius);
}

void g_NpcResSetSleepState(KNpc &npc, int nSleep) {
    g_StandInCall(0, "KNpcRes::SetSleepState %d %d", npc.m_Index, nSleep);
}

void g_NpcResSetHorse(KNpc &npc, int nHorseRow) {
    g_StandInCall(0, "KNpcRes::SetHorse %d %d", npc.m_Index, nHorseRow);
}

void g_NpcResSetRideHorse(KNpc &npc, int bRide) {
    g_StandInCall(0, "KNpcRes::SetRideHorse %d %d", npc.m_Index, bRide);
}

void g_NpcResSetArmor(KNpc &npc, int nArmorRow, int nThird, int nVariant) {
    g_StandInCall(0, "KNpcRes::SetArmor %d %d %d %d", npc.m_Index, nArmorRow, nThird, nVariant);
}

void g_NpcResSetHelm(KNpc &npc, int nHelmRow, int nVariant) {
    g_StandInCall(0, "KNpcRes::SetHelm %d %d %d", npc.m_Index, nHelmRow, nVariant);
}

void g_PlayerSetDefaultImmedSkill(KPlayer &player) {
    g_StandInCall(0, "KPlayer::SetDefaultImmedSkill %d", player.m_nPlayerIndex);
}

void g_PlayerPKInit(KPlayer &player) {
    player.m_cPK.m_nNormalPKState = 0;
    g_StandInCall(0, "KPlayerPK::Init %d", player.m_nPlayerIndex);
}

void g_PlayerPKSetNormalPkState(KPlayer &player, int nMode, int bSend) {
    player.m_cPK.m_nNormalPKState = nMode;
    g_StandInCall(0, "KPlayerPK::SetNormalPkState %d %d", nMode, bSend);
}

void g_PlayerRequestTaskReload(KPlayer &player) {
    g_StandInCall(0, "KPlayer::RequestTaskReload %d", player.m_nPlayerIndex);
}

void g_ScenePlaceRaiseRefresh() {
    g_StandInCall(0, "KScenePlace::RaiseRefresh");
}
