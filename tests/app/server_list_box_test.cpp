/*
 * Checks the sealed container around a server list: the block cipher, the key derived from a name,
 * and sealing and opening. Fixed vectors pin the exact bytes, so a change to the format or the key
 * mixing shows up even if sealing and opening still agree with each other. The later tests build
 * on the same derived key and damage a good container one field at a time.
 */
#include <gtest/gtest.h>

#include <cstdio>
#include <string>

#include "app/server_list_box.h"
#include "app/update_catalog.h"
#include "base/md5.h"
#include "platform/host/settings.h"

namespace {

std::string Hex(const std::string &bytes) {
    std::string out;
    char b[3];
    // The unsigned type matters: a negative char would be widened to eight digits, so 0x80 would
    // print as ffffff80 and be cut to ff by the three byte buffer.
    for (unsigned char c : bytes) {
        std::snprintf(b, sizeof(b), "%02x", c);
        out += b;
    }
    return out;
}

const char kPlain[] = "[Info]\n[List]\nRegionCount=1\n[Region_0]\nCount=0\n";

TEST(ServerListBox, XteaVectors) {
    struct Case {
        uint32_t key[4];
        uint32_t in0, in1, out0, out1;
    } cases[] = {
        {{0x00010203, 0x04050607, 0x08090A0B, 0x0C0D0E0F}, 0x41424344, 0x45464748, 0x497DF3D0, 0x72612CB5},
        {{0, 0, 0, 0}, 0, 0, 0xDEE9D4D8, 0xF7131ED9},
    };
    for (const Case &c : cases) {
        // The cipher works in place, so it gets copies and the expected values stay beside
        // untouched input.
        uint32_t v0 = c.in0, v1 = c.in1;
        serverlist::XteaEncipher(c.key, v0, v1);
        EXPECT_EQ(v0, c.out0);
        EXPECT_EQ(v1, c.out1);
    }
}

TEST(ServerListBox, KeyFromCatalogName) {
    // 32 hex digits and the closing NUL.
    char md5[33];
    g_MD5Hex(catalog::kCatalogName, 29, md5);
    EXPECT_STREQ(md5, "FE6B8E8542F39D7ED708C005C6AE2BE1");
    serverlist::Key k = serverlist::DeriveKey(catalog::kCatalogName);
    EXPECT_EQ(k.k[0], 0xB9E0988Cu);
    EXPECT_EQ(k.k[1], 0xDBD20678u);
    EXPECT_EQ(k.k[2], 0x54CE5AA8u);
    EXPECT_EQ(k.k[3], 0x7A2EC64Au);
    // the mixing words are a setting; a malformed one keeps the built-in words
    host::setSetting(serverlist::kSettingMixWords, "0,0,0,0");
    // The setting is read on each derivation, so a change takes effect at once without a restart.
    EXPECT_NE(serverlist::DeriveKey(catalog::kCatalogName).k[0], 0xB9E0988Cu);
    host::setSetting(serverlist::kSettingMixWords, "nonsense");
    EXPECT_EQ(serverlist::DeriveKey(catalog::kCatalogName).k[0], 0xB9E0988Cu);
    // Settings are shared by the whole process; left in place, this one could change the key other
    // tests derive.
    host::clearSetting(serverlist::kSettingMixWords);
}

TEST(ServerListBox, SealVectorsAndOpen) {
    serverlist::Key k = serverlist::DeriveKey(catalog::kCatalogName);
    std::string sealed = serverlist::Seal(k, 0x01020304, kPlain, sizeof(kPlain) - 1);
    // The 16 byte header comes first, with numbers stored low byte first: 0x01020304 appears as
    // 04030201 and the length 47 as 2f000000. The payload of 47 bytes follows, 63 bytes in all.
    EXPECT_EQ(Hex(sealed), "564b3253040302012f000000b3b536368a10bbf105c0c30b299b25918c7396081fb585233a9ab6b72758438850"
                           "020898cd4a6bf665c84f12fc9fae25af1571");
    std::string plain;
    ASSERT_TRUE(serverlist::Open(k, sealed.data(), sealed.size(), plain));
    EXPECT_EQ(plain, kPlain);
    EXPECT_EQ(Hex(serverlist::Seal(k, 0, "A", 1)), "564b32530000000001000000cc4d688330");
}

// Opening must refuse a container when its magic, length, check or payload does not fit, and must
// leave the output empty.
TEST(ServerListBox, RejectsBadContainers) {
    serverlist::Key k = serverlist::DeriveKey(catalog::kCatalogName);
    std::string good = serverlist::Seal(k, 7, kPlain, sizeof(kPlain) - 1);
    std::string big(serverlist::kMaxPayload, 'x');
    std::string maxSealed = serverlist::Seal(k, 9, big.data(), big.size());
    std::string plain;
    ASSERT_TRUE(serverlist::Open(k, maxSealed.data(), maxSealed.size(), plain));
    // The limit itself is still allowed; one byte more makes Seal return an empty string.
    EXPECT_EQ(plain.size(), serverlist::kMaxPayload);
    EXPECT_TRUE(serverlist::Seal(k, 0, big.data(), big.size() + 1).empty());

    auto mutate = [&](size_t at, char by) {
        std::string s = good;
        s[at] = static_cast<char>(s[at] ^ by);
        return s;
    };
    std::string tooBig = maxSealed + "x";
    std::string lenWrong = good;
    // The length becomes 48 while the body still holds 63 - 16 = 47 bytes.
    lenWrong[8] = static_cast<char>(lenWrong[8] + 1);
    const std::string cases[] = {
        std::string(),                 // nothing
        good.substr(0, 16),            // header only (L = 0 claimed or not)
        mutate(0, 1),                  // magic
        lenWrong,                      // L other than body - 16
        mutate(12, 1),                 // check
        mutate(20, 4),                 // payload
        tooBig,                        // 262,161 bytes
        std::string(kPlain),           // no container
    };
    for (const std::string &c : cases) {
        EXPECT_FALSE(serverlist::Open(k, c.data(), c.size(), plain)) << c.size();
        // On the first pass plain still holds the largest payload from above, so this shows that a
        // failed Open clears it.
        EXPECT_TRUE(plain.empty());
    }
    // A length of 0 agrees with the 16 byte size, yet a container without payload is refused too.
    std::string zeroL = good.substr(0, 16);
    zeroL[8] = zeroL[9] = zeroL[10] = zeroL[11] = 0;
    EXPECT_FALSE(serverlist::Open(k, zeroL.data(), zeroL.size(), plain));
    // The container is intact here; the key derived from another name is enough to make it fail.
    serverlist::Key other = serverlist::DeriveKey("other");
    EXPECT_FALSE(serverlist::Open(other, good.data(), good.size(), plain));
}

} // namespace
