/*
 * Checks that lookups and reads on one open XPackFile stay byte-exact when two threads make them
 * at once. The pak is built and opened before the threads start, and mismatches go to an atomic
 * counter that is judged after both have joined.
 */
#include <gtest/gtest.h>

#include <atomic>
#include <thread>
#include <vector>

#include "base/pack_file.h"
#include "support/pak_writer.h"

using testsupport::PakWriter;
using Bytes = std::vector<uint8_t>;

// Two threads read disjoint elements of one pak; twelve elements over ten cache
// slots keep both threads decoding and evicting under the one read lock.
TEST(PakThreaded, ConcurrentReadsAreExact) {
    PakWriter w;
    std::vector<Bytes> content;
    for (uint32_t i = 0; i < 12; ++i) {
        Bytes b(4000 + i * 100);
        for (size_t k = 0; k < b.size(); ++k)
            b[k] = uint8_t((k * (i + 3)) ^ (k >> 5));
        content.push_back(b);
        w.AddId(1000 + i, b, i % 2 ? PakWriter::Nrv2b : PakWriter::Stored);
    }
    w.order = PakWriter::Descending;
    Bytes img = w.Build();
    XPackFile pak;
    ASSERT_TRUE(pak.OpenMemory(img.data(), img.size(), 0));

    std::atomic<int> bad{0};
    auto reader = [&](uint32_t first) {
        Bytes buf(8000);
        for (int round = 0; round < 1000; ++round) {
            // first is 0 or 6 and round % 6 runs from 0 to 5, so one thread cycles through
            // elements 0 to 5 and the other through 6 to 11. The longest has 5100 bytes and fits
            // buf.
            uint32_t i = first + uint32_t(round % 6);
            XPackElemFileRef ref;
            if (!pak.XFindElemFile(1000 + i, ref)) {
                bad++;
                continue;
            }
            size_t n = pak.XElemFileRead(ref, buf.data(), buf.size());
            if (n != content[i].size() || !std::equal(content[i].begin(), content[i].end(), buf.begin()))
                bad++;
        }
    };
    std::thread a(reader, 0), b(reader, 6);
    a.join();
    b.join();
    EXPECT_EQ(bad.load(), 0);
}
