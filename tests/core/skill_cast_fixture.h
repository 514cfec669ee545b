#pragma once

// Skill casting over hand-made pools: one sub world whose window slot 0 is region (0, 0), a
// region wide enough to hold every point a test aims at, with cells of 32 x 32, world frame 100; the launcher is NPC 1 at (1000, 1000) facing 48;
// missile template 7 flies straight (move kind 1). Skills come from a skill table.

#include <gtest/gtest.h>

#include <string>
#include <utility>
#include <vector>

#include "core/npc/missle.h"
#include "core/npc/npc.h"
#include "core/npc/skill.h"
#include "core/npc/skill_manager.h"
#include "core/npc/missle_set.h"
#include "core/world/region.h"
#include "core/player/player.h"
#include "core/world/sub_world.h"
#include "skill_fixture.h"
#include "support/core_fakes.h"
#include "support/core_pools.h"

namespace skillcast {

using testsupport::SkillRow;

struct Shot {
    int x, y, dir;
    bool operator==(const Shot &o) const { return x == o.x && y == o.y && (dir < 0 || o.dir < 0 || dir == o.dir); }
};

inline std::ostream &operator<<(std::ostream &os, const Shot &s) {
    return os << "(" << s.x << ", " << s.y << ") " << s.dir;
}

class SkillCastTest : public SkillTableTest {
protected:
    void SetUp() override {
        KSubWorld &w = SubWorld[0];
        w.m_Region.reset(new KRegion[MAX_REGION]);
        w.m_nCellWidth = w.m_nCellHeight = 32;
        w.m_nRegionWidth = w.m_nRegionHeight = 1 << 25;
        w.m_nWorldRegionWidth = w.m_nWorldRegionHeight = w.m_nTotalRegion = 1;
        w.m_Region[0].m_RegionID = g_MakeRegionId(0, 0);
        w.m_dwCurrentTime = 100;
        ClearMissles();
        PutNpc(1, 1000, 1000).m_Dir = 48;
    }
    void TearDown() override {
        FreeMissles();
        SkillTableTest::TearDown();
    }

    // Frees every missile and template, then template 7 flies straight again.
    static void ClearMissles() {
        FreeMissles();
        T(7).m_nMoveKind = 1;
    }
    // Slot 1 is handed out first again.
    static void FreeMissles() {
        for (int i = 1; i < MAX_MISSLE; ++i)
            if (MissleSet.IsUsed(i))
                Missle[i].Remove();
        MissleSet.Init();
        for (KMissle &t : g_MisslesLib)
            t.ResetToFresh(), t.m_nIndex = -1;
    }
    static KMissle &T(int nTemplate) { return g_MisslesLib[nTemplate]; }

    // NPC slot n in window slot 0 at map point (x, y), id 1000 + n.
    static KNpc &PutNpc(int n, int x, int y) {
        KNpc &npc = Npc[n];
        npc.m_dwID = 1000 + n;
        npc.m_SubWorldIndex = 0;
        npc.m_RegionIndex = 0;
        MoveNpc(npc, x, y);
        npc.m_SkillList.m_nNpcIndex = n;
        return npc;
    }
    static void MoveNpc(KNpc &npc, int x, int y) {
        npc.m_MapX = x / 32;
        npc.m_MapY = y / 32;
        npc.m_OffX = (x % 32) << 10;
        npc.m_OffY = (y % 32) << 10;
    }

    // A base missile skill of form 4 with one missile of template 7, then the given cells.
    static SkillRow Skill(int nId, std::vector<std::pair<std::string, std::string>> cells = {}) {
        SkillRow row = {{"SkillId", std::to_string(nId)}, {"SkillStyle", "0"},    {"BaseSkill", "1"},
                        {"ChildSkillId", "7"},           {"ChildSkillNum", "1"}, {"MisslesForm", "4"}};
        for (auto &c : cells) {
            bool bFound = false;
            for (auto &r : row)
                if (r.first == c.first) {
                    r.second = c.second;
                    bFound = true;
                }
            if (!bFound)
                row.push_back(c);
        }
        return row;
    }
    static const KSkill *Get(int nId, int nLevel = 1) { return g_SkillManager.InstanceSkill(nId, nLevel); }

    // The live missiles in the order they were made.
    static std::vector<int> Live() {
        std::vector<int> out;
        for (int i = 1; i < MAX_MISSLE; ++i)
            if (MissleSet.IsUsed(i))
                out.push_back(i);
        return out;
    }
    static std::vector<Shot> Shots() {
        std::vector<Shot> out;
        for (int n : Live()) {
            int x = 0, y = 0;
            Missle[n].GetMpsPos(&x, &y);
            out.push_back({x, y, Missle[n].m_nDir});
        }
        return out;
    }
    static KMissle &M(int n) { return Missle[n]; }

    coretest::Pools m_Pools;
    testsupport::StandInRecorder m_Rec;
};

} // namespace skillcast
