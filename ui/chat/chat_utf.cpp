/*
 * Encodes code points as UTF-8, counts and decodes UTF-8 text, and turns TCVN3 into UTF-8 for chat
 * lines. Encoding and counting work on the bytes here, while decoding is left to eng::utf8Decode
 * and the TCVN3 conversion to tcvn2utf8. The functions share no state and can be called in any
 * order.
 */
#include "ui/chat/chat_utf.h"

#include <cstring>
#include <vector>

#include "base/code_page.h"
#include "platform/engine/utf8.h"

void unicode2utf(std::string &out, uint32_t cp) {
    if (cp & 0x80000000u)
        return;
    if (cp < 0x80) {
        out.push_back(static_cast<char>(cp));
        return;
    }
    int nLen;
    uint8_t lead;
    if (cp < 0x800) {
        nLen = 2;
        lead = 0xC0;
    } else if (cp < 0x10000) {
        nLen = 3;
        lead = 0xE0;
    } else if (cp < (1u << 21)) {
        nLen = 4;
        lead = 0xF0;
    } else if (cp < (1u << 26)) {
        nLen = 5;
        lead = 0xF8;
    } else {
        nLen = 6;
        lead = 0xFC;
    }
    char bytes[6];
    // Fills from the last byte back, six bits at a time, so what is left in cp belongs to the lead
    // byte. 0x1F642 takes four bytes: 82, 99 and 9F are stored, 0 remains, and the result is F0 9F
    // 99 82.
    for (int i = nLen - 1; i > 0; --i) {
        bytes[i] = static_cast<char>(0x80 | (cp & 0x3F));
        cp >>= 6;
    }
    bytes[0] = static_cast<char>(lead | cp);
    out.append(bytes, static_cast<size_t>(nLen));
}

bool isWordByte(uint32_t c) {
    return c >= 128 || c == '_' || (c >= '0' && c <= '9') || (c >= 'a' && c <= 'z') || (c >= 'A' && c <= 'Z');
}

size_t utf8_strlen(const char *pText) {
    if (!pText)
        return 0;
    const unsigned char *p = reinterpret_cast<const unsigned char *>(pText);
    const size_t nBytes = std::strlen(pText);
    size_t n = 0;
    // The bytes after a lead byte are skipped unchecked, so on malformed text the count can differ
    // from that of utf8_to_utf32.
    for (size_t i = 0; i < nBytes; ++n) {
        const unsigned char b = p[i];
        size_t nLen = b < 0x80                 ? 1
                      : b >= 0xFC && b <= 0xFD ? 6
                      : b >= 0xF8 && b < 0xFC  ? 5
                      : b >= 0xF0 && b < 0xF8  ? 4
                      : b >= 0xE0 && b < 0xF0  ? 3
                      : b >= 0xC0 && b < 0xE0  ? 2
                                               : 1;
        // A sequence cut short by the end counts as one character.
        if (i + nLen > nBytes)
            nLen = 1;
        i += nLen;
    }
    return n;
}

uint32_t *utf8_to_utf32(const char *pText, size_t *pCount) {
    const std::vector<uint32_t> cps = pText ? eng::utf8Decode(pText, std::strlen(pText)) : std::vector<uint32_t>();
    // The extra element holds the closing 0, so a null or empty text still gives an array to free.
    uint32_t *p = new uint32_t[cps.size() + 1];
    if (!cps.empty())
        std::memcpy(p, cps.data(), cps.size() * sizeof(uint32_t));
    p[cps.size()] = 0;
    if (pCount)
        *pCount = cps.size();
    return p;
}

void tcvn2utf8Into(std::string &out, const char *pText, size_t nLength) {
    // Three bytes a character at most: it always fits.
    out.resize(nLength * 3);
    size_t n = 0;
    tcvn2utf8(pText, nLength, 1, &out[0], out.size(), &n);
    out.resize(n);
}
