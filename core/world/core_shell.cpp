/*
 * Turns movement, skill and lock orders, lookups and the per-frame tick into work on the client
 * player, its NPC, the auto-play brain, the scene place and the network client. The methods keep
 * their results in those shared globals, so a lock or deferred skill left by one call is seen by
 * the next. Player orders give up quietly when the player or its NPC is absent, and many also
 * refuse during a trade. Skill and lock orders report a moving NPC's position through
 * SyncNpcCurPosForAction before they act. CoreGetShell runs the start-up before it hands out the
 * shell, so callers should obtain the shell there.
 */
#include "core/world/core_shell.h"

#include <cstring>

#include "base/steady_clock.h"
#include "core/npc/npc.h"
#include "core/npc/npc_set.h"
#include "core/player/auction_item.h"
#include "core/player/player.h"
#include "core/player/text_item.h"
#include "core/world/auto_play.h"
#include "core/world/client_callback.h"
#include "core/world/core_draw.h"
#include "core/world/core_init.h"
#include "core/world/game_world.h"
#include "core/world/net_client.h"
#include "core/world/obj.h"
#include "core/world/scene_place_if.h"
#include "core/world/sub_world.h"
#include "core/world/sub_world_set.h"
#include "core/world/ui_records.h"

KCoreShell g_CoreShell;

iCoreShell *CoreGetShell() {
    g_InitCore();
    return &g_CoreShell;
}

namespace {

enum {
    PERF_SECTION_SIMULATION = 10,
    PERF_SECTION_SCENE_TICK = 11,
};

// Slot 0 is refused, which lets 0 stand for "no NPC" in selections, locks and the result of MyNpc.
bool ValidNpc(int n) {
    return n >= 1 && n < MAX_NPC;
}
bool ValidObject(int n) {
    return n >= 1 && n < MAX_OBJECT;
}

// The client's own player, null before the pools exist.
KPlayer *Me() {
    return Player ? &Player[CLIENT_PLAYER_INDEX] : nullptr;
}

// The player's NPC slot 1..1023, or 0.
int MyNpc() {
    KPlayer *p = Me();
    return p && Npc && ValidNpc(p->m_nIndex) ? p->m_nIndex : 0;
}

// A missing player counts as trading. Callers that return on Trading() may therefore use Me()
// afterwards without a null check; keep that result if this test changes.
bool Trading() {
    KPlayer *p = Me();
    return !p || p->CheckTrading();
}

// Copies an NPC name into a 32-byte record field, always terminated.
void CopyName(char (&out)[32], const char (&name)[32]) {
    // At most 31 bytes are taken, so a name that fills all 32 bytes loses its last one and the
    // fill below still writes a terminator.
    size_t n = strnlen(name, sizeof(name) - 1);
    std::memcpy(out, name, n);
    std::memset(out + n, 0, sizeof(out) - n);
}

bool SameName(const char (&name)[32], const char *pName) {
    size_t n = std::strlen(pName);
    // The lengths must agree before the bytes are compared, so "Li" does not match "Lin". A
    // searched name of 32 characters or more can never match.
    return n < sizeof(name) && strnlen(name, sizeof(name)) == n && std::memcmp(name, pName, n) == 0;
}

bool ProfileOn() {
    return g_pGameWorld && g_pGameWorld->G1CoarseProfileEnabled();
}

void AddSample(int nSection, double dStartMs) {
    if (g_pGameWorld)
        g_pGameWorld->G1PerfAddSample(nSection, g_SteadyClockMs() - dStartMs);
}

} // namespace

// Runs the simulation first, then the scene tick. The profile switch is read again for the second
// section because a start time of 0 is stored when it is off, and a sample taken from that would
// measure the whole clock value.
int KCoreShell::Breathe() {
    bool bProfile = ProfileOn();
    double dStart = bProfile ? g_SteadyClockMs() : 0;
    g_SubWorldSet.MainLoop();
    if (bProfile)
        AddSample(PERF_SECTION_SIMULATION, dStart);
    bProfile = ProfileOn();
    dStart = bProfile ? g_SteadyClockMs() : 0;
    g_pScenePlace->Breathe();
    if (bProfile)
        AddSample(PERF_SECTION_SCENE_TICK, dStart);
    return 1;
}

int KCoreShell::GetProtocolSize(uint8_t byProtocol) {
    // Protocols 65..253 map to table entries 0..188. A smaller number wraps around in eight bits,
    // as 64 becomes 255, so the single upper check rejects both ends with -1.
    uint8_t i = static_cast<uint8_t>(byProtocol - 65);
    if (i > 188)
        return -1;
    return g_pNetClient->ProtocolSizeTable()[i];
}

void KCoreShell::NetMsgCallbackFunc(void *pMsgData) {
    if (pMsgData)
        g_pNetClient->ProcessNetMsg(static_cast<unsigned char *>(pMsgData));
}

// Mode 0 follows the player's run status, 1 walks and 2 runs. The automatic path is stopped even
// if there turns out to be no NPC to move.
void KCoreShell::Goto(int nDir, int nMode) {
    if (nDir < 0 || nDir > 63 || nMode < 0 || nMode > 2 || Trading())
        return;
    KPlayer *p = Me();
    p->StopAutoPath("Joystick");
    int n = MyNpc();
    if (!n)
        return;
    bool bRun = nMode == 2 || (nMode == 0 && p->m_RunStatus);
    int nSpeed = static_cast<int>(bRun ? Npc[n].m_CurrentRunSpeed : Npc[n].m_CurrentWalkSpeed);
    p->Walk(nDir, nSpeed);
    // Withdraws the report frame that SyncNpcCurPosForAction may have set.
    p->m_nPendingReportFrame = 0;
}

void KCoreShell::GotoWhere(int x, int y, unsigned int uMode) {
    if (Trading() || uMode > 2)
        return;
    Me()->StopAutoPath("User");
    int n = MyNpc();
    if (!n || !SubWorld)
        return;
    KNpc &npc = Npc[n];
    // A walk order ends a manual attack and releases a locked enemy; a lock on an NPC of another
    // relation stays.
    if (g_pAutoPlay->GetManualAttack()) {
        g_pAutoPlay->SetManualAttack(0);
        if (ValidNpc(npc.m_LockedNpc) && NpcSet.GetRelation(n, npc.m_LockedNpc) == relation_enemy)
            npc.m_LockedNpc = 0;
    }
    // The conversion writes map coordinates back into x and y, so it has to come before the walk
    // order that uses them.
    SubWorld[0].GetMpsByLocalPosition(x, y, 0);
    npc.ClientGotoPos(x, y, static_cast<int>(uMode));
    g_pAutoPlay->SetManualWalk(1);
}

// Halts the NPC where it is: its own position becomes the destination, with mode 3, which
// GotoWhere does not accept from callers, and then the stand command is both sent and processed
// locally.
void KCoreShell::SetNpcCurPos() {
    int n = MyNpc();
    if (!n)
        return;
    int x = 0, y = 0;
    Npc[n].GetMpsPos(&x, &y);
    Me()->StopAutoPath("Joystick");
    Npc[n].ClientGotoPos(x, y, 3);
    Npc[n].SendCommand(do_stand);
    Npc[n].ProcNetCommand(do_stand);
}

void KCoreShell::SyncNpcCurPosForAction() {
    int n = MyNpc();
    if (!n || !SubWorld)
        return;
    KNpc &npc = Npc[n];
    // Only a walking or running NPC has a position worth reporting, and none is sent while
    // random-move frames remain.
    if (npc.m_RandMoveFrames > 0 || (npc.m_Doing != do_walk && npc.m_Doing != do_run))
        return;
    int x = 0, y = 0;
    npc.GetMpsPos(&x, &y);
    if (npc.m_Doing == do_walk)
        g_pNetClient->SendClientCmdWalk(x, y);
    else
        g_pNetClient->SendClientCmdRun(x, y);
    npc.SetProcessAI();
    // Sets the report frame to the one after the current sub-world time.
    Me()->m_nPendingReportFrame = SubWorld[0].m_dwCurrentTime + 1;
}

// The search leaves its result in the player's m_nSelectedNpc, which is read back here. Without
// bSelect that field is then cleared, so a mere query also drops an earlier selection. On 0, nKind
// and the record are left untouched; pReturn may be null when just the kind is wanted.
int KCoreShell::FindSelectNPC(int x, int y, int nRelation, bool bSelect, void *pReturn, int &nKind) {
    KPlayer *p = Me();
    if (!p || !Npc)
        return 0;
    p->FindSelectNpc(x, y, nRelation);
    int nIdx = p->m_nSelectedNpc;
    if (!bSelect)
        p->m_nSelectedNpc = 0;
    if (!ValidNpc(nIdx))
        return 0;
    KNpc &npc = Npc[nIdx];
    if (auto *pItem = static_cast<KUiPlayerItem *>(pReturn)) {
        CopyName(pItem->Name, npc.m_Name);
        pItem->uId = npc.m_dwID;
        pItem->nIndex = nIdx;
        pItem->nData = npc.GetMenuState();
    }
    nKind = npc.m_Kind;
    return 1;
}

int KCoreShell::FindSelectObject(int x, int y, bool bSelect, int &nObjectIdx, int &nKind) {
    KPlayer *p = Me();
    if (!p || !Object)
        return 0;
    p->FindSelectObject(x, y);
    int nIdx = p->m_nSelectedObject;
    // As with NPCs, a query without bSelect leaves no object selected, not even an earlier one.
    if (!bSelect)
        p->m_nSelectedObject = 0;
    if (!ValidObject(nIdx))
        return 0;
    nObjectIdx = nIdx;
    nKind = Object[nIdx].m_nKind;
    return 1;
}

int KCoreShell::FindSpecialNPC(const char *pName, void *pReturn, int &nKind) {
    if (!pName || !pName[0] || !Npc)
        return 0;
    int nFound = 0;
    // The player's own NPC is tried first, so it wins over a lower slot of the same name and needs
    // no region. Other slots count when they have a region, and the lowest match is taken.
    int n = MyNpc();
    if (n && SameName(Npc[n].m_Name, pName))
        nFound = n;
    for (int i = 1; !nFound && i < MAX_NPC; ++i)
        if (Npc[i].m_RegionIndex >= 0 && SameName(Npc[i].m_Name, pName))
            nFound = i;
    if (!nFound)
        return 0;
    KNpc &npc = Npc[nFound];
    if (auto *pItem = static_cast<KUiPlayerItem *>(pReturn)) {
        CopyName(pItem->Name, npc.m_Name);
        pItem->uId = npc.m_dwID;
        pItem->nIndex = nFound;
        pItem->nData = npc.GetMenuState();
        pItem->nGroupValue = npc.m_GroupValue;
    }
    nKind = npc.m_Kind;
    return 1;
}

// Returns 1 only when an enemy was locked. A 0 does not mean that nothing happened: the skill may
// already have been made active or deferred.
int KCoreShell::LockSomeoneUseSkill(int nTarget, int nSkillId) {
    if (Trading())
        return 0;
    int n = MyNpc();
    if (!n)
        return 0;
    SyncNpcCurPosForAction();
    if (nTarget == n)
        return 0;
    KNpc &npc = Npc[n];
    npc.m_SelectedNpc = nTarget;
    if (npc.CheckCanSkill()) {
        npc.SetActiveSkill(nSkillId);
    } else {
        // While the NPC cannot use a skill, the wanted one is deferred. Repeating the active skill
        // on the brain's present target is dropped if nothing is deferred yet. With auto play off
        // the brain's target counts as 0.
        int nBrainTarget = g_pAutoPlay->IsActiving() ? g_pAutoPlay->GetTargetNpc() : 0;
        if (nTarget == nBrainTarget && nSkillId == npc.m_ActiveSkill && npc.m_DeferredSkill == 0)
            return 0;
        npc.m_DeferredSkill = nSkillId;
    }
    if (!ValidNpc(nTarget) || NpcSet.GetRelation(n, nTarget) != relation_enemy)
        return 0;
    // The brain's target and the lock are set to the same NPC; LockSomeoneAction compares the two
    // to know whether releasing the lock must also clear the target.
    g_pAutoPlay->SetTargetNpc(nTarget);
    npc.m_LockedNpc = nTarget;
    return 1;
}

int KCoreShell::LockSomeoneAction(int nTarget) {
    if (Trading())
        return 0;
    int n = MyNpc();
    if (!n)
        return 0;
    KNpc &npc = Npc[n];
    // The player's own NPC is accepted as a target only while saved task value 239 is not 0.
    if (nTarget == n && Me()->m_cTask.GetSaveVal(239) == 0)
        return 0;
    if (!ValidNpc(nTarget)) {
        // A skill's lock also made the NPC the brain's target: drop both, or the approach goes on
        // after the lock is gone. A target the brain picked itself stays.
        if (npc.m_LockedNpc > 0 && g_pAutoPlay->GetTargetNpc() == npc.m_LockedNpc)
            g_pAutoPlay->SetTargetNpc(0);
        npc.m_LockedNpc = 0;
        npc.m_FollowNpc = 0;
        return 1;
    }
    SyncNpcCurPosForAction();
    npc.m_SelectedNpc = nTarget;
    // An enemy becomes the selected NPC but is not locked here; enemy locks are made by
    // LockSomeoneUseSkill.
    if (NpcSet.GetRelation(n, nTarget) == relation_enemy)
        return 0;
    npc.m_LockedNpc = nTarget;
    return 1;
}

int KCoreShell::LockObjectAction(int nObjectIdx) {
    if (Trading())
        return 0;
    int n = MyNpc();
    if (!n)
        return 0;
    // Zero or a negative index releases the lock and succeeds, whereas an index past the pool
    // fails and keeps the present lock.
    if (nObjectIdx <= 0) {
        Npc[n].m_LockedObject = 0;
        return 1;
    }
    if (!ValidObject(nObjectIdx))
        return 0;
    SyncNpcCurPosForAction();
    Npc[n].m_LockedObject = nObjectIdx;
    g_pAutoPlay->SetCurObject(nObjectIdx);
    return 1;
}

void KCoreShell::SetRepresentAreaSize(int nWidth, int nHeight) {
    g_pScenePlace->RepresentShellReset();
    g_pScenePlace->SetRepresentAreaSize(nWidth, nHeight);
    // The paint hooks' visibility test reads the same view: left unset, only what stands within
    // 160 units of the focus would be drawn.
    g_SetVisibleSize(static_cast<float>(nWidth), static_cast<float>(nHeight));
}

int KCoreShell::SetCallDataChangedNofify(IClientCallback *pNotifyFunc) {
    l_pDataChangedNotifyFunc = pNotifyFunc;
    return 1;
}

void KCoreShell::SendNewDataToServer(void *pData, int nLength) {
    // The sign is tested before the cast, since a length of -1 would turn into a huge unsigned
    // one.
    if (pData && nLength > 0)
        g_pNetClient->SendPackToServer(pData, static_cast<unsigned long>(nLength));
}

int KCoreShell::UseSkill(int x, int y, int nSkillId, int nTarget) {
    int n = MyNpc();
    if (!n)
        return 0;
    SyncNpcCurPosForAction();
    KNpc &npc = Npc[n];
    if (!npc.CheckCanSkill()) {
        // A cast that cannot start now is kept whole, with its point and target, and 0 is
        // returned. A request for the skill that is already active is not kept.
        if (nSkillId != npc.m_ActiveSkill) {
            npc.m_DeferredSkill = nSkillId;
            npc.m_DeferredX = x;
            npc.m_DeferredY = y;
            npc.m_DeferredTarget = nTarget;
        }
        return 0;
    }
    if (!npc.SetActiveSkill(nSkillId))
        return 0;
    npc.m_SkillList.UseSkill(x, y, nTarget);
    return 1;
}

void KCoreShell::__ApplyInviteTeam(int nNpcIndex) {
    if (Trading() || !Npc || !ValidNpc(nNpcIndex))
        return;
    // The invitation is addressed by the NPC's m_dwID, not by its local slot.
    Me()->TeamInviteAdd(Npc[nNpcIndex].m_dwID);
}

void KCoreShell::__ApplyAddTeam(int nNpcIndex) {
    if (!Trading())
        Me()->ApplyAddTeam(nNpcIndex);
}

void KCoreShell::TradeApplyStart(int nNpcIndex, int nFlag) {
    if (!Trading())
        Me()->TradeApplyStart(nNpcIndex, nFlag);
}

int KCoreShell::GetTradeState() {
    KPlayer *p = Me();
    // Unlike Trading(), a missing player gives 0 here.
    return p && p->CheckTrading() ? 1 : 0;
}

int KCoreShell::GetNPCRelation(int nNpcIndex) {
    int n = MyNpc();
    if (!n || !ValidNpc(nNpcIndex))
        return 0;
    return NpcSet.GetRelation(n, nNpcIndex);
}

int KCoreShell::GetOwnValue(int nKind) {
    // Saved task numbers by kind: kind 3 reads task value 241. Entry 0 is a filler, as kind 0 is
    // answered from the item list's money.
    static const int s_nTasks[8] = {0, 165, 166, 241, 240, 252, 245, 247};
    KPlayer *p = Me();
    if (!p || nKind < 0 || nKind > 7)
        return 0;
    if (nKind == 0)
        return p->m_ItemList.GetEquipmentMoney();
    return p->m_cTask.GetSaveVal(s_nTasks[nKind]);
}

int KCoreShell::ThrowAwayItem(int nIndex) {
    KPlayer *p = Me();
    return p ? p->ThrowAwayItem(nIndex) : 0;
}

void KCoreShell::MoveItem(int a, int b, int c, int d, int e) {
    // The move is only requested from the server; the local item list is not changed here.
    if (!Trading())
        g_pNetClient->SendClientCmdMoveItem(a, b, c, d, e);
}

int KCoreShell::ChatSpecialPlayer(void *pPlayer, const char *pMsg, unsigned short nLength) {
    auto *pItem = static_cast<KUiPlayerItem *>(pPlayer);
    // The unsigned cast lets one comparison reject negative indices as well as those past the
    // pool.
    if (!pItem || !Npc || static_cast<unsigned int>(pItem->nIndex) >= MAX_NPC)
        return 0;
    KNpc &npc = Npc[pItem->nIndex];
    // The slot may hold another NPC since the record was filled, so the text is set only if the id
    // still matches.
    if (npc.m_dwID != pItem->uId)
        return 0;
    npc.SetChatInfo(pMsg, nLength);
    return 1;
}

void KCoreShell::SendAuctionSearch(int nKind, const char *pText) {
    g_cAuctionItem.SearchRequest(nKind, pText);
}

void KCoreShell::SendAuctionAction(void *pRecord, int nAction) {
    g_cAuctionItem.ActionRequest(pRecord, nAction);
}

int KCoreShell::GetTaskValue(int nId) {
    KPlayer *p = Me();
    return p ? p->m_cTask.GetSaveVal(nId) : 0;
}

void KCoreShell::DrawCustom(int a, int b, int c, int d, int e) {
    int n = MyNpc();
    if (n)
        Npc[n].m_DataRes.DrawCustom(a, Npc[n].m_TemplateIndex, b, c, d, e);
}

const char *KCoreShell::GetTextItemCurrency() {
    return g_cTextItem.m_szCurrency;
}
