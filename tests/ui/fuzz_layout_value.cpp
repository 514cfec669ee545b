// Layout value readers: any bytes as one value give a finite number, a finite pair or none, and
// nothing past the first 63 bytes is read (the copy holds no more, while the length says all).
#include <cmath>
#include <cstddef>
#include <cstdint>
#include <cstdlib>
#include <cstring>
#include <memory>

#include "platform/engine/geometry.h"
#include "ui/base/layout.h"

extern "C" int LLVMFuzzerTestOneInput(const uint8_t *data, size_t size) {
    size_t kept = size < KuiLayout::VALUE_TEXT_MAX ? size : KuiLayout::VALUE_TEXT_MAX;
    std::unique_ptr<char[]> text(new char[kept ? kept : 1]);
    if (kept)
        std::memcpy(text.get(), data, kept);

    double d = KuiLayout::ParseNumber(text.get(), size);
    if (!std::isfinite(d))
        std::abort();
    if (d != KuiLayout::ParseNumber(text.get(), kept))
        std::abort();

    eng::Vec2 p(0, 0);
    if (KuiLayout::ParsePair(text.get(), size, &p)) {
        if (!std::isfinite(p.x) || !std::isfinite(p.y))
            std::abort();
        eng::Vec2 q(0, 0);
        if (!KuiLayout::ParsePair(text.get(), kept, &q) || !(q == p))
            std::abort();
    }
    int n = KuiLayout::ToInt(d / (d - 1.0));
    (void)n;
    return 0;
}
