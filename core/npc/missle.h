#pragma once

#include <cstdint>

#include "core/npc/missle_res.h"
#include "core/world/index_node.h"

class KITabFile;
struct KLightInfo;

enum {
    MAX_MISSLE = 500,      // live pool; slots 1..499 hold missiles
    MAX_MISSLESTYLE = 650, // templates; ids 1..649
    MISSLE_TEMPLATE_FIRST = 1,
    MISSLE_TEMPLATE_LAST = MAX_MISSLESTYLE - 1,
    MISSLE_DAMAGE_LIST = 20, // hit-once list and damage ring
};

// Template ids index g_MisslesLib only through this range.
inline bool g_IsValidMissleTemplate(int nId) {
    return nId >= MISSLE_TEMPLATE_FIRST && nId <= MISSLE_TEMPLATE_LAST;
}

// The paint-order tree's kind for missile leaves, and the world layer's.
enum { MISSLE_SCENE_KIND = 7, MISSLE_WORLD_NODE = 3 };

// Argument of KMissle::CreateMissleForShow.
struct TMissleForShow {
    int nX, nY;      // map pixels
    int nNpcIndex;   // above 0: the effect sits on and follows this NPC
    int nLauncherIndex;
};

// A missile: a template of g_MisslesLib or a live record of Missle. Main thread only.
class KMissle {
public:
    KMissle();
    virtual ~KMissle() = default;
    KMissle(const KMissle &) = delete;
    // Called on a template: copies it into the live record and returns that record.
    KMissle &operator=(KMissle &live);

    int m_nRangeCenterX = 0, m_nRangeCenterY = 0;
    int m_nRangeRadius = 0; // 0: no range circle
    KIndexNode m_RegionNode;
    int m_nTemplateId = 0;
    int m_bClientSend = 0;
    int m_bIsMelee = 0, m_bIsPhysical = 0, m_nSeries = -1;
    int m_nMoveKind = 0;
    int m_nHeight = 0; // times 1024
    int m_nZSpeed = 0;
    int m_nLifeTime = 0;
    int m_nSpeed = 0;
    int m_nSkillId = 0;
    int m_bIsRangeDmg = 0;
    int m_nTargetRelation = 0;
    int m_bAutoExplode = 0;
    int m_nTargetMissle = 0; // carried
    int m_bByMissle = 0;     // carried
    int m_nStopWhenMove = 0;
    int m_bHeelAtParent = 0;
    int m_nLauncherStartX = 0, m_nLauncherStartY = 0;
    int m_nCollidRange = 0;
    int m_nDmgRange = 0;
    int m_bColVanish = 0;
    int m_nStickNpc = 0;
    int m_bCanSlow = 0; // carried
    int m_bFlyEvent = 0, m_nFlyEventTime = 0;
    int m_bStartEvent = 0, m_bCollideEvent = 0, m_bVanishEvent = 0;
    int64_t m_nDmgInterval = 0;
    int m_nCurrentLife = 0;
    int m_nStartLifeTime = 0;
    int m_nVanishLife = 0;
    int m_nMapX = 0, m_nMapY = 0; // cell in the region
    int m_nMapZ = 0;              // height in map units
    int m_nOffsetX = 0, m_nOffsetY = 0;
    int m_nLaunchX = 0, m_nLaunchY = 0;
    int m_bDoHurt = 0; // carried
    int m_nXFactor = 0, m_nYFactor = 0;
    int m_nSkillLevel = 0;
    int m_nMissRate = 0; // carried
    int m_nHitCount = 0; // 0: unlimited
    int m_nTargetNpc = 0;
    uint32_t m_dwTargetNpcId = 0;
    int m_nLauncher = 0;
    uint32_t m_dwLauncherId = 0;
    int m_nLauncherPkState = 0;
    int m_nParentMissle = 0;
    int m_nZAcc = 0;
    eMissleStatus m_eMissleStatus = MISSLE_STATUS_WAIT;
    int m_nIndex = -1; // pool index of a live missile (-1 free), MissleId of a template
    int m_nSubWorld = 0;
    int m_nRegion = -1; // window slot, -1 outside the loaded regions
    int m_nParam1 = 0, m_nParam2 = 0, m_nParam3 = 0;
    int m_nMoveCounter = 0;
    int m_nReturnLife = 0;
    int m_nHitOnceList[MISSLE_DAMAGE_LIST] = {};
    int m_nDamageStack[MISSLE_DAMAGE_LIST] = {};
    int m_nDamageStackPos = 0;
    int m_nDir = 0;
    int m_nShowDir = 0;
    int m_nAngle = 0;
    int m_nCreateFrame = 0; // carried
    int m_bUseAttackRating = 0; // IsUseAR, carried
    int64_t m_nNextDamageLife = 0;
    int m_bMultiShow = 0;
    int m_bColFollowTarget = 1;
    int m_nRedLum = 255, m_nGreenLum = 255, m_nBlueLum = 255;
    uint16_t m_wLightRadius = 50;
    KMissleRes m_MissleRes;
    uint64_t m_uSceneHandle = 0;
    // Carried for skill casting.
    int m_nMapFlags = 0;
    int m_bNeedShadow = 0;
    int m_nMaxShadowNum = 0;

    // Reads a template from a row of the missile table; 0 for a row below 1.
    int GetInfoFromTabFile(KITabFile *pTab, int nRow);
    int GetInfoFromTabFile(int nRow);
    int Init(int, int, int, int, int) { return m_MissleRes.Init(); }
    // The per-frame step; 0 when the record is not live, has no launcher or was removed.
    int Activate();
    void Paint();
    void GetMpsPos(int *pX, int *pY);
    void GetLightInfo(KLightInfo *pLight);

    void DoWait();
    void DoFly();
    void DoVanish();
    void Vanish() { DoVanish(); }
    void DoCollision(int nNpc);
    int PrePareFly();
    void OnWait() {}
    void OnFly();
    void OnVanish() {}
    void OnCollision() {}

    // Hits and damage.
    int CheckCollision();
    int ProcessCollision();
    int ProcessCollision(int nLauncher, int nRegion, int nX, int nY, int nRange, int nRelation);
    int CheckRepeatDamage(int nNpc) const;
    int CheckCanDamage(int nNpc) const;
    void PushNpcInDamageStack(int nNpc);
    void EmptyDamageStack();
    // The cell (dx, dy) away from cell (x, y) of a window region, at most one region step per axis.
    static int GetOffsetAxis(int nSubWorld, int nRegion, int nX, int nY, int nDx, int nDy, int &nOutRegion,
                             int &nOutX, int &nOutY);

    // Moves by a step in 1/1024 map units; 0 when the move is refused (nothing changes).
    int CheckBeyondRegion(int nDx, int nDy);
    int CreateSpecialEffect(eMissleStatus eState, int x, int y, int nHeight, int nNpc);
    void Release();
    int Remove();
    static int CreateMissleForShow(const char *pAnimFile, const char *pAnimInfo, const char *pSoundFile,
                                   TMissleForShow *pShow);

    // Puts the record back to a freshly made one, keeping its pool index, place and list node.
    void ResetToFresh();

private:
    enum eSkillEvent { EVENT_FLY, EVENT_COLLIDE, EVENT_VANISH };
    void RaiseSkillEvent(eSkillEvent eEvent);
    // Moves to a place given by cell and an offset of any size; false (nothing changes) when it
    // lies beyond the window.
    bool PlaceAt(int nRegion, int nCellX, int nCellY, int64_t nFineX, int64_t nFineY);
    void LeaveScene();
    bool LauncherMoved() const;
    void ClearEventFlags();
};

extern KMissle g_MisslesLib[MAX_MISSLESTYLE];
// The live pool: MAX_MISSLE records made once by the core start-up.
extern KMissle *Missle;

// A state record's frames, directions and interval from its info text ("frames,directions,
// interval"); an empty text with a named animation reads the sprite header; with neither the
// numbers stay.
void g_ReadMissleStateNumbers(KMissleStateSprite &rec, const char *pInfo);
// A sound name as the records keep it (UTF-8, "/", lower case, no leading "/"); empty when the
// result does not fit in 127 bytes.
void g_MakeMissleSoundName(char (&dst)[128], const char *pGbkName);
