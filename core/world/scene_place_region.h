#pragma once

// One region of the scene place's window: its ground tiles, cover objects, built-in scenery,
// obstacle and trap cells, read from the region's data files.

#include <cstddef>
#include <cstdint>
#include <map>
#include <memory>
#include <vector>

#include "base/ini_file.h"
#include "core/world/ipo_tree.h"
#include "core/world/region.h"
#include "core/world/ru_image.h"

class KPakFile;

enum {
    REGION_SECTION_OBSTACLE_IDX = 0,
    REGION_SECTION_TRAP_IDX = 1,
    REGION_SECTION_NPC_IDX = 2,
    REGION_SECTION_OBJECT_IDX = 3,
    REGION_SECTION_GROUND_IDX = 4,
    REGION_SECTION_BUILDIN_IDX = 5,
    REGION_SECTION_READ = 6,
    REGION_WIDTH_UNITS = 512,
    REGION_HEIGHT_UNITS = 1024,
    REGION_CELL_UNITS = 32,
    REGION_OBSTACLE_BYTES = REGION_CELLS_X_MAX * REGION_CELLS_Y_MAX * 4,
    REGION_TRAP_HEAD = 12,
    REGION_TRAP_RECORD = 8,
    REGION_GROUND_HEAD = 12,
    REGION_TILE_NAME_MAX = 128,
    REGION_BUILDIN_HEAD = 16,
    REGION_LIGHT_BYTES = 28,
    REGION_OWN_COVER = 4, // owner byte of a region's own cover objects
    BUILDIN_FOUR_CORNER = 0x300,
    BUILDIN_HIGHLIGHT = 0x400,
};

#pragma pack(push, 1)
struct KSPRCoverGroundObj {
    int32_t nPositionX;
    int32_t nPositionY;
    char szImage[128];
    uint16_t nWidth;
    uint16_t nHeight; // covers 2 x height map units in y
    uint16_t nFrame;
    uint8_t bRelateRegion; // owner: 4 own, else the direction of the neighbour it came from
    uint8_t nLayer;
    int16_t nOrder;
};

struct KBuildinObjPoint {
    int32_t x, y, z;
};

struct KBuildinObj {
    uint32_t Props;
    KBuildinObjPoint oPos1, oPos2, oPos3, oPos4;
    int16_t nImgWidth;
    int16_t nImgHeight;
    char szImage[128];
    uint32_t uFlipTime;
    uint16_t nFrame;
    uint16_t nNumFrames;
    uint16_t nAniSpeed; // 0 a still picture by its corners; else a single-point animated sprite
    uint16_t nUnused1;
    int32_t nPosX, nPosY;
    uint32_t nPosZ;
    int32_t nEndX; // base-line end; for above-head objects the frame state
    uint32_t nEndY;
    uint32_t nUnused2;
    float fAngleXY;  // base-line slope
    float fNodicalY; // base-line intercept
};

struct KBuildinHead {
    uint32_t nNumObj;
    uint16_t nNumBranch;
    uint16_t nNumLine;
    uint16_t nNumPoint;
    uint16_t nNumAboveHead;
    uint16_t nUnused;
    uint16_t nNumLight;
};

struct KBuildInLightInfo {
    unsigned char raw[REGION_LIGHT_BYTES];
};
#pragma pack(pop)

static_assert(sizeof(KSPRCoverGroundObj) == 146, "cover object record");
static_assert(sizeof(KBuildinObj) == 228, "built-in object record");
static_assert(sizeof(KBuildinHead) == 16, "built-in section header");

// The ground image a region borrows from the scene place while it is in the process area.
struct KSPRegionGroundImage {
    uint8_t bInUse = 0;
    uint8_t bPrepared = 0;
    int nLeft = 0, nTop = 0, nRight = 0, nBottom = 0;
};

// Region files that could be opened but not read, or held a refused section.
int g_GetRegionLoadFailures();

class KScenePlaceRegionC {
public:
    enum { STATUS_EMPTY = 0, STATUS_TO_LOAD = 1, STATUS_LOADING = 2, STATUS_LOADED = 3 };

    KScenePlaceRegionC();
    ~KScenePlaceRegionC();
    KScenePlaceRegionC(const KScenePlaceRegionC &) = delete;
    KScenePlaceRegionC &operator=(const KScenePlaceRegionC &) = delete;

    bool ToLoad(int nRegionX, int nRegionY);
    // Loader thread. False when a file that opened could not be read or a section was refused;
    // the record is loaded (possibly empty) in every case past the first checks.
    bool LoadRe(const char *pFolder);
    void Clear();
    void GetRegionIndex(int &nX, int &nY) const {
        nX = m_nRegionX;
        nY = m_nRegionY;
    }
    uint32_t GetStatus() const { return m_Status; }

    void SetNestRegion(KScenePlaceRegionC *pNest);
    void AddGrundCoverObj(const KSPRCoverGroundObj &obj);

    void EnterProcessArea(KSPRegionGroundImage *pImage);
    void LeaveProcessArea();
    void GetBuildinObjs(KIpotBuildinObj *&pPoints, int &nPoints, KIpotBuildinObj *&pLines, int &nLines,
                        KIpotBuildinObj *&pBranches, int &nBranches);
    int GetAboveHeadLayer(KBuildinObj *&pFirst);
    void GetBIOSBuildinObjs(KBuildinObj *&pObjs, int &nCount);
    void GetBuildinLights(KBuildInLightInfo *&pLights, int &nCount);

    // Point queries in map units; a point outside this region's cells answers 0.
    int GetObstacleInfo(int nX, int nY) const;
    int GetObstacleInfoMin(int nX, int nY, int nFineX, int nFineY) const;
    int GetTrapInfo(int nX, int nY) const;
    bool AddObstacle(int nX, int nY, int nKind);
    bool ClearObstacle(int nX, int nY);

    // Section readers over bytes already read (pointer and length).
    bool LoadGroundLayer(const unsigned char *pData, uint64_t uSize);
    bool LoadAboveGroundObjects(const unsigned char *pData, uint64_t uSize);
    bool LoadObstacle(const unsigned char *pData, uint64_t uSize);
    bool LoadTrap(const unsigned char *pData, uint64_t uSize);
    void ClearObstacles();
    void ClearTraps();

    // Read-only views for painting and tests.
    int GetTileCount() const { return static_cast<int>(m_nGroundTiles); }
    // The tile records (8 bytes and a name each) as read.
    struct TileBytes {
        const unsigned char *p;
        size_t n;
        const unsigned char *data() const { return p; }
        size_t size() const { return n; }
        unsigned char operator[](size_t i) const { return p[i]; }
    };
    TileBytes GetTileData() const { return TileBytes{m_pGroundTiles, m_uGroundTileBytes}; }
    int GetCoverCount() const { return static_cast<int>(m_CoverObjs.size()); }
    const KSPRCoverGroundObj *GetCoverObjs() const { return m_CoverObjs.data(); }
    const KBuildinHead &GetBuildinHead() const { return m_BuildinHead; }
    int GetLeft() const { return m_nLeft; }
    int GetTop() const { return m_nTop; }
    uint32_t GetNestMask() const { return m_NestMask; }
    KSPRegionGroundImage *GetGroundImage() const { return m_pGroundImage; }
    int GetBuildingSpriteCount() const { return m_nBuildingSprites; }
    int GetTreeSpriteCount() const { return m_nTreeSprites; }

    // Ground painting through the main scene (does nothing without it).
    void PaintGround(int nSlot, bool bFull);
    void ResetRegion();
    // Fills pReq from an above-head object. True: a four-corner picture for the caller's batch;
    // false: drawn at once or not at all.
    static bool PaintAboveHeadObj(KBuildinObj *pObj, const RECT *pRect, int nIndex, KRUImage4 *pReq);

private:
    bool CellOf(int nX, int nY, int &c, int &r, int &a, int &b) const;
    // bKeepRoom: empty the records but keep their storage for the next load into this record.
    void FreeData(bool bKeepRoom = false);
    void GiveBackImage();
    void PaintGroundDirect_Full(int nSlot);
    // The section readers; bInPlace: the bytes are the record's own file buffer, so the tiles
    // and the built-in objects are used where they lie instead of being copied out.
    bool ReadGroundLayer(const unsigned char *pData, uint64_t uSize, bool bInPlace);
    bool ReadAboveGroundObjects(unsigned char *pData, uint64_t uSize, bool bInPlace);
    bool ReadFile(KPakFile &file);

    uint32_t m_NestMask = 0;
    uint32_t m_Status = STATUS_EMPTY;
    int m_nLeft = 0, m_nTop = 0;
    int m_nRegionX = 0, m_nRegionY = 0;
    KBuildinHead m_BuildinHead{};
    // The combined file as read (its capacity kept between loads); the tiles and the built-in
    // objects of a combined file point into it.
    std::unique_ptr<unsigned char[]> m_pFile;
    size_t m_uFileSize = 0, m_uFileRoom = 0;
    // Their own copies when a section comes by pointer (separate files, tests).
    std::vector<unsigned char> m_GroundOwn;
    std::vector<KBuildinObj> m_BuildinOwn;
    KBuildinObj *m_pBuildinObjs = nullptr;
    size_t m_nBuildinObjs = 0;
    std::vector<KIpotBuildinObj> m_IpotObjs; // only while in the process area
    std::vector<KBuildInLightInfo> m_Lights;
    uint32_t m_nGroundTiles = 0;
    const unsigned char *m_pGroundTiles = nullptr; // raw tile records, walked in place
    size_t m_uGroundTileBytes = 0;
    std::vector<KSPRCoverGroundObj> m_CoverObjs; // sorted by AddGrundCoverObj's order
    KSPRegionGroundImage *m_pGroundImage = nullptr;
    int m_nBuildingSprites = 0, m_nTreeSprites = 0;
    uint8_t m_bFlag = 0;
    int64_t m_nBuildingKey = -1;
    // Bit r of mask c is set when cell (c, r) has a value; the values are kept per cell, so a
    // load costs no allocation per cell.
    uint32_t m_ObstacleMask[REGION_CELLS_X_MAX];
    uint32_t m_Obstacles[REGION_CELLS_X_MAX][REGION_CELLS_Y_MAX];
    uint32_t m_TrapMask[REGION_CELLS_X_MAX];
    uint32_t m_Traps[REGION_CELLS_X_MAX][REGION_CELLS_Y_MAX];
};

// The frame's above-head four-corner pictures, drawn 128 at a time.
class KAboveHeadBatch {
public:
    enum { BATCH_MAX = 128 };
    // The request to fill next; a full batch is drawn first.
    KRUImage4 *Next();
    // Keeps the request Next gave.
    void Commit() { ++m_nCount; }
    void Flush();
    int Count() const { return m_nCount; }

private:
    KRUImage4 m_Items[BATCH_MAX];
    int m_nCount = 0;
};

// The combined file's table over bytes read: 1 with section k's start and size, 0 when it is
// absent (beyond N or size 0), -1 when its entry or its bytes do not lie wholly inside the file.
int g_RegionFileSection(const unsigned char *pFile, uint64_t uFileSize, int k, uint64_t &uStart, uint64_t &uSize);
