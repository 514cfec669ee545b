#pragma once

#include <cstddef>
#include <cstdint>
#include <cstring>

#include "net/protocol.h"

static_assert(__BYTE_ORDER__ == __ORDER_LITTLE_ENDIAN__, "words are read in host order as little-endian");

// Payload scrambling of both schemes and the identify codes. Every ZEF_ function takes
// (length, data, pointer to a key or state) and returns 1, or 0 on a null pointer.
namespace zef {

// The keystream words (table[i] + addend) and those words reduced mod the table size, both
// doubled so that an index below twice the size needs no reduction: the next index is then one
// load away from the last, which is what bounds this scheme's speed.
struct KeyStreamTable {
    uint32_t word[2 * proto::kKeyTableSize];
    uint16_t mod[2 * proto::kKeyTableSize];
};
static_assert(proto::kKeyTableSize <= 0xFFFF, "residues are stored in 16 bits");
constexpr KeyStreamTable MakeKeyStreamTable() {
    KeyStreamTable t{};
    for (uint32_t i = 0; i < 2 * proto::kKeyTableSize; ++i) {
        t.word[i] = proto::kKeyTable.v[i % proto::kKeyTableSize] + proto::kKeystreamAddend;
        t.mod[i] = static_cast<uint16_t>(t.word[i] % proto::kKeyTableSize);
    }
    return t;
}
inline constexpr KeyStreamTable kKeyStream = MakeKeyStreamTable();

// Table keystream from key k over src into dst (may be the same); the key is not changed here.
// Word j uses index ((words - 1 - j) + k) mod n in 64-bit terms, carried here as residues.
inline void TableXor(const unsigned char *src, unsigned char *dst, size_t len, uint32_t k) {
    constexpr uint32_t n = proto::kKeyTableSize;
    const size_t words = len / 4;
    const size_t tail = len % 4;
    if (words) {
        size_t c = (words - 1) % n;
        size_t km = k % n;
        for (size_t j = 0; j < words; ++j) {
            const size_t idx = c + km; // < 2n: no reduction on the serial chain
            k = kKeyStream.word[idx];
            km = kKeyStream.mod[idx];
            uint32_t w;
            std::memcpy(&w, src + 4 * j, 4);
            w ^= k;
            std::memcpy(dst + 4 * j, &w, 4);
            c = c == 0 ? n - 1 : c - 1;
        }
    }
    if (tail) {
        uint32_t t = k ^ proto::kKeyTable.v[tail];
        const size_t at = words * 4;
        for (size_t i = 0; i < tail; ++i) {
            dst[at + i] = static_cast<unsigned char>(src[at + i] ^ (t & 0xFFu));
            t >>= 8;
        }
    }
}

// Every word XORed with the same k, the tail with k's low bytes.
inline void DynamicXor(const unsigned char *src, unsigned char *dst, size_t len, uint32_t k) {
    typedef uint32_t V4 __attribute__((vector_size(16)));
    const V4 kv = {k, k, k, k};
    size_t i = 0;
    for (; i + 64 <= len; i += 64) {
        V4 a, b, c, d;
        std::memcpy(&a, src + i, 16);
        std::memcpy(&b, src + i + 16, 16);
        std::memcpy(&c, src + i + 32, 16);
        std::memcpy(&d, src + i + 48, 16);
        a ^= kv;
        b ^= kv;
        c ^= kv;
        d ^= kv;
        std::memcpy(dst + i, &a, 16);
        std::memcpy(dst + i + 16, &b, 16);
        std::memcpy(dst + i + 32, &c, 16);
        std::memcpy(dst + i + 48, &d, 16);
    }
    for (; i + 4 <= len; i += 4) {
        uint32_t w;
        std::memcpy(&w, src + i, 4);
        w ^= k;
        std::memcpy(dst + i, &w, 4);
    }
    for (uint32_t t = k; i < len; ++i, t >>= 8)
        dst[i] = static_cast<unsigned char>(src[i] ^ (t & 0xFFu));
}

} // namespace zef

enum IDENTIFY_CODE_MODE { IDENTIFY_CODE_NONE = 0, IDENTIFY_CODE_GEN = 1, IDENTIFY_CODE_VERIFY = 2, IDENTIFY_CODE_BOTH = 3 };

using ZEF_IdentifyFunc = int (*)(unsigned int nLength, unsigned char *pCode, uint32_t *pState);

inline int ZEF_DecodeEncode(unsigned int nLength, void *pData, uint32_t *pKey) {
    if (!pData || !pKey)
        return 0;
    auto *p = static_cast<unsigned char *>(pData);
    zef::TableXor(p, p, nLength, *pKey);
    *pKey = proto::KeyStep(*pKey);
    return 1;
}

inline int ZEF_EncodeBuf(unsigned int nLength, void *pData, uint32_t *pKey) {
    if (!pData || !pKey || nLength == 0)
        return 1;
    auto *p = static_cast<unsigned char *>(pData);
    zef::TableXor(p, p, nLength, *pKey);
    return 1;
}

inline int ZEF_DecodeBuf(unsigned int nLength, void *pData, uint32_t *pKey) {
    return ZEF_EncodeBuf(nLength, pData, pKey);
}

inline int ZEF_EncodeDynamic(unsigned int nLength, void *pData, uint32_t *pKey) {
    if (!pData || !pKey)
        return 0;
    auto *p = static_cast<unsigned char *>(pData);
    zef::DynamicXor(p, p, nLength, *pKey);
    *pKey = proto::KeyStep(*pKey);
    return 1;
}

inline int ZEF_DecodeDynamic(unsigned int nLength, void *pData, uint32_t *pKey) {
    return ZEF_EncodeDynamic(nLength, pData, pKey);
}

// Writes the identify byte of the state and advances the state.
inline int ZEF_GenIdentifyCode(unsigned int, unsigned char *pCode, uint32_t *pState) {
    if (!pCode || !pState)
        return 0;
    *pCode = proto::IdentifyByte(*pState);
    *pState = proto::IdentifyStep(*pState);
    return 1;
}

// 1 and the state advanced when the byte matches; 0 and the state left alone otherwise.
inline int ZEF_VerifyIdentifyCode(unsigned int, unsigned char *pCode, uint32_t *pState) {
    if (!pCode || !pState)
        return 0;
    if (*pCode != proto::IdentifyByte(*pState))
        return 0;
    *pState = proto::IdentifyStep(*pState);
    return 1;
}

inline int _SetIdentifyFunction(int nMode, ZEF_IdentifyFunc *pGen, ZEF_IdentifyFunc *pVerify) {
    if (!pGen || !pVerify)
        return 0;
    *pGen = nullptr;
    *pVerify = nullptr;
    switch (nMode) {
    case IDENTIFY_CODE_NONE:
        return 1;
    case IDENTIFY_CODE_GEN:
        *pGen = &ZEF_GenIdentifyCode;
        return 1;
    case IDENTIFY_CODE_VERIFY:
        *pVerify = &ZEF_VerifyIdentifyCode;
        return 1;
    case IDENTIFY_CODE_BOTH:
        *pGen = &ZEF_GenIdentifyCode;
        *pVerify = &ZEF_VerifyIdentifyCode;
        return 1;
    default:
        return 0;
    }
}
