#pragma once

#include <cstddef>
#include <cstdint>

// Wire constants shared by the client and the project's own servers. Both ends must agree on
// every value here; changing one breaks every peer built with the old value.
namespace proto {

// Keystream of the table scheme.
constexpr uint32_t kKeyTableSize = 5679;
constexpr uint32_t kKeystreamAddend = 0x6D2B79F5u;

// Key step of both schemes, and the identify step (same addend).
constexpr uint32_t kKeyStepMul = 0x41C64E6Du;
constexpr uint32_t kStepAdd = 0x00003039u;
constexpr uint32_t kIdentifyStepMul = 0x0019660Du;

// Identify byte: b = (top byte) * kIdA + kIdB, code = b ^ (b * kIdC + kIdD), all mod 256.
constexpr uint32_t kIdA = 0x1D, kIdB = 0x5B, kIdC = 0x3B, kIdD = 0xA7;

// Hello mix: y = ~((x ^ kMixXor) + kMixAdd), then its highest and lowest bytes exchanged.
constexpr uint32_t kMixXor = 0x5A17C3E9u;
constexpr uint32_t kMixAdd = 0x13579BDFu;

struct KeyTable {
    uint32_t v[kKeyTableSize];
};

constexpr KeyTable MakeKeyTable() {
    KeyTable t{};
    for (uint32_t i = 0; i < kKeyTableSize; ++i) {
        uint32_t x = (i + 1) * 0x9E3779B9u;
        x ^= x >> 16;
        x *= 0x85EBCA6Bu;
        x ^= x >> 13;
        x *= 0xC2B2AE35u;
        x ^= x >> 16;
        t.v[i] = x;
    }
    return t;
}

inline constexpr KeyTable kKeyTable = MakeKeyTable();

constexpr uint32_t KeyStep(uint32_t k) { return k * kKeyStepMul + kStepAdd; }
constexpr uint32_t IdentifyStep(uint32_t s) { return s * kIdentifyStepMul + kStepAdd; }

constexpr uint8_t IdentifyByte(uint32_t state) {
    uint32_t b = ((state >> 24) * kIdA + kIdB) & 0xFFu;
    return static_cast<uint8_t>(b ^ ((b * kIdC + kIdD) & 0xFFu));
}

constexpr uint32_t HelloMix(uint32_t x) {
    uint32_t y = ~((x ^ kMixXor) + kMixAdd);
    return (y & 0x00FFFF00u) | (y >> 24) | (y << 24);
}

// Server hello.
constexpr size_t kHelloMinLength = 3;
constexpr size_t kHelloMaxLength = 128;
constexpr size_t kHelloLongLength = 44;
constexpr size_t kHelloShortLength = 34;
constexpr uint8_t kHelloTag0 = 0x20;
constexpr uint8_t kHelloTag1 = 0x00;
constexpr size_t kHelloLongSendSeedAt = 10;  // message offsets
constexpr size_t kHelloLongRecvSeedAt = 19;
constexpr size_t kHelloShortRecvSeedAt = 10;
constexpr size_t kHelloShortSendSeedAt = 14;

// Framing: uint16 total length, then the identify byte on frames that carry one.
constexpr size_t kFrameLengthSize = 2;
constexpr size_t kFrameMaxTotal = 65535;

// Send queue and flush limits.
constexpr size_t kSendQueueMax = 1048576;
constexpr int kFlushMaxCalls = 32;
constexpr size_t kFlushMaxBytes = 65536;

constexpr int kDefaultHelloWaitMs = 5000;

// The device identifier of the account login, written "4B31-9C05-E27A".
constexpr uint8_t kDeviceId[6] = {0x4B, 0x31, 0x9C, 0x05, 0xE2, 0x7A};

} // namespace proto
