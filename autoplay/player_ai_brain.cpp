/*
 * Runs the automatic play of one player's character: guards first, then town errands, then
 * following, picking up and fighting. Active is the main pass; it reads the settings in m_Set and
 * the town step in the player's AI record, and goes from one stage to the next only while no
 * earlier stage has claimed the turn. The paced stages share one stamp, m_nNextTick, so a tick
 * spent by one is not available to another in the same pass. Init must bind a player before a pass
 * can act, and an inventory snapshot must complete before the bag counts as ready.
 */
#include "autoplay/player_ai_brain.h"
#include "autoplay/town_trace.h"

#include <cstdio>
#include <cstring>
#include <string.h>
#include <utility>

#include "core/npc/npc.h"
#include "core/npc/npc_set.h"
#include "core/player/player.h"
#include "core/player/player_pk.h"
#include "core/player/team.h"
#include "core/world/core_time.h"
#include "core/world/obj.h"
#include "core/world/region.h"
#include "core/world/sub_world.h"

iAutoPlayScene *g_pAutoPlayScene = nullptr;
KPlayerAIBrain g_PlayerAIBrain;

// Registration is a call of its own rather than part of the constructor, so building the global
// brain does not yet make it the active auto play.
void g_InstallAutoPlay() {
    g_PlayerAIBrain.Register();
}

namespace {

// "stamp < now" on a 32-bit clock that wraps: the signed difference. A cleared stamp is due at
// once: the core clock is the wall clock's milliseconds, so half of its values lie more than
// 2^31 past 0 and would read as earlier than it.
bool IsBefore(uint32_t uStamp, uint32_t uNow) {
    // The signed difference keeps the order right across the wrap: stamp 0xFFFFFFF0 against now
    // 0x10 gives -32, so the stamp is earlier. Equal times are not before, so a tick comes due
    // only once the clock has passed its stamp.
    return uStamp == 0 || static_cast<int32_t>(uStamp - uNow) < 0;
}

// Compares squares, which needs no root, and in 64 bits, so that large map coordinates do not
// overflow. A point exactly at the range is not farther: (0,0) to (3,4) with range 5 compares 25 >
// 25 and gives false.
bool FartherThan(int x1, int y1, int x2, int y2, int nRange) {
    const int64_t dx = int64_t(x1) - x2, dy = int64_t(y1) - y2;
    return dx * dx + dy * dy > int64_t(nRange) * nRange;
}

constexpr int NPC_SLOTS = MAX_NPC;

} // namespace

// Uses the same test for a filled filter as GetAttribEntry, so the valid indexes there run from 0
// to this count minus 1. Keep the two tests alike.
int KAutoPlaySettings::MagicFilterCount() const {
    int n = 0;
    for (const auto &p : m_MagicFilter)
        if (p[0] != 0 && p[1] > 0)
            ++n;
    return n;
}

KPlayerAIBrain::KPlayerAIBrain() : m_pTownTrace(std::make_unique<towntrace::Trace>()) {
    m_szSavePw[0] = 0;
    Release();
}

// Unregisters first, so that g_pAutoPlay is not left pointing at a destroyed brain.
KPlayerAIBrain::~KPlayerAIBrain() {
    Unregister();
    // A plain memset of a buffer that is about to die may be dropped by the compiler;
    // explicit_bzero is guaranteed to wipe the code.
    explicit_bzero(m_szSavePw, sizeof(m_szSavePw));
}

void KPlayerAIBrain::Register() {
    g_SetAutoPlay(this);
    m_bRegistered = true;
}

// Clears the global pointer only while it still names this brain, so a brain registered later
// keeps its place. Calling it twice does no harm.
void KPlayerAIBrain::Unregister() {
    if (m_bRegistered && g_pAutoPlay == this)
        g_SetAutoPlay(nullptr);
    m_bRegistered = false;
}

// Null when no valid player is bound, so callers test the result before use. The pointer goes into
// the Player table and is not owned here.
KPlayer *KPlayerAIBrain::GetPlayer() const {
    if (m_nPlayerIndex < 0 || m_nPlayerIndex >= MAX_PLAYER)
        return nullptr;
    return &Player[m_nPlayerIndex];
}

// Index 0 stands for no character, hence n > 0. The index comes from the player's AI record, where
// Init and KeepForNpc store it, not from the player's own m_nIndex.
KNpc *KPlayerAIBrain::GetNpc() const {
    KPlayer *p = GetPlayer();
    if (!p || !Npc)
        return nullptr;
    const int n = p->m_cAI.m_nNpcIndex;
    return n > 0 && n < NPC_SLOTS ? &Npc[n] : nullptr;
}

int KPlayerAIBrain::CurrentMap() const {
    return SubWorld[0].m_SubWorldID;
}

// Binds the brain to a player and starts from defaults. The index has to be set before Release,
// because Release reaches the player's AI record through GetPlayer. An NPC index outside the table
// is stored as 0, which GetNpc reads as no character.
void KPlayerAIBrain::Init(int nPlayerIndex) {
    m_nPlayerIndex = nPlayerIndex;
    KPlayer *p = GetPlayer();
    if (p)
        p->m_cAI.m_nNpcIndex = p->m_nIndex > 0 && p->m_nIndex < NPC_SLOTS ? p->m_nIndex : 0;
    Release();
}

// Returns settings, jobs and running state to their defaults and turns the play switch off. The
// player index and the NPC index in the AI record stay, so the binding made by Init survives.
void KPlayerAIBrain::Release() {
    m_Set = KAutoPlaySettings{};
    // These three defaults are not zero and must follow the reset of m_Set, which would otherwise
    // overwrite them.
    m_Set.m_nHealSelfLife = 50;
    m_Set.m_nHealTeamLife = 50;
    m_Set.m_nFightRadius = 800;
    explicit_bzero(m_szSavePw, sizeof(m_szSavePw));
    m_szTargetName[0] = 0;
    std::memset(m_szWaitMsg, 0, sizeof(m_szWaitMsg));
    m_bTownDone = m_nTownDoneMap = m_bReturnArmed = 0;
    // The bag counts as not ready until a snapshot completes undisturbed.
    m_bBagNotReady = 1;
    m_bSnapshotOpen = m_bSnapshotDirty = m_bErrorStop = 0;
    m_nWaitMsgTime = 0;
    m_nMedicineStep = m_nMedicineNextStep = m_nMedicineState = 0;
    m_bMoneyPending = m_nMoneyStep = 0;
    m_nMoneyReplyStep = 1;
    m_bPortalBuyPending = m_bRepairPending = m_bStorePending = m_bSalePending = 0;
    ResetAutoTownTransactions();
    m_nNextTick = m_nAuraTick = 0;
    m_nAuraSkill = 0;
    m_nPortalTime = m_nPortalReadTime = 0;
    m_nLastTargetLife = 0;
    m_byPositionIndex = m_byPositionCount = 0;
    m_nQuestStep = m_nQuestReturnStep = 0;
    m_byPlanIndex = m_byCityIndex = 0;
    m_nQuestSaveStep = m_nQuestSaveStep2 = m_nCityOrder = m_nStallOwner = m_nQuestBuyLimit = 0;
    m_byQuestDestination = 0;
    m_nFishTime = 0;
    m_nQuestLockTries = m_nQuestStallNpc = m_nQuestCharmUses = 0;
    m_sQuestStatus.clear();
    m_bSettingsLoaded = 0;
    m_bManualAttack = 0;
    ClearRunState();
    if (KPlayer *p = GetPlayer()) {
        p->m_cAI.m_bActive = 0;
        p->m_cAI.m_btTownStep = TOWN_STEP_IDLE;
        p->m_cAI.m_nTownStepTimer = 0;
        p->m_cAI.m_bManualWalk = 0;
        p->m_cAI.m_nQuestRoute = 0;
        p->m_cAI.m_nSaleRecoveryPending = 0;
        p->m_cAI.m_uSaleRecoveryTime = 0;
        p->m_cAI.m_nSaleRecoveryMode = 0;
    }
    ResetPlayParts();
    ResetAutoPurchases();
}

// Ids and times are parallel arrays in which id 0 marks a free slot, so each pair is cleared
// together.
void KPlayerAIBrain::ClearIgnored() {
    std::memset(m_IgnoredNpcs, 0, sizeof(m_IgnoredNpcs));
    std::memset(m_IgnoredNpcTimes, 0, sizeof(m_IgnoredNpcTimes));
    std::memset(m_IgnoredObjects, 0, sizeof(m_IgnoredObjects));
    std::memset(m_IgnoredObjectTimes, 0, sizeof(m_IgnoredObjectTimes));
}

// Forgets what the current run was chasing or had given up on, and leaves settings and pending
// jobs alone.
void KPlayerAIBrain::ClearRunState() {
    m_nNextTick = 0;
    m_nTargetNpc = m_nCurObject = 0;
    m_nChaseCount = m_nChaseStall = 0;
    m_nLastPickedObject = m_nPickMoves = m_nPickTries = 0;
    // With -1 the next play step in Active sees a change for fight mode 0 and 1 alike, and so
    // starts with fresh targets.
    m_nLastFightMode = -1;
    ClearIgnored();
    std::memset(m_NpcCandidates, 0, sizeof(m_NpcCandidates));
    std::memset(m_ObjectCandidates, 0, sizeof(m_ObjectCandidates));
}

// Rebinds the brain to another NPC record of the same player. Unlike Init it keeps the settings,
// the play switch and the town step, and drops only the targets and ignore lists, whose slots
// belong to the old surroundings.
void KPlayerAIBrain::KeepForNpc(int nNpcIndex) {
    KPlayer *p = GetPlayer();
    if (!p)
        return;
    p->m_cAI.m_nNpcIndex = nNpcIndex > 0 && nNpcIndex < NPC_SLOTS ? nNpcIndex : 0;
    p->m_cAI.m_bManualWalk = 0;
    ClearRunState();
}

// The NPC record keeps no blocking state words: none of the NPC and player syncs carries them,
// so neither ever holds the play back and both read as 0 here and in following the captain.
int KPlayerAIBrain::IsActiving() {
    KPlayer *p = GetPlayer();
    if (!p || !GetNpc())
        return 0;
    return p->m_cAI.m_bActive;
}

// The bare switch, read even without a character; IsActiving also requires a valid NPC.
int KPlayerAIBrain::GetAutoPlaySwitch() {
    KPlayer *p = GetPlayer();
    return p ? p->m_cAI.m_bActive : 0;
}

void KPlayerAIBrain::SetManualWalk(int bOn) {
    if (KPlayer *p = GetPlayer())
        p->m_cAI.m_bManualWalk = bOn;
}

// Toggles the switch rather than setting it; nSource goes only into the trace. Turning off
// releases locks and aura, turning on restarts the quest and town counters.
void KPlayerAIBrain::SetActiving(int nSource) {
    KPlayer *p = GetPlayer();
    if (!p)
        return;
    m_bManualAttack = 0;
    p->m_cAI.m_bActive = !p->m_cAI.m_bActive;
    KNpc *n = GetNpc();
    AutoTownTraceEvent(TRACE_SWITCH, nSource, p->m_cAI.m_bActive, n ? 0 : -1);
    // IsActiving is also 0 when the switch has just gone on but there is no character, so this
    // branch must cope with n being null.
    if (!IsActiving()) {
        if (n) {
            n->m_LockedNpc = 0;
            n->m_LockedObject = 0;
            if (m_nAuraSkill > 0)
                n->SetAuraSkill(0, 0);
        }
        m_nAuraSkill = 0;
        ResetAutoPurchases();
        return;
    }
    // The town trip starts over from step 0 only when no job and no potion purchase is under way,
    // since those rely on the current step. The purchase has its own test because AnyJobPending
    // does not cover m_nMedicineState.
    if ((p->m_cAI.m_nQuestRoute || GetQuestOutDoor()) && !AnyJobPending() && !m_nMedicineState) {
        p->m_cAI.m_btTownStep = 0;
        m_bTownDone = 0;
    }
    m_nQuestStep = 0;
    p->m_cAI.m_nTownStepTimer = 0;
    m_nQuestReturnStep = 0;
    m_byPlanIndex = 0;
    m_byCityIndex = 0;
    m_nQuestLockTries = m_nQuestCharmUses = 0;
}

bool KPlayerAIBrain::AnyJobPending() const {
    return m_bSalePending || m_bStorePending || m_bMoneyPending || m_bPortalBuyPending || m_bRepairPending ||
           m_bReturnArmed;
}

// Shows a wait message without flooding the chat: the same text is dropped until WAIT_REPEAT_MS
// has passed, while a different text appears at once. An empty or null text gets a default.
void KPlayerAIBrain::PostWaitText(const char *pText) {
    char szMsg[WAIT_MSG_SIZE];
    if (!pText || !pText[0])
        pText = "Du lieu chua san sang";
    std::snprintf(szMsg, sizeof(szMsg), "AUTO dang cho: %.150s", pText);
    const uint32_t uNow = IR_GetCurrentTime();
    if (std::strcmp(szMsg, m_szWaitMsg) == 0 && uNow - m_nWaitMsgTime <= WAIT_REPEAT_MS)
        return;
    g_PlayerSystemMessage(szMsg);
    std::memcpy(m_szWaitMsg, szMsg, sizeof(m_szWaitMsg));
    m_nWaitMsgTime = uNow;
    KPlayer *p = GetPlayer();
    AutoTownTraceEvent(TRACE_WAIT, p ? p->m_cAI.m_btTownStep : 0, 0, 0);
}

// Raises the error flag and returns 1 in either case; the text is shown only while the switch is
// on. The switch itself is not touched.
int KPlayerAIBrain::StopWithError(const char *pText) {
    m_bErrorStop = 1;
    KPlayer *p = GetPlayer();
    if (p && p->m_cAI.m_bActive)
        PostWaitText(pText);
    return 1;
}

// Null or an empty name clears the target. A longer name is cut to leave room for the terminator.
void KPlayerAIBrain::SetTargetName(const char *pName) {
    size_t n = pName ? strnlen(pName, sizeof(m_szTargetName) - 1) : 0;
    if (n)
        std::memcpy(m_szTargetName, pName, n);
    m_szTargetName[n] = 0;
}

// Opens a snapshot of the bag. The bag stays not ready until CompleteAutoInventorySnapshot, and a
// call of MarkAutoInventoryIncomplete in between spoils the snapshot.
void KPlayerAIBrain::PlayerAIBeginAutoInventorySnapshot() {
    m_bSnapshotDirty = 0;
    m_bBagNotReady = 1;
    m_bSnapshotOpen = 1;
}

void KPlayerAIBrain::CompleteAutoInventorySnapshot() {
    if (!m_bSnapshotOpen)
        return;
    // The snapshot closes even when it was spoiled; the bag then stays not ready and a new
    // snapshot has to be begun.
    m_bSnapshotOpen = 0;
    if (m_bSnapshotDirty)
        return;
    m_bBagNotReady = 0;
    // A potion purchase in state 2 goes back to 1 here, so it moves on only after a bag snapshot
    // that was not spoiled.
    if (m_nMedicineState == 2)
        m_nMedicineState = 1;
}

void KPlayerAIBrain::MarkAutoInventoryIncomplete() {
    m_bBagNotReady = 1;
    if (m_bSnapshotOpen)
        m_bSnapshotDirty = 1;
}

// A goal is dropped, not queued, until the world's frame has passed m_nPendingReportFrame. Callers
// rely on being run again to repeat it.
void KPlayerAIBrain::MoveTo(int nX, int nY) {
    KPlayer *p = GetPlayer();
    KNpc *n = GetNpc();
    if (p && n && p->m_nPendingReportFrame < SubWorld[0].m_dwCurrentTime)
        n->ClientGotoPos(nX, nY, 0);
}

// The order of the stages is their priority, and a return means that the turn is used. Stages 3,
// 5, 8 and 9 wait for m_nNextTick; the later ones run on each pass that reaches them.
void KPlayerAIBrain::Active() {
    KPlayer *p = GetPlayer();
    KNpc *n = GetNpc();
    if (!p || !n)
        return;
    KPlayerAI &ai = p->m_cAI;
    // 1. guards
    if (n->m_CurrentLife <= 0 || p->CheckTrading() || n->m_Doing == do_death || n->m_Doing == do_revive ||
        !IsActiving() || p->m_nAutoPathOwner == 1)
        return;
    const uint32_t uNow = IR_GetCurrentTime();
    const bool bFight = n->m_FightMode != 0;
    const bool bValidRegion = n->m_RegionIndex >= 0;
    // 2. town-done watch
    if (m_bTownDone && !m_bBagNotReady && bValidRegion) {
        // Entering a fight area or another map ends the done state. If the character is still in
        // town and a training map or quest now wants it elsewhere, the trip resumes at step 33.
        if (bFight || CurrentMap() != m_nTownDoneMap) {
            m_bTownDone = 0;
        } else if ((m_Set.m_bGotoTrainMap || GetQuestOutDoor()) && ai.m_btTownStep == TOWN_STEP_IDLE) {
            m_bTownDone = 0;
            ai.m_btTownStep = 33;
            ai.m_nTownStepTimer = 0;
        }
    }
    // 3. potion purchase running
    if (m_nMedicineState != 0) {
        // A running purchase owns the town step, so pending jobs and play wait until
        // m_nMedicineState is 0 again.
        ai.m_btTownStep = static_cast<uint8_t>(m_nMedicineStep);
        if (!IsBefore(m_nNextTick, uNow))
            return;
        m_nNextTick = uNow + TICK_MS;
        ProcessAutoMedicine(m_nMedicineStep, m_nMedicineNextStep);
        return;
    }
    // 4. a pending job picks the step
    bool bPlay = false;
    // Only one job picks the step, in this order: money, portal scroll, repair, storage, sale.
    // Without a job the play part runs if no return is armed and the step is 0 or at least
    // TOWN_STEP_IDLE; a step in between is a trip still in progress.
    if (m_bMoneyPending)
        ai.m_btTownStep = static_cast<uint8_t>(m_nMoneyStep);
    else if (m_bPortalBuyPending)
        ai.m_btTownStep = 26;
    else if (m_bRepairPending)
        ai.m_btTownStep = 18;
    else if (m_bStorePending)
        ai.m_btTownStep = 6;
    else if (m_bSalePending)
        ai.m_btTownStep = 15;
    else if (!m_bReturnArmed && (ai.m_btTownStep == 0 || ai.m_btTownStep >= TOWN_STEP_IDLE))
        bPlay = true;
    if (!bPlay) {
        // 5. service tick
        const bool bHold = m_bStorePending || m_bSalePending || m_bReturnArmed;
        // The hold was read before this tick, so a storage, sale or return that finishes within
        // the tick still keeps play back until the next pass.
        if (IsBefore(m_nNextTick, uNow)) {
            m_nNextTick = uNow + TICK_MS;
            // While the player walks by hand the trip pauses, but a pending job goes on
            // regardless.
            if (!(ai.m_bManualWalk && n->m_Doing >= 2 && !AnyJobPending())) {
                // Remembered beforehand because ProcessUseTPSpecial may change the step; only an
                // arrival at idle from step 26, 19 or 32 marks the town as done.
                const int nOldStep = ai.m_btTownStep;
                const int nResult = ProcessUseTPSpecial();
                if (ai.m_btTownStep == TOWN_STEP_IDLE && !bFight && !m_Set.m_bGotoTrainMap && !GetQuestOutDoor() &&
                    !m_bBagNotReady && (nOldStep == 26 || nOldStep == 19 || nOldStep == 32)) {
                    m_bTownDone = 1;
                    m_nTownDoneMap = CurrentMap();
                }
                // On a fight map with nothing left to do the step is set idle, which lets this
                // same pass fall through to the play part.
                if (nResult == 0 && !AnyJobPending() && bFight && bValidRegion && !m_bBagNotReady)
                    ai.m_btTownStep = TOWN_STEP_IDLE;
            }
        }
        if (bHold)
            return;
        // 6.
        if (m_bMoneyPending || m_bPortalBuyPending || m_bRepairPending ||
            (ai.m_btTownStep > 0 && ai.m_btTownStep < TOWN_STEP_IDLE))
            return;
    }
    // 7. play part
    Breathe();
    // 8. manual walk
    if (ai.m_bManualWalk) {
        // During a manual walk only the aura is looked after here; no target is attacked.
        if (IsBefore(m_nNextTick, uNow)) {
            m_nNextTick = uNow + TICK_MS;
            CheckSupportAuraSkill();
        }
        // The character has stopped walking, so the manual walk ends; automatic play takes over on
        // the next pass, not this one.
        if (n->m_Doing < 2) {
            ai.m_bManualWalk = 0;
            return;
        }
        // Targets and give-ups belong to the place the player is leaving, so the search starts
        // afresh where the walk ends.
        ClearIgnored();
        m_nTargetNpc = 0;
        m_nChaseCount = m_nChaseStall = 0;
        m_nLastPickedObject = m_nPickMoves = m_nPickTries = 0;
        // This clears the setting itself, so fishing does not resume after the walk.
        if (m_Set.m_bAutoFishing) {
            g_PlayerSystemMessageUtf8("Tắt tự động câu cá!");
            m_Set.m_bAutoFishing = 0;
        }
        if ((ai.m_nQuestRoute || GetQuestOutDoor()) && !bFight && ai.m_btTownStep != TOWN_STEP_IDLE) {
            ai.m_btTownStep = TOWN_STEP_IDLE;
            ai.m_nTownStepTimer = 0;
        }
        PickUp();
        return;
    }
    // 9. the 1000 ms step
    if (IsBefore(m_nNextTick, uNow)) {
        // If stage 5 already ticked in this pass, the stamp lies ahead and this block is skipped,
        // while the stages below still run.
        m_nNextTick = uNow + TICK_MS;
        // A change of fight mode means other surroundings, so old targets must not be chased
        // there. Out of a fight, the goal becomes the character's own position, which replaces a
        // goal left from the chase.
        if (n->m_FightMode != m_nLastFightMode) {
            m_nLastFightMode = n->m_FightMode;
            ClearIgnored();
            m_nTargetNpc = m_nCurObject = 0;
            if (!bFight) {
                int x = 0, y = 0;
                n->GetMpsPos(&x, &y);
                n->ClientGotoPos(x, y, 0);
            }
        }
        // At most one unwanted item is thrown away per tick.
        if (m_Set.m_bFilterEquip) {
            const int nItem = GetFilterItem(0);
            if (nItem > 0)
                p->ThrowAwayItem(nItem);
        }
        if (bFight && ai.m_btTownStep == 41)
            ai.m_btTownStep = TOWN_STEP_IDLE;
        // A nonzero result from fishing takes the whole turn, so nothing is followed, picked up or
        // fought.
        if (m_Set.m_bAutoFishing && AutoFishing())
            return;
        if (m_Set.m_bAutoQuest) {
            // Cleared before AutoQuest, so a route found afterwards was set in this very tick.
            ai.m_nQuestRoute = 0;
            AutoQuest();
        }
        if (ai.m_nQuestRoute || GetQuestOutDoor()) {
            if (bFight) {
                // In a fight the trip is left alone once the town is done and the step is idle;
                // otherwise it goes on and may take the turn.
                if ((!m_bTownDone || ai.m_btTownStep != TOWN_STEP_IDLE) && ProcessUseTPSpecial())
                    return;
            } else if (ai.m_btTownStep != TOWN_STEP_IDLE) {
                if (ProcessUseTPSpecial())
                    return;
            } else if (!m_bTownDone) {
                // Idle in town with errands not yet done: start the trip at its first step.
                ai.m_btTownStep = 0;
                if (ProcessUseTPSpecial())
                    return;
            }
        }
        if (CheckSupportSkill())
            return;
    }
    // 10. forget what was given up on long enough ago
    const uint32_t uWall = IR_GetWallClockMs();
    // These times are compared with the wall clock, not the core clock used by the ticks, so
    // whatever fills the slots must stamp them with IR_GetWallClockMs.
    for (int i = 0; i < IGNORE_SLOTS; ++i) {
        if (m_IgnoredNpcs[i] && uWall - m_IgnoredNpcTimes[i] > IGNORE_MS) {
            m_IgnoredNpcs[i] = 0;
            m_IgnoredNpcTimes[i] = 0;
        }
        if (m_IgnoredObjects[i] && uWall - m_IgnoredObjectTimes[i] > IGNORE_MS) {
            m_IgnoredObjects[i] = 0;
            m_IgnoredObjectTimes[i] = 0;
        }
    }
    // 11.-14. follow the captain, pick up, fight, walk while idle
    if (FollowCaptain())
        return;
    // Outside a fight the pass goes on only to pick things up, and only if the settings allow it.
    if (!bFight && !m_Set.m_bPickNoFight)
        return;
    if (PickUp())
        return;
    if (!bFight)
        return;
    // Fight returns false only when it has nothing to attack or its attack did not take the turn;
    // then the character may walk to its post.
    if (!Fight())
        IdleWalk();
}

bool KPlayerAIBrain::IsIgnoredNpc(int nNpc) const {
    for (int v : m_IgnoredNpcs)
        if (v && v == nNpc)
            return true;
    return false;
}

// Money is remembered by its object slot, an item by minus its item id.
bool KPlayerAIBrain::IsIgnoredObject(int nObject) const {
    if (!Object || nObject <= 0 || nObject >= MAX_OBJECT)
        return false;
    const KObj &o = Object[nObject];
    // The sign keeps the two kinds apart: item id 7 is stored as -7, money in slot 7 as 7. An item
    // is also recognised if it turns up in another slot.
    const int nKey = o.GetKind() == Obj_Kind_Item ? -o.GetItemID() : nObject;
    for (int v : m_IgnoredObjects)
        if (v && v == nKey)
            return true;
    return false;
}

// Returns 1 when the pick-up used the turn, which keeps Active from fighting in this pass.
int KPlayerAIBrain::PickUp() {
    KNpc *n = GetNpc();
    if (!n)
        return 0;
    int nObj = n->m_LockedObject;
    const auto pickable = [](int k) {
        return Object && k > 0 && k < MAX_OBJECT &&
               (Object[k].GetKind() == Obj_Kind_Item || Object[k].GetKind() == Obj_Kind_Money);
    };
    // An object already locked is taken before any search; the nearest one is looked for only if
    // the lock is empty or no longer an item or money.
    if (!pickable(nObj)) {
        n->m_LockedObject = 0;
        nObj = GetNearObjectArray(m_Set.m_nFightRadius);
    }
    // Checked again because the search may have found nothing, and first, so that the table is not
    // read with a bad index. Items need room in the bag; money does not.
    if (!pickable(nObj) || IsIgnoredObject(nObj) ||
        (Object[nObj].GetKind() == Obj_Kind_Item && !ObjectHasBagPlace(nObj))) {
        m_nCurObject = 0;
        return 0;
    }
    // The move and try counters belong to one object and restart with a new one.
    if (nObj != m_nLastPickedObject) {
        m_nLastPickedObject = nObj;
        m_nPickMoves = m_nPickTries = 0;
    }
    m_nCurObject = nObj;
    return FollowObject(nObj) ? 1 : 0;
}

// False tells Active that the turn is free for the idle walk. Without a character or a fight it
// gives true, so that no walk starts.
bool KPlayerAIBrain::Fight() {
    KNpc *n = GetNpc();
    if (!n || !n->m_FightMode)
        return true;
    const auto valid = [](int k) { return k > 0 && k < NPC_SLOTS; };
    // The index is checked before the relation is asked for. A lock on someone who is no longer an
    // enemy is dropped.
    if (valid(n->m_LockedNpc) && NpcSet.GetRelation(n->m_Index, n->m_LockedNpc) != relation_enemy)
        n->m_LockedNpc = 0;
    if (!valid(n->m_LockedNpc))
        n->m_LockedNpc = 0;
    int nCandidate = 0;
    // Priority 1 stays with a target: the locked one first, then the one already being fought,
    // without searching for a nearer enemy.
    if (m_Set.m_nTargetPriority == 1) {
        if (n->m_LockedNpc)
            nCandidate = n->m_LockedNpc;
        else if (m_nTargetNpc)
            return FollowAttack(m_nTargetNpc) != 0;
    }
    // Otherwise only a locked player outranks the nearest enemy; a locked monster does not.
    if (!nCandidate) {
        if (n->m_LockedNpc && Npc[n->m_LockedNpc].IsPlayer())
            nCandidate = n->m_LockedNpc;
        else
            nCandidate = GetNearNpcArray(relation_enemy, m_Set.m_nFightRadius);
    }
    if (!valid(nCandidate)) {
        m_nTargetNpc = 0;
        return false;
    }
    // An ignored monster does not displace a target in hand: with target 12 and ignored monster 30
    // nearest, 12 is still attacked. If 30 is a player, or there is no target, the turn is given
    // up.
    if (IsIgnoredNpc(nCandidate)) {
        if (!m_nTargetNpc || Npc[nCandidate].IsPlayer()) {
            m_nTargetNpc = 0;
            return false;
        }
    } else if (nCandidate != m_nTargetNpc) {
        m_nTargetNpc = nCandidate;
        m_nChaseCount = m_nChaseStall = 0;
    }
    return FollowAttack(m_nTargetNpc) != 0;
}

// Returns 1 when it sends the character after the captain, which ends the pass before any pick-up
// or fight. A captain who counts as an enemy is not followed.
int KPlayerAIBrain::FollowCaptain() {
    KNpc *n = GetNpc();
    const int nFound = FindCaptain();
    if (!n || !nFound || NpcSet.GetRelation(n->m_Index, nFound) == relation_enemy)
        return 0;
    int x = 0, y = 0, cx = 0, cy = 0;
    n->GetMpsPos(&x, &y);
    Npc[nFound].GetMpsPos(&cx, &cy);
    if (!FartherThan(x, y, cx, cy, m_Set.m_nFollowDistance))
        return 0;
    MoveTo(cx, cy);
    // Targets are dropped so that new ones are chosen near the captain.
    m_nTargetNpc = 0;
    m_nCurObject = 0;
    return 1;
}

int KPlayerAIBrain::IdleWalk() {
    KNpc *n = GetNpc();
    if (!n)
        return 0;
    int x = 0, y = 0;
    n->GetMpsPos(&x, &y);
    const int nMap = CurrentMap();
    // On its own map the fight point outranks the roaming positions, even when the character
    // already stands near it.
    if (m_Set.m_bFightAroundPoint && m_Set.m_nFightPointMap == nMap) {
        if (!FartherThan(x, y, m_Set.m_nFightPointX, m_Set.m_nFightPointY, IDLE_NEAR))
            return 0;
        MoveTo(m_Set.m_nFightPointX, m_Set.m_nFightPointY);
        return 1;
    }
    if (!m_Set.m_bRoamPositions || !m_byPositionCount)
        return 0;
    // The index is brought back into range before the array is read, since it may have run past
    // the end or the count may have shrunk.
    if (m_byPositionIndex >= m_byPositionCount || m_byPositionIndex >= KAutoPlaySettings::POSITIONS)
        m_byPositionIndex = 0;
    const int *pos = m_Set.m_Positions[m_byPositionIndex];
    if (pos[0] == nMap && FartherThan(x, y, pos[1], pos[2], IDLE_NEAR)) {
        MoveTo(pos[1], pos[2]);
        return 1;
    }
    // A position that is reached, or lies on another map, is passed over, one per call. With three
    // positions the index goes from 2 to 3 here and the next call restarts at 0.
    ++m_byPositionIndex;
    return 0;
}

// A reduced pass for a bag that is out of step: it drinks potions and reads the portal scroll in a
// fight, and runs no errands, pick-ups or attacks.
void KPlayerAIBrain::ActiveInventoryBlocked() {
    KPlayer *p = GetPlayer();
    KNpc *n = GetNpc();
    if (!p || !n || !IsActiving() || n->m_CurrentLife <= 0 || n->m_Doing == do_death || n->m_Doing == do_revive ||
        p->CheckTrading())
        return;
    const uint32_t uNow = IR_GetCurrentTime();
    // PostWaitText stamps m_nWaitMsgTime, so the notice comes back only after WAIT_REPEAT_MS. An
    // open snapshot holds it back, as the bag may be about to become ready.
    if (m_bBagNotReady && !m_bSnapshotOpen && uNow - m_nWaitMsgTime > WAIT_REPEAT_MS)
        StopWithError("Tui do chua dong bo; AUTO chi giu uong thuoc/ve thanh khi mau thap. Hay dang nhap lai "
                      "nhan vat.");
    if (!n->m_FightMode)
        return;
    BreathePotions();
    // Multiplying instead of dividing avoids rounding: at 30 percent, life 299 of 1000 gives 29900
    // < 30000 and triggers, while 300 does not.
    if (m_Set.m_bPortalLowLife && n->m_CurrentLifeMax > 0 &&
        n->m_CurrentLife * 100 < m_Set.m_nPortalLifePercent * n->m_CurrentLifeMax &&
        uNow - m_nPortalTime > PORTAL_READ_MS) {
        UseItem(USE_PORTAL_SCROLL);
        // Stamped whatever UseItem did, so a further try waits until PORTAL_READ_MS has passed.
        m_nPortalTime = uNow;
    }
}

// ---- the offline-training push's readers

void KPlayerAIBrain::GetPotionPurchases(int &nCount1, int &bOn1, int &nCount2, int &bOn2) {
    nCount1 = m_Set.m_byLifePotionBuyCount;
    bOn1 = m_Set.m_bBuyLifePotion;
    nCount2 = m_Set.m_byManaPotionBuyCount;
    bOn2 = m_Set.m_bBuyManaPotion;
}

void KPlayerAIBrain::SetPotionCounts(int nCount1, int nCount2) {
    // Clamped before the cast, which would otherwise wrap: 300 is stored as 255, not 44, and -5 as
    // 0.
    m_Set.m_byLifePotionBuyCount = static_cast<uint8_t>(nCount1 < 0 ? 0 : nCount1 > 255 ? 255 : nCount1);
    m_Set.m_byManaPotionBuyCount = static_cast<uint8_t>(nCount2 < 0 ? 0 : nCount2 > 255 ? 255 : nCount2);
}

void KPlayerAIBrain::GetAttribEntry(int i, int &nAttrib, int &nValue) {
    // Index i counts filled filters, not slots: with {0,5}, {7,0}, {9,3}, index 0 gives 9 and 3.
    // Past the last one the caller gets -1 and 0.
    nAttrib = -1;
    nValue = 0;
    int k = 0;
    for (const auto &pr : m_Set.m_MagicFilter) {
        if (pr[0] == 0 || pr[1] <= 0)
            continue;
        if (k++ == i) {
            nAttrib = pr[0];
            nValue = pr[1];
            return;
        }
    }
}

void KPlayerAIBrain::GetRoutePoint(int j, int &nMapId, int &nX, int &nY) {
    // Zeroed first, so an index out of range reads as map 0 at (0,0).
    nMapId = nX = nY = 0;
    if (j < 0 || j >= KAutoPlaySettings::POSITIONS)
        return;
    nMapId = m_Set.m_Positions[j][0];
    nX = m_Set.m_Positions[j][1];
    nY = m_Set.m_Positions[j][2];
}

// Copies what fits and terminates it: a code of six characters into a buffer of 4 gives three and
// the zero. With a null buffer or no size nothing is written.
void KPlayerAIBrain::GetLockCode(char *pBuffer, int nSize) {
    if (!pBuffer || nSize <= 0)
        return;
    size_t n = strnlen(m_szSavePw, sizeof(m_szSavePw) - 1);
    if (n > static_cast<size_t>(nSize - 1))
        n = nSize - 1;
    std::memcpy(pBuffer, m_szSavePw, n);
    pBuffer[n] = 0;
}

// Looks up one setting by its number. Some fields answer to two keys, such as m_nApproachRange to
// 11 and 522, so a changed field must be kept in step under both.
int KPlayerAIBrain::GetTrainSetting(int nKey) {
    const KAutoPlaySettings &s = m_Set;
    KPlayer *p = GetPlayer();
    switch (nKey) {
    case 1:
        return s.m_nAttackSkill[0];
    case 2:
        return s.m_nAttackSkill[1];
    case 3:
    case 4:
    case 5:
        // Keys 3, 4 and 5 map to support skills 0, 1 and 2.
        return s.m_nSupportSkill[nKey - 3];
    case 6:
        return s.m_bAttackMonsters;
    case 7:
        return s.m_bAttackPlayers;
    case 8:
        return s.m_bChase;
    case 9:
        return s.m_nFightRadius;
    case 10:
        return s.m_bApproach;
    case 11:
        return s.m_nApproachRange;
    case 12:
        return s.m_bLifePotion;
    case 13:
        return s.m_nLifePercent1;
    case 14:
        return s.m_nLifePercent2;
    case 15:
        return s.m_nLifePotionCount2;
    case 16:
        return s.m_nLifePotionInterval;
    case 18:
        return s.m_bManaPotion;
    case 19:
        return s.m_nManaPercent1;
    case 20:
        return s.m_nManaPercent2;
    case 21:
        return s.m_nManaPotionCount2;
    case 22:
        return s.m_nManaPotionInterval;
    case 24:
        return s.m_bUseDoubleExp;
    case 25:
        return s.m_bUseDoubleSkill;
    case 26:
        return s.m_bPortalLowLife;
    case 27:
        return s.m_nPortalLifePercent;
    case 28:
        return s.m_bPortalNoLifePotion;
    case 29:
        return s.m_bPortalNoManaPotion;
    case 30:
        return s.m_bPortalLowDurability;
    case 31:
        return s.m_nPortalDurability;
    case 32:
        return s.m_bPortalBagFull;
    case 33:
        // Kept in the player's record rather than in m_Set, so it reads 0 without a player, as
        // does key 333.
        return p ? p->m_cAI.m_nQuestRoute : 0;
    case 34:
        return s.m_bPickNoFight;
    case 35:
        return s.m_bPickMove;
    case 36:
        return s.m_bPickEquip;
    case 37:
        return s.m_nPickEquipKind;
    case 38:
        return s.m_bPickOther;
    case 39:
        return s.m_bPickMoney;
    case 40:
        return s.m_bPickHorse;
    case 41:
        return s.m_bFightAroundPoint;
    case 42:
        return s.m_nFightPointMap;
    case 43:
        return s.m_nFightPointX;
    case 45:
        return s.m_nFightPointY;
    case 47:
        return s.m_nFightPointRange;
    case 48:
        return s.m_bRoamPositions;
    case 49:
        return s.m_nRoamRange;
    case 50:
        return m_byPositionCount;
    // Keys 50 and 51 report the brain's roaming state, not a setting; IdleWalk moves the index on
    // as positions are passed.
    case 51:
        return m_byPositionIndex;
    case 320:
        return s.m_bAutoDismount;
    case 321:
        return s.m_bSkipGoldBoss;
    case 322:
        return s.m_nTargetPriority;
    case 323:
        return s.m_bFollowCaptain;
    case 324:
        return s.m_nFollowDistance;
    case 325:
        return s.m_bBuyLifePotion;
    case 326:
        return s.m_byLifePotionBuyCount;
    case 327:
        return s.m_byLifePotionKind;
    case 328:
        return s.m_bSellJunk;
    case 329:
        return s.m_bRepair;
    case 330:
        return s.m_bBuyPortalScroll;
    case 331:
        return s.m_byPortalScrollCount;
    case 332:
        return s.m_bAutoInvite;
    case 333:
        return p ? p->m_cTeam.m_bAutoAcceptInvite : 0;
    case 334:
        return s.m_bBuyManaPotion;
    case 335:
        return s.m_byManaPotionBuyCount;
    case 336:
        return s.m_byManaPotionKind;
    case 348:
        return s.m_bKeepMagicEquip;
    case 510:
        return s.m_bFilterFlag211;
    case 511:
        return s.m_bFilterEquip;
    case 512:
        return s.m_bKeepExpensive;
    case 513:
        return s.m_nKeepPrice;
    case 515:
        return s.m_bKeepJewellery;
    case 516:
        return s.m_bHealSelf;
    case 517:
        return s.m_nHealSelfLife;
    case 518:
        return s.m_bHealTeam;
    case 519:
        return s.m_nHealTeamLife;
    case 520:
        return s.m_bGotoTrainMap;
    case 521:
        return s.m_byTrainPlace;
    case 522:
        return s.m_nApproachRange;
    case 524:
        return s.m_nPortalDurability;
    case 526:
        return s.m_nFightPointRange;
    case 528:
        return s.m_nFollowDistance;
    default:
        // A key with no case, such as 17 or 44, reads as 0, which a caller cannot tell from a
        // setting that is off.
        return 0;
    }
}
