#pragma once

// The client's NPC AI: drives the client player's NPC towards what the player locked on (a
// person to talk to, attack or follow, a ground object to pick up). It also carries the
// wandering behaviours of show NPCs (AI modes 11..17), which the per-frame step never runs:
// a caller runs ProcessShowNpc for an NPC and ends each walk after A5 frames, counting A6.
class KNpcAI {
public:
    // The NPC the current call works on.
    int m_nNpcIdx = 0;

    // Stores the NPC; acts only for the client player's NPC.
    void Activate(int nNpcIndex);
    void ProcessPlayer();
    void FollowPeople(int nTarget);
    void FollowObject(int nObject);
    // 1 when following the target must stop.
    int CheckNpc(int nTarget);

    // Show behaviours of NPC m_nNpcIdx.
    int ProcessShowNpc();
    int ShowNpcType11();
    int ShowNpcType12();
    int ShowNpcType13();
    int ShowNpcType14();
    int ShowNpcType15();
    int ShowNpcType16();
    int ShowNpcType17();
    int DoShowFlee(int nPlayerNpc);
    // The player's NPC index when the player comes near enough to scare the NPC, else 0.
    int IsPlayerCome();
    // 1 when the NPC was sent back to its origin.
    int KeepActiveRange();
};

extern KNpcAI NpcAI;
