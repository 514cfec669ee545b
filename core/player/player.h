#pragma once

#include "core/player/item_list.h"
#include "core/player/player_task.h"
#include "core/world/index_node.h"

enum {
    MAX_PLAYER = 2,
    CLIENT_PLAYER_INDEX = 1, // the client's own player; element 0 is never played
};

// The client's player. Minimal for now: the fields and calls of the core facade; the
// player subsystem grows the record in place.
class KPlayer {
public:
    int m_nLeftSkill = 0;
    int m_nRightSkill = 0;
    int m_nSelectedNpc = 0;
    int m_nSelectedObject = 0;
    int m_RunStatus = 1; // 1 joystick moves run
    // World frame after which the position was last reported; 0 none.
    unsigned int m_nPendingReportFrame = 0;
    int m_nIndex = 0; // the player's NPC in Npc; valid 1..1023
    KItemList m_ItemList;
    // Game-server switch under way: set by the switch, read and cleared by the next player sync.
    int m_bSwitchGameServer = 0;
    KPlayerTask m_cTask;

    // Region membership, kept by the sub world and its regions; and the per-frame step.
    KIndexNode m_Node;
    void Active();
    void Release();

    bool CheckTrading();
    void Walk(int nDir, int nSpeed);
    void StopAutoPath(const char *pReason);
    int FindSelectNpc(int nX, int nY, int nRelation);
    int FindSelectObject(int nX, int nY);
    void TradeApplyStart(int nNpcIndex, int nFlag);
    void TeamInviteAdd(unsigned int uServerId);
    void ApplyAddTeam(int nNpcIndex);
    int ThrowAwayItem(int nIndex);
    int GetFactionNo();
    // Read by the script services ("GetFaction"): the faction name into at least 32 bytes.
    void GetFaction(char *pBuffer);
};

// The two player records made once by the core start-up.
extern KPlayer *Player;
