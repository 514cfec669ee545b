#pragma once

#include <cstdint>

#include "base/link_array.h"
#include "core/npc/instant_special.h"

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

struct KUiPlayerItem;

// The NPC set: pool indexes, requests for missing NPCs, relations and distances.
class KNpcSet {
public:
    KNpcSet() { GenRelationTable(); }
    int Init();
    // Every slot and request free again, the first-sync values back; the tables stay.
    void ClearPool();
    // The table entry for two kinds 0..5 and camps 0..8.
    static uint8_t GenOneRelation(int nKindA, int nKindB, int nCampA, int nCampB);
    uint8_t TableRelation(int nKindA, int nKindB, int nCampA, int nCampB) const {
        return m_RelationTable[nKindA][nKindB][nCampA][nCampB];
    }
    int FindFree() const { return m_FreeIdx.GetSize() ? m_FreeIdx.GetNext(0) : 0; }
    // nTemplateLevel is template << 16 | level. The new index, 0 when the pool is full.
    int Add(int nTemplateLevel, int nSubWorld, int nRegion, int nMapX, int nMapY, int nOffX, int nOffY);
    // At map point (nMpsX, nMpsY) of sub world 0; 0 outside the window or, with bBarrier, on a
    // blocked cell.
    int Add(int nTemplateLevel, int nSubWorld, int nMpsX, int nMpsY, int bBarrier);
    // Frees index 1..1023; callers unlink the NPC from its region first.
    void Remove(int nIndex);
    void RemoveAll();
    int SearchID(unsigned int dwId) const;
    // The used list from the newest: 0 gives the first, 0 ends.
    int GetNextIdx(int n) const;

    // The relation of NPC b as seen from NPC a.
    int GetRelation(int a, int b) const;
    // Squared distance, 0xFFFFFFFF for bad indexes or different sub worlds.
    uint32_t GetDistanceSquare(int a, int b) const;
    int GetDistance(int a, int b) const;
    // The NPC under screen point (x, y) whose relation from the player shares a bit with nMask.
    int SearchNpcAt(int nX, int nY, int nMask, int nRange) const;

    // Players around the own NPC for the interface.
    int GetAroundPlayer(KUiPlayerItem *pItems, int nMax) const;
    int GetAroundPlayerForTeamInvite(KUiPlayerItem *pItems, int nMax) const;
    int GetSimBotTeamMembers(int nTeam, KUiPlayerItem *pItems, int nMax) const;
    // The first ally of the own team whose life is below nPercent; 0 none.
    int GetAroundPlayerForCure(int nPercent) const;

    // Requests for NPCs the client asked the server about.
    void InsertNpcRequest(uint32_t dwId);
    void RemoveNpcRequest(uint32_t dwId);
    int GetRequestIndex(uint32_t dwId) const;
    bool IsNpcRequestExist(uint32_t dwId) const { return GetRequestIndex(dwId) > 0; }

    // Once per logic frame: drops the NPCs the server stopped refreshing and old requests.
    void CheckBalance();
    // Links the NPCs waiting for the region now in window slot nSlot into its list.
    void InsertNpcToRegion(int nSlot);

    // For test worlds that place NPCs by hand: moves index n from the free to the used list.
    bool TakeIndex(int n);

    // -- mini map: the used list read directly, for walks that run every drawn frame --
    const KLinkArray &GetUsedList() const { return m_UseIdx; }
    // -- end mini map --

    int CheckShowName() const { return m_nShowFlags & 1; }
    int CheckShowLife() const { return (m_nShowFlags >> 1) & 1; }

    // Player base values ("\settings\npc\player\BaseValue.ini"): "Male" / "Female" (index
    // m_Female), then "Common".
    int m_nPlayerStandFrame[2] = {15, 15};
    int m_nPlayerWalkFrame[2] = {15, 15};
    int m_nPlayerRunFrame[2] = {15, 15};
    int m_nPlayerWalkSpeed = 5;
    int m_nPlayerRunSpeed = 10;
    int m_nPlayerAttackFrame = 20;
    int m_nPlayerHurtFrame = 12;
    KInstantSpecial m_InstantSpecial;
    // Item-description mode from the first player sync (-1 until then); it also splits a
    // horse's attributes.
    int m_nItemDescMode = -1;

private:
    void GenRelationTable();
    void LoadPlayerBaseValues();
    // Frees the requests older than 100 world frames.
    void CheckRequests();
    // Takes a used NPC out of its region list and cell, then frees it.
    void DropNpc(int nIndex);

    struct KNpcRequest {
        uint32_t dwId;
        int32_t nFrame;
    };
    KLinkArray m_FreeIdx;
    KLinkArray m_UseIdx;

public:
    int m_nShowFlags = 7; // bit 0 names, bit 1 life bars

private:
    KNpcRequest m_Requests[MAX_NPC_REQUEST] = {};
    KLinkArray m_FreeRequest;
    KLinkArray m_UseRequest;
    uint8_t m_RelationTable[NPC_SET_KINDS][NPC_SET_KINDS][NPC_SET_CAMPS][NPC_SET_CAMPS] = {};
};

extern KNpcSet NpcSet;
