#pragma once

// The paint order of the map: scenery base lines partition the ground (branches), smaller
// scenery and runtime objects hang as leaves in y-ordered lists, and a paint pass walks it
// back to front. Main thread, under the scene place's tree lock.

#include <cstdint>
#include <vector>

#include "base/ini_file.h"
#include "base/polygon.h"
#include "core/world/core_draw.h"
#include "core/world/ru_image.h"

struct KBuildinObj;
struct KIpotBranch;

enum { IPOT_LEAF_BUILDIN = 0, IPOT_LEAF_RUNTIME = 1 };

// Layer flags of runtime leaves.
enum { IPOT_RL_GROUND = 1, IPOT_RL_OBJECT = 2, IPOT_RL_TOP = 4, IPOT_RL_LIGHT = 8 };

struct KIpotLeaf {
    int eLeafType = IPOT_LEAF_BUILDIN;
    KIpotLeaf *pNext = nullptr;
    KIpotLeaf *pLeftBranch = nullptr;  // what lies behind
    KIpotLeaf *pRightBranch = nullptr; // what lies in front
    int nx = 0, ny = 0;                // key point

    // The list this leaf is in, kept again as a balanced tree in list order (a treap on a
    // rank made from the leaf's address), so that a point finds its place without walking the
    // list. Each node knows the largest y its subtree's leaves are placed against and how
    // many four-corner scenery leaves the subtree holds.
    KIpotLeaf *pOrderUp = nullptr;
    KIpotLeaf *pOrderLow[2] = {nullptr, nullptr};
    uint32_t uOrderRank = 0;
    int nOrderY = 0;    // the y a point is placed before when it lies above it
    int nOrderMaxY = 0; // the largest nOrderY of the subtree
    int nOrderCorners = 0;
    bool bOrderCorner = false; // four-corner scenery: a point may hang under it
};

// The plain walk of a leaf list for a point's place, kept as the reference the ordered
// search is checked against; off unless set.
void g_SetIpoLinearLeafSearch(bool bLinear);

struct KIpotRuntimeObj : KIpotLeaf {
    KIpotRuntimeObj() { eLeafType = IPOT_LEAF_RUNTIME; }
    int nKind = 0; // 2 ground object, 5 NPC, 7 missile
    int nIndex = 0;
    int nHeight = 0;
    int nLayer = 0;
    KIpotBranch *pParentBranch = nullptr;
    KIpotLeaf *pParentLeaf = nullptr;
    KIpotLeaf *pPrev = nullptr;
    class KLightBase *pLight = nullptr; // the tree's light of this leaf, if any
    // Takes the leaf out of whatever list holds it.
    void Pluck();
};

// Scenery leaf of one built-in object (the key is the base-line start).
struct KIpotBuildinObj : KIpotLeaf {
    int nZero = 0;
    int nEndX = 0, nEndY = 0;
    float fAngleXY = 0;
    float fNodicalY = 0;
    int16_t nImage = -1;
    uint8_t bClone = 0; // made by Clone: the tree frees it
    uint8_t bCut = 0;   // one piece of a longer base line
    KBuildinObj *pBio = nullptr;
    int nRegionX = 0, nRegionY = 0;

    // Splits at cut: this keeps start..cut, the returned leaf takes cut..end; null when cut.x
    // is the end's x.
    KIpotBuildinObj *Clone(const POINT &cut);
    void PaintABuildinObject(const RECT &rc, int nUnused);
};

struct KIpotBranch {
    static const uint32_t m_BranchFlag[2];
    enum { OBJECTS_GROW = 8 };

    uint32_t uFlags = 0;
    KIpotBranch *pParent = nullptr;
    KIpotBranch *pSub[2] = {nullptr, nullptr}; // side s: a sub-branch when its flag bit is set,
    KIpotLeaf *pList[2] = {nullptr, nullptr};  // else a leaf list
    POINT oStart{0, 0}, oEnd{0, 0};
    KIpotBuildinObj *pMainObj = nullptr;
    std::vector<KIpotBuildinObj *> objects; // further scenery of this base line

    ~KIpotBranch() { Clear(); }
    KIpotBranch *SubBranch(int s) const { return (uFlags & m_BranchFlag[s]) ? pSub[s] : nullptr; }

    void AddBranch(KIpotBuildinObj *o);
    void AddSubBranch(int s, KIpotBuildinObj *o);
    void AddAObject(KIpotBuildinObj *o);
    void AddLeafLine(KIpotBuildinObj *o);
    void AddLeafPoint(KIpotLeaf *p);
    void SetLine(const POINT *pStart, const POINT *pEnd);
    void PaintObjectLayer(const RECT &rc);
    void PaintNoneObjectLayer(const RECT &rc, int nLayer);
    void PaintABranchObject(KIpotBuildinObj *o, const RECT &rc);
    void EnumerateObjects(void *pContext, void (*pCallback)(void *, KIpotLeaf *));
    void RemoveAllRtoLeafs(KIpotLeaf *pHolder);
    void Clear();
};

// Steps a single-point scenery animation; without the frame animation option (never set)
// the object shows frame 0.
void g_BuildinObjNextFrame(KBuildinObj *pObj, KRUImage *pReq);

// Geometry over map points (up to about 1,000,000), computed in 64 bits.
int SM_Relation_PointLine(const POINT &p, const POINT &a, const POINT &b);
int SM_Relation_PointLine_New(const POINT &p, const POINT &a, const POINT &b);
int SM_Distance_PointLine(const POINT &p, const POINT &a, const POINT &b);
int SM_Relation_LineLine_CheckCut(const POINT &a1, const POINT &a2, const POINT &b1, const POINT &b2, POINT &cut);
bool SM_IsPointOnLine(const POINT &a, const POINT &b, const POINT &p);
int SM_GetPointFromFloatSting32(const char *pText, int &x, int &y, int &z);
// Replaces what follows the last "\" of pPath (all of it without one) by pName.
void ChangeFileName(char *pPath, int nSize, const char *pName);

// The paint hooks the tree calls; the core's own by default.
struct KIpoTreeHooks {
    int (*pDraw)(uint32_t uKind, int nIndex, int x, int y, int a, int b, int nFlags, int z);
    void (*pLightInfo)(uint32_t uKind, int nIndex, KLightInfo *pLight);
};
void g_SetIpoTreeHooks(const KIpoTreeHooks *pHooks); // null: the core's
const KIpoTreeHooks &g_GetIpoTreeHooks();

// A region's built-in light record, 28 bytes, little-endian, at these offsets: map position
// x, y, z (i32 each), colour (u32, alpha in the top byte, then red, green, blue), radius (i32,
// map units), breathing cycle (i32, frames; below 2 the light keeps its colour) and breathing
// depth (i32, 256ths each channel loses at the dimmest point of the cycle, 0..256).
enum {
    BUILDIN_LIGHT_X = 0,
    BUILDIN_LIGHT_Y = 4,
    BUILDIN_LIGHT_Z = 8,
    BUILDIN_LIGHT_COLOR = 12,
    BUILDIN_LIGHT_RADIUS = 16,
    BUILDIN_LIGHT_CYCLE = 20,
    BUILDIN_LIGHT_DEPTH = 24,
    BUILDIN_LIGHT_BYTES = 28,
};

class KLightBase {
public:
    virtual ~KLightBase() = default;
    // One frame of the light's own life; a light of a runtime object keeps what it was given.
    virtual void Breath() {}
    KIpotLeaf *m_pParent = nullptr; // null for a built-in light
    KLightInfo m_oPosition{};
};

// A built-in light that brightens and dims over its cycle: full colour at the start, dimmest
// half way, the level falling and rising in straight lines.
class KSelfBreathLight : public KLightBase {
public:
    // From one record of BUILDIN_LIGHT_BYTES bytes.
    void Init(const unsigned char *pRecord);
    void Breath() override;
    // The colour at step nState (0..cycle-1) of a cycle of nCycle frames and the given depth.
    static uint32_t BreathColor(uint32_t dwColor, int nCycle, int nDepth, int nState);

    uint32_t m_dwColor = 0; // the colour at full breath
    int m_nCycle = 0;
    int m_nDepth = 0;
    int m_nState = 0;
};

class KIpoTree {
public:
    enum { LIGHT_GRID_W = 48, LIGHT_GRID_H = 96, LIGHT_CELL = 32 };

    KIpoTree();
    ~KIpoTree();
    KIpoTree(const KIpoTree &) = delete;
    KIpoTree &operator=(const KIpoTree &) = delete;

    void AddBranch(KIpotBuildinObj *o);
    void AddLeafLine(KIpotBuildinObj *o);
    void AddLeafPoint(KIpotLeaf *p);
    // Takes a runtime leaf out of the tree or out of the leaves held aside by Fell.
    void PluckRto(KIpotRuntimeObj *p);
    void SetPermanentBranchPos(int x1, int x2, int y);
    void Fell();
    void StrewRtoLeafs(const RECT &rc);
    void Clear();
    void Paint(const RECT &rc, int nLayer);
    // One frame of every light (the built-in ones breathe).
    void Breathe();
    void EnableBioLights(bool b) { m_bBioLights = b; }
    void EnableDynamicLights(bool b) { m_bDynamicLights = b; }
    void SetLightGridOrigin(int x, int y) {
        m_nGridX = x;
        m_nGridY = y;
    }
    void SetTime(int t) { m_nTime = t; }
    void SetIndoor(bool b) { m_bIndoor = b; }
    void SetAmbient(uint32_t c) { m_dwAmbient = c; }
    uint32_t GetAmbient() const { return m_dwAmbient; }

    // Lights.
    static void ObjectsCallback(void *pContext, KIpotLeaf *pLeaf);
    void FillLineObstacle(int x1, int y1, int x2, int y2, int nId);
    bool CanLighting(int x1, int y1, int x2, int y2) const;
    void RenderLightMap();
    // nCount records of BUILDIN_LIGHT_BYTES bytes each; a record of radius 0 or below adds no
    // light. The lights go with the scenery (Fell and Clear drop them).
    void AddBuildinLight(const void *pLights, int nCount);
    size_t LightCount() const { return m_Lights.size(); }
    const KLightBase *Light(size_t i) const { return m_Lights[i]; }
    uint32_t LightMapCell(int i, int j) const { return m_LightMap[i + LIGHT_GRID_W * j]; }
    int LightGridId(int i, int j) const { return m_Grid[i + LIGHT_GRID_W * j].nId; }

private:
    struct GridCell {
        int nId = 0;
        float fDx = 0, fDy = 0;
        int nSpare = 0;
    };
    KIpotBranch *Top() { return m_pRoot ? m_pRoot : &m_Permanent; }
    bool Unhold(KIpotRuntimeObj *p);
    void DropLight(KIpotLeaf *pLeaf);
    void RebuildLightGrid();
    const GridCell *CellAt(int x, int y) const;

    KIpotBranch *m_pRoot = nullptr;
    KIpotBranch m_Permanent;
    KIpotLeaf m_Holder;
    int m_nGridX = 0, m_nGridY = 0;
    int m_nTime = 0;
    bool m_bIndoor = false;
    bool m_bBioLights = true;
    bool m_bDynamicLights = true;
    uint32_t m_dwAmbient = 0xFF000000u;
    std::vector<GridCell> m_Grid;
    std::vector<uint32_t> m_LightMap;
    std::vector<KLightBase *> m_Lights;
    std::vector<KLightBase *> m_SpareLights; // runtime leaves' lights, kept for reuse
    // Made at the first runtime light: as many as the scene place keeps leaves for.
    enum { RUNTIME_LIGHT_RESERVE = 1024 + 500 + 256 };
    bool m_bLightsReserved = false;
};
