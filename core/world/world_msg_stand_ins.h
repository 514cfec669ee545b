#pragma once

// Calls the server's world and NPC messages make into parts of the core that are still being
// built. Each is a free function over the record it acts on; its body reports through
// stand_in.h until the real member lands, then the caller switches to the member.

class KNpc;
class KPlayer;

// KNpc::SetMenuState.
void g_NpcSetMenuState(KNpc &npc, int nState);
// KNpc::SwitchRideHorse: the own NPC mounts or dismounts with the horse item's attributes.
void g_NpcSwitchRideHorse(KNpc &npc, int bRide);
// KNpc::DoRunAttackMany: the doing state that hits the run-attack targets in turn.
void g_NpcDoRunAttackMany(KNpc &npc);
// KNpc::ModifyMissleStatus: the NPC's missiles of that kind within the radius vanish.
void g_NpcModifyMissleStatus(KNpc &npc, int nKind, int nRadius);
// KNpcRes::SetSleepState, SetHorse, SetRideHorse, SetArmor and SetHelm on the NPC's sprites.
void g_NpcResSetSleepState(KNpc &npc, int nSleep);
void g_NpcResSetHorse(KNpc &npc, int nHorseRow);
void g_NpcResSetRideHorse(KNpc &npc, int bRide);
void g_NpcResSetArmor(KNpc &npc, int nArmorRow, int nThird, int nVariant);
void g_NpcResSetHelm(KNpc &npc, int nHelmRow, int nVariant);
// KPlayer::SetDefaultImmedSkill: left and right skills back to the weapon's physical skill.
void g_PlayerSetDefaultImmedSkill(KPlayer &player);
// KPlayerPK::Init and KPlayerPK::SetNormalPkState on the player's PK state.
void g_PlayerPKInit(KPlayer &player);
void g_PlayerPKSetNormalPkState(KPlayer &player, int nMode, int bSend);
// The player's task-reload request flag: its per-frame step raises the task reload.
void g_PlayerRequestTaskReload(KPlayer &player);
// The scene place's refresh flag: the own NPC was placed by the server.
void g_ScenePlaceRaiseRefresh();
