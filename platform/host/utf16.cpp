/*
 * Converts between UTF-8 and UTF-16 in one pass each way, without ever failing: input that does
 * not decode puts U+FFFD in the output and reading goes on behind it. A null text gives an empty
 * result.
 */
#include "platform/host/utf16.h"

#include "platform/engine/utf8.h"

namespace host {
namespace {

constexpr char32_t kReplacement = 0xFFFD;

void PutUtf16(std::u16string &out, char32_t c) {
    if (c < 0x10000) {
        out += static_cast<char16_t>(c);
    } else {
        // U+1F600 less 0x10000 is 0xF600: the upper ten bits, 0x3D, give 0xD83D and the lower ten,
        // 0x200, give 0xDE00.
        c -= 0x10000;
        out += static_cast<char16_t>(0xD800 + (c >> 10));
        out += static_cast<char16_t>(0xDC00 + (c & 0x3FF));
    }
}

} // namespace

std::u16string utf8ToUtf16(const char *text, size_t len) {
    std::u16string out;
    if (!text)
        return out;
    const unsigned char *p = reinterpret_cast<const unsigned char *>(text);
    size_t i = 0;
    while (i < len) {
        unsigned char b = p[i];
        size_t need;
        char32_t c, min;
        if (b < 0x80) {
            out += static_cast<char16_t>(b);
            ++i;
            continue;
        } else if ((b & 0xE0) == 0xC0) {
            need = 1, c = b & 0x1F, min = 0x80;
        } else if ((b & 0xF0) == 0xE0) {
            need = 2, c = b & 0x0F, min = 0x800;
        } else if ((b & 0xF8) == 0xF0) {
            need = 3, c = b & 0x07, min = 0x10000;
        } else {
            PutUtf16(out, kReplacement);
            ++i;
            continue;
        }
        size_t j = 1;
        for (; j <= need && i + j < len && (p[i + j] & 0xC0) == 0x80; ++j)
            c = (c << 6) | (p[i + j] & 0x3F);
        // j <= need means the sequence broke off early, and c < min means it was longer than
        // needed: C0 80 decodes to 0, below 0x80. In E2 82 41 the loop stops at 41 with j at 2, so
        // one U+FFFD is written and 'A' is read next.
        if (j <= need || c < min || c > 0x10FFFF || (c >= 0xD800 && c <= 0xDFFF)) {
            PutUtf16(out, kReplacement);
            i += j; // skip the lead and the continuation bytes it had
            continue;
        }
        PutUtf16(out, c);
        i += need + 1;
    }
    return out;
}

std::string utf16ToUtf8(const char16_t *text, size_t len) {
    std::string out;
    if (!text)
        return out;
    for (size_t i = 0; i < len; ++i) {
        char32_t c = text[i];
        // A high surrogate counts only with a low one right behind it; at the end of the text it
        // falls to the branch below.
        if (c >= 0xD800 && c <= 0xDBFF && i + 1 < len && text[i + 1] >= 0xDC00 && text[i + 1] <= 0xDFFF) {
            c = 0x10000 + ((c - 0xD800) << 10) + (text[i + 1] - 0xDC00);
            ++i;
        } else if (c >= 0xD800 && c <= 0xDFFF) {
            c = kReplacement;
        }
        eng::utf8Append(out, c);
    }
    return out;
}

} // namespace host
