/*
 * Builds the text that describes one skill at one level and appends it to a caller's buffer that
 * may already hold text. The order is fixed: practice progress, level description, series damage,
 * cost, range, attributes, appended skills, enhanced skills and then event skills. Appended and
 * event skills are described by the same method running on their own instances, with the nested
 * flag set and the depth raised by one. Parent and nested calls share only the buffer, so each
 * writer finds its place from the terminator.
 */
#include <cstdarg>
#include <cstdint>
#include <cstdio>
#include <cstring>

#include "base/code_page.h"
#include "base/sprintf.h"
#include "core/npc/magic_desc.h"
#include "core/npc/npc.h"
#include "core/npc/skill.h"
#include "core/npc/skill_manager.h"

namespace {

// Cost kinds below COST_TYPES_DIRECT are plain amounts. Kinds 3 to 5 stand for the same three
// resources as a percentage of the player's maximum.
enum { MA_SERIESDAMAGE_P = 59, COST_TYPES_DIRECT = 3 };

constexpr auto kPractice = g_MakeTcvn("Mức độ luyện: ");
constexpr auto kSeries = g_MakeTcvn("Ngũ hành tương khắc: ");
constexpr auto kCostMana = g_MakeTcvn("Tiêu hao nội lực: ");
constexpr auto kCostStamina = g_MakeTcvn("Tiêu hao thể lực: ");
constexpr auto kCostLife = g_MakeTcvn("Tiêu hao sinh lực: ");
constexpr auto kRange = g_MakeTcvn("Phạm vi hiệu quả: ");
constexpr auto kLevel = g_MakeTcvn(" [cấp ");
constexpr auto kSkill = g_MakeTcvn("Kỹ năng ");
constexpr auto kStage = g_MakeTcvn("Tầng thứ ");

// Appends to a terminated text in a buffer of fixed capacity: cut at capacity - 1, always
// terminated, and once full every further piece is dropped.
class KDescOut {
public:
    // Continues after the text already present, so the buffer must be initialised and nCapacity at
    // least 1. If no terminator lies within the capacity, the last character gives way to one:
    // eight characters in a buffer of 8 leave m_nLen at 7.
    KDescOut(char *pText, int nCapacity) : m_pText(pText), m_nCapacity(nCapacity) {
        m_nLen = static_cast<int>(strnlen(pText, static_cast<size_t>(nCapacity)));
        if (m_nLen >= nCapacity) {
            m_nLen = nCapacity - 1;
            m_pText[m_nLen] = 0;
        }
    }
    // The last position belongs to the terminator, so a buffer of 8 is full at length 7.
    bool Full() const { return m_nLen >= m_nCapacity - 1; }
    // A null piece adds nothing. Copying goes byte by byte, so a cut can fall inside a colour tag.
    void Put(const char *s) {
        if (!s)
            return;
        while (*s && !Full())
            m_pText[m_nLen++] = *s++;
        m_pText[m_nLen] = 0;
    }
    // The implicit this counts as argument 1, which makes the format string argument 2 and the
    // first value argument 3.
    void Format(const char *pFormat, ...) K_PRINTF_FORMAT(2, 3) {
        if (Full())
            return;
        va_list ap;
        va_start(ap, pFormat);
        t_vsnprintf(m_pText + m_nLen, static_cast<size_t>(m_nCapacity - m_nLen), pFormat, ap);
        va_end(ap);
        Sync();
    }
    void Percent(double f) {
        if (Full())
            return;
        std::snprintf(m_pText + m_nLen, static_cast<size_t>(m_nCapacity - m_nLen), "%0.2f%%", f);
        Sync();
    }
    // A description line and its line feed, when the line is not empty.
    void Line(const char *pLine) {
        if (pLine && *pLine) {
            Put(pLine);
            Put("\n");
        }
    }
    char *Text() const { return m_pText; }
    int Capacity() const { return m_nCapacity; }

private:
    // The length is measured again because std::snprintf returns the length it wanted, which for a
    // cut text is more than was stored. The terminator is set first to keep strlen inside the
    // buffer.
    void Sync() {
        m_pText[m_nCapacity - 1] = 0;
        m_nLen = static_cast<int>(std::strlen(m_pText));
    }
    char *m_pText;
    int m_nCapacity;
    int m_nLen;
};

// Null while the NPC array does not exist or the index is outside 1 to MAX_NPC - 1; index 0 counts
// as no NPC.
KNpc *PlayerNpc() {
    const int n = g_PlayerNpcIndex();
    return Npc && n >= 1 && n < MAX_NPC ? &Npc[n] : nullptr;
}

// The player's current level of a skill, 0 when not learned.
int PlayerCurrentLevel(int nId) {
    KNpc *p = PlayerNpc();
    if (!p)
        return 0;
    // FindSame gives slot 0 for an unknown skill. A slot whose base level is 0 also yields 0, even
    // when it carries bonus levels.
    return p->m_SkillList.GetCurrentLevel(p->m_SkillList.FindSame(nId));
}

} // namespace

void KSkill::GetDescAboutLevel(int nSkillId, char *pText, int nCapacity, int bNext, int bNested, int bNoSeries) const {
    GetDescAboutLevelAt(nSkillId, pText, nCapacity, bNext, bNested, bNoSeries, 0);
}

// bNext leaves out the practice line and the blank line after it; bNested leaves out those and
// also cost and range; bNoSeries leaves out the series lines. The depth limit ends the recursion
// when skills refer to each other in a circle.
void KSkill::GetDescAboutLevelAt(int nSkillId, char *pText, int nCapacity, int bNext, int bNested, int bNoSeries,
                                 int nDepth) const {
    if (!pText || nCapacity <= 0)
        return;
    KDescOut out(pText, nCapacity);
    if (out.Full() || nDepth > MAX_SKILL_NESTING)
        return;
    KNpc *pPlayer = PlayerNpc();

    if (!bNext && !bNested) {
        if (pPlayer && m_bIsExpSkill) {
            KSkillList &list = pPlayer->m_SkillList;
            const int nSlot = list.FindSame(nSkillId);
            if (nSlot > 0 && nSlot < MAX_NPCSKILL && !list.m_Skills[nSlot].bTempSkill &&
                g_IsValidSkillLevel(list.m_Skills[nSlot].SkillLevel)) {
                // A next value below 1 would give no usable ratio, so a question mark is printed
                // instead. With nExp 30 and nNextExp 80 the line shows 37.50%.
                const int nNext = list.m_Skills[nSlot].nNextExp;
                out.Put(kPractice.c_str());
                // In floating point: an integer hundredth of the next value is 0 below 100.
                if (nNext < 1)
                    out.Put("?%");
                else
                    out.Percent(list.m_Skills[nSlot].nExp * 100.0 / nNext);
                out.Put("\n");
            }
        }
        if (m_nAttrib % 65535 > 1)
            out.Put("\n");
    }

    if (m_szLevelDesc[0])
        out.Put(m_szLevelDesc);

    if (!bNoSeries) {
        for (const KMagicAttrib &a : m_DamageAttribs) {
            if (a.nAttribType != MA_SERIESDAMAGE_P)
                continue;
            out.Put(kSeries.c_str());
            out.Format("%d%%\n", a.nValue[0]);
        }
    }

    // A nested skill shows no cost of its own, and a cost of 0 prints no line.
    if (!bNested && m_nCost != 0) {
        const char *const pNames[COST_TYPES_DIRECT] = {kCostMana.c_str(), kCostStamina.c_str(), kCostLife.c_str()};
        int64_t nCost = m_nCost;
        int nKind = m_nSkillCostType;
        // Turns a percentage into an amount and maps the kind to its direct counterpart. Kind 4
        // with cost 15 and a stamina maximum of 2000 becomes kind 1 with 300. The product is
        // formed in 64 bits so that a large maximum does not overflow; without a player the amount
        // is 0.
        if (nKind >= 3 && nKind <= 5) {
            int64_t nMax = 0;
            if (pPlayer)
                nMax = nKind == 3 ? pPlayer->m_CurrentManaMax
                                  : nKind == 4 ? pPlayer->m_CurrentStaminaMax : pPlayer->m_CurrentLifeMax;
            nCost = nCost * nMax / 100;
            nKind -= 3;
        }
        // Kinds outside 0 to 5 reach this test unchanged and print nothing.
        if (nKind >= 0 && nKind < COST_TYPES_DIRECT) {
            out.Put(pNames[nKind]);
            out.Format("%d\n", static_cast<int>(nCost));
        }
    }

    if (!bNested && m_nAttackRadius != 0) {
        out.Put(kRange.c_str());
        out.Format("%d\n", m_nAttackRadius);
    }

    for (const KMagicAttrib &a : m_DamageAttribs) {
        // Type 0 marks an unused entry. Series damage is skipped even when bNoSeries suppressed
        // its own line above, so it cannot reappear here.
        if (a.nAttribType == 0 || a.nAttribType == MA_SERIESDAMAGE_P)
            continue;
        out.Line(g_MagicDesc.GetDesc(&a, 0));
    }

    const int nStates = m_nStateAttribsNum < MAX_SKILL_ATTRIBS ? m_nStateAttribsNum : MAX_SKILL_ATTRIBS;
    for (int i = 0; i < nStates; ++i) {
        const KMagicAttrib &a = m_StateAttribs[i];
        if (a.nAttribType >= 56 && a.nAttribType <= 82)
            continue;
        out.Line(g_MagicDesc.GetDesc(&a, 0));
    }

    for (const KSkillSimpleInfo &child : m_vecAppendSkills) {
        if (out.Full())
            return;
        if (!g_IsValidSkillId(child.nSkillId))
            continue;
        const int nOwn = PlayerCurrentLevel(child.nSkillId);
        // The level shown is the lower of the player's level in the appended skill and the level
        // of this one: 5 and 3 give 3.
        const int L = nOwn < m_ulLevel ? nOwn : m_ulLevel;
        if (!g_IsValidSkillLevel(L))
            continue;
        const KSkill *pChild = g_SkillManager.InstanceSkill(child.nSkillId, L);
        if (!pChild)
            continue;
        out.Put("\n<color=255,255,0>");
        out.Put(pChild->m_szName);
        out.Put("<color><color=100,100,255>");
        out.Put(kLevel.c_str());
        out.Format("%d]<color>\n", L);
        pChild->GetDescAboutLevelAt(child.nSkillId, pText, nCapacity, 0, 1, 1, nDepth + 1);
        // The nested call moved the terminator, which this writer's m_nLen does not know.
        // Rebuilding the writer measures the text again; with the old length the next Put would
        // overwrite the nested description.
        out = KDescOut(pText, nCapacity);
    }

    const int nEnhance = m_nEnhanceAttribsNum < MAX_SKILL_ATTRIBS ? m_nEnhanceAttribsNum : MAX_SKILL_ATTRIBS;
    for (int i = 0; i < nEnhance; ++i) {
        const KMagicAttrib &a = m_EnhanceAttribs[i];
        // nValue[0] is the id of the strengthened skill and nValue[2] the percentage, the same
        // fields GetEnhancePercent adds up. The level 1 instance serves only for the name and the
        // show flag.
        const KSkill *pTarget = g_SkillManager.InstanceSkill(a.nValue[0], 1);
        if (!pTarget || !pTarget->m_bShowAddition)
            continue;
        out.Put(kSkill.c_str());
        out.Put(pTarget->m_szName);
        out.Format(": +%d%%\n", a.nValue[2]);
    }

    if (m_bShowEvent) {
        const struct {
            int bFlag;
            int nId;
        } events[] = {{m_bStartEvent, m_nStartSkillId},
                      {m_bFlyingEvent, m_nFlySkillId},
                      {m_bCollideEvent, m_nCollideSkillId},
                      {m_bVanishedEvent, m_nVanishedSkillId}};
        // The number grows only when an event is printed, so stages stay consecutive: with just
        // the flying and vanished events set, they are shown as 2 and 3.
        int nStage = 2;
        for (const auto &e : events) {
            if (out.Full())
                return;
            if (!e.bFlag)
                continue;
            // Event skills are described at this skill's event level, not at a level the player
            // has learned.
            const KSkill *pEvent = g_SkillManager.InstanceSkill(e.nId, m_nEventSkillLevel);
            if (!pEvent)
                continue;
            out.Put("\n<color=100,100,255>");
            out.Put(kStage.c_str());
            out.Format("%d:<color><color=255,255,0> ", nStage++);
            out.Put(pEvent->m_szName);
            out.Put("<color>\n");
            pEvent->GetDescAboutLevelAt(e.nId, pText, nCapacity, 0, 1, 1, nDepth + 1);
            out = KDescOut(pText, nCapacity);
        }
    }
}
