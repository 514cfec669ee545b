// A layout number read by file, section and key against the ini reader's own read of the same
// section and key on the same loaded file. Pairs named *_ours and *_ref are compared by
// scripts/test --bench; the difference is the name resolution, the cache lookup and the
// section name.
#include <benchmark/benchmark.h>

#include <stdlib.h>

#include <string>

#include "base/ini_file.h"
#include "support/data_root.h"
#include "support/layout_kit.h"
#include "ui/base/layout.h"

namespace {

const char *const kFile = "ui_panels.ini";

KIniFile *Panels() {
    static KIniFile *s_ini = [] {
        static char folder[] = "/tmp/layout_bench_XXXXXX";
        if (!mkdtemp(folder))
            return static_cast<KIniFile *>(nullptr);
        testsupport::LayoutTable table = {{kFile, {}}};
        for (int i = 0; i < 200; ++i)
            table[0].sections.push_back(
                {"Panel." + std::to_string(i), {{"Position", "10,20"}, {"Scale", "0.75"}, {"FontSize", "18"}}});
        testsupport::WriteLayoutFiles(folder, table);
        testsupport::UseDataRoot(folder);
        return KuiLayout::GetIni(kFile);
    }();
    return s_ini;
}

void BM_LayoutFloat_ours(benchmark::State &state) {
    if (!Panels()) {
        state.SkipWithError("no layout file");
        return;
    }
    for (auto _ : state)
        benchmark::DoNotOptimize(KuiLayout::Float(kFile, "Panel.150", "Scale"));
}

void BM_LayoutFloat_ref(benchmark::State &state) {
    KIniFile *ini = Panels();
    if (!ini) {
        state.SkipWithError("no layout file");
        return;
    }
    float f = 0;
    for (auto _ : state) {
        ini->GetFloat("VelmarossaMobile.Panel.150", "Scale", 0, &f);
        benchmark::DoNotOptimize(f);
    }
}

} // namespace

BENCHMARK(BM_LayoutFloat_ours);
BENCHMARK(BM_LayoutFloat_ref);
