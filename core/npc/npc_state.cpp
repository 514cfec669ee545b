/*
 * Keeps the timed skill states of an NPC: it applies a state's attributes, counts its time down,
 * undoes it at the end and applies surviving states again after a recalculation. A list node
 * stores its attributes negated, so passing them to ModifyAttrib undoes the state, and applying
 * them again means negating a copy first. Steps that change attributes run inside a resource
 * scope, a depth counter on the NPC, and life, mana and stamina are brought into range only when
 * the outermost scope closes. ProcessState is the per-frame step. States to be undone are first
 * moved from the NPC's list to a local one, which RemoveStateSkillNodes then empties.
 */
#include "core/npc/npc.h"
#include "core/npc/npc_res_list.h"

#include "base/random.h"
#include "base/wall_clock.h"
#include "core/npc/magic_name.h"
#include "core/npc/npc_attrib_modify.h"
#include "core/npc/skill.h"
#include "core/npc/skill_manager.h"
#include "core/npc/state_node.h"
#include "core/player/player.h"
#include "core/world/stand_in.h"
#include "core/world/sub_world.h"

#include <algorithm>
#include <climits>
#include <cstdint>
#include <cstring>
#include <vector>

namespace {

// Two's-complement negation, so that -2^31 is stored and undone without overflow.
int32_t Negate(int32_t v) {
    // Unsigned subtraction wraps: 5 gives -5 and -2147483648 gives itself, so negating twice
    // brings back the first value.
    return static_cast<int32_t>(0u - static_cast<uint32_t>(v));
}

// Null in gives null out, so a walk can end on it. The cast holds only for lists made of
// KStateNode, such as m_StateList.
KStateNode *Next(KNode *p) {
    return static_cast<KStateNode *>(p ? p->GetNext() : nullptr);
}

} // namespace

namespace {

// The maxima at the opening, against which the close measures growth. Life is the one current
// value kept, because the close must know whether the NPC had any when the scope opened.
struct KResourceSnapshot {
    int nLife, nLifeMax, nManaMax, nStaminaMax;
};

// The open and the close of KResourceRecalcScope. They are here rather than in the class so that
// the per-frame step gets them inline; every scope goes through these two.
[[gnu::always_inline]] inline KResourceSnapshot OpenResourceScope(KNpc *n) {
    // Scopes nest: each one raises the depth, and only the close that brings it back to 0 touches
    // the resources.
    ++n->m_ResourceRecalcDepth;
    return {n->m_CurrentLife, n->m_CurrentLifeMax, n->m_CurrentManaMax, n->m_CurrentStaminaMax};
}

// Brings one resource into 0..max. With bGrow the current value rises by as much as the maximum
// did: 80 of 100 becomes 130 of 150. Without it 80 stays 80, and a maximum that falls to 60 cuts
// it to 60 either way.
[[gnu::always_inline]] inline void Repair(int &cur, int &max, int nOldMax, bool bGrow) {
    if (max < 0)
        max = 0;
    if (cur < 0)
        cur = 0;
    if (bGrow && max > nOldMax) {
        // Added in 64 bits, since the current value plus the growth can pass the int range; the
        // result then stops at INT32_MAX.
        int64_t s = static_cast<int64_t>(cur) + (static_cast<int64_t>(max) - nOldMax);
        cur = s > INT32_MAX ? INT32_MAX : static_cast<int>(s);
    }
    if (cur > max)
        cur = max;
}

[[gnu::always_inline]] inline void CloseResourceScope(KNpc *n, const KResourceSnapshot &s, bool bCarry,
                                                      bool bCarryStamina, int nMode) {
    // An inner close only lowers the depth. The snapshot, carry flags and mode that count are
    // those of the outermost scope; the ones given to a nested scope have no effect.
    if (--n->m_ResourceRecalcDepth != 0)
        return;
    // In mode 1, or when m_ServerResources is set, the current values are left alone even if they
    // lie above the maximum; only negative maxima are raised to 0.
    if (nMode == 1 || n->m_ServerResources) {
        for (int *p : {&n->m_CurrentLifeMax, &n->m_CurrentManaMax, &n->m_CurrentStaminaMax})
            if (*p < 0)
                *p = 0;
        return;
    }
    // The common close: nothing to carry, and every resource already in 0..its maximum.
    auto inRange = [](int cur, int max) { return static_cast<uint32_t>(cur) <= static_cast<uint32_t>(max); };
    // The OR of the three maxima is negative as soon as one of them is. That test must come first:
    // inRange compares as unsigned, so a current value of -1 turns into 4294967295 and fails, but
    // a negative maximum would turn into a huge limit and let it pass.
    if (!bCarry && (n->m_CurrentLifeMax | n->m_CurrentManaMax | n->m_CurrentStaminaMax) >= 0 &&
        inRange(n->m_CurrentLife, n->m_CurrentLifeMax) && inRange(n->m_CurrentMana, n->m_CurrentManaMax) &&
        inRange(n->m_CurrentStamina, n->m_CurrentStaminaMax))
        return;
    // Life grows with its maximum only if it was above 0 at the opening and still is, so a larger
    // maximum does not raise an NPC from 0 life.
    const bool bLifeGrow = bCarry && s.nLife > 0 && n->m_CurrentLife > 0;
    Repair(n->m_CurrentLife, n->m_CurrentLifeMax, s.nLifeMax, bLifeGrow);
    Repair(n->m_CurrentMana, n->m_CurrentManaMax, s.nManaMax, bCarry);
    Repair(n->m_CurrentStamina, n->m_CurrentStaminaMax, s.nStaminaMax, bCarry && bCarryStamina);
}

} // namespace

// A null NPC makes an empty scope: the depth is not raised, and Finish returns at once.
KResourceRecalcScope::KResourceRecalcScope(KNpc *pNpc, uint8_t bCarry, uint8_t bCarryStamina, int nMode)
    : m_pNpc(pNpc), m_bCarry(bCarry), m_bCarryStamina(bCarryStamina), m_nMode(nMode), m_nLife(0), m_nLifeMax(0),
      m_nManaMax(0), m_nStaminaMax(0) {
    if (!m_pNpc)
        return;
    const KResourceSnapshot s = OpenResourceScope(m_pNpc);
    m_nLife = s.nLife;
    m_nLifeMax = s.nLifeMax;
    m_nManaMax = s.nManaMax;
    m_nStaminaMax = s.nStaminaMax;
}

// The pointer is cleared before the close, so a second call does nothing and the depth falls once
// for each opening.
void KResourceRecalcScope::Finish() {
    KNpc *n = m_pNpc;
    if (!n)
        return;
    m_pNpc = nullptr;
    CloseResourceScope(n, {m_nLife, m_nLifeMax, m_nManaMax, m_nStaminaMax}, m_bCarry != 0, m_bCarryStamina != 0,
                       m_nMode);
}

// Gives a node the alignment asked for, which must be a power of two, out of a plain allocation.
// With alignment 64, 8-byte pointers and a block at 4112, 4112 + 8 + 63 = 4183 is rounded down to
// 4160; the node starts there and the block address is kept at 4152.
void *KStateNode::operator new(std::size_t n, std::align_val_t al) {
    // The block's own address sits just before the aligned node.
    const uintptr_t nAlign = static_cast<uintptr_t>(al);
    // The start moves by at most one pointer plus the alignment less 1, so this size leaves room
    // for the node in the worst case.
    char *pBlock = static_cast<char *>(::operator new(n + nAlign + sizeof(void *)));
    const uintptr_t p = (reinterpret_cast<uintptr_t>(pBlock) + sizeof(void *) + nAlign - 1) & ~(nAlign - 1);
    reinterpret_cast<void **>(p)[-1] = pBlock;
    return reinterpret_cast<void *>(p);
}

// The allocation has to be freed by the block address stored before the node; the node's own
// address lies inside the block and was not handed out by the allocator.
void KStateNode::operator delete(void *p, std::align_val_t) {
    if (p)
        ::operator delete(static_cast<void **>(p)[-1]);
}

// The lists own their nodes, so they are freed here. The attributes are not undone, as the record
// itself ends.
KNpc::~KNpc() {
    while (KNode *p = m_StateList.RemoveHead())
        delete static_cast<KStateNode *>(p);
    while (KNode *p = m_FlyCharList.RemoveHead()) // floating texts
        delete p;
}

// SetStateSkillEffect adds a node only when this search finds none, which keeps one node for a
// skill id and makes the first match the only one.
KStateNode *KNpc::GetSkillStateNode(int nSkillId) const {
    for (KStateNode *p = static_cast<KStateNode *>(m_StateList.GetHead()); p; p = Next(p))
        if (p->m_SkillId == nSkillId)
            return p;
    return nullptr;
}

// The value is the stored code: above 0 are frames left, -1 is a state without a time limit, and
// below -1 is the negated wall-clock second at which it ends. A skill without a state gives 0, the
// same as a state about to be removed.
int64_t KNpc::GetNpcStateLeftTime(int nSkillId) const {
    const KStateNode *p = GetSkillStateNode(nSkillId);
    return p ? p->m_LeftTime : 0;
}

bool KNpc::IsNpcStateExist(int nSkillId, int nFrames) const {
    const KStateNode *p = GetSkillStateNode(nSkillId);
    return p && p->m_LeftTime > nFrames;
}

// Id 0 marks an empty slot of m_StateGraphics, so it must be refused here or it would match one.
bool KNpc::IsNpcStateGraphicsExist(int nId) const {
    if (nId <= 0)
        return false;
    for (uint16_t g : m_StateGraphics)
        if (g == nId)
            return true;
    return false;
}

// Removes every copy of the id and closes the gaps: 7, 9, 7 without 7 becomes 9, 0, 0. The zeros
// come from the cleared local array, and at most as many ids are kept as there were slots. False
// means the id was not shown and nothing changed.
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
    // The drawing side is told only while both this NPC and the client player's NPC have an index
    // in 1..MAX_NPC - 1.
    if (m_Index > 0 && m_Index < MAX_NPC && nPlayer > 0 && nPlayer < MAX_NPC)
        m_DataRes.SetState(m_Index, m_StateGraphics, &g_NpcResList);
    return true;
}

// Undoes and deletes every node of the list, leaving it empty. The nodes must already be out of
// m_StateList: ModifyAttrib can clear other states, and must not find one that is being undone. A
// state that gave +50 holds -50, so handing the stored values over takes the bonus back.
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

// Takes off the states that are neither marked m_Keep nor without a time limit (-1). They are all
// unlinked first and undone afterwards, so the walk does not depend on nodes that an undo may
// delete.
void KNpc::ClearSkillState() {
    KResourceRecalcScope scope(this);
    KList taken;
    for (KStateNode *p = static_cast<KStateNode *>(m_StateList.GetHead()); p;) {
        // Read before Remove, which takes the node out of this chain.
        KStateNode *pNext = Next(p);
        if (!p->m_Keep && p->m_LeftTime != -1) {
            p->Remove();
            taken.AddTail(p);
        }
        p = pNext;
    }
    RemoveStateSkillNodes(taken);
}

// Unlike the overload without an id, this one removes the state even when it is marked m_Keep or
// has no time limit.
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

// Adds a skill's state or updates the one already there. It settles the timer, then either creates
// a node, refreshes the existing one, or undoes that one and calls itself to add the new state in
// the same place of the list.
void KNpc::SetStateSkillEffect(int nLauncher, int nSkillId, int nLevel, int nGraphicsId, KMagicAttrib *pAttribs,
                               int nCount, int nFrames, int nKeep) {
    KResourceRecalcScope scope(this);
    // The count is forced into 0..STATE_ATTRIB_MAX, with a null array counting as empty, because
    // it bounds the reads from pAttribs and the writes into the node.
    if (!pAttribs || nCount < 0)
        nCount = 0;
    if (nCount > STATE_ATTRIB_MAX)
        nCount = STATE_ATTRIB_MAX;
    // Raised to at least 1 for the skill lookup only; the node keeps nLevel as given.
    const int nSkillLevel = nLevel < 1 ? 1 : nLevel;

    int64_t nTimer = nFrames;
    // With 1 or 18 frames the state loses its time limit if all attributes in use have 18 or -1 as
    // their second value. For 18 frames, second values 18 and -1 give -1, while 18 and 36 leave
    // 18. bAny keeps a state without attributes from matching.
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
    // The skill itself can also declare the state free of a time limit. The id and the level are
    // checked before an instance is asked for.
    if (g_IsValidSkillId(nSkillId) && nSkillLevel <= 63) {
        KSkill *pSkill = g_SkillManager.InstanceSkill(nSkillId, nSkillLevel);
        if (pSkill && pSkill->IsNoTimeState(nFrames))
            nTimer = -1;
    }

    KStateNode *pOld = GetSkillStateNode(nSkillId);
    if (!pOld) {
        // Without attributes, a graphic or frames there is nothing to store, so no node is made;
        // the replacing path below therefore allows for a missing new node.
        if (nCount == 0 && nGraphicsId < 1 && nFrames < 1)
            return;
        KStateNode *p = new KStateNode;
        p->m_SkillId = nSkillId;
        p->m_Level = nLevel;
        p->m_LeftTime = p->m_TotalTime = nTimer;
        p->m_Keep = nKeep;
        p->m_StateGraphics = nGraphicsId;
        for (int i = 0; i < nCount; ++i) {
            // The caller's array stays as it is. The copy goes to ModifyAttrib by pointer and is
            // negated only afterwards, so the node stores the opposite of the values as that call
            // left them: 30 is kept as -30.
            KMagicAttrib a = pAttribs[i];
            ModifyAttrib(&a);
            for (int v = 0; v < 3; ++v)
                a.nValue[v] = Negate(a.nValue[v]);
            p->m_State[i] = a;
        }
        // These two skills go to the head, so walks from the head, such as ReCalcStateEffect,
        // reach them before the states already there.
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
    // The new values are compared with the stored ones negated back. The slots past nCount must
    // also be empty, or an old state with more attributes than the new one would count as equal.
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
    // A higher level always replaces. An equal level replaces if it brings attributes with 0
    // frames, another graphic along with attributes, or, with frames, different attributes. A
    // lower level replaces only if the skill is in the NPC's own list, its id is above 2499 or the
    // first attribute is of type 303. Example: over level 5, level 6 replaces, while level 5 with
    // the same graphic, attributes and nonzero frames just restarts the time, unless that id or
    // type rule applies.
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

    // The old attributes stay applied; the keep flag and graphic id are taken over. The time
    // restarts for an equal level or when a shown graphic is dropped; otherwise a lower level
    // leaves the running time alone.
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
    // Copied before the undo, so that the call below does not depend on the caller's array coming
    // through it unchanged.
    if (nCount > 0)
        std::memcpy(copy, pAttribs, sizeof(KMagicAttrib) * nCount);
    // Both lists run outwards from the old node, nearest neighbour first, so the first id still
    // found later is the closest one.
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
    // The old node is gone by now, so this call goes through the adding branch and works out the
    // timer again from the same arguments.
    SetStateSkillEffect(nLauncher, nSkillId, nLevel, nGraphicsId, nCount > 0 ? copy : nullptr, nCount, nFrames, nKeep);
    KStateNode *pNew = GetSkillStateNode(nSkillId);
    if (!pNew)
        return;
    // Moves the new node from the end it was added at to just before the nearest surviving
    // successor. Replacing 20 in 10, 20, 30 first gives 10, 30, 20 and then 10, 20, 30.
    for (int id : after) {
        KStateNode *p = GetSkillStateNode(id);
        if (p && p != pNew) {
            pNew->Remove();
            p->InsertBefore(pNew);
            return;
        }
    }
    // Reached when no successor is left: the node goes behind the nearest surviving predecessor,
    // or stays where it was added if there is none either.
    for (int id : before) {
        KStateNode *p = GetSkillStateNode(id);
        if (p && p != pNew) {
            pNew->Remove();
            p->InsertAfter(pNew);
            return;
        }
    }
}

// The parts of KNpc::ProcessState that the ordinary frame skips, kept out of line so that its own
// path stays short.
namespace {

// The timed states from pFirst to pLast, in list order, when one of them may expire: take out
// frames 0 and wall-clock states whose second has come, count the others down, then remove the
// taken ones. The successor is taken before unlinking, and the removals run on a list of their
// own: undoing an attribute may clear other states or cast a skill.
[[gnu::noinline]] void ExpireStates(KNpc *pNpc, KNode *pFirst, KNode *pLast) {
    bool bNow = false;
    int64_t nNow = 0;
    KList taken;
    // The end is fixed before anything is unlinked, because pLast may itself be taken out on the
    // way.
    for (KNode *p = pFirst, *pEnd = pLast->m_pNext; p != pEnd;) {
        KStateNode *pState = static_cast<KStateNode *>(p);
        KNode *pNext = p->m_pNext;
        const int64_t t = pState->m_LeftTime;
        // The clock is read at most once per call, and only if a wall-clock state turns up, so all
        // of them are judged by the same second.
        if (t < -1 && !bNow) {
            nNow = g_WallClockSeconds();
            bNow = true;
        }
        // A left time of -5000 ends once the clock reads 5000 or more. A value of -1 meets neither
        // branch and stays.
        if (t == 0 || (t < -1 && nNow >= -t)) {
            p->Remove();
            taken.AddTail(p);
        } else if (t > 0) {
            pState->m_LeftTime = t - 1;
        }
        p = pNext;
    }
    pNpc->RemoveStateSkillNodes(taken);
}

// Counts a state down; false when it may expire (frames 0 or a wall-clock state).
[[gnu::always_inline]] inline bool CountDown(KNode *p) {
    // On false the node is unchanged, so ExpireStates can handle it from the start. Going from 1
    // to 0 still returns true: a state set to 3 frames is counted in three steps and removed in
    // the fourth.
    KStateNode *pState = static_cast<KStateNode *>(p);
    const int64_t t = pState->m_LeftTime;
    if (t > 0)
        pState->m_LeftTime = t - 1;
    return t > 0 || t == -1;
}

// The random move of the client player's NPC is over: a move queued during it must not start on its own.
void EndPlayerRandomMove(KNpc &n) {
    if (n.m_Command == do_walk || n.m_Command == do_run) {
        n.m_Command = do_none;
        n.m_CommandParam1 = n.m_CommandParam2 = n.m_CommandParam3 = 0;
    }
    if (n.m_Doing == do_walk || n.m_Doing == do_run) {
        n.DoStand(false);
        n.SetProcessAI();
        n.m_ProcessState = 1;
    }
}

// Counters 1 and 2 and the random move fall while positive.
[[gnu::noinline]] void CountDownNormalStates(KNpc &n) {
    if (n.m_StateCounter1 > 0)
        --n.m_StateCounter1;
    if (n.m_StateCounter2 > 0)
        --n.m_StateCounter2;
    // The decrement sits inside the condition and must stay ahead of the index tests: the counter
    // has to fall for every NPC, while only the client player's NPC has its move ended.
    if (n.m_RandMoveFrames > 0 && --n.m_RandMoveFrames == 0 && n.m_Index > 0 && n.m_Index == g_PlayerNpcIndex())
        EndPlayerRandomMove(n);
}

// The step's result and the tint of an NPC with a normal state: stunned holds it, slowed holds it
// on odd world frames. Slowed tints 1, then flag 1 gives 3 (4 with flag 3), else flag 3 gives 4;
// a stunned NPC otherwise keeps its tint.
[[gnu::noinline]] bool TintNormalStates(KNpc &n) {
    // Stun is tested first, so an NPC that is both stunned and slowed is held on every frame, not
    // just the odd ones. Without a sub world a slowed NPC is not held.
    bool bResult = false;
    if (n.m_StunState > 0)
        bResult = true;
    else if (n.m_SlowState > 0)
        bResult = SubWorld && (SubWorld[0].m_dwCurrentTime & 1) != 0;
    if (n.m_SlowState > 0)
        n.m_StateTint = 1;
    if (n.m_StateFlag1 > 0)
        n.m_StateTint = n.m_StateFlag3 > 0 ? 4 : 3;
    else if (n.m_StateFlag3 > 0)
        n.m_StateTint = 4;
    else if (n.m_SlowState <= 0 && n.m_StunState <= 0)
        n.m_StateTint = 0;
    return bResult;
}

// The client player's stamina, every ninth frame.
[[gnu::noinline]] void StepPlayerStamina(KNpc &n) {
    // Sitting and standing add stamina. Walking and running cost it only in PK states 2 and 3, at
    // separate rates for riders; in other states they leave it as it is.
    const KPlayerStamina &st = PlayerSet.m_cPlayerStamina;
    const int nPK = n.m_PKState;
    int64_t nAdd = 0;
    if (n.m_Doing == do_sit)
        nAdd = st.GetSitAdd();
    else if ((nPK == 2 || nPK == 3) && n.m_Doing == do_walk)
        nAdd = -static_cast<int64_t>(n.m_RideHorse ? st.GetKillHorseWalkSub() : st.GetKillWalkSub());
    else if ((nPK == 2 || nPK == 3) && n.m_Doing == do_run)
        nAdd = -static_cast<int64_t>(n.m_RideHorse ? st.GetKillHorseRunSub() : st.GetKillRunSub());
    else if (n.m_Doing == do_none || n.m_Doing == do_stand)
        nAdd = st.GetNormalAdd();
    int64_t v = static_cast<int64_t>(n.m_CurrentStamina) + nAdd;
    // With m_ServerResources the maximum is not applied here: 98 of 100 plus 5 gives 103,
    // otherwise 100. The floor of 0 holds in both cases.
    if (!n.m_ServerResources && v > n.m_CurrentStaminaMax)
        v = n.m_CurrentStaminaMax;
    if (v < 0)
        v = 0;
    n.m_CurrentStamina = static_cast<int>(std::min<int64_t>(v, INT32_MAX));
}

} // namespace

// Runs for every NPC in the window on every frame, so the ordinary frame (no normal state, no
// counter running, nothing expiring, not the client player) stays on one short path.
bool KNpc::ProcessState() {
    // An NPC outside any region is skipped altogether, so its states and counters stand still
    // until it has one.
    if (m_RegionIndex < 0)
        return false;
    if ((m_StateCounter1 | m_StateCounter2 | m_RandMoveFrames) != 0)
        CountDownNormalStates(*this);
    // The index first: m_ActiveFrames lies far into the record.
    if (m_Index > 0 && m_StunState <= 0 && m_Index == g_PlayerNpcIndex() && m_ActiveFrames % 9 == 0)
        StepPlayerStamina(*this);
    bool bResult = false;
    if ((m_SlowState | m_StunState | m_StateFlag1 | m_StateFlag3) != 0)
        bResult = TintNormalStates(*this);
    else if (m_StateTint != 0)
        m_StateTint = 0;

    // The scope of KResourceRecalcScope(this), opened and closed inline.
    const KResourceSnapshot snap = OpenResourceScope(this);
    // Count down from both ends at once: the two pointer chains overlap, where one chain through
    // the whole list would wait on every node in turn. Until a state may expire the order does not
    // matter; from there ExpireStates takes the states not yet counted, in list order.
    KNode *const pTail = &m_StateList.m_ListTail;
    // Head and tail are sentinel nodes inside the list, so in an empty list the first node is
    // already the tail and the loop does not start.
    KNode *pFirst = m_StateList.m_ListHead.m_pNext, *pLast = pTail->m_pPrev;
    while (pFirst != pTail) {
        if (!CountDown(pFirst)) {
            // Neither pFirst nor pLast has been counted in this round, so both belong to the range
            // handed over.
            ExpireStates(this, pFirst, pLast);
            break;
        }
        if (pFirst == pLast)
            break;
        if (!CountDown(pLast)) {
            // pFirst has been counted already; starting from it would take a second frame off that
            // state.
            ExpireStates(this, pFirst->m_pNext, pLast);
            break;
        }
        pFirst = pFirst->m_pNext;
        // With an even number of states the ends meet here, on a node already counted from the
        // back; with an odd number the middle one is counted from the front and the test above
        // ends the loop. States A, B, C, D are counted as A, D, B, C.
        if (pFirst == pLast)
            break;
        pLast = pLast->m_pPrev;
    }
    // Each way out of the loop has to come through here. A return in between would leave the depth
    // raised, and later scopes would no longer repair the resources.
    CloseResourceScope(this, snap, false, true, 0);
    return bResult;
}

// pIds must hold as many ids as m_StateGraphics, since the whole array is copied. An NPC that is
// not a player and has m_HideStates set gets an empty array instead.
void KNpc::SetNpcState(const uint16_t *pIds) {
    if (!pIds)
        return;
    if (!IsPlayer() && m_HideStates)
        std::memset(m_StateGraphics, 0, sizeof m_StateGraphics);
    else
        std::memcpy(m_StateGraphics, pIds, sizeof m_StateGraphics);
    const int nPlayer = g_PlayerNpcIndex();
    if (m_Index > 0 && m_Index < MAX_NPC && nPlayer > 0 && nPlayer < MAX_NPC)
        m_DataRes.SetState(m_Index, m_StateGraphics, &g_NpcResList);
}

// Style 0 resets the cooldowns of skill slots 1..49 and takes states whose skill the NPC has no
// level in. Styles 1 and 2 choose by the skill's target flags, and 2 also clears the normal
// states. These three spare states that are marked m_Keep or have no time limit. Style 3 takes the
// state of skill n, time limit or not, unless it is marked m_Keep. Other styles do nothing.
void KNpc::ClearCustomState(int nStyle, int n) {
    KResourceRecalcScope scope(this);
    if (nStyle < 0 || nStyle > 3)
        return;
    if (nStyle == 2)
        ClearNormalState();
    if (nStyle == 0)
        for (int i = 1; i < 50; ++i)
            m_SkillList.ClearCDTime(i);
    KList taken;
    int nTaken = 0;
    for (KStateNode *p = static_cast<KStateNode *>(m_StateList.GetHead()); p;) {
        KStateNode *pNext = Next(p);
        bool bTake = false;
        if (nStyle == 3) {
            bTake = p->m_SkillId == n;
        } else if (!p->m_Keep && p->m_LeftTime != -1) {
            if (nStyle == 0) {
                bTake = m_SkillList.GetLevel(m_SkillList.FindSame(p->m_SkillId)) < 1;
            } else {
                // Level 1 is enough, as only the target flags are read. A state without a usable
                // skill instance stays.
                KSkill *pSkill = g_IsValidSkillId(p->m_SkillId) ? g_SkillManager.InstanceSkill(p->m_SkillId, 1)
                                                                  : nullptr;
                // In this style n limits how many states go, counted from the head of the list: 2
                // takes the first two that match, and 0 or less takes them all.
                if (pSkill && nStyle == 1)
                    bTake = (pSkill->m_bTargetOnly || pSkill->m_bTargetSelf) && (n <= 0 || nTaken < n);
                else if (pSkill)
                    bTake = pSkill->m_bTargetOnly || pSkill->m_bTargetEnemy;
            }
        }
        if (bTake && !(nStyle == 3 && p->m_Keep)) {
            p->Remove();
            if (nStyle == 3) {
                // Only the graphic goes; the attributes stay applied.
                RemoveNpcStateGraphics(p->m_StateGraphics);
                delete p;
            } else {
                taken.AddTail(p);
                ++nTaken;
            }
        }
        p = pNext;
    }
    RemoveStateSkillNodes(taken);
    ClampResources();
}

// A nonzero nAlways answers without drawing a random number.
bool KNpc::ModifyMissleCollsion(int nAlways) const {
    return nAlways != 0 || static_cast<int>(g_Random(100)) < m_MissleCollisionChance;
}

// Integer division, so an odd speed loses its half: 15 becomes 7.
int KNpc::ModifyMissleSpeed(int nSpeed) const {
    return m_SlowMissle ? nSpeed / 2 : nSpeed;
}

namespace {

// Attribute ids re-applied from the states after the player's attributes were recalculated, and
// after a reset (the second list leaves out what the reset itself rebuilds or the player record owns).
struct KIdBits {
    // One bit for each attribute id, which makes a lookup one shift instead of a search: id 100 is
    // bit 4 of word 3.
    uint32_t bits[(kMagicAttribCount + 31) / 32] = {};
    constexpr void Set(int a, int b) {
        for (int i = a; i <= b; ++i)
            bits[i / 32] |= 1u << (i % 32);
    }
    constexpr void Clear(int i) { bits[i / 32] &= ~(1u << (i % 32)); }
    // The range is tested first, so an id outside the table gives false instead of reading past
    // the array.
    constexpr bool Has(int i) const { return i >= 0 && i < kMagicAttribCount && (bits[i / 32] >> (i % 32)) & 1u; }
};

// Each pair is a first and last id, both included. The table is built at compile time, where an id
// beyond the array fails to compile.
constexpr KIdBits MakeReCalcIds() {
    KIdBits b;
    const int ranges[][2] = {{30, 30},   {51, 51},   {56, 57},   {67, 68},   {85, 86},   {88, 90},   {92, 94},
                             {97, 108},  {110, 127}, {129, 137}, {139, 139}, {141, 141}, {146, 147}, {149, 150},
                             {152, 152}, {155, 164}, {166, 177}, {179, 180}, {186, 186}, {189, 190}, {193, 193},
                             {203, 203}, {205, 205}, {223, 223}, {226, 237}, {239, 241}, {243, 243}, {245, 247},
                             {263, 263}, {265, 266}, {268, 271}, {274, 274}, {279, 279}, {296, 296}, {308, 308},
                             {313, 313}, {316, 316}};
    for (const auto &r : ranges)
        b.Set(r[0], r[1]);
    return b;
}
constexpr KIdBits kReCalcIds = MakeReCalcIds();
constexpr KIdBits MakeAfterRestoreIds() {
    KIdBits b = MakeReCalcIds();
    // Ids 98, 99 and 100 have branches of their own in ReCalcStateEffectAfterRestore; the others
    // in this list are not applied again there.
    for (int i : {97, 98, 99, 100, 121, 139, 168, 316})
        b.Clear(i);
    return b;
}
constexpr KIdBits kAfterRestoreIds = MakeAfterRestoreIds();

} // namespace

// Applies the listed attributes of all states once more, on copies, so the nodes keep their
// negated values. The recalculated attributes must be free of the states' shares beforehand, or
// those would count twice.
void KNpc::ReCalcStateEffect() {
    KResourceRecalcScope scope(this);
    for (KStateNode *p = static_cast<KStateNode *>(m_StateList.GetHead()); p; p = Next(p)) {
        for (const KMagicAttrib &e : p->m_State) {
            if (!e.nAttribType)
                continue;
            KMagicAttrib a = e;
            for (int v = 0; v < 3; ++v)
                a.nValue[v] = Negate(a.nValue[v]);
            // Type 140 is assigned, not added, so with several such states the last one in the
            // list decides. Values below 0 become 0.
            if (e.nAttribType == 140)
                m_ClearCooldown = a.nValue[0] < 0 ? 0 : a.nValue[0];
            else if (kReCalcIds.Has(e.nAttribType))
                ModifyAttrib(&a);
        }
    }
    ClampResources();
}

void KNpc::ReCalcStateEffectAfterRestore() {
    KResourceRecalcScope scope(this);
    // Types 98 to 100 are turned into combat values and maxima only for a player; on other NPCs
    // they have no effect here.
    const bool bPlayer = m_Kind == 1 && m_PlayerIndex > 0;
    for (KStateNode *p = static_cast<KStateNode *>(m_StateList.GetHead()); p; p = Next(p)) {
        for (const KMagicAttrib &e : p->m_State) {
            if (!e.nAttribType)
                continue;
            KMagicAttrib a = e;
            for (int v = 0; v < 3; ++v)
                a.nValue[v] = Negate(a.nValue[v]);
            const int v = a.nValue[0];
            if (e.nAttribType == 140) {
                m_ClearCooldown = v < 0 ? 0 : v;
            } else if (e.nAttribType == 98) {
                if (bPlayer) {
                    // Each point gives 4 attack rating and a quarter point of defence: 20 adds 80
                    // and 5. The rating is summed in 64 bits, as four times the value can pass the
                    // int range.
                    m_CurrentAttackRating = static_cast<int>(m_CurrentAttackRating + 4 * static_cast<int64_t>(v));
                    m_CurrentDefence += v / 4;
                }
            } else if (e.nAttribType == 99) {
                if (bPlayer) {
                    m_CurrentLifeMax += v * PlayerSet.m_cLevelAdd.GetLifePerVitality(m_Series);
                    m_CurrentStaminaMax += v * PlayerSet.m_cLevelAdd.GetStaminaPerVitality(m_Series);
                }
            } else if (e.nAttribType == 100) {
                if (bPlayer)
                    m_CurrentManaMax += v * PlayerSet.m_cLevelAdd.GetManaPerEnergy(m_Series);
            } else if (kAfterRestoreIds.Has(e.nAttribType)) {
                ModifyAttrib(&a);
            }
        }
    }
}

void KNpc::RestoreNpcBaseInfo() {
    KResourceRecalcScope scope(this);
    // Has to come before the base values are written: undoing a state changes the current values,
    // and done later it would subtract from fresh ones. States that are kept or have no time limit
    // survive it and are applied again below.
    ClearSkillState();
    m_CurrentCamp = m_Camp;
    m_CurrentLife = m_CurrentLifeMax = m_BaseLifeMax;
    m_CurrentMana = m_CurrentManaMax = m_BaseManaMax;
    m_CurrentStamina = m_CurrentStaminaMax = m_BaseStaminaMax;
    m_ActiveSkill = m_SkillParam = m_AuraSkill = 0;
    m_LockedNpc = m_LockedObject = 0;
    m_CurrentLifeReplenish = m_BaseLifeReplenish;
    m_LifeReplenishPercent = 0;
    m_CurrentManaReplenish = m_BaseManaReplenish;
    m_ManaReplenishPercent = 0;

    for (KMagicAttrib *p : {&m_AddFireDamage, &m_AddColdDamage, &m_AddLightingDamage, &m_AddPoisonDamage,
                            &m_AddFireMagic, &m_AddColdMagic, &m_AddLightingMagic, &m_AddPoisonMagic})
        *p = KMagicAttrib{};
    m_CurrentAttackRating = m_BaseAttackRating;
    m_CurrentDefence = m_BaseDefence;
    m_PhysicsArmor = m_ColdArmor = m_LightingArmor = m_PoisonArmor = m_FireArmor = m_ManaShield = 0;
    m_CurrentFireResist = m_BaseFireResist;
    m_CurrentColdResist = m_BaseColdResist;
    m_CurrentPoisonResist = m_BasePoisonResist;
    m_CurrentLightingResist = m_BaseLightingResist;
    m_CurrentPhysicsResist = m_BasePhysicsResist;
    m_FireResistMax = m_BaseFireResistMax;
    m_ColdResistMax = m_BaseColdResistMax;
    m_PoisonResistMax = m_BasePoisonResistMax;
    m_LightingResistMax = m_BaseLightingResistMax;
    m_PhysicsResistMax = m_BasePhysicsResistMax;
    m_CurrentWalkSpeed = static_cast<float>(m_BaseWalkSpeed);
    m_CurrentRunSpeed = static_cast<float>(m_BaseRunSpeed);
    m_CurrentJumpSpeed = m_BaseJumpSpeed;
    m_CurrentAttackSpeed = m_BaseAttackSpeed;
    m_CurrentCastSpeed = m_BaseCastSpeed;
    m_AttackFrames = m_CastFrames = 18;
    m_CurrentVisionRadius = m_BaseVisionRadius;
    m_CurrentActiveRadius = m_ActiveRadius;
    m_CurrentHitRecover = m_BaseHitRecover;

    // The combat values; the two player-calculation ints, the reserved int after the ignore
    // percent and the added physical damage keep theirs.
    int *pZero[] = {&m_MeleeDamageReturnPercent, &m_MeleeDamageReturn, &m_RangeDamageReturnPercent,
                    &m_RangeDamageReturn, &m_ReturnResPercent, &m_SlowMissle, &m_Damage2AddManaPercent,
                    &m_StealLifePercent, &m_StealManaPercent, &m_DeadlyStrikeEnhance, &m_FatallyStrikeEnhance,
                    &m_FatallyStrikeResist, &m_MissleCollisionChance, &m_FreezeTimeReduce, &m_PoisonTimeReduce,
                    &m_StunTimeReduce, &m_BurnTimeReduce, &m_Reserved1, &m_ReturnSkillPercent,
                    &m_IgnoreSkillPercent, &m_PoisonDamageReturnPercent, &m_FireEnhance, &m_ColdEnhance,
                    &m_PoisonEnhance, &m_LightingEnhance, &m_DynamicMagicShield, &m_StaticMagicShield, &m_Lucky,
                    &m_ExpEnhance, &m_SkillExpEnhance, &m_SkillEnhance, &m_FiveElementsEnhance,
                    &m_FiveElementsResist, &m_ManaToSkillEnhance, &m_ManaPer2SkillEnhance, &m_AntiAllResist,
                    &m_SorbDamage, &m_AntiSorbDamage, &m_BlockRate, &m_AntiBlockRate, &m_EnhanceHitRate,
                    &m_AntiEnhanceHitRate, &m_MeleeDamageReturnMana, &m_RangeDamageReturnMana, &m_DoHurt,
                    &m_AntiDoHurt, &m_DoWeak, &m_StunEnhance, &m_ClearCooldown, &m_AddLightingMagicPercent,
                    &m_AddDamagePercent, &m_Energy};
    // These start from 0 so that the states applied again below do not add to what was left from
    // before.
    for (int *p : pZero)
        *p = 0;
    for (int &n : m_AddPhysicsDamagePercent)
        n = 0;

    // Done ahead of the re-application, so that it cannot wipe anything the surviving states set.
    ClearNormalState();
    ReCalcStateEffectAfterRestore();

    // States with negative values can push a maximum below 0; it is raised before the current
    // values are copied from it.
    for (int *p : {&m_CurrentLifeMax, &m_CurrentManaMax, &m_CurrentStaminaMax})
        if (*p < 0)
            *p = 0;
    // Filled only now, so the NPC ends up full by the final maxima, including what its surviving
    // states add.
    m_CurrentLife = m_CurrentLifeMax;
    m_CurrentMana = m_CurrentManaMax;
    m_CurrentStamina = m_CurrentStaminaMax;
}

// Clears the stun, slow, flag and counter fields and the shown graphic ids. The nodes of
// m_StateList stay and keep counting down.
void KNpc::ClearNormalState() {
    m_StateTint = m_SlowState = m_StunState = m_StateFlag1 = m_StateFlag3 = 0;
    m_HiddenState = m_MoveShadow = m_StateCounter1 = m_StateCounter2 = m_RandMoveFrames = 0;
    m_DataRes.SetBlur(0, 3); // the after-images end with the states
    std::memset(m_StateGraphics, 0, sizeof m_StateGraphics);
    const int nPlayer = g_PlayerNpcIndex();
    if (m_Index > 0 && m_Index < MAX_NPC && nPlayer > 0 && nPlayer < MAX_NPC)
        m_DataRes.SetState(m_Index, m_StateGraphics, &g_NpcResList);
}

// Deletes every state, including kept ones and those without a time limit. Unlike
// RemoveStateSkillNodes it does not undo the attributes, so what the states added stays in the
// current values until they are reset.
void KNpc::ClearNpcState() {
    while (KNode *pNode = m_StateList.RemoveHead()) {
        KStateNode *p = static_cast<KStateNode *>(pNode);
        RemoveNpcStateGraphics(p->m_StateGraphics);
        delete p;
    }
    m_DataRes.ClearSpecialSpr(m_Index);
}
