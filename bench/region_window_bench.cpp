// Loading the 49 region records of a 7x7 window from their combined files, as the loader
// thread does (without its pauses), against plain whole-file reads of the same files.
#include <benchmark/benchmark.h>

#include <cstdio>
#include <string>
#include <vector>

#include "core/world/scene_place_region.h"
#include "platform/host/log.h"
#include "support/data_root.h"
#include "support/files.h"
#include "support/map_writer.h"
#include "support/region_writer.h"

namespace {

using namespace testsupport;

// WINDOW has to be odd, because LoadOrder takes WINDOW / 2 rings around one centre. The regions
// are x 10 to 16 and y 20 to 26.
enum { WINDOW = 7, BASE_X = 10, BASE_Y = 20 };

// The seed changes the tile names and the obstacle pattern, so that no two regions have the same
// content. The record counts stay the same.
Bytes RegionBytes(int seed) {
    GroundSectionSpec g;
    // A 16 x 16 grid of tiles. Seed 2, tile 5 is named 100000 + 512 + 5 = 100517, and the highest
    // number, for seed 48, is 112543, so names keep one length and do not repeat between regions.
    for (int i = 0; i < 256; ++i)
        g.tiles.push_back({static_cast<uint16_t>(i % 16), static_cast<uint16_t>(i / 16), static_cast<uint16_t>(i),
                           "ground\\tile_" + std::to_string(100000 + seed * 256 + i) + "_abc.spr"});
    for (int i = 0; i < 48; ++i) {
        CoverRecord c;
        c.x = 32 * i;
        c.y = 16 * i;
        c.w = 64;
        c.h = 32;
        // Three layers of 16 covers: cover 20 is on layer 1 at x = 640, y = 320.
        c.layer = static_cast<uint8_t>(i / 16);
        c.order = static_cast<int16_t>(i);
        c.name = "cover\\c" + std::to_string(i) + ".spr";
        g.covers.push_back(c);
    }
    BuildinSectionSpec s;
    // The four counts below divide these objects and must add up to their number: 48 + 16 + 12 + 4
    // = 80.
    s.objects.resize(80);
    s.point = 48;
    s.line = 16;
    s.branch = 12;
    s.above = 4;
    s.lights = 4;
    ObstacleCells o;
    // One cell in three is blocked, on diagonals that shift with the seed. With seed 1, cell (0,
    // 2) gives 3 % 3 == 0 and is set.
    for (int c = 0; c < 16; ++c)
        for (int r = 0; r < 32; ++r)
            o.cells[c][r] = (c + r + seed) % 3 == 0 ? 0x21 : 0;
    std::vector<TrapRecord> traps;
    for (int i = 0; i < 24; ++i)
        traps.push_back({static_cast<uint8_t>(i % 12), static_cast<uint8_t>(i), 3, static_cast<uint32_t>(i + 1)});
    RegionFileBuilder b;
    b.Section(0, ObstacleSection(o))
        .Section(1, TrapSection(traps))
        .Section(4, GroundSection(g))
        .Section(5, BuildinSection(s));
    return b.Bytes();
}

struct Window {
    TempDir dir;
    std::vector<std::string> files;
    size_t bytes = 0;
    Window() {
        host::setLogSink(nullptr);
        UseDataRoot(dir.path());
        for (int y = 0; y < WINDOW; ++y)
            for (int x = 0; x < WINDOW; ++x) {
                const Bytes b = RegionBytes(y * WINDOW + x);
                WriteRegionFile(dir.path(), "maps\\bench", BASE_X + x, BASE_Y + y, b);
                // Keeps the resolved disk path, so the plain read spends no time on turning
                // logical names into files.
                files.push_back(LogicalToDisk(dir.path(), RegionFilePath("maps\\bench", BASE_X + x, BASE_Y + y)));
                // The total is the byte count of both benchmarks, which puts their rates on one
                // scale.
                bytes += b.size();
            }
    }
};

// Built on the first call, ahead of the timed loop, and then shared, so both benchmarks read the
// same files.
Window &TheWindow() {
    static Window w;
    return w;
}

// Centre first, then ring by ring, as the window's load order does.
std::vector<std::pair<int, int>> LoadOrder() {
    std::vector<std::pair<int, int>> order;
    // The test on the larger distance keeps just the border of each square: 1 + 8 + 16 + 24 = 49
    // regions, starting at the centre (13, 23).
    for (int ring = 0; ring <= WINDOW / 2; ++ring)
        for (int y = -ring; y <= ring; ++y)
            for (int x = -ring; x <= ring; ++x)
                if (std::max(std::abs(x), std::abs(y)) == ring)
                    order.emplace_back(BASE_X + WINDOW / 2 + x, BASE_Y + WINDOW / 2 + y);
    return order;
}

void BM_LoadRegionWindow(benchmark::State &state) {
    Window &w = TheWindow();
    const auto order = LoadOrder();
    // The records outlive an iteration, so from the second pass on a load goes into a record that
    // has been loaded before.
    std::vector<KScenePlaceRegionC> records(WINDOW * WINDOW);
    for (auto _ : state) {
        for (size_t i = 0; i < order.size(); ++i) {
            // ToLoad gives the record its region coordinates, so it has to come before LoadRe,
            // which is given just the map folder.
            records[i].ToLoad(order[i].first, order[i].second);
            benchmark::DoNotOptimize(records[i].LoadRe("\\maps\\bench"));
        }
    }
    state.SetBytesProcessed(static_cast<int64_t>(state.iterations()) * static_cast<int64_t>(w.bytes));
}
BENCHMARK(BM_LoadRegionWindow);

void BM_PlainReadWindow(benchmark::State &state) {
    Window &w = TheWindow();
    // One fread takes a whole file as long as the file is no larger than this 1 MiB buffer.
    std::vector<unsigned char> buffer(1 << 20);
    for (auto _ : state) {
        for (const std::string &f : w.files) {
            FILE *p = fopen(f.c_str(), "rb");
            if (!p)
                continue;
            benchmark::DoNotOptimize(fread(buffer.data(), 1, buffer.size(), p));
            fclose(p);
        }
    }
    state.SetBytesProcessed(static_cast<int64_t>(state.iterations()) * static_cast<int64_t>(w.bytes));
}
BENCHMARK(BM_PlainReadWindow);

} // namespace
