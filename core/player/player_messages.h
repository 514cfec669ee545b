#pragma once

#include <cstddef>
#include <cstdint>
#include <cstring>

struct KUiPlayerItem;

// Helpers of the player's requests and server answers: little-endian fields, the send
// through the game connection and the system messages that go with them.

inline uint32_t g_ReadU32(const uint8_t *p) {
    return uint32_t(p[0]) | uint32_t(p[1]) << 8 | uint32_t(p[2]) << 16 | uint32_t(p[3]) << 24;
}
inline int32_t g_ReadI32(const uint8_t *p) {
    return static_cast<int32_t>(g_ReadU32(p));
}
inline uint16_t g_ReadU16(const uint8_t *p) {
    return static_cast<uint16_t>(p[0] | p[1] << 8);
}
inline int64_t g_ReadI64(const uint8_t *p) {
    return static_cast<int64_t>(uint64_t(g_ReadU32(p)) | uint64_t(g_ReadU32(p + 4)) << 32);
}
inline void g_WriteU32(uint8_t *p, uint32_t v) {
    p[0] = uint8_t(v);
    p[1] = uint8_t(v >> 8);
    p[2] = uint8_t(v >> 16);
    p[3] = uint8_t(v >> 24);
}

// Sends one built client message when a game connection exists; false otherwise.
bool g_PlayerSendToServer(const void *pData, unsigned long uSize);

// Raises a system message whose text is already TCVN3 (cut at 259 bytes). With a parameter,
// the parameter size byte is 48 and the record travels with the message.
void g_PlayerNotice(const char *pTcvn, uint8_t byType, uint8_t byConfirm, uint8_t byPriority,
                    const KUiPlayerItem *pParam = nullptr);

// Copies a name from a server record: at most 31 bytes, stopping at a NUL, terminated.
inline void g_CopyName32(char (&dst)[32], const char *src, size_t nAvail = 31) {
    size_t n = 0;
    if (src)
        while (n < 31 && n < nAvail && src[n])
            ++n;
    if (n)
        std::memcpy(dst, src, n);
    std::memset(dst + n, 0, sizeof(dst) - n);
}
