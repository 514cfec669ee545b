/*
 * Turns rows of the skill table into KSkill instances and answers which skills an aura switches
 * on. Init records a row entry per id and drops the existing instances; after that MakeSkill fills
 * the (id, level) grid on demand, reached through InstanceSkill. The aura queries build a child
 * flag and a parent id per skill on first use, from the table and from the links of the instances,
 * so Init has to run first. That cache sits at file scope, outside the object, which is why Init
 * also marks it stale.
 */
#include "core/npc/skill_manager.h"

#include <cstring>

#include "base/tab_file.h"
#include "core/world/core_init.h"

KSkillManager g_SkillManager;

namespace {

// Bounds the recursion of CollectAuraChildSkills. A skill entered at depth 8 is still recorded but
// its links are not followed, so one chain adds at most 9 ids (depths 0 to 8).
constexpr int AURA_MAX_DEPTH = 8;
constexpr int AURA_CACHE_CAPACITY = 64;

// Which skills some aura switches on, and the aura of each; built on first use.
bool s_bAuraCacheBuilt = false;
unsigned char s_AuraChild[MAX_SKILL];
int s_AuraParent[MAX_SKILL];

bool Contains(const int *pOut, int nCount, int nId) {
    for (int i = 0; i < nCount; ++i)
        if (pOut[i] == nId)
            return true;
    return false;
}

} // namespace

// The null pointers let FreeSkills run before anything was made, and nRow 0 makes MakeSkill return
// null for an id until Init has filled its entry.
KSkillManager::KSkillManager() {
    std::memset(m_pOrdinSkill, 0, sizeof(m_pOrdinSkill));
    std::memset(m_SkillInfo, 0, sizeof(m_SkillInfo));
}

KSkillManager::~KSkillManager() {
    FreeSkills();
}

// The grid owns the instances, so a pointer obtained from InstanceSkill must not be used after
// this. Nulling each entry makes the next request build the skill anew.
void KSkillManager::FreeSkills() {
    for (auto &levels : m_pOrdinSkill) {
        for (KSkill *&p : levels) {
            delete p;
            p = nullptr;
        }
    }
}

int KSkillManager::Init() {
    // A second Init must neither leak the old instances nor keep aura answers of the old table.
    FreeSkills();
    std::memset(m_SkillInfo, 0, sizeof(m_SkillInfo));
    s_bAuraCacheBuilt = false;

    KTabFile &table = g_OrdinSkillsSetting;
    int nHeight = table.GetHeight();
    // The old instances and row entries are already gone here, so a failed Init leaves an empty
    // registry, not the previous one.
    if (nHeight < 2)
        return 0;
    for (int r = 2; r <= nHeight; ++r) {
        int nId = -1;
        int nStyle = -1;
        int nMax = 20;
        table.GetInteger(r, "SkillId", -1, &nId);
        table.GetInteger(r, "SkillStyle", -1, &nStyle);
        table.GetInteger(r, "MaxLevel", 20, &nMax);
        if (!g_IsValidSkillId(nId))
            continue;
        KSkillRowInfo &info = m_SkillInfo[nId - 1];
        // When an id stands in several rows the last one wins: a later row without a style even
        // clears the entry that an earlier row filled.
        if (nStyle >= 0)
            info = KSkillRowInfo{r, nStyle, 0, nMax < 0 ? 0 : nMax};
        else
            info = KSkillRowInfo{0, -1, 0, 0};
    }
    return 1;
}

// Does not check its arguments: InstanceSkill has already validated id and level, and both index
// the arrays directly.
KSkill *KSkillManager::MakeSkill(int nId, int nLevel) {
    KSkillRowInfo &info = m_SkillInfo[nId - 1];
    if (info.nRow <= 0 || info.nStyle < SKILL_SS_Missles || info.nStyle > SKILL_SS_PassivityNpcState)
        return nullptr;
    // The first level made serves as the pattern for the others, which copy it and load only their
    // level data. If level 5 is asked for first, nFirstLevel becomes 5; a request for level 7 then
    // copies entry [id - 1][4] and is stored in [id - 1][6].
    KSkill *pFirst = info.nFirstLevel ? m_pOrdinSkill[nId - 1][info.nFirstLevel - 1] : nullptr;
    KSkill *pSkill;
    if (!pFirst) {
        pSkill = new KSkill;
        pSkill->GetInfoFromTabFile(info.nRow);
        pSkill->LoadSkillLevelData(nLevel, info.nRow);
        info.nFirstLevel = nLevel;
    } else {
        pSkill = new KSkill(*pFirst);
        pSkill->LoadSkillLevelData(nLevel, info.nRow);
    }
    pSkill->m_nId = nId;
    pSkill->m_ulLevel = nLevel;
    m_pOrdinSkill[nId - 1][nLevel - 1] = pSkill;
    return pSkill;
}

// Depth-first walk that adds nId and then what it leads to. pOut is both the result and the
// visited set, and pCount is shared by the whole recursion, so entries the caller put there count
// as visited too.
void KSkillManager::CollectAuraChildSkills(int nId, int nLevel, int *pOut, int *pCount, int nCapacity, int nDepth) {
    if (!g_IsValidSkillId(nId))
        return;
    bool bNew = false;
    if (*pCount == 0) {
        pOut[(*pCount)++] = nId;
        bNew = true;
    } else if (pOut[0] == nId) {
        return;
    } else if (!Contains(pOut, *pCount, nId)) {
        if (*pCount >= nCapacity)
            return;
        pOut[(*pCount)++] = nId;
        bNew = true;
    }
    // Only an id added by this very call has its links followed. One that was already listed ends
    // here, which keeps skills that point at each other from looping.
    if (!bNew || *pCount >= nCapacity)
        return;
    if (!g_IsValidSkillLevel(nLevel))
        nLevel = 1;
    KSkill *pSkill = InstanceSkill(nId, nLevel);
    if (!pSkill)
        return;
    ++nDepth;
    if (nDepth > AURA_MAX_DEPTH)
        return;
    if (pSkill->m_nChildSkillId > 0)
        CollectAuraChildSkills(pSkill->m_nChildSkillId, nLevel, pOut, pCount, nCapacity, nDepth);
    for (size_t i = 0; i < pSkill->m_vecAppendSkills.size() && *pCount < nCapacity; ++i) {
        const KSkillSimpleInfo &append = pSkill->m_vecAppendSkills[i];
        // An append level below 1 means the level of the walk: with nLevel 3, an append level of 0
        // becomes 3 while 5 stays 5. The append skill itself is not recorded, only the child skill
        // it leads to.
        int nAppendLevel = append.nSkillLevel < 1 ? nLevel : append.nSkillLevel;
        if (!g_IsValidSkillId(append.nSkillId) || !g_IsValidSkillLevel(nAppendLevel))
            continue;
        KSkill *pAppend = InstanceSkill(append.nSkillId, nAppendLevel);
        if (pAppend && pAppend->m_nChildSkillId > 0)
            CollectAuraChildSkills(pAppend->m_nChildSkillId, nAppendLevel, pOut, pCount, nCapacity, nDepth);
    }
}

// Joins two sources without duplicates: the ChildSkillId of the aura's table rows, then the links
// of its instance. If the instance cannot be made or is no aura, the table's children are still
// returned.
int KSkillManager::GetAuraChildSkills(int nAuraId, int nLevel, int *pOut, int nCapacity) {
    if (!g_IsValidSkillId(nAuraId) || !pOut || nCapacity < 1)
        return 0;
    if (!g_IsValidSkillLevel(nLevel))
        nLevel = 1;
    int nCount = 0;
    KTabFile &table = g_OrdinSkillsSetting;
    int nHeight = table.GetHeight();
    for (int r = 2; r <= nHeight && nCount < nCapacity; ++r) {
        int nIsAura = 0;
        int nId = 0;
        table.GetInteger(r, "IsAura", 0, &nIsAura);
        table.GetInteger(r, "SkillId", 0, &nId);
        if (!nIsAura || nId != nAuraId)
            continue;
        int nChild = 0;
        table.GetInteger(r, "ChildSkillId", 0, &nChild);
        if (g_IsValidSkillId(nChild) && !Contains(pOut, nCount, nChild))
            pOut[nCount++] = nChild;
    }

    KSkill *pAura = InstanceSkill(nAuraId, nLevel);
    if (!pAura || !pAura->m_bIsAura)
        return nCount;
    if (pAura->m_nChildSkillId > 0 && nCount < nCapacity)
        CollectAuraChildSkills(pAura->m_nChildSkillId, nLevel, pOut, &nCount, nCapacity, 0);
    for (size_t i = 0; i < pAura->m_vecAppendSkills.size() && nCount < nCapacity; ++i) {
        const KSkillSimpleInfo &append = pAura->m_vecAppendSkills[i];
        int nAppendLevel = append.nSkillLevel < 1 ? nLevel : append.nSkillLevel;
        if (!g_IsValidSkillId(append.nSkillId) || !g_IsValidSkillLevel(nAppendLevel))
            continue;
        KSkill *pAppend = InstanceSkill(append.nSkillId, nAppendLevel);
        if (pAppend && pAppend->m_nChildSkillId > 0)
            CollectAuraChildSkills(pAppend->m_nChildSkillId, nAppendLevel, pOut, &nCount, nCapacity, 0);
    }
    return nCount;
}

// Visits each aura row once and, as a side effect, leaves the level 1 instances it needed in the
// grid. With fewer than 2 table rows the built flag stays clear, so the next query tries again.
void KSkillManager::BuildAuraCaches() {
    if (s_bAuraCacheBuilt)
        return;
    KTabFile &table = g_OrdinSkillsSetting;
    int nHeight = table.GetHeight();
    if (nHeight < 2)
        return;
    std::memset(s_AuraChild, 0, sizeof(s_AuraChild));
    std::memset(s_AuraParent, 0, sizeof(s_AuraParent));
    int children[AURA_CACHE_CAPACITY];
    for (int r = 2; r <= nHeight; ++r) {
        int nIsAura = 0;
        int nId = 0;
        table.GetInteger(r, "IsAura", 0, &nIsAura);
        table.GetInteger(r, "SkillId", 0, &nId);
        if (!nIsAura || !g_IsValidSkillId(nId))
            continue;
        int n = GetAuraChildSkills(nId, 1, children, AURA_CACHE_CAPACITY);
        for (int i = 0; i < n; ++i) {
            if (!g_IsValidSkillId(children[i]))
                continue;
            s_AuraChild[children[i] - 1] = 1;
            // A skill shared by several auras keeps the one that comes last in the table as its
            // parent.
            s_AuraParent[children[i] - 1] = nId;
        }
    }
    s_bAuraCacheBuilt = true;
}

bool KSkillManager::IsAuraChildSkill(int nId) {
    BuildAuraCaches();
    if (!s_bAuraCacheBuilt || !g_IsValidSkillId(nId))
        return false;
    return s_AuraChild[nId - 1] != 0;
}

int KSkillManager::GetAuraParentSkill(int nId) {
    BuildAuraCaches();
    if (!s_bAuraCacheBuilt || !g_IsValidSkillId(nId))
        return 0;
    return s_AuraParent[nId - 1];
}
