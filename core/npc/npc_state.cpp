#include "core/npc/npc.h"

#include "base/random.h"
#include "base/wall_clock.h"
#include "core/npc/npc_attrib_modify.h"
#include "core/npc/skill.h"
#include "core/npc/skill_manager.h"
#include "core/npc/state_node.h"
#include "core/world/stand_in.h"
#include "core/world/sub_world.h"

#include <climits>
#include <cstring>
#include <vector>

namespace {

// Two's-complement negation, so that -2^31 is stored and undone without overflow.
int32_t Negate(int32_t v) {
    return static_cast<int32_t>(0u - static_cast<uint32_t>(v));
}

KStateNode *Next(KNode *p) {
    return static_cast<KStateNode *>(p ? p->GetNext() : nullptr);
}

} // namespace

KResourceRecalcScope::KResourceRecalcScope(KNpc *pNpc, uint8_t bCarry, uint8_t bCarryStamina, int nMode)
    : m_pNpc(pNpc), m_bCarry(bCarry), m_bCarryStamina(bCarryStamina), m_nMode(nMode), m_nLife(0), m_nLifeMax(0),
      m_nManaMax(0), m_nStaminaMax(0) {
    if (!m_pNpc)
        return;
    m_nLife = m_pNpc->m_CurrentLife;
    m_nLifeMax = m_pNpc->m_CurrentLifeMax;
    m_nManaMax = m_pNpc->m_CurrentManaMax;
    m_nStaminaMax = m_pNpc->m_CurrentStaminaMax;
    ++m_pNpc->m_ResourceRecalcDepth;
}

namespace {
void Repair(int &cur, int &max, int nOldMax, bool bGrow) {
    if (max < 0)
        max = 0;
    if (cur < 0)
        cur = 0;
    if (bGrow && max > nOldMax) {
        int64_t s = static_cast<int64_t>(cur) + (static_cast<int64_t>(max) - nOldMax);
        cur = s > INT32_MAX ? INT32_MAX : static_cast<int>(s);
    }
    if (cur > max)
        cur = max;
}
} // namespace

void KResourceRecalcScope::Finish() {
    KNpc *n = m_pNpc;
    if (!n)
        return;
    m_pNpc = nullptr;
    if (--n->m_ResourceRecalcDepth != 0)
        return;
    if (m_nMode == 1 || n->m_ServerResources) {
        for (int *p : {&n->m_CurrentLifeMax, &n->m_CurrentManaMax, &n->m_CurrentStaminaMax})
            if (*p < 0)
                *p = 0;
        return;
    }
    bool bLifeGrow = m_bCarry && m_nLife > 0 && n->m_CurrentLife > 0;
    Repair(n->m_CurrentLife, n->m_CurrentLifeMax, m_nLifeMax, bLifeGrow);
    Repair(n->m_CurrentMana, n->m_CurrentManaMax, m_nManaMax, m_bCarry != 0);
    Repair(n->m_CurrentStamina, n->m_CurrentStaminaMax, m_nStaminaMax, m_bCarry && m_bCarryStamina);
}

KNpc::~KNpc() {
    while (KNode *p = m_StateList.RemoveHead())
        delete static_cast<KStateNode *>(p);
}

KStateNode *KNpc::GetSkillStateNode(int nSkillId) const {
    for (KStateNode *p = static_cast<KStateNode *>(m_StateList.GetHead()); p; p = Next(p))
        if (p->m_SkillId == nSkillId)
            return p;
    return nullptr;
}

int64_t KNpc::GetNpcStateLeftTime(int nSkillId) const {
    const KStateNode *p = GetSkillStateNode(nSkillId);
    return p ? p->m_LeftTime : 0;
}

bool KNpc::IsNpcStateExist(int nSkillId, int nFrames) const {
    const KStateNode *p = GetSkillStateNode(nSkillId);
    return p && p->m_LeftTime > nFrames;
}

bool KNpc::IsNpcStateGraphicsExist(int nId) const {
    if (nId <= 0)
        return false;
    for (uint16_t g : m_StateGraphics)
        if (g == nId)
            return true;
    return false;
}

bool KNpc::RemoveNpcStateGraphics(int nId) {
    if (!IsNpcStateGraphicsExist(nId))
        return false;
    uint16_t kept[NPC_STATE_GRAPHICS] = {};
    int k = 0;
    for (uint16_t g : m_StateGraphics)
        if (g != nId)
            kept[k++] = g;
    std::memcpy(m_StateGraphics, kept, sizeof kept);
    const int nPlayer = g_PlayerNpcIndex();
    if (m_Index > 0 && m_Index < MAX_NPC && nPlayer > 0 && nPlayer < MAX_NPC)
        g_StandInCall(0, "KNpcRes::SetState %d", m_Index);
    return true;
}

void KNpc::RemoveStateSkillNodes(KList &list) {
    KResourceRecalcScope scope(this);
    while (KNode *pNode = list.RemoveHead()) {
        KStateNode *p = static_cast<KStateNode *>(pNode);
        RemoveNpcStateGraphics(p->m_StateGraphics);
        for (KMagicAttrib &a : p->m_State)
            if (a.nAttribType)
                ModifyAttrib(&a);
        delete p;
    }
}

void KNpc::ClearSkillState() {
    KResourceRecalcScope scope(this);
    KList taken;
    for (KStateNode *p = static_cast<KStateNode *>(m_StateList.GetHead()); p;) {
        KStateNode *pNext = Next(p);
        if (!p->m_Keep && p->m_LeftTime != -1) {
            p->Remove();
            taken.AddTail(p);
        }
        p = pNext;
    }
    RemoveStateSkillNodes(taken);
}

void KNpc::ClearSkillState(int nSkillId) {
    KResourceRecalcScope scope(this);
    KStateNode *p = GetSkillStateNode(nSkillId);
    if (!p)
        return;
    p->Remove();
    KList taken;
    taken.AddTail(p);
    // RemoveStateSkillNodes takes the graphic off and pushes the new ids when it was shown.
    RemoveStateSkillNodes(taken);
    ClampResources();
}

void KNpc::SetStateSkillEffect(int nLauncher, int nSkillId, int nLevel, int nGraphicsId, KMagicAttrib *pAttribs,
                               int nCount, int nFrames, int nKeep) {
    KResourceRecalcScope scope(this);
    if (!pAttribs || nCount < 0)
        nCount = 0;
    if (nCount > STATE_ATTRIB_MAX)
        nCount = STATE_ATTRIB_MAX;
    const int nSkillLevel = nLevel < 1 ? 1 : nLevel;

    int64_t nTimer = nFrames;
    if (nFrames == 1 || nFrames == 18) {
        bool bAny = false, bAll = true;
        for (int i = 0; i < nCount; ++i) {
            if (!pAttribs[i].nAttribType)
                continue;
            bAny = true;
            if (pAttribs[i].nValue[1] != 18 && pAttribs[i].nValue[1] != -1)
                bAll = false;
        }
        if (bAny && bAll)
            nTimer = -1;
    }
    if (g_IsValidSkillId(nSkillId) && nSkillLevel <= 63) {
        KSkill *pSkill = g_SkillManager.InstanceSkill(nSkillId, nSkillLevel);
        if (pSkill && pSkill->IsNoTimeState(nFrames))
            nTimer = -1;
    }

    KStateNode *pOld = GetSkillStateNode(nSkillId);
    if (!pOld) {
        if (nCount == 0 && nGraphicsId < 1 && nFrames < 1)
            return;
        KStateNode *p = new KStateNode;
        p->m_SkillId = nSkillId;
        p->m_Level = nLevel;
        p->m_LeftTime = p->m_TotalTime = nTimer;
        p->m_Keep = nKeep;
        p->m_StateGraphics = nGraphicsId;
        for (int i = 0; i < nCount; ++i) {
            KMagicAttrib a = pAttribs[i];
            ModifyAttrib(&a);
            for (int v = 0; v < 3; ++v)
                a.nValue[v] = Negate(a.nValue[v]);
            p->m_State[i] = a;
        }
        if (nSkillId == 2083 || nSkillId == 1982)
            m_StateList.AddHead(p);
        else
            m_StateList.AddTail(p);
        ClampResources();
        return;
    }

    const int L = pOld->m_Level, g = pOld->m_StateGraphics;
    const bool bSuperpose = nCount > 0 && pAttribs[0].nAttribType == 303;
    bool bSame = true;
    for (int i = 0; i < nCount && bSame; ++i) {
        const KMagicAttrib &a = pAttribs[i], &s = pOld->m_State[i];
        if (a.nAttribType != s.nAttribType)
            bSame = false;
        for (int v = 0; v < 3 && bSame; ++v)
            if (a.nValue[v] != Negate(s.nValue[v]))
                bSame = false;
    }
    for (int i = nCount; i < STATE_ATTRIB_MAX && bSame; ++i)
        if (pOld->m_State[i].nAttribType)
            bSame = false;

    bool bReplace = false;
    if (L < nLevel && (nCount == 0 || bSuperpose || nCount > 0))
        bReplace = true;
    else if (L == nLevel && nCount > 0 && nFrames == 0)
        bReplace = true;
    else if (L == nLevel && nCount > 0 && nFrames != 0 && nGraphicsId != g && (nGraphicsId > 0 || g > 0))
        bReplace = true;
    else if (L == nLevel && nFrames != 0 && !bSame)
        bReplace = true;
    else if (L > nLevel || (nCount == 0 && L == nLevel) || (bSuperpose && L >= nLevel)) {
        if (L > nLevel && m_SkillList.FindSame(nSkillId) > 0)
            bReplace = true;
        else if (nSkillId > 2499 || bSuperpose)
            bReplace = true;
    }

    if (!bReplace) {
        pOld->m_Keep = nKeep;
        pOld->m_StateGraphics = nGraphicsId;
        if (nGraphicsId < 1 && g > 0) {
            RemoveNpcStateGraphics(g);
            pOld->m_Level = nLevel;
            pOld->m_LeftTime = pOld->m_TotalTime = nTimer;
        } else if (L == nLevel) {
            pOld->m_LeftTime = pOld->m_TotalTime = nTimer;
        }
        ClampResources();
        return;
    }

    // Replace, keeping the place in the list: note the neighbours' skill ids first, because
    // undoing the old attributes may clear some of them.
    KMagicAttrib copy[STATE_ATTRIB_MAX] = {};
    if (nCount > 0)
        std::memcpy(copy, pAttribs, sizeof(KMagicAttrib) * nCount);
    std::vector<int> after, before;
    for (KStateNode *p = Next(pOld); p; p = Next(p))
        after.push_back(p->m_SkillId);
    for (KStateNode *p = static_cast<KStateNode *>(pOld->GetPrev()); p;
         p = static_cast<KStateNode *>(p->GetPrev()))
        before.push_back(p->m_SkillId);
    pOld->Remove();
    KList taken;
    taken.AddTail(pOld);
    RemoveStateSkillNodes(taken);
    SetStateSkillEffect(nLauncher, nSkillId, nLevel, nGraphicsId, nCount > 0 ? copy : nullptr, nCount, nFrames, nKeep);
    KStateNode *pNew = GetSkillStateNode(nSkillId);
    if (!pNew)
        return;
    for (int id : after) {
        KStateNode *p = GetSkillStateNode(id);
        if (p && p != pNew) {
            pNew->Remove();
            p->InsertBefore(pNew);
            return;
        }
    }
    for (int id : before) {
        KStateNode *p = GetSkillStateNode(id);
        if (p && p != pNew) {
            pNew->Remove();
            p->InsertAfter(pNew);
            return;
        }
    }
}

bool KNpc::ProcessState() {
    if (m_RegionIndex < 0)
        return false;
    if (m_StateCounter1 > 0)
        --m_StateCounter1;
    if (m_StateCounter2 > 0)
        --m_StateCounter2;
    if (m_RandMoveFrames > 0)
        --m_RandMoveFrames;

    bool bResult = false;
    if (m_StunState > 0)
        bResult = true;
    else if (m_SlowState > 0)
        bResult = SubWorld && (SubWorld[0].m_dwCurrentTime & 1) != 0;

    if (m_SlowState > 0)
        m_StateTint = 1;
    if (m_StateFlag1 > 0)
        m_StateTint = m_StateFlag3 > 0 ? 4 : 3;
    else if (m_StateFlag3 > 0)
        m_StateTint = 4;
    else if (m_SlowState <= 0 && m_StunState <= 0)
        m_StateTint = 0;

    KResourceRecalcScope scope(this);
    const int64_t nNow = g_WallClockSeconds();
    KList taken;
    for (KStateNode *p = static_cast<KStateNode *>(m_StateList.GetHead()); p;) {
        KStateNode *pNext = Next(p);
        if (p->m_LeftTime == 0 || (p->m_LeftTime < -1 && nNow >= -p->m_LeftTime)) {
            p->Remove();
            taken.AddTail(p);
        } else if (p->m_LeftTime > 0) {
            --p->m_LeftTime;
        }
        p = pNext;
    }
    RemoveStateSkillNodes(taken);
    scope.Finish();
    return bResult;
}

bool KNpc::ModifyMissleCollsion(int nAlways) const {
    return nAlways != 0 || static_cast<int>(g_Random(100)) < m_MissleCollisionChance;
}

int KNpc::ModifyMissleSpeed(int nSpeed) const {
    return m_SlowMissle ? nSpeed / 2 : nSpeed;
}

void KNpc::RestoreNpcBaseInfo() {}

void KNpc::ClearNormalState() {}

void KNpc::ClearNpcState() {
    while (KNode *pNode = m_StateList.RemoveHead()) {
        KStateNode *p = static_cast<KStateNode *>(pNode);
        RemoveNpcStateGraphics(p->m_StateGraphics);
        delete p;
    }
    g_StandInCall(0, "KNpcRes::ClearSpecialSpr %d", m_Index);
}
