/*
 * Builds and keeps, by map id, a grid of one byte per map cell in which 0 is an open cell.
 * LoadMapObstacle first tries a ready bitmap, checked and unpacked by g_ParseObstacleBitmap;
 * failing that, GenOriginObstacle puts the grid together from the map's region files and
 * g_FillObstacle runs a seed fill over it from a given cell. Both ways store the entry in m_Maps,
 * where GetMapObstacle finds it. A region is 16 by 32 cells, and origins are in map cells.
 */
#include "core/world/map_obstacle.h"

#include <cstring>

#include "base/file_path.h"
#include "base/ini_file.h"
#include "base/pak_file.h"
#include "base/sprintf.h"
#include "core/world/scene_place_region.h"
#include "core/world/seed_fill.h"

KMapObstacleMgr g_MapObstacleMgr;

namespace {

enum { NAME_MAX = 256, PATH_LEN = 600, BMP_HEAD = 16, BMP_INFO = 40, BMP_PALETTE_AT = 56 };

// Reads little-endian byte by byte, so p needs no alignment; the casts keep a top byte of 128 or
// more from shifting into an int's sign bit.
uint32_t U32(const unsigned char *p) {
    return static_cast<uint32_t>(p[0]) | static_cast<uint32_t>(p[1]) << 8 | static_cast<uint32_t>(p[2]) << 16 |
           static_cast<uint32_t>(p[3]) << 24;
}

uint16_t U16(const unsigned char *p) {
    return static_cast<uint16_t>(p[0] | p[1] << 8);
}

bool ReadFile(const char *pPath, std::vector<unsigned char> &out, uint32_t nMax) {
    KPakFile file;
    if (!file.Open(pPath))
        return false;
    const uint32_t n = file.Size();
    if (n > nMax)
        return false;
    out.resize(n);
    return n == 0 || file.Read(out.data(), n) == n;
}

} // namespace

bool g_ParseObstacleBitmap(const unsigned char *pData, size_t nSize, ObstacleMapEntry &entry) {
    if (!pData || nSize < BMP_HEAD + BMP_INFO || pData[0] != 'B' || pData[1] != 'M')
        return false;
    // The info header starts at byte 16, two later than in a standard BMP, so width is at 16 + 4,
    // height at 16 + 8, bit depth at 16 + 14 and colour count at 16 + 32.
    const int64_t nWidth = static_cast<int32_t>(U32(pData + 20));
    const int64_t nHeight = static_cast<int32_t>(U32(pData + 24));
    if (U16(pData + 30) != 8)
        return false;
    uint64_t uColours = U32(pData + 48);
    if (uColours == 0)
        uColours = 256;
    if (uColours > 256 || nWidth <= 0 || nWidth > OBSTACLE_MAP_WIDTH_MAX || nHeight <= 0 ||
        nHeight > OBSTACLE_MAP_HEIGHT_MAX || nWidth * nHeight > OBSTACLE_MAP_CELLS_MAX)
        return false;
    // Pixels are taken to follow the palette directly: 256 colours put them at 56 + 1024 = 1080.
    // uPixels is tested first so that nSize - uPixels cannot wrap round.
    const uint64_t uPixels = BMP_PALETTE_AT + 4 * uColours;
    const uint64_t uCells = static_cast<uint64_t>(nWidth * nHeight);
    if (uPixels > nSize || uCells > nSize - uPixels)
        return false;
    unsigned char red[256];
    memset(red, OBSTACLE_BLOCKED, sizeof(red)); // an index beyond the palette is blocked
    for (uint64_t i = 0; i < uColours; ++i)
        red[i] = pData[BMP_PALETTE_AT + 4 * i + 2];
    // The entry is written only from here on, after the checks, so a refused bitmap leaves it as
    // it was. The header holds the origin in regions: 100 and 90 give cell 1600, 2880.
    entry.nWidth = static_cast<int>(nWidth);
    entry.nHeight = static_cast<int>(nHeight);
    entry.nOriginX = U16(pData + 8) * 16;
    entry.nOriginY = U16(pData + 10) * 32;
    entry.cells.resize(uCells);
    const unsigned char *p = pData + uPixels;
    for (uint64_t i = 0; i < uCells; ++i)
        entry.cells[i] = red[p[i]];
    return true;
}

// pName must hold NAME_MAX (256) bytes. An id missing from the list still returns true, with an
// empty name, so callers test the first character too.
bool KMapObstacleMgr::GetMapName(char *pName, int nMapId, int) {
    if (!pName)
        return false;
    pName[0] = 0;
    KIniFile ini;
    if (!ini.Load("\\settings\\MapList.ini"))
        return false;
    char szKey[16];
    t_sprintf(szKey, "%d", nMapId);
    ini.GetString("List", szKey, "", pName, NAME_MAX);
    pName[NAME_MAX - 1] = 0;
    return true;
}

ObstacleMapEntry *KMapObstacleMgr::GetMapObstacle(int nMapId) {
    auto it = m_Maps.find(nMapId);
    return it == m_Maps.end() ? nullptr : &it->second;
}

bool KMapObstacleMgr::LoadMapObstacleBitmap(int nMapId, int nUnused) {
    // Dropped first, so a failed load leaves no old grid behind; pointers got from GetMapObstacle
    // for this map end here.
    m_Maps.erase(nMapId);
    g_SetFilePath("\\");
    char szName[NAME_MAX];
    if (!GetMapName(szName, nMapId, nUnused) || !szName[0])
        return false;
    const char *const folders[2] = {"Spr\\mapcache", "UserData\\MapCache"};
    std::vector<unsigned char> data;
    bool bOpened = false;
    for (const char *pFolder : folders) {
        char szPath[PATH_LEN];
        if (nMapId > 99)
            t_snprintf(szPath, sizeof(szPath), "\\%s\\%s.bmp", pFolder, szName);
        else
            t_snprintf(szPath, sizeof(szPath), "\\%s\\%d.bmp", pFolder, nMapId);
        // The probe tells a missing file, which moves on to the next folder, from an unreadable
        // one, which ends the load.
        KPakFile probe;
        if (!probe.Open(szPath))
            continue;
        probe.Close();
        bOpened = true;
        if (!ReadFile(szPath, data, 64u * 1024 * 1024))
            return false;
        break;
    }
    if (!bOpened)
        return false;
    ObstacleMapEntry entry;
    if (!g_ParseObstacleBitmap(data.data(), data.size(), entry))
        return false;
    m_Maps[nMapId] = std::move(entry);
    return true;
}

ObstacleMapEntry *KMapObstacleMgr::GenOriginObstacle(int nMapId, int nUnused) {
    char szName[NAME_MAX];
    if (!GetMapName(szName, nMapId, nUnused) || !szName[0])
        return nullptr;
    char szPath[PATH_LEN];
    t_snprintf(szPath, sizeof(szPath), "\\maps\\%s.wor", szName);
    KIniFile ini;
    if (!ini.Load(szPath))
        return nullptr;
    RECT rc{};
    if (!ini.GetRect("MAIN", "rect", &rc))
        return nullptr;
    // The rectangle counts regions, both ends included: 100,90 to 101,90 is 2 by 1 regions, a grid
    // of 32 by 32 cells.
    const int64_t l = rc.left, t = rc.top, r = rc.right, b = rc.bottom;
    if (l < 0 || r < l || r > 999 || t < 0 || b < t || b > 999 ||
        (r - l + 1) * 16 * (b - t + 1) * 32 > OBSTACLE_MAP_CELLS_MAX)
        return nullptr;
    m_nLeft = static_cast<int>(l * 16);
    m_nTop = static_cast<int>(t * 32);
    m_nRight = static_cast<int>(r * 16);
    m_nBottom = static_cast<int>(b * 32);
    ObstacleMapEntry entry;
    entry.nWidth = static_cast<int>((r - l + 1) * 16);
    entry.nHeight = static_cast<int>((b - t + 1) * 32);
    entry.nOriginX = m_nLeft;
    entry.nOriginY = m_nTop;
    entry.cells.assign(static_cast<size_t>(entry.nWidth) * entry.nHeight, 0);
    std::vector<unsigned char> data;
    for (int ry = static_cast<int>(t); ry <= b; ++ry) {
        for (int rx = static_cast<int>(l); rx <= r; ++rx) {
            t_snprintf(szPath, sizeof(szPath), "\\maps\\%s\\v_%03d\\%03d_Region_C.dat", szName, ry, rx);
            // A region that cannot be read keeps its zeros and so counts as open.
            if (!ReadFile(szPath, data, 64u * 1024 * 1024))
                continue;
            uint64_t uStart = 0, uSize = 0;
            if (g_RegionFileSection(data.data(), data.size(), REGION_SECTION_OBSTACLE_IDX, uStart, uSize) <= 0 ||
                uSize < REGION_OBSTACLE_BYTES)
                continue;
            const unsigned char *p = data.data() + uStart;
            // Region cells lie column after column, the grid row after row: column 3, row 5 of the
            // second region across is x = 16 + 3 = 19, y = 5, and in a grid 32 wide index 5 * 32 +
            // 19 = 179.
            for (int c = 0; c < REGION_CELLS_X_MAX; ++c)
                for (int row = 0; row < REGION_CELLS_Y_MAX; ++row)
                    if (U32(p + 4 * (c * REGION_CELLS_Y_MAX + row))) {
                        const size_t x = static_cast<size_t>(rx - l) * 16 + c;
                        const size_t y = static_cast<size_t>(ry - t) * 32 + row;
                        entry.cells[y * entry.nWidth + x] = OBSTACLE_BLOCKED;
                    }
        }
    }
    ObstacleMapEntry &stored = m_Maps[nMapId];
    stored = std::move(entry);
    return &stored;
}

// The start cell matters only to a generated grid; a bitmap is used as it is. If the fill fails,
// the generated entry stays in m_Maps.
bool KMapObstacleMgr::LoadMapObstacle(int nMapId, int nUnused, int nCellX, int nCellY) {
    if (LoadMapObstacleBitmap(nMapId, nUnused))
        return true;
    ObstacleMapEntry *pEntry = GenOriginObstacle(nMapId, nUnused);
    return pEntry && g_FillObstacle(pEntry, nCellX, nCellY);
}

bool g_FillObstacle(ObstacleMapEntry *pEntry, int nCellX, int nCellY) {
    if (!pEntry || pEntry->cells.empty())
        return false;
    const int64_t x0 = static_cast<int64_t>(nCellX) - pEntry->nOriginX;
    const int64_t y0 = static_cast<int64_t>(nCellY) - pEntry->nOriginY;
    const int64_t w = pEntry->nWidth, h = pEntry->nHeight;
    if (x0 < 0 || y0 < 0 || x0 >= w || y0 >= h)
        return false;
    int64_t sx = -1, sy = -1;
    if (pEntry->cells[y0 * w + x0] == 0) {
        sx = x0;
        sy = y0;
    } else {
        // A blocked start moves to the first open cell of the 16 by 32 block that begins at it,
        // searched column by column; sx < 0 ends the outer loop once one is found.
        for (int64_t x = x0; x < x0 + 16 && x < w && sx < 0; ++x)
            for (int64_t y = y0; y < y0 + 32 && y < h; ++y)
                if (pEntry->cells[y * w + x] == 0) {
                    sx = x;
                    sy = y;
                    break;
                }
    }
    if (sx < 0)
        return false;
    // The fill object is shared, so SetRegion must give it this grid before ReverseFill runs.
    CSeedFill &fill = CSeedFill::Instance();
    const unsigned char boundary = OBSTACLE_BLOCKED, colour = 1;
    if (!fill.SetRegion(pEntry->cells.data(), pEntry->nWidth, pEntry->nHeight, &boundary, 1))
        return false;
    fill.ReverseFill(static_cast<int>(sx), static_cast<int>(sy), &colour, true);
    return true;
}
