/*
 * Holds one map region: reads its ground tiles, cover pictures, scenery objects, lights, obstacles
 * and traps, answers cell queries and paints the ground. A record goes through ToLoad and then
 * LoadRe, which takes one combined file or, without it, separate files. EnterProcessArea then
 * builds the tree entries over the loaded objects, and LeaveProcessArea drops them. Tiles and
 * objects from a combined file are used inside the file buffer, so pointers to them last until the
 * record's data is freed or loaded again.
 */
#include "core/world/scene_place_region.h"

#include <atomic>
#include <climits>
#include <cstring>
#include <new>

#include "base/pak_file.h"
#include "base/sprintf.h"
#include "base/str_base.h"
#include "core/world/game_world.h"
#include "platform/host/log.h"

namespace {

enum { REGION_FILE_MAX = 64 * 1024 * 1024, PATH_MAX_LEN = 512, GROUND_BATCH_MAX = 600, REGION_READ_PAGE = 4096 };

std::atomic<int> s_nLoadFailures{0};

// Built byte by byte, low byte first, so neither the alignment of the data nor the machine's byte
// order matters: 01 02 00 00 gives 513.
uint32_t ReadU32(const unsigned char *p) {
    return static_cast<uint32_t>(p[0]) | static_cast<uint32_t>(p[1]) << 8 | static_cast<uint32_t>(p[2]) << 16 |
           static_cast<uint32_t>(p[3]) << 24;
}

uint16_t ReadU16(const unsigned char *p) {
    return static_cast<uint16_t>(p[0] | p[1] << 8);
}

// Reads a whole file that opened; false when it is too large or the read falls short.
bool ReadWhole(KPakFile &file, std::vector<unsigned char> &out) {
    const uint32_t uSize = file.Size();
    if (uSize > REGION_FILE_MAX)
        return false;
    out.resize(uSize);
    return uSize == 0 || file.Read(out.data(), uSize) == uSize;
}

bool IsShapeBlocked(int nShape, int64_t a, int64_t b, int64_t nSide) {
    // a and b are the offsets inside the cell; shapes 2 to 5 block one side of a diagonal, and the
    // diagonal itself counts as blocked. With side 32, shape 2 blocks (10, 20), sum 30, but not
    // (20, 20), sum 40.
    switch (nShape) {
    case 2:
        return a + b <= nSide;
    case 3:
        return a >= b;
    case 4:
        return a <= b;
    case 5:
        return a + b >= nSide;
    default:
        return true;
    }
}

// (layer, order, y, owner) ascending.
bool CoverGreater(const KSPRCoverGroundObj &l, const KSPRCoverGroundObj &r) {
    // Strict comparison on four keys in turn. Equal records are not greater, so AddGrundCoverObj
    // puts a new one behind its equals.
    if (l.nLayer != r.nLayer)
        return l.nLayer > r.nLayer;
    if (l.nOrder != r.nOrder)
        return l.nOrder > r.nOrder;
    if (l.nPositionY != r.nPositionY)
        return l.nPositionY > r.nPositionY;
    return l.bRelateRegion > r.bRelateRegion;
}

} // namespace

int g_GetRegionLoadFailures() {
    return s_nLoadFailures.load();
}

// Finds section k of a combined file: 1 with start and size, 0 when the section is absent or
// empty, -1 when the file is damaged. The file starts with a count and one (offset, length) pair
// of 8 bytes per section; offsets count from the end of that table. With 4 sections the table ends
// at 36, so offset 100 means byte 136.
int g_RegionFileSection(const unsigned char *pFile, uint64_t uFileSize, int k, uint64_t &uStart, uint64_t &uSize) {
    uStart = uSize = 0;
    if (!pFile || uFileSize < 4 || k < 0 || k >= REGION_SECTION_READ)
        return uFileSize < 4 ? -1 : 0;
    const uint64_t uCount = ReadU32(pFile);
    if (static_cast<uint64_t>(k) >= uCount)
        return 0;
    const uint64_t uEntry = 4 + 8 * static_cast<uint64_t>(k);
    if (uEntry + 8 > uFileSize)
        return -1;
    const uint64_t uOffset = ReadU32(pFile + uEntry);
    const uint64_t uLen = ReadU32(pFile + uEntry + 4);
    if (uLen == 0)
        return 0;
    const uint64_t uBase = 4 + 8 * uCount;
    const uint64_t uAt = uBase + uOffset;
    // The length is compared with what is left after the start, so a section that ends exactly at
    // the end of the file passes.
    if (uAt > uFileSize || uLen > uFileSize - uAt)
        return -1;
    uStart = uAt;
    uSize = uLen;
    return 1;
}

KScenePlaceRegionC::KScenePlaceRegionC() {
    ClearObstacles();
    ClearTraps();
}

KScenePlaceRegionC::~KScenePlaceRegionC() {
    GiveBackImage();
}

bool KScenePlaceRegionC::ToLoad(int nRegionX, int nRegionY) {
    // A record in loading is being filled by LoadRe, so its index and data must not change
    // underneath.
    if (m_Status == STATUS_LOADING)
        return false;
    // The record is loaded again soon: its storage stays for that.
    if (m_Status == STATUS_LOADED)
        FreeData(true);
    m_nRegionX = nRegionX;
    m_nRegionY = nRegionY;
    m_Status = STATUS_TO_LOAD;
    return true;
}

void KScenePlaceRegionC::GiveBackImage() {
    // The image is a slot lent to the region: it is marked free for another one, not deleted.
    if (m_pGroundImage) {
        m_pGroundImage->bInUse = 0;
        m_pGroundImage->bPrepared = 0;
        m_pGroundImage = nullptr;
    }
}

// Drops the loaded content. With bKeepRoom the buffers keep their capacity for the next load,
// otherwise their memory is returned. The tile and object pointers are nulled in both cases, as
// they point into those buffers. The obstacle and trap tables are not touched here.
void KScenePlaceRegionC::FreeData(bool bKeepRoom) {
    m_NestMask = 0;
    GiveBackImage();
    m_nGroundTiles = 0;
    m_BuildinHead = KBuildinHead{};
    m_pGroundTiles = nullptr;
    m_uGroundTileBytes = 0;
    m_pBuildinObjs = nullptr;
    m_nBuildinObjs = 0;
    m_uFileSize = 0;
    if (bKeepRoom) {
        m_GroundOwn.clear();
        m_CoverObjs.clear();
        m_Lights.clear();
        m_BuildinOwn.clear();
        m_IpotObjs.clear();
        return;
    }
    m_pFile.reset();
    m_uFileRoom = 0;
    std::vector<unsigned char>().swap(m_GroundOwn);
    std::vector<KSPRCoverGroundObj>().swap(m_CoverObjs);
    std::vector<KBuildInLightInfo>().swap(m_Lights);
    std::vector<KBuildinObj>().swap(m_BuildinOwn);
    std::vector<KIpotBuildinObj>().swap(m_IpotObjs);
}

bool KScenePlaceRegionC::ReadFile(KPakFile &file) {
    m_uFileSize = 0;
    // Room in whole pages, so that a disk read goes straight into it.
    auto grow = [this](size_t uNeed, size_t uKeep) {
        if (uNeed <= m_uFileRoom)
            return true;
        // Rounds up to strictly more than needed: 5000 gives 8192, and 4096 gives 8192 too. The
        // next read of a file of that size then falls short of the room, which proves its end
        // without asking for the size.
        const size_t uRoom = (uNeed + REGION_READ_PAGE) / REGION_READ_PAGE * REGION_READ_PAGE;
        // Not value-initialised: the read fills it.
        std::unique_ptr<unsigned char[]> p(new (std::nothrow) unsigned char[uRoom]);
        if (!p)
            return false;
        // Bytes already read into the smaller buffer move along, so reading goes on where it
        // stopped.
        if (uKeep)
            memcpy(p.get(), m_pFile.get(), uKeep);
        m_pFile = std::move(p);
        m_uFileRoom = uRoom;
        return true;
    };
    uint32_t uRead = 0;
    if (!file.IsFileInPak() && m_uFileRoom > 0) {
        // A disk file asks for its size only when it fills the room the last load left.
        uRead = file.Read(m_pFile.get(), static_cast<uint32_t>(m_uFileRoom));
        // A short read means the whole file is in the buffer.
        if (uRead < m_uFileRoom) {
            m_uFileSize = uRead;
            return true;
        }
    }
    const uint32_t uSize = file.Size();
    // A size below what was already read contradicts that read and counts as a failure.
    if (uSize > REGION_FILE_MAX || uSize < uRead || !grow(uSize, uRead))
        return false;
    if (uSize > uRead && file.Read(m_pFile.get() + uRead, uSize - uRead) != uSize - uRead)
        return false;
    m_uFileSize = uSize;
    return true;
}

void KScenePlaceRegionC::Clear() {
    if (m_Status != STATUS_LOADED)
        return;
    FreeData();
}

bool KScenePlaceRegionC::LoadRe(const char *pFolder) {
    // Accepts just a record that ToLoad prepared; in any other state it returns false and changes
    // nothing.
    if (!pFolder || !pFolder[0] || m_Status != STATUS_TO_LOAD)
        return false;
    m_Status = STATUS_LOADING;
    // Whatever a failed earlier load left must not show through; the storage serves again.
    FreeData(true);
    char szPrefix[PATH_MAX_LEN];
    // The row is the folder and the column starts the file name: region x 12, y 7 gives
    // "v_007\012_Region_C.dat" under the place folder.
    const int nLen = t_snprintf(szPrefix, sizeof(szPrefix), "%s\\v_%03d\\%03d_", pFolder, m_nRegionY, m_nRegionX);
    m_nLeft = m_nRegionX * 512; // negative for regions left of the map
    m_nTop = m_nRegionY * 1024;
    // A path that was cut to the buffer counts as a failed load, since it would name another file.
    bool bOk = nLen > 0 && static_cast<size_t>(nLen) < sizeof(szPrefix);
    char szFile[PATH_MAX_LEN + 32];
    auto path = [&](const char *pSuffix) {
        t_snprintf(szFile, sizeof(szFile), "%s%s", szPrefix, pSuffix);
        return szFile;
    };

    // One loader thread reads all records; the buffer of separate files is kept between regions.
    thread_local std::vector<unsigned char> data;
    KPakFile file;
    if (bOk && file.Open(path("Region_C.dat"))) {
        // The record keeps the combined file's bytes: its tiles and objects are used in place.
        const bool bRead = ReadFile(file);
        file.Close();
        // After a failed read m_uFileSize is 0, so the section lookups below report damage and the
        // content stays empty.
        if (!bRead)
            bOk = false;
        unsigned char *p = m_pFile.get();
        const uint64_t uFile = m_uFileSize;
        uint64_t uStart = 0, uSize = 0;
        int n = g_RegionFileSection(p, uFile, REGION_SECTION_GROUND_IDX, uStart, uSize);
        // A section that is absent (0) is normal and leaves its content empty; damage is a bad
        // table entry (-1) or a section its reader rejects.
        if (n < 0 || (n > 0 && !ReadGroundLayer(p + uStart, uSize, true)))
            bOk = false;
        n = g_RegionFileSection(p, uFile, REGION_SECTION_BUILDIN_IDX, uStart, uSize);
        if (n < 0 || (n > 0 && !ReadAboveGroundObjects(p + uStart, uSize, true)))
            bOk = false;
        // The tables still hold the cells of the record's previous region, so they are overwritten
        // or cleared in each case.
        n = g_RegionFileSection(p, uFile, REGION_SECTION_OBSTACLE_IDX, uStart, uSize);
        if (n > 0)
            LoadObstacle(p + uStart, uSize);
        else
            ClearObstacles();
        if (n < 0)
            bOk = false;
        n = g_RegionFileSection(p, uFile, REGION_SECTION_TRAP_IDX, uStart, uSize);
        if (n > 0)
            LoadTrap(p + uStart, uSize);
        else
            ClearTraps();
        if (n < 0)
            bOk = false;
    } else if (bOk) {
        // A missing separate file leaves its content empty; only a failed read counts.
        auto readSeparate = [&](const char *pSuffix,
                                bool (KScenePlaceRegionC::*pRead)(const unsigned char *, uint64_t)) {
            // Returns 0 for a missing file, -1 for a failed read or rejected content, 1 otherwise.
            // The files share one buffer, so the loaders called through it must copy what they
            // keep.
            KPakFile one;
            if (!one.Open(path(pSuffix)))
                return 0;
            if (!ReadWhole(one, data))
                return -1;
            return (this->*pRead)(data.data(), data.size()) ? 1 : -1;
        };
        if (readSeparate("Ground.dat", &KScenePlaceRegionC::LoadGroundLayer) < 0)
            bOk = false;
        if (readSeparate("BuildinObj.Dat", &KScenePlaceRegionC::LoadAboveGroundObjects) < 0)
            bOk = false;
        // Cleared first, because a missing file returns before LoadObstacle would do it.
        ClearObstacles();
        if (readSeparate("OBSTACLE.DAT", &KScenePlaceRegionC::LoadObstacle) < 0)
            bOk = false;
        ClearTraps();
        if (readSeparate("Trap.dat", &KScenePlaceRegionC::LoadTrap) < 0)
            bOk = false;
    } else {
        ClearObstacles();
        ClearTraps();
    }
    // A damaged record also becomes loaded, with whatever could be read; the return value and the
    // failure counter carry the difference.
    m_Status = STATUS_LOADED;
    if (!bOk) {
        s_nLoadFailures.fetch_add(1);
        host::log(host::LogLevel::Warn, "ScenePlace", "region %d,%d of %s: damaged data", m_nRegionX, m_nRegionY,
                  pFolder);
    }
    return bOk;
}

bool KScenePlaceRegionC::LoadGroundLayer(const unsigned char *pData, uint64_t uSize) {
    return ReadGroundLayer(pData, uSize, false);
}

bool KScenePlaceRegionC::ReadGroundLayer(const unsigned char *pData, uint64_t uSize, bool bInPlace) {
    m_nGroundTiles = 0;
    m_pGroundTiles = nullptr;
    m_uGroundTileBytes = 0;
    m_GroundOwn.clear();
    m_CoverObjs.clear();
    if (!pData || uSize < REGION_GROUND_HEAD)
        return false;
    // The head holds the tile count, the cover count and the byte offset at which the covers
    // start. The tiles fill the space between the head and that offset.
    const uint64_t uTiles = ReadU32(pData);
    const uint64_t uCovers = ReadU32(pData + 4);
    const uint64_t uK = ReadU32(pData + 8);
    if (uK < REGION_GROUND_HEAD || uK > uSize)
        return false;
    if (uK > REGION_GROUND_HEAD && uTiles != 0) {
        const unsigned char *p = pData + REGION_GROUND_HEAD;
        const uint64_t uBytes = uK - REGION_GROUND_HEAD;
        uint64_t uAt = 0, uValid = 0;
        // Tile records vary in length: 8 bytes, then the name, so a 20-byte name advances by 28.
        // The walk stops at the first record that does not fit, and the tiles before it are kept.
        // Painting relies on this check and makes none of its own.
        while (uValid < uTiles && uBytes - uAt >= 8) {
            const uint64_t uName = ReadU16(p + uAt + 6);
            if (uName < 1 || uName > REGION_TILE_NAME_MAX || uName > uBytes - uAt - 8)
                break;
            uAt += 8 + uName;
            ++uValid;
        }
        if (uValid > 0) {
            if (!bInPlace) {
                // Just the checked bytes are copied, and p moves to the copy, because the caller's
                // buffer is used again for the next file.
                m_GroundOwn.assign(p, p + uAt);
                p = m_GroundOwn.data();
            }
            m_pGroundTiles = p;
            m_uGroundTileBytes = uAt;
            m_nGroundTiles = static_cast<uint32_t>(uValid);
        }
    }
    // A cover count larger than the remaining bytes allow is cut to the whole records that fit.
    uint64_t uFit = (uSize - uK) / sizeof(KSPRCoverGroundObj);
    if (uCovers < uFit)
        uFit = uCovers;
    // The records are packed (alignment 1), so the bytes are read in place.
    const auto *pCovers = reinterpret_cast<const KSPRCoverGroundObj *>(pData + uK);
    m_CoverObjs.assign(pCovers, pCovers + uFit);
    for (KSPRCoverGroundObj &o : m_CoverObjs) {
        // Marks the record as the region's own; copies taken from neighbours get a direction
        // number instead, and sorting, copying and painting tell them apart by it.
        o.bRelateRegion = REGION_OWN_COVER;
        o.szImage[sizeof(o.szImage) - 1] = 0;
    }
    return true;
}

bool KScenePlaceRegionC::LoadAboveGroundObjects(const unsigned char *pData, uint64_t uSize) {
    // Read from the caller's bytes and copied out; const is kept, as nothing writes them.
    return ReadAboveGroundObjects(const_cast<unsigned char *>(pData), uSize, false);
}

bool KScenePlaceRegionC::ReadAboveGroundObjects(unsigned char *pData, uint64_t uSize, bool bInPlace) {
    m_pBuildinObjs = nullptr;
    m_nBuildinObjs = 0;
    m_BuildinOwn.clear();
    m_Lights.clear();
    m_BuildinHead = KBuildinHead{};
    if (!pData || uSize < REGION_BUILDIN_HEAD)
        return false;
    KBuildinHead head;
    memcpy(&head, pData, sizeof(head));
    const uint64_t uObjs = head.nNumObj;
    // Summed in 64 bits, so large counts cannot wrap round to a small size. Unlike the ground
    // layer, a section that is too short is refused as a whole.
    const uint64_t uNeed =
        REGION_BUILDIN_HEAD + sizeof(KBuildinObj) * uObjs + static_cast<uint64_t>(REGION_LIGHT_BYTES) * head.nNumLight;
    if (uSize < uNeed)
        return false;
    // The tree walks point, line and branch parts of the first n - above objects.
    if (head.nNumAboveHead > uObjs ||
        static_cast<uint64_t>(head.nNumPoint) + head.nNumLine + head.nNumBranch > uObjs - head.nNumAboveHead)
        return false;
    // Stored after the counts are checked: EnterProcessArea, GetBuildinObjs and GetAboveHeadLayer
    // index by them without further tests.
    m_BuildinHead = head;
    // The records are packed (alignment 1): in place they are the file's own bytes.
    auto *pObjs = reinterpret_cast<KBuildinObj *>(pData + REGION_BUILDIN_HEAD);
    if (!bInPlace) {
        m_BuildinOwn.assign(pObjs, pObjs + uObjs);
        pObjs = m_BuildinOwn.data();
    }
    m_pBuildinObjs = uObjs ? pObjs : nullptr;
    m_nBuildinObjs = static_cast<size_t>(uObjs);
    for (uint64_t i = 0; i < uObjs; ++i) {
        KBuildinObj &o = pObjs[i];
        o.szImage[sizeof(o.szImage) - 1] = 0;
        // The above-head objects are the last ones in the array. Their end fields serve as an
        // image cache for PaintAboveHeadObj, so they start at image 0 and position -1 instead of
        // the file's values.
        if (i >= uObjs - head.nNumAboveHead) {
            o.nEndX = 0;
            o.nEndY = 0xFFFFFFFFu;
            if (o.nAniSpeed)
                o.nAniSpeed = 1;
        }
    }
    if (head.nNumLight) {
        m_Lights.resize(head.nNumLight);
        memcpy(m_Lights.data(), pData + REGION_BUILDIN_HEAD + uObjs * sizeof(KBuildinObj),
               static_cast<size_t>(head.nNumLight) * REGION_LIGHT_BYTES);
    }
    return true;
}

void KScenePlaceRegionC::ClearObstacles() {
    memset(m_ObstacleMask, 0, sizeof(m_ObstacleMask));
    memset(m_Obstacles, 0, sizeof(m_Obstacles));
}

void KScenePlaceRegionC::ClearTraps() {
    memset(m_TrapMask, 0, sizeof(m_TrapMask));
    memset(m_Traps, 0, sizeof(m_Traps));
}

bool KScenePlaceRegionC::LoadObstacle(const unsigned char *pData, uint64_t uSize) {
    if (!pData || uSize < REGION_OBSTACLE_BYTES) {
        ClearObstacles();
        return true; // a short section holds no obstacles
    }
#if defined(__BYTE_ORDER__) && __BYTE_ORDER__ == __ORDER_LITTLE_ENDIAN__
    // The section is the cell table itself, column by column, little-endian.
    static_assert(sizeof(m_Obstacles) == REGION_OBSTACLE_BYTES, "cell table as stored");
    memcpy(m_Obstacles, pData, sizeof(m_Obstacles));
    // One mask word per column, with bit r set when row r holds a value, so queries can skip empty
    // cells without reading the table. A value in row 3 sets bit 8.
    for (int c = 0; c < REGION_CELLS_X_MAX; ++c) {
        uint32_t uMask = 0;
        for (int r = 0; r < REGION_CELLS_Y_MAX; ++r)
            uMask |= static_cast<uint32_t>(m_Obstacles[c][r] != 0) << r;
        m_ObstacleMask[c] = uMask;
    }
    return true;
#endif
    ClearObstacles();
    for (int c = 0; c < REGION_CELLS_X_MAX; ++c) {
        for (int r = 0; r < REGION_CELLS_Y_MAX; ++r) {
            // The file stores the cells column by column, so the row index runs fastest.
            const uint32_t v = ReadU32(pData + 4 * (c * REGION_CELLS_Y_MAX + r));
            if (v) {
                m_ObstacleMask[c] |= 1u << r;
                m_Obstacles[c][r] = v;
            }
        }
    }
    return true;
}

bool KScenePlaceRegionC::LoadTrap(const unsigned char *pData, uint64_t uSize) {
    ClearTraps();
    if (!pData || uSize < REGION_TRAP_HEAD)
        return false;
    // The stored count is limited to the records that are really there.
    uint64_t uCount = ReadU32(pData);
    const uint64_t uFit = (uSize - REGION_TRAP_HEAD) / REGION_TRAP_RECORD;
    if (uCount > uFit)
        uCount = uFit;
    for (uint64_t i = 0; i < uCount; ++i) {
        const unsigned char *p = pData + REGION_TRAP_HEAD + REGION_TRAP_RECORD * i;
        // A record covers a horizontal run: first column, row and length, with the value at byte
        // 4. Column 3 and length 2 fill columns 3 and 4.
        const int x = p[0], y = p[1], n = p[2];
        const uint32_t v = ReadU32(p + 4);
        // Runs that are empty or would leave the region are skipped whole, which keeps the indices
        // and the shift below in range.
        if (y >= REGION_CELLS_Y_MAX || n == 0 || x + n > REGION_CELLS_X_MAX)
            continue;
        for (int c = x; c < x + n; ++c) {
            // Records apply in file order and a later one wins, so a zero value erases what an
            // earlier record set.
            if (v) {
                m_TrapMask[c] |= 1u << y;
                m_Traps[c][y] = v;
            } else {
                m_TrapMask[c] &= ~(1u << y);
                m_Traps[c][y] = 0;
            }
        }
    }
    return true;
}

void KScenePlaceRegionC::AddGrundCoverObj(const KSPRCoverGroundObj &obj) {
    // Searches from the end and inserts behind the last record that is not greater than the new
    // one.
    size_t i = m_CoverObjs.size();
    while (i > 0 && CoverGreater(m_CoverObjs[i - 1], obj))
        --i;
    m_CoverObjs.insert(m_CoverObjs.begin() + static_cast<std::ptrdiff_t>(i), obj);
}

void KScenePlaceRegionC::SetNestRegion(KScenePlaceRegionC *pNest) {
    if (!pNest || pNest == this)
        return;
    // Copies from a neighbour the covers that reach into this region, so that both regions paint
    // their part. Regions that are not adjacent are ignored.
    const int dx = pNest->m_nRegionX - m_nRegionX, dy = pNest->m_nRegionY - m_nRegionY;
    if (dx < -1 || dx > 1 || dy < -1 || dy > 1)
        return;
    // Numbers the neighbours 0 to 8 by column, then row: (-1, -1) gives 0, (1, 0) gives 7. The
    // mask lets each neighbour contribute once until FreeData resets it.
    const int d = dy + 3 * dx + 4;
    if (m_NestMask & (1u << d))
        return;
    m_NestMask |= 1u << d;
    const int64_t l = m_nLeft, t = m_nTop;
    std::vector<KSPRCoverGroundObj> copies;
    for (const KSPRCoverGroundObj &o : pNest->m_CoverObjs) {
        // Borrowed covers are not passed on, otherwise a picture would travel from region to
        // region.
        if (o.bRelateRegion != REGION_OWN_COVER)
            continue;
        const int64_t x = o.nPositionX, y = o.nPositionY;
        // Rectangle overlap with open edges. A picture pixel is two map units high, hence twice
        // the height. With the region's left at 512, a cover at x 480 of width 64 ends at 544 and
        // reaches in.
        if (x < l + REGION_WIDTH_UNITS && l < x + o.nWidth && y < t + REGION_HEIGHT_UNITS && t < y + 2 * o.nHeight) {
            copies.push_back(o);
            copies.back().bRelateRegion = static_cast<uint8_t>(d);
        }
    }
    if (!copies.empty()) {
        try {
            // Room for all copies is reserved before the first insertion, so running out of memory
            // adds none rather than some.
            m_CoverObjs.reserve(m_CoverObjs.size() + copies.size());
        } catch (const std::bad_alloc &) {
            copies.clear();
        }
    }
    for (const KSPRCoverGroundObj &o : copies)
        AddGrundCoverObj(o);
    // The covers may have changed, so the ground image has to be prepared again.
    if (m_pGroundImage)
        m_pGroundImage->bPrepared = 0;
}

void KScenePlaceRegionC::EnterProcessArea(KSPRegionGroundImage *pImage) {
    if (pImage && pImage != m_pGroundImage) {
        GiveBackImage();
        m_pGroundImage = pImage;
        pImage->bInUse = 1;
        pImage->bPrepared = 0;
        pImage->nLeft = m_nLeft;
        pImage->nTop = m_nTop;
        pImage->nRight = m_nLeft + REGION_WIDTH_UNITS;
        pImage->nBottom = m_nTop + REGION_HEIGHT_UNITS;
    }
    // The above-head objects at the end of the array get no tree entry; they are painted from
    // their own list.
    const size_t nTree = m_nBuildinObjs - m_BuildinHead.nNumAboveHead;
    if (m_IpotObjs.empty() && nTree > 0) {
        m_IpotObjs.resize(nTree);
        for (size_t i = 0; i < nTree; ++i)
            m_IpotObjs[i].pBio = &m_pBuildinObjs[i];
    }
    for (size_t i = 0; i < m_IpotObjs.size(); ++i) {
        KIpotBuildinObj &e = m_IpotObjs[i];
        // The entries are refilled on each call, not just when created, because OrderBranches
        // overwrites their slope and intercept with the group's.
        const KBuildinObj &b = *e.pBio;
        e.nx = b.nPosX;
        // Point leaves sort 6 units lower; positions come from the file, so saturate.
        const int nLift = i < m_BuildinHead.nNumPoint ? 6 : 0;
        e.ny = b.nPosY > INT_MAX - nLift ? INT_MAX : b.nPosY + nLift;
        e.nEndX = b.nEndX;
        e.nEndY = static_cast<int>(b.nEndY);
        e.fAngleXY = b.fAngleXY;
        e.fNodicalY = b.fNodicalY;
        e.bCut = 0;
    }
}

void KScenePlaceRegionC::LeaveProcessArea() {
    // The tree holds addresses of these entries, so they must be out of it before this frees them.
    GiveBackImage();
    std::vector<KIpotBuildinObj>().swap(m_IpotObjs);
}

void KScenePlaceRegionC::GetBuildinObjs(KIpotBuildinObj *&pPoints, int &nPoints, KIpotBuildinObj *&pLines, int &nLines,
                                        KIpotBuildinObj *&pBranches, int &nBranches) {
    pPoints = pLines = pBranches = nullptr;
    nPoints = nLines = nBranches = 0;
    if (m_IpotObjs.empty())
        return;
    // One array holds points, lines and branches in that order: with 3 points and 2 lines, the
    // lines start at index 3 and the branches at 5.
    KIpotBuildinObj *p = m_IpotObjs.data();
    nPoints = m_BuildinHead.nNumPoint;
    nLines = m_BuildinHead.nNumLine;
    nBranches = m_BuildinHead.nNumBranch;
    pPoints = nPoints ? p : nullptr;
    pLines = nLines ? p + nPoints : nullptr;
    pBranches = nBranches ? p + nPoints + nLines : nullptr;
}

int KScenePlaceRegionC::GetAboveHeadLayer(KBuildinObj *&pFirst) {
    const int n = m_BuildinHead.nNumAboveHead;
    pFirst = n ? m_pBuildinObjs + (m_nBuildinObjs - n) : nullptr;
    return n;
}

void KScenePlaceRegionC::GetBIOSBuildinObjs(KBuildinObj *&pObjs, int &nCount) {
    pObjs = m_pBuildinObjs;
    nCount = static_cast<int>(m_nBuildinObjs);
}

void KScenePlaceRegionC::GetBuildinLights(KBuildInLightInfo *&pLights, int &nCount) {
    pLights = m_Lights.empty() ? nullptr : m_Lights.data();
    nCount = static_cast<int>(m_Lights.size());
}

bool KScenePlaceRegionC::CellOf(int nX, int nY, int &c, int &r, int &a, int &b) const {
    // Finds column c, row r and the offsets a and b inside the cell. The differences are 64-bit,
    // as map points may lie anywhere in the int range. With 32-unit cells, a point 88 units from
    // the left edge has c = 2 and a = 24.
    const int64_t dx = static_cast<int64_t>(nX) - m_nLeft, dy = static_cast<int64_t>(nY) - m_nTop;
    if (dx < 0 || dy < 0 || dx >= REGION_WIDTH_UNITS || dy >= REGION_HEIGHT_UNITS)
        return false;
    c = static_cast<int>(dx / REGION_CELL_UNITS);
    r = static_cast<int>(dy / REGION_CELL_UNITS);
    a = static_cast<int>(dx % REGION_CELL_UNITS);
    b = static_cast<int>(dy % REGION_CELL_UNITS);
    return true;
}

int KScenePlaceRegionC::GetObstacleInfo(int nX, int nY) const {
    int c, r, a, b;
    if (!CellOf(nX, nY, c, r, a, b) || !(m_ObstacleMask[c] & (1u << r)))
        return 0;
    const uint32_t v = m_Obstacles[c][r];
    // The low four bits are the value to return and the next four the shape: 0x23 returns 3 where
    // shape 2 blocks and 0 elsewhere in the cell.
    return IsShapeBlocked((v >> 4) & 15, a, b, REGION_CELL_UNITS) ? static_cast<int>(v & 15) : 0;
}

int KScenePlaceRegionC::GetObstacleInfoMin(int nX, int nY, int nFineX, int nFineY) const {
    int c, r, a, b;
    if (!CellOf(nX, nY, c, r, a, b) || !(m_ObstacleMask[c] & (1u << r)))
        return 0;
    const uint32_t v = m_Obstacles[c][r];
    // The same test at 1/1024 of a unit: offset 10 with a fine part of 512 becomes 10752, compared
    // against a side of 32 * 1024.
    const int64_t fa = nFineX + 1024LL * a, fb = nFineY + 1024LL * b;
    return IsShapeBlocked((v >> 4) & 15, fa, fb, 32768) ? static_cast<int>(v & 15) : 0;
}

int KScenePlaceRegionC::GetTrapInfo(int nX, int nY) const {
    int c, r, a, b;
    if (!CellOf(nX, nY, c, r, a, b) || !(m_TrapMask[c] & (1u << r)))
        return 0;
    return static_cast<int>(m_Traps[c][r]);
}

bool KScenePlaceRegionC::AddObstacle(int nX, int nY, int nKind) {
    int c, r, a, b;
    if (nKind < 0 || nKind > 4 || !CellOf(nX, nY, c, r, a, b))
        return false;
    m_ObstacleMask[c] |= 1u << r;
    // Adding 16 puts shape 1 above the kind, and IsShapeBlocked treats that as the full cell. Kind
    // 3 is stored as 19 (0x13) and read back as 3.
    m_Obstacles[c][r] = static_cast<uint32_t>(nKind + 16);
    return true;
}

bool KScenePlaceRegionC::ClearObstacle(int nX, int nY) {
    int c, r, a, b;
    if (!CellOf(nX, nY, c, r, a, b))
        return false;
    // Mask bit and cell value are cleared together, as in the other writers, so the two stay in
    // step.
    m_ObstacleMask[c] &= ~(1u << r);
    m_Obstacles[c][r] = 0;
    return true;
}

void KScenePlaceRegionC::PaintGround(int nSlot, bool bFull) {
    if (bFull)
        PaintGroundDirect_Full(nSlot);
}

void KScenePlaceRegionC::PaintGroundDirect_Full(int nSlot) {
    iGameWorld *pWorld = g_pGameWorld;
    if (!pWorld)
        return;
    // Painting runs on the main thread only; the batch is kept between frames.
    static std::vector<KRUGroundImage> s_Batch(GROUND_BATCH_MAX);
    int nCount = 0, nDrawn = 0;
    const int nRight = m_nLeft + REGION_WIDTH_UNITS, nBottom = m_nTop + REGION_HEIGHT_UNITS;
    // Sends the collected requests and empties the batch; nDrawn keeps the total across several
    // flushes.
    auto flush = [&](int nSeq) {
        pWorld->_DrawPrimitives_Map(nSlot + 1, nCount, s_Batch.data(), nSeq, 3, 0, 0, m_nRegionX, m_nRegionY, nRight,
                                    nBottom);
        nDrawn += nCount;
        nCount = 0;
    };
    const int nCoverSeq = static_cast<int>(m_CoverObjs.size()) + 1;
    size_t uAt = 0;
    for (uint32_t i = 0; i < m_nGroundTiles; ++i) {
        // Flushing before the next slot is taken keeps the index below GROUND_BATCH_MAX.
        if (nCount == GROUND_BATCH_MAX)
            flush(static_cast<int>(i));
        const unsigned char *p = m_pGroundTiles + uAt;
        const uint16_t uLen = ReadU16(p + 6);
        KRUGroundImage &q = s_Batch[nCount++];
        // The slot still holds a request from an earlier flush or frame, so its fields are reset
        // before being filled.
        g_ResetRequestFields(q);
        q.nType = 1;
        q.nPoints = 1;
        g_SetRequestImage(q, reinterpret_cast<const char *>(p + 8), uLen); // at most 128 bytes, checked at load
        q.nFrame = static_cast<int16_t>(ReadU16(p + 4));
        // Tile positions are stored as grid steps of 32 by 64 units: tile (3, 2) lies 96 right of
        // and 128 below the region's corner.
        q.oPosition.nX = m_nLeft + 32 * ReadU16(p);
        q.oPosition.nY = m_nTop + 64 * ReadU16(p + 2);
        // The name pointer refers to the slot's own buffer; it stays valid because the batch
        // vector does not grow.
        q.pszName = q.szImage;
        uAt += 8 + uLen;
    }
    for (const KSPRCoverGroundObj &o : m_CoverObjs) {
        if (nCount == GROUND_BATCH_MAX)
            flush(nCoverSeq);
        KRUGroundImage &q = s_Batch[nCount++];
        g_ResetRequestFields(q);
        q.nType = 2;
        q.nPoints = 2;
        g_SetRequestImage(q, o.szImage, sizeof(o.szImage));
        q.nFrame = static_cast<int16_t>(o.nFrame);
        q.oPosition.nX = o.nPositionX;
        q.oPosition.nY = o.nPositionY;
        q.pszName = q.szImage;
        // A borrowed cover sticks out of this region, so it carries its full extent and is
        // clipped; the end point again doubles the height.
        if (o.bRelateRegion == REGION_OWN_COVER) {
            q.Color = 125u << 24;
        } else {
            q.nSrcW = o.nWidth;
            q.nSrcH = o.nHeight;
            q.oEndPos.nX = o.nPositionX + o.nWidth;
            q.oEndPos.nY = o.nPositionY + 2 * o.nHeight;
            q.bClip = 1;
        }
    }
    if (nCount)
        flush(nCoverSeq);
    // With nothing to draw, no request would replace what this region showed before, so its ground
    // layer is removed by name.
    if (nDrawn == 0) {
        char szName[48];
        t_snprintf(szName, sizeof(szName), "%d-%d-dimian", m_nRegionX, m_nRegionY);
        pWorld->RemoveMapLayerChild(szName);
    }
}

void KScenePlaceRegionC::ResetRegion() {
    iGameWorld *pWorld = g_pGameWorld;
    if (!pWorld)
        return;
    // The node tag has the region x from bit 24 up and the region y below: region (2, 3) gives
    // 0x5000000002000003.
    const uint64_t uTag = 0x5000000000000000ull | static_cast<uint64_t>(static_cast<uint32_t>(m_nRegionX)) << 24 |
                          static_cast<uint32_t>(m_nRegionY);
    iMapBuildingNode *pNode = pWorld->FindBuildingNode(uTag);
    if (!pNode)
        return;
    // The child count is noted before the children are hidden and the used count starts again from
    // 0.
    m_nTreeSprites = pNode->GetChildCount(6);
    pNode->SetUsedSpriteCount(0);
    pNode->HideChildren(6);
    m_nBuildingSprites = pNode->GetChildCount(5);
    pNode->SetUsedSpriteCount(0);
    pNode->HideChildren(5);
}

bool KScenePlaceRegionC::PaintAboveHeadObj(KBuildinObj *pObj, const RECT *pRect, int nIndex, KRUImage4 *pReq) {
    iGameWorld *pWorld = g_pGameWorld;
    if (!pWorld || !pObj || !pReq)
        return false;
    g_ResetRequestFields(*pReq);
    pReq->nType = 2;
    g_SetRequestImage(*pReq, pObj->szImage, 127);
    pReq->nFrame = static_cast<int16_t>(pObj->nFrame);
    // The image id and sprite position cached from the last paint go into the request, and the
    // values it holds afterwards are stored back at the end.
    pReq->uImage = static_cast<uint32_t>(pObj->nEndX);
    pReq->nISPosition = static_cast<int16_t>(pObj->nEndY);
    bool bBatch = false;
    // Animated objects are drawn one by one and do not join the batch. The frame advances even
    // when the object is above the paint rectangle and not drawn.
    if (pObj->nAniSpeed) {
        pReq->nPoints = 1;
        pReq->oPosition.nX = pObj->nPosX;
        pReq->oPosition.nY = pObj->nPosY;
        pReq->oPosition.nZ = static_cast<int32_t>(pObj->nPosZ);
        if ((!pRect || pObj->nPosY >= pRect->top) && pReq->szImage[0])
            pWorld->DrawIpotBuildinPrimitive(pReq, 3, 0);
        g_BuildinObjNextFrame(pObj, pReq);
    } else {
        pReq->nPoints = 2;
        pReq->oPosition = {pObj->oPos1.x, pObj->oPos1.y, pObj->oPos1.z};
        pReq->oEndPos = {pObj->oPos3.x, pObj->oPos3.y, pObj->oPos3.z};
        // Objects with four corners are just filled in and left to the caller's batch; the other
        // still ones are drawn here under their own index.
        if (pObj->Props & BUILDIN_FOUR_CORNER) {
            pReq->oSecondPos = {pObj->oPos2.x, pObj->oPos2.y, pObj->oPos2.z};
            pReq->oThirdPos = {pObj->oPos4.x, pObj->oPos4.y, pObj->oPos4.z};
            pReq->nSrcW = pObj->nImgWidth;
            pReq->nSrcH = pObj->nImgHeight;
            bBatch = true;
        } else {
            pWorld->DrawAboveHead(nIndex, 0, 0, 1, pReq, 2, 0);
        }
    }
    pObj->nEndX = static_cast<int32_t>(pReq->uImage);
    pObj->nEndY = static_cast<uint32_t>(static_cast<int32_t>(pReq->nISPosition));
    return bBatch;
}

KRUImage4 *KAboveHeadBatch::Next() {
    // A full batch is sent first, so the returned slot lies inside the array. The slot counts once
    // Commit is called, and a later Flush may reuse it.
    if (m_nCount >= BATCH_MAX)
        Flush();
    return &m_Items[m_nCount];
}

void KAboveHeadBatch::Flush() {
    if (m_nCount > 0 && g_pGameWorld)
        g_pGameWorld->DrawAboveHead(0, 0, 0, m_nCount, m_Items, 1, 0);
    // The count is reset even without a game world; the collected items are then dropped.
    m_nCount = 0;
}
