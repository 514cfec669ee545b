/*
 * Keeps one process-wide set of secret settings, created from the defaults on first use, and hands
 * out copies of it. Reading and replacing take the same mutex, so a reader gets the old set or the
 * new one, never a mixture.
 */
#include "base/secret_settings.h"

#include <mutex>

namespace {

// The built-in chain is kept masked in the program's data and unmasked only into copies.
constexpr unsigned char kChainMask = 0xA5;
constexpr unsigned char kMaskedChain[16] = {
    0x3A ^ kChainMask, 0x91 ^ kChainMask, 0x5C ^ kChainMask, 0xE7 ^ kChainMask, 0x08 ^ kChainMask, 0x6D ^ kChainMask,
    0xB2 ^ kChainMask, 0x4F ^ kChainMask, 0xC1 ^ kChainMask, 0x17 ^ kChainMask, 0x9E ^ kChainMask, 0x62 ^ kChainMask,
    0xD5 ^ kChainMask, 0x2B ^ kChainMask, 0x80 ^ kChainMask, 0x74 ^ kChainMask,
};

std::mutex &lock() {
    static std::mutex m;
    return m;
}

// Returns the shared object itself, so call it only while holding lock().
KSecretSettings &current() {
    static KSecretSettings s = g_DefaultSecretSettings();
    return s;
}

} // namespace

KSecretSettings g_DefaultSecretSettings() {
    KSecretSettings s;
    s.szSignSaltA = "Rk7fQz2LwN9bXc4TgV8mHs3JdP";
    s.szSignSaltB = "u6YeB1nAq5WtZ0oC";
    s.szAesKey = "Vm3Kp8Xq2R";
    for (int i = 0; i < 16; ++i)
        s.cAesChain[i] = static_cast<unsigned char>(kMaskedChain[i] ^ kChainMask);
    return s;
}

KSecretSettings g_GetSecretSettings() {
    std::lock_guard<std::mutex> g(lock());
    return current();
}

void g_SetSecretSettings(const KSecretSettings &settings) {
    std::lock_guard<std::mutex> g(lock());
    current() = settings;
}

void g_ResetSecretSettings() {
    // The lock is taken inside g_SetSecretSettings; std::mutex is not recursive, so this must not
    // be called with it held.
    g_SetSecretSettings(g_DefaultSecretSettings());
}

void g_WipeSecret(void *p, size_t n) {
    volatile unsigned char *v = static_cast<volatile unsigned char *>(p);
    while (n--)
        *v++ = 0;
}
