#pragma once

// MD5 (RFC 1321) and the digest as text.

#include <cstdint>

typedef unsigned char md5_byte_t;
typedef uint32_t md5_word_t;

struct md5_state_s {
    md5_word_t count[2]; // message length in bits, low word first
    md5_word_t abcd[4];  // chaining words
    md5_byte_t buf[64];  // the block being filled
};
typedef md5_state_s md5_state_t;

void md5_init(md5_state_t *pms);
// A count of 0 or less adds nothing.
void md5_append(md5_state_t *pms, const md5_byte_t *data, int nbytes);
void md5_finish(md5_state_t *pms, md5_byte_t digest[16]);

// Writes the digest of the text's bytes as 32 upper-case hex digits into pOut (33 bytes) and
// returns 1. No output: 0. No text or an empty text: pOut becomes "" and the result is 0.
int ZEF_StringToMD5String(char *pOut, const char *pText);
// The same over explicit bytes (any count, empty included); always writes 32 digits.
void g_MD5Hex(const void *pData, int nLen, char pOut[33]);
