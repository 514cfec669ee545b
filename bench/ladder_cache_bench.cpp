// One ladder result of ten records stored into a cache of 30 ladders (encoding and rewriting the
// ladder's section, then the atomic save) against the save of the same file unchanged. Pairs
// named *_ours and *_ref are compared by scripts/test --bench.
#include <benchmark/benchmark.h>

#include <stdlib.h>

#include <cstring>
#include <string>
#include <vector>

#include "base/ini_file.h"
#include "platform/engine/file_utils.h"
#include "support/data_root.h"
#include "ui/social/ladder_cache.h"

namespace {

std::vector<KRankMessage> Result(int nSeed) {
    std::vector<KRankMessage> v(10);
    for (int i = 0; i < 10; ++i) {
        std::memset(&v[i], 0, sizeof v[i]);
        const std::string name = "Player" + std::to_string(nSeed * 10 + i);
        std::memcpy(v[i].szMsg, name.data(), name.size());
        v[i].nValueAppend = nSeed * 1000 + i;
    }
    return v;
}

// The cache file of 30 ladders, loaded.
KIniFile *Cache() {
    static KIniFile *s_ini = [] {
        static char folder[] = "/tmp/ladder_cache_bench_XXXXXX";
        if (!mkdtemp(folder))
            return static_cast<KIniFile *>(nullptr);
        testsupport::UseDataRoot(folder);
        eng::FileUtils::instance().createDirectory(std::string(folder) + "/UserData/Temp");
        for (int id = 1; id <= 30; ++id) {
            const auto r = Result(id);
            KLadderCache::Store(id, r.data(), 10);
        }
        static KIniFile ini;
        return ini.Load(KLadderCache::Path().c_str(), 0) ? &ini : static_cast<KIniFile *>(nullptr);
    }();
    return s_ini;
}

void BM_LadderStore_ours(benchmark::State &state) {
    KIniFile *ini = Cache();
    if (!ini) {
        state.SkipWithError("no cache file");
        return;
    }
    const auto r = Result(99);
    const std::string path = KLadderCache::Path();
    for (auto _ : state) {
        KLadderCache::Write(*ini, 15, r.data(), 10);
        benchmark::DoNotOptimize(ini->Save(path.c_str()));
    }
}

void BM_LadderStore_ref(benchmark::State &state) {
    KIniFile *ini = Cache();
    if (!ini) {
        state.SkipWithError("no cache file");
        return;
    }
    const std::string path = KLadderCache::Path();
    for (auto _ : state)
        benchmark::DoNotOptimize(ini->Save(path.c_str()));
}

// The whole arrival as the panel runs it: load, rewrite, save.
void BM_LadderStoreFromDisk(benchmark::State &state) {
    if (!Cache()) {
        state.SkipWithError("no cache file");
        return;
    }
    const auto r = Result(98);
    for (auto _ : state)
        benchmark::DoNotOptimize(KLadderCache::Store(16, r.data(), 10));
}

} // namespace

BENCHMARK(BM_LadderStore_ours);
BENCHMARK(BM_LadderStore_ref);
BENCHMARK(BM_LadderStoreFromDisk);
