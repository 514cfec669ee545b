/*
 * Converts between UTF-8 bytes and code points without ever failing: malformed input turns into
 * the replacement character. Decoding checks one sequence at a time and resynchronises after a bad
 * one; encoding applies the same limits to code points. Length and prefix work on the decoded
 * form, so they count code points, not bytes.
 */
#include "platform/engine/utf8.h"

namespace eng {

namespace {

// Length of the sequence at s[i] and its code point; 0 when the bytes there are not a valid sequence.
size_t decodeOne(const unsigned char *s, size_t len, size_t i, uint32_t *cp) {
    unsigned char c = s[i];
    if (c < 0x80) {
        *cp = c;
        return 1;
    }
    size_t n;
    // min is the smallest value that needs n bytes, which rejects overlong forms: C0 AF would give
    // 0x2F, below 0x80.
    uint32_t v, min;
    if ((c & 0xE0) == 0xC0)
        n = 2, v = c & 0x1F, min = 0x80;
    else if ((c & 0xF0) == 0xE0)
        n = 3, v = c & 0x0F, min = 0x800;
    else if ((c & 0xF8) == 0xF0)
        n = 4, v = c & 0x07, min = 0x10000;
    else
        return 0;
    if (len - i < n)
        return 0;
    for (size_t k = 1; k < n; ++k) {
        if ((s[i + k] & 0xC0) != 0x80)
            return 0;
        // Each continuation byte adds six bits: E2 82 AC goes 0x2, 0x82, 0x20AC.
        v = (v << 6) | (s[i + k] & 0x3F);
    }
    if (v < min || v > 0x10FFFF || (v >= 0xD800 && v <= 0xDFFF))
        return 0;
    *cp = v;
    return n;
}

} // namespace

std::vector<uint32_t> utf8Decode(const char *text, size_t len) {
    std::vector<uint32_t> out;
    utf8DecodeInto(text, len, out);
    return out;
}

void utf8DecodeInto(const char *text, size_t len, std::vector<uint32_t> &out) {
    out.clear();
    if (!text)
        return;
    const unsigned char *s = reinterpret_cast<const unsigned char *>(text);
    // Enough for any input, since each byte yields at most one code point.
    out.reserve(len);
    size_t i = 0;
    while (i < len) {
        uint32_t cp;
        size_t n = decodeOne(s, len, i, &cp);
        if (n == 0) {
            out.push_back(kReplacementChar);
            // Always moves on at least one byte, so the loop ends. E2 82 41 gives one replacement
            // and then 0x41.
            ++i;
            // The rest of a broken sequence belongs to the same replacement.
            while (i < len && (s[i] & 0xC0) == 0x80)
                ++i;
        } else {
            out.push_back(cp);
            i += n;
        }
    }
}

void utf8Append(std::string &out, uint32_t cp) {
    if (cp > 0x10FFFF || (cp >= 0xD800 && cp <= 0xDFFF))
        cp = kReplacementChar;
    if (cp < 0x80) {
        out += static_cast<char>(cp);
    } else if (cp < 0x800) {
        out += static_cast<char>(0xC0 | (cp >> 6));
        out += static_cast<char>(0x80 | (cp & 0x3F));
    } else if (cp < 0x10000) {
        out += static_cast<char>(0xE0 | (cp >> 12));
        out += static_cast<char>(0x80 | ((cp >> 6) & 0x3F));
        out += static_cast<char>(0x80 | (cp & 0x3F));
    } else {
        out += static_cast<char>(0xF0 | (cp >> 18));
        out += static_cast<char>(0x80 | ((cp >> 12) & 0x3F));
        out += static_cast<char>(0x80 | ((cp >> 6) & 0x3F));
        out += static_cast<char>(0x80 | (cp & 0x3F));
    }
}

std::string utf8Encode(const std::vector<uint32_t> &cps) {
    std::string out;
    out.reserve(cps.size());
    for (uint32_t cp : cps)
        utf8Append(out, cp);
    return out;
}

size_t utf8Length(const std::string &s) {
    return utf8Decode(s).size();
}

// A string within the limit comes back byte for byte, broken sequences included; a cut one is
// re-encoded, so those become replacement characters.
std::string utf8Prefix(const std::string &s, size_t maxCodePoints) {
    std::vector<uint32_t> cps = utf8Decode(s);
    if (cps.size() <= maxCodePoints)
        return s;
    cps.resize(maxCodePoints);
    return utf8Encode(cps);
}

} // namespace eng
