#pragma once

#include <cstdint>
#include <cstring>

// Little-endian fields of a message the caller has length-checked already.
namespace msgbytes {

inline uint8_t U8(const uint8_t *p, int at) {
    return p[at];
}
inline uint16_t U16(const uint8_t *p, int at) {
    return static_cast<uint16_t>(p[at] | p[at + 1] << 8);
}
inline int16_t I16(const uint8_t *p, int at) {
    return static_cast<int16_t>(U16(p, at));
}
inline uint32_t U32(const uint8_t *p, int at) {
    return static_cast<uint32_t>(p[at]) | static_cast<uint32_t>(p[at + 1]) << 8 |
           static_cast<uint32_t>(p[at + 2]) << 16 | static_cast<uint32_t>(p[at + 3]) << 24;
}
inline int32_t I32(const uint8_t *p, int at) {
    return static_cast<int32_t>(U32(p, at));
}
inline void PutU16(uint8_t *p, int at, uint32_t v) {
    p[at] = static_cast<uint8_t>(v);
    p[at + 1] = static_cast<uint8_t>(v >> 8);
}
inline void PutU32(uint8_t *p, int at, uint32_t v) {
    for (int i = 0; i < 4; ++i)
        p[at + i] = static_cast<uint8_t>(v >> (8 * i));
}
// The 64-byte magic block of the item messages as the generator's 16 parameters: element i
// the type and third value of attribute i, element 8 + i its first value.
inline void MagicParams(const uint8_t *pBlock, int *pnOut) {
    for (int i = 0; i < 16; ++i)
        pnOut[i] = I32(pBlock, 4 * i);
}
// A text of a fixed field into pOut (nOut bytes): stops at a NUL or the field's end, keeps the
// last byte for the terminator.
inline void CopyField(char *pOut, int nOut, const uint8_t *pField, int nField) {
    int n = 0;
    while (n < nField && n < nOut - 1 && pField[n])
        ++n;
    std::memcpy(pOut, pField, static_cast<size_t>(n));
    pOut[n] = 0;
}

} // namespace msgbytes
