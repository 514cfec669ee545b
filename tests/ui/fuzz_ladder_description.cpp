// The ladder description reader: any bytes give entries with bounded names and units, never more
// entries than the text could hold.
#include <cstddef>
#include <cstdint>
#include <cstdlib>
#include <cstring>
#include <memory>

#include "ui/social/ladder_cache.h"

extern "C" int LLVMFuzzerTestOneInput(const uint8_t *data, size_t size) {
    // A copy of exactly the given length, so a read past it is seen by the sanitizer.
    std::unique_ptr<char[]> text(new char[size ? size : 1]);
    if (size)
        std::memcpy(text.get(), data, size);
    const auto entries = g_ParseLadderDescription(text.get(), size);
    if (entries.size() > size / 2 + 1)
        std::abort();
    for (const KLadderDescEntry &e : entries)
        if (e.name.size() > 127 || e.unit.size() > 15 || e.nId < 0 || e.nId > 0xFFFF)
            std::abort();
    return 0;
}
