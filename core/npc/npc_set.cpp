#include "core/npc/npc_set.h"

#include <cstdlib>

#include "base/ini_file.h"
#include "core/npc/npc.h"
#include "core/world/stand_in.h"
#include "core/world/sub_world.h"

KNpcSet NpcSet;

namespace {

bool ValidIndex(int n) {
    return Npc && n > 0 && n < MAX_NPC;
}

unsigned int WorldFrame() {
    return SubWorld ? SubWorld[0].m_dwCurrentTime : 0;
}

} // namespace

uint8_t KNpcSet::GenOneRelation(int nKindA, int nKindB, int nCampA, int nCampB) {
    if (nKindA == 3 || nKindB == 3)
        return relation_dialog;
    auto passive = [](int k) { return k == 2 || k == 4 || k == 5; };
    if (passive(nKindA) || passive(nKindB) || nCampA == 6 || nCampA == 7 || nCampB == 6 || nCampB == 7)
        return relation_none;
    if ((nCampA == 0 && nCampB == 5) || (nCampA == 5 && nCampB == 0))
        return relation_enemy;
    if (nCampA == 0 || nCampB == 0)
        return relation_ally;
    if (nKindA == 1 && nKindB == 1 && (nCampA == 4 || nCampB == 4))
        return relation_enemy;
    return nCampA == nCampB ? relation_ally : relation_enemy;
}

void KNpcSet::LoadPlayerBaseValues() {
    m_nPlayerStandFrame[0] = m_nPlayerStandFrame[1] = 15;
    m_nPlayerWalkFrame[0] = m_nPlayerWalkFrame[1] = 15;
    m_nPlayerRunFrame[0] = m_nPlayerRunFrame[1] = 15;
    m_nPlayerWalkSpeed = 5;
    m_nPlayerRunSpeed = 10;
    m_nPlayerAttackFrame = 20;
    m_nPlayerHurtFrame = 12;
    KIniFile ini;
    if (!ini.Load("\\settings\\npc\\player\\BaseValue.ini"))
        return;
    const char *sex[2] = {"Male", "Female"};
    for (int i = 0; i < 2; ++i) {
        ini.GetInteger(sex[i], "StandFrame", 15, &m_nPlayerStandFrame[i]);
        ini.GetInteger(sex[i], "WalkFrame", 15, &m_nPlayerWalkFrame[i]);
        ini.GetInteger(sex[i], "RunFrame", 15, &m_nPlayerRunFrame[i]);
    }
    ini.GetInteger("Common", "WalkSpeed", 5, &m_nPlayerWalkSpeed);
    ini.GetInteger("Common", "RunSpeed", 10, &m_nPlayerRunSpeed);
    ini.GetInteger("Common", "AttackFrame", 20, &m_nPlayerAttackFrame);
    ini.GetInteger("Common", "HurtFrame", 12, &m_nPlayerHurtFrame);
}

int KNpcSet::Init() {
    for (int a = 0; a < NPC_SET_KINDS; ++a)
        for (int b = 0; b < NPC_SET_KINDS; ++b)
            for (int ca = 0; ca < NPC_SET_CAMPS; ++ca)
                for (int cb = 0; cb < NPC_SET_CAMPS; ++cb)
                    m_RelationTable[a][b][ca][cb] = GenOneRelation(a, b, ca, cb);
    m_FreeIdx.Init(MAX_NPC);
    m_UseIdx.Init(MAX_NPC);
    // Inserted downwards so the first index handed out is 1.
    for (int i = MAX_NPC - 1; i >= 1; --i) {
        m_FreeIdx.Insert(i);
        if (Npc)
            Npc[i].m_Index = i;
    }
    LoadPlayerBaseValues();
    m_nItemDescMode = -1;
    m_nShowFlags = 7;
    for (KNpcRequest &r : m_Requests)
        r = KNpcRequest{0, 0};
    m_FreeRequest.Init(MAX_NPC_REQUEST);
    m_UseRequest.Init(MAX_NPC_REQUEST);
    for (int i = MAX_NPC_REQUEST - 1; i >= 1; --i)
        m_FreeRequest.Insert(i);
    // Still reported: adding NPCs into the pool is not kept here yet.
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
    CheckRequests();
}

void KNpcSet::RemoveAll() {
    g_StandInCall(0, "KNpcSet::RemoveAll");
}

void KNpcSet::Remove(int nIndex) {
    g_StandInCall(0, "KNpcSet::Remove %d", nIndex);
    if (!ValidIndex(nIndex))
        return;
    Npc[nIndex].ClearNpcState();
    Npc[nIndex].m_SkillList.Clear();
    Npc[nIndex].Remove();
    if (m_UseIdx.GetSize() && m_UseIdx.IsMember(nIndex)) {
        m_UseIdx.Remove(nIndex);
        m_FreeIdx.Insert(nIndex);
    }
}

uint32_t KNpcSet::GetDistanceSquare(int a, int b) {
    if (!ValidIndex(a) || !ValidIndex(b) || Npc[a].m_SubWorldIndex != Npc[b].m_SubWorldIndex)
        return 0xFFFFFFFFu;
    const KNpc &A = Npc[a], &B = Npc[b];
    int64_t dx = 0, dy = 0;
    if (A.m_RegionIndex >= 0 && A.m_RegionIndex == B.m_RegionIndex && SubWorld) {
        const KSubWorld &w = SubWorld[0]; // the client keeps one sub world
        // Fine offsets are 1/1024 map unit; shift the difference (arithmetic), then add the cells.
        dx = ((int64_t(A.m_OffX) - B.m_OffX) >> 10) + (int64_t(A.m_MapX) - B.m_MapX) * w.m_nCellWidth;
        dy = ((int64_t(A.m_OffY) - B.m_OffY) >> 10) + (int64_t(A.m_MapY) - B.m_MapY) * w.m_nCellHeight;
    } else {
        int ax = 0, ay = 0, bx = 0, by = 0;
        Npc[a].GetMpsPos(&ax, &ay);
        Npc[b].GetMpsPos(&bx, &by);
        dx = int64_t(ax) - bx;
        dy = int64_t(ay) - by;
    }
    const uint64_t d = uint64_t(dx * dx) + uint64_t(dy * dy);
    // 0xFFFFFFFF keeps meaning "not comparable".
    return d > 0xFFFFFFFEull ? 0xFFFFFFFEu : uint32_t(d);
}

int KNpcSet::GetDistance(int a, int b) {
    const uint32_t d2 = GetDistanceSquare(a, b);
    if (d2 == 0xFFFFFFFFu)
        return -1;
    // Integer square root by Newton steps, rounding down.
    uint64_t x = d2, y = (x + 1) / 2;
    while (y < x) {
        x = y;
        y = (x + d2 / x) / 2;
    }
    return int(x);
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
    if (!Npc || n < 0 || n >= MAX_NPC)
        return 0;
    for (int i = n + 1; i < MAX_NPC; ++i)
        if (Npc[i].m_dwID != 0)
            return i;
    return 0;
}

int KNpcSet::GetRequestIndex(uint32_t dwId) const {
    if (m_UseRequest.GetSize() == 0) // before Init
        return 0;
    for (int i = m_UseRequest.GetNext(0); i > 0; i = m_UseRequest.GetNext(i))
        if (m_Requests[i].dwId == dwId)
            return i;
    return 0;
}

void KNpcSet::InsertNpcRequest(uint32_t dwId) {
    if (GetRequestIndex(dwId) > 0)
        return;
    const int i = m_FreeRequest.GetSize() ? m_FreeRequest.GetNext(0) : 0;
    if (i <= 0)
        return;
    m_Requests[i] = KNpcRequest{dwId, static_cast<int32_t>(WorldFrame())};
    m_FreeRequest.Remove(i);
    m_UseRequest.Insert(i);
}

void KNpcSet::RemoveNpcRequest(uint32_t dwId) {
    const int i = GetRequestIndex(dwId);
    if (i <= 0)
        return;
    m_Requests[i] = KNpcRequest{0, 0};
    m_UseRequest.Remove(i);
    m_FreeRequest.Insert(i);
}

void KNpcSet::CheckRequests() {
    if (m_UseRequest.GetSize() == 0)
        return;
    const unsigned int dwNow = WorldFrame();
    for (int i = m_UseRequest.GetNext(0); i > 0;) {
        const int nNext = m_UseRequest.GetNext(i);
        const int nAge = g_SyncAge(dwNow, static_cast<uint32_t>(m_Requests[i].nFrame));
        if (nAge < 0) {
            m_Requests[i].nFrame = static_cast<int32_t>(dwNow); // the frame was set back
        } else if (nAge > 100) {
            m_Requests[i] = KNpcRequest{0, 0};
            m_UseRequest.Remove(i);
            m_FreeRequest.Insert(i);
        }
        i = nNext;
    }
}
