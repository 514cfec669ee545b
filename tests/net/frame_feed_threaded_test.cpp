/*
 * The test cuts one byte stream into pieces of several sizes and has FrameFeed compare draining
 * after each piece with draining after a single read.
 */
#include <gtest/gtest.h>

#include "frame_feed.h"
#include "net/scrambler.h"

using nettest::FrameFeed;
using testsupport::Bytes;

namespace {

// The last piece is shorter when the size does not divide evenly, and empty input gives no pieces.
// A step of 0 would never end.
std::vector<Bytes> Cut(const Bytes &all, size_t step) {
    std::vector<Bytes> out;
    for (size_t i = 0; i < all.size(); i += step)
        out.emplace_back(all.begin() + static_cast<ptrdiff_t>(i),
                         all.begin() + static_cast<ptrdiff_t>(std::min(all.size(), i + step)));
    return out;
}

} // namespace

TEST(FrameFeed, PiecesGiveTheSameFramesAsOneRead) {
    FrameFeed feed;
    // Frames of 0..40 payload bytes, an empty frame among them, then a length below the header.
    Bytes all;
    for (size_t n = 0; n <= 40; n += 3) {
        // The largest n is 39, so the length of at most 41 fits in the low byte.
        all.push_back(static_cast<uint8_t>(n + 2));
        all.push_back(0);
        for (size_t i = 0; i < n; ++i)
            all.push_back(static_cast<uint8_t>(i ^ n));
    }
    // A length of 1 is below the two-byte header, so both sides must shut after the same payloads.
    Bytes bad = all;
    bad.push_back(0x01);
    bad.push_back(0x00);
    bad.push_back(0x33);
    // One feed serves every combination because Check empties the buffers and applies the hello
    // again each time. Step 1 splits even the header.
    for (unsigned scheme = 0; scheme < 3; ++scheme)
        for (size_t step : {1, 2, 5, 32})
            for (const Bytes *input : {&all, &bad}) {
                std::string why;
                EXPECT_TRUE(feed.Check(scheme, 0x11223344u, 0xCAFEF00Du, Cut(*input, step), &why))
                    << scheme << " " << step << ": " << why;
            }
}
