// Any bytes into the picture decoder: it fails cleanly or gives a picture of the size it reports.
#include <cstddef>
#include <cstdint>
#include <cstdlib>

#include "platform/engine/image.h"
#include "platform/host/log.h"

extern "C" int LLVMFuzzerTestOneInput(const uint8_t *data, size_t size) {
    static bool quiet = [] {
        host::setLogSink([](host::LogLevel, const std::string &, const std::string &) {});
        eng::setMaxTextureSize(2048);
        return true;
    }();
    (void)quiet;
    eng::Image image;
    if (image.initWithData(data, size)) {
        size_t want = static_cast<size_t>(image.width()) * image.height() * 4;
        if (image.pixels().size() != want || image.width() <= 0 || image.height() <= 0)
            std::abort();
    }
    return 0;
}
