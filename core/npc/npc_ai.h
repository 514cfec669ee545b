#pragma once

// The client's NPC AI: drives the client player's NPC towards what the player locked on.
class KNpcAI {
public:
    void Activate(int nNpcIndex);
};

extern KNpcAI NpcAI;
