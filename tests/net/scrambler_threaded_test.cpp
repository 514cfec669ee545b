/*
 * Pins the scrambling functions, the identify codes and the key constants behind them to fixed
 * answers, so that any change to the bytes on the wire shows up. Known vectors run over
 * zero-filled buffers, while the round trips apply a scheme twice from the same starting key and
 * expect the input back. The caller owns the 32-bit key and passes it by pointer, so most tests
 * check both the bytes and the key left afterwards. The last tests cover null pointers, length 0
 * and the choice of identify functions.
 */
#include <gtest/gtest.h>

#include <vector>

#include "net/protocol.h"
#include "net/scrambler.h"

namespace {

using Bytes = std::vector<unsigned char>;

// The buffer starts as zeros, so the result shows what the scheme itself contributes. The key is a
// reference because callers also check its value after the call.
Bytes Scramble(int (*fn)(unsigned, void *, uint32_t *), size_t n, uint32_t &key) {
    Bytes b(n, 0);
    EXPECT_EQ(fn(static_cast<unsigned>(n), b.data(), &key), 1);
    return b;
}

} // namespace

TEST(ProtocolConstants, KeyTable) {
    const auto &t = proto::kKeyTable.v;
    EXPECT_EQ(t[0], 0x92CA2F0Eu);
    EXPECT_EQ(t[1], 0x3CD6E3F3u);
    EXPECT_EQ(t[2], 0x1B147DCCu);
    EXPECT_EQ(t[3], 0x4C081DBFu);
    EXPECT_EQ(t[5678], 0x8AA7B0BBu);
    // Unsigned addition wraps modulo 2^32, so one number covers the entries that the five spot
    // checks leave out.
    uint32_t sum = 0;
    for (uint32_t v : t)
        sum += v;
    EXPECT_EQ(sum, 0x054C5C7Au);
}

TEST(ProtocolConstants, StepsAndMix) {
    // A zero key does not stay zero: one step takes it to 0x3039.
    EXPECT_EQ(proto::KeyStep(0), 0x00003039u);
    EXPECT_EQ(proto::KeyStep(0xFFFFFFFFu), 0xBE39E1CCu);
    EXPECT_EQ(proto::HelloMix(0), 0x3790A092u);
    EXPECT_EQ(proto::HelloMix(0x11223344u), 0x737273A1u);
    EXPECT_EQ(proto::HelloMix(0xCAFEF00Du), 0x3CBF305Bu);
}

TEST(Scrambler, TableCoreVector) {
    uint32_t key = 0xFFFFFFFFu;
    // The key 0xFFFFFFFF plus 2 is 0x100000001 in 64 bits; in 32 bits it would wrap to 1 and
    // select a different entry.
    EXPECT_EQ((0x100000001ull) % proto::kKeyTableSize, 2066u); // first index, from the unwrapped sum
    Bytes b = Scramble(&ZEF_DecodeEncode, 12, key);
    EXPECT_EQ(b, (Bytes{0x69, 0x6A, 0x43, 0x92, 0xFF, 0x17, 0x11, 0xB0, 0x82, 0x37, 0x68, 0x01}));
    // Twelve bytes move the key by a single KeyStep, the same 0xBE39E1CC that StepsAndMix expects
    // from 0xFFFFFFFF.
    EXPECT_EQ(key, 0xBE39E1CCu);
    // The readings this rules out: a 32-bit sum and a forward index.
    EXPECT_NE(b, (Bytes{0xE8, 0x5D, 0x02, 0xAA, 0x3D, 0xCA, 0x5D, 0xDC, 0x15, 0xD3, 0x00, 0xE5}));
    EXPECT_NE(b, (Bytes{0xF2, 0xF1, 0x9D, 0x52, 0x04, 0xA9, 0x31, 0x70, 0xE3, 0xFC, 0xE5, 0x4C}));
}

TEST(Scrambler, TableCoreTails) {
    // The shorter results are not prefixes of the longer ones: one byte gives 8B, two give B4 2B.
    // The length therefore affects every byte of a tail.
    const Bytes expected[] = {{0x8B}, {0xB4, 0x2B}, {0xC7, 0x4B, 0x3C}};
    for (size_t n = 1; n <= 3; ++n) {
        uint32_t key = 0x12345678u;
        EXPECT_EQ(Scramble(&ZEF_DecodeEncode, n, key), expected[n - 1]) << n;
        EXPECT_EQ(key, proto::KeyStep(0x12345678u));
    }
}

TEST(Scrambler, EvolvingVector) {
    uint32_t key = 0x12345678u;
    // Over zeros the key appears low byte first, 78 56 34 12, and the three-byte tail repeats its
    // low bytes.
    EXPECT_EQ(Scramble(&ZEF_EncodeDynamic, 7, key), (Bytes{0x78, 0x56, 0x34, 0x12, 0x78, 0x56, 0x34}));
    EXPECT_EQ(key, 0x0B719151u);
}

TEST(Scrambler, IdentifyCodes) {
    // The state advances differently here than in the buffer schemes: 0x12345678 goes to
    // 0x38D46451, not to the 0x0B719151 of EvolvingVector.
    struct Case {
        uint32_t state;
        unsigned char code;
        uint32_t after;
    } cases[] = {{0, 0xFB, 0x00003039u}, {0x12345678u, 0x8B, 0x38D46451u}, {0xDEADBEEFu, 0xE3, 0x2E3D1C5Cu}};
    for (const Case &c : cases) {
        uint32_t s = c.state;
        unsigned char code = 0;
        EXPECT_EQ(ZEF_GenIdentifyCode(1, &code, &s), 1);
        EXPECT_EQ(code, c.code) << std::hex << c.state;
        EXPECT_EQ(s, c.after) << std::hex << c.state;

        uint32_t v = c.state;
        unsigned char wrong = static_cast<unsigned char>(c.code ^ 0x01);
        EXPECT_EQ(ZEF_VerifyIdentifyCode(1, &wrong, &v), 0);
        // A rejected code must leave the state alone, otherwise the right code could not be
        // verified from it just below.
        EXPECT_EQ(v, c.state);
        unsigned char right = c.code;
        EXPECT_EQ(ZEF_VerifyIdentifyCode(1, &right, &v), 1);
        EXPECT_EQ(v, c.after);
    }
    uint32_t s = 0;
    unsigned char code = 0;
    EXPECT_EQ(ZEF_GenIdentifyCode(1, nullptr, &s), 0);
    EXPECT_EQ(ZEF_GenIdentifyCode(1, &code, nullptr), 0);
    EXPECT_EQ(ZEF_VerifyIdentifyCode(1, nullptr, &s), 0);
}

TEST(Scrambler, RoundTripsAndKeys) {
    using Fn = int (*)(unsigned, void *, uint32_t *);
    struct Scheme {
        // Tells whether the scheme writes a stepped key back; "buf" works on a copy and leaves the
        // caller's key as it was.
        const char *name;
        Fn fn;
        bool steps;
    } schemes[] = {{"core", &ZEF_DecodeEncode, true}, {"buf", &ZEF_EncodeBuf, false}, {"evolving", &ZEF_EncodeDynamic, true}};
    const size_t lengths[] = {0, 1, 2, 3, 4, 5, 8, 65533};
    for (const Scheme &s : schemes) {
        for (size_t n : lengths) {
            Bytes in(n);
            for (size_t i = 0; i < n; ++i)
                in[i] = static_cast<unsigned char>(i * 7 + 3);
            Bytes b = in;
            const uint32_t k0 = 0xA5A5F00Du;
            uint32_t k = k0;
            // An empty vector may return a null data(), which two of the schemes refuse. The key's
            // address serves as a non-null buffer that length 0 leaves untouched.
            ASSERT_EQ(s.fn(static_cast<unsigned>(n), n ? b.data() : reinterpret_cast<unsigned char *>(&k), &k), 1);
            EXPECT_EQ(k, s.steps ? proto::KeyStep(k0) : k0) << s.name << " " << n;
            // Shorter buffers are not compared, since a few key bytes could be zero and leave the
            // data equal; at length 0 it is always equal.
            if (n >= 4) {
                EXPECT_NE(b, in) << s.name << " " << n;
            }
            // The second pass needs the starting key again, because k may already have been
            // stepped.
            uint32_t k2 = k0;
            s.fn(static_cast<unsigned>(n), n ? b.data() : reinterpret_cast<unsigned char *>(&k2), &k2);
            EXPECT_EQ(b, in) << s.name << " " << n;
        }
    }
}

TEST(Scrambler, NullArguments) {
    unsigned char d[4] = {1, 2, 3, 4};
    uint32_t k = 5;
    // The copy-key functions succeed without touching anything.
    EXPECT_EQ(ZEF_EncodeBuf(4, nullptr, &k), 1);
    EXPECT_EQ(ZEF_DecodeBuf(4, d, nullptr), 1);
    EXPECT_EQ(ZEF_EncodeBuf(0, d, &k), 1);
    EXPECT_EQ(k, 5u);
    EXPECT_EQ(d[0], 1);
    EXPECT_EQ(d[3], 4);
    // The key-stepping ones refuse null pointers and still step at length 0.
    EXPECT_EQ(ZEF_DecodeEncode(4, nullptr, &k), 0);
    EXPECT_EQ(ZEF_EncodeDynamic(4, d, nullptr), 0);
    EXPECT_EQ(k, 5u);
    EXPECT_EQ(ZEF_DecodeDynamic(0, d, &k), 1);
    EXPECT_EQ(k, proto::KeyStep(5));
}

TEST(Scrambler, SetIdentifyFunction) {
    struct Case {
        int mode;
        int result;
        bool gen, verify;
    } cases[] = {{0, 1, false, false}, {1, 1, true, false}, {2, 1, false, true}, {3, 1, true, true}, {4, 0, false, false},
                 {-1, 0, false, false}};
    for (const Case &c : cases) {
        // Both slots start non-null, so a null afterwards proves that the call cleared them, also
        // for the rejected modes 4 and -1. Bit 0 of the mode selects the generator and bit 1 the
        // verifier.
        ZEF_IdentifyFunc g = &ZEF_GenIdentifyCode, v = &ZEF_VerifyIdentifyCode;
        EXPECT_EQ(_SetIdentifyFunction(c.mode, &g, &v), c.result) << c.mode;
        EXPECT_EQ(g, c.gen ? &ZEF_GenIdentifyCode : nullptr) << c.mode;
        EXPECT_EQ(v, c.verify ? &ZEF_VerifyIdentifyCode : nullptr) << c.mode;
    }
    ZEF_IdentifyFunc g = nullptr;
    // Both output pointers are required, even though mode 1 installs no verifier.
    EXPECT_EQ(_SetIdentifyFunction(1, &g, nullptr), 0);
    EXPECT_EQ(_SetIdentifyFunction(1, nullptr, &g), 0);
}
