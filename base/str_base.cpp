/*
 * Provides byte-string helpers and the number conversions behind the formatter in sprintf.cpp. The
 * dependence runs both ways: g_StrCpy is a call of t_sprintf, while the formatter uses g_StrLen
 * and, for %f, ftoa. The copying functions don't know the size of the destination, so the caller
 * must make it large enough.
 */
#include "base/str_base.h"

#include <cstring>

#include "base/sprintf.h"

int g_StrLen(const char *pStr) { return pStr ? static_cast<int>(std::strlen(pStr)) : 0; }

char *g_StrEnd(const char *pStr) { return const_cast<char *>(pStr + g_StrLen(pStr)); }

int g_StrCmp(const char *pA, const char *pB) {
    // Two nulls are equal, but null and "" are not.
    if (!pA || !pB)
        return pA == pB ? 1 : 0;
    return std::strcmp(pA, pB) == 0 ? 1 : 0;
}

int g_StrCmpLen(const char *pA, const char *pB, int nLen) {
    int m = nLen;
    int la = g_StrLen(pA), lb = g_StrLen(pB);
    if (la < m)
        m = la;
    if (lb < m)
        m = lb;
    // With nothing to compare the answer is equal, so an empty or null text matches any other.
    if (m <= 0)
        return 1;
    return std::memcmp(pA, pB, m) == 0 ? 1 : 0;
}

void g_StrUpper(char *pStr) {
    for (; pStr && *pStr; ++pStr)
        if (*pStr >= 'a' && *pStr <= 'z')
            *pStr -= 'a' - 'A';
}

void g_StrLower(char *pStr) {
    for (; pStr && *pStr; ++pStr)
        if (*pStr >= 'A' && *pStr <= 'Z')
            *pStr += 'a' - 'A';
}

// A null source gives an empty string, because the unbounded %s writes nothing for it.
void g_StrCpy(char *pDest, const char *pSrc) { t_sprintf(pDest, "%s", pSrc); }

void g_StrCat(char *pDest, const char *pSrc) { g_StrCpy(g_StrEnd(pDest), pSrc); }

void g_StrCpyLen(char *pDest, const char *pSrc, int nMaxLen) {
    if (nMaxLen < 1) {
        g_StrCpy(pDest, pSrc);
        return;
    }
    int i = 0;
    if (pSrc)
        for (; i < nMaxLen && pSrc[i]; ++i)
            pDest[i] = pSrc[i];
    for (; i < nMaxLen; ++i)
        pDest[i] = 0;
}

// The limit counts the appended bytes, not the total length.
void g_StrCatLen(char *pDest, const char *pSrc, int nMaxLen) { g_StrCpyLen(g_StrEnd(pDest), pSrc, nMaxLen); }

void g_StrRep(char *pStr, const char *pFrom, const char *pTo) {
    int lenStr = g_StrLen(pStr), lenFrom = g_StrLen(pFrom), lenTo = g_StrLen(pTo);
    if (lenFrom == 0 || lenStr < lenFrom)
        return;
    char *hit = std::strstr(pStr, pFrom);
    if (!hit)
        return;
    // The tail and its terminator move before the new text goes in, or that could overwrite them.
    // Replacing "-" by "::" in "a-b" moves 2 bytes and gives "a::b".
    std::memmove(hit + lenTo, hit + lenFrom, lenStr - (hit - pStr) - lenFrom + 1);
    std::memcpy(hit, pTo, lenTo);
}

void reverse(char *pBuf, int nLen) {
    for (int i = 0, j = nLen - 1; i < j; ++i, --j) {
        char c = pBuf[i];
        pBuf[i] = pBuf[j];
        pBuf[j] = c;
    }
}

int intToStr(int nValue, char *pBuf, int nDigits) {
    int n = 0;
    unsigned v = static_cast<unsigned>(nValue);
    while (v) {
        pBuf[n++] = static_cast<char>('0' + v % 10);
        v /= 10;
    }
    // The digits still stand lowest first, so zeros added here end up in front: 7 with 2 digits
    // gives "07".
    while (n < nDigits)
        pBuf[n++] = '0';
    reverse(pBuf, n);
    pBuf[n] = 0;
    return n;
}

int ftoa(float fValue, char *pBuf, int nDecimals) {
    int whole = static_cast<int>(fValue);
    float frac = fValue - static_cast<float>(whole);
    int n = intToStr(whole, pBuf, 0);
    if (nDecimals != 0) {
        pBuf[n++] = '.';
        float scale = 1;
        for (int i = 0; i < nDecimals; ++i)
            scale *= 10;
        // The padding keeps the place of the decimals: 2.0625 with 2 gives "2.06", not "2.6".
        n += intToStr(static_cast<int>(frac * scale), pBuf + n, nDecimals);
    }
    pBuf[n] = 0;
    return n;
}

uint32_t _ccHash(const char *pStr) {
    uint32_t h = 0;
    // Unsigned bytes keep values above 127 from being sign-extended into the hash. Null and ""
    // give 0; "a" and "A" both give 65.
    for (const unsigned char *p = reinterpret_cast<const unsigned char *>(pStr); p && *p; ++p) {
        unsigned char c = *p;
        if (c >= 'a' && c <= 'z')
            c -= 'a' - 'A';
        h = h * 16777619u;
        h ^= c;
    }
    return h;
}
