#include "core/npc/skill_list.h"

#include "core/npc/skill.h"
#include "core/npc/skill_manager.h"
#include "core/world/client_callback.h"
#include "core/world/stand_in.h"
#include "core/world/sub_world.h"

namespace {

unsigned int WorldFrame() {
    return SubWorld ? SubWorld[0].m_dwCurrentTime : 0;
}

} // namespace

int KSkillList::UseSkill(int nX, int nY, int nTarget) {
    return g_StandInCall(1, "KSkillList::UseSkill %d %d %d", nX, nY, nTarget);
}

int KSkillList::FindSame(int nId) {
    int nSlot = 0;
    for (int i = 1; nId > 0 && i < MAX_NPCSKILL && !nSlot; ++i)
        if (m_Skills[i].SkillId == nId)
            nSlot = i;
    // Still reported so the callers' tests can steer it.
    return g_StandInCall(nSlot, "KSkillList::FindSame %d %d", m_nNpcIndex, nId);
}

int KSkillList::FindFree() {
    for (int i = 1; i < MAX_NPCSKILL; ++i)
        if (m_Skills[i].SkillId == 0)
            return i;
    return 0;
}

void KSkillList::NotifyChanged() {
    CoreDataChanged(CORE_NOTIFY_SUB_SKILL_CHANGED, 0, 0);
}

void KSkillList::ClearCDTime(int nSlot) {
    if (!ValidSlot(nSlot))
        return;
    g_StandInCall(0, "KSkillList::ClearCDTime %d %d", m_nNpcIndex, nSlot);
    m_Skills[nSlot].NextCastTime = 0;
    NotifyChanged();
}

void KSkillList::Clear() {
    g_StandInCall(0, "KSkillList::Clear %d", m_nNpcIndex);
    for (KSkillListItem &s : m_Skills)
        s = KSkillListItem{};
    m_nAllSkillV = 0;
}

bool KSkillList::PassiveCast(int nSlot) {
    const KSkill *p = g_SkillManager.InstanceSkill(m_Skills[nSlot].SkillId, m_Skills[nSlot].CurrentSkillLevel);
    // Skill casting: a passive skill is cast on its owner (locally only its start event plays).
    if (p && p->m_eSkillStyle == SKILL_SS_PassivityNpcState)
        p->Cast(m_nNpcIndex, -1, m_nNpcIndex, 0, SKILL_LAUNCHER_NPC);
    return p != nullptr;
}

int KSkillList::IncreaseLevel(int nSlot, int nAdd) {
    if (!ValidSlot(nSlot) || nAdd <= 0 || m_Skills[nSlot].bTempSkill)
        return 0;
    KSkillListItem &s = m_Skills[nSlot];
    s.SkillLevel = int8_t(s.SkillLevel + nAdd);
    s.CurrentSkillLevel = int8_t(s.CurrentSkillLevel + nAdd);
    s.nExp = s.nNextExp = s.bTempSkill = 0;
    if (s.SkillLevel != 0 && !PassiveCast(nSlot))
        return 0;
    return 1;
}

int KSkillList::SetLevel(int nSlot, int nLevel) {
    if (!ValidSlot(nSlot) || nLevel < 0 || nLevel > 63 || m_Skills[nSlot].bTempSkill)
        return 0;
    KSkillListItem &s = m_Skills[nSlot];
    if (nLevel > s.SkillLevel)
        return IncreaseLevel(nSlot, nLevel - s.SkillLevel);
    if (nLevel < s.SkillLevel) {
        // Lowering is allowed: the server may take levels away.
        s.SkillLevel = int8_t(nLevel);
        s.CurrentSkillLevel = int8_t(nLevel + s.AddLevel);
        s.nExp = s.nNextExp = s.bTempSkill = 0;
        if (s.SkillLevel != 0)
            PassiveCast(nSlot);
    }
    return 1;
}

int KSkillList::Add(int nId, int nLevel, int nExp, int nNextExp, int bTemp) {
    if (!g_IsValidSkillId(nId) || nLevel < 0)
        return 0;
    int nSlot = 0;
    for (int i = 1; i < MAX_NPCSKILL && !nSlot; ++i)
        if (m_Skills[i].SkillId == nId)
            nSlot = i;
    if (nSlot) {
        KSkillListItem &s = m_Skills[nSlot];
        if (nLevel > s.SkillLevel) {
            IncreaseLevel(nSlot, nLevel - s.SkillLevel);
            PassiveCast(nSlot);
        }
        s.nExp = nExp;
        s.nNextExp = nNextExp;
        return nSlot;
    }
    nSlot = FindFree();
    if (!nSlot)
        return 0;
    int nAdd = 0;
    if (!bTemp) {
        const KSkill *p = g_SkillManager.InstanceSkill(nId, 1);
        if (p && p->m_nAttrib % 65535 >= 2)
            nAdd = m_nAllSkillV;
    }
    m_Skills[nSlot] = KSkillListItem{uint16_t(nId), int8_t(nLevel), int8_t(nAdd), int8_t(nLevel + nAdd), nExp,
                                     nNextExp, bTemp, 0};
    if (nLevel != 0)
        PassiveCast(nSlot);
    return nSlot;
}

int KSkillList::SetSkillLevel(int nId, int nLevel) {
    int nSlot = 0;
    for (int i = 1; nId > 0 && i < MAX_NPCSKILL && !nSlot; ++i)
        if (m_Skills[i].SkillId == nId)
            nSlot = i;
    return nSlot ? SetLevel(nSlot, nLevel) : Add(nId, nLevel, 0, 0, 0);
}

int KSkillList::SetNextExp(int nSlot, int nNextExp) {
    if (!ValidSlot(nSlot))
        return 0;
    if (nNextExp > 0)
        m_Skills[nSlot].nNextExp = nNextExp;
    return 1;
}

int KSkillList::GetLevel(int nSlot) const {
    if (!ValidSlot(nSlot) || m_Skills[nSlot].SkillLevel >= 64)
        return 0;
    return m_Skills[nSlot].SkillLevel;
}

int KSkillList::GetCurrentLevel(int nSlot) const {
    if (!ValidSlot(nSlot) || m_Skills[nSlot].SkillLevel == 0)
        return 0;
    return m_Skills[nSlot].CurrentSkillLevel;
}

int KSkillList::GetAddLevel(int nSlot) const {
    return ValidSlot(nSlot) ? m_Skills[nSlot].AddLevel : 0;
}

int KSkillList::GetSkillId(int nSlot) const {
    return ValidSlot(nSlot) ? m_Skills[nSlot].SkillId : 0;
}

int KSkillList::GetExp(int nSlot) const {
    return ValidSlot(nSlot) ? m_Skills[nSlot].nExp : 0;
}

int KSkillList::GetNextExp(int nSlot) const {
    return ValidSlot(nSlot) ? m_Skills[nSlot].nNextExp : 0;
}

uint32_t KSkillList::GetNextCastTime(int nSlot) const {
    return ValidSlot(nSlot) ? m_Skills[nSlot].NextCastTime : 0;
}

void KSkillList::ClearAllCDExcept() {
    const unsigned int dwNow = WorldFrame();
    for (int i = 1; i < MAX_NPCSKILL; ++i) {
        if (m_Skills[i].NextCastTime == 0)
            continue;
        m_Skills[i].NextCastTime = dwNow;
        NotifyChanged();
    }
}
