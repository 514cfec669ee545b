/*
 * Keeps the NPC pool's bookkeeping. Two index lists split the slots into free and used: Add moves
 * an index to the used list, Remove moves it back, and the searches here walk the used list
 * through GetNextIdx. Init must run first, since it fills the free list that Add draws from.
 * Relations start from a table built once per kind and camp pair, which GetRelation then adjusts
 * with duel, team, side and fight state. CheckBalance runs each frame and uses frame stamps to
 * drop stale NPCs and old requests, while InsertNpcToRegion relinks waiting NPCs once their region
 * has a window slot.
 */
#include "core/npc/npc_set.h"

#include <cstdlib>

#include "base/ini_file.h"
#include "base/str_base.h"
#include "core/npc/npc.h"
#include "core/player/player.h"
#include "core/player/team.h"
#include "core/world/region.h"
#include "core/world/stand_in.h"
#include "core/world/sub_world.h"
#include "core/world/ui_records.h"

KNpcSet NpcSet;

namespace {

// Index 0 is refused because the lists and searches use 0 for "no NPC". The pool pointer is tested
// too, so a true result means Npc[n] can be read.
bool ValidIndex(int n) {
    return Npc && n > 0 && n < MAX_NPC;
}

unsigned int WorldFrame() {
    return SubWorld ? SubWorld[0].m_dwCurrentTime : 0;
}

// The window region of a slot of sub world 0 (the client's one), null outside the window.
KRegion *RegionAt(int nSubWorld, int nSlot) {
    if (!SubWorld || nSubWorld != 0 || !SubWorld[0].m_Region || nSlot < 0 || nSlot >= MAX_REGION)
        return nullptr;
    return &SubWorld[0].m_Region[nSlot];
}

// Cells of the region's size that the NPC cell map can hold.
bool CellInRegion(const KRegion &r, int x, int y) {
    // Both limits matter: the region's own size may differ from the fixed size of the cell map.
    // Add and DropNpc share this test, so a cell that was not counted on entry is not uncounted on
    // exit.
    return x >= 0 && y >= 0 && x < r.m_nWidth && y < r.m_nHeight && x < REGION_CELLS_X_MAX && y < REGION_CELLS_Y_MAX;
}

} // namespace

// The tests run from strongest to weakest, so their order decides the result. Kind 3 gives dialog
// even in camp 6 or 7. Camps 0 and 5 are enemies, but camp 0 with camp 3 gives ally because the
// next test catches it. Two NPCs of kind 1 both in camp 4 are enemies although their camps are
// equal; only pairs that reach the last line are judged by equal camps.
uint8_t KNpcSet::GenOneRelation(int nKindA, int nKindB, int nCampA, int nCampB) {
    if (nKindA == 3 || nKindB == 3)
        return relation_dialog;
    auto passive = [](int k) { return k == 2 || k == 4 || k == 5; };
    if (passive(nKindA) || passive(nKindB) || nCampA == 6 || nCampA == 7 || nCampB == 6 || nCampB == 7)
        return relation_none;
    if ((nCampA == 0 && nCampB == 5) || (nCampA == 5 && nCampB == 0))
        return relation_enemy;
    if (nCampA == 0 || nCampB == 0)
        return relation_ally;
    if (nKindA == 1 && nKindB == 1 && (nCampA == 4 || nCampB == 4))
        return relation_enemy;
    return nCampA == nCampB ? relation_ally : relation_enemy;
}

void KNpcSet::LoadPlayerBaseValues() {
    // The defaults are written before the file is opened, so a failed load still leaves usable
    // values. The same numbers are passed again as the fallback for each key; change both places
    // together.
    m_nPlayerStandFrame[0] = m_nPlayerStandFrame[1] = 15;
    m_nPlayerWalkFrame[0] = m_nPlayerWalkFrame[1] = 15;
    m_nPlayerRunFrame[0] = m_nPlayerRunFrame[1] = 15;
    m_nPlayerWalkSpeed = 5;
    m_nPlayerRunSpeed = 10;
    m_nPlayerAttackFrame = 20;
    m_nPlayerHurtFrame = 12;
    KIniFile ini;
    if (!ini.Load("\\settings\\npc\\player\\BaseValue.ini"))
        return;
    const char *sex[2] = {"Male", "Female"};
    for (int i = 0; i < 2; ++i) {
        ini.GetInteger(sex[i], "StandFrame", 15, &m_nPlayerStandFrame[i]);
        ini.GetInteger(sex[i], "WalkFrame", 15, &m_nPlayerWalkFrame[i]);
        ini.GetInteger(sex[i], "RunFrame", 15, &m_nPlayerRunFrame[i]);
    }
    ini.GetInteger("Common", "WalkSpeed", 5, &m_nPlayerWalkSpeed);
    ini.GetInteger("Common", "RunSpeed", 10, &m_nPlayerRunSpeed);
    ini.GetInteger("Common", "AttackFrame", 20, &m_nPlayerAttackFrame);
    ini.GetInteger("Common", "HurtFrame", 12, &m_nPlayerHurtFrame);
}

void KNpcSet::GenRelationTable() {
    for (int a = 0; a < NPC_SET_KINDS; ++a)
        for (int b = 0; b < NPC_SET_KINDS; ++b)
            for (int ca = 0; ca < NPC_SET_CAMPS; ++ca)
                for (int cb = 0; cb < NPC_SET_CAMPS; ++cb)
                    m_RelationTable[a][b][ca][cb] = GenOneRelation(a, b, ca, cb);
}

int KNpcSet::Init() {
    GenRelationTable();
    LoadPlayerBaseValues();
    ClearPool();
    return 1;
}

void KNpcSet::ClearPool() {
    // Both lists are sized anew before the refill, so nothing from an earlier pool stays in them.
    // Index 0 is left out, which lets 0 mean "none" in FindFree, SearchID and GetNextIdx.
    m_FreeIdx.Init(MAX_NPC);
    m_UseIdx.Init(MAX_NPC);
    // Inserted downwards so the first index handed out is 1.
    for (int i = MAX_NPC - 1; i >= 1; --i) {
        m_FreeIdx.Insert(i);
        if (Npc)
            Npc[i].m_Index = i;
    }
    m_nItemDescMode = -1;
    m_nShowFlags = 7;
    for (KNpcRequest &r : m_Requests)
        r = KNpcRequest{0, 0};
    m_FreeRequest.Init(MAX_NPC_REQUEST);
    m_UseRequest.Init(MAX_NPC_REQUEST);
    for (int i = MAX_NPC_REQUEST - 1; i >= 1; --i)
        m_FreeRequest.Insert(i);
}

// ---- the pool

int KNpcSet::Add(int nTemplateLevel, int nSubWorld, int nRegion, int nMapX, int nMapY, int nOffX, int nOffY) {
    // FindFree only looks at the head of the free list; the index is not taken until the two list
    // calls further down. A return of 0 here leaves the pool as it was.
    const int i = FindFree();
    if (!i || !Npc)
        return 0;
    KNpc &n = Npc[i];
    n.m_ClientIdPair[0] = 0;
    n.m_ClientIdPair[1] = 0xFFFFFFFFu;
    // The slot is reset before its new values are written. The fields below come after this call
    // so that the reset cannot undo them.
    n.Remove();
    n.m_TeamServerID = -1;
    n.m_FeudTargetID = 0;
    n.m_SideNo = -1;
    n.m_SyncHighNibble = -1;
    n.m_SyncFlag3 = 0;
    n.m_Index = i;
    n.m_SkillList.m_nNpcIndex = i;
    // The template sits in the high 16 bits and the level in the low 16. For template 5 at level
    // 20 the caller passes 5 * 65536 + 20 = 327700, which splits back into 5 and 20.
    n.Load(nTemplateLevel >> 16, nTemplateLevel & 0xFFFF);

    KRegion *r = RegionAt(nSubWorld, nRegion);
    n.m_SubWorldIndex = nSubWorld;
    n.m_RegionIndex = r ? nRegion : -1; // a slot outside the window indexes nothing
    n.m_MapX = nMapX;
    n.m_MapY = nMapY;
    n.m_OffX = nOffX;
    n.m_OffY = nOffY;
    if (r) {
        // The id is stored beside the slot because a slot can hold another region later.
        // InsertNpcToRegion compares ids, not slots, when it looks for NPCs to link.
        n.m_RegionId = r->m_RegionID;
        SubWorld[0].NewMap2Mps(nRegion, nMapX, nMapY, nOffX, nOffY, &n.m_OriginX, &n.m_OriginY);
    }
    m_FreeIdx.Remove(i);
    m_UseIdx.Insert(i);
    if (r) {
        // The NPC joins the region's list even if its cell lies outside the cell map; only the
        // cell count is skipped then.
        r->AddNpc(i);
        if (CellInRegion(*r, nMapX, nMapY))
            r->AddNpcRef(nMapX, nMapY);
        n.m_RegionId = r->m_RegionID;
    }
    return i;
}

int KNpcSet::Add(int nTemplateLevel, int nSubWorld, int nMpsX, int nMpsY, int bBarrier) {
    // Turns a map point into window slot, cell and fine offset, then hands over to the other Add.
    // A point outside the window is refused here, whereas the other Add accepts a bad slot and
    // stores region index -1.
    if (nSubWorld != 0 || !SubWorld)
        return 0;
    int nSlot = -1, cx = 0, cy = 0, fx = 0, fy = 0;
    SubWorld[0].Mps2Map(nMpsX, nMpsY, &nSlot, &cx, &cy, &fx, &fy);
    KRegion *r = RegionAt(0, nSlot);
    if (!r)
        return 0;
    // With bBarrier set, any nonzero barrier value at the exact point refuses the NPC before a
    // slot is taken.
    if (bBarrier && r->GetBarrierMin(cx, cy, fx, fy, 1) != 0)
        return 0;
    return Add(nTemplateLevel, 0, nSlot, cx, cy, fx, fy);
}

bool KNpcSet::TakeIndex(int n) {
    // The membership test keeps an index from entering the used list twice: a second call with the
    // same n returns false.
    if (!ValidIndex(n) || !m_FreeIdx.GetSize() || !m_FreeIdx.IsMember(n))
        return false;
    m_FreeIdx.Remove(n);
    m_UseIdx.Insert(n);
    return true;
}

void KNpcSet::Remove(int nIndex) {
    if (!ValidIndex(nIndex))
        return;
    // The NPC is cleared whether or not its index is in use. The region list is not touched here,
    // which is why DropNpc unlinks first.
    Npc[nIndex].ClearNpcState();
    Npc[nIndex].m_SkillList.Clear();
    Npc[nIndex].Remove();
    // Only an index found in the used list goes back to the free list, so removing the same slot
    // twice does not insert it twice.
    if (m_UseIdx.GetSize() && m_UseIdx.IsMember(nIndex)) {
        m_UseIdx.Remove(nIndex);
        m_FreeIdx.Insert(nIndex);
    }
}

void KNpcSet::RemoveAll() {
    g_StandInCall(0, "KNpcSet::RemoveAll");
    if (!m_UseIdx.GetSize() || !Npc)
        return;
    for (int i = m_UseIdx.GetNext(0); i > 0;) {
        // The successor is read before Remove takes i off the used list; afterwards i no longer
        // leads to the rest of it.
        const int nNext = m_UseIdx.GetNext(i);
        Remove(i);
        i = nNext;
    }
}

int KNpcSet::SearchID(unsigned int dwId) const {
    if (dwId == 0) // marks a record without a server NPC
        return 0;
    for (int i = GetNextIdx(0); i > 0; i = GetNextIdx(i))
        if (Npc[i].m_dwID == dwId)
            return i;
    return 0;
}

// Passing 0 starts the walk. An index that is no longer in use returns 0 and so ends it, which
// means a loop that frees its current index must fetch the next one beforehand.
int KNpcSet::GetNextIdx(int n) const {
    if (!Npc || n < 0 || n >= MAX_NPC || !m_UseIdx.GetSize())
        return 0;
    if (n > 0 && !m_UseIdx.IsMember(n))
        return 0;
    const int nNext = m_UseIdx.GetNext(n);
    return nNext > 0 && nNext < MAX_NPC ? nNext : 0;
}

// ---- relations

int KNpcSet::GetRelation(int a, int b) const {
    if (!ValidIndex(a) || !ValidIndex(b))
        return relation_none;
    // Tested before the state checks below, so even a dying NPC still sees itself as self.
    if (a == b)
        return relation_self;
    const KNpc &A = Npc[a], &B = Npc[b];
    const int ca = A.m_CurrentCamp, cb = B.m_CurrentCamp;
    // Kinds and camps index the relation table further down, so values past its bounds must leave
    // here.
    if (A.m_ClientOnly || B.m_ClientOnly || A.m_Kind >= NPC_SET_KINDS || B.m_Kind >= NPC_SET_KINDS || ca < 0 ||
        cb < 0 || ca >= NPC_SET_CAMPS || cb >= NPC_SET_CAMPS)
        return relation_none;
    // Camp 7 is tested again although the table covers it: here it also overrides dialog, the duel
    // rules and the team rule.
    if (A.m_Doing == do_death || A.m_Doing == do_revive || B.m_Doing == do_death || B.m_Doing == do_revive || ca == 7 ||
        cb == 7)
        return relation_none;

    // The client player's NPC (g_PlayerNpcIndex), read here: this runs for every pair, every frame.
    const int nMe = Player ? Player[CLIENT_PLAYER_INDEX].m_nIndex : 0;
    const bool bMeA = nMe == a, bMeB = nMe == b;
    if (bMeA || bMeB) {
        // If the pair includes the client player, its own PK record decides duels. An exercise
        // partner is an enemy at once, an enmity partner only in state 2. The m_FeudTargetID
        // fields are consulted only for pairs without the client player, where a match in either
        // direction is enough.
        const KPlayerPK &pk = Player[CLIENT_PLAYER_INDEX].m_cPK;
        const uint32_t dwOther = bMeA ? B.m_dwID : A.m_dwID;
        if ((pk.m_dwExerciseID && dwOther == pk.m_dwExerciseID) ||
            (pk.m_nEnmityState == 2 && pk.m_dwEnmityID && dwOther == pk.m_dwEnmityID))
            return relation_enemy;
    } else if ((A.m_FeudTargetID && A.m_FeudTargetID == B.m_dwID) ||
               (B.m_FeudTargetID && B.m_FeudTargetID == A.m_dwID)) {
        return relation_enemy;
    }
    // This comes after the duel rules, so two team mates in a duel are still enemies. A negative
    // id means no team; without that test, two NPCs holding -1 would count as one team.
    if (A.m_TeamServerID >= 0 && A.m_TeamServerID == B.m_TeamServerID)
        return relation_ally;

    const int r = m_RelationTable[A.m_Kind][B.m_Kind][ca][cb];
    // Sides 1 and 2 cannot talk and get none. If either side is -1, the sides are not compared and
    // dialog stays.
    if (r == relation_dialog)
        return A.m_SideNo >= 0 && B.m_SideNo >= 0 && A.m_SideNo != B.m_SideNo ? relation_none : relation_dialog;

    const bool bFightA = A.m_FightMode != 0, bFightB = B.m_FightMode != 0;
    const int bothFight = bFightA && bFightB ? relation_enemy : relation_none;
    const int pA = A.m_PKState, pB = B.m_PKState;
    const bool bPlayerSide = bMeA || bMeB;
    const KNpc &other = bMeA ? B : A;
    if (r == relation_enemy) {
        // Holds when either PK state is 2 or 3, or when both are nonzero. States 1 and 1 pass, 0
        // and 2 pass, 1 and 0 do not. Passing is still not enough: the result is enemy only if
        // both NPCs are in fight mode.
        const int pkTest =
            (pA == 2 || pA == 3 || (pB != 0 && (pA != 0 || pB == 2 || pB == 3))) ? bothFight : relation_none;
        if (bPlayerSide) {
            if (other.m_Kind == 1)
                return pkTest;
            if (other.m_Kind != 0)
                return relation_enemy;
            // Against an NPC of kind 0 only the client player's own fight mode counts; the other's
            // is ignored.
            return (bMeA ? bFightA : bFightB) ? relation_enemy : relation_none;
        }
        if (A.m_Kind == 1) {
            if (B.m_Kind == 1)
                return pkTest;
            if (B.m_Kind != 0)
                return relation_enemy;
            return bFightA ? relation_enemy : relation_none;
        }
        if (A.m_Kind == 0 && B.m_Kind == 1)
            return bFightB ? relation_enemy : relation_none;
        return relation_enemy;
    }
    if (r != relation_ally)
        return r;

    // A table result of ally with unequal camps comes from a camp 0 NPC, so the side and PK rules
    // below apply only within one camp.
    if (ca != cb)
        return relation_ally;
    // Camp 8 is divided by m_SideNo. NPCs on different sides can be enemies despite the shared
    // camp, but a side of -1 on either one skips this block.
    if (ca == 8 && A.m_SideNo >= 0 && B.m_SideNo >= 0 && A.m_SideNo != B.m_SideNo) {
        if (bPlayerSide) {
            if (other.m_Kind != 1)
                return relation_enemy;
            return ((pA != 0 && (pB != 0 || pA == 2)) || pB == 3) ? bothFight : relation_none;
        }
        if (A.m_Kind == 1 && B.m_Kind == 1)
            return (pA != 0 || pB == 2 || pB == 3) ? bothFight : relation_none;
        if (A.m_Kind == 1)
            return bFightA ? relation_enemy : relation_none;
        if (B.m_Kind == 1)
            return bFightB ? relation_enemy : relation_none;
        return relation_enemy;
    }
    // PK state 3 on either NPC splits a camp by m_TongId while both are in fight mode: ids 12 and
    // 15 are enemies, 12 and 12 stay allies. If one of them is out of fight mode, both remain
    // allies.
    if ((pA == 3 || pB == 3) && bFightA && bFightB)
        return A.m_TongId == B.m_TongId ? relation_ally : relation_enemy;
    return relation_ally;
}

// ---- distances and picking

uint32_t KNpcSet::GetDistanceSquare(int a, int b) const {
    if (!ValidIndex(a) || !ValidIndex(b) || Npc[a].m_SubWorldIndex != Npc[b].m_SubWorldIndex)
        return 0xFFFFFFFFu;
    const KNpc &A = Npc[a], &B = Npc[b];
    int64_t dx = 0, dy = 0;
    // Within one region, cells and offsets are enough and no map positions are computed. With
    // cells 32 units wide, cells 7 and 5 and offsets 2048 and 1024 give 1024 >> 10 = 1 plus 2 *
    // 32, so dx is 65.
    if (A.m_RegionIndex >= 0 && A.m_RegionIndex == B.m_RegionIndex && SubWorld) {
        const KSubWorld &w = SubWorld[0]; // the client keeps one sub world
        // Fine offsets are 1/1024 map unit; shift the difference (arithmetic), then add the cells.
        dx = ((int64_t(A.m_OffX) - B.m_OffX) >> 10) + (int64_t(A.m_MapX) - B.m_MapX) * w.m_nCellWidth;
        dy = ((int64_t(A.m_OffY) - B.m_OffY) >> 10) + (int64_t(A.m_MapY) - B.m_MapY) * w.m_nCellHeight;
    } else {
        int ax = 0, ay = 0, bx = 0, by = 0;
        A.GetMpsPos(&ax, &ay);
        B.GetMpsPos(&bx, &by);
        dx = int64_t(ax) - bx;
        dy = int64_t(ay) - by;
    }
    // The sum is formed in 64 bits and capped at 0xFFFFFFFE, so a very distant pair still counts
    // as comparable.
    const uint64_t d = uint64_t(dx * dx) + uint64_t(dy * dy);
    // 0xFFFFFFFF keeps meaning "not comparable".
    return d > 0xFFFFFFFEull ? 0xFFFFFFFEu : uint32_t(d);
}

int KNpcSet::GetDistance(int a, int b) const {
    const uint32_t d2 = GetDistanceSquare(a, b);
    if (d2 == 0xFFFFFFFFu)
        return -1;
    // Integer square root by Newton steps, rounding down.
    uint64_t x = d2, y = (x + 1) / 2;
    // For d2 = 10, x goes 10, 5, 3 and the next y is 3 again, so the loop ends with 3. For d2 = 0
    // both values start at 0 and the body, with its division by x, is never entered.
    while (y < x) {
        x = y;
        y = (x + d2 / x) / 2;
    }
    return int(x);
}

int KNpcSet::SearchNpcAt(int nX, int nY, int nMask, int nRange) const {
    if (!SubWorld || !Npc)
        return 0;
    int x0 = nX, y0 = nY, x1 = nX, y1 = nY;
    // One screen point is projected twice, at heights 0 and 120, because the tap may hit any part
    // of a standing figure.
    SubWorld[0].GetMpsByLocalPosition(x0, y0, 0);
    SubWorld[0].GetMpsByLocalPosition(x1, y1, 120);
    const int nMe = g_PlayerNpcIndex();
    // The range is the first "best" and the comparison is strict: an NPC exactly nRange away is
    // not picked, and a range of 0 finds nothing. On equal errors the one met first in the used
    // list wins.
    int64_t nBest = nRange;
    int nFound = 0;
    for (int i = GetNextIdx(0); i > 0; i = GetNextIdx(i)) {
        const KNpc &n = Npc[i];
        if (n.m_RegionIndex < 0 || (i == nMe && !(nMask & relation_self)) || n.m_ClientOnly || n.m_Kind == 2)
            continue;
        // Without an own NPC, nMe is 0 and GetRelation returns relation_none, so only a mask
        // containing that bit can match.
        if (!(GetRelation(nMe, i) & nMask))
            continue;
        int mx = 0, my = 0;
        n.GetMpsPos(&mx, &my);
        // Keeps NPCs whose map y lies from y0 to y0 + 120. For y0 = 500, an NPC at 620 is still
        // considered and one at 499 or 621 is not.
        if (my - 120 > y0 || y0 > my)
            continue;
        // The tap's line through heights 0 and 120, at the NPC's height; level when y0 = y1.
        int64_t nAt = x0;
        if (y0 != y1)
            nAt += (int64_t(y0) - my) * (int64_t(x0) - x1) / (int64_t(y0) - y1);
        const int64_t nErr = nAt > mx ? nAt - mx : mx - nAt;
        if (nErr < nBest) {
            nBest = nErr;
            nFound = i;
        }
    }
    return nFound;
}

// ---- around the player

namespace {

void FillPlayerItem(KUiPlayerItem &e, int i) {
    // The whole entry is zeroed first, so fields a caller does not set later, such as nData for
    // team invites, read as 0.
    e = KUiPlayerItem{};
    g_StrCpyLen(e.Name, Npc[i].m_Name, sizeof(e.Name) - 1);
    e.Name[sizeof(e.Name) - 1] = 0;
    e.uId = Npc[i].m_dwID;
    e.nIndex = i;
}

bool InOwnTeamRecord(uint32_t dwId) {
    const KTeam &t = g_Team[0];
    // Negative values mark empty places in the record. They are tested before the cast to
    // unsigned, which would otherwise turn them into large ids.
    if (t.m_nCaptain >= 0 && uint32_t(t.m_nCaptain) == dwId)
        return true;
    for (int m : t.m_nMember)
        if (m >= 0 && uint32_t(m) == dwId)
            return true;
    return false;
}

} // namespace

int KNpcSet::GetAroundPlayer(KUiPlayerItem *pItems, int nMax) const {
    if (nMax > 0 && !pItems)
        return 0;
    const int nMe = g_PlayerNpcIndex();
    int nCount = 0;
    for (int i = GetNextIdx(0); i > 0; i = GetNextIdx(i)) {
        if (Npc[i].m_Kind != 1 || i == nMe || Npc[i].m_RegionIndex < 0)
            continue;
        // With nMax of 0 or less nothing is written and the loop counts all matching players, so a
        // caller can ask for the size first. Otherwise the walk stops once the array is full.
        if (nMax > 0) {
            if (nCount >= nMax)
                break;
            FillPlayerItem(pItems[nCount], i);
            pItems[nCount].nData = Npc[i].GetMenuState();
        }
        ++nCount;
    }
    return nCount;
}

int KNpcSet::GetAroundPlayerForTeamInvite(KUiPlayerItem *pItems, int nMax) const {
    if (nMax < 0 || (!pItems && nMax != 0))
        return 0;
    const int nMe = g_PlayerNpcIndex();
    const bool bOwnCampZero = nMe && Npc[nMe].m_Camp == 0;
    int nCount = 0;
    for (int i = GetNextIdx(0); i > 0; i = GetNextIdx(i)) {
        const KNpc &n = Npc[i];
        if (n.m_Kind != 1 || i == nMe || n.m_RegionIndex < 0 || n.m_SyncFlag3 != 0)
            continue;
        // If the own NPC is in camp 0, a player of another camp is listed only when its
        // m_SyncHighNibble is not negative.
        if ((n.m_SyncHighNibble < 0 || !ValidIndex(i)) && n.m_Camp != 0 && bOwnCampZero)
            continue;
        if (InOwnTeamRecord(n.m_dwID))
            continue;
        if (nMax > 0) {
            if (nCount >= nMax)
                break;
            FillPlayerItem(pItems[nCount], i);
        }
        ++nCount;
    }
    return nCount;
}

int KNpcSet::GetSimBotTeamMembers(int nTeam, KUiPlayerItem *pItems, int nMax) const {
    if (nTeam < 0x5A100000 || nTeam > 0x5A1FFFFF)
        return 0;
    enum { SIM_TEAM_LIMIT = 5 };
    int nCount = 0;
    // The walk ends after five members whatever nMax is. A null pItems only counts; with an array,
    // nMax bounds it as well.
    for (int i = GetNextIdx(0); i > 0 && nCount < SIM_TEAM_LIMIT; i = GetNextIdx(i)) {
        const KNpc &n = Npc[i];
        if (n.m_Kind != 1 || n.m_SyncHighNibble < 0 || n.m_TeamServerID != nTeam || n.m_RegionIndex < 0 ||
            n.m_SyncFlag3 != 0)
            continue;
        if (pItems) {
            if (nCount >= nMax)
                break;
            FillPlayerItem(pItems[nCount], i);
            pItems[nCount].nData = 0x5342544D; // "MTBS" in memory
            pItems[nCount].nGroupValue = nTeam;
        }
        ++nCount;
    }
    return nCount;
}

int KNpcSet::GetAroundPlayerForCure(int nPercent) const {
    const int nMe = g_PlayerNpcIndex();
    if (!nMe)
        return 0;
    for (int i = GetNextIdx(0); i > 0; i = GetNextIdx(i)) {
        const KNpc &n = Npc[i];
        if (n.m_Kind != 1 || i == nMe || n.m_TeamServerID != Npc[nMe].m_TeamServerID || n.m_RegionIndex < 0 ||
            n.m_CurrentLifeMax <= 0)
            continue;
        if (GetRelation(nMe, i) != relation_ally)
            continue;
        // The percentage is rounded down and must be strictly below the limit. With nPercent = 30,
        // life 299 of 1000 gives 29 and is chosen, while 300 of 1000 gives 30 and is not. The
        // product is 64 bits wide so that large life values do not overflow.
        if (int64_t(n.m_CurrentLife) * 100 / n.m_CurrentLifeMax < nPercent)
            return i;
    }
    return 0;
}

// ---- the frame step and the region hook

void KNpcSet::DropNpc(int nIndex) {
    KNpc &n = Npc[nIndex];
    // Runs before Remove, while the NPC still holds its region and cell. The cell count goes down
    // only if the cell is marked, so an uncounted NPC does not lower it.
    if (KRegion *r = RegionAt(n.m_SubWorldIndex, n.m_RegionIndex)) {
        r->RemoveNpc(nIndex, false);
        if (CellInRegion(*r, n.m_MapX, n.m_MapY) && r->IsNpcCellSet(n.m_MapX, n.m_MapY))
            r->DecNpcRef(n.m_MapX, n.m_MapY);
    }
    Remove(nIndex);
}

void KNpcSet::CheckBalance() {
    // Reported so that the main loop's order can be watched.
    g_StandInCall(0, "KNpcSet::CheckBalance");
    if (m_UseIdx.GetSize() && Npc) {
        const unsigned int dwNow = WorldFrame();
        const int nMe = g_PlayerNpcIndex();
        for (int i = m_UseIdx.GetNext(0); i > 0;) {
            const int nNext = m_UseIdx.GetNext(i);
            if (i != nMe) {
                // The client player's NPC is exempt from this timeout. For the others, an age of
                // 1000 frames is kept and 1001 is dropped.
                const int nAge = g_SyncAge(dwNow, Npc[i].m_LastSyncFrame);
                if (nAge < 0)
                    Npc[i].m_LastSyncFrame = dwNow; // the frame was set back: a full window again
                else if (nAge > 1000)
                    DropNpc(i);
            }
            i = nNext;
        }
    }
    CheckRequests();
}

void KNpcSet::InsertNpcToRegion(int nSlot) {
    // Reported so that the region loader's order can be watched.
    g_StandInCall(0, "KNpcSet::InsertNpcToRegion %d", nSlot);
    KRegion *r = RegionAt(0, nSlot);
    if (!r)
        return;
    const unsigned int dwNow = WorldFrame();
    for (int i = GetNextIdx(0); i > 0; i = GetNextIdx(i)) {
        KNpc &n = Npc[i];
        // Add leaves m_ClientIdPair[0] at 0, so an NPC is passed over until that value has been
        // set.
        if (n.m_ClientIdPair[0] == 0 || n.m_RegionId != r->m_RegionID)
            continue;
        r->AddNpc(i);
        n.m_RegionIndex = nSlot;
        n.m_RegionId = r->m_RegionID;
        // Restarts the timeout; an old stamp could make CheckBalance drop the NPC right after it
        // was linked.
        n.m_LastSyncFrame = dwNow;
        n.SendCommand(do_stand);
    }
}

// ---- requests

int KNpcSet::GetRequestIndex(uint32_t dwId) const {
    if (m_UseRequest.GetSize() == 0) // before Init
        return 0;
    for (int i = m_UseRequest.GetNext(0); i > 0; i = m_UseRequest.GetNext(i))
        if (m_Requests[i].dwId == dwId)
            return i;
    return 0;
}

void KNpcSet::InsertNpcRequest(uint32_t dwId) {
    // A repeated request keeps its first entry and its first frame, so asking again does not
    // extend its life.
    if (GetRequestIndex(dwId) > 0)
        return;
    const int i = m_FreeRequest.GetSize() ? m_FreeRequest.GetNext(0) : 0;
    // All 199 usable entries are taken: the request is dropped silently, and IsNpcRequestExist
    // stays false for this id.
    if (i <= 0)
        return;
    m_Requests[i] = KNpcRequest{dwId, static_cast<int32_t>(WorldFrame())};
    m_FreeRequest.Remove(i);
    m_UseRequest.Insert(i);
}

void KNpcSet::RemoveNpcRequest(uint32_t dwId) {
    const int i = GetRequestIndex(dwId);
    if (i <= 0)
        return;
    m_Requests[i] = KNpcRequest{0, 0};
    m_UseRequest.Remove(i);
    m_FreeRequest.Insert(i);
}

void KNpcSet::CheckRequests() {
    if (m_UseRequest.GetSize() == 0)
        return;
    const unsigned int dwNow = WorldFrame();
    for (int i = m_UseRequest.GetNext(0); i > 0;) {
        // Read first, because an expired entry leaves the used list below. An age of 100 frames is
        // kept, 101 frees the entry so that the id can be requested again.
        const int nNext = m_UseRequest.GetNext(i);
        const int nAge = g_SyncAge(dwNow, static_cast<uint32_t>(m_Requests[i].nFrame));
        if (nAge < 0) {
            m_Requests[i].nFrame = static_cast<int32_t>(dwNow); // the frame was set back
        } else if (nAge > 100) {
            m_Requests[i] = KNpcRequest{0, 0};
            m_UseRequest.Remove(i);
            m_FreeRequest.Insert(i);
        }
        i = nNext;
    }
}
