#pragma once

#include <cstdint>

#include "base/link_array.h"

// Relation bits of KNpcSet::GetRelation.
enum NPC_RELATION {
    relation_none = 1,
    relation_self = 2,
    relation_ally = 4,
    relation_enemy = 8,
    relation_dialog = 16,
};

enum {
    NPC_SET_KINDS = 6,
    NPC_SET_CAMPS = 9,
    MAX_NPC_REQUEST = 200, // entry 0 unused
};

// The NPC set: pool indexes, requests for missing NPCs, relations and distances.
class KNpcSet {
public:
    int Init();
    // The table entry for two kinds 0..5 and camps 0..8.
    static uint8_t GenOneRelation(int nKindA, int nKindB, int nCampA, int nCampB);
    uint8_t TableRelation(int nKindA, int nKindB, int nCampA, int nCampB) const {
        return m_RelationTable[nKindA][nKindB][nCampA][nCampB];
    }
    // Squared distance, 0xFFFFFFFF for bad indexes or different sub worlds.
    uint32_t GetDistanceSquare(int a, int b);
    // Requests for NPCs the client asked the server about.
    void InsertNpcRequest(uint32_t dwId);
    void RemoveNpcRequest(uint32_t dwId);
    int GetRequestIndex(uint32_t dwId) const;
    bool IsNpcRequestExist(uint32_t dwId) const { return GetRequestIndex(dwId) > 0; }
    // Frees the requests older than 100 world frames.
    void CheckRequests();
    int FindFree() { return m_FreeIdx.GetSize() ? m_FreeIdx.GetNext(0) : 0; }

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
    // "Female" (index m_Female).
    int m_nPlayerHurtFrame = 12;
    int m_nPlayerRunSpeed = 10;
    int m_nPlayerWalkSpeed = 5;
    int m_nPlayerAttackFrame = 20;
    int m_nPlayerStandFrame[2] = {15, 15};
    int m_nPlayerWalkFrame[2] = {15, 15};
    int m_nPlayerRunFrame[2] = {15, 15};
    // NPC records: freeing a slot, distances, the server-id search and the used-list walk
    // (ascending slots holding an id until Add keeps the used list).
    void Remove(int nIndex);
    int GetDistance(int a, int b);
    int SearchID(unsigned int dwId);
    int GetNextIdx(int n);

    int m_nShowFlags = 7; // bit 0 names, bit 1 life bars

private:
    void LoadPlayerBaseValues();

    struct KNpcRequest {
        uint32_t dwId;
        int32_t nFrame;
    };
    KLinkArray m_FreeIdx;
    KLinkArray m_UseIdx;
    KNpcRequest m_Requests[MAX_NPC_REQUEST] = {};
    KLinkArray m_FreeRequest;
    KLinkArray m_UseRequest;
    uint8_t m_RelationTable[NPC_SET_KINDS][NPC_SET_KINDS][NPC_SET_CAMPS][NPC_SET_CAMPS] = {};
};

extern KNpcSet NpcSet;
