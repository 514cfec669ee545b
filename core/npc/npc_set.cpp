#include "core/npc/npc_set.h"

#include <cmath>

#include "core/npc/npc.h"
#include "core/world/stand_in.h"

KNpcSet NpcSet;

int KNpcSet::Init() {
    m_nItemDescMode = -1;
    return g_StandInCall(1, "KNpcSet::Init");
}

int KNpcSet::GetRelation(int a, int b) {
    return g_StandInCall(relation_none, "KNpcSet::GetRelation %d %d", a, b);
}

void KNpcSet::InsertNpcToRegion(int nSlot) {
    g_StandInCall(0, "KNpcSet::InsertNpcToRegion %d", nSlot);
}

void KNpcSet::CheckBalance() {
    g_StandInCall(0, "KNpcSet::CheckBalance");
}

void KNpcSet::RemoveAll() {
    g_StandInCall(0, "KNpcSet::RemoveAll");
}

void KNpcSet::Remove(int nIndex) {
    g_StandInCall(0, "KNpcSet::Remove %d", nIndex);
    if (!Npc || nIndex <= 0 || nIndex >= MAX_NPC)
        return;
    Npc[nIndex].ClearNpcState();
    Npc[nIndex].m_SkillList.Clear();
    Npc[nIndex].Remove();
}

int KNpcSet::GetDistance(int a, int b) {
    if (!Npc || a <= 0 || a >= MAX_NPC || b <= 0 || b >= MAX_NPC)
        return -1;
    if (Npc[a].m_SubWorldIndex != Npc[b].m_SubWorldIndex)
        return -1;
    int ax = 0, ay = 0, bx = 0, by = 0;
    Npc[a].GetMpsPos(&ax, &ay);
    Npc[b].GetMpsPos(&bx, &by);
    const double dx = double(ax) - bx, dy = double(ay) - by;
    return static_cast<int>(std::sqrt(dx * dx + dy * dy));
}

int KNpcSet::SearchID(unsigned int dwId) {
    if (!Npc || dwId == 0)
        return 0;
    for (int i = 1; i < MAX_NPC; ++i)
        if (Npc[i].m_dwID == dwId)
            return i;
    return 0;
}

int KNpcSet::GetNextIdx(int n) {
    if (!Npc || n < 0)
        return 0;
    for (int i = n + 1; i < MAX_NPC; ++i)
        if (Npc[i].m_dwID != 0)
            return i;
    return 0;
}
