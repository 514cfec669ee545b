/*
 * Runs an NPC's actions frame by frame. SendCommand stores one pending command, and Activate,
 * after any state processing and AI, lets ProcCommand start it and ProcStatus advance whatever
 * m_Doing names; ProcNetCommand starts actions at once without the queue. A Do method sets up an
 * action with its frame count, and the matching On method moves it along until WaitForFrame
 * reports the end, usually returning to DoStand. Disabling actions clear m_ProcessAI, and
 * SetProcessAI turns it on again and may release a deferred skill. Each frame ends by passing
 * pose, equipment and position to m_DataRes.
 */
#include "core/npc/npc.h"
#include "core/npc/npc_res_list.h"

#include <cstring>
#include <limits>

#include "base/code_page.h"
#include "base/random.h"
#include "core/npc/npc_ai.h"
#include "core/npc/npc_set.h"
#include "core/player/player.h"
#include "core/world/client_callback.h"
#include "core/world/core_option.h"
#include "core/world/core_time.h"
#include "core/world/direction.h"
#include "core/world/net_client.h"
#include "core/world/obj_set.h"
#include "core/world/stand_in.h"
#include "core/world/sub_world.h"

namespace {

// Makes Activate rebuild the shown-player list at active frames 18, 36 and so on.
enum { FRAMES_PER_SECOND = 18 };

// Without a world the frame reads as 0, so the sync age can still be computed.
unsigned int WorldFrame() {
    return SubWorld ? SubWorld->m_dwCurrentTime : 0;
}

int ClampInt(int64_t v) {
    if (v > std::numeric_limits<int>::max())
        return std::numeric_limits<int>::max();
    if (v < std::numeric_limits<int>::min())
        return std::numeric_limits<int>::min();
    return static_cast<int>(v);
}

// Direction of a vector whose parts may not fit an int: halved together until they do.
int DirOf(int64_t dx, int64_t dy) {
    // The lower bound is -INT_MAX, not INT_MIN, so each part can be negated without overflow.
    // Halving both parts keeps their ratio: (6000000000, 2000000000) becomes (1500000000,
    // 500000000) after two rounds.
    while (dx > std::numeric_limits<int>::max() || dx < -std::numeric_limits<int>::max() ||
           dy > std::numeric_limits<int>::max() || dy < -std::numeric_limits<int>::max()) {
        dx /= 2;
        dy /= 2;
    }
    return g_GetDirIndex(static_cast<int>(dx), static_cast<int>(dy));
}

// The zeroed buffer and the copy limit of size minus one guarantee a terminator. The message lives
// on this stack frame, so the address passed on is good just for the duration of the call.
void SystemMessage(const char *pUtf8, int nType, int nSubKind, int nThird) {
    KSystemMessage msg = {};
    const std::string text = utf2tcvn(pUtf8, 0);
    std::strncpy(msg.szMessage, text.c_str(), sizeof(msg.szMessage) - 1);
    msg.eType = static_cast<uint8_t>(nType);
    msg.byConfirmType = static_cast<uint8_t>(nSubKind);
    msg.byPriority = static_cast<uint8_t>(nThird);
    CoreDataChanged(CORE_NOTIFY_SYSTEM_MESSAGE, reinterpret_cast<uintptr_t>(&msg), 0);
}

// The fighting stance needs fight mode and no disguise; a disguised NPC falls through to the
// random choice between idle and stand.
int StandAction(const KNpc &n) {
    if (n.m_FightMode && n.m_DisguiseTemplate == -1)
        return cdo_fightstand;
    return g_Random(6) == 1 ? cdo_idle : cdo_stand;
}

} // namespace

// ---- the command queue

bool KNpc::SendCommand(int nCmd, int nP1, int nP2, int nP3) {
    // The queue holds one command, so a new one replaces a pending one. False is returned just for
    // a walk or run that a player's current action refuses. Another NPC's walk or run during a
    // jump is first tried as a new landing point, and is queued if TestJump declines.
    const bool bMove = nCmd == do_walk || nCmd == do_run;
    if (IsPlayer() || nCmd == do_jump) {
        if (m_Doing == do_jump) {
            TestJump(nP1, nP2); // a new landing point; the command itself never queues
            return true;
        }
        // Relies on the numeric order of the do_ values: actions numbered above do_jump refuse
        // movement, with do_sit as the exception. Renumbering them changes who may walk.
        if (bMove && m_Doing > do_jump && m_Doing != do_sit)
            return false;
    } else if (bMove && m_Doing == do_jump && TestJump(nP1, nP2)) {
        return true;
    }
    m_Command = nCmd;
    m_CommandParam1 = nP1;
    m_CommandParam2 = nP2;
    m_CommandParam3 = nP3;
    return true;
}

void KNpc::ProcCommand(int nMayStart) {
    // Activate evaluates a player's nMayStart before this call, so a flag restored here lets
    // commands start from the next frame on.
    if (m_Doing == do_stand && !m_ProcessAI)
        m_ProcessAI = 1;
    if (m_Command == do_none)
        return;
    // The command is discarded, not postponed. do_revive is exempt because it is what brings a
    // dead NPC back to standing.
    if ((m_Doing == do_death || m_Doing == do_revive || !nMayStart) && m_Command != do_revive) {
        m_Command = do_none;
        return;
    }
    // Outside a region the command stays in the queue, unlike in the case above.
    if (m_RegionIndex < 0)
        return;
    // The queue is emptied before the dispatch, so a command sent from within one of these actions
    // survives for the next frame.
    const int nCmd = m_Command, p1 = m_CommandParam1, p2 = m_CommandParam2, p3 = m_CommandParam3;
    m_Command = do_none;
    m_CommandParam1 = m_CommandParam2 = m_CommandParam3 = 0;
    switch (nCmd) {
    case do_stand:
        DoStand(true);
        break;
    case do_walk:
        if (CheckCanMove())
            Goto(p1, p2);
        break;
    case do_run:
        if (CheckCanMove())
            RunTo(p1, p2);
        break;
    case do_skill:
        if (CheckCanSkill() && m_RandMoveFrames <= 0) {
            // Bit 30 of the first parameter is a flag packed onto the skill id: (1 << 30) + 25
            // looks up skill 25 and passes 1 to DoSkill.
            const int nSlot = m_SkillList.FindSame(p1 & ~(1 << 30));
            if (nSlot > 0 && SetActiveSkillSlot(nSlot)) {
                DoSkill(p2, p3, (p1 >> 30) & 1);
            } else {
                // Without a usable slot the NPC returns to standing with its AI on, so it does not
                // stay stuck in the previous action.
                DoStand(true);
                SetProcessAI();
            }
        }
        break;
    case do_sit:
        if (CheckCanMove())
            DoSit(p1);
        break;
    case do_revive:
        DoStand(true);
        SetProcessAI();
        m_ProcessState = 1;
        break;
    default:
        break;
    }
}

// Starts the action immediately and skips the checks ProcCommand makes, such as CheckCanSkill. The
// parameter order differs too: here the skill id with its flag bit is the third parameter, in the
// queue it is the first.
void KNpc::ProcNetCommand(int nCmd, int nP1, int nP2, int nP3) {
    switch (nCmd) {
    case do_stand:
        // The false argument suppresses the position report that a player's DoStand would
        // otherwise send.
        DoStand(false);
        SetProcessAI();
        m_ProcessState = 1;
        break;
    case do_skill: {
        const int nSlot = m_SkillList.FindSame(nP3 & ~(1 << 30));
        if (nSlot > 0 && SetActiveSkillSlot(nSlot)) {
            DoSkill(nP1, nP2, (nP3 >> 30) & 1);
        } else {
            DoStand(true);
            SetProcessAI();
        }
        break;
    }
    case do_hurt:
        DoHurt(nP1, nP2, nP3);
        break;
    case do_death:
        DoDeath(nP1, nP2);
        break;
    case do_revive:
        DoStand(true);
        SetProcessAI();
        m_ProcessState = 1;
        SetInstantSpr(1);
        break;
    case do_knockback:
        DoKnockBack(nP1, nP2, nP3);
        break;
    case do_drag:
        DoDrag(nP1, nP2, nP3);
        break;
    default:
        break;
    }
}

void KNpc::SetDoing(int nDoing) {
    // Must run before m_Doing is overwritten, since the old action decides whether the blur has to
    // be ended.
    if (m_Doing == do_runattack)
        m_DataRes.SetBlur(0, 3);
    if (nDoing == do_death || nDoing == do_revive)
        m_ClientAction = cdo_death;
    m_Doing = nDoing;
}

// Returns true once per cycle and restarts the count: with three action frames the calls give
// false, false, true. With a frame count of 0 or less each call returns true.
bool KNpc::WaitForFrame() {
    if (++m_CurrentFrame >= m_ActionFrames) {
        m_CurrentFrame = 0;
        return true;
    }
    return false;
}

// Compares for equality, so it holds during a single frame of the cycle: 50 percent of 15 frames
// is frame 7. The product is 64-bit to avoid overflow.
bool KNpc::IsReachFrame(int nPercent) const {
    return m_CurrentFrame == static_cast<int>(int64_t(nPercent) * m_ActionFrames / 100);
}

// ---- the per-frame step

void KNpc::Activate() {
    if (m_Index <= 0 || m_Index >= MAX_NPC || m_RegionIndex == -1)
        return;
    const bool bPlayer = IsPlayer();
    // NPCs other than players leave the region when no sync has renewed m_LastSyncFrame for more
    // than NPC_SYNC_TIMEOUT frames.
    if (!bPlayer) {
        const int nAge = g_SyncAge(WorldFrame(), m_LastSyncFrame);
        if (nAge < 0) {
            m_LastSyncFrame = WorldFrame(); // the world frame went back: start counting again
        } else if (nAge > NPC_SYNC_TIMEOUT) {
            LeaveRegion();
            return;
        }
    }
    ++m_ActiveFrames;
    // The option must be at least 10 because RebuildShownPlayers divides it by 10 to get the
    // number of entries.
    if (GetCoreOption(CORE_OPTION_SHOWN_PLAYERS) > 9 && m_ActiveFrames > 0 && m_ActiveFrames % FRAMES_PER_SECOND == 0)
        RebuildShownPlayers();
    // While ProcessState holds the NPC, its AI, commands and action stand still, but the drawing
    // data below is still updated.
    const bool bHeld = m_ProcessState && ProcessState();
    if (!bHeld) {
        if (m_ProcessAI)
            NpcAI.Activate(m_Index);
        // Comes after the AI, so a command queued there can start in this frame, and before
        // ProcStatus, which then advances the new action.
        ProcCommand(bPlayer ? m_ProcessAI : 1);
        ProcStatus();
        if (m_DisguiseTemplate >= 0 && m_ShownDisguise < 0) {
            ResetNpcTypeName(0);
            m_ShownDisguise = m_DisguiseTemplate;
        } else if (m_ShownDisguise >= 0 && m_ShownDisguise != m_DisguiseTemplate) {
            ResetNpcTypeName(1);
            m_ShownDisguise = -1; // a new disguise follows next frame
        }
        if (bPlayer && m_StallName[0] && m_Doing != do_sit)
            ClientDoSit();
    }
    // Tested again because the steps above may have taken the NPC out of its region, as OnDeath
    // does through LeaveRegion.
    if (m_RegionIndex == -1)
        return;
    if (m_ShownDisguise >= 0)
        GetNpcCopyFromTemplate(m_DisguiseTemplate);
    int x = 0, y = 0;
    GetMpsPos(&x, &y);
    m_DataRes.SetAction(m_ClientAction);
    m_DataRes.SetArmor(m_ArmorType, m_MantleType, m_ArmorExtra);
    m_DataRes.SetHelm(m_HelmType, m_HelmExtra);
    m_DataRes.SetHorse(m_HorseType);
    m_DataRes.SetWeapon(m_WeaponType);
    m_DataRes.SetRideHorse(m_RideHorse);
    m_DataRes.SetState(m_Index, m_StateGraphics, &g_NpcResList);
    m_DataRes.SetPos(m_Index, x, y, m_Height, bPlayer ? 1 : 0);
    // Renewing the stamp here each frame keeps kinds 4 and 5 from running into the sync timeout.
    if (m_Kind == 4 || m_Kind == 5)
        m_LastSyncFrame = WorldFrame();
    if (bPlayer && m_StallName[0] && m_Doing != do_sit)
        ClientDoSit();
    if ((m_ChatLength || m_ChatTime) && IR_GetCurrentTime() - m_ChatTime > NPC_CHAT_LIFETIME) {
        m_ChatLength = 0;
        m_ChatTime = 0;
    }
}

// The index becomes -1 last, because the bounds test and the region lookup still need it. An NPC
// whose region cannot be looked up but whose node is still linked is unlinked here by hand.
void KNpc::LeaveRegion() {
    ReleaseCell();
    if (SubWorld && SubWorld->m_Region && m_RegionIndex >= 0 && m_RegionIndex < MAX_REGION) {
        SubWorld->m_Region[m_RegionIndex].RemoveNpc(m_Index, false);
    } else if (m_RegionNode.IsLinked()) {
        m_RegionNode.Remove();
        m_RegionNode.m_Ref = 0;
        RemoveRes();
    }
    m_RegionIndex = -1;
}

void KNpc::RebuildShownPlayers() {
    int nCount = GetCoreOption(CORE_OPTION_SHOWN_PLAYERS) / 10;
    if (nCount > NPC_SHOWN_PLAYERS)
        nCount = NPC_SHOWN_PLAYERS;
    // Cleared before the early return, so the list is empty when there is no own NPC to measure
    // from.
    for (KShownPlayer &e : g_ShownPlayers)
        e = KShownPlayer{0, 0};
    const int nMe = g_PlayerNpcIndex();
    if (!nMe || !Npc)
        return;
    for (int i = NpcSet.GetNextIdx(0); i > 0; i = NpcSet.GetNextIdx(i)) {
        if (i >= MAX_NPC)
            break;
        if (i == nMe || Npc[i].m_Kind != 1)
            continue;
        const int d = NpcSet.GetDistance(nMe, i);
        if (d < 1 || d > 799)
            continue;
        int nFree = -1, nFar = 0;
        // Takes the first free entry, or else finds the farthest one, which gives way to a nearer
        // player. With two entries and distances arriving as 300, 100, 200, the 300 is replaced.
        // The result is the nearest players, not sorted by distance.
        for (int k = 0; k < nCount; ++k) {
            if (g_ShownPlayers[k].nIndex == 0) {
                nFree = k;
                break;
            }
            if (g_ShownPlayers[k].nDistance > g_ShownPlayers[nFar].nDistance)
                nFar = k;
        }
        if (nFree >= 0)
            g_ShownPlayers[nFree] = KShownPlayer{i, d};
        else if (nCount > 0 && d < g_ShownPlayers[nFar].nDistance)
            g_ShownPlayers[nFar] = KShownPlayer{i, d};
    }
}

void KNpc::ProcStatus() {
    // Handled before the height is reset, because a jump keeps its height between frames. For
    // other actions m_Height starts at 0, and OnHurt then sets its own.
    if (m_Doing == do_jump) {
        OnJump();
        return;
    }
    m_Height = 0;
    switch (m_Doing) {
    case do_stand:
        OnStand();
        break;
    case do_walk:
        OnWalk();
        break;
    case do_run:
        OnRun();
        break;
    case do_magic:
    case do_attack:
        OnSkill();
        break;
    case do_sit:
        OnSit();
        break;
    case do_hurt:
        OnHurt();
        break;
    case do_death:
        OnDeath();
        break;
    case do_blurattack:
        OnBlurAttack();
        break;
    case do_blurmove:
        OnBlurMove();
        break;
    case do_runattack:
        OnRunAttack();
        break;
    case do_manyattack:
        OnManyAttack();
        break;
    case do_revive:
        OnRevive();
        break;
    case do_knockback:
        OnKnockBack();
        break;
    case do_drag:
        OnDrag();
        break;
    case do_rushattack:
        OnRushAttack();
        break;
    case do_runattackmany:
        OnRunAttackMany();
        break;
    default:
        break;
    }
}

// ---- stand, sit, hurt, death, revive, knock-back, drag

void KNpc::DoStand(bool bReport) {
    m_ActionFrames = m_StandFrames;
    m_DataRes.SetBlur(0, 3);
    m_ClientAction = StandAction(*this);
    m_DataRes.StopSound();
    // An NPC already standing gets a refreshed pose and frame count, but its frame counter runs on
    // and no position is sent.
    if (m_Doing == do_stand)
        return;
    FixPos();
    SetDoing(do_stand);
    m_CurrentFrame = 0;
    if (bReport && IsPlayer()) {
        int x = 0, y = 0;
        GetMpsPos(&x, &y);
        g_pNetClient->SendClientCmdRun(x, y);
    }
}

void KNpc::OnStand() {
    if (WaitForFrame())
        m_ClientAction = StandAction(*this);
}

void KNpc::DoSit(int nDir) {
    if (m_RegionIndex < 0 || m_Doing == do_sit)
        return;
    if (nDir == -1)
        nDir = m_Dir;
    m_ClientAction = cdo_sit;
    SetDoing(do_sit);
    m_Dir = nDir;
    m_ActionFrames = m_SitFrames;
    m_CurrentFrame = 0;
}

void KNpc::OnSit() {
    // Holds the last sitting frame: with ten frames WaitForFrame wraps the counter to 0, and it is
    // put back to 9 on each further call.
    if (WaitForFrame())
        m_CurrentFrame = m_ActionFrames > 0 ? m_ActionFrames - 1 : 0;
    FixPos();
}

// Toggles between sitting and standing, and tells the server about the change. Activate therefore
// calls it for a stall owner just while not sitting; otherwise the next call would make the owner
// stand up.
void KNpc::ClientDoSit() {
    // A pending jump or skill would be overwritten in the one-entry queue, so it takes precedence.
    if (m_Command == do_jump || m_Command == do_skill)
        return;
    if ((m_Doing >= do_jump && m_Doing <= do_attack) || (m_Doing >= do_hurt && m_Doing <= do_runattackmany))
        return;
    if (!CheckCanMove() || m_RandMoveFrames > 0)
        return;
    if (m_RideHorse) {
        SystemMessage("Lúc cưỡi ngựa không thể thiền tọa", 0, 0, 0);
        return;
    }
    if (m_Doing == do_sit) {
        SendCommand(do_stand);
        g_pNetClient->SendClientCmdSit(0);
    } else {
        SendCommand(do_sit, -1);
        g_pNetClient->SendClientCmdSit(1);
    }
    if (Player)
        Player[CLIENT_PLAYER_INDEX].StopAutoPath("User");
}

void KNpc::DoHurt(int nFrames, int nX, int nY) {
    if (m_RegionIndex < 0 || m_Doing == do_death || m_Doing == do_revive)
        return;
    m_CurrentFrame = 0;
    m_ActionFrames = nFrames;
    SetDoing(do_hurt);
    ClearProcessAI();
    m_HurtDestX = nX;
    m_HurtDestY = nY;
    m_ClientAction = cdo_hurt;
    // Remembers the height at the moment of the hit, from which OnHurt lowers the NPC to the
    // ground.
    m_HurtHeight = m_Height > 0 ? m_Height : 0;
}

void KNpc::OnHurt() {
    if (m_RegionIndex < 0)
        return;
    if (m_ActionFrames <= 0) {
        // A cycle of no frames ends at once, as WaitForFrame treats it.
        DoStand(true);
        SetProcessAI();
        return;
    }
    const int64_t n = m_ActionFrames, f = m_CurrentFrame;
    int x = 0, y = 0;
    GetMpsPos(&x, &y);
    // The fraction f / n applies to the distance still left, not to the original one. With n = 4
    // and 100 to go, the steps asked for are 0, 25, 37 and 28.
    const int nx = ClampInt(x + f * (int64_t(m_HurtDestX) - x) / n);
    const int ny = ClampInt(y + f * (int64_t(m_HurtDestY) - y) / n);
    // Falls evenly and reaches 0 in the last frame: from 40 with four frames the heights are 30,
    // 20, 10, 0.
    m_Height = ClampInt(int64_t(m_HurtHeight) * (n - f - 1) / n);
    MoveNpc(nx, ny);
    if (WaitForFrame()) {
        DoStand(true);
        SetProcessAI();
    }
}

void KNpc::DoDeath(int, int) {
    if (m_RegionIndex < 0 || m_Doing == do_death || m_Doing == do_revive)
        return;
    if (GetCoreOption(CORE_OPTION_ALL_DAMAGE) == 0 && m_Kind == 0)
        AddFlyChar(0, m_CurrentLife);
    SetDoing(do_death);
    ClearProcessAI();
    m_ProcessState = 0;
    ClearSkillState();
    ClearNormalState();
    m_DataRes.SetBlur(0, 3);
    // Drops the deferred skill, which SetProcessAI would otherwise try to cast once the NPC
    // recovers.
    m_DeferredSkill = m_DeferredX = m_DeferredY = 0;
    m_DeferredTarget = -1;
    m_ActionFrames = m_DeathFrames;
    m_CurrentFrame = 0;
    m_Height = 0;
    // The local player's NPC must not stay locked on a target that has died.
    const int nMe = g_PlayerNpcIndex();
    if (nMe && Npc && Npc[nMe].m_LockedNpc == m_Index)
        Npc[nMe].m_LockedNpc = 0;
    ++m_DeathCount;
}

void KNpc::OnDeath() {
    if (!WaitForFrame())
        return;
    // Kind 1 stays in its region and goes on to DoRevive. Other kinds leave a corpse object at
    // their position, which must be read before LeaveRegion, and are then taken out of NpcSet.
    if (m_Kind != 1) {
        int x = 0, y = 0;
        GetMpsPos(&x, &y);
        ObjSet.ClientAdd(0, m_CorpseIdx, 0, m_Dir, 0, x, y, KObjItemInfo{});
        const int nIndex = m_Index;
        LeaveRegion();
        NpcSet.Remove(nIndex);
    }
    SetProcessAI();
    DoRevive();
}

void KNpc::DoRevive() {
    if (m_RegionIndex < 0)
        return;
    m_DataRes.SetBlur(0, 3);
    if (m_Doing == do_revive)
        return;
    SetDoing(do_revive);
    ClearProcessAI();
    m_ProcessState = 0;
    ClearSkillState();
    ClearNormalState();
    // Clears the cooldowns of slots 1 to 49, so none carries over from before the death.
    for (int nSlot = 1; nSlot < 50; ++nSlot)
        m_SkillList.ClearCDTime(nSlot);
    if (IsPlayer())
        SystemMessage("Bạn đã bị trọng thương(3)", 2, 3, 255);
    m_ActionFrames = m_DeathFrames;
    m_ClientAction = cdo_death;
}

void KNpc::OnRevive() {
    // Freezes the pose on the last death frame. This state does not end by itself; a do_revive
    // command or a network command moves the NPC on.
    m_CurrentFrame = m_ActionFrames > 0 ? m_ActionFrames - 1 : 0;
}

void KNpc::DoKnockBack(int nFrames, int nX, int nY) {
    // Repeating the same action is ignored, so its frame count is not restarted, but a drag may
    // replace a knock-back and the reverse.
    if (m_RegionIndex < 0 || m_Doing == do_death || m_Doing == do_revive || m_Doing == do_knockback)
        return;
    FaceAwayFrom(nX, nY);
    StepDrag(do_knockback);
    m_ActionFrames = nFrames;
    m_DestX = nX;
    m_DestY = nY;
}

void KNpc::DoDrag(int nFrames, int nX, int nY) {
    if (m_RegionIndex < 0 || m_Doing == do_death || m_Doing == do_revive || m_Doing == do_drag)
        return;
    FaceAwayFrom(nX, nY);
    StepDrag(do_drag);
    m_ActionFrames = nFrames;
    m_DestX = nX;
    m_DestY = nY;
}

void KNpc::FaceAwayFrom(int nX, int nY) {
    int x = 0, y = 0;
    GetMpsPos(&x, &y);
    // At the destination itself the vector would be zero and have no direction, so the old facing
    // is kept.
    if (x != nX || y != nY)
        m_Dir = DirOf(int64_t(x) - nX, int64_t(y) - nY);
}

// Shared start of knock-back and drag; m_DestX/Y still hold the caller's point afterwards.
bool KNpc::StepDrag(int nDoing) {
    SetDoing(nDoing);
    ClearProcessAI();
    m_ClientAction = cdo_hurt;
    m_CurrentFrame = 0;
    m_DestSubWorld = m_SubWorldIndex;
    return true;
}

void KNpc::OnKnockBack() {
    if (m_RegionIndex < 0)
        return;
    // Dividing the remaining distance by the remaining frames makes the NPC arrive on the last
    // one: 100 units over four frames give steps of 25. The minimum of 1 prevents a division by
    // zero.
    int n = m_ActionFrames - m_CurrentFrame;
    if (n <= 0)
        n = 1;
    int x = 0, y = 0;
    GetMpsPos(&x, &y);
    // Server points may be anywhere: the step is bounded so the offset arithmetic stays in range.
    auto step = [n](int64_t d) {
        // The step is passed in units of 1/1024, which preserves fractions: 100 over four frames
        // becomes 25600.
        int64_t v = d * 1024 / n;
        const int64_t kMax = int64_t(1) << 30;
        return static_cast<int>(v > kMax ? kMax : (v < -kMax ? -kMax : v));
    };
    MovePos(step(int64_t(m_DestX) - x), step(int64_t(m_DestY) - y));
    if (WaitForFrame()) {
        DoStand(true);
        SetProcessAI();
    }
}

void KNpc::OnDrag() {
    OnKnockBack();
}

// ---- skill gates

int KNpc::CheckCanSkill() const {
    if (!m_ProcessAI)
        return 0;
    const int d = m_Doing;
    // These ranges depend on the numeric order of the do_ values; a new action placed inside one
    // of them blocks skills as well.
    if ((d >= do_skill && d <= do_attack) || (d >= do_blurattack && d <= do_manyattack) || d == do_rushattack ||
        d == do_runattackmany)
        return 0;
    // The value 3 in any state graphics slot forbids skills, whatever the current action is.
    for (uint16_t id : m_StateGraphics)
        if (id == 3)
            return 0;
    return 1;
}

void KNpc::SetProcessAI() {
    // Ends an unfinished run attack completely, so its blur, step and stored ids do not leak into
    // the next one.
    if (m_Doing == do_runattackmany || m_RunAttackCapacity) {
        m_DataRes.SetBlur(0, 3);
        m_SkillStep = 0;
        m_RunAttackCapacity = m_RunAttackCount = 0;
        std::memset(m_RunAttackIds, 0, sizeof(m_RunAttackIds));
    }
    // Must be set before CheckCanSkill is asked, since that returns 0 while the flag is clear.
    m_ProcessAI = 1;
    if (CheckCanSkill() && m_DeferredSkill > 0) {
        // The deferred skill gets one attempt and is forgotten afterwards even if it cannot be
        // activated or its point is not positive. If CheckCanSkill refuses, it stays stored for a
        // later call.
        if (SetActiveSkill(m_DeferredSkill) && m_DeferredX > 0 && m_DeferredY > 0) {
            const int nMe = g_PlayerNpcIndex();
            if (nMe && Npc)
                Npc[nMe].m_SkillList.UseSkill(m_DeferredX, m_DeferredY, m_DeferredTarget);
        }
        m_DeferredSkill = m_DeferredX = m_DeferredY = 0;
    }
}
