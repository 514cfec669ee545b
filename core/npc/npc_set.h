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

    // Player base values ("\settings\npc\player\BaseValue.ini"): "Common", then "Male" and
    // "Female" (index m_Female). Plain fields until the NPC set reads the file.
    int m_nPlayerHurtFrame = 12;
    int m_nPlayerRunSpeed = 10;
    int m_nPlayerWalkSpeed = 5;
    int m_nPlayerAttackFrame = 20;
    int m_nPlayerStandFrame[2] = {15, 15};
    int m_nPlayerWalkFrame[2] = {15, 15};
    int m_nPlayerRunFrame[2] = {15, 15};
    // NPC records: freeing a slot, distances, the server-id search and the used-list walk
    // (ascending slots holding an id until the NPC set keeps its lists).
    void Remove(int nIndex);
    int GetDistance(int a, int b);
    int SearchID(unsigned int dwId);
    int GetNextIdx(int n);
};

extern KNpcSet NpcSet;
