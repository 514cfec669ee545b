#pragma once

#include <cstdint>

#include "net/protocol_table.h"

// Server message ids.
enum KS2CProtocol : uint8_t {
    S2C_SWITCH_GAME_SERVER = 0x35,
#define K_S2C_ID(id, name, ...) name = id,
    K_S2C_HANDLED(K_S2C_ID) K_S2C_IGNORED(K_S2C_ID)
#undef K_S2C_ID
};

constexpr int kS2CProtocolBegin = 65;
constexpr int kS2CProtocolEnd = 253; // last id, inclusive
constexpr int kProtocolSizeVariable = -1;
// A variable message carries its total length - 1 as uint16 at offset 1.
constexpr int kVariableHeaderSize = 3;

// Entry i is the size of server message id 65 + i: above 0 the fixed total length with the id
// byte, -1 variable, 0 not a message of this protocol. Ids 65..164 hold from load;
// g_InitProtocol completes 240..253 when the core starts.
extern int32_t (&g_nProtocolSize)[256];

void g_InitProtocol();

// The size entry of ids 65..253; -1 for any other id (which is also the "variable" value:
// callers that walk bytes check the range first).
inline int g_GetProtocolSize(uint8_t nId) {
    return static_cast<uint8_t>(nId - kS2CProtocolBegin) <= kS2CProtocolEnd - kS2CProtocolBegin
               ? g_nProtocolSize[nId - kS2CProtocolBegin]
               : -1;
}
