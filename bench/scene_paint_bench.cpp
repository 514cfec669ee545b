// One paint pass of a fully loaded process area and one mini-map paint, each against a plain
// loop over the same amount of records.
#include <benchmark/benchmark.h>

#include <chrono>
#include <string>
#include <thread>
#include <vector>

#include "core/npc/npc.h"
#include "core/npc/npc_set.h"
#include "core/player/player.h"
#include "core/world/auto_play.h"
#include "core/world/core_globals.h"
#include "core/world/game_world.h"
#include "core/world/scene_map.h"
#include "core/world/scene_place.h"
#include "platform/host/log.h"
#include "support/core_pools.h"
#include "support/data_root.h"
#include "support/files.h"
#include "support/map_writer.h"
#include "support/region_writer.h"

namespace {

using namespace testsupport;

// Counts the records each entry point is handed.
class CountingWorld final : public iGameWorld {
public:
    // Batch calls add their n and single calls add one. Nothing is drawn, so the benchmarks time
    // the walk that produces the records.
    void _DrawPrimitives_Map(int, int n, KRUGroundImage *, int, int, int, int, int, int, int, int) override
    {
        records += n;
    }
    void DrawIpotBuildinPrimitive(KRUImage4 *, int, int) override { ++records; }
    void DrawAboveHead(int, int, int, int n, KRUImage4 *, int, int) override { records += n; }
    void DrawPrimitives_MapBackground(KRUImage *) override { ++records; }
    void DrawPrimitives_RolePoint(void *, int, int, int, bool) override { ++records; }
    long long records = 0;
};

// Cover and object positions are in world units: a region is 512 wide and 1024 high, so region (2,
// 1) starts at x = 1024, y = 1024.
Bytes RegionBytes(int rx, int ry)
{
    GroundSectionSpec g;
    for (int i = 0; i < 256; ++i)
        g.tiles.push_back({static_cast<uint16_t>(i % 16), static_cast<uint16_t>(i / 16), static_cast<uint16_t>(i),
                           "ground\\tile_" + std::to_string(i) + "_abc.spr"});
    for (int i = 0; i < 48; ++i) {
        CoverRecord c;
        // Cover 47 ends at 8 * 47 + 64 = 440 across and 16 * 47 + 32 = 784 down, so covers stay
        // inside their own region.
        c.x = rx * 512 + 8 * i;
        c.y = ry * 1024 + 16 * i;
        c.w = 64;
        c.h = 32;
        c.name = "cover\\c" + std::to_string(i) + ".spr";
        g.covers.push_back(c);
    }
    BuildinSectionSpec s;
    for (int i = 0; i < 80; ++i) {
        BuildinRecord o;
        o.name = "obj\\o" + std::to_string(i) + ".spr";
        // The last object, 79, is at 474 across and 948 down, still inside the region.
        o.posX = o.endX = rx * 512 + 6 * i;
        o.posY = ry * 1024 + 12 * i;
        o.endY = static_cast<uint32_t>(o.posY);
        for (auto &corner : o.corners) {
            corner[0] = o.posX;
            corner[1] = o.posY + 200;
        }
        // Objects 76 to 79 are the four counted by s.above. The 76 before them are the point
        // objects, so this limit and the two counts below have to change together.
        if (i >= 76)
            o.flags = 0x300; // four-corner above-head pictures
        s.objects.push_back(o);
    }
    s.point = 76;
    s.above = 4;
    RegionFileBuilder b;
    b.Section(4, GroundSection(g)).Section(5, BuildinSection(s));
    return b.Bytes();
}

struct Place {
    TempDir dir;
    KScenePlaceC place;
    Place()
    {
        host::setLogSink(nullptr);
        UseDataRoot(dir.path());
        WriteMapList(dir.path(), {{1, "bench", ""}});
        WriteMapFile(dir.path(), "bench", MapFileInfo{});
        // Five columns by three rows, 15 region files.
        for (int ry = 0; ry < 3; ++ry)
            for (int rx = 0; rx < 5; ++rx)
                WriteRegionFile(dir.path(), "maps\\bench", rx, ry, RegionBytes(rx, ry));
        place.Initialize();
        // Waits up to about one second for the place to be ready before it is opened.
        for (int i = 0; i < 500 && !place.IsReady(); ++i)
            std::this_thread::sleep_for(std::chrono::milliseconds(2));
        place.OpenPlace(1);
        place.SetRepresentAreaSize(960, 640);
        // The point (1280, 1536), the middle of region (2, 1), so the written regions lie evenly
        // around the focus.
        place.SetFocusPosition(2 * 512 + 256, 1024 + 512);
        // Waits until nothing is loading, for at most about ten seconds, so that the paint is
        // timed over loaded regions.
        for (int i = 0; i < 1000 && place.GetLoadingIndex() != -1; ++i)
            std::this_thread::sleep_for(std::chrono::milliseconds(10));
        place.Breathe();
        place.SetPaintEnabled(true);
    }
};

// Loading is slow, so the place is built once and shared by the paint benchmark and by the
// reference that counts its records.
Place &ThePlace()
{
    static Place p;
    return p;
}

long long RecordsOfOnePaint()
{
    CountingWorld w;
    // The global points at a local, so it is set back to null before w goes out of scope.
    g_pGameWorld = &w;
    ThePlace().place.Paint();
    g_pGameWorld = nullptr;
    return w.records;
}

void BM_ScenePaint(benchmark::State &state)
{
    Place &p = ThePlace();
    CountingWorld w;
    g_pGameWorld = &w;
    for (auto _ : state)
        p.place.Paint();
    g_pGameWorld = nullptr;
    // Divided by the iterations, the counter is the number of records in one paint.
    state.counters["records"] = static_cast<double>(w.records) / static_cast<double>(state.iterations());
}
BENCHMARK(BM_ScenePaint);

void BM_PaintReference(benchmark::State &state)
{
    // The amount to copy is measured from a real paint. Each record counts as one KRUGroundImage
    // here, whatever kind it was.
    const long long n = RecordsOfOnePaint();
    std::vector<KRUGroundImage> src(static_cast<size_t>(n)), dst(static_cast<size_t>(n));
    for (auto _ : state) {
        for (long long i = 0; i < n; ++i)
            dst[static_cast<size_t>(i)] = src[static_cast<size_t>(i)];
        benchmark::DoNotOptimize(dst.data());
        benchmark::ClobberMemory();
    }
}
BENCHMARK(BM_PaintReference);

// 1023 NPCs in view, a 200-point route and 100 markers on a loaded mini map.
struct MiniMapScene {
    // The first member, so the pools exist before the constructor's body fills Player, NpcSet and
    // Npc.
    coretest::Pools pools;
    KAutoPlayMarks robot;
    KScenePlaceMapC map;
    CountingWorld world;
    MiniMapScene()
    {
        KIniFile ini;
        const char text[] = "[MAIN]\r\nrect=0,0,20,20\r\n";
        // The length leaves out the literal's closing zero.
        ini.LoadFromBuffer(text, sizeof(text) - 1);
        map.Load(&ini, 1, "\\maps\\bench");
        map.SetShowElemsFlag(7);
        map.SetSize(256, 256);
        map.SetFocusPosition(5000, 10000, true);
        Player[CLIENT_PLAYER_INDEX].m_nIndex = 1;
        NpcSet.Init();
        for (int i = 1; i < MAX_NPC; ++i) {
            NpcSet.TakeIndex(i); // used, as the map walks the set's used list
            KNpc &n = Npc[i];
            n.m_dwID = static_cast<uint32_t>(i);
            // Turns kind 2 into 0: i = 1, 2, 3, 4 give 1, 0, 3, 0, so half of the NPCs are kind 0
            // and the rest are kinds 1 and 3.
            n.m_Kind = static_cast<uint8_t>(i % 4 == 2 ? 0 : i % 4);
            n.m_RegionIndex = 0;
            // The region's column is in the low 16 bits and its row in the high ones, here column
            // 3, row 5.
            n.m_RegionId = (5 << 16) | 3;
            n.m_MapX = i % 16;
            n.m_MapY = i % 32;
            n.m_BattleGroup = -1;
        }
        // The route starts at the map's focus and steps by (4, 8), ending at (5796, 11592).
        for (int i = 0; i < 200; ++i)
            robot.m_WalkingPos.push_back({5000 + 4 * i, 10000 + 8 * i});
        // The markers live in a global map, so leftovers are removed first. The hundred new ones
        // differ in their third number, 300 to 399.
        m_mapFlagMap.clear();
        for (int i = 0; i < 100; ++i)
            map.SetFlagMap(("-1,1," + std::to_string(300 + i) + ",300,Flag").c_str());
    }
};

void BM_MiniMapPaint(benchmark::State &state)
{
    // The library may call this function several times while it settles on an iteration count. The
    // scene is static, so it is set up once.
    static MiniMapScene scene;
    g_SetAutoPlay(&scene.robot);
    g_pGameWorld = &scene.world;
    // The scene outlives a call, so records from an earlier one would otherwise inflate this
    // average.
    scene.world.records = 0;
    for (auto _ : state)
        scene.map.PaintMap(10, 20);
    g_pGameWorld = nullptr;
    g_SetAutoPlay(nullptr);
    state.counters["records"] = static_cast<double>(scene.world.records) / static_cast<double>(state.iterations());
}
BENCHMARK(BM_MiniMapPaint);

void BM_MiniMapReference(benchmark::State &state)
{
    // Full KNpc records, so that the loop strides through memory as a walk over the real NPCs
    // would.
    std::vector<KNpc> npcs(MAX_NPC);
    for (int i = 1; i < MAX_NPC; ++i) {
        npcs[i].m_RegionId = (5 << 16) | 3;
        npcs[i].m_MapX = i % 16;
        npcs[i].m_MapY = i % 32;
    }
    const int l = 0, t = 0, r = 256, b = 256;
    for (auto _ : state) {
        int in = 0;
        for (int i = 1; i < MAX_NPC; ++i) {
            const KNpc &n = npcs[i];
            // Two units a cell across and one down: px is 2 * (0..15 + 48) = 96 to 126 and py is
            // 0..31 + 160 = 160 to 191, so every NPC passes the test and is counted.
            const int px = 2 * (n.m_MapX + 16 * (n.m_RegionId & 0xFFFF)), py = n.m_MapY + 32 * (n.m_RegionId >> 16);
            in += px >= l && px < r && py >= t && py < b;
        }
        benchmark::DoNotOptimize(in);
    }
}
BENCHMARK(BM_MiniMapReference);

} // namespace
