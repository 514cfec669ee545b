// Received bytes cut into pieces of 1..32 bytes give the same frames as the same bytes at once.
#include <fuzzer/FuzzedDataProvider.h>

#include <cstdio>
#include <cstdlib>

#include "frame_feed.h"
#include "platform/host/log.h"

namespace {

nettest::FrameFeed &Feed() {
    static nettest::FrameFeed *feed = new nettest::FrameFeed();
    return *feed;
}

void Run(const uint8_t *data, size_t size) {
    FuzzedDataProvider in(data, size);
    unsigned scheme = in.ConsumeIntegral<uint8_t>();
    uint32_t seedA = in.ConsumeIntegral<uint32_t>();
    uint32_t seedB = in.ConsumeIntegral<uint32_t>();
    std::vector<testsupport::Bytes> pieces;
    while (in.remaining_bytes() > 0) {
        size_t n = in.ConsumeIntegralInRange<size_t>(1, 32);
        pieces.push_back(in.ConsumeBytes<uint8_t>(n));
    }
    std::string why;
    if (!Feed().Check(scheme, seedA, seedB, pieces, &why)) {
        std::fprintf(stderr, "frame feed: %s\n", why.c_str());
        std::abort();
    }
}

} // namespace

extern "C" int LLVMFuzzerInitialize(int *, char ***) {
    host::setLogSink([](host::LogLevel, const std::string &, const std::string &) {});
    // Seeds: for each scheme, well-formed frames of several sizes, an empty frame, a bad length.
    for (uint8_t scheme = 0; scheme < 3; ++scheme) {
        testsupport::Bytes seed{scheme, 1, 2, 3, 4, 5, 6, 7, 8};
        const testsupport::Bytes body{4, 0x06, 0x00, 1, 2, 3, 4, 3, 0x02, 0x00, 0x05, 9, 0x07, 0x00, 1, 2, 3, 4, 5};
        seed.insert(seed.end(), body.begin(), body.end());
        Run(seed.data(), seed.size());
        seed.push_back(1);
        seed.push_back(0x01);
        Run(seed.data(), seed.size());
    }
    return 0;
}

extern "C" int LLVMFuzzerTestOneInput(const uint8_t *data, size_t size) {
    Run(data, size);
    return 0;
}
