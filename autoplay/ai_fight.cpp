// Target choice, chasing and casting, auras, support skills and heals, and the target help of
// a cast ordered by hand.

#include <climits>
#include <cstring>

#include "autoplay/ai_parts.h"
#include "autoplay/player_ai_brain.h"
#include "core/npc/npc.h"
#include "core/npc/npc_set.h"
#include "core/npc/skill_manager.h"
#include "core/player/player.h"
#include "core/player/team.h"
#include "core/world/core_time.h"
#include "core/world/net_client.h"
#include "core/world/region.h"
#include "core/world/sub_world.h"

using namespace aiparts;

namespace {

// The values m_Kind is compared with. An NPC of neither kind goes to the non-player half of the
// candidates and passes CheckCommonNpc without any attack setting being asked.
enum { NPC_KIND_MONSTER = 0, NPC_KIND_PLAYER = 1 };
enum { RANK_GOLD_BOSS = 2 };
// A skill's horse rule.
enum { HORSE_ON_FOOT = 1, HORSE_MOUNTED = 2 };
// The automatic path walk that a fight may stop.
enum { AUTO_PATH_FIGHT_MAY_STOP = 2 };
// A state must have more than this many frames left to count as carried.
enum { STATE_FRAMES_LEFT = 54 };
// Region indexes 0 to 8 may be used on SubWorld[0].m_Region; own and neighbour slots are checked
// against this before indexing.
enum { WINDOW_REGIONS = 9 };

// The skill's id lives in the low 16 bits of its id word.
bool IsStateSkill(int nIdWord) {
    // Higher bits are dropped, so an id word of 0x10000 + 803 is judged like plain 803.
    switch (nIdWord & 0xFFFF) {
    case KPlayerAIBrain::SKILL_STATE_803:
    case KPlayerAIBrain::SKILL_STATE_403:
    case KPlayerAIBrain::SKILL_STATE_1003:
    case KPlayerAIBrain::SKILL_STATE_1010:
    case KPlayerAIBrain::SKILL_STATE_1105:
        return true;
    default:
        return false;
    }
}

// The current level of skill nId in the NPC's list; 0 when the id or the level is out of range.
int LearntLevel(KNpc &n, int nId) {
    if (!g_IsValidSkillId(nId))
        return 0;
    // FindSame gives slot 0 for a skill that is not in the list, which ends here as level 0, the
    // same answer as for a bad id.
    const int nSlot = n.m_SkillList.FindSame(nId);
    const int nLevel = nSlot ? n.m_SkillList.GetCurrentLevel(nSlot) : 0;
    return g_IsValidSkillLevel(nLevel) ? nLevel : 0;
}

// The NPC's fixed name field against a name of at most nSize bytes.
bool SameName(const KNpc &n, const char *pName, size_t nSize) {
    // Both lengths are bounded, so a name that fills its field without a terminating zero is still
    // compared correctly.
    const size_t a = strnlen(n.m_Name, sizeof(n.m_Name));
    const size_t b = strnlen(pName, nSize);
    return a == b && std::memcmp(n.m_Name, pName, a) == 0;
}

// Covers dying and reviving alike; CheckNpc asks for this besides life, as neither makes a target.
bool Dying(const KNpc &n) {
    return n.m_Doing == do_death || n.m_Doing == do_revive;
}

} // namespace

// 0 stands for no NPC, which works because ValidNpc rejects index 0. Callers test the result
// before they index Npc with it.
int KPlayerAIBrain::MyNpcIndex() const {
    KPlayer *p = GetPlayer();
    return p && ValidNpc(p->m_cAI.m_nNpcIndex) ? p->m_cAI.m_nNpcIndex : 0;
}

// Takes the first free slot and stamps it with the wall clock. When none is free nSlot is still 0,
// so the entry in slot 0 is overwritten.
void KPlayerAIBrain::IgnoreNpc(int nNpc) {
    int nSlot = 0;
    for (int i = 0; i < IGNORE_SLOTS; ++i)
        if (m_IgnoredNpcs[i] <= 0) {
            nSlot = i;
            break;
        }
    m_IgnoredNpcs[nSlot] = nNpc;
    m_IgnoredNpcTimes[nSlot] = IR_GetWallClockMs();
}

// ---- the area

int KPlayerAIBrain::FindCaptain() const {
    // Finds the captain by name, first in the NPC's own region and then in its neighbours until
    // one search hits. The result is 0 when the setting is off, there is no team, or the player is
    // the captain, so nobody follows himself.
    KPlayer *p = GetPlayer();
    KNpc *n = GetNpc();
    if (!p || !n || !m_Set.m_bFollowCaptain || !p->m_cTeam.m_nFlag || !SubWorld || !SubWorld[0].m_Region ||
        n->m_RegionIndex < 0 || n->m_RegionIndex >= WINDOW_REGIONS)
        return 0;
    const auto &field = g_Team[0].m_sMember[0].Name;
    // One byte longer than the field and closed by hand, because the team record's name may fill
    // its field with no terminator.
    char szName[sizeof(field) + 1];
    std::memcpy(szName, field, sizeof(field));
    szName[sizeof(field)] = 0;
    if (!szName[0])
        return 0;
    const KRegion &own = SubWorld[0].m_Region[n->m_RegionIndex];
    int nFound = own.SearchNpcName(szName);
    for (int i = 0; i < REGION_NEIGHBOUR_COUNT && !nFound; ++i) {
        const int nSlot = own.m_nConRegion[i];
        if (nSlot >= 0 && nSlot < WINDOW_REGIONS)
            nFound = SubWorld[0].m_Region[nSlot].SearchNpcName(szName);
    }
    return ValidNpc(nFound) && nFound != n->m_Index ? nFound : 0;
}

// Picks the centre and radius of the allowed area by priority: a captain who is no enemy, then the
// fixed fight point, then the current roam position. A result of 0 means no area applies. The
// outputs may have been written even then, so use them only after a non-zero result.
int KPlayerAIBrain::AreaCentre(int bObject, int &nX, int &nY, int &nLimit) const {
    const int nMe = MyNpcIndex();
    if (!nMe)
        return 0;
    const int nMap = CurrentMap();
    const int nCaptain = FindCaptain();
    if (nCaptain && NpcSet.GetRelation(nMe, nCaptain) != relation_enemy) {
        Npc[nCaptain].GetMpsPos(&nX, &nY);
        nLimit = m_Set.m_nFollowDistance;
    } else if (m_Set.m_bFightAroundPoint && (!bObject || m_Set.m_nFightPointMap == nMap)) {
        if (m_Set.m_nFightPointMap != nMap)
            return 0;
        nX = m_Set.m_nFightPointX;
        nY = m_Set.m_nFightPointY;
        nLimit = m_Set.m_nFightPointRange;
    } else if (m_Set.m_bRoamPositions && m_byPositionCount) {
        // The index may be stale after the position count shrank, so one outside the count or the
        // array falls back to position 0.
        const int i = m_byPositionIndex < m_byPositionCount && m_byPositionIndex < KAutoPlaySettings::POSITIONS
                          ? m_byPositionIndex
                          : 0;
        const int *pos = m_Set.m_Positions[i];
        // A position is stored as map, x, y; one on another map gives no area.
        if (pos[0] != nMap)
            return 0;
        nX = pos[1];
        nY = pos[2];
        nLimit = m_Set.m_nRoamRange;
    } else {
        return 0;
    }
    // A zero coordinate counts as an unset point, so it sets no area.
    return nX != 0 && nY != 0;
}

// ---- targets

int KPlayerAIBrain::AddNpc2Array(int nRelation, int nRadius) {
    // The array has two zero-ended parts: players from index 0, all other NPCs from
    // PLAYER_CANDIDATES. Clearing it first matters, since the readers stop at the first 0 in each
    // part.
    std::memset(m_NpcCandidates, 0, sizeof(m_NpcCandidates));
    const int nMe = MyNpcIndex();
    if (!nMe)
        return 1;
    int nPlayers = 0, nOthers = 0;
    // Caps the walk at MAX_NPC steps, so an index chain that loops back on itself cannot hang the
    // client.
    int nGuard = MAX_NPC;
    // The untouchable counter has no field in the NPC record: every NPC counts as touchable.
    for (int k = NpcSet.GetNextIdx(0); k > 0 && k < MAX_NPC && nGuard-- > 0; k = NpcSet.GetNextIdx(k)) {
        if (NpcSet.GetRelation(nMe, k) != nRelation)
            continue;
        const int d = NpcSet.GetDistance(nMe, k);
        if (d < 0 || d > nRadius)
            continue;
        if (Npc[k].m_Kind == NPC_KIND_PLAYER) {
            // A full part ends the whole walk, so the other part keeps what it had gathered up to
            // then.
            if (nPlayers >= PLAYER_CANDIDATES)
                break;
            m_NpcCandidates[nPlayers++] = k;
        } else {
            if (nOthers >= CANDIDATES - PLAYER_CANDIDATES)
                break;
            m_NpcCandidates[PLAYER_CANDIDATES + nOthers++] = k;
        }
    }
    return 1;
}

// Refills the candidates and returns the nearest acceptable one, or 0. The player part is searched
// first, and a player found there wins over a nearer NPC of another kind. Ignored NPCs are
// skipped. CheckCommonNpc clears m_nTargetNpc on each rejection, so callers must not expect the
// old target to survive this call.
int KPlayerAIBrain::GetNearNpcArray(int nRelation, int nRadius) {
    AddNpc2Array(nRelation, nRadius);
    const int nMe = MyNpcIndex();
    if (!nMe)
        return 0;
    const bool bByName = m_szTargetName[0] != 0;
    for (int nFirst = 0; nFirst < CANDIDATES; nFirst += PLAYER_CANDIDATES) {
        int nBest = 0, nBestDistance = INT_MAX;
        for (int i = nFirst; i < nFirst + PLAYER_CANDIDATES && m_NpcCandidates[i]; ++i) {
            const int k = m_NpcCandidates[i];
            if (IsIgnoredNpc(k) || CheckCommonNpc(k, nRadius, 0))
                continue;
            const int d = NpcSet.GetDistance(nMe, k);
            // Equal distances pass, so of two candidates equally far away the later one is kept.
            if (d > nBestDistance)
                continue;
            nBest = k;
            nBestDistance = d;
            // A name match ends the search, but it is compared after the distance test. With
            // distances 100, 80 and 60 and the name on the second, the second is returned; with 60
            // first, the one at 80 is skipped before its name is read.
            if (bByName && SameName(Npc[k], m_szTargetName, sizeof(m_szTargetName)))
                return k;
        }
        if (nBest)
            return nBest;
    }
    return 0;
}

// Like GetNearNpcArray, but it asks only whether a candidate is alive and, when pName is not
// empty, whether the name is equal. The attack settings, the ignore list and the allowed area play
// no part, which suits casts and talks ordered by hand.
int KPlayerAIBrain::GetNearestNpcArray(int nRelation, int nRadius, const char *pName) {
    AddNpc2Array(nRelation, nRadius);
    const int nMe = MyNpcIndex();
    if (!nMe)
        return 0;
    for (int nFirst = 0; nFirst < CANDIDATES; nFirst += PLAYER_CANDIDATES) {
        int nBest = 0, nBestDistance = INT_MAX;
        for (int i = nFirst; i < nFirst + PLAYER_CANDIDATES && m_NpcCandidates[i]; ++i) {
            const int k = m_NpcCandidates[i];
            if (CheckNpc(k) || (pName && pName[0] && !SameName(Npc[k], pName, sizeof(Npc[k].m_Name))))
                continue;
            const int d = NpcSet.GetDistance(nMe, k);
            if (d <= nBestDistance) {
                nBest = k;
                nBestDistance = d;
            }
        }
        if (nBest)
            return nBest;
    }
    return 0;
}

// Returns 1 for an NPC that cannot be a target: bad index, no region, no life, or dying. Rejection
// also drops the current target and both chase counters, even when nNpc is a different NPC.
int KPlayerAIBrain::CheckNpc(int nNpc) {
    if (ValidNpc(nNpc)) {
        const KNpc &t = Npc[nNpc];
        if (t.m_RegionIndex >= 0 && t.m_CurrentLife > 0 && !Dying(t))
            return 0;
    }
    m_nTargetNpc = 0;
    m_nChaseCount = m_nChaseStall = 0;
    return 1;
}

// Returns 0 when the NPC may be fought and 1 when not; each rejection clears the target and the
// chase counters as CheckNpc does. Without an area nRange is not applied, so the caller must have
// limited the distance itself.
int KPlayerAIBrain::CheckCommonNpc(int nNpc, int nRange, int bAddAttackRange) {
    if (CheckNpc(nNpc))
        return 1;
    const auto reject = [this] {
        m_nTargetNpc = 0;
        m_nChaseCount = m_nChaseStall = 0;
        return 1;
    };
    const KNpc &t = Npc[nNpc];
    if (t.m_Kind == NPC_KIND_PLAYER) {
        // Players are fought only when the setting allows it, they are in fight mode, and the
        // captain is not being followed.
        if (!m_Set.m_bAttackPlayers || !t.m_FightMode || m_Set.m_bFollowCaptain)
            return reject();
    } else if (t.m_Kind == NPC_KIND_MONSTER) {
        if (!m_Set.m_bAttackMonsters || (m_Set.m_bSkipGoldBoss && t.m_RankId == RANK_GOLD_BOSS))
            return reject();
    }
    int cx = 0, cy = 0, nLimit = nRange;
    if (!AreaCentre(0, cx, cy, nLimit))
        return 0;
    // Refreshes m_nAttackRange for the skill that would come next, without using up its turn,
    // before the range is added below.
    TestNextSkill();
    // Held in 64 bits so that adding the attack range to a large limit cannot overflow an int.
    int64_t nReach = nLimit;
    if (bAddAttackRange)
        nReach += m_nAttackRange;
    int x = 0, y = 0;
    t.GetMpsPos(&x, &y);
    return WithinRange(x, y, cx, cy, nReach) ? 0 : reject();
}

// ---- attack skills

int KPlayerAIBrain::TestCanCast(int nSkillId, const KSkill *pSkill, int nTarget) {
    KNpc *n = GetNpc();
    // The skill record has no usable flag of its own: an instanced skill counts as usable.
    if (!n || !pSkill || !n->m_SkillList.CanCast(nSkillId, 0) ||
        !n->TestCost(pSkill->m_nSkillCostType, pSkill->m_nCost, 0))
        return 0;
    // A state skill is held back while the target already shows that state's graphics, which
    // leaves the turn to another skill instead of renewing the state.
    if (IsStateSkill(pSkill->m_nId) && ValidNpc(nTarget) &&
        Npc[nTarget].IsNpcStateGraphicsExist(pSkill->m_nStateSpecialId))
        return 0;
    return 1;
}

// Alternates between the two configured skills through m_nSkillTurn, and an empty slot is filled
// by the other one. With 318 and 0 configured, both turns try 318. If the tried skills cannot be
// cast, the left-hand skill is returned when learnt, with no cast test. Only bTakeTurn moves the
// turn, so a call without it is a preview.
int KPlayerAIBrain::ChooseAttackSkill(int &nLevel, bool bTakeTurn) {
    KPlayer *p = GetPlayer();
    KNpc *n = GetNpc();
    nLevel = 0;
    if (!p || !n)
        return 0;
    const int s1 = m_Set.m_nAttackSkill[0], s2 = m_Set.m_nAttackSkill[1];
    const auto castable = [&](int nId) {
        // Writes the caller's nLevel, so the level handed back belongs to the last id tried.
        nLevel = LearntLevel(*n, nId);
        return nLevel && TestCanCast(nId, g_SkillManager.InstanceSkill(nId, nLevel), m_nTargetNpc);
    };
    if (m_nSkillTurn == 0) {
        const int nId = s1 ? s1 : s2;
        if (castable(nId)) {
            if (bTakeTurn)
                m_nSkillTurn = 1;
            return nId;
        }
    }
    const int nId = s2 ? s2 : s1;
    if (castable(nId)) {
        if (bTakeTurn)
            m_nSkillTurn = 0;
        return nId;
    }
    nLevel = LearntLevel(*n, p->m_nLeftSkill);
    if (nLevel) {
        if (bTakeTurn)
            m_nSkillTurn = 0;
        return p->m_nLeftSkill;
    }
    return 0;
}

// Takes the turn and makes the chosen skill active, unless it already is. With no skill found the
// active one stays.
int KPlayerAIBrain::NextSkill() {
    KNpc *n = GetNpc();
    int nLevel = 0;
    const int nId = ChooseAttackSkill(nLevel, true);
    if (n && nId && n->m_ActiveSkill != nId)
        n->SetActiveSkill(nId);
    return nId;
}

// Previews the choice to learn its radius; when nothing can be chosen m_nAttackRange keeps its
// former value.
void KPlayerAIBrain::TestNextSkill() {
    int nLevel = 0;
    const int nId = ChooseAttackSkill(nLevel, false);
    if (const KSkill *s = nId ? g_SkillManager.InstanceSkill(nId, nLevel) : nullptr)
        m_nAttackRange = s->m_nAttackRadius;
}

// One step of the fight: check, choose a skill, then walk closer or cast. 1 means the target is
// still being worked on, 0 that this step gave it up or could do nothing.
int KPlayerAIBrain::FollowAttack(int nNpc) {
    KPlayer *p = GetPlayer();
    KNpc *n = GetNpc();
    if (!p || !n || CheckCommonNpc(nNpc, m_Set.m_nFightRadius, 1))
        return 0;
    // Still busy with an action: report success so the target is kept, and leave the counters
    // alone.
    if (!n->CheckCanSkill())
        return 1;
    // Too many casts without a change in life, or too many steps out of reach, put the NPC on the
    // ignore list, where GetNearNpcArray will pass it over.
    if (m_nChaseStall > STALL_ATTACKS || m_nChaseCount >= CHASE_LOOPS) {
        IgnoreNpc(nNpc);
        m_nTargetNpc = 0;
        return 0;
    }
    KNpc &t = Npc[nNpc];
    n->m_SelectedNpc = nNpc; // the skill target
    NextSkill();
    // Read after NextSkill, which may have switched the active skill. The approach setting can
    // only shorten the reach: 400 with an approach range of 150 becomes 150, while 100 stays 100.
    int nReach = n->m_AttackRadius;
    if (m_Set.m_bApproach && nReach > m_Set.m_nApproachRange)
        nReach = m_Set.m_nApproachRange;
    const KSkill *pActive = n->GetActiveSkill();
    if (!pActive)
        return 0;
    if (m_Set.m_bAutoDismount && n->m_ProcessAI) {
        if ((pActive->m_nHorseLimited == HORSE_ON_FOOT && n->m_RideHorse) ||
            (pActive->m_nHorseLimited == HORSE_MOUNTED && !n->m_RideHorse))
            g_pNetClient->SendClientCmdRide();
    }
    const int d = NpcSet.GetDistance(n->m_Index, nNpc);
    if (d < 0 || d > nReach) {
        // Counted even when chasing is off; a cast sets it back to 0.
        ++m_nChaseCount;
        if (!m_Set.m_bChase)
            return 0;
        int x = 0, y = 0;
        t.GetMpsPos(&x, &y);
        MoveTo(x, y);
        return 1;
    }
    if (p->m_nAutoPathOwner == AUTO_PATH_FIGHT_MAY_STOP)
        p->StopAutoPath("PlayerAI");
    n->ClientDoSkill(n->m_ActiveSkill, -1, nNpc, 0);
    if (t.m_Kind == NPC_KIND_MONSTER) {
        // Compares the monster's life with the value noted at the previous cast. Readings of 500,
        // 500, 500 raise the counter by one each time after the first, and any change resets it.
        // Players are not counted.
        m_nChaseStall = t.m_CurrentLife == m_nLastTargetLife ? m_nChaseStall + 1 : 0;
        m_nLastTargetLife = t.m_CurrentLife;
    }
    m_nChaseCount = 0;
    return 1;
}

// ---- auras, support skills and heals

int KPlayerAIBrain::CheckSupportAuraSkill() {
    KNpc *n = GetNpc();
    if (!n)
        return 0;
    // One support slot is looked at per call, so three calls go through them all.
    const int nId = m_Set.m_nSupportSkill[m_byAuraTurn % 3];
    m_byAuraTurn = static_cast<uint8_t>((m_byAuraTurn + 1) % 3);
    const KSkill *s = g_IsValidSkillId(nId) ? g_SkillManager.InstanceSkill(nId, 1) : nullptr;
    if (!s || s->m_eSkillStyle == SKILL_SS_PassivityNpcState || !s->m_bIsAura) {
        if (m_nAuraSkill > 0)
            n->SetAuraSkill(0, 0);
        m_nAuraSkill = 0;
        return 0;
    }
    if (m_nAuraSkill == 0)
        m_nAuraSkill = n->m_AuraSkill > 0 ? n->m_AuraSkill : -1;
    n->SetAuraSkill(nId, 0);
    return 1;
}

// Gives out at most one cast per call: first a support skill, then a heal for oneself, then one
// for a team mate. The aura turn comes before the fight mode test, so it advances outside fights
// too.
int KPlayerAIBrain::CheckSupportSkill() {
    CheckSupportAuraSkill();
    KPlayer *p = GetPlayer();
    KNpc *n = GetNpc();
    if (!p || !n || !n->m_FightMode)
        return 0;
    const int nMe = n->m_Index;
    for (int nId : m_Set.m_nSupportSkill) {
        const KSkill *s = g_IsValidSkillId(nId) ? g_SkillManager.InstanceSkill(nId, 1) : nullptr;
        if (!s || s->m_bIsAura || s->m_eSkillStyle == SKILL_SS_PassivityNpcState || !n->CheckCanSkill() ||
            !n->m_SkillList.CanCast(nId, 0) || !n->TestCost(s->m_nSkillCostType, s->m_nCost, 0))
            continue;
        // The record has no linked state, no minimum-life rule and no adverse-state words: only
        // the skill's own state counts, and skill 716 waits for an adverse state that never shows.
        if (n->IsNpcStateExist(nId, STATE_FRAMES_LEFT) || nId == SKILL_CLEANSE_716)
            continue;
        n->ClientDoSkill(nId, -1, nMe, 0);
        return 1;
    }
    if ((!m_Set.m_bHealSelf && !m_Set.m_bHealTeam) || !n->CheckCanSkill())
        return 0;
    static const int kHeals[] = {SKILL_HEAL_1234, SKILL_HEAL_93};
    if (m_Set.m_bHealSelf && n->GetLifePercent() < m_Set.m_nHealSelfLife) {
        // The order of kHeals is the preference: the second heal is tried only if the first is
        // unlearnt, unsuited to the target or not castable now.
        for (int nId : kHeals) {
            const int nLevel = LearntLevel(*n, nId);
            const KSkill *s = nLevel ? g_SkillManager.InstanceSkill(nId, nLevel) : nullptr;
            if (!s || !s->m_bTargetSelf || !n->m_SkillList.CanCast(nId, 0) ||
                !n->TestCost(s->m_nSkillCostType, s->m_nCost, 0))
                continue;
            n->ClientDoSkill(nId, -1, nMe, 0);
            return 1;
        }
    }
    if (m_Set.m_bHealTeam && p->m_cTeam.m_nFlag) {
        const int nMate = NpcSet.GetAroundPlayerForCure(m_Set.m_nHealTeamLife);
        if (!ValidNpc(nMate))
            return 0;
        const int d = NpcSet.GetDistance(nMe, nMate);
        for (int nId : kHeals) {
            const int nLevel = LearntLevel(*n, nId);
            const KSkill *s = nLevel ? g_SkillManager.InstanceSkill(nId, nLevel) : nullptr;
            if (!s || !s->m_bTargetAlly || d < 0 || d > s->m_nAttackRadius || !n->m_SkillList.CanCast(nId, 0) ||
                !n->TestCost(s->m_nSkillCostType, s->m_nCost, 0))
                continue;
            n->ClientDoSkill(nId, -1, nMate, 0);
            return 1;
        }
    }
    return 0;
}

// ---- help for casts and talks ordered by hand

void KPlayerAIBrain::AIUseSkill(int nSkillId) {
    KPlayer *p = GetPlayer();
    KNpc *n = GetNpc();
    if (!p || !n || n->m_CurrentLife <= 0 || p->CheckTrading() || Dying(*n) || !n->m_ActiveSkill)
        return;
    const int nMe = n->m_Index;
    int nTarget = 0;
    // A state skill stays on the enemy already locked; other skills, or a lock on a non-enemy,
    // look for the nearest enemy.
    if (IsStateSkill(nSkillId) && ValidNpc(n->m_LockedNpc) && NpcSet.GetRelation(nMe, n->m_LockedNpc) == relation_enemy)
        nTarget = n->m_LockedNpc;
    else
        nTarget = GetNearestNpcArray(relation_enemy, MANUAL_TARGET_RADIUS, nullptr);
    if (!ValidNpc(nTarget))
        return;
    m_bManualAttack = 1;
    n->m_LockedNpc = nTarget;
    n->m_SelectedNpc = nTarget;
    n->SetActiveSkill(n->m_ActiveSkill);
    const int d = NpcSet.GetDistance(nMe, nTarget);
    // Out of reach nothing is cast here, but the lock, the selection and m_bManualAttack set above
    // remain.
    if (n->CheckCanSkill() && d >= 0 && d <= n->m_AttackRadius)
        n->ClientDoSkill(n->m_ActiveSkill, -1, nTarget, 0);
}

void KPlayerAIBrain::FindDialogerNear(const char *pName) {
    KPlayer *p = GetPlayer();
    KNpc *n = GetNpc();
    if (!pName || !p || !n || n->m_CurrentLife <= 0 || p->CheckTrading() || Dying(*n))
        return;
    // An empty name matches any NPC, so the nearest one for dialogue is taken.
    const int nTarget = GetNearestNpcArray(relation_dialog, DIALOG_RADIUS, pName);
    if (!ValidNpc(nTarget))
        return;
    n->m_LockedNpc = nTarget;
    n->m_SelectedNpc = nTarget;
}

int KPlayerAIBrain::FindDialogerNear(int nSettingIndex, int nDistance) {
    KNpc *n = GetNpc();
    if (!n || !SubWorld || !SubWorld[0].m_Region || n->m_RegionIndex < 0 || n->m_RegionIndex >= WINDOW_REGIONS)
        return 0;
    const auto near = [&](int k) {
        if (!ValidNpc(k))
            return false;
        // A distance below 1 means no limit.
        if (nDistance < 1)
            return true;
        const int d = NpcSet.GetDistance(n->m_Index, k);
        return d >= 0 && d <= nDistance;
    };
    const KRegion &own = SubWorld[0].m_Region[n->m_RegionIndex];
    int k = own.SearchNpcSettingIdx(nSettingIndex);
    if (near(k))
        return k;
    // Each region offers the one match its search returns; if that is too far, the next region is
    // asked.
    for (int i = 0; i < REGION_NEIGHBOUR_COUNT; ++i) {
        const int nSlot = own.m_nConRegion[i];
        if (nSlot < 0 || nSlot >= WINDOW_REGIONS)
            continue;
        k = SubWorld[0].m_Region[nSlot].SearchNpcSettingIdx(nSettingIndex);
        if (near(k))
            return k;
    }
    return 0;
}
