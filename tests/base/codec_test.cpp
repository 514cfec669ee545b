/*
 * Runs the codecs through the TCodeInfo record, whose lengths serve as both input and output. Pack
 * and Unpack set up that record and trim the buffers, and CodecHolder pairs creation with release.
 * The tests cover which ids give a codec, exact packed bytes, round trips, and the refusal of
 * damaged streams or short buffers.
 */
#include <gtest/gtest.h>

#include <random>
#include <vector>

#include "base/codec.h"

using Bytes = std::vector<char>;

namespace {
// Releases the codec with the id that created it, also when an ASSERT leaves the test early.
struct CodecHolder {
    explicit CodecHolder(int id) : id(id) { g_InitCodec(&p, id); }
    ~CodecHolder() { g_FreeCodec(&p, id); }
    int id;
    KCodec *p = nullptr;
};

// GetPackLen gives the room to reserve before packing; Encode then reports the bytes really used
// in dwPackLen.
bool Pack(KCodec &c, const Bytes &plain, Bytes &packed) {
    packed.assign(size_t(c.GetPackLen(plain.size())), 0);
    TCodeInfo info{const_cast<char *>(plain.data()), plain.size(), packed.data(), 0};
    if (!c.Encode(&info))
        return false;
    packed.resize(size_t(info.dwPackLen));
    return true;
}

// dwDataLen goes in as the capacity and comes back as the plain length. The buffer is trimmed to
// it even after a failure.
bool Unpack(KCodec &c, const Bytes &packed, size_t capacity, Bytes &plain) {
    plain.assign(capacity, 0);
    TCodeInfo info{plain.data(), capacity, const_cast<char *>(packed.data()), packed.size()};
    bool ok = c.Decode(&info);
    plain.resize(size_t(info.dwDataLen));
    return ok;
}
} // namespace

TEST(Codec, Ids) {
    for (int id : {1, 3, -1}) {
        // A non-null start value shows that an unknown id overwrites the pointer with null.
        KCodec *p = reinterpret_cast<KCodec *>(1);
        g_InitCodec(&p, id);
        EXPECT_EQ(p, nullptr) << id;
    }
    CodecHolder copy(0), lzo(2);
    ASSERT_NE(copy.p, nullptr);
    ASSERT_NE(lzo.p, nullptr);
    EXPECT_EQ(dynamic_cast<KCodecLzo *>(copy.p), nullptr);
    EXPECT_NE(dynamic_cast<KCodecLzo *>(lzo.p), nullptr);
    EXPECT_EQ(copy.p->GetPackLen(0), 1024u);
    EXPECT_EQ(copy.p->GetPackLen(1000), 2124u);
    KCodec *none = nullptr;
    g_FreeCodec(&none, 2);
    EXPECT_EQ(none, nullptr);
}

TEST(Codec, CopyIsIdentity) {
    CodecHolder c(0);
    // The zero byte and 0xFF show that lengths, not terminators, bound the data.
    Bytes plain = {'a', '\0', 'b', char(0xFF)}, packed, back;
    ASSERT_TRUE(Pack(*c.p, plain, packed));
    EXPECT_EQ(packed, plain);
    ASSERT_TRUE(Unpack(*c.p, packed, 4, back));
    EXPECT_EQ(back, plain);
    EXPECT_FALSE(Unpack(*c.p, packed, 3, back)) << "no room for the bytes";
}

TEST(Codec, LzoKnownStreamAndRoundTrip) {
    CodecHolder c(2);
    Bytes plain = {'0', '1', '2', '3', '4', '5', '6', '7', '8', '9'}, packed, back;
    ASSERT_TRUE(Pack(*c.p, plain, packed));
    // In LZO1X a first byte above 17 announces that many literals plus 17: 0x1B is 27, so ten
    // follow. 11 00 00 is the end marker, and an empty input packs to just that.
    Bytes expect = {0x1B, '0', '1', '2', '3', '4', '5', '6', '7', '8', '9', 0x11, 0x00, 0x00};
    EXPECT_EQ(packed, expect);
    ASSERT_TRUE(Unpack(*c.p, packed, 10, back));
    EXPECT_EQ(back, plain);

    // The fixed seed keeps the data the same on each run. Two of three bytes are random, so the
    // data barely shrinks and tests the GetPackLen bound.
    std::mt19937 rng(7);
    Bytes big(100 * 1024);
    for (size_t i = 0; i < big.size(); ++i)
        big[i] = char(i % 3 ? rng() : i / 64);
    ASSERT_TRUE(Pack(*c.p, big, packed));
    EXPECT_LE(packed.size(), c.p->GetPackLen(big.size()));
    ASSERT_TRUE(Unpack(*c.p, packed, big.size(), back));
    EXPECT_EQ(back, big);

    Bytes empty, packedEmpty;
    ASSERT_TRUE(Pack(*c.p, empty, packedEmpty));
    EXPECT_EQ(packedEmpty, (Bytes{0x11, 0x00, 0x00}));
}

TEST(Codec, LzoDamagedStreams) {
    CodecHolder c(2);
    Bytes plain(5000), packed, back;
    for (size_t i = 0; i < plain.size(); ++i)
        plain[i] = char("abcdefgh"[i % 8] + (i / 700));
    ASSERT_TRUE(Pack(*c.p, plain, packed));
    // The missing byte belongs to the end marker, so all the plain data is present and the decoder
    // must still refuse.
    Bytes cut(packed.begin(), packed.end() - 1);
    EXPECT_FALSE(Unpack(*c.p, cut, plain.size(), back)) << "last byte cut";
    EXPECT_FALSE(Unpack(*c.p, packed, plain.size() - 1, back)) << "plain buffer too small";
    Bytes garbage(64, char(0xF3));
    EXPECT_FALSE(Unpack(*c.p, garbage, plain.size(), back));
}
