#include "core/world/world_msg_stand_ins.h"

#include "core/npc/npc.h"
#include "core/player/player.h"
#include "core/world/stand_in.h"

void g_NpcModifyMissleStatus(KNpc &npc, int nKind, int nRadius) {
    g_StandInCall(0, "KNpc::ModifyMissleStatus %d %d %d", npc.m_Index, nKind, nRadius);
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
