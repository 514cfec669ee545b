// Reading a 1 MiB NRV2B element through the pak reader with a cold element cache,
// against the raw decode of the same stored bytes into a ready buffer.
// Pairs named *_ours and *_ref are compared by scripts/test --bench.
#include <benchmark/benchmark.h>

#include <random>
#include <ucl/ucl.h>
#include <vector>

#include "base/file_path.h"
#include "base/pack_file.h"
#include "platform/host/log.h"
#include "support/files.h"
#include "support/pak_writer.h"

namespace {
using Bytes = std::vector<uint8_t>;

// Builds exactly 1 MiB that packs well but not trivially: about two picks in three add the 55-byte
// text and the rest add 48 random bytes. The fixed seed repeats the same content on every run, and
// the size checks in the inner loops cut the last piece short at the limit.
Bytes Content() {
    std::mt19937 rng(11);
    static const char text[] = "[Item]\r\nName=sword of the north\r\nLevel=12\r\nPrice=3400\r\n";
    Bytes out;
    while (out.size() < (1u << 20)) {
        if (rng() % 3) {
            for (size_t i = 0; i < sizeof text - 1 && out.size() < (1u << 20); ++i)
                out.push_back(uint8_t(text[i]));
        } else {
            for (int i = 0; i < 48 && out.size() < (1u << 20); ++i)
                out.push_back(uint8_t(rng()));
        }
    }
    return out;
}

struct Setup {
    testsupport::TempDir dir;
    Bytes plain = Content();
    // Initialised from plain, so it must stay declared after it.
    Bytes packed = testsupport::Nrv2bPack(plain);
    uint32_t id = 0x5A5A1234;
    Setup() {
        host::setLogSink([](host::LogLevel, const std::string &, const std::string &) {});
        // Set before the pak is used, so that the relative name passed to Open resolves inside the
        // temporary directory.
        m_SDcardDirPath = dir.path() + "/";
        testsupport::PakWriter w;
        w.AddId(id, plain, testsupport::PakWriter::Nrv2b);
        w.WriteTo(dir.file("data/bench.pak"));
    }
};
// Built on first use and kept until the program exits, so both benchmarks work on the same bytes.
Setup &Shared() {
    static Setup s;
    return s;
}
} // namespace

static void BM_PakReadNrv2b_ours(benchmark::State &state) {
    Setup &s = Shared();
    XPackFile pak;
    Bytes out(s.plain.size());
    for (auto _ : state) {
        state.PauseTiming();
        // Closing and reopening happen with the timer paused, which leaves only the lookup and the
        // read in the result.
        pak.Close(); // drops this pak's cached elements
        if (!pak.Open("data/bench.pak", 0)) {
            state.SkipWithError("open failed");
            break;
        }
        state.ResumeTiming();
        XPackElemFileRef ref;
        pak.XFindElemFile(s.id, ref);
        size_t n = pak.XElemFileRead(ref, out.data(), out.size());
        if (n != out.size())
            state.SkipWithError("short read");
        benchmark::DoNotOptimize(out.data());
        benchmark::ClobberMemory();
    }
}
static void BM_PakReadNrv2b_ref(benchmark::State &state) {
    Setup &s = Shared();
    ucl_init();
    Bytes out(s.plain.size());
    for (auto _ : state) {
        // The length goes in as the room in the buffer and comes back as the decoded size, so it
        // must be set again on each pass.
        ucl_uint len = ucl_uint(out.size());
        int r = ucl_nrv2b_decompress_safe_8(s.packed.data(), ucl_uint(s.packed.size()), out.data(), &len, nullptr);
        if (r != UCL_E_OK || len != out.size())
            state.SkipWithError("decode failed");
        benchmark::DoNotOptimize(out.data());
        benchmark::ClobberMemory();
    }
}
BENCHMARK(BM_PakReadNrv2b_ours)->Unit(benchmark::kMicrosecond);
BENCHMARK(BM_PakReadNrv2b_ref)->Unit(benchmark::kMicrosecond);
