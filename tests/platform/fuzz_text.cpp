// Text readers over arbitrary bytes: UTF-8 decoding, cutting by code points, the integer read and
// line breaking (FreeType with the fallback face; no GL needed).
#include <algorithm>
#include <climits>
#include <cstddef>
#include <cstdint>
#include <cstdlib>
#include <string>
#include <vector>

#include "platform/engine/edit_box.h"
#include "platform/engine/font.h"
#include "platform/engine/label.h"
#include "platform/engine/utf8.h"

extern "C" int LLVMFuzzerTestOneInput(const uint8_t *data, size_t size) {
    const char *p = reinterpret_cast<const char *>(data);
    std::vector<uint32_t> cps = eng::utf8Decode(p, size);
    if (cps.size() > size)
        abort();
    std::string text(p, size);
    // Encoding what was decoded gives valid UTF-8 that decodes to the same code points.
    std::string enc = eng::utf8Encode(cps);
    if (eng::utf8Decode(enc) != cps)
        abort();
    size_t n = size ? data[0] % 16 : 0;
    if (eng::utf8Length(eng::utf8Prefix(text, n)) > std::max(n, cps.size()))
        abort();
    if (eng::utf8Length(eng::utf8Prefix(enc, n)) != std::min(n, cps.size()))
        abort();
    volatile int v = eng::EditBox::parseInt(text);
    (void)v;

    if (size <= 256) {
        if (eng::FontFace *face = eng::FontLibrary::instance().face("sans-serif")) {
            int width = size ? 8 + data[size - 1] % 120 : 50;
            std::vector<eng::TextLine> lines = eng::breakLines(face, 14, cps, width);
            size_t total = 0;
            for (const eng::TextLine &l : lines)
                total += l.cps.size();
            if (total > cps.size())
                abort();
        }
    }
    return 0;
}
