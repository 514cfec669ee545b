// Encoded-text functions over arbitrary bytes in exactly sized buffers.
#include <cstddef>
#include <cstdint>
#include <cstdlib>
#include <cstring>
#include <string>
#include <vector>

#include "base/encode_text.h"

// Functions that edit in place get a fresh copy of the input, held in a vector of exactly size
// bytes with no terminator. A returned length greater than the one passed in aborts.
extern "C" int LLVMFuzzerTestOneInput(const uint8_t *data, size_t size) {
    if (size > 1 << 16)
        return 0;
    const int n = static_cast<int>(size);
    std::vector<char> buf(data, data + size);

    std::vector<char> a = buf;
    int len = TEncodeText(a.data(), n);
    if (len < 0 || len > n)
        abort();
    std::vector<char> b = buf;
    if (TClearSpecialCtrlInEncodedText(b.data(), n, size ? data[0] : 2) > n)
        abort();
    TFindSpecialCtrlInEncodedText(buf.data(), n, 0, 6);
    std::vector<char> c = buf;
    if (TFilterEncodedText(c.data(), n) > n)
        abort();
    std::vector<char> d = buf;
    if (TRemoveCtrlInEncodedText(d.data(), n) > n)
        abort();
    TSplitEncodedString(buf.data(), n, size ? data[0] : 0, 0);

    // Text, searched text and replacement from three zero-separated pieces.
    std::string all(reinterpret_cast<const char *>(data), size);
    // The bytes of "ab", zero, "b", zero, "xyz" give text "ab", search "b" and replacement "xyz".
    // Input with fewer than two zeros skips this part.
    size_t z1 = all.find('\0');
    size_t z2 = z1 == std::string::npos ? std::string::npos : all.find('\0', z1 + 1);
    if (z2 != std::string::npos) {
        std::string text = all.substr(0, z1), search = all.substr(z1 + 1, z2 - z1 - 1), repl = all.substr(z2 + 1);
        // The last input byte adds 0 to 31 spare bytes beyond the text and its terminator, so
        // replacements meet the capacity limit at varying distances.
        int cap = static_cast<int>(text.size()) + 1 + (size ? data[size - 1] % 32 : 0);
        std::vector<char> t(static_cast<size_t>(cap), 0);
        std::memcpy(t.data(), text.c_str(), text.size() + 1);
        TReplaceText(t.data(), search.c_str(), repl.c_str(), cap);
        if (std::strlen(t.data()) >= static_cast<size_t>(cap))
            abort();
        TEncodeColor(text.c_str());
        // The limit is at most 39, one less than the output buffer.
        char out[40];
        TGetLimitLenString(text.c_str(), -1, out, size ? data[0] % 40 : 0);
    }
    return 0;
}
