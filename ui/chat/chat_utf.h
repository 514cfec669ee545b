#pragma once

#include <cstddef>
#include <cstdint>
#include <string>

// The UTF-8 helpers of chat texts. Decoding is strict (each bad sequence gives one U+FFFD);
// encoding keeps the long forms for values past U+10FFFF, which the decoder then refuses.

// Appends the UTF-8 bytes of the value: 1 byte below 0x80, 2 below 0x800, 3 below 0x10000, 4
// below 2^21, 5 below 2^26, else 6; a value with bit 31 set appends nothing.
void unicode2utf(std::string &out, uint32_t cp);
// ASCII letters and digits, "_", and every value of 128 or more.
bool isWordByte(uint32_t c);
// Characters of the text counted by lead bytes (1 to 6 bytes each); a byte that starts no
// sequence, or a sequence cut short by the end, is one character.
size_t utf8_strlen(const char *pText);
// A new array of the text's code points and a terminating 0 (free with delete[]); the count in
// *pCount when given.
uint32_t *utf8_to_utf32(const char *pText, size_t *pCount);
// The drawn form of a TCVN3 text (tcvn2utf8 with flag 1) into out, whose room is kept for the
// next text: lines converted as they arrive allocate nothing once it has grown.
void tcvn2utf8Into(std::string &out, const char *pText, size_t nLength);
