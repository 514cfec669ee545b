/*
 * Converts text between TCVN3, UTF-8 and GBK. A table built at compile time from the header's
 * letter arrays tells which letter a byte holds and its UTF-8; code points go back to bytes
 * through the header's reverse table. tcvn2utf8 first decides whether a text is already UTF-8 and
 * maps bytes only if it is not, while utf2tcvn decodes leniently and g_Utf8ToTcvn strictly. The
 * GBK pair shares iconvWhole, which opens and closes a converter in each call.
 */
#include "base/code_page.h"

#include <iconv.h>

#include <cstring>
#include <vector>

namespace {

// Byte -> code point of the first table entry holding it, and that code point's UTF-8.
struct KTcvnForward {
    uint32_t m_Code[256];
    unsigned char m_Utf8[256][4]; // [0] = length, then the bytes
    constexpr KTcvnForward() : m_Code(), m_Utf8() {
        // Filled from the end so that the lower-case half is written last and wins a shared byte:
        // 0xB8 first gets U+00C1, then U+00E1.
        for (int i = kTcvnLetterCount - 1; i >= 0; --i)
            m_Code[g_TcvnBytes[i]] = g_TcvnCodes[i];
        for (int b = 0; b < 256; ++b) {
            uint32_t c = m_Code[b];
            if (c == 0) {
                m_Utf8[b][0] = 1;
                m_Utf8[b][1] = static_cast<unsigned char>(b);
            } else if (c < 0x800) {
                // 0xB8 holds U+00E1: 0xC0 | 3 and 0x80 | 0x21 give C3 A1.
                m_Utf8[b][0] = 2;
                m_Utf8[b][1] = static_cast<unsigned char>(0xC0 | (c >> 6));
                m_Utf8[b][2] = static_cast<unsigned char>(0x80 | (c & 0x3F));
            } else {
                // 0xB6 holds U+1EA3, which gives E1 BA A3. No entry lies above U+1EF9, so three
                // bytes suffice.
                m_Utf8[b][0] = 3;
                m_Utf8[b][1] = static_cast<unsigned char>(0xE0 | (c >> 12));
                m_Utf8[b][2] = static_cast<unsigned char>(0x80 | ((c >> 6) & 0x3F));
                m_Utf8[b][3] = static_cast<unsigned char>(0x80 | (c & 0x3F));
            }
        }
    }
};
constexpr KTcvnForward g_TcvnForward{};

constexpr int kMaxTypedChars = 999999;

size_t safeLen(const char *text) {
    return text ? std::strlen(text) : 0;
}

// Whole-text UTF-8 test: shortest forms only, at most U+10FFFF, no surrogates.
bool isUtf8(const unsigned char *p, size_t len) {
    size_t i = 0;
    // The ASCII prefix, 32 bytes at a time: most labels end here.
    for (; i + 32 <= len; i += 32) {
        // memcpy allows any alignment. A top bit in the OR means some byte is not ASCII; i then
        // stays at the start of this block and the loop below rescans it.
        uint64_t w[4];
        std::memcpy(w, p + i, 32);
        if (((w[0] | w[1] | w[2] | w[3]) & 0x8080808080808080ull) != 0)
            break;
    }
    while (i < len) {
        // Eight ASCII bytes at a time: the common label.
        if (i + 8 <= len) {
            uint64_t w;
            std::memcpy(&w, p + i, 8);
            if ((w & 0x8080808080808080ull) == 0) {
                i += 8;
                continue;
            }
        }
        unsigned char b = p[i];
        if (b < 0x80) {
            ++i;
            continue;
        }
        // Lead bytes and second-byte ranges that make exactly the shortest forms up to
        // U+10FFFF without surrogates.
        size_t left = len - i;
        // C0 and C1 could only begin overlong ASCII, so they end in the last branch with stray
        // continuation bytes and F5..FF.
        if (b >= 0xC2 && b <= 0xDF) {
            if (left < 2 || (p[i + 1] & 0xC0) != 0x80)
                return false;
            i += 2;
        } else if ((b & 0xF0) == 0xE0) {
            if (left < 3 || (p[i + 1] & 0xC0) != 0x80 || (p[i + 2] & 0xC0) != 0x80)
                return false;
            // E0 80..9F would be a long form of a code below U+0800; ED A0 80 would be the
            // surrogate U+D800.
            if ((b == 0xE0 && p[i + 1] < 0xA0) || (b == 0xED && p[i + 1] >= 0xA0))
                return false;
            i += 3;
        } else if (b >= 0xF0 && b <= 0xF4) {
            if (left < 4 || (p[i + 1] & 0xC0) != 0x80 || (p[i + 2] & 0xC0) != 0x80 || (p[i + 3] & 0xC0) != 0x80)
                return false;
            if ((b == 0xF0 && p[i + 1] < 0x90) || (b == 0xF4 && p[i + 1] >= 0x90))
                return false;
            i += 4;
        } else {
            return false;
        }
    }
    return true;
}

// Sequence length announced by a lead byte of the lenient decoder (2..6), or 0.
int leadLength(unsigned char b) {
    if ((b & 0xE0) == 0xC0)
        return 2;
    if ((b & 0xF0) == 0xE0)
        return 3;
    if ((b & 0xF8) == 0xF0)
        return 4;
    if ((b & 0xFC) == 0xF8)
        return 5;
    if ((b & 0xFE) == 0xFC)
        return 6;
    return 0;
}

std::string iconvWhole(const char *to, const char *from, const char *text) {
    size_t len = safeLen(text);
    std::string input(text ? text : "", len);
    iconv_t cd = iconv_open(to, from);
    if (cd == reinterpret_cast<iconv_t>(-1))
        return input;
    // Two-byte GBK characters take at most three bytes in UTF-8: ten need 30 and get 42.
    std::vector<char> out(2 * len + 2, 0);
    char *in = const_cast<char *>(input.data());
    size_t inLeft = len;
    char *op = out.data();
    size_t outLeft = out.size();
    size_t r = iconv(cd, &in, &inLeft, &op, &outLeft);
    iconv_close(cd);
    if (r == static_cast<size_t>(-1) || inLeft != 0)
        return input;
    size_t n = static_cast<size_t>(op - out.data());
    std::string result(out.data(), strnlen(out.data(), n));
    if (result.empty())
        return input;
    return result;
}

} // namespace

uint32_t lookUpChar(unsigned char byte) {
    return g_TcvnForward.m_Code[byte];
}

bool isValidVN(const char *text, int len, int pos) {
    if (!text || pos < 0 || pos >= len)
        return true;
    unsigned char b = static_cast<unsigned char>(text[pos]);
    return b < 0x80 || lookUpChar(b) != 0;
}

// 0 from the table means no letter: U+0111 gives 0xAE, while U+4E2D falls back to 0x2D.
unsigned char UnicodeToTCVN(uint32_t code) {
    unsigned char b = g_TcvnByteOf(code);
    return b ? b : static_cast<unsigned char>(code & 0xFF);
}

std::string tcvn2utf8(const char *text, int flag) {
    return tcvn2utf8(text, safeLen(text), flag);
}

bool tcvn2utf8(const char *text, size_t len, int flag, char *out, size_t cap, size_t *pLen) {
    *pLen = 0;
    if (!text)
        return true;
    const unsigned char *p = reinterpret_cast<const unsigned char *>(text);
    // The marker is tested before isUtf8 because 0x12 is ASCII: marked UTF-8 would pass that test
    // and keep its marker. A lone 0x12 is copied as it is.
    if (flag != 0 && len >= 2 && p[0] == 0x12) {
        ++text;
        --len;
        flag = 0;
    } else if (flag != 0 && isUtf8(p, len)) {
        flag = 0;
    }
    if (flag == 0) {
        if (len > cap)
            return false;
        std::memcpy(out, text, len);
        *pLen = len;
        return true;
    }
    char *o = out;
    for (size_t i = 0; i < len; ++i) {
        const unsigned char *u = g_TcvnForward.m_Utf8[p[i]];
        // Tested before each character is written, so cap is never exceeded; on failure out may
        // hold the start of the text while *pLen stays 0.
        if (static_cast<size_t>(o - out) + u[0] > cap)
            return false;
        for (int k = 0; k < u[0]; ++k)
            o[k] = static_cast<char>(u[1 + k]);
        o += u[0];
    }
    *pLen = static_cast<size_t>(o - out);
    return true;
}

std::string tcvn2utf8(const char *text, size_t len, int flag) {
    if (!text)
        return std::string();
    std::string out;
    out.resize(len * 3);
    size_t n = 0;
    tcvn2utf8(text, len, flag, &out[0], out.size(), &n); // three bytes a character at most: it fits
    out.resize(n);
    return out;
}

std::string utf2tcvn(const char *text, int flag) {
    if (!text)
        return std::string();
    if (flag == 0)
        return std::string(text);
    const unsigned char *p = reinterpret_cast<const unsigned char *>(text);

    // Count the characters the way the decoder walks them.
    long count = 0;
    // Stray bytes count as one here although the decoder below stops at them, so count is an upper
    // bound for the result's length.
    for (size_t i = 0; p[i] != 0;) {
        int n = leadLength(p[i]);
        ++count;
        if (count > kMaxTypedChars)
            return std::string();
        if (n == 0) {
            ++i;
            continue;
        }
        int k = 1;
        // Only the terminator ends a sequence early, which keeps p[i + k] within the string.
        while (k < n && p[i + k] != 0)
            ++k;
        if (k < n)
            break;
        i += static_cast<size_t>(n);
    }

    std::string out;
    out.reserve(static_cast<size_t>(count));
    for (size_t i = 0; p[i] != 0;) {
        unsigned char b = p[i];
        uint32_t c;
        if (b < 0x80) {
            c = b;
            ++i;
        } else {
            int n = leadLength(b);
            if (n == 0)
                break;
            int k = 1;
            while (k < n && p[i + k] != 0)
                ++k;
            if (k < n)
                break;
            // The mask drops the length bits: 0x1F for n = 2, 0x01 for n = 6. C3 A1 becomes 3 << 6
            // | 0x21 = U+00E1, so byte 0xB8.
            c = b & (0x7Fu >> n);
            for (k = 1; k < n; ++k)
                c = (c << 6) | (p[i + k] & 0x3F);
            i += static_cast<size_t>(n);
        }
        // U+0112 is no table letter and its low byte is 0x12, so it ends as '?' below.
        unsigned char t = c < 0x80 ? static_cast<unsigned char>(c) : UnicodeToTCVN(c);
        // Typed text must not carry terminators, control units or the UTF-8 marker.
        if (t < 0x20 && t != '\t' && t != '\n' && t != '\r')
            t = '?';
        out.push_back(static_cast<char>(t));
    }
    return out;
}

std::string g_Utf8ToTcvn(const char *utf8) {
    std::string out;
    size_t len = safeLen(utf8);
    out.reserve(len);
    // Required by tcvnOfUtf8 but not reported here. Each call consumes at least one byte and
    // yields exactly one, so the loop ends and the reserve suffices.
    bool exact = true;
    for (size_t i = 0; i < len;)
        out.push_back(code_page_detail::tcvnOfUtf8(utf8, len, i, exact));
    return out;
}

std::string gbk2utf8(const char *text, int flag) {
    if (flag == 0)
        return std::string(text ? text : "");
    return iconvWhole("UTF-8", "GBK", text);
}

std::string utf2gbk(const char *text) {
    return iconvWhole("GBK", "UTF-8", text);
}
