#pragma once

#include <cstddef>
#include <cstdint>
#include <cstring>

#include "net/protocol.h"

static_assert(__BYTE_ORDER__ == __ORDER_LITTLE_ENDIAN__, "words are read in host order as little-endian");

// Payload scrambling of both schemes and the identify codes. Every ZEF_ function takes
// (length, data, pointer to a key or state) and returns 1, or 0 on a null pointer.
namespace zef {

// table[i] + addend, and that value reduced mod the table size: the next index costs one add.
struct KeyStreamEntry {
    uint32_t word;
    uint32_t mod;
};
struct KeyStreamTable {
    KeyStreamEntry e[proto::kKeyTableSize];
};
constexpr KeyStreamTable MakeKeyStreamTable() {
    KeyStreamTable t{};
    for (uint32_t i = 0; i < proto::kKeyTableSize; ++i) {
        t.e[i].word = proto::kKeyTable.v[i] + proto::kKeystreamAddend;
        t.e[i].mod = t.e[i].word % proto::kKeyTableSize;
    }
    return t;
}
inline constexpr KeyStreamTable kKeyStream = MakeKeyStreamTable();

// Table keystream from key k over src into dst (may be the same); the key is not changed here.
inline void TableXor(const unsigned char *src, unsigned char *dst, size_t len, uint32_t k) {
    constexpr uint32_t n = proto::kKeyTableSize;
    const size_t words = len / 4;
    const size_t tail = len % 4;
    if (words) {
        // index = ((words - 1 - j) + k) mod n, carried as residues to stay off 64-bit division.
        uint32_t c = static_cast<uint32_t>((words - 1) % n);
        uint32_t km = k % n;
        for (size_t j = 0; j < words; ++j) {
            uint32_t idx = c + km;
            if (idx >= n)
                idx -= n;
            const KeyStreamEntry &ent = kKeyStream.e[idx];
            k = ent.word;
            km = ent.mod;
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
    const uint64_t k2 = (static_cast<uint64_t>(k) << 32) | k;
    size_t i = 0;
    for (; i + 8 <= len; i += 8) {
        uint64_t w;
        std::memcpy(&w, src + i, 8);
        w ^= k2;
        std::memcpy(dst + i, &w, 8);
    }
    if (i + 4 <= len) {
        uint32_t w;
        std::memcpy(&w, src + i, 4);
        w ^= k;
        std::memcpy(dst + i, &w, 4);
        i += 4;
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
