#include "net/protocol_size.h"

#include <cstddef>

namespace {

struct KProtocolSizeEntry {
    int nId;
    int nSize;
};

constexpr KProtocolSizeEntry kEntries[] = {
#define K_S2C_SIZE(id, name, size, ...) {id, size},
    K_S2C_HANDLED(K_S2C_SIZE) K_S2C_IGNORED(K_S2C_SIZE)
#undef K_S2C_SIZE
};

// Ids above this one are the extension messages, sized only by the core start-up.
constexpr int kLastStaticId = 164;

struct KProtocolSizes {
    int32_t v[256];
};

constexpr KProtocolSizes MakeStaticSizes() {
    KProtocolSizes s{};
    for (const KProtocolSizeEntry &e : kEntries)
        if (e.nId <= kLastStaticId)
            s.v[e.nId - kS2CProtocolBegin] = e.nSize;
    return s;
}

// Constant-initialised: the static part is there before any constructor runs.
KProtocolSizes s_ProtocolSizes = MakeStaticSizes();

} // namespace

int32_t (&g_nProtocolSize)[256] = s_ProtocolSizes.v;

void g_InitProtocol() {
    for (const KProtocolSizeEntry &e : kEntries)
        if (e.nId > kLastStaticId)
            g_nProtocolSize[e.nId - kS2CProtocolBegin] = e.nSize;
}
