/*
 * Checks the MD5 code against known digests, then the path hash and the salted query signature
 * built on top of it. Digest serves as the reference for the signature: the expected value is put
 * together from two plain digests and compared with data_hash_string. The salts sit in
 * program-wide settings, so the test that replaces them has to restore them.
 */
#include <gtest/gtest.h>

#include <cstring>
#include <string>

#include "base/data_hash.h"
#include "base/md5.h"
#include "base/secret_settings.h"

namespace {

// Takes the length from the string, so empty input works here. The buffer holds 32 hex digits and
// the ending zero.
std::string Digest(const std::string &s) {
    char out[33];
    g_MD5Hex(s.data(), static_cast<int>(s.size()), out);
    return out;
}

TEST(Md5, Rfc1321Vectors) {
    struct {
        std::string in;
        const char *out;
    } cases[] = {
        {"a", "0CC175B9C0F1B6A831C399E269772661"},
        {"abc", "900150983CD24FB0D6963F7D28E17F72"},
        {"message digest", "F96B697D7CB7938D525A2F31AAF161D0"},
        {"abcdefghijklmnopqrstuvwxyz", "C3FCD3D76192E4007DFB496CCA67E13B"},
        {"ABCDEFGHIJKLMNOPQRSTUVWXYZabcdefghijklmnopqrstuvwxyz0123456789", "D174AB98D277D9F5A5611C2C9F419D9F"},
        {std::string(80, '\0'), nullptr},
    };
    // Eighty bytes do not fit in one 64-byte block, so this row makes the digest run over more
    // than one.
    std::string eighty;
    for (int i = 0; i < 8; ++i)
        eighty += "1234567890";
    cases[5].in = eighty;
    cases[5].out = "57EDF4A22BE3C955AC49DA2E2107B67A";
    for (auto &c : cases) {
        char out[33];
        // Filled with a visible character so that a missing end zero shows up in the comparison.
        std::memset(out, '#', sizeof(out));
        EXPECT_EQ(ZEF_StringToMD5String(out, c.in.c_str()), 1);
        EXPECT_STREQ(out, c.out) << c.in;
    }
    char out[33] = "x";
    // Empty text is refused and the output cleared, although g_MD5Hex does give a digest for it.
    EXPECT_EQ(ZEF_StringToMD5String(out, ""), 0);
    EXPECT_STREQ(out, "");
    std::strcpy(out, "x");
    EXPECT_EQ(ZEF_StringToMD5String(out, nullptr), 0);
    EXPECT_STREQ(out, "");
    EXPECT_EQ(ZEF_StringToMD5String(nullptr, "abc"), 0);
    EXPECT_EQ(Digest(""), "D41D8CD98F00B204E9800998ECF8427E");
}

TEST(Md5, AppendInPiecesEqualsOneAppend) {
    std::string data(300, 0);
    for (size_t i = 0; i < data.size(); ++i)
        data[i] = static_cast<char>(i * 7 + 3);
    const auto *p = reinterpret_cast<const md5_byte_t *>(data.data());
    md5_byte_t whole[16], pieces[16];
    md5_state_t st;
    md5_init(&st);
    // 193 bytes in one go. The pieces below add up to the same: 1 starts a block, 63 complete it,
    // 64 make a whole one, and 65 run one byte into the next.
    md5_append(&st, p, 1 + 63 + 64 + 65);
    md5_finish(&st, whole);

    md5_init(&st);
    md5_append(&st, p, 0);
    md5_append(&st, p, -1);
    md5_append(&st, p, 1);
    md5_append(&st, p + 1, 63);
    md5_append(&st, p + 64, 64);
    md5_append(&st, p + 128, 0);
    md5_append(&st, p + 128, 65);
    md5_append(&st, p, -5);
    md5_finish(&st, pieces);
    EXPECT_EQ(std::memcmp(whole, pieces, 16), 0);

    md5_state_t before, after;
    md5_init(&before);
    md5_append(&before, p, 10);
    after = before;
    md5_append(&after, p, 0);
    md5_append(&after, p, -1);
    // Compares the state itself, so a counter moved by an empty or negative append would show.
    EXPECT_EQ(std::memcmp(&before, &after, sizeof(before)), 0);
}

TEST(DataHash, PathHash) {
    EXPECT_EQ(data_hash("\\Settings\\A.txt", 15), 0xE45E5690u);
    EXPECT_EQ(data_hash("/settings/a.txt", 15), 0xE45E5690u);
    // With a length of zero or less the text is not read, so both calls give the same starting
    // value.
    EXPECT_EQ(data_hash("x", 0), 0xC2840648u);
    EXPECT_EQ(data_hash("x", -3), 0xC2840648u);
    EXPECT_NE(data_hash("\\a\xB8", 3), data_hash("\\a\x38", 3)); // bytes over 0x7F count signed
}

TEST(DataHash, SignatureUsesTheSaltSettings) {
    KSecretSettings s = g_DefaultSecretSettings();
    EXPECT_EQ(s.szSignSaltA.size(), 26u);
    EXPECT_EQ(s.szSignSaltB.size(), 16u);

    s.szSignSaltA = "AAAAAAAAAAAAAAAAAAAAAAAAAA";
    s.szSignSaltB = "BBBBBBBBBBBBBBBB";
    g_SetSecretSettings(s);
    const char *query = "ver=3&app_ver=7&device=android";
    // The inner digest covers the query plus salt A. Its 32 hex characters, not the 16 raw bytes,
    // are joined with salt B and digested again, 48 characters in all.
    std::string expected = Digest(Digest(std::string(query) + s.szSignSaltA) + s.szSignSaltB);
    EXPECT_EQ(data_hash_string(query), expected);
    EXPECT_EQ(data_hash_string(query), data_hash_string(std::string(query)));
    EXPECT_NE(data_hash_string("ver=4&app_ver=7&device=android"), expected);

    s.szSignSaltB = "CBBBBBBBBBBBBBBB";
    g_SetSecretSettings(s);
    EXPECT_NE(data_hash_string(query), expected);

    // Later tests would otherwise run with these salts. The checks above are EXPECT, so a failed
    // one still reaches this line.
    g_ResetSecretSettings();
    EXPECT_EQ(g_GetSecretSettings().szSignSaltA, g_DefaultSecretSettings().szSignSaltA);
    EXPECT_EQ(data_hash_string(query).size(), 32u);
}

} // namespace
