/*
 * Rebuilds the fuzz seeds in memory and compares them byte for byte with the files in the corpus
 * directory. Seeds picks the set by target name, and CorpusDir gives the folder it belongs in.
 * With the environment variable set, the files are written first and then compared all the same.
 * The pak seeds are also opened from memory.
 */
#include <gtest/gtest.h>

#include <cstdlib>
#include <string>
#include <vector>

#include "base/pack_file.h"
#include "support/files.h"
#include "support/pak_writer.h"
#include "support/spr_writer.h"

// The fuzz seeds under corpus/ are the fixture writers' output; this test keeps
// them in step (WRITE_FUZZ_SEEDS=1 rewrites them).
namespace {
using Bytes = std::vector<uint8_t>;
using testsupport::PakWriter;
using testsupport::SprWriter;

SprWriter Sprite() {
    SprWriter s;
    s.width = 6;
    s.height = 4;
    s.directions = 2;
    s.palette = {{10, 20, 30}, {40, 50, 60}, {70, 80, 90}};
    s.AddFrame(3, 2, 0, 0, {{0, 255}, {1, 255}, {0, 0}, {2, 90}, {2, 90}, {0, 0}});
    s.AddFrame(2, 2, 1, 1, {{1, 255}, {1, 255}, {2, 255}, {0, 0}});
    return s;
}

std::vector<std::pair<std::string, Bytes>> Seeds(const std::string &target) {
    std::vector<std::pair<std::string, Bytes>> out;
    if (target == "fuzz_spr_file") {
        SprWriter s = Sprite();
        out.push_back({"two_frames.spr", s.BuildDisk()});
        // The first seed is already built, so only the second one carries the override: frame 1
        // keeps its offset but claims a length of 200.
        s.tableOverrides.push_back({1, {std::nullopt, 200}});
        out.push_back({"bad_frame.spr", s.BuildDisk()});
        return out;
    }
    // Any target other than fuzz_spr_file gets the pak seeds.
    PakWriter w;
    w.AddPath("\\settings\\a.txt", Bytes{'k', '=', '1', '\n'});
    w.AddPath("\\script\\b.lua", Bytes(48, 'z'), PakWriter::Nrv2b);
    w.AddPath("\\spr\\c.spr", Sprite().BuildDisk(), PakWriter::Nrv2b);
    w.AddFrameWise(PakWriter::IdOf("\\spr\\d.spr"), Sprite().BuildFrameWise(), {true, false});
    w.order = PakWriter::Descending;
    out.push_back({"mixed.pak", w.Build()});
    PakWriter one;
    one.AddId(7, Bytes{1, 2, 3});
    out.push_back({"one.pak", one.Build()});
    return out;
}

std::string CorpusDir(const std::string &target) {
    return std::string(TESTS_SOURCE_DIR) + "/base/corpus/" + target;
}
} // namespace

TEST(FuzzSeeds, MatchTheWriters) {
    // Only the presence of the variable counts; even a value of 0 turns writing on.
    bool write = std::getenv("WRITE_FUZZ_SEEDS") != nullptr;
    for (const char *target : {"fuzz_pack_file", "fuzz_spr_file"}) {
        for (const auto &seed : Seeds(target)) {
            std::string path = CorpusDir(target) + "/" + seed.first;
            SCOPED_TRACE(path);
            if (write) {
                // A failed write ends the test here, before the stale file is compared.
                ASSERT_TRUE(testsupport::WriteFile(path, seed.second));
            }
            EXPECT_EQ(testsupport::ReadFile(path), seed.second);
        }
    }
    // The pak seeds open, so the fuzzer starts past the header checks.
    for (const auto &seed : Seeds("fuzz_pack_file")) {
        XPackFile pak;
        EXPECT_TRUE(pak.OpenMemory(seed.second.data(), seed.second.size(), 0)) << seed.first;
    }
}
