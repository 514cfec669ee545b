// The melee-style skill doings: blur attack, many attack, run attack, rush and the run attack
// on many targets.

#include <cstring>

#include "base/random.h"
#include "core/npc/npc.h"
#include "core/npc/npc_set.h"
#include "core/npc/npc_skill.h"
#include "core/npc/npc_skill_internal.h"
#include "core/npc/skill.h"
#include "core/npc/skill_manager.h"
#include "core/player/player_stamina.h"

using namespace npcskill;

namespace {

// The child skill of the active skill at the active skill's level; null when it has none.
KSkill *ChildSkill(const KNpc &n, const KSkill &active) {
    // The active skill's own level is used for the child as well. Id and level are both checked
    // before Instance is asked, and callers skip the launch on null.
    const int nLevel = CurrentLevelOf(n.m_SkillList, n.m_ActiveSkill);
    if (!g_IsValidSkillId(active.m_nChildSkillId) || !g_IsValidSkillLevel(nLevel))
        return nullptr;
    return Instance(active.m_nChildSkillId, nLevel);
}

// A skill of the active skill's data (start or fly skill) at the active skill's level.
KSkill *LinkedSkill(const KNpc &n, int nId) {
    // Differs from ChildSkill only in that the caller names the id.
    const int nLevel = CurrentLevelOf(n.m_SkillList, n.m_ActiveSkill);
    if (!g_IsValidSkillId(nId) || !g_IsValidSkillLevel(nLevel))
        return nullptr;
    return Instance(nId, nLevel);
}

int RunAction(const KNpc &n) {
    // The fighting run needs fight mode and a disguise template of -1; with any other template the
    // plain run is shown.
    return n.m_FightMode && n.m_DisguiseTemplate == -1 ? cdo_fightrun : cdo_run;
}

int StrikeAction() {
    return g_Random(2) ? cdo_attack2 : cdo_attack1;
}

void ClearRunAttackTargets(KNpc &n) {
    // Capacity, count and ids are reset together, so that no old id can be read under a new count.
    n.m_RunAttackCapacity = n.m_RunAttackCount = 0;
    std::memset(n.m_RunAttackIds, 0, sizeof(n.m_RunAttackIds));
}

} // namespace

// ---- blur attack

bool KNpc::DoBlurAttack() {
    // Refusing to start again while the doing is active keeps a repeated order from restarting the
    // strike.
    if (m_Doing == do_blurattack)
        return false;
    const KSkill *p = GetActiveSkill();
    if (!p || p->m_eSkillStyle != SKILL_SS_Melee)
        return false;
    DoAttack(p->m_nCharActionId, 0);
    m_DataRes.SetBlur(1, 3);
    // Set after DoAttack, so that the NPC ends up in this doing and OnBlurAttack handles its
    // frames.
    SetDoing(do_blurattack);
    return true;
}

void KNpc::OnBlurAttack() {
    // WaitForFrame stands first, so it is called even when there are no action frames. With a
    // frame count of 0 this branch is never taken, and the end comes after the launch below.
    if (WaitForFrame() && m_ActionFrames != 0) {
        m_DataRes.SetBlur(0, 3);
        DoStand(true);
        SetProcessAI();
        return;
    }
    if (!IsReachFrame(60))
        return;
    const KSkill *p = GetActiveSkill();
    // The child is launched whatever its style, unlike in the many attack. Without a child the
    // strike still plays to its end.
    if (const KSkill *pChild = p ? ChildSkill(*this, *p) : nullptr)
        Launch(pChild, m_Index, m_SkillTargetX, m_SkillTargetY, m_SkillParam);
    if (m_ActionFrames == 0) {
        // No animation: the strike ends with its one launch.
        m_DataRes.SetBlur(0, 3);
        DoStand(true);
        SetProcessAI();
    }
}

// ---- many attack

bool KNpc::DoManyAttack() {
    ClearProcessAI();
    const KSkill *p = GetActiveSkill();
    if (!p)
        return false;
    // m_SkillStep is the number of the current strike, and OnManyAttack raises it and calls back
    // here. With three child skills, steps 0, 1 and 2 strike, and step 3 takes the other branch,
    // which stands, turns the AI on again and resets the step for the next attack.
    if (m_SkillStep < p->GetChildSkillNum()) {
        m_DataRes.SetBlur(1, 3);
        // Each strike has its own length, taken from the skill's generate time for that step.
        m_ActionFrames = p->GetMissleGenerateTime(m_SkillStep);
        if (IsKindPlayer()) {
            PlayPreCastSound(p, m_TemplateIndex == -2 ? 1 : 0);
        }
        m_ClientAction = StrikeAction();
        SetDoing(do_manyattack);
        m_CurrentFrame = 0;
    } else {
        m_DataRes.SetBlur(0, 3);
        DoStand(true);
        SetProcessAI();
        m_SkillStep = 0;
    }
    return true;
}

void KNpc::OnManyAttack() {
    if (!WaitForFrame())
        return;
    m_DataRes.SetBlur(0, 3);
    const KSkill *p = GetActiveSkill();
    const KSkill *pChild = p ? ChildSkill(*this, *p) : nullptr;
    if (pChild && pChild->m_eSkillStyle == SKILL_SS_Missles)
        Launch(pChild, m_Index, m_SkillTargetX, m_SkillTargetY, m_SkillParam);
    // The step advances even when nothing was launched, so a child of another style cannot hold up
    // the chain.
    ++m_SkillStep;
    DoManyAttack();
}

// ---- run attack

bool KNpc::DoRunAttack() {
    if (HurtDeadOrReviving(*this))
        return false;
    // The steps are 0 for the run, 1 for the strike, and 2 or 3 for the end. OnRunAttack moves the
    // step on and calls this method again to enter the strike.
    switch (m_SkillStep) {
    case 0: {
        // A negative x means that m_DestY holds an NPC index: (-1, 37) is replaced by the position
        // of NPC 37. It is read once here, so later moves of the target do not change this
        // destination. A missing target returns before any state is touched.
        if (m_DestX < 0 && m_DestY > 0) {
            const KNpc *pTarget = TargetNpc(m_DestY);
            if (!pTarget)
                return false;
            int x = 0, y = 0;
            pTarget->GetMpsPos(&x, &y);
            m_DestX = x;
            m_DestY = y;
        }
        m_ActionFrames = m_BaseRunSpeed;
        ClearProcessAI();
        m_DataRes.SetBlur(1, 3);
        m_ClientAction = RunAction(*this);
        m_CurrentFrame = 0;
        SetDoing(do_runattack);
        return true;
    }
    case 1:
        // While the count stays 0, the timed ending in OnRunAttack cannot fire, and the strike
        // ends at its launch instead.
        m_ActionFrames = 0;
        m_ClientAction = StrikeAction();
        m_CurrentFrame = 0;
        SetDoing(do_runattack);
        return true;
    case 2:
    case 3:
        m_DataRes.SetBlur(0, 3);
        DoStand(true);
        SetProcessAI();
        m_SkillStep = 0;
        return false;
    default:
        m_CurrentFrame = 0;
        return true;
    }
}

void KNpc::OnRunAttack() {
    if (!CheckCanMove()) {
        DoStand(true);
        SetProcessAI();
        return;
    }
    // Checked on each call, during the run and the strike alike. With too little stamina, control
    // falls to the end of the method, which stops the attack and resets the step.
    if (m_CurrentStamina >= KPlayerStamina::KillRunSub()) {
        if (m_SkillStep == 0) {
            OnRun();
            if (const KSkill *p = GetActiveSkill()) {
                // The run goes on until OnRun leaves the NPC standing or the time is over. With a
                // generate time of 10 and m_RushFrame starting at 0, eleven calls keep running and
                // the twelfth switches to the strike.
                if (m_Doing != do_stand && m_RushFrame <= p->GetMissleGenerateTime(0)) {
                    ++m_RushFrame;
                    ClearProcessAI();
                    return;
                }
                m_RushFrame = 0;
                m_SkillStep = 1;
                DoRunAttack();
                // Step 1 of DoRunAttack does not turn the AI off itself, so it is done here for
                // the length of the strike.
                ClearProcessAI();
            }
            return;
        }
        if (m_SkillStep == 1) {
            if (WaitForFrame() && m_ActionFrames != 0) {
                m_DataRes.SetBlur(0, 3);
                DoStand(true);
                SetProcessAI();
            } else if (IsReachFrame(60)) {
                const KSkill *p = GetActiveSkill();
                const KSkill *pChild = p ? ChildSkill(*this, *p) : nullptr;
                if (pChild && pChild->m_eSkillStyle == SKILL_SS_Missles)
                    Launch(pChild, m_Index, m_SkillTargetX, m_SkillTargetY, m_SkillParam);
                // The strike ends at this point whether or not a missile was launched.
                m_DataRes.SetBlur(0, 3);
                DoStand(true);
                SetProcessAI();
                m_SkillStep = 0;
            }
            return;
        }
    }
    m_DataRes.SetBlur(0, 3);
    DoStand(true);
    SetProcessAI();
    m_SkillStep = 0;
}

// ---- rush

bool KNpc::DoRushAttack() {
    if (!CheckCanMove())
        return false;
    const KSkill *p = GetActiveSkill();
    if (!p)
        return false;
    // Here only -1 marks an NPC index in m_DestY. The position is fixed at the start of the rush,
    // and failures return before the doing changes.
    if (m_DestX == -1) {
        const KNpc *pTarget = TargetNpc(m_DestY);
        if (!pTarget)
            return false;
        int x = 0, y = 0;
        pTarget->GetMpsPos(&x, &y);
        m_DestX = x;
        m_DestY = y;
    }
    m_ActionFrames = m_BaseRunSpeed;
    m_CurrentFrame = 0;
    SetDoing(do_rushattack);
    m_RushFrame = 0;
    m_ClientAction = m_FightMode ? p->m_nCharActionId : cdo_run;
    return true;
}

void KNpc::OnRushAttack() {
    if (!CheckCanMove())
        return;
    const KSkill *p = GetActiveSkill();
    if (!p) {
        DoStand(true);
        SetProcessAI();
        return;
    }
    OnRun();
    // OnRun may have ended the run by itself; a changed doing then skips straight to the closing
    // part.
    if (m_Doing == do_rushattack) {
        const int nOld = m_RushFrame++;
        // The old count is compared, so a generate time of 12 gives 13 running frames, numbered 1
        // to 13 in m_RushFrame.
        if (nOld <= p->GetMissleGenerateTime(0)) {
            // The start skill is launched on the first frame only. The fly skill follows on every
            // sixth: with 13 running frames, on 6 and 12.
            if (m_RushFrame == 1) {
                if (const KSkill *pStart = LinkedSkill(*this, p->m_nStartSkillId))
                    Launch(pStart, m_Index, m_SkillTargetX, m_SkillTargetY, m_SkillParam);
            }
            if (m_RushFrame % 6 == 0) {
                const KSkill *pFly = LinkedSkill(*this, p->m_nFlySkillId);
                if (pFly && pFly->m_eSkillStyle == SKILL_SS_Missles)
                    Launch(pFly, m_Index, m_SkillTargetX, m_SkillTargetY, m_SkillParam);
            }
            return;
        }
    }
    m_DataRes.SetBlur(0, 3);
    // Standing comes before the closing strike, as DoStand after DoAttack would cancel it.
    DoStand(true);
    SetProcessAI();
    const KSkill *pChild = ChildSkill(*this, *p);
    if (pChild && pChild->m_eSkillStyle == SKILL_SS_Missles) {
        // The child is not launched here. Its id and level are stored before DoAttack starts the
        // strike's action.
        m_PendingSkill = p->m_nChildSkillId;
        m_PendingSkillLevel = CurrentLevelOf(m_SkillList, m_ActiveSkill);
        DoAttack(pChild->m_nCharActionId, 0);
    }
}

// ---- run attack on many targets

bool KNpc::DoRunAttackMany() {
    if (!CheckCanMove())
        return false;
    const KSkill *p = GetActiveSkill();
    if (!p)
        return false;
    // The first call only starts the run. Each later call first strikes the NPC just reached and
    // then looks for the next one.
    if (m_SkillStep < 1) {
        ++m_SkillStep;
        ClearProcessAI();
    } else {
        if (m_SkillTargetX == -1) {
            const KSkill *pChild = ChildSkill(*this, *p);
            if (pChild && pChild->m_eSkillStyle == SKILL_SS_Missles &&
                Launch(pChild, m_Index, -1, m_SkillTargetY, m_SkillParam))
                DoAttack(pChild->m_nCharActionId, 0);
        }
        // A bad server message may claim more ids than the block holds.
        if (m_RunAttackCount > NPC_RUN_ATTACK_TARGETS)
            m_RunAttackCount = NPC_RUN_ATTACK_TARGETS;
        bool bNext = false;
        // Ids are taken from the end of the list, and each is used up whether or not it is found.
        // The first one in view ends the search, even when no step is left for it.
        while (m_RunAttackCount > 0) {
            --m_RunAttackCount;
            const int n = NpcSet.SearchID(m_RunAttackIds[m_RunAttackCount]);
            if (n <= 0 || n >= MAX_NPC)
                continue; // not in view
            // The step limits the number of runs: with three child skills, the opening run leaves
            // it at 1, so at most two more targets follow from the list.
            if (m_SkillStep < p->GetChildSkillNum()) {
                m_SkillTargetX = -1;
                m_SkillTargetY = n;
                m_RushFrame = 0;
                ++m_SkillStep;
                bNext = true;
            }
            break;
        }
        // No further target or no step left: the attack ends here, and the return keeps the run
        // below from starting.
        if (!bNext) {
            DoStand(true);
            SetProcessAI();
            m_SkillStep = 0;
            m_DataRes.SetBlur(0, 3);
            return true;
        }
    }
    m_ActionFrames = m_BaseRunSpeed;
    m_CurrentFrame = 0;
    SetDoing(do_runattackmany);
    m_DataRes.SetBlur(1, 3);
    m_ClientAction = m_FightMode ? p->m_nCharActionId : cdo_run;
    // Turns the target's index into a destination for this run. If the NPC is gone, the previous
    // destination stays.
    if (m_SkillTargetX == -1) {
        if (const KNpc *pTarget = TargetNpc(m_SkillTargetY)) {
            int x = 0, y = 0;
            pTarget->GetMpsPos(&x, &y);
            m_DestSubWorld = m_SubWorldIndex;
            m_DestX = x;
            m_DestY = y;
        }
    }
    return true;
}

void KNpc::OnRunAttackMany() {
    if (!CheckCanMove())
        return;
    if (const KSkill *p = GetActiveSkill()) {
        OnRun();
        if (m_Doing == do_runattackmany) {
            const int nOld = m_RushFrame++;
            // Keeps running while time is left. Arriving early or running out of time both lead to
            // DoRunAttackMany, which strikes and picks the next target.
            if (nOld <= p->GetMissleGenerateTime(0))
                return;
        }
        DoRunAttackMany();
        // Each run gets its full time, so the count starts again after the switch.
        m_RushFrame = 0;
        return;
    }
    m_DataRes.SetBlur(0, 3);
    // Without an active skill the remaining ids are dropped, so that they cannot carry over into a
    // later attack.
    ClearRunAttackTargets(*this);
    DoStand(true);
    SetProcessAI();
    m_SkillStep = 0;
}
