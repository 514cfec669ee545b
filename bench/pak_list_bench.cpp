// A repeated path lookup answered from the id map, against a bare map search of
// the same id among 10,000 ids.
#include <benchmark/benchmark.h>

#include <map>

#include "base/file_path.h"
#include "base/pak_list.h"
#include "platform/engine/file_utils.h"
#include "support/test_paks.h"
#include "support/files.h"
#include "support/ini_writer.h"

namespace {

// The leading backslash and the folder separators are part of the spelling that g_CheckFileExist
// turns into an id below, so both places must use the same text.
const char *kPath = "\\ui\\common\\button_ok.spr";

static void BM_PathLookup_ours(benchmark::State &state) {
    testsupport::TempDir dir;
    eng::FileUtils::instance().setWritablePath(dir.path() + "/");
    m_SDcardDirPath = dir.path() + "/";
    testsupport::TestPaks::Install();
    testsupport::TestPaks::AddElem("data/a.pak", g_CheckFileExist("\\ui\\common\\button_ok.spr"), "x");
    testsupport::WriteFile(dir.file("data/package.ini"),
                           testsupport::IniText({{"Package", {{"Path", "//"}, {"0", "a.pak"}}}}));
    g_pcPakList.Open("data\\package.ini");
    XPackElemFileRef ref;
    // The 10,000 ids run from 65,536 to 65,536 + 9,999 * 7,919 = 79,247,617, which fits in 32
    // bits, so none repeats.
    for (uint32_t i = 0; i < 10000; ++i)
        g_pcPakList.pFindElemFileA(0x10000 + i * 7919, ref);
    // One untimed call first, so that the loop times repeats and not the first resolution of the
    // path.
    g_pcPakList.pGetFilePath(kPath, ref);
    for (auto _ : state)
        benchmark::DoNotOptimize(g_pcPakList.pGetFilePath(kPath, ref));
    // The writable path and m_SDcardDirPath are globals naming this run's directory, so they are
    // cleared for whatever runs next.
    g_pcPakList.Close();
    testsupport::TestPaks::Uninstall();
    eng::FileUtils::instance().reset();
    m_SDcardDirPath.clear();
}
BENCHMARK(BM_PathLookup_ours);

static void BM_PathLookup_ref(benchmark::State &state) {
    std::map<uint32_t, XPackElemFileRef> ids;
    for (uint32_t i = 0; i < 10000; ++i)
        ids[0x10000 + i * 7919] = XPackElemFileRef();
    uint32_t id = g_CheckFileExist("\\ui\\common\\button_ok.spr");
    ids[id] = XPackElemFileRef();
    for (auto _ : state) {
        // Makes the compiler treat id as changed, so the search cannot be moved out of the loop.
        benchmark::DoNotOptimize(id);
        benchmark::DoNotOptimize(ids.find(id));
    }
}
BENCHMARK(BM_PathLookup_ref);

} // namespace
