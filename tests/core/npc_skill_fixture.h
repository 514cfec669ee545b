#pragma once

// Skill instances placed straight into the registry's table with chosen columns, and skills
// learned into an NPC's list, for the skill-use and AI tests. The registry keeps no table
// rows here, so every other (id, level) has no instance.

#include <string>
#include <utility>
#include <vector>

#include "base/random.h"
#include "core/npc/npc.h"
#include "core/npc/npc_skill.h"
#include "core/npc/skill.h"
#include "core/npc/skill_manager.h"
#include "support/core_fakes.h"

namespace npctest {

class PlacedSkills {
public:
    PlacedSkills() = default;
    ~PlacedSkills() {
        for (auto &k : m_Placed) {
            KSkill *&slot = g_SkillManager.m_pOrdinSkill[k.first - 1][k.second - 1];
            delete slot;
            slot = nullptr;
        }
    }
    PlacedSkills(const PlacedSkills &) = delete;
    PlacedSkills &operator=(const PlacedSkills &) = delete;

    // A fresh instance of (id, level) with the columns at the skill table's defaults.
    KSkill &Add(int nId, int nLevel, int nStyle = SKILL_SS_Missles) {
        KSkill *&slot = g_SkillManager.m_pOrdinSkill[nId - 1][nLevel - 1];
        delete slot;
        slot = new KSkill();
        slot->m_nId = nId;
        slot->m_ulLevel = nLevel;
        slot->m_eSkillStyle = nStyle;
        slot->m_nEquiptLimited = -2; // no weapon rule
        m_Placed.emplace_back(nId, nLevel);
        return *slot;
    }

private:
    std::vector<std::pair<int, int>> m_Placed;
};

// Learns id at its current level into slot nSlot of the NPC's list.
inline void Learn(KNpc &npc, int nSlot, int nId, int nLevel) {
    npc.m_SkillList.m_Skills[nSlot] = KSkillListItem{
        static_cast<uint16_t>(nId), static_cast<int8_t>(nLevel), 0, static_cast<int8_t>(nLevel), 0, 0, 0, 0};
}

// Writes each launch and pre-cast sound into the stand-in record, in order with the other calls:
// "KSkill::CastWithManualRange id level npc x y freeAim" and "KSkill::PlayPreCastSound id female".
class LaunchLog final : public KSkillUseRecorder {
public:
    explicit LaunchLog(testsupport::StandInRecorder &rec) : m_Rec(rec) { g_SetSkillUseRecorder(this); }
    ~LaunchLog() override { g_SetSkillUseRecorder(nullptr); }
    LaunchLog(const LaunchLog &) = delete;
    LaunchLog &operator=(const LaunchLog &) = delete;

    void OnLaunch(const KSkill &s, int nNpc, int nX, int nY, int nFreeAim, int) override {
        const std::string call = "KSkill::CastWithManualRange " + std::to_string(s.m_nId) + " " +
                                 std::to_string(s.m_ulLevel) + " " + std::to_string(nNpc) + " " + std::to_string(nX) +
                                 " " + std::to_string(nY) + " " + std::to_string(nFreeAim);
        m_Rec.OnStandInCall(call.c_str(), 0);
    }
    void OnPreCastSound(const KSkill &s, int nFemale) override {
        const std::string call = "KSkill::PlayPreCastSound " + std::to_string(s.m_nId) + " " + std::to_string(nFemale);
        m_Rec.OnStandInCall(call.c_str(), 0);
    }

private:
    testsupport::StandInRecorder &m_Rec;
};

// g_Random draws from a fixed value while it lives: g_Random(n) = n * r / 2147483647.
class FixedRandom {
public:
    explicit FixedRandom(int r = 0) {
        s_nValue = r;
        g_SetRandSource([] { return s_nValue; });
    }
    ~FixedRandom() { g_SetRandSource(nullptr); }
    FixedRandom(const FixedRandom &) = delete;
    FixedRandom &operator=(const FixedRandom &) = delete;
    static void Set(int r) { s_nValue = r; }

private:
    static inline int s_nValue = 0;
};

} // namespace npctest
