/*
 * Runs missiles from their table templates to their removal. A template row is read into a
 * KMissle, operator= copies it into a live slot, and Activate then moves that slot through
 * waiting, flying and vanishing, one step per call. OnFly tests for obstacles and computes the
 * movement, and PlaceAt turns the result into a region, cell and offset. Vanishing takes the
 * missile out of the scene but keeps its slot until its effects have run out, since they point at
 * sprite records inside it. The missile, NPC and world arrays are shared globals, so indices are
 * checked before use.
 */
#include "core/npc/missle.h"

#include <cmath>
#include <cstring>
#include <new>
#include <string>

#include "base/code_page.h"
#include "base/image_store.h"
#include "base/ini_file.h"
#include "base/random.h"
#include "base/sprintf.h"
#include "base/tab_file.h"
#include "core/npc/missle_set.h"
#include "core/npc/npc.h"
#include "core/player/player.h"
#include "core/world/core_draw.h"
#include "core/world/core_init.h"
#include "core/world/core_option.h"
#include "core/world/direction.h"
#include "core/world/game_world.h"
#include "core/world/scene_place_if.h"
#include "core/world/sub_world.h"

KMissle g_MisslesLib[MAX_MISSLESTYLE];
KMissle *Missle = nullptr;

namespace {

// Index 0 is not accepted as an NPC, so a field holding 0 means none.
bool ValidNpc(int n) {
    return Npc && n >= 1 && n < MAX_NPC;
}

KSubWorld *World() {
    return SubWorld;
}

unsigned int WorldFrame() {
    return SubWorld ? SubWorld[0].m_dwCurrentTime : 0;
}

// Products and sums are formed in 64 bits and clamped here, so large table values stop at the int
// limits instead of wrapping round.
int Saturate(int64_t v) {
    if (v > INT32_MAX)
        return INT32_MAX;
    if (v < INT32_MIN)
        return INT32_MIN;
    return static_cast<int>(v);
}

int ReadInt(KITabFile *pTab, int nRow, const char *pColumn, int nDefault) {
    // Starts at the default, so the result is defined even if GetInteger writes nothing.
    int n = nDefault;
    pTab->GetInteger(nRow, pColumn, nDefault, &n);
    return n;
}

// Fills one status record from three columns. Columns count from 1 and states from 0: state 0
// reads AnimFile1, SndFile1 and AnimFileInfo1, or AnimFileB1 and its companions for set B.
void ReadState(KITabFile *pTab, int nRow, int nState, bool bSetB, KMissleStateSprite &rec) {
    char szColumn[32];
    char szAnim[128] = {};
    t_snprintf(szColumn, sizeof(szColumn), bSetB ? "AnimFileB%d" : "AnimFile%d", nState + 1);
    pTab->GetString(nRow, szColumn, "", szAnim, sizeof(szAnim));
    szAnim[sizeof(szAnim) - 1] = 0;
    g_CopyMissleName(rec.szFile, szAnim);

    char szSound[128] = {};
    t_snprintf(szColumn, sizeof(szColumn), bSetB ? "SndFileB%d" : "SndFile%d", nState + 1);
    pTab->GetString(nRow, szColumn, "", szSound, sizeof(szSound));
    szSound[sizeof(szSound) - 1] = 0;
    g_MakeMissleSoundName(rec.szSound, szSound);

    char szInfo[100] = {};
    t_snprintf(szColumn, sizeof(szColumn), bSetB ? "AnimFileInfoB%d" : "AnimFileInfo%d", nState + 1);
    pTab->GetString(nRow, szColumn, "", szInfo, sizeof(szInfo));
    szInfo[sizeof(szInfo) - 1] = 0;
    // Must follow the copy of the file name, because empty info text makes this call look up the
    // image named in rec.szFile.
    g_ReadMissleStateNumbers(rec, szInfo);
}

} // namespace

// Turns a GBK table path into a lower-case UTF-8 path with forward slashes and no leading slash:
// "\Sound\Hit.wav" becomes "sound/hit.wav". A null or empty name leaves dst empty.
void g_MakeMissleSoundName(char (&dst)[128], const char *pGbkName) {
    dst[0] = 0;
    if (!pGbkName || !pGbkName[0])
        return;
    std::string s = gbk2utf8(std::string(pGbkName, strnlen(pGbkName, sizeof(dst) - 1)), 1);
    // Runs after the conversion on purpose. The second byte of a GBK character can equal a
    // backslash or a capital letter, while UTF-8 multi-byte characters contain no ASCII bytes.
    for (char &c : s) {
        if (c == '\\')
            c = '/';
        else if (c >= 'A' && c <= 'Z')
            c = static_cast<char>(c - 'A' + 'a');
    }
    size_t nFrom = (!s.empty() && s[0] == '/') ? 1 : 0;
    const size_t n = s.size() - nFrom;
    // A cut path names no file: a name that does not fit stays silent.
    if (n == 0 || n > sizeof(dst) - 1)
        return;
    std::memcpy(dst, s.data() + nFrom, n);
    dst[n] = 0;
}

// Takes total frames, directions and interval, in that order, from text such as "16,8,2". Without
// text it asks the image store about rec.szFile; if there is no file name or the query fails, the
// numbers in rec stay as they were.
void g_ReadMissleStateNumbers(KMissleStateSprite &rec, const char *pInfo) {
    if (pInfo && pInfo[0]) {
        const char *p = pInfo;
        rec.nTotalFrame = ZEF_StringGetInt(&p, 100);
        ZEF_StringSkipSymbol(&p, ',');
        rec.nDir = ZEF_StringGetInt(&p, 16);
        ZEF_StringSkipSymbol(&p, ',');
        rec.nInterval = ZEF_StringGetInt(&p, 1);
        return;
    }
    if (!rec.szFile[0])
        return;
    KImageParam param{};
    if (!m_ImageStore.GetImageParam(rec.szFile, ISI_T_SPR, &param))
        return;
    rec.nTotalFrame = param.nNumFrames;
    rec.nDir = param.nNumFramesGroup;
    // Scales the image's interval by 18/1000: 200 gives 3, while 50 gives 0 and is raised to 1. An
    // interval of 0 would make CreateSpecialEffect compute an effect of no length.
    const int nInterval = param.nInterval * 18 / 1000;
    rec.nInterval = nInterval < 1 ? 1 : nInterval;
}

KMissle::KMissle() {
    m_MissleRes.m_nMissleIndex = 0;
}

// Clears a reused slot but keeps its identity: index, subworld, region, cell, offset and scene
// handle are saved first and written back at the end. A field added to the class needs a line
// here, or it carries over from the slot's last missile.
void KMissle::ResetToFresh() {
    const int nIndex = m_nIndex, nSubWorld = m_nSubWorld, nRegion = m_nRegion;
    const int x = m_nMapX, y = m_nMapY, fx = m_nOffsetX, fy = m_nOffsetY;
    const uint64_t uHandle = m_uSceneHandle;
    m_MissleRes.Clear();
    m_nRangeCenterX = m_nRangeCenterY = m_nRangeRadius = 0;
    m_nTemplateId = 0;
    m_bClientSend = m_bIsMelee = m_bIsPhysical = 0;
    m_nSeries = -1;
    m_nMoveKind = m_nHeight = m_nZSpeed = m_nLifeTime = m_nSpeed = m_nSkillId = 0;
    m_bIsRangeDmg = m_nTargetRelation = m_bAutoExplode = m_nTargetMissle = m_bByMissle = 0;
    m_nStopWhenMove = m_bHeelAtParent = m_nLauncherStartX = m_nLauncherStartY = 0;
    m_nCollidRange = m_nDmgRange = m_bColVanish = m_nStickNpc = m_bCanSlow = 0;
    m_bFlyEvent = m_nFlyEventTime = m_bStartEvent = m_bCollideEvent = m_bVanishEvent = 0;
    m_nDmgInterval = 0;
    m_nCurrentLife = m_nStartLifeTime = m_nVanishLife = 0;
    m_nMapZ = 0;
    m_nLaunchX = m_nLaunchY = m_bDoHurt = m_nXFactor = m_nYFactor = m_nSkillLevel = 0;
    m_nMissRate = m_nHitCount = m_nTargetNpc = 0;
    m_dwTargetNpcId = 0;
    m_nLauncher = 0;
    m_dwLauncherId = 0;
    m_nLauncherPkState = m_nParentMissle = m_nZAcc = 0;
    m_eMissleStatus = MISSLE_STATUS_WAIT;
    m_nParam1 = m_nParam2 = m_nParam3 = m_nMoveCounter = m_nReturnLife = 0;
    std::memset(m_nHitOnceList, 0, sizeof(m_nHitOnceList));
    std::memset(m_nDamageStack, 0, sizeof(m_nDamageStack));
    m_nDamageStackPos = 0;
    m_nDir = m_nShowDir = m_nAngle = m_nCreateFrame = m_bUseAttackRating = 0;
    m_nNextDamageLife = 0;
    m_bMultiShow = 0;
    m_bColFollowTarget = 1;
    // White light and radius 50 match the defaults that GetInfoFromTabFile uses for these columns.
    m_nRedLum = m_nGreenLum = m_nBlueLum = 255;
    m_wLightRadius = 50;
    m_nMapFlags = m_bNeedShadow = m_nMaxShadowNum = 0;
    KMissleRes &r = m_MissleRes;
    r.m_bVanished = r.m_bLoopPlay = r.m_nSubLoop = r.m_nSubStart = r.m_nSubStop = 0;
    std::memset(r.m_StateRes, 0, sizeof(r.m_StateRes));
    std::memset(r.m_StateResB, 0, sizeof(r.m_StateResB));
    m_nIndex = nIndex;
    m_nSubWorld = nSubWorld;
    m_nRegion = nRegion;
    m_nMapX = x;
    m_nMapY = y;
    m_nOffsetX = fx;
    m_nOffsetY = fy;
    m_uSceneHandle = uHandle;
    r.m_nMissleIndex = nIndex;
}

int KMissle::GetInfoFromTabFile(int nRow) {
    if (nRow <= 0)
        return 0;
    return GetInfoFromTabFile(&g_MisslesSetting, nRow);
}

// Fills this object as a template and returns 0 only for a null table or a row below 1. Missing
// columns do not fail the load; they take the defaults given here.
int KMissle::GetInfoFromTabFile(KITabFile *pTab, int nRow) {
    if (!pTab || nRow < 1)
        return 0;
    // In a template the index is its table row, not a live slot number.
    m_nIndex = nRow;
    // Heights are kept in 1/1024 units: a table value of 5 is stored as 5120, and the shift by 10
    // elsewhere turns it back into 5.
    m_nHeight = Saturate(int64_t(ReadInt(pTab, nRow, "MissleHeight", 0)) * 1024);
    m_nLifeTime = ReadInt(pTab, nRow, "LifeTime", 0);
    m_nSpeed = ReadInt(pTab, nRow, "Speed", 0);
    m_nCollidRange = ReadInt(pTab, nRow, "CollidRange", 0);
    m_bColVanish = ReadInt(pTab, nRow, "ColVanish", 0);
    m_bCanSlow = ReadInt(pTab, nRow, "CanSlow", 0);
    m_bIsRangeDmg = ReadInt(pTab, nRow, "IsRangeDmg", 0);
    m_nDmgRange = ReadInt(pTab, nRow, "DmgRange", 0);
    m_nMoveKind = ReadInt(pTab, nRow, "MoveKind", 0);
    m_nZAcc = ReadInt(pTab, nRow, "Zacc", 0);
    m_nZSpeed = ReadInt(pTab, nRow, "Zspeed", 0);
    m_nParam1 = ReadInt(pTab, nRow, "Param1", 0);
    m_nParam2 = ReadInt(pTab, nRow, "Param2", 0);
    m_nParam3 = ReadInt(pTab, nRow, "Param3", 0);
    m_bAutoExplode = ReadInt(pTab, nRow, "AutoExplode", 0);
    m_nDmgInterval = ReadInt(pTab, nRow, "DmgInterval", 0);
    m_nRedLum = ReadInt(pTab, nRow, "RedLum", 255);
    m_nGreenLum = ReadInt(pTab, nRow, "GreenLum", 255);
    m_nBlueLum = ReadInt(pTab, nRow, "BlueLum", 255);
    m_wLightRadius = static_cast<uint16_t>(ReadInt(pTab, nRow, "LightRadius", 50));
    m_bMultiShow = ReadInt(pTab, nRow, "MultiShow", 0);
    m_MissleRes.m_bLoopPlay = ReadInt(pTab, nRow, "LoopPlay", 0);
    m_MissleRes.m_nSubLoop = ReadInt(pTab, nRow, "SubLoop", 0);
    m_MissleRes.m_nSubStart = ReadInt(pTab, nRow, "SubStart", 0);
    m_MissleRes.m_nSubStop = ReadInt(pTab, nRow, "SubStop", 0);
    m_bColFollowTarget = ReadInt(pTab, nRow, "ColFollowTarget", 0);
    for (int s = 0; s < MISSLE_STATUS_COUNT; ++s) {
        ReadState(pTab, nRow, s, false, m_MissleRes.m_StateRes[s]);
        ReadState(pTab, nRow, s, true, m_MissleRes.m_StateResB[s]);
    }
    return 1;
}

// Copies in the opposite direction to a usual assignment: the left operand is the template and
// stays unchanged, while the right operand is the live missile that gets filled and returned. Slot
// index, position, launcher and target are not touched, so they have to be set separately.
KMissle &KMissle::operator=(KMissle &live) {
    if (&live == this)
        return live;
    live.m_nHeight = m_nHeight;
    live.m_nLifeTime = m_nLifeTime;
    live.m_nSpeed = m_nSpeed;
    live.m_nCollidRange = m_nCollidRange;
    live.m_bColVanish = m_bColVanish;
    live.m_bCanSlow = m_bCanSlow;
    live.m_bIsRangeDmg = m_bIsRangeDmg;
    live.m_nDmgRange = m_nDmgRange;
    live.m_nMoveKind = m_nMoveKind;
    live.m_nZAcc = m_nZAcc;
    live.m_nZSpeed = m_nZSpeed;
    live.m_nParam1 = m_nParam1;
    live.m_nParam2 = m_nParam2;
    live.m_nParam3 = m_nParam3;
    live.m_bAutoExplode = m_bAutoExplode;
    live.m_nDmgInterval = m_nDmgInterval;
    live.m_bMultiShow = m_bMultiShow;
    live.m_MissleRes.m_bLoopPlay = m_MissleRes.m_bLoopPlay;
    live.m_nRedLum = m_nRedLum;
    live.m_nGreenLum = m_nGreenLum;
    live.m_nBlueLum = m_nBlueLum;
    live.m_wLightRadius = m_wLightRadius;
    live.m_MissleRes.m_nSubLoop = m_MissleRes.m_nSubLoop;
    live.m_MissleRes.m_nSubStart = m_MissleRes.m_nSubStart;
    live.m_MissleRes.m_nSubStop = m_MissleRes.m_nSubStop;
    live.m_bColFollowTarget = m_bColFollowTarget;
    live.m_bFlyEvent = m_bFlyEvent;
    live.m_nFlyEventTime = m_nFlyEventTime;
    live.m_bStartEvent = m_bStartEvent;
    live.m_bCollideEvent = m_bCollideEvent;
    live.m_bVanishEvent = m_bVanishEvent;
    live.m_nAngle = m_nAngle;
    live.m_nMapZ = m_nHeight >> 10;

    // From here on the per-flight state starts again from zero, so counters and hit records of the
    // slot's previous missile do not carry over.
    live.m_nMoveCounter = 0;
    live.m_nReturnLife = 0;
    live.m_nStickNpc = 0;
    live.m_nCurrentLife = 0;
    live.m_nMissRate = 0;
    live.m_nHitCount = 0;
    std::memset(live.m_nHitOnceList, 0, sizeof(live.m_nHitOnceList));
    std::memset(live.m_nDamageStack, 0, sizeof(live.m_nDamageStack));
    live.m_nDamageStackPos = 0;
    live.m_MissleRes.m_bVanished = 0;
    // A reused slot must not inherit its last missile's damage timer.
    live.m_nNextDamageLife = 0;

    // The choice between the two sprite sets is made once for the whole missile, so its statuses
    // match. The chosen set goes into the live m_StateRes, which is the set CreateSpecialEffect
    // reads.
    const bool bSetB = m_bMultiShow != 0 && g_Random(2) != 0;
    const KMissleStateSprite *pSrc = bSetB ? m_MissleRes.m_StateResB : m_MissleRes.m_StateRes;
    const KMissleRes &first = g_MisslesLib[MISSLE_TEMPLATE_FIRST].m_MissleRes;
    const KMissleStateSprite *pFirst = bSetB ? first.m_StateResB : first.m_StateRes;
    // With this option on, a status that has an animation takes the record of the first template
    // instead. A status without one is cleared, so the option adds no effect where the missile had
    // none.
    const bool bSame = GetCoreOption(CORE_OPTION_SAME_SKILLS) != 0;
    for (int s = 0; s < MISSLE_STATUS_COUNT; ++s) {
        KMissleStateSprite &dst = live.m_MissleRes.m_StateRes[s];
        const KMissleStateSprite *pFrom = &pSrc[s];
        if (bSame) {
            if (!pSrc[s].szFile[0]) {
                std::memset(&dst, 0, sizeof(dst));
                continue;
            }
            pFrom = &pFirst[s];
        }
        // Source and target can be the same record when the right operand is itself the first
        // template.
        if (pFrom == &dst)
            continue;
        g_CopyMissleName(dst.szFile, pFrom->szFile);
        g_CopyMissleName(dst.szSound, pFrom->szSound);
        dst.nTotalFrame = pFrom->nTotalFrame;
        dst.nInterval = pFrom->nInterval;
        dst.nDir = pFrom->nDir;
    }
    return live;
}

// While stuck to a valid NPC, the missile reports that NPC's position. With a fly event set, this
// read also ends the sticking, so the next call reports the missile's own cell; the getter can
// therefore change state.
void KMissle::GetMpsPos(int *pX, int *pY) {
    if (m_nStickNpc > 0 && ValidNpc(m_nStickNpc)) {
        Npc[m_nStickNpc].GetMpsPos(pX, pY);
        if (m_bFlyEvent)
            m_nStickNpc = 0;
        return;
    }
    if (World()) {
        World()[0].NewMap2Mps(m_nRegion, m_nMapX, m_nMapY, m_nOffsetX, m_nOffsetY, pX, pY);
        return;
    }
    if (pX)
        *pX = 0;
    if (pY)
        *pY = 0;
}

void KMissle::GetLightInfo(KLightInfo *pLight) {
    if (!pLight)
        return;
    GetMpsPos(&pLight->nMpsX, &pLight->nMpsY);
    pLight->nMpsZ = m_nMapZ;
    // Packs opaque alpha, red, green and blue into one value, keeping the low byte of each: 255,
    // 128, 0 gives 0xFFFF8000.
    pLight->dwColor = 0xFF000000u | (uint32_t(m_nRedLum & 0xFF) << 16) | (uint32_t(m_nGreenLum & 0xFF) << 8) |
                      uint32_t(m_nBlueLum & 0xFF);
    pLight->nRadius = m_wLightRadius;
}

// Needs the slot index and scene handle still intact, so it has to run before Release sets the
// index to -1.
void KMissle::LeaveScene() {
    if (m_nIndex < 1 || m_nIndex >= MAX_MISSLE)
        return;
    g_pScenePlace->RemoveObject(MISSLE_SCENE_KIND, m_nIndex, m_uSceneHandle);
    if (g_pGameWorld)
        g_pGameWorld->MoveObject(MISSLE_WORLD_NODE, m_nIndex, 0, true, 0, 0, 0);
}

// A launcher that is no longer valid counts as moved. Otherwise a difference of one unit from the
// recorded start position is enough.
bool KMissle::LauncherMoved() const {
    if (!ValidNpc(m_nLauncher))
        return true;
    int x = 0, y = 0;
    Npc[m_nLauncher].GetMpsPos(&x, &y);
    return x != m_nLauncherStartX || y != m_nLauncherStartY;
}

// Used before DoVanish when the range limit ends a flight, so that no vanish event is raised.
void KMissle::ClearEventFlags() {
    m_bAutoExplode = m_bCollideEvent = m_bStartEvent = m_bFlyEvent = m_bVanishEvent = 0;
}

// Advances the missile by one step. The order matters: effects are drawn and expired first, then
// come the removal tests, the range and lifetime limits, take-off, flight and the scene update. A
// return of 0 means the step was cut short because the missile cannot run or was given up.
int KMissle::Activate() {
    if (m_nIndex < 1 || m_nRegion < 0 || !World())
        return 0;
    if (!ValidNpc(m_nLauncher)) {
        DoVanish();
        return 0;
    }
    const unsigned int F = WorldFrame();
    for (KNode *p = m_MissleRes.m_SpecialList.GetHead(); p;) {
        // The successor is read first because the current node may be deleted below.
        KNode *pNext = p->GetNext();
        KSkillSpecialNode *pNode = static_cast<KSkillSpecialNode *>(p);
        KSkillSpecial *s = pNode->m_pSkillSpecial;
        // The end frame is exclusive: an effect starting at 100 with end 110 is drawn through
        // frame 109 and dropped at 110.
        if (!s || s->m_nEndFrame <= F) {
            if (s)
                s->Remove();
            pNode->Remove();
            delete pNode;
        } else if (int64_t(s->m_nStartFrame) <= int64_t(F)) {
            s->Draw(F);
        }
        p = pNext;
    }
    // A vanished missile keeps its slot until the last effect has gone, because each effect holds
    // a pointer to a sprite record inside this object.
    if (m_MissleRes.m_bVanished && m_MissleRes.m_SpecialList.IsEmpty()) {
        Remove();
        return 0;
    }
    // A changed PK state of the launcher removes the missile directly. This bypasses DoVanish, so
    // neither a vanish event nor a vanish effect follows.
    if (Npc[m_nLauncher].m_PKState != m_nLauncherPkState) {
        Remove();
        return 0;
    }
    if (m_nTargetNpc > 0) {
        // The id comparison detects an NPC slot that now holds a different NPC. Losing the target
        // only clears the index; the missile flies on.
        if (!ValidNpc(m_nTargetNpc) || Npc[m_nTargetNpc].m_dwID != m_dwTargetNpcId ||
            Npc[m_nTargetNpc].m_SubWorldIndex != m_nSubWorld || Npc[m_nTargetNpc].m_HiddenState > 0)
            m_nTargetNpc = 0;
    }
    bool bToMove = false;
    if (m_nRangeRadius > 0) {
        if (m_eMissleStatus == MISSLE_STATUS_VANISH) {
            bToMove = true;
        } else {
            int x = 0, y = 0;
            GetMpsPos(&x, &y);
            const double dx = double(x) - m_nRangeCenterX, dy = double(y) - m_nRangeCenterY;
            const double d = std::sqrt(dx * dx + dy * dy);
            const double r = m_nRangeRadius;
            // Move kind 0 may sit exactly on the rim, the other kinds may not: with radius 100 and
            // distance 100, kind 0 stays and kind 1 vanishes.
            if (m_nMoveKind == 0 ? d > r : d >= r) {
                // Cleared first, since DoVanish would otherwise raise the vanish event.
                m_bVanishEvent = 0;
                DoVanish();
                return 1;
            }
        }
    }
    if (!bToMove) {
        if (m_nCurrentLife >= m_nLifeTime && m_eMissleStatus != MISSLE_STATUS_VANISH &&
            m_eMissleStatus != MISSLE_STATUS_COLLISION) {
            if (m_bAutoExplode) {
                ProcessCollision();
                if (m_bCollideEvent) {
                    m_nStickNpc = 0;
                    RaiseSkillEvent(EVENT_COLLIDE);
                }
            }
            DoVanish();
        }
        // Release sets the index to -1, so a value below 1 means the slot was given up during the
        // calls above and must not be used further.
        if (m_nIndex < 1)
            return 0;
        // Equality makes take-off happen on a single step: with a start life of 5, the calls at
        // life 0 to 4 wait and the call at 5 takes off and also flies its first step.
        if (m_nCurrentLife == m_nStartLifeTime && m_eMissleStatus != MISSLE_STATUS_VANISH) {
            if (PrePareFly()) {
                int x = 0, y = 0;
                GetMpsPos(&x, &y);
                m_MissleRes.PlaySound(MISSLE_STATUS_FLY, x, y, 0);
                DoFly();
            } else {
                DoVanish();
            }
        }
        if (m_nIndex < 1)
            return 0;
        if (m_eMissleStatus == MISSLE_STATUS_FLY) {
            OnFly();
            if (m_nIndex < 1)
                return 0;
            if (m_bFlyEvent) {
                const int n = m_nCurrentLife - m_nStartLifeTime;
                // With interval 4 and start life 2 the event comes at life 2, 6, 10 and so on.
                // Interval 0 raises it once, on the first flying step, and avoids a division by
                // zero.
                if (m_nFlyEventTime ? n % m_nFlyEventTime == 0 : n == 0)
                    RaiseSkillEvent(EVENT_FLY);
            }
        }
    }
    // A vanished missile has already left the scene, and moving it here would put it back.
    if (m_nIndex >= 1 && m_eMissleStatus != MISSLE_STATUS_VANISH) {
        int x = 0, y = 0;
        GetMpsPos(&x, &y);
        const int nLayers = (m_wLightRadius != 0 && m_eMissleStatus != MISSLE_STATUS_WAIT) ? 10 : 2;
        m_uSceneHandle = g_pScenePlace->MoveObject(MISSLE_SCENE_KIND, m_nIndex, x, y, m_nMapZ, m_uSceneHandle, nLayers);
    }
    ++m_nCurrentLife;
    return 1;
}

// Moves the missile to a cell plus an offset that may reach outside that cell. Nothing is written
// until the checks have passed, so on false the old position still stands.
bool KMissle::PlaceAt(int nRegion, int nCellX, int nCellY, int64_t nFineX, int64_t nFineY) {
    KSubWorld *w = World();
    if (!w || !w->m_Region || nRegion < 0 || nRegion >= MAX_REGION)
        return false;
    const int64_t nCellFineX = int64_t(w->m_nCellWidth) * 1024, nCellFineY = int64_t(w->m_nCellHeight) * 1024;
    const int nW = w->m_nRegionWidth, nH = w->m_nRegionHeight;
    if (nCellFineX <= 0 || nCellFineY <= 0 || nW <= 0 || nH <= 0)
        return false;
    // Whole cells are carried, so the offset always names a point inside its cell.
    int64_t cx = nCellX, cy = nCellY;
    int64_t q = nFineX / nCellFineX, rem = nFineX % nCellFineX;
    // Division truncates toward zero, so negative offsets need a correction. In a cell 32 wide
    // (32768 units), 40000 carries one cell and leaves 7232, while -1 becomes the previous cell at
    // 32767.
    if (rem < 0) {
        rem += nCellFineX;
        --q;
    }
    cx += q;
    nFineX = rem;
    q = nFineY / nCellFineY;
    rem = nFineY % nCellFineY;
    if (rem < 0) {
        rem += nCellFineY;
        --q;
    }
    cy += q;
    nFineY = rem;
    int nSlot = nRegion;
    // Crosses at most one region per axis, sideways first and then vertically from the region
    // reached. The slot is checked after each step, before it is used as an index again.
    if (cx < 0) {
        nSlot = w->m_Region[nSlot].m_nConRegion[REGION_NEIGHBOUR_LEFT];
        cx += nW;
    } else if (cx >= nW) {
        nSlot = w->m_Region[nSlot].m_nConRegion[REGION_NEIGHBOUR_RIGHT];
        cx -= nW;
    }
    if (nSlot < 0 || nSlot >= MAX_REGION || cx < 0 || cx >= nW)
        return false;
    if (cy < 0) {
        nSlot = w->m_Region[nSlot].m_nConRegion[REGION_NEIGHBOUR_UP];
        cy += nH;
    } else if (cy >= nH) {
        nSlot = w->m_Region[nSlot].m_nConRegion[REGION_NEIGHBOUR_DOWN];
        cy -= nH;
    }
    if (nSlot < 0 || nSlot >= MAX_REGION || cy < 0 || cy >= nH)
        return false;
    const int nOld = m_nRegion;
    m_nRegion = nSlot;
    m_nMapX = static_cast<int>(cx);
    m_nMapY = static_cast<int>(cy);
    m_nOffsetX = static_cast<int>(nFineX);
    m_nOffsetY = static_cast<int>(nFineY);
    // The world is told only when the region differs and the missile was in one before. By then
    // the fields already hold the new position.
    if (nOld != nSlot && m_nIndex >= 1 && m_nIndex < MAX_MISSLE && nOld >= 0)
        w->MissleChangeRegion(nOld, nSlot, m_nIndex);
    return true;
}

// Moves by a step in 1/1024 units. A zero step succeeds without work; a step of 512 or more whole
// units across, or 1024 or more down, is refused, as is one that PlaceAt cannot place.
int KMissle::CheckBeyondRegion(int nDx, int nDy) {
    if (m_nRegion < 0)
        return 0;
    if (nDx == 0 && nDy == 0)
        return 1;
    if (nDx > 0x7FFFF || nDx < -0x7FFFF || nDy > 0xFFFFF || nDy < -0xFFFFF)
        return 0;
    return PlaceAt(m_nRegion, m_nMapX, m_nMapY, int64_t(m_nOffsetX) + nDx, int64_t(m_nOffsetY) + nDy) ? 1 : 0;
}

// Flies one step: stop conditions, collision, height, then the movement for the move kind, cut at
// the range circle. The paths that end the flight go through DoVanish, so the caller has to check
// the index and status afterwards.
void KMissle::OnFly() {
    KSubWorld *w = World();
    if (!w || m_nSubWorld != 0) {
        DoVanish();
        return;
    }
    bool bStop = m_nStopWhenMove == 2 && LauncherMoved();
    if (!bStop) {
        const int v = w->TestBarrier(m_nRegion, m_nMapX, m_nMapY, m_nOffsetX, m_nOffsetY, 0, 0);
        // Masking out bit 1 means that barrier results 1 and 3 stop the missile, while 0 and 2 let
        // it pass.
        bStop = (v & ~2) == 1;
    }
    int x = 0, y = 0;
    if (bStop) {
        GetMpsPos(&x, &y);
        // Queued before DoVanish, so the effect is in the list that keeps the slot occupied until
        // it has played.
        CreateSpecialEffect(MISSLE_STATUS_VANISH, x, y, m_nMapZ, 0);
        DoVanish();
        return;
    }
    if (CheckCollision() == -1) {
        if (m_bAutoExplode)
            ProcessCollision();
        GetMpsPos(&x, &y);
        CreateSpecialEffect(MISSLE_STATUS_VANISH, x, y, m_nMapZ, 0);
        DoVanish();
        return;
    }
    if (m_nIndex < 1)
        return;
    // The cap is written back to the field, so a faster missile stays at 32 for the rest of its
    // flight.
    if (m_nSpeed > 32)
        m_nSpeed = 32;
    // Height changes only with a non-zero acceleration; vertical speed alone does nothing. From
    // height 1024, speed 512 and acceleration 256, the next heights are 1536 and 1792. A result
    // below zero is set to the ground.
    if (m_nZAcc != 0) {
        const int64_t h = int64_t(m_nHeight) + m_nZSpeed;
        if (h < 0) {
            m_nHeight = 0;
            m_nMapZ = 0;
        } else {
            m_nHeight = Saturate(h);
            m_nMapZ = m_nHeight >> 10;
        }
        m_nZSpeed = Saturate(int64_t(m_nZSpeed) - m_nZAcc);
    }
    int64_t dx = 0, dy = 0;
    // Angles run from 0 to 63 and dp is the one before d, so for d = 0 it wraps to 63.
    const int d = m_nAngle & 63, dp = (d + 63) & 63;
    switch (m_nMoveKind) {
    case 100:
        // Turns back once, at the life that PrePareFly computed. The counter blocks a second turn,
        // and the shown direction flips by half a circle: 40 becomes 8, and 8 becomes 40.
        if (m_nMoveCounter == 0 && m_nCurrentLife >= m_nReturnLife) {
            m_nXFactor = -m_nXFactor;
            m_nYFactor = -m_nYFactor;
            m_nMoveCounter = 1;
            m_nShowDir = m_nShowDir >= 32 ? m_nShowDir - 32 : m_nShowDir + 32;
            EmptyDamageStack();
        }
        [[fallthrough]];
    case 1:
    case 7:
    case 8:
        dx = int64_t(m_nSpeed) * m_nXFactor;
        dy = int64_t(m_nSpeed) * m_nYFactor;
        break;
    case 3:
    case 4: {
        // Faces a quarter turn (16 of 64) ahead of the angle, so 50 becomes 2.
        m_nShowDir = d + 16 > 63 ? d - 48 : d + 16;
        // Kind 3 uses a constant radius. For kind 4 it grows with life: speed 20 at life 10 gives
        // 80.
        const int64_t r = m_nMoveKind == 3 ? int64_t(m_nSpeed) + 30 : int64_t(m_nSpeed) + m_nCurrentLife + 50;
        dx = r * (g_nCos[d] - g_nCos[dp]);
        dy = r * (g_nSin[d] - g_nSin[dp]);
        // With m_nParam2 zero the missile is first put back relative to the launcher's current
        // position, so the circle moves along with the launcher. Otherwise the step is added to
        // the missile's own position.
        if (m_nParam2 == 0 && ValidNpc(m_nLauncher)) {
            const KNpc &l = Npc[m_nLauncher];
            int64_t fx = l.m_OffX, fy = l.m_OffY;
            if (m_nMoveKind == 3) {
                fx += int64_t(g_nCos[d] + g_nCos[dp]) * 30;
                fy += int64_t(g_nSin[d] + g_nSin[dp]) * 30;
            }
            if (!PlaceAt(l.m_RegionIndex, l.m_MapX, l.m_MapY, fx, fy)) {
                DoVanish();
                return;
            }
        }
        m_nAngle = m_nParam1 ? (d + 1) & 63 : (d + 63) & 63;
        break;
    }
    case 5: {
        const int nPrev = m_nMoveCounter++;
        // The old counter value is tested, so the default of 8 gives eight straight steps and a
        // new aim on the ninth.
        if (nPrev >= (m_nParam3 ? m_nParam3 : 8)) {
            m_nMoveCounter = 0;
            if (ValidNpc(m_nTargetNpc) && Npc[m_nTargetNpc].m_dwID == m_dwTargetNpcId &&
                Npc[m_nTargetNpc].m_RegionIndex >= 0) {
                int tx = 0, ty = 0;
                GetMpsPos(&x, &y);
                Npc[m_nTargetNpc].GetMpsPos(&tx, &ty);
                const int nDist = KSubWorld::GetDistance(x, y, tx, ty);
                // At zero distance the old heading is kept, which also avoids dividing by zero.
                if (nDist != 0) {
                    // Stores the heading as a fraction of 1024: 30 across and 40 down at distance
                    // 50 give 614 and 819.
                    m_nXFactor = Saturate(int64_t(tx - x) * 1024 / nDist);
                    m_nYFactor = Saturate(int64_t(ty - y) * 1024 / nDist);
                    const int nDir = g_GetDirIndex(tx - x, ty - y);
                    if (nDir >= 0)
                        m_nDir = m_nShowDir = nDir;
                }
            }
        }
        dx = int64_t(m_nSpeed) * m_nXFactor;
        dy = int64_t(m_nSpeed) * m_nYFactor;
        break;
    }
    default:
        break;
    }
    if (m_nRangeRadius > 0) {
        GetMpsPos(&x, &y);
        const double px = double(int64_t(x) - m_nRangeCenterX), py = double(int64_t(y) - m_nRangeCenterY);
        // Brings the step from 1/1024 units to the units of the position, so both can be compared
        // with the radius.
        const double sx = double(dx) / 1024.0, sy = double(dy) / 1024.0;
        const double pp = px * px + py * py, rr = double(m_nRangeRadius) * m_nRangeRadius;
        if (pp > rr) {
            ClearEventFlags();
            DoVanish();
            return;
        }
        if (dx == 0 && dy == 0)
            return;
        const double qx = px + sx, qy = py + sy;
        if (!(rr > qx * qx + qy * qy)) {
            const double ss = sx * sx + sy * sy, ps = px * sx + py * sy;
            double t = 0;
            if (pp < rr && ss > 0) {
                // Solves for the part t of the step that ends on the rim. With radius 100,
                // position 90 and step 20 straight outward, t is 0.5, so the missile moves 10 and
                // vanishes there.
                const double disc = ps * ps - ss * (pp - rr);
                t = (std::sqrt(disc > 0 ? disc : 0) - ps) / ss;
                t = t < 0 ? 0 : (t > 1 ? 1 : t);
            }
            ClearEventFlags();
            CheckBeyondRegion(static_cast<int>(double(dx) * t), static_cast<int>(double(dy) * t));
            DoVanish();
            return;
        }
    }
    // The limits are tested before the casts, so a huge step cannot wrap into a small one. A step
    // that cannot be placed ends the flight.
    if (dx > INT32_MAX || dx < INT32_MIN || dy > INT32_MAX || dy < INT32_MIN ||
        !CheckBeyondRegion(static_cast<int>(dx), static_cast<int>(dy)))
        DoVanish();
}

void KMissle::DoWait() {
    m_eMissleStatus = MISSLE_STATUS_WAIT;
    int x = 0, y = 0;
    GetMpsPos(&x, &y);
    CreateSpecialEffect(MISSLE_STATUS_WAIT, x, y, m_nMapZ, 0);
}

void KMissle::DoFly() {
    m_eMissleStatus = MISSLE_STATUS_FLY;
}

// Ends the flight but normally keeps the slot; Activate removes it when the effects are done. A
// second call does nothing, because the status is already set.
void KMissle::DoVanish() {
    if (m_eMissleStatus == MISSLE_STATUS_VANISH)
        return;
    m_nVanishLife = m_nCurrentLife;
    m_MissleRes.m_bVanished = 1;
    // Raised while the old status and the place in the scene still hold.
    if (m_bVanishEvent)
        RaiseSkillEvent(EVENT_VANISH);
    m_eMissleStatus = MISSLE_STATUS_VANISH;
    LeaveScene();
    // Activate returns at once for a negative region and would not reach its own removal, so the
    // slot is given up here.
    if (m_nRegion < 0)
        Remove();
}

// Last checks and placement before take-off; on 0 Activate makes the missile vanish instead of
// fly.
int KMissle::PrePareFly() {
    // The turning point lies halfway through the flight: start life 10 and lifetime 50 give 30.
    if (m_nMoveKind == 100)
        m_nReturnLife = m_nStartLifeTime + (m_nLifeTime - m_nStartLifeTime) / 2;
    // Any non-zero setting tests the launcher at take-off; the value 2 makes OnFly repeat the test
    // during flight.
    if (m_nStopWhenMove && LauncherMoved())
        return 0;
    if (m_bHeelAtParent) {
        int px = 0, py = 0;
        if (m_nParentMissle) {
            if (!Missle || m_nParentMissle < 1 || m_nParentMissle >= MAX_MISSLE)
                return 0;
            KMissle &parent = Missle[m_nParentMissle];
            // The parent's slot may by now hold another launcher's missile, so the launcher ids
            // must agree.
            if (parent.m_dwLauncherId != m_dwLauncherId)
                return 0;
            parent.GetMpsPos(&px, &py);
        } else {
            if (!ValidNpc(m_nLauncher))
                return 0;
            Npc[m_nLauncher].GetMpsPos(&px, &py);
        }
        int x = 0, y = 0;
        GetMpsPos(&x, &y);
        // Shifts the missile by the distance its parent or launcher has moved since launch: launch
        // x 100, parent now at 130 and missile at 105 give 135.
        const int64_t nx = int64_t(px) - m_nLaunchX + x, ny = int64_t(py) - m_nLaunchY + y;
        KSubWorld *w = World();
        if (!w || nx < 0 || ny < 0 || nx > INT32_MAX || ny > INT32_MAX)
            return 0;
        int nSlot = -1, cx = 0, cy = 0, fx = 0, fy = 0;
        w->Mps2Map(static_cast<int>(nx), static_cast<int>(ny), &nSlot, &cx, &cy, &fx, &fy);
        if (nSlot < 0 || !PlaceAt(nSlot, cx, cy, fx, fy))
            return 0;
    }
    return 1;
}

// Plays the sound of a status and queues its animation. The sound comes first, so a status without
// a sprite file is still heard although the result is 0.
int KMissle::CreateSpecialEffect(eMissleStatus eState, int x, int y, int nHeight, int nNpc) {
    if (eState < 0 || eState >= MISSLE_STATUS_COUNT)
        return 0;
    m_MissleRes.PlaySound(eState, x, y, 0);
    const KMissleStateSprite &rec = m_MissleRes.m_StateRes[eState];
    if (!rec.szFile[0])
        return 0;
    const bool bFollow = nNpc > 0 && ValidNpc(nNpc);
    const uint32_t dwId = bFollow ? Npc[nNpc].m_dwID : 0;
    if (bFollow) {
        // An NPC gets one effect at a time from this missile. The id is compared too, so an effect
        // left from an earlier NPC in the same slot does not count.
        for (KNode *p = m_MissleRes.m_SpecialList.GetHead(); p; p = p->GetNext()) {
            const KSkillSpecial *s = static_cast<KSkillSpecialNode *>(p)->m_pSkillSpecial;
            if (s && s->m_nFollowNpc == nNpc && s->m_dwFollowNpcId == dwId)
                return 0;
        }
    }
    KSkillSpecialNode *pNode = new (std::nothrow) KSkillSpecialNode;
    KSkillSpecial *s = pNode ? new (std::nothrow) KSkillSpecial : nullptr;
    if (!s) {
        // The node may have been allocated when the effect was not; deleting null is harmless if
        // both failed.
        delete pNode;
        g_CountSkillSpecialDrop();
        return 0;
    }
    const unsigned int F = WorldFrame();
    s->m_nKey = m_nIndex;
    s->m_nX = x;
    s->m_nY = y - 5;
    s->m_nHeight = nHeight;
    s->m_nFollowNpc = bFollow ? nNpc : 0;
    s->m_dwFollowNpcId = dwId;
    s->m_nStatus = eState;
    // Points into this missile's own record, so the record must stay in place while the effect is
    // listed.
    s->m_pSprite = &rec;
    s->m_nStartFrame = static_cast<int>(F);
    // Total frames cover all directions, so they are divided by nDir: 16 frames, 8 directions and
    // interval 2 last 4 frames. Without directions the length is 0, and Activate drops the effect
    // without drawing it.
    const int64_t nLength = rec.nDir > 0 ? int64_t(rec.nInterval) * rec.nTotalFrame / rec.nDir : 0;
    int64_t nEnd = int64_t(F) + nLength;
    nEnd = nEnd < 0 ? 0 : (nEnd > INT32_MAX ? INT32_MAX : nEnd);
    s->m_nEndFrame = static_cast<uint32_t>(nEnd);
    s->m_nDir = rec.nDir > 0 ? m_nDir : -1;
    s->m_nReserved = 0;
    s->Init();
    pNode->m_pSkillSpecial = s;
    m_MissleRes.m_SpecialList.AddTail(pNode);
    return 1;
}

void KMissle::Paint() {
    if (m_nIndex < 1)
        return;
    int x = 0, y = 0;
    GetMpsPos(&x, &y);
    int nFacing = m_nShowDir;
    // With vertical acceleration the facing comes from the flight heading instead of m_nShowDir; a
    // heading without a direction falls back to 0.
    if (m_nZAcc != 0) {
        nFacing = g_GetDirIndex(m_nXFactor, m_nYFactor);
        if (nFacing < 0)
            nFacing = 0;
    }
    m_MissleRes.Draw(m_eMissleStatus, x, y, m_nMapZ, nFacing, m_nLifeTime - m_nStartLifeTime,
                     m_nCurrentLife - m_nStartLifeTime);
    // The scene place defers the leaf's release while it paints, so this is safe from the paint walk.
    if (m_MissleRes.m_bVanished && m_MissleRes.m_SpecialList.IsEmpty() && m_nIndex < MAX_MISSLE)
        LeaveScene();
}

// Empties the slot. The scene is left first because that step needs the index, and the final -1
// marks the slot as unused for the checks elsewhere.
void KMissle::Release() {
    m_nRangeCenterX = m_nRangeCenterY = m_nRangeRadius = 0;
    LeaveScene();
    m_MissleRes.Clear();
    m_nTargetNpc = 0;
    m_dwTargetNpcId = 0;
    m_nIndex = -1;
}

// Takes the missile out of its region's list and then out of the set. The region is needed for the
// first step, so it is set to -1 last.
int KMissle::Remove() {
    if (m_nIndex < 1 || m_nIndex >= MAX_MISSLE)
        return 0;
    const int nIndex = m_nIndex;
    KSubWorld *w = World();
    if (w && w->m_Region && m_nRegion >= 0 && m_nRegion < MAX_REGION)
        w->m_Region[m_nRegion].RemoveMissle(nIndex);
    MissleSet.Remove(nIndex);
    m_nRegion = -1;
    return 1;
}

// Makes a missile that serves to show one animation with its sound, at a point or on an NPC. It
// needs a valid player NPC, which supplies the subworld and direction, and returns 0 if no slot
// can be had.
int KMissle::CreateMissleForShow(const char *pAnimFile, const char *pAnimInfo, const char *pSoundFile,
                                 TMissleForShow *pShow) {
    if (!pShow || !pAnimFile || !pAnimFile[0] || !Missle || !Npc || !Player)
        return 0;
    const int nPlayerNpc = Player[CLIENT_PLAYER_INDEX].m_nIndex;
    if (!ValidNpc(nPlayerNpc))
        return 0;
    // A valid NPC to follow takes priority over the coordinates in pShow.
    const int nFollow = ValidNpc(pShow->nNpcIndex) ? pShow->nNpcIndex : 0;
    int x = pShow->nX, y = pShow->nY;
    if (nFollow)
        Npc[nFollow].GetMpsPos(&x, &y);
    const int i = MissleSet.Add(Npc[nPlayerNpc].m_SubWorldIndex, x, y);
    if (i < 1)
        return 0;
    KMissle &m = Missle[i];
    // A reused slot keeps nothing of its last missile.
    m.ResetToFresh();
    m.m_nShowDir = m.m_nDir = Npc[nPlayerNpc].m_Dir;
    m.m_nCreateFrame = static_cast<int>(WorldFrame());
    if (ValidNpc(pShow->nLauncherIndex)) {
        m.m_nLauncher = pShow->nLauncherIndex;
        m.m_dwLauncherId = Npc[m.m_nLauncher].m_dwID;
        m.m_nLauncherPkState = Npc[m.m_nLauncher].m_PKState;
    }
    m.m_nStartLifeTime = 0;
    // The flight is as short as possible; the queued effect, not the lifetime, decides how long
    // the animation shows.
    m.m_nLifeTime = 1;
    KMissleStateSprite &rec = m.m_MissleRes.m_StateRes[MISSLE_STATUS_WAIT];
    g_CopyMissleName(rec.szFile, pAnimFile);
    g_CopyMissleName(rec.szSound, pSoundFile);
    // Comes after the file name is set, because empty info text makes it read the numbers from
    // that image.
    g_ReadMissleStateNumbers(rec, pAnimInfo);
    m.m_eMissleStatus = MISSLE_STATUS_WAIT;
    m.CreateSpecialEffect(MISSLE_STATUS_WAIT, x, y, 0, nFollow);
    return 1;
}
