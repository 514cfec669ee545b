#pragma once

#include <cstdint>

// Byte strings terminated by a zero byte; nothing here knows code pages.
int g_StrLen(const char *pStr);
char *g_StrEnd(const char *pStr);
// Equality test: 1 or 0, no ordering.
int g_StrCmp(const char *pA, const char *pB);
// 1 when the first min(n, len a, len b) bytes are equal, so a prefix compares equal.
int g_StrCmpLen(const char *pA, const char *pB, int nLen);
void g_StrUpper(char *pStr);
void g_StrLower(char *pStr);
void g_StrCpy(char *pDest, const char *pSrc);
void g_StrCat(char *pDest, const char *pSrc);
// n < 1 copies the whole text; otherwise at most n bytes, zero-filling the rest,
// and no terminator when src has n bytes or more: pass one less than the buffer.
void g_StrCpyLen(char *pDest, const char *pSrc, int nMaxLen);
void g_StrCatLen(char *pDest, const char *pSrc, int nMaxLen);
// Replaces the first occurrence of from in place; the buffer must hold the result.
void g_StrRep(char *pStr, const char *pFrom, const char *pTo);

void reverse(char *pBuf, int nLen);
// Zero-padded to at least nDigits; returns the digit count (0 with 0 digits gives "").
int intToStr(int nValue, char *pBuf, int nDigits);
// Integer part without a leading zero, then exactly nDecimals truncated decimals.
int ftoa(float fValue, char *pBuf, int nDecimals);

// Case-insensitive 32-bit hash.
uint32_t _ccHash(const char *pStr);
