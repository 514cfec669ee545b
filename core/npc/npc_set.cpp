#include "core/npc/npc_set.h"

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
