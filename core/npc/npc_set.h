#pragma once

// Relation bits of KNpcSet::GetRelation.
enum NPC_RELATION {
    relation_none = 1,
    relation_self = 2,
    relation_ally = 4,
    relation_enemy = 8,
    relation_dialog = 16,
};

// The NPC set. Minimal for now: start-up and relations.
class KNpcSet {
public:
    int Init();
    // The relation of NPC b as seen from NPC a.
    int GetRelation(int a, int b);

    // Item-description mode from the first player sync (-1 until then); it also splits a
    // horse's attributes. A plain field until the NPC set brings its own.
    int m_nItemDescMode = -1;
    // Links the NPCs waiting for the region now in window slot nSlot into its list.
    void InsertNpcToRegion(int nSlot);
    void CheckBalance();
    void RemoveAll();
};

extern KNpcSet NpcSet;
