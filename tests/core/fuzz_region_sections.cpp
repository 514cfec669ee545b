// Any bytes as a combined region file, as each section alone and as an obstacle cache
// picture: no finding, names terminated, the painting walk stays inside the tiles, and the
// region's built-in lights breathe and light the map.
#include <cstdint>
#include <cstdlib>
#include <cstring>

#include "core/world/ipo_tree.h"
#include "core/world/map_obstacle.h"
#include "core/world/scene_place_region.h"

namespace {

void Check(KScenePlaceRegionC &r) {
    for (int i = 0; i < r.GetCoverCount(); ++i)
        if (!std::memchr(r.GetCoverObjs()[i].szImage, 0, sizeof(r.GetCoverObjs()[i].szImage)))
            std::abort();
    KBuildinObj *p = nullptr;
    int n = 0;
    r.GetBIOSBuildinObjs(p, n);
    const KBuildinHead &h = r.GetBuildinHead();
    if (static_cast<uint64_t>(h.nNumPoint) + h.nNumLine + h.nNumBranch + h.nNumAboveHead > static_cast<uint64_t>(n))
        std::abort();
    size_t at = 0;
    const auto &tiles = r.GetTileData();
    for (int i = 0; i < r.GetTileCount(); ++i) {
        if (at + 8 > tiles.size())
            std::abort();
        at += 8 + (tiles[at + 6] | tiles[at + 7] << 8);
        if (at > tiles.size())
            std::abort();
    }
    r.GetObstacleInfo(100, 100);
    r.GetTrapInfo(100, 100);
    KBuildInLightInfo *pLights = nullptr;
    int nLights = 0;
    r.GetBuildinLights(pLights, nLights);
    KIpoTree tree;
    tree.AddBuildinLight(pLights, nLights);
    if (tree.LightCount() > static_cast<size_t>(nLights))
        std::abort();
    for (int i = 0; i < 3; ++i)
        tree.Breathe();
    if (nLights <= 4) // a light walks the whole grid; a few keep each run short
        tree.RenderLightMap();
}

} // namespace

extern "C" int LLVMFuzzerTestOneInput(const uint8_t *data, size_t size) {
    KScenePlaceRegionC r;
    for (int k = 0; k < REGION_SECTION_READ; ++k) {
        uint64_t start = 0, len = 0;
        if (g_RegionFileSection(data, size, k, start, len) > 0 && (start > size || len > size - start))
            std::abort();
    }
    r.LoadGroundLayer(data, size);
    r.LoadAboveGroundObjects(data, size);
    r.LoadObstacle(data, size);
    r.LoadTrap(data, size);
    Check(r);
    KSPRegionGroundImage image;
    r.EnterProcessArea(&image);
    r.LeaveProcessArea();
    ObstacleMapEntry e;
    if (g_ParseObstacleBitmap(data, size, e) &&
        e.cells.size() != static_cast<size_t>(e.nWidth) * static_cast<size_t>(e.nHeight))
        std::abort();
    return 0;
}
