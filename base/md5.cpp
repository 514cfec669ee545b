/*
 * Computes MD5 digests incrementally and writes them as upper-case hex. A state goes through
 * md5_init, any number of md5_append calls and one md5_finish; it needs md5_init again before
 * another message. Appended bytes collect in buf until 64 are there, and process folds each full
 * block into abcd. The two text functions run this whole sequence on a local state.
 */
#include "base/md5.h"

#include <cstring>

namespace {

// n must stay within 1 to 31, as a shift by 32 is undefined; the kShift entries lie between 4 and
// 23.
inline uint32_t rotl(uint32_t x, int n) {
    return (x << n) | (x >> (32 - n));
}

const uint32_t kT[64] = {
    0xd76aa478, 0xe8c7b756, 0x242070db, 0xc1bdceee, 0xf57c0faf, 0x4787c62a, 0xa8304613, 0xfd469501,
    0x698098d8, 0x8b44f7af, 0xffff5bb1, 0x895cd7be, 0x6b901122, 0xfd987193, 0xa679438e, 0x49b40821,
    0xf61e2562, 0xc040b340, 0x265e5a51, 0xe9b6c7aa, 0xd62f105d, 0x02441453, 0xd8a1e681, 0xe7d3fbc8,
    0x21e1cde6, 0xc33707d6, 0xf4d50d87, 0x455a14ed, 0xa9e3e905, 0xfcefa3f8, 0x676f02d9, 0x8d2a4c8a,
    0xfffa3942, 0x8771f681, 0x6d9d6122, 0xfde5380c, 0xa4beea44, 0x4bdecfa9, 0xf6bb4b60, 0xbebfbc70,
    0x289b7ec6, 0xeaa127fa, 0xd4ef3085, 0x04881d05, 0xd9d4d039, 0xe6db99e5, 0x1fa27cf8, 0xc4ac5665,
    0xf4292244, 0x432aff97, 0xab9423a7, 0xfc93a039, 0x655b59c3, 0x8f0ccc92, 0xffeff47d, 0x85845dd1,
    0x6fa87e4f, 0xfe2ce6e0, 0xa3014314, 0x4e0811a1, 0xf7537e82, 0xbd3af235, 0x2ad7d2bb, 0xeb86d391,
};
const int kShift[4][4] = {{7, 12, 17, 22}, {5, 9, 14, 20}, {4, 11, 16, 23}, {6, 10, 15, 21}};

// Words are assembled byte by byte, low byte first, so the result depends on neither the host's
// byte order nor the block's alignment.
void process(md5_state_t *pms, const md5_byte_t *block) {
    uint32_t x[16];
    for (int i = 0; i < 16; ++i)
        x[i] = uint32_t(block[i * 4]) | uint32_t(block[i * 4 + 1]) << 8 | uint32_t(block[i * 4 + 2]) << 16 |
               uint32_t(block[i * 4 + 3]) << 24;
    uint32_t a = pms->abcd[0], b = pms->abcd[1], c = pms->abcd[2], d = pms->abcd[3];
    for (int i = 0; i < 64; ++i) {
        int round = i / 16;
        uint32_t f;
        int k;
        switch (round) {
        case 0:
            f = (b & c) | (~b & d);
            k = i;
            break;
        case 1:
            f = (b & d) | (c & ~d);
            // Each round visits all 16 words in its own order: here i = 16 gives 81 & 15 = 1 and i
            // = 17 gives 86 & 15 = 6.
            k = (5 * i + 1) & 15;
            break;
        case 2:
            f = b ^ c ^ d;
            k = (3 * i + 5) & 15;
            break;
        default:
            f = c ^ (b | ~d);
            k = (7 * i) & 15;
            break;
        }
        // The old d is saved because it becomes a, and a is replaced last because the sum for b
        // still needs its old value.
        uint32_t t = d;
        d = c;
        c = b;
        b = b + rotl(a + f + kT[i] + x[k], kShift[round][i & 3]);
        a = t;
    }
    pms->abcd[0] += a;
    pms->abcd[1] += b;
    pms->abcd[2] += c;
    pms->abcd[3] += d;
}

void toHex(const md5_byte_t digest[16], char *pOut) {
    static const char kHex[] = "0123456789ABCDEF";
    for (int i = 0; i < 16; ++i) {
        pOut[i * 2] = kHex[digest[i] >> 4];
        pOut[i * 2 + 1] = kHex[digest[i] & 15];
    }
    pOut[32] = 0;
}

} // namespace

void md5_init(md5_state_t *pms) {
    pms->count[0] = pms->count[1] = 0;
    pms->abcd[0] = 0x67452301;
    pms->abcd[1] = 0xefcdab89;
    pms->abcd[2] = 0x98badcfe;
    pms->abcd[3] = 0x10325476;
    std::memset(pms->buf, 0, sizeof(pms->buf));
}

void md5_append(md5_state_t *pms, const md5_byte_t *data, int nbytes) {
    if (!pms || !data || nbytes <= 0)
        return;
    const md5_byte_t *p = data;
    size_t left = static_cast<size_t>(nbytes);
    // Bytes already waiting in buf, taken from the bit count before it is raised below.
    size_t offset = (pms->count[0] >> 3) & 63;
    uint32_t nbits = static_cast<uint32_t>(nbytes) << 3;
    // The shift by 3 drops the top three bits of nbytes, which belong in the high word. A sum
    // smaller than nbits means the low word wrapped, so one is carried.
    pms->count[1] += static_cast<uint32_t>(nbytes) >> 29;
    pms->count[0] += nbits;
    if (pms->count[0] < nbits)
        pms->count[1]++;
    if (offset) {
        // With 60 bytes waiting and 10 new ones, 4 complete the block and the other 6 start the
        // next.
        size_t copy = offset + left > 64 ? 64 - offset : left;
        std::memcpy(pms->buf + offset, p, copy);
        if (offset + copy < 64)
            return;
        p += copy;
        left -= copy;
        process(pms, pms->buf);
    }
    for (; left >= 64; p += 64, left -= 64)
        process(pms, p);
    if (left)
        std::memcpy(pms->buf, p, left);
}

void md5_finish(md5_state_t *pms, md5_byte_t digest[16]) {
    static const md5_byte_t kPad[64] = {0x80};
    md5_byte_t len[8];
    // The length is saved before padding, because md5_append counts the padding too.
    for (int i = 0; i < 8; ++i)
        len[i] = static_cast<md5_byte_t>(pms->count[i >> 2] >> ((i & 3) << 3));
    // Pads to 56 bytes modulo 64, leaving room for the length: 3 bytes get 53, 55 get 1, and 56
    // get a full 64.
    md5_append(pms, kPad, static_cast<int>(((55 - (pms->count[0] >> 3)) & 63) + 1));
    md5_append(pms, len, 8);
    for (int i = 0; i < 16; ++i)
        digest[i] = static_cast<md5_byte_t>(pms->abcd[i >> 2] >> ((i & 3) << 3));
}

void g_MD5Hex(const void *pData, int nLen, char pOut[33]) {
    md5_state_t st;
    md5_init(&st);
    md5_append(&st, static_cast<const md5_byte_t *>(pData), nLen);
    md5_byte_t digest[16];
    md5_finish(&st, digest);
    toHex(digest, pOut);
}

int ZEF_StringToMD5String(char *pOut, const char *pText) {
    if (!pOut)
        return 0;
    if (!pText || !*pText) {
        pOut[0] = 0;
        return 0;
    }
    size_t n = std::strlen(pText);
    md5_state_t st;
    md5_init(&st);
    // Texts of 2 GiB and more go in pieces: the count is signed.
    const md5_byte_t *p = reinterpret_cast<const md5_byte_t *>(pText);
    while (n > 0) {
        // A full piece is a multiple of 64 bytes, so no partial block is left in buf between
        // pieces.
        int chunk = n > (1u << 30) ? (1 << 30) : static_cast<int>(n);
        md5_append(&st, p, chunk);
        p += chunk;
        n -= static_cast<size_t>(chunk);
    }
    md5_byte_t digest[16];
    md5_finish(&st, digest);
    toHex(digest, pOut);
    return 1;
}
