// tcvn2utf8 runs for nearly every label built; against copying the same bytes into a string.
// Pairs named *_ours and *_ref are compared by scripts/test --bench.
#include <benchmark/benchmark.h>

#include <cstring>
#include <string>

#include "base/code_page.h"

namespace {

const char kAscii[] = "Level 37 Swordsman of the Northern Mountains, HP 12345/9"; // 56 bytes
const char kVietnamese[] = "Nhiệm vụ: tiêu diệt 9 con sói ở Rừng Tây";            // 53 bytes of UTF-8
static_assert(sizeof(kAscii) == 57 && sizeof(kVietnamese) == 54, "label lengths");
const auto kTcvn = g_MakeTcvn(kVietnamese);

void BM_Tcvn2Utf8Ascii_ours(benchmark::State &state) {
    const char *p = kAscii;
    benchmark::DoNotOptimize(p);
    for (auto _ : state)
        benchmark::DoNotOptimize(tcvn2utf8(p, 1));
}
void BM_Tcvn2Utf8Ascii_ref(benchmark::State &state) {
    const char *p = kAscii;
    benchmark::DoNotOptimize(p);
    for (auto _ : state)
        benchmark::DoNotOptimize(std::string(p));
}
void BM_Tcvn2Utf8Vietnamese_ours(benchmark::State &state) {
    const char *p = kVietnamese;
    benchmark::DoNotOptimize(p);
    for (auto _ : state)
        benchmark::DoNotOptimize(tcvn2utf8(p, 1));
}
void BM_Tcvn2Utf8Vietnamese_ref(benchmark::State &state) {
    const char *p = kVietnamese;
    benchmark::DoNotOptimize(p);
    for (auto _ : state)
        benchmark::DoNotOptimize(std::string(p));
}
// The same label stored as TCVN3: the mapping path (no reference pair).
void BM_Tcvn2Utf8FromTcvn(benchmark::State &state) {
    const char *p = kTcvn.c_str();
    benchmark::DoNotOptimize(p);
    for (auto _ : state)
        benchmark::DoNotOptimize(tcvn2utf8(p, 1));
}

} // namespace

BENCHMARK(BM_Tcvn2Utf8Ascii_ours);
BENCHMARK(BM_Tcvn2Utf8Ascii_ref);
BENCHMARK(BM_Tcvn2Utf8Vietnamese_ours);
BENCHMARK(BM_Tcvn2Utf8Vietnamese_ref);
BENCHMARK(BM_Tcvn2Utf8FromTcvn);
