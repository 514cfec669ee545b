#pragma once

// Calls the server's world and NPC messages make into parts of the core that are still being
// built. Each is a free function over the record it acts on; its body reports through
// stand_in.h until the real member lands, then the caller switches to the member.

class KNpc;
class KPlayer;

// KNpc::ModifyMissleStatus: the NPC's missiles of that kind within the radius vanish.
void g_NpcModifyMissleStatus(KNpc &npc, int nKind, int nRadius);
// KPlayer::SetDefaultImmedSkill: left and right skills back to the weapon's physical skill.
void g_PlayerSetDefaultImmedSkill(KPlayer &player);
// KPlayerPK::Init and KPlayerPK::SetNormalPkState on the player's PK state.
void g_PlayerPKInit(KPlayer &player);
void g_PlayerPKSetNormalPkState(KPlayer &player, int nMode, int bSend);
// The player's task-reload request flag: its per-frame step raises the task reload.
void g_PlayerRequestTaskReload(KPlayer &player);
// The scene place's refresh flag: the own NPC was placed by the server.
void g_ScenePlaceRaiseRefresh();
