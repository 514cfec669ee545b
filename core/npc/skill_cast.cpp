/*
 * Turns the use of a skill into missiles taken from the shared pool. Cast checks the launcher and
 * target, CastMissles picks origin, aim and layout, the layout computes its points, and PlaceAt
 * turns a point into a missile through CreateMissle or into a nested cast of the child skill. A
 * missile's later events come back through OnMissleEvent, which enters CastMissles again for the
 * event skill. Two thread-local values link these calls: the nesting depth, which ends recursion,
 * and the manual range, which new missiles copy. CanCastSkill is a separate permission test that
 * Cast does not run, so it is up to the caller to ask it first.
 */
#include <cmath>
#include <cstdint>
#include <cstring>
#include <limits>
#include <string>

#include "base/code_page.h"
#include "base/file_path.h"
#include "base/random.h"
#include "core/npc/missle.h"
#include "core/npc/missle_set.h"
#include "core/npc/npc.h"
#include "core/npc/npc_set.h"
#include "core/npc/skill.h"
#include "core/npc/skill_manager.h"
#include "core/player/player.h"
#include "core/world/client_callback.h"
#include "core/world/core_option.h"
#include "core/world/direction.h"
#include "core/world/sound.h"
#include "core/world/sub_world.h"
#include "platform/host/log.h"

namespace {

// Points at a range owned by whoever opened the current KManualRangeScope, or is null when no
// range applies. CreateMissle reads it through g_GetManualRange instead of getting it as a
// parameter through each layout.
thread_local KManualRange *t_pManualRange = nullptr;
thread_local int t_nCastDepth = 0;

// Counts one level of casting for its scope; a cast deeper than MAX_SKILL_NESTING below the
// outermost one is refused, so that a skill naming itself as its start or child skill ends.
class KCastDepth {
public:
    // The test uses the depth before the increment, so the outermost cast sees 0 and one nested
    // MAX_SKILL_NESTING levels below it still passes. The counter rises for a refused cast too,
    // which keeps it balanced with the destructor.
    KCastDepth() : m_bAllowed(t_nCastDepth <= MAX_SKILL_NESTING) { ++t_nCastDepth; }
    ~KCastDepth() { --t_nCastDepth; }
    KCastDepth(const KCastDepth &) = delete;
    KCastDepth &operator=(const KCastDepth &) = delete;
    bool Allowed() const { return m_bAllowed; }

private:
    bool m_bAllowed;
};

// One less than the pool size because slot 0 is never a live missile (see LiveMissle), so no
// layout could fill more slots than this.
enum { MAX_MISSLES_PER_LAYOUT = MAX_MISSLE - 1 };

// The texts are converted at compile time, and SystemMessage takes them already converted.
constexpr auto kWeaponBroken = g_MakeTcvn("Vũ khí mà bạn sử dụng đã hư tổn, không thể sử dụng kỹ năng!");
constexpr auto kWeaponWrong =
    g_MakeTcvn("Vũ khí mà bạn đang sử dụng không phù hợp với loại võ công mà bạn hiện đang sử dụng");
constexpr auto kNoHorse = g_MakeTcvn("Võ công mà bạn sử dụng hiện giờ không thể cưỡi ngựa");
constexpr auto kNeedHorse = g_MakeTcvn("Võ công mà bạn sử dụng hiện giờ cần phải cưỡi ngựa");
constexpr auto kTooFar =
    g_MakeTcvn("Bạn đứng cách tiêu điểm quá xa, trước mắt sử dụng võ công này sẽ không đủ hiệu nghiệm");
constexpr auto kRestricted = g_MakeTcvn("Kỹ năng này bị hạn chế sử dụng!");

// Both ends belong to the range, so a single id is written with the same number twice.
struct KIdRange {
    int nFirst, nLast;
};

const KIdRange kManualRangeIds[] = {
    {11, 11},     {19, 19},     {32, 32},     {41, 41},     {58, 58},     {71, 72},     {74, 74},
    {88, 88},     {90, 91},     {108, 108},   {111, 112},   {125, 125},   {128, 128},   {142, 143},
    {148, 148},   {165, 165},   {176, 176},   {182, 183},   {215, 215},   {227, 227},   {249, 250},
    {267, 268},   {271, 271},   {302, 302},   {304, 304},   {318, 325},   {328, 328},   {332, 332},
    {336, 337},   {339, 339},   {341, 342},   {344, 344},   {346, 346},   {348, 353},   {355, 355},
    {357, 359},   {361, 362},   {365, 365},   {368, 368},   {372, 372},   {375, 375},   {380, 382},
    {390, 391},   {394, 394},   {407, 408},   {1355, 1355}, {1360, 1362}, {1364, 1364}, {1368, 1368},
    {1380, 1380}, {1382, 1382}, {1656, 1658}, {1661, 1661}, {1933, 1933}, {1987, 1987}, {1989, 1989},
    {2091, 2091}, {2110, 2110}, {2230, 2231}, {2233, 2234},
};

// Checks only the table and the index, with slot 0 refused. It does not tell whether the slot is
// occupied; callers that need this also look at m_dwID.
bool ValidNpc(int n) {
    return Npc && n >= 1 && n < MAX_NPC;
}

// The one sub world the client keeps; null for any other index.
const KSubWorld *WorldOf(int nSubWorld) {
    return SubWorld && nSubWorld == 0 ? &SubWorld[0] : nullptr;
}

// Saturates instead of wrapping, so a far-off coordinate or a long delay stays at the limit and
// keeps its sign.
int ClampInt(int64_t v) {
    if (v > std::numeric_limits<int>::max())
        return std::numeric_limits<int>::max();
    if (v < std::numeric_limits<int>::min())
        return std::numeric_limits<int>::min();
    return static_cast<int>(v);
}

// 0..63: a negative direction gets 64 added, a larger one keeps its low six bits.
int ReduceDir(int nDir) {
    // For example -5 becomes 59 and 70 becomes 6. The result can index the 64-step direction
    // tables directly.
    if (nDir < 0)
        nDir += 64;
    return nDir & 63;
}

// The point at distance r in direction d (0..63) from (x, y); the shift rounds down.
void PointAt(int nX, int nY, int64_t r, int nDir, int *pX, int *pY) {
    *pX = ClampInt(int64_t(nX) + ((r * g_nCos[nDir]) >> 10));
    *pY = ClampInt(int64_t(nY) + ((r * g_nSin[nDir]) >> 10));
}

// The direction of a vector whose parts may not fit an int (halved together until they do);
// -1 for none.
int DirOf(int64_t dx, int64_t dy) {
    // The limits are symmetric, so the smallest int is halved as well. Halving both parts together
    // keeps their ratio, and with it the direction, nearly unchanged.
    while (dx > std::numeric_limits<int>::max() || dx < -std::numeric_limits<int>::max() ||
           dy > std::numeric_limits<int>::max() || dy < -std::numeric_limits<int>::max()) {
        dx /= 2;
        dy /= 2;
    }
    return g_GetDirIndex(static_cast<int>(dx), static_cast<int>(dy));
}

// The integer part of the length of (dx, dy).
int64_t Length(int64_t dx, int64_t dy) {
    // Squaring in double avoids overflow of the 64-bit product; the cast then drops the fraction.
    return static_cast<int64_t>(std::sqrt(double(dx) * double(dx) + double(dy) * double(dy)));
}

void NpcPos(int n, int *pX, int *pY) {
    Npc[n].GetMpsPos(pX, pY);
}

const KSkill *ActiveSkillOf(const KNpc &npc) {
    return npc.GetActiveSkill();
}

// The live missile in pool slot n, or null.
KMissle *LiveMissle(int n) {
    return Missle && n >= 1 && n < MAX_MISSLE && MissleSet.IsUsed(n) ? &Missle[n] : nullptr;
}

void SystemMessage(const char *pTcvn) {
    // The zeroed buffer and the copy limit of one byte less than its size guarantee a terminator,
    // so a longer text is cut. The message lives on this stack frame, so the pointer is good only
    // during the call.
    KSystemMessage msg = {};
    std::strncpy(msg.szMessage, pTcvn, sizeof(msg.szMessage) - 1);
    CoreDataChanged(CORE_NOTIFY_SYSTEM_MESSAGE, reinterpret_cast<uintptr_t>(&msg), 0);
}

// The unit vector from the caster to the target point (below a distance of 1: D = 1 and the
// caster's facing as the aim); false when a part leaves -1024..1024.
bool UnitVector(const KNpc &caster, int cx, int cy, int tx, int ty, int *pAim, int *pXf, int *pYf) {
    const int64_t dx = int64_t(tx) - cx, dy = int64_t(ty) - cy;
    // With integer coordinates the length falls below 1 only when both points coincide. D = 1 then
    // prevents a division by zero, and both factors come out 0 while the aim takes the caster's
    // facing.
    int64_t d = Length(dx, dy);
    if (d < 1) {
        d = 1;
        *pAim = caster.m_Dir;
    }
    // Factors are fixed point with 1024 as one. An offset of (300, 400) has length 500 and gives
    // 614 and 819.
    const int64_t xf = dx * 1024 / d, yf = dy * 1024 / d;
    if (xf < -1024 || xf > 1024 || yf < -1024 || yf > 1024)
        return false;
    *pXf = static_cast<int>(xf);
    *pYf = static_cast<int>(yf);
    return true;
}

// Tells PlaceAt for which move kinds to derive the flight factors from the table direction:
// STANDARD for kinds 1, 5 and 100, CIRCLE for 1 and 5, ALWAYS for whatever kind. NONE leaves the
// factors to the caller, as CastExtractiveLineMissle needs.
enum eHeading { HEADING_NONE, HEADING_STANDARD, HEADING_CIRCLE, HEADING_ALWAYS };

} // namespace

// The pointer is borrowed: it must not be kept beyond the scope that set it.
KManualRange *g_GetManualRange() {
    return t_pManualRange;
}

// Saves the outer range and installs the new one, so nested casts stack. Passing null is
// meaningful too: it hides an outer range for as long as the scope lives.
KManualRangeScope::KManualRangeScope(KManualRange *pRange) : m_pPrevious(t_pManualRange) {
    t_pManualRange = pRange;
}

// Restoring the saved pointer is right only if scopes end in reverse order of creation, which
// local variables guarantee.
KManualRangeScope::~KManualRangeScope() {
    t_pManualRange = m_pPrevious;
}

bool g_IsManualRangeSkill(int nId) {
    for (const KIdRange &r : kManualRangeIds)
        if (nId >= r.nFirst && nId <= r.nLast)
            return true;
    return false;
}

// ---- casting

int KSkill::Cast(int nLauncher, int nX, int nY, int nWaitTime, int eLauncherType) const {
    // Held until Cast returns, so the child skills and the start skill below count as nested
    // levels.
    KCastDepth depth;
    if (!depth.Allowed() || nLauncher < 0)
        return 0;
    // The launcher's sub world, taken from the missile or the NPC, is what a target NPC is
    // compared with below.
    int nSubWorld = 0;
    if (eLauncherType == SKILL_LAUNCHER_MISSLE) {
        const KMissle *m = LiveMissle(nLauncher);
        if (!m || m->m_nIndex <= 0)
            return 0;
        nSubWorld = m->m_nSubWorld;
    } else if (eLauncherType == SKILL_LAUNCHER_NPC) {
        if (nLauncher >= MAX_NPC || !Npc)
            return 0;
        nSubWorld = Npc[nLauncher].m_SubWorldIndex;
    } else {
        return 0;
    }
    // An nX of -1 means that nY is an NPC index. That slot must be occupied and lie in the
    // launcher's sub world.
    if (nX == -1) {
        // The index is checked before its slot is read.
        if (!ValidNpc(nY) || Npc[nY].m_dwID == 0 || Npc[nY].m_SubWorldIndex != nSubWorld)
            return 0;
    }
    // A single negative value can be a marker, as in (-1, NPC index) or (-2, direction), so only a
    // pair with both negative is refused.
    if (nX < 0 && nY < 0)
        return 0;
    if (nWaitTime < 0)
        nWaitTime = 0;

    // The result of CastMissles is not used: a return of 1 from Cast says that the request was
    // accepted, not that a missile was made. A style without a case does nothing here but still
    // reaches the start skill.
    switch (m_eSkillStyle) {
    case SKILL_SS_Missles:
        CastMissles(nLauncher, nX, nY, nWaitTime, eLauncherType);
        break;
    case SKILL_SS_InitiativeNpcState:
        CastInitiativeSkill();
        break;
    case SKILL_SS_PassivityNpcState:
        CastPassivitySkill();
        break;
    default:
        break;
    }

    // The start skill runs after the main one with the same launcher, target and delay. If it
    // cannot be instanced the result is 0, although the main skill has already been cast.
    if (m_bStartEvent && m_nStartSkillId > 0 && m_nEventSkillLevel > 0) {
        const KSkill *pStart = g_SkillManager.InstanceSkill(m_nStartSkillId, m_nEventSkillLevel);
        if (!pStart)
            return 0;
        pStart->Cast(nLauncher, nX, nY, nWaitTime, eLauncherType);
    }
    return 1;
}

int KSkill::CastWithManualRange(int nNpc, int nX, int nY, int bManualRange) const {
    // Declared before the scope, so it is destroyed after it and the thread-local pointer never
    // outlives the range.
    KManualRange range = {0, 0, 0};
    KManualRange *pRange = nullptr;
    if (ValidNpc(nNpc) && bManualRange && Npc[nNpc].IsPlayer()) {
        // The caster's active skill decides whether a range applies, not the skill being cast. The
        // range is a circle around the caster's present position with the active skill's attack
        // radius.
        const KSkill *pActive = ActiveSkillOf(Npc[nNpc]);
        if (pActive && g_IsManualRangeSkill(pActive->m_nId) && pActive->m_bTargetEnemy && !pActive->m_bIsAura &&
            pActive->m_nAttackRadius > 0) {
            NpcPos(nNpc, &range.nX, &range.nY);
            range.nRadius = pActive->m_nAttackRadius;
            pRange = &range;
        }
    }
    KManualRangeScope scope(pRange);
    return Cast(nNpc, nX, nY, 0, SKILL_LAUNCHER_NPC);
}

int KSkill::CastMissles(int nLauncher, int nX, int nY, int nWaitTime, int eLauncherType) const {
    if (nLauncher < 1 || nLauncher >= MAX_NPC || !Npc)
        return 0;
    const int P1 = m_nValue1, P2 = m_nValue2;

    if (eLauncherType == SKILL_LAUNCHER_MISSLE) {
        // For a missile launcher nLauncher is a pool slot. The NPC slot that fired it may have
        // been reused since, so the stored id must still match before anything is cast in that
        // NPC's name.
        KMissle *m = LiveMissle(nLauncher);
        if (!m || m->m_nIndex <= 0 || !ValidNpc(m->m_nLauncher) || Npc[m->m_nLauncher].m_dwID != m->m_dwLauncherId)
            return 0;
        int mx = 0, my = 0;
        m->GetMpsPos(&mx, &my);
        const int nDir = m->m_nDir;
        // An nX of -2 means that nY holds a direction instead of a coordinate. Only forms 1 and 2
        // use it here; the others keep the missile's own direction.
        const bool bDirMode = nX == -2;
        // New missiles belong to the NPC behind the parent missile and inherit its target. The
        // parent's slot goes along so that child skills can start from the missile.
        const TSkillParam param = {m->m_nLauncher, 0, nLauncher, SKILL_LAUNCHER_MISSLE, nWaitTime, m->m_nTargetNpc};
        switch (m_eMisslesForm) {
        case 0:
            // A quarter turn is 16 of the 64 directions, so the wall stands across the flight:
            // direction 56 gives 72 & 63 = 8.
            return CastWall(&param, (nDir + 16) & 63, mx, my);
        case 1:
            return bDirMode ? CastWall(&param, nY, mx, my) : CastLine(&param, nDir, mx, my);
        case 2:
            return CastSpread(&param, bDirMode ? nY : nDir, mx, my);
        case 3:
            return CastCircle(&param, nDir, mx, my);
        case 4:
            return CastRound(&param, nDir, mx, my);
        case 5:
        case 6:
        case 7:
            return CastZone(&param, nDir, mx, my);
        default:
            return 0;
        }
    }
    if (eLauncherType != SKILL_LAUNCHER_NPC)
        return 0;

    KNpc &caster = Npc[nLauncher];
    int cx = 0, cy = 0;
    NpcPos(nLauncher, &cx, &cy);
    TSkillParam param = {nLauncher, 0, 0, SKILL_LAUNCHER_NPC, nWaitTime, -1};

    if (nX == -2) {
        // 64 is let through, and ReduceDir in the layout turns it into 0.
        if (nY > 64)
            return 0;
        switch (m_eMisslesForm) {
        case 1:
            return CastLine(&param, nY, cx, cy);
        case 2:
            return CastSpread(&param, nY, cx, cy);
        default:
            return 0;
        }
    }

    int tx = nX, ty = nY;
    // Both target kinds are brought down to a point, but only an NPC target is also remembered in
    // param, from where PlaceAt copies it into the missiles.
    if (nX == -1) {
        if (!ValidNpc(nY))
            return 0;
        NpcPos(nY, &tx, &ty);
        param.nTargetId = nY;
    }
    // Such a point is only logged, since a layout around the caster may not need it; PlaceAt skips
    // the single points that are negative.
    if (tx < 0 || ty < 0)
        host::log(host::LogLevel::Debug, "skill", "skill %d cast at a negative point (%d, %d)", m_nId, tx, ty);
    // Is -1 when the target is the caster's own position. The line and spread forms then get the
    // facing from UnitVector, while the other layouts reduce -1 to 63.
    int nAim = DirOf(int64_t(tx) - cx, int64_t(ty) - cy);

    switch (m_eMisslesForm) {
    case 0: {
        // Without an aim, 15 is a quarter turn past 63, the direction that ReduceDir makes of -1.
        const int nWallDir = nAim >= 0 ? (nAim + 16) & 63 : 15;
        // Both values must be non-zero for the wall to stand at the caster; otherwise it stands at
        // the target.
        if (P1 && P2)
            return CastWall(&param, nWallDir, cx, cy);
        return CastWall(&param, nWallDir, tx, ty);
    }
    case 1:
    case 2: {
        int xf = 0, yf = 0;
        if (!UnitVector(caster, cx, cy, tx, ty, &nAim, &xf, &yf))
            return 0;
        if (m_eMisslesForm == 1)
            return CastExtractiveLineMissle(&param, nAim, cx, cy, xf, yf, tx, ty);
        return CastExtractiveSpreadMissle(&param, nAim, cx, cy, xf, yf, tx, ty);
    }
    case 3:
        // A non-zero first value puts the circle around the target. The round form below works the
        // other way: two non-zero values put it around the caster.
        return P1 ? CastCircle(&param, nAim, tx, ty) : CastCircle(&param, nAim, cx, cy);
    case 4:
        return P1 && P2 ? CastRound(&param, nAim, cx, cy) : CastRound(&param, nAim, tx, ty);
    case 5:
        return CastZone(&param, nAim, cx, cy);
    case 6:
        return CastZone(&param, nAim, tx, ty);
    case 7:
        // Dropping the target here leaves the missiles with target slot and id 0, even when the
        // skill was aimed at an NPC.
        param.nTargetId = -1;
        return CastZone(&param, nAim, cx, cy);
    default:
        return 0;
    }
}

// ---- layouts

KSkill::eLayoutPoint KSkill::PlaceAt(const TSkillParam *pParam, int nIndex, int nDir, int nX, int nY, int eHeading,
                                     int nChildX, int nChildY, bool bChildFromNpc, int *pMissle) const {
    // Slot 0 stands for "no missile". It remains so when the point casts a child skill, although
    // the result is then POINT_PLACED.
    if (pMissle)
        *pMissle = 0;
    // Only this point is lost: the layout goes on with its next one, whereas POINT_END stops it.
    if (nX < 0 || nY < 0)
        return POINT_SKIPPED;
    // The sum is formed in 64 bits and then saturated, because the delay handed down and the one
    // of this point may together exceed an int.
    const int64_t nStart64 = int64_t(pParam->nWaitTime) + GetMissleGenerateTime(nIndex);
    const int nStart = ClampInt(nStart64);

    // A skill that is not a base skill makes no missile itself: each point casts the child skill.
    // Delays add up on the way: a wait of 5 and a generate time of 10 reach the child as a wait of
    // 15. The child's result is ignored, so the point counts as placed.
    if (!m_bBaseSkill) {
        const KSkill *pChild = g_SkillManager.InstanceSkill(m_nChildSkillId, m_nChildSkillLevel);
        if (!pChild)
            return POINT_SKIPPED;
        // The child starts from the parent missile if there is one, unless the layout asked for
        // the NPC, as CastRound and CastZone do.
        if (!bChildFromNpc && pParam->nParent > 0)
            pChild->Cast(pParam->nParent, nChildX, nChildY, nStart, pParam->eChildType);
        else
            pChild->Cast(pParam->nLauncher, nChildX, nChildY, nStart, SKILL_LAUNCHER_NPC);
        return POINT_PLACED;
    }

    // The conditions from here on do not depend on the point, so a failure ends the whole layout.
    const int nLauncher = pParam->nLauncher;
    if (!ValidNpc(nLauncher))
        return POINT_END;
    const KNpc &launcher = Npc[nLauncher];
    const int nSubWorld = launcher.m_SubWorldIndex;
    if (nSubWorld < 0)
        return POINT_END;
    // Nothing frees a slot during a cast: after the first refusal every later one is refused too.
    const int n = MissleSet.Add(nSubWorld, nX, nY);
    if (n < 0)
        return POINT_END;
    KMissle *m = LiveMissle(n);
    if (!m)
        return POINT_END;
    // Must precede the assignments below, because it resets the record and would wipe them. For a
    // base skill m_nChildSkillId is the number of a missile template, not of a skill.
    CreateMissle(nLauncher, m_nChildSkillId, n);
    m->m_nDir = m->m_nShowDir = nDir;

    const int nTarget = pParam->nTargetId;
    // Slot and id are stored together, so that a later reader can tell whether the slot still
    // holds the same NPC.
    m->m_nTargetNpc = nTarget > 0 ? nTarget : 0;
    m->m_dwTargetNpcId = ValidNpc(nTarget) ? Npc[nTarget].m_dwID : 0;
    const KSubWorld *pWorld = WorldOf(nSubWorld);
    m->m_nMapFlags = pWorld ? pWorld->m_nMapFlags : 0;
    m->m_nSubWorld = nSubWorld;
    m->m_nLauncher = nLauncher;
    m->m_dwLauncherId = launcher.m_dwID;
    m->m_nLauncherPkState = launcher.m_PKState;
    m->m_nParentMissle = pParam->nParent;
    m->m_nSkillId = m_nId;
    m->m_nStartLifeTime = nStart;
    // The life time counts from creation, so the start delay is added: a life of 40 with a start
    // at 15 ends at 55. It relies on the value that CreateMissle has just set.
    m->m_nLifeTime = ClampInt(int64_t(m->m_nLifeTime) + nStart);
    m->m_nLaunchX = nX;
    m->m_nLaunchY = nY;
    // Read after CreateMissle, since an attribute of the skill may have replaced the move kind.
    const int k = m->m_nMoveKind;
    const bool bHeading = eHeading == HEADING_ALWAYS || (eHeading == HEADING_STANDARD && (k == 1 || k == 5 || k == 100)) ||
                          (eHeading == HEADING_CIRCLE && (k == 1 || k == 5));
    if (bHeading) {
        m->m_nXFactor = g_nCos[nDir & 63];
        m->m_nYFactor = g_nSin[nDir & 63];
    }
    if (pMissle)
        *pMissle = n;
    return POINT_PLACED;
}

namespace {

// Caps the count at what the pool could hold. Zero and negative counts pass through unchanged, so
// each layout deals with them itself.
int BoundedCount(int n) {
    return n > MAX_MISSLES_PER_LAYOUT ? MAX_MISSLES_PER_LAYOUT : n;
}

} // namespace

int KSkill::CastLine(const TSkillParam *pParam, int nDir, int nX, int nY) const {
    if (!pParam || pParam->eLauncherType != 0)
        return 0;
    nDir = ReduceDir(nDir);
    const int N = BoundedCount(m_nChildSkillNum);
    int nMade = 0;
    for (int i = 0; i < N; ++i) {
        int px = 0, py = 0;
        // The first point lies one step ahead of the origin: a step of 40 gives 40, 80, 120. Each
        // is computed from the origin, so rounding errors do not add up.
        PointAt(nX, nY, int64_t(i + 1) * m_nValue1, nDir, &px, &py);
        const eLayoutPoint r = PlaceAt(pParam, i, nDir, px, py, HEADING_STANDARD, px, py, false, nullptr);
        if (r == POINT_END)
            break;
        if (r == POINT_PLACED)
            ++nMade;
    }
    return nMade;
}

int KSkill::CastWall(const TSkillParam *pParam, int nDir, int nX, int nY) const {
    if (!pParam || pParam->eLauncherType != 0)
        return 0;
    nDir = ReduceDir(nDir);
    const int N = BoundedCount(m_nChildSkillNum);
    // nDir runs along the wall. Taking off the quarter turn that CastMissles added makes the
    // missiles fly along the aim: aim 10 gives wall direction 26 and missile direction 10.
    const int nMissleDir = m_nValue2 ? (nDir - 16) & 63 : nDir;
    // Five missiles 32 apart start at -80 and stand at -80, -48, -16, 16 and 48, so the row
    // reaches half a step further on the negative side.
    int64_t nOffset = -(int64_t(N) * m_nValue1) / 2;
    int nMade = 0;
    for (int i = 0; i < N; ++i) {
        int px = 0, py = 0;
        PointAt(nX, nY, nOffset, nDir, &px, &py);
        const eLayoutPoint r = PlaceAt(pParam, i, nMissleDir, px, py, HEADING_STANDARD, px, py, false, nullptr);
        if (r == POINT_END)
            break;
        if (r == POINT_PLACED) {
            ++nMade;
            // The offset moves on only after a placed point, while the index used for the delay
            // always does.
            nOffset += m_nValue1;
        }
    }
    return nMade;
}

int KSkill::CastCircle(const TSkillParam *pParam, int nDir, int nX, int nY) const {
    if (!pParam || pParam->eLauncherType != 0)
        return 0;
    const int N = BoundedCount(m_nChildSkillNum);
    // Keeps the division below away from zero.
    if (N < 1)
        return 0;
    nDir = ReduceDir(nDir);
    // The step is whole, so it need not close the circle evenly: 10 missiles get a step of 6, and
    // the last gap is 10. Above 64 missiles the step is 0 and they share one direction.
    const int nStep = N > 64 ? 0 : 64 / N;
    int nMade = 0;
    for (int i = 0; i < N; ++i) {
        const int d = (nDir + i * nStep) & 63;
        int px = 0, py = 0;
        PointAt(nX, nY, m_nValue2, d, &px, &py);
        const eLayoutPoint r = PlaceAt(pParam, i, d, px, py, HEADING_CIRCLE, px, py, false, nullptr);
        if (r == POINT_END)
            break;
        if (r == POINT_PLACED)
            ++nMade;
    }
    return nMade;
}

// Places missiles on an arc of radius m_nValue2, m_nValue1 directions apart. It checks neither
// pParam nor nDir, which its two callers do first.
int KSkill::CastFan(const TSkillParam *pParam, int nDir, int nX, int nY) const {
    const int N = BoundedCount(m_nChildSkillNum);
    int64_t h = N / 2;
    int nMade = 0;
    for (int i = 0; i < N; ++i) {
        // With N = 5, a step of 4 and direction 10, h runs 2, 1, 0, -1, -2 and gives 2, 6, 10, 14,
        // 18. An even count has its extra missile on the lower side. The mask wraps negative
        // results, so -2 becomes 62.
        const int d = int((int64_t(nDir) - h * m_nValue1) & 63);
        int px = 0, py = 0;
        PointAt(nX, nY, m_nValue2, d, &px, &py);
        // Child skills are aimed at the fan's origin, not at the point on the arc.
        const eLayoutPoint r = PlaceAt(pParam, i, d, px, py, HEADING_ALWAYS, nX, nY, false, nullptr);
        if (r == POINT_END)
            break;
        if (r == POINT_PLACED) {
            ++nMade;
            --h;
        }
    }
    return nMade;
}

int KSkill::CastSpread(const TSkillParam *pParam, int nDir, int nX, int nY) const {
    if (!pParam || pParam->eLauncherType != 0)
        return 0;
    nDir = ReduceDir(nDir);
    // The target only decides whether the fan is cast: the point at distance m_nValue2 towards it
    // must not be negative. The fan itself keeps nDir.
    if (pParam->nTargetId > 0) {
        if (!ValidNpc(pParam->nTargetId))
            return 0;
        int tx = 0, ty = 0;
        NpcPos(pParam->nTargetId, &tx, &ty);
        const int d = DirOf(int64_t(tx) - nX, int64_t(ty) - nY);
        int px = 0, py = 0;
        PointAt(nX, nY, m_nValue2, d >= 0 ? d : nDir, &px, &py);
        if (px < 0 || py < 0)
            return 0;
    }
    return CastFan(pParam, nDir, nX, nY);
}

int KSkill::CastExtractiveSpreadMissle(const TSkillParam *pParam, int nDir, int nX, int nY, int nXFactor, int nYFactor,
                                       int, int) const {
    if (!pParam || pParam->eLauncherType != 0)
        return 0;
    nDir = ReduceDir(nDir);
    // The same test as in CastSpread, made with the exact unit vector; the factors serve nothing
    // else here.
    const int64_t ax = int64_t(nX) + ((int64_t(m_nValue2) * nXFactor) >> 10);
    const int64_t ay = int64_t(nY) + ((int64_t(m_nValue2) * nYFactor) >> 10);
    if (ax < 0 || ay < 0)
        return 0;
    return CastFan(pParam, nDir, nX, nY);
}

int KSkill::CastExtractiveLineMissle(const TSkillParam *pParam, int nDir, int nX, int nY, int nXFactor, int nYFactor,
                                     int nTargetX, int nTargetY) const {
    if (!pParam || pParam->eLauncherType != 0)
        return 0;
    nDir = ReduceDir(nDir);
    const int N = BoundedCount(m_nChildSkillNum);
    int nMade = 0;
    for (int i = 0; i < N; ++i) {
        int px = 0, py = 0;
        PointAt(nX, nY, int64_t(i + 1) * m_nValue1, nDir, &px, &py);
        int n = 0;
        // HEADING_NONE because the table knows only 64 directions; the factors of the exact vector
        // to the target are set below instead. The positions still follow the table direction.
        const eLayoutPoint r = PlaceAt(pParam, i, nDir, px, py, HEADING_NONE, px, py, false, &n);
        if (r == POINT_END)
            break;
        if (r != POINT_PLACED)
            continue;
        ++nMade;
        // Slot 0 comes back when the point cast a child skill, and there is then no record to
        // adjust.
        KMissle *m = LiveMissle(n);
        if (!m)
            continue;
        const int k = m->m_nMoveKind;
        if (k == 1 || k == 5 || k == 7) {
            m->m_nXFactor = nXFactor;
            m->m_nYFactor = nYFactor;
        }
        // Replaces the missile's own point, set by PlaceAt, with the origin of the whole line.
        m->m_nLaunchX = nX;
        m->m_nLaunchY = nY;
        if (k == 7 && m->m_nSpeed > 0) {
            // T is the number of steps to the target at the missile's speed. A rise slowed by
            // m_nZAcc each step is back at its starting height after T steps if it begins with
            // m_nZAcc * (T - 1) / 2: distance 300, speed 20 and 6 for m_nZAcc give T = 15 and a z
            // speed of 42. The cap on T keeps the product within 64 bits.
            int64_t T = Length(int64_t(nTargetX) - nX, int64_t(nTargetY) - nY) / m->m_nSpeed;
            if (T > std::numeric_limits<int>::max())
                T = std::numeric_limits<int>::max();
            m->m_nZSpeed = ClampInt(int64_t(m->m_nZAcc) * (T - 1) / 2);
        }
    }
    return nMade;
}

int KSkill::CastRound(const TSkillParam *pParam, int nDir, int nX, int nY) const {
    if (!pParam || pParam->eLauncherType != 0)
        return 0;
    nDir = ReduceDir(nDir);
    const int N = BoundedCount(m_nChildSkillNum);
    // A spacing below 1 would stack the points or mirror the grid.
    const int S = m_nValue1 < 1 ? 1 : m_nValue1;
    const int nHalf = N / 2;
    const int64_t nSquare = int64_t(N) * N / 4;
    int nMade = 0;
    for (int r = -nHalf; r <= nHalf; ++r) {
        // Each row is as wide as the disc at that height. For N = 5 the square is 6, so rows -2 to
        // 2 hold 3, 5, 5, 5 and 3 points, 21 in all. A count of 1 leaves just the centre.
        const int64_t nLeft = nSquare - int64_t(r) * r;
        if (nLeft < 0)
            continue;
        const int w = static_cast<int>(std::sqrt(double(nLeft)));
        for (int c = -w; c <= w; ++c) {
            const int px = ClampInt(int64_t(nX) + int64_t(c) * S), py = ClampInt(int64_t(nY) + int64_t(r) * S);
            const eLayoutPoint res =
                PlaceAt(pParam, c + r * N, nDir, px, py, HEADING_STANDARD, px, py, true, nullptr);
            if (res == POINT_END)
                return nMade;
            if (res == POINT_PLACED)
                ++nMade;
        }
    }
    return nMade;
}

int KSkill::CastZone(const TSkillParam *pParam, int nDir, int nX, int nY) const {
    if (!pParam || pParam->eLauncherType != 0 || !ValidNpc(pParam->nLauncher))
        return 0;
    nDir = ReduceDir(nDir);
    const int N = BoundedCount(m_nChildSkillNum);
    // A single missile goes exactly on the point, without the shift by half a grid that follows.
    if (N == 1)
        return PlaceAt(pParam, 0, nDir, nX, nY, HEADING_STANDARD, nX, nY, true, nullptr) == POINT_PLACED ? 1 : 0;
    if (N < 1)
        return 0;
    const KSubWorld *pWorld = WorldOf(Npc[pParam->nLauncher].m_SubWorldIndex);
    // The grid is spaced by the cells of the launcher's world. Without that world both sizes are 0
    // and all points fall together.
    const int W = pWorld ? pWorld->m_nCellWidth : 0, H = pWorld ? pWorld->m_nCellHeight : 0;
    // Four cells of width 32 start at -64, giving columns at -64, -32, 0 and 32.
    const int64_t sx = int64_t(nX) - int64_t(N) * W / 2, sy = int64_t(nY) - int64_t(N) * H / 2;
    const int nHalf = N / 2;
    const int64_t nLimit = (int64_t(N) * N) >> 2;
    int nMade = 0;
    for (int r = 0; r < N; ++r) {
        for (int c = 0; c < N; ++c) {
            // A base skill with first value 1 trims the square to a disc. For N = 4 the limit is
            // 4: the corner at (-2, -2) has 8 and is dropped, (-2, 0) has 4 and stays, and 11 of
            // 16 cells remain.
            if (m_bBaseSkill && m_nValue1 == 1) {
                const int64_t dc = c - nHalf, dr = r - nHalf;
                if (dc * dc + dr * dr > nLimit)
                    continue;
            }
            const int px = ClampInt(sx + int64_t(c) * W), py = ClampInt(sy + int64_t(r) * H);
            // The index counts cells row by row and includes the trimmed ones, so a delay that
            // depends on it also counts the gaps.
            const eLayoutPoint res = PlaceAt(pParam, c + r * N, nDir, px, py, HEADING_STANDARD, px, py, true, nullptr);
            if (res == POINT_END)
                return nMade;
            if (res == POINT_PLACED)
                ++nMade;
        }
    }
    return nMade;
}

// ---- the missile record

void KSkill::CreateMissle(int nLauncher, int nTemplate, int nMissle) const {
    if (!g_IsValidMissleTemplate(nTemplate) || nLauncher <= 0 || nMissle <= 0 || !ValidNpc(nLauncher))
        return;
    KMissle *m = LiveMissle(nMissle);
    if (!m)
        return;
    const KNpc &launcher = Npc[nLauncher];

    // A reused slot keeps nothing of its last missile; the reset and the template copy leave the
    // region link, slot and place as they are.
    m->ResetToFresh();
    g_MisslesLib[nTemplate] = *m;

    const KManualRange *pRange = g_GetManualRange();
    // The range is copied by value because the scope's object is gone when the missile raises its
    // events; OnMissleEvent rebuilds a range from these fields. A radius of 0 means none.
    m->m_nRangeCenterX = pRange ? pRange->nX : 0;
    m->m_nRangeCenterY = pRange ? pRange->nY : 0;
    m->m_nRangeRadius = pRange ? pRange->nRadius : 0;
    // OnMissleEvent finds the record by this index and ignores a missile whose index does not lead
    // back to it.
    m->m_nIndex = nMissle;
    m->m_RegionNode.m_nIndex = nMissle;
    m->m_nTemplateId = nTemplate;
    m->m_nSkillLevel = m_ulLevel;
    m->m_bCollideEvent = m_bCollideEvent;
    m->m_bVanishEvent = m_bVanishedEvent;
    m->m_bStartEvent = m_bStartEvent;
    m->m_bFlyEvent = m_bFlyingEvent;
    m->m_nFlyEventTime = m_nFlyEventTime;
    m->m_bClientSend = m_bClientSend;
    m->m_bIsPhysical = m_bIsPhysical;
    m->m_bIsMelee = m_bIsMelee;
    m->m_nSeries = m_nSeries;
    m->m_bByMissle = m_bByMissle;
    m->m_nStopWhenMove = m_bStopWhenMove;
    if (m_bStopWhenMove)
        launcher.GetMpsPos(&m->m_nLauncherStartX, &m->m_nLauncherStartY);
    m->m_bHeelAtParent = m_bHeelAtParent;
    m->m_bUseAttackRating = m_bUseAttackRate;
    m->m_bDoHurt = m_bDoHurt;
    m->m_nTargetMissle = 0;
    m->m_nTargetRelation = m_nTargetMask;
    m->m_bNeedShadow = m_bNeedShadow;
    m->m_nMaxShadowNum = m_nMaxShadowNum;

    m->m_MissleRes.Init();
    m->DoWait();

    // The stored count is capped so that the loop cannot run past the attribute array.
    const int nCount = m_nMissleAttribsNum < MAX_SKILL_ATTRIBS ? m_nMissleAttribsNum : MAX_SKILL_ATTRIBS;
    // Attributes override what was set above, and for the same field the last one wins. Types 19
    // and 318 both write m_nDmgRange, so their order matters.
    for (int i = 0; i < nCount; ++i) {
        const KMagicAttrib &a = m_MissleAttribs[i];
        const int v = a.nValue[0];
        switch (a.nAttribType) {
        case 15: // missle_movekind_v
            m->m_nMoveKind = v;
            break;
        case 16: // missle_speed_v
            m->m_nSpeed = v;
            break;
        case 17: // missle_lifetime_v
            m->m_nLifeTime = v;
            break;
        case 18: // missle_height_v, kept times 1024 like the template's height
            // An attribute value of 20 is stored as 20480.
            m->m_nHeight = ClampInt(int64_t(v) * 1024);
            break;
        case 19: // missle_damagerange_v
            m->m_nDmgRange = v;
            break;
        case 21: // missle_missrate
            m->m_nMissRate = v;
            break;
        case 22: // missle_hitcount
            m->m_nHitCount = v;
            break;
        case 318: // missle_range
            m->m_nCollidRange = v;
            m->m_bIsRangeDmg = a.nValue[1];
            m->m_nDmgRange = a.nValue[2];
            break;
        case 319: // missle_dmginterval
            m->m_nDmgInterval = int64_t(v);
            break;
        case 320: // missle_zspeed
            m->m_nZSpeed = v;
            break;
        case 321: // missle_target_missle
            m->m_nTargetMissle = v;
            break;
        default: // missle_radius_v and the reserves
            break;
        }
    }

    // Comes after the attributes, so that the launcher's modifiers act on the final values. Melee
    // skills have only the life time modified, others the speed and the collision flag.
    if (m_bIsMelee) {
        m->m_nLifeTime = launcher.ModifyMissleLifeTime(m->m_nLifeTime);
    } else {
        m->m_nSpeed = launcher.ModifyMissleSpeed(m->m_nSpeed);
        m->m_bColVanish = launcher.ModifyMissleCollsion(m->m_bColVanish) ? 1 : 0;
    }
}

int KSkill::GetMissleGenerateTime(int nIndex) const {
    // Widened to 64 bits so that index times interval cannot overflow; the sum is clamped on
    // return.
    const int64_t W = m_nWaitTime, G = m_nMissleGenerateData, i = nIndex;
    // Asks for a random number only when G is positive, as a negative one would turn into a huge
    // unsigned bound.
    const auto Random = [G]() -> int64_t { return G > 0 ? int64_t(g_Random(static_cast<uint32_t>(G))) : 0; };
    int64_t t = W;
    switch (m_eMissleGenerateStyle) {
    case 1:
        t = W + G;
        break;
    case 2:
        // Missiles start one after another: W = 10, G = 3 and index 4 give 22.
        t = W + i * G;
        break;
    case 3:
        t = W + i * G + Random() - G / 2;
        break;
    case 4:
        t = W + Random();
        break;
    case 5: {
        const int64_t N = m_nChildSkillNum;
        if (N > 1) {
            // Delays grow from the middle outwards: with N = 5, W = 10 and G = 3 they are 16, 13,
            // 10, 13, 16.
            const int64_t k = i - N / 2;
            t = W + G * (k < 0 ? -k : k);
        }
        break;
    }
    default:
        break;
    }
    return ClampInt(t);
}

// ---- missile events

int KSkill::OnMissleEvent(int nEvent, KMissle *pMissle) const {
    // A null missile clears the thread's manual range for good, with no scope to restore it.
    if (!pMissle) {
        t_pManualRange = nullptr;
        return 0;
    }
    // Only a live record of the pool raises events.
    KMissle *m = pMissle;
    // Comparing the pointer with the pool's record also rejects a copy that merely carries a valid
    // index.
    if (m->m_nIndex < 1 || m->m_nIndex >= MAX_MISSLE || m != LiveMissle(m->m_nIndex))
        return 0;
    KManualRange own = {m->m_nRangeCenterX, m->m_nRangeCenterY, m->m_nRangeRadius};
    // Missiles made by the event inherit the range under which this one was made. With a radius
    // below 1 the scope installs null, so an outer cast's range does not leak in.
    KManualRangeScope scope(m->m_nRangeRadius >= 1 ? &own : nullptr);
    KCastDepth depth;
    if (!depth.Allowed())
        return 0;

    const int nMissle = m->m_nIndex;
    const int nLauncher = m->m_nLauncher;
    if (nMissle < 1 || nMissle >= MAX_MISSLE || !ValidNpc(nLauncher))
        return 0;
    const KNpc &launcher = Npc[nLauncher];
    // The event dies with its launcher: the slot must hold the same NPC, in the missile's sub
    // world and in a valid region.
    if (launcher.m_dwID == 0 || launcher.m_dwID != m->m_dwLauncherId || launcher.m_SubWorldIndex != m->m_nSubWorld ||
        launcher.m_RegionIndex < 0 || launcher.m_RegionIndex >= MAX_REGION)
        return 0;

    int nEventSkill = 0;
    // Each event needs both its flag and a positive skill id; otherwise, or for an unknown event
    // number, the id stays 0 and nothing is cast.
    switch (nEvent) {
    case 1:
        nEventSkill = m_bStartEvent && m_nStartSkillId > 0 ? m_nStartSkillId : 0;
        break;
    case 2:
        nEventSkill = m_bFlyingEvent && m_nFlySkillId > 0 ? m_nFlySkillId : 0;
        break;
    case 3:
        nEventSkill = m_bCollideEvent && m_nCollideSkillId >= 1 ? m_nCollideSkillId : 0;
        break;
    case 4:
        nEventSkill = m_bVanishedEvent && m_nVanishedSkillId > 0 ? m_nVanishedSkillId : 0;
        break;
    default:
        break;
    }
    if (nEventSkill <= 0 || m_nEventSkillLevel < 1)
        return 0;
    const KSkill *pEvent = g_SkillManager.InstanceSkill(nEventSkill, m_nEventSkillLevel);
    // CastMissles is called directly below, so other styles cannot be served, and the event
    // skill's own start skill is not cast as Cast would do.
    if (!pEvent || pEvent->m_eSkillStyle != SKILL_SS_Missles)
        return 0;

    int x = 0, y = 0;
    // The event skill starts from the missile or from the launcher. In the second case the target
    // is the launcher's own position, so there is no aim, and line and spread forms use its
    // facing.
    if (m_bByMissle) {
        m->GetMpsPos(&x, &y);
        return pEvent->CastMissles(nMissle, x, y, 0, SKILL_LAUNCHER_MISSLE) > 0 ? 1 : 0;
    }
    NpcPos(nLauncher, &x, &y);
    return pEvent->CastMissles(nLauncher, x, y, 0, SKILL_LAUNCHER_NPC) > 0 ? 1 : 0;
}

int KSkill::FlyEvent(KMissle *pMissle) const {
    return OnMissleEvent(2, pMissle);
}

int KSkill::Collidsion(KMissle *pMissle) const {
    return OnMissleEvent(3, pMissle);
}

int KSkill::Vanish(KMissle *pMissle) const {
    return OnMissleEvent(4, pMissle);
}

// ---- permission and sound

bool KSkill::CanCastSkill(int nNpc, int &nX, int &nY) const {
    if (!ValidNpc(nNpc))
        return false;
    KNpc &caster = Npc[nNpc];

    if (nX == -1) {
        if (!ValidNpc(nY))
            return false;
        // The relation to the target must be one that the skill has a flag for.
        const int nRelation = NpcSet.GetRelation(nNpc, nY);
        const bool bMatch = (nRelation == relation_enemy && m_bTargetEnemy) ||
                            (nRelation == relation_ally && m_bTargetAlly) ||
                            (nRelation == relation_self && m_bTargetSelf);
        if (!bMatch)
            return false;
    } else if (m_bTargetSelf) {
        // A skill that can target its user turns a point into the caster itself. The arguments are
        // references, so the caller sees the change, even if a later test refuses the cast.
        nX = -1;
        nY = nNpc;
    } else if (m_bTargetOnly) {
        return false;
    }

    // The checks below on weapon, horse, level, range and restrictions apply to players only.
    if (!caster.IsPlayer())
        return true;

    // A limit of -2 means that no particular weapon is needed, and durability is then not checked
    // either.
    if (m_nEquiptLimited != -2 && Player) {
        const KItemList &items = Player[CLIENT_PLAYER_INDEX].m_ItemList;
        if (items.GetWeaponDur() == 0) {
            SystemMessage(kWeaponBroken.c_str());
            return false;
        }
        const int nType = items.GetWeaponType();
        const int nParticular = items.GetWeaponParticular();
        // Weapons are folded into one number: type 1 becomes 100 plus its particular, so
        // particular 2 is 102, and type 0 keeps its particular. Anything else, including type 0
        // with particular 6, is -1. A limit of -3 accepts any number from 100 up.
        int nWeapon = -1;
        if (nType == 1)
            nWeapon = 100 + nParticular;
        else if (nType == 0 && nParticular != 6)
            nWeapon = nParticular;
        const bool bFits = m_nEquiptLimited == -3 ? nWeapon >= 100 : nWeapon == m_nEquiptLimited;
        if (!bFits) {
            SystemMessage(kWeaponWrong.c_str());
            return false;
        }
    }

    // When both have m_Kind 1, their fight modes must agree; the refusal shows no message.
    if (nX == -1 && ValidNpc(nY) && caster.m_Kind == 1 && Npc[nY].m_Kind == 1 &&
        caster.m_FightMode != Npc[nY].m_FightMode)
        return false;

    // A limit of 1 forbids riding and 2 requires it; other values leave it free.
    if (m_nHorseLimited == 1 && caster.m_RideHorse) {
        SystemMessage(kNoHorse.c_str());
        return false;
    }
    if (m_nHorseLimited == 2 && !caster.m_RideHorse) {
        SystemMessage(kNeedHorse.c_str());
        return false;
    }

    if (caster.m_Level < m_usReqLevel)
        return false;

    if (m_bTargetEnemy || m_bTargetAlly) {
        if (nX == -1) {
            if (NpcSet.GetDistance(nNpc, nY) > m_nAttackRadius)
                return false;
        } else if (m_eMisslesForm == 6 || m_nId == 138 || m_nId == 1110) {
            int cx = 0, cy = 0;
            caster.GetMpsPos(&cx, &cy);
            int d = DirOf(int64_t(nX) - cx, int64_t(nY) - cy);
            if (d < 0)
                d = 63;
            // Each axis estimates the distance as its offset divided by the cosine or sine, with
            // 1024 cancelling the table's scale: an offset of 300 with a cosine of 600 gives 512.
            int64_t ax = (int64_t(cx) - nX) * 1024, ay = (int64_t(cy) - nY) * 1024;
            if (g_nCos[d] != 0)
                ax /= g_nCos[d];
            if (g_nSin[d] != 0)
                ay /= g_nSin[d];
            const int64_t nLimit = int64_t(m_nAttackRadius) + 20;
            if ((ax < 0 ? -ax : ax) > nLimit && (ay < 0 ? -ay : ay) > nLimit) {
                SystemMessage(kTooFar.c_str());
                return false;
            }
        }
    }

    if (m_eSkillStyle == SKILL_SS_Melee && (m_eMisslesForm == 9 || m_eMisslesForm == 11 || m_eMisslesForm == 13) &&
        !caster.CheckCanMove())
        return false;

    // A forbidden skill is refused even if it is also allowed. An empty allowed set means no
    // restriction, not that nothing is allowed.
    if (caster.m_ForbiddenSkills.count(m_nId) ||
        (!caster.m_AllowedSkills.empty() && !caster.m_AllowedSkills.count(m_nId))) {
        SystemMessage(kRestricted.c_str());
        return false;
    }
    return true;
}

void KSkill::PlayPreCastSound(int bFemale) const {
    const char *pSound = bFemale ? m_szFMCastSnd : m_szManCastSnd;
    // No sound is requested if effects are muted, the sound system or download directory is unset,
    // or the skill names no file.
    if (GetCoreOption(CORE_OPTION_EFFECT_VOLUME) == 0 || !g_pSound || m_PreDownloadDirPath.empty() || !pSound[0])
        return;
    g_PlayEffect(pSound, false, false);
}
