/*
 * Turns tagged text into an encoded form, in which control bytes, some followed by parameter
 * bytes, stand for colours, borders and pictures, and edits that form. TEncodeText makes it; later
 * functions filter, search and cut it without splitting a unit, with TEncodedUnitLen giving a
 * unit's length from its first byte. The encoder and the filters work in place and return the new
 * length, which the next call needs. One pointer holds the sink registered for inline pictures.
 */
#include "base/encode_text.h"

#include <cstring>
#include <vector>

// Not owned: nothing here deletes it, and it stays set until the same sink is passed to
// UnAdviseEngine.
IInlinePicEngineSink *g_pIInlinePicSink = nullptr;

namespace {

struct KTag {
    const char *pName;
    int nLen;
    unsigned char cUnit;
};
// nLen must equal the name's length, since findTag compares it before the bytes. Matching is
// case-sensitive.
const KTag g_Tags[] = {
    {"enter", 5, ENCODE_TEXT_ENTER},
    {"color", 5, ENCODE_TEXT_COLOR_END},
    {"bclr", 4, ENCODE_TEXT_BORDER_END},
    {"pic", 3, ENCODE_TEXT_PIC},
};

const KTag *findTag(const char *pName, int nLen) {
    for (const KTag &t : g_Tags)
        if (t.nLen == nLen && std::memcmp(t.pName, pName, static_cast<size_t>(nLen)) == 0)
            return &t;
    return nullptr;
}

// A tag at pText[r] == '<': the position after its '>' and the bytes to write, or false.
bool readTag(const char *pText, int nLen, int r, int &nNext, unsigned char *pUnit, int &nUnitLen) {
    // The name must end within 255 bytes of the '<'; the search for '>' after a '=' runs to the
    // end of the text.
    int nEnd = r + 255 < nLen - 1 ? r + 255 : nLen - 1;
    int j = r + 1;
    while (j <= nEnd && pText[j] != '=' && pText[j] != '>')
        ++j;
    if (j > nEnd)
        return false;
    const KTag *pTag = findTag(pText + r + 1, j - r - 1);
    if (!pTag)
        return false;
    nUnitLen = 0;
    if (pText[j] == '>') {
        nNext = j + 1;
        return true;
    }
    int k = j + 1;
    while (k < nLen && pText[k] != '>')
        ++k;
    if (k >= nLen)
        return false;
    // Only an empty value writes a unit: a color tag with nothing after its '=' gives one byte, a
    // pic tag three. A known tag with a value, or without '=', is swallowed and writes nothing.
    if (k == j + 1) {
        pUnit[nUnitLen++] = pTag->cUnit;
        if (pTag->cUnit == ENCODE_TEXT_PIC) {
            pUnit[nUnitLen++] = 0;
            pUnit[nUnitLen++] = 0;
        }
    }
    nNext = k + 1;
    return true;
}

// Atoi over the digits with wrapping arithmetic (no overflow traps on odd data).
int parseDecimal(const char *p) {
    while (*p == ' ' || (*p >= '\t' && *p <= '\r'))
        ++p;
    bool bNeg = false;
    if (*p == '-' || *p == '+')
        bNeg = *p++ == '-';
    unsigned int v = 0;
    while (*p >= '0' && *p <= '9')
        v = v * 10u + static_cast<unsigned int>(*p++ - '0');
    return static_cast<int>(bNeg ? 0u - v : v);
}

// Field at p up to ',' (or the end for the last field) of at most 15 characters, parsed;
// returns false when it is longer or (for a field that must be closed) not closed by ','.
bool readField(const char *&p, bool bClosed, unsigned int &nValue) {
    char buf[16];
    int n = 0;
    while (p[n] && p[n] != ',') {
        // Leaves room for the zero in buf. p and nValue change only on success.
        if (n >= 15)
            return false;
        buf[n] = p[n];
        ++n;
    }
    if (bClosed && p[n] != ',')
        return false;
    buf[n] = 0;
    nValue = static_cast<unsigned int>(parseDecimal(buf));
    p += n + (p[n] == ',' ? 1 : 0);
    return true;
}

// Plain bytes a text keeps: tab, line feed and everything from the space up; other controls go.
bool IsKeptByte(unsigned char c) {
    return c == 0x09 || c == 0x0A || c >= 0x20;
}

// Compacts an encoded text in place to the units kept; a unit cut by the end stops the walk.
template <class Keep> int KeepUnits(char *pText, int nLen, Keep keep) {
    int r = 0, w = 0;
    while (r < nLen) {
        unsigned char c = static_cast<unsigned char>(pText[r]);
        int n = TEncodedUnitLen(c);
        if (r + n > nLen)
            break;
        if (keep(c, n)) {
            if (w != r)
                std::memmove(pText + w, pText + r, static_cast<size_t>(n));
            w += n;
        }
        r += n;
    }
    return w;
}

} // namespace

int TEncodeText(char *pText, int nLen) {
    if (!pText || nLen <= 0)
        return 0;
    int r = 0, w = 0;
    while (r < nLen) {
        unsigned char c = static_cast<unsigned char>(pText[r]);
        if (c == 0x0D) {
            pText[w++] = 0x0A;
            r += (r + 1 < nLen && pText[r + 1] == 0x0A) ? 2 : 1;
            continue;
        }
        if (c == '<') {
            unsigned char unit[3];
            int nUnit = 0, nNext = 0;
            if (readTag(pText, nLen, r, nNext, unit, nUnit)) {
                // Every unit is shorter than its tag, so w stays behind r.
                for (int i = 0; i < nUnit; ++i)
                    pText[w++] = static_cast<char>(unit[i]);
                r = nNext;
                continue;
            }
            // Not a known tag: the '<' stays and the text after it is read as usual.
            pText[w++] = pText[r++];
            continue;
        }
        if (IsKeptByte(c))
            pText[w++] = pText[r];
        ++r;
    }
    // At full length no byte is left for a terminator, so callers must go by the returned length.
    if (w < nLen)
        pText[w] = 0;
    return w;
}

void TReplaceText(char *pText, const char *pSearch, const char *pReplace, int nSize) {
    if (!pText || !pSearch || !pReplace || nSize <= 0)
        return;
    size_t nSearch = std::strlen(pSearch);
    if (nSearch == 0)
        return;
    // nSize counts the terminator. With "aXb", X replaced by "12" and nSize 4, out collects a12b
    // and is cut to a12.
    size_t nCap = static_cast<size_t>(nSize);
    size_t nText = std::strlen(pText);
    size_t nRepl = std::strlen(pReplace);
    // Built apart because a longer replacement would overwrite text not read yet. Replaced text is
    // not searched again.
    std::vector<char> out(nCap + 1, 0);
    size_t o = 0, i = 0;
    while (i < nText && o < nCap) {
        if (nText - i >= nSearch && std::memcmp(pText + i, pSearch, nSearch) == 0) {
            size_t n = nRepl < nCap - o ? nRepl : nCap - o;
            std::memcpy(out.data() + o, pReplace, n);
            o += n;
            i += nSearch;
        } else {
            out[o++] = pText[i++];
        }
    }
    if (o > nCap - 1)
        o = nCap - 1;
    std::memcpy(pText, out.data(), o);
    pText[o] = 0;
}

int TEncodeColor(const char *pText) {
    if (!pText)
        return 0;
    bool bComma = false;
    // Sixteen characters reach a comma after the longest field readField takes, so the first call
    // below cannot fail.
    for (int i = 0; i < 16 && pText[i]; ++i)
        if (pText[i] == ',') {
            bComma = true;
            break;
        }
    if (!bComma)
        return parseDecimal(pText);
    const char *p = pText;
    unsigned int r = 0, g = 0, b = 0;
    readField(p, true, r);
    // "255,128,0" gives 0xFFFF0000 here, then 0xFFFF8000. Green needs its closing comma: "255,128"
    // returns 0xFFFF0000.
    unsigned int nColor = 0xFF000000u + (r & 0xFF) * 65536u;
    if (!readField(p, true, g))
        return static_cast<int>(nColor);
    nColor += g * 256u;
    if (!readField(p, false, b))
        return static_cast<int>(nColor);
    return static_cast<int>(nColor + b);
}

int TClearSpecialCtrlInEncodedText(char *pText, int nLen, unsigned char cKind) {
    if (!pText || nLen <= 0)
        return 0;
    // No terminator is written here; only the returned length marks the new end.
    return KeepUnits(pText, nLen, [cKind](unsigned char c, int) { return c != cKind; });
}

int TFindSpecialCtrlInEncodedText(const char *pText, int nLen, int nStart, unsigned char cKind) {
    if (!pText || nStart < 0)
        return -1;
    // nStart must be the start of a unit, or a parameter byte could be taken for a kind.
    int r = nStart;
    while (r < nLen) {
        unsigned char c = static_cast<unsigned char>(pText[r]);
        int n = TEncodedUnitLen(c);
        if (r + n > nLen)
            break;
        if (c == cKind)
            return r;
        r += n;
    }
    return -1;
}

int TFilterEncodedText(char *pText, int nLen) {
    if (!pText || nLen <= 0)
        return 0;
    int r = 0, w = 0;
    while (r < nLen) {
        unsigned char c = static_cast<unsigned char>(pText[r]);
        // Copied whole, since parameter bytes may be zero or below 0x20 and IsKeptByte would drop
        // them.
        if (c == ENCODE_TEXT_COLOR || c == ENCODE_TEXT_BORDER || c == ENCODE_TEXT_PIC) {
            int n = TEncodedUnitLen(c);
            // A unit that ends exactly at nLen is dropped too, unlike in KeepUnits.
            if (r + n >= nLen)
                break;
            if (w != r)
                std::memmove(pText + w, pText + r, static_cast<size_t>(n));
            w += n;
            r += n;
            continue;
        }
        if (IsKeptByte(c))
            pText[w++] = pText[r];
        ++r;
    }
    if (w < nLen)
        pText[w] = 0;
    return w;
}

int TRemoveCtrlInEncodedText(char *pText, int nLen) {
    // Filters first, which also turns a null text into length 0. Then units with parameters and
    // the two end marks go. The second pass writes no terminator, so use the returned length.
    nLen = TFilterEncodedText(pText, nLen);
    return KeepUnits(pText, nLen, [](unsigned char c, int n) {
        return n == 1 && c != ENCODE_TEXT_COLOR_END && c != ENCODE_TEXT_BORDER_END;
    });
}

const char *TGetLimitLenString(const char *pText, int nLen, char *pBuffer, int nLimit) {
    if (!pText || !pBuffer)
        return nullptr;
    if (nLen < 0)
        nLen = static_cast<int>(std::strlen(pText));
    // A text that fits comes back itself, not a copy, so the result may be either pointer.
    if (nLen < nLimit)
        return pText;
    // nLimit counts the terminator: "abcdefgh" with 6 gives "abc..". The 3 copied bytes are the
    // two dots and their zero.
    if (nLimit >= 3) {
        std::memcpy(pBuffer, pText, static_cast<size_t>(nLimit - 3));
        std::memcpy(pBuffer + nLimit - 3, "..", 3);
        return pBuffer;
    }
    if (nLimit == 2) {
        std::memcpy(pBuffer, ".", 2);
        return pBuffer;
    }
    return nullptr;
}

int TSplitString(const char *pText, int nCount, int /*nFlag*/) {
    if (!pText || nCount <= 0)
        return 0;
    return static_cast<int>(strnlen(pText, static_cast<size_t>(nCount)));
}

int TSplitEncodedString(const char *pText, int nLen, int nLimit, int /*nFlag*/) {
    if (!pText)
        return 0;
    if (nLimit > nLen)
        return nLen;
    if (nLimit <= 4)
        return 4;
    int r = 0;
    while (r < nLen) {
        int n = TEncodedUnitLen(static_cast<unsigned char>(pText[r]));
        // Keeps 4 bytes of the limit free and never splits a unit: with limit 10, a three-byte
        // unit starting at 5 is left out and 5 is returned.
        if (r + n > nLimit - 4)
            break;
        r += n;
    }
    return r;
}

int AdviseEngine(IInlinePicEngineSink *pSink) {
    // The first sink stays until it is withdrawn; a second gets 0.
    if (g_pIInlinePicSink)
        return 0;
    g_pIInlinePicSink = pSink;
    return 1;
}

int UnAdviseEngine(IInlinePicEngineSink *pSink) {
    // Another sink's pointer changes nothing, yet the answer is still 1.
    if (g_pIInlinePicSink == pSink)
        g_pIInlinePicSink = nullptr;
    return 1;
}
