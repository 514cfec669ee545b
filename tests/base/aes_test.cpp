/*
 * Tests the AES class and, on top of it, DecryptionAES, which turns base64 text into plain text
 * with the key and chain from the secret settings. The cipher is checked against published
 * vectors, against OpenSSL, and by round trips for the sizes OpenSSL is not used for. Encrypt and
 * Decrypt move a chain register inside the object, so the tests call MakeKey again before each run
 * that must start from the same state. The DecryptionAES tests seal their own input with AES and
 * check which fill bytes are accepted.
 */
#include <gtest/gtest.h>

#include <openssl/evp.h>

#include <cstring>
#include <string>
#include <vector>

#include "base/aes.h"
#include "base/decryption_aes.h"
#include "base/random.h"
#include "base/secret_settings.h"
#include "platform/engine/base64.h"

namespace {

using Bytes = std::vector<unsigned char>;

// Takes two digits at a time and ignores an odd digit at the end. stoi throws when a pair doesn't
// start with a number.
Bytes FromHex(const std::string &hex) {
    Bytes out;
    for (size_t i = 0; i + 1 < hex.size(); i += 2)
        out.push_back(static_cast<unsigned char>(std::stoi(hex.substr(i, 2), nullptr, 16)));
    return out;
}

// Writes lower-case digits, because the results are compared as text with the lower-case vectors.
std::string ToHex(const Bytes &b) {
    static const char kHex[] = "0123456789abcdef";
    std::string s;
    for (unsigned char c : b) {
        s += kHex[c >> 4];
        s += kHex[c & 15];
    }
    return s;
}

// Gives the bytes 0, 1, 2 and so on. Seq(16) is the key 00 01 ... 0f of the first vector.
Bytes Seq(int n) {
    Bytes b(static_cast<size_t>(n));
    for (int i = 0; i < n; ++i)
        b[static_cast<size_t>(i)] = static_cast<unsigned char>(i);
    return b;
}

// A simple generator with a fixed seed, so a failure can be repeated with the same bytes. The
// unsigned arithmetic wraps, which is well defined, and bits 16 to 23 are used because the lowest
// bits of such a generator repeat quickly.
Bytes Pseudo(size_t n, unsigned seed) {
    Bytes b(n);
    for (size_t i = 0; i < n; ++i) {
        seed = seed * 1103515245u + 12345u;
        b[i] = static_cast<unsigned char>(seed >> 16);
    }
    return b;
}

TEST(Aes, Fips197BlockVectors) {
    struct {
        Bytes key;
        std::string in, out;
    } cases[] = {
        {Seq(16), "00112233445566778899aabbccddeeff", "69c4e0d86a7b0430d8cdb78070b4c55a"},
        {Seq(24), "00112233445566778899aabbccddeeff", "dda97ca4864cdfe06eaf70a0ec0d7191"},
        {Seq(32), "00112233445566778899aabbccddeeff", "8ea2b7ca516745bfeafc49904b496089"},
        {FromHex("2b7e151628aed2a6abf7158809cf4f3c"), "3243f6a8885a308d313198a2e0370734",
         "3925841d02dc09fbdc118597196a0b32"},
    };
    for (auto &c : cases) {
        AES aes;
        // No chain is given, since the block calls work on a single block without chaining.
        aes.MakeKey(c.key.data(), nullptr, static_cast<int>(c.key.size()), 16);
        Bytes in = FromHex(c.in), out(16), back(16);
        aes.EncryptBlock(in.data(), out.data());
        EXPECT_EQ(ToHex(out), c.out);
        aes.DecryptBlock(out.data(), back.data());
        EXPECT_EQ(back, in);
    }
}

// Encrypts two blocks, because chaining first shows in the second one.
TEST(Aes, ChainingModes) {
    const Bytes key = FromHex("2b7e151628aed2a6abf7158809cf4f3c");
    const Bytes chain = Seq(16);
    const Bytes plain = FromHex("6bc1bee22e409f96e93d7e117393172aae2d8a571e03ac9c9eb76fac45af8e51");
    struct {
        int mode;
        std::string out;
    } cases[] = {
        {AES::CBC, "7649abac8119b246cee98e9b12e9197d5086cb9b507219ee95db113a917678b2"},
        {AES::CFB, "3b3fd92eb72dad20333449f8e83cfb4ac8a64537a0b3a93fcde3cdad9f1ce58b"},
        {AES::ECB, "3ad77bb40d7a3660a89ecaf32466ef97f5d3d58503b9699de785895a96fdbaaf"},
    };
    for (auto &c : cases) {
        AES aes;
        aes.MakeKey(key.data(), chain.data(), 16, 16);
        Bytes out(32);
        aes.Encrypt(plain.data(), out.data(), 32, c.mode);
        EXPECT_EQ(ToHex(out), c.out) << c.mode;

        // The chain register carries over: two one-block calls equal one two-block call.
        aes.MakeKey(key.data(), chain.data(), 16, 16);
        Bytes split(32);
        aes.Encrypt(plain.data(), split.data(), 16, c.mode);
        aes.Encrypt(plain.data() + 16, split.data() + 16, 16, c.mode);
        EXPECT_EQ(split, out) << c.mode;

        // Back to the starting chain, since the encryption has moved the register on.
        aes.MakeKey(key.data(), chain.data(), 16, 16);
        // Working in place is the harder case for CBC and CFB: each cipher block is needed for the
        // next block and has to be kept before the plain text overwrites it.
        Bytes back = out; // in place
        aes.Decrypt(back.data(), back.data(), 32, c.mode);
        EXPECT_EQ(back, plain) << c.mode;
    }
}

// OpenSSL as the reference for 16-byte blocks in every key size and mode.
TEST(Aes, MatchesOpenSslForSixteenByteBlocks) {
    // The row selects the key size, 16 + 8 * k bytes, and the column is also the mode number
    // passed to Encrypt: 0 is ECB, 1 is CBC and 2 is CFB.
    const EVP_CIPHER *ciphers[3][3] = {
        {EVP_aes_128_ecb(), EVP_aes_128_cbc(), EVP_aes_128_cfb128()},
        {EVP_aes_192_ecb(), EVP_aes_192_cbc(), EVP_aes_192_cfb128()},
        {EVP_aes_256_ecb(), EVP_aes_256_cbc(), EVP_aes_256_cfb128()},
    };
    for (int k = 0; k < 3; ++k)
        for (int mode = 0; mode < 3; ++mode) {
            int keyLen = 16 + 8 * k;
            Bytes key = Pseudo(static_cast<size_t>(keyLen), 11u + static_cast<unsigned>(k));
            Bytes iv = Pseudo(16, 99u + static_cast<unsigned>(mode));
            Bytes plain = Pseudo(16 * 7, 5u);
            // OpenSSL may need room for one block more than the input, so ref is larger and is cut
            // to the real length later.
            Bytes ours(plain.size()), ref(plain.size() + 16);
            AES aes;
            aes.MakeKey(key.data(), iv.data(), keyLen, 16);
            aes.Encrypt(plain.data(), ours.data(), static_cast<int>(plain.size()), mode);

            EVP_CIPHER_CTX *ctx = EVP_CIPHER_CTX_new();
            ASSERT_EQ(EVP_EncryptInit_ex(ctx, ciphers[k][mode], nullptr, key.data(), iv.data()), 1);
            // The input is seven whole blocks and the AES class adds no fill. With padding left
            // on, OpenSSL would append a block in ECB and CBC, giving 128 bytes instead of 112.
            EVP_CIPHER_CTX_set_padding(ctx, 0);
            int n = 0, m = 0;
            EVP_EncryptUpdate(ctx, ref.data(), &n, plain.data(), static_cast<int>(plain.size()));
            EVP_EncryptFinal_ex(ctx, ref.data() + n, &m);
            EVP_CIPHER_CTX_free(ctx);
            ref.resize(static_cast<size_t>(n + m));
            EXPECT_EQ(ours, ref) << keyLen << " mode " << mode;
        }
}

// Covers blocks of 24 and 32 bytes too, which belong to Rijndael but not to the AES standard, so
// OpenSSL can't serve as the reference there.
TEST(Aes, EveryKeyAndBlockSizeRoundTrips) {
    const int sizes[] = {16, 24, 32};
    for (int kl : sizes)
        for (int bs : sizes)
            for (int mode = 0; mode < 3; ++mode) {
                Bytes key = Pseudo(static_cast<size_t>(kl), static_cast<unsigned>(kl * 3 + bs));
                Bytes chain = Pseudo(static_cast<size_t>(bs), 7u);
                Bytes plain = Pseudo(static_cast<size_t>(bs) * 3, static_cast<unsigned>(mode));
                AES aes;
                aes.MakeKey(key.data(), chain.data(), kl, bs);
                ASSERT_TRUE(aes.IsInitialised());
                // The larger of key and block decides the number of rounds: a 16-byte key with a
                // 24-byte block takes 12, and a 32-byte size on either side takes 14.
                EXPECT_EQ(aes.Rounds(), (kl == 32 || bs == 32) ? 14 : (kl == 24 || bs == 24) ? 12 : 10);
                Bytes enc(plain.size()), dec(plain.size());
                aes.Encrypt(plain.data(), enc.data(), static_cast<int>(plain.size()), mode);
                EXPECT_NE(enc, plain);
                // Decryption has to start from the original chain, not from the one that
                // encryption left behind.
                aes.MakeKey(key.data(), chain.data(), kl, bs);
                aes.Decrypt(enc.data(), dec.data(), static_cast<int>(enc.size()), mode);
                EXPECT_EQ(dec, plain) << kl << "/" << bs << " mode " << mode;

                // Each block size really uses its own width: one flipped bit in the last byte
                // of a block changes the whole block under ECB.
                if (mode == 0) {
                    Bytes p2 = plain;
                    p2[static_cast<size_t>(bs) - 1] ^= 1;
                    Bytes e2(p2.size());
                    aes.Encrypt(p2.data(), e2.data(), static_cast<int>(p2.size()), 0);
                    // The flipped bit is in the last byte of the first block and the change is
                    // looked for in its first byte. With a 32-byte block handled as two of 16
                    // bytes, byte 0 would stay the same. The blocks after it must not change, as
                    // ECB links none of them.
                    EXPECT_NE(e2[0], enc[0]);
                    EXPECT_EQ(Bytes(e2.begin() + bs, e2.end()), Bytes(enc.begin() + bs, enc.end()));
                }
            }
}

// The output is filled with 0xEE beforehand, so a refused call that still writes something is
// noticed.
TEST(Aes, RefusesBadSizesAndLengths) {
    Bytes key = Seq(32), buf = Seq(64), out(64, 0xEE);
    AES aes;
    aes.MakeKey(key.data(), nullptr, 20, 16);
    EXPECT_FALSE(aes.IsInitialised());
    aes.MakeKey(key.data(), nullptr, 16, 20);
    EXPECT_FALSE(aes.IsInitialised());
    aes.MakeKey(nullptr, nullptr, 16, 16);
    EXPECT_FALSE(aes.IsInitialised());
    // Without a valid key each operation must return without touching its buffers, including Xor,
    // which works on x in place.
    aes.Encrypt(buf.data(), out.data(), 32, 0);
    aes.Decrypt(buf.data(), out.data(), 32, 1);
    aes.EncryptBlock(buf.data(), out.data());
    aes.DecryptBlock(buf.data(), out.data());
    Bytes x = buf;
    aes.Xor(x.data(), key.data());
    EXPECT_EQ(out, Bytes(64, 0xEE));
    EXPECT_EQ(x, buf);

    aes.MakeKey(key.data(), nullptr, 16, 16);
    ASSERT_TRUE(aes.IsInitialised());
    // Refused lengths are 20 and 17, which are not whole blocks, and 0. The last of these four
    // calls has a good length but the unknown mode 3.
    aes.Encrypt(buf.data(), out.data(), 20, 0);
    aes.Encrypt(buf.data(), out.data(), 0, 1);
    aes.Decrypt(buf.data(), out.data(), 17, 2);
    aes.Encrypt(buf.data(), out.data(), 16, 3);
    EXPECT_EQ(out, Bytes(64, 0xEE));
    // A bad later call leaves the object as it was.
    aes.MakeKey(key.data(), nullptr, 20, 16);
    EXPECT_TRUE(aes.IsInitialised());
    // The refused length of 20 must not replace the stored 16, so sizes have to be checked before
    // any member changes.
    EXPECT_EQ(aes.KeyLength(), 16);
}

// Puts known values into the process-wide secret settings and keeps the same key and chain for
// sealing test input. TearDown restores the settings for the tests that follow.
class DecryptionAesTest : public ::testing::Test {
protected:
    void SetUp() override {
        KSecretSettings s = g_DefaultSecretSettings();
        s.szAesKey = "TestKey123";
        for (int i = 0; i < 16; ++i)
            s.cAesChain[i] = static_cast<unsigned char>(0xF0 - i);
        g_SetSecretSettings(s);
        // The key setting has 10 characters and AES needs 16 bytes, so the rest stays zero.
        // DecryptionAES must extend a short key the same way, or nothing sealed here would open.
        m_key.assign(16, 0);
        std::memcpy(m_key.data(), s.szAesKey.data(), 10);
        m_chain.assign(s.cAesChain, s.cAesChain + 16);
    }
    void TearDown() override { g_ResetSecretSettings(); }

    // The reverse of DecryptionAES: CBC, then base64. It adds no fill, so the input must already
    // be a whole number of 16-byte blocks; Encrypt refuses other lengths.
    std::string Seal(const Bytes &plain) {
        Bytes enc(plain.size());
        AES aes;
        aes.MakeKey(m_key.data(), m_chain.data(), 16, 16);
        aes.Encrypt(plain.data(), enc.data(), static_cast<int>(plain.size()), AES::CBC);
        return eng::base64Encode(enc.data(), enc.size());
    }
    // The number of fill bytes and their value are separate, so a test can also build a fill that
    // breaks the rule.
    static Bytes Padded(const std::string &text, int fill, int value) {
        Bytes b(text.begin(), text.end());
        b.insert(b.end(), static_cast<size_t>(fill), static_cast<unsigned char>(value));
        return b;
    }

    Bytes m_key, m_chain;
};

// A valid fill of n bytes has the value n in each of them: "hello" takes 11 bytes of 11 to reach
// 16. Text that already fills a block gets a whole extra block of 16s.
TEST_F(DecryptionAesTest, RemovesAValidFillOnly) {
    EXPECT_EQ(DecryptionAES(Seal(Padded("hello", 11, 11)).c_str()), "hello");
    EXPECT_EQ(DecryptionAES(Seal(Padded("0123456789abcdef", 16, 16)).c_str()), "0123456789abcdef");
    EXPECT_EQ(DecryptionAES(Seal(Padded(std::string("abc\0def", 7), 9, 9)).c_str()), "abc"); // up to the first zero

    Bytes mixed = Padded("hello", 11, 11);
    // The fill covers bytes 5 to 15. Changing one in the middle shows that all of it is checked,
    // not just the last byte.
    mixed[6] = 10;
    EXPECT_EQ(DecryptionAES(Seal(mixed).c_str()), "");
    // 15 characters and 17 fill bytes make two whole blocks, so only the fill value, larger than a
    // block, is wrong. The next case has the value 0, also outside 1 to 16.
    EXPECT_EQ(DecryptionAES(Seal(Padded("hello world!!!!", 17, 17)).c_str()), "");
    EXPECT_EQ(DecryptionAES(Seal(Padded("hello world", 5, 0)).c_str()), "");
    // Valid base64, but 20 bytes are not a whole number of blocks, so the result must be empty.
    Bytes twenty(20, 4);
    EXPECT_EQ(DecryptionAES(eng::base64Encode(twenty.data(), twenty.size()).c_str()), "");
    EXPECT_EQ(DecryptionAES(""), "");
    EXPECT_EQ(DecryptionAES("not base64!"), "");
    EXPECT_EQ(DecryptionAES(nullptr), "");
}

TEST_F(DecryptionAesTest, UsesTheKeySetting) {
    std::string sealed = Seal(Padded("hello", 11, 11));
    // Starts from the current settings, so the chain stays the same and only the key differs from
    // the one used for sealing.
    KSecretSettings s = g_GetSecretSettings();
    s.szAesKey = "OtherKey99";
    g_SetSecretSettings(s);
    EXPECT_NE(DecryptionAES(sealed.c_str()), "hello");
}

} // namespace
