/*
 * Packs a text into a keyed binary container and unpacks it again. DeriveKey makes the key, Seal
 * writes the header and enciphers a copy of the text, and Open tests the header, deciphers and
 * compares the check. Both ends need the same catalog name and mixing words, or the check will not
 * match. Crypt and Check are shared by both directions, so a change to either makes existing
 * containers unreadable.
 */
#include "app/server_list_box.h"

#include <cstdio>
#include <cstring>

#include "base/md5.h"
#include "platform/host/settings.h"

namespace serverlist {

namespace {

constexpr uint32_t kDelta = 0x9E3779B9;
constexpr uint32_t kNonceMix = 0x6A09E667;
constexpr uint32_t kLengthMix = 0xBB67AE85;
constexpr uint32_t kCheckPrime = 0x01000193;

uint32_t ReadLe(const unsigned char *p) {
    // Bytes are joined by shifts, so the result does not depend on the host's byte order or on
    // alignment.
    return static_cast<uint32_t>(p[0]) | static_cast<uint32_t>(p[1]) << 8 | static_cast<uint32_t>(p[2]) << 16 |
           static_cast<uint32_t>(p[3]) << 24;
}

void WriteLe(unsigned char *p, uint32_t v) {
    for (int i = 0; i < 4; ++i)
        p[i] = static_cast<unsigned char>(v >> (8 * i));
}

bool ParseMixWords(const std::string &text, uint32_t out[4]) {
    unsigned a, b, c, d;
    char tail;
    // The extra %c catches anything after the fourth word: "1,2,3,4x" converts five items and is
    // refused, as is "1,2,3" with three. out is written only on success.
    if (std::sscanf(text.c_str(), "%x,%x,%x,%x%c", &a, &b, &c, &d, &tail) != 4)
        return false;
    out[0] = a;
    out[1] = b;
    out[2] = c;
    out[3] = d;
    return true;
}

// Keystream XOR over the payload, in place; the same both ways.
void Crypt(const Key &key, uint32_t nonce, uint32_t len, unsigned char *data) {
    // The block number makes each 8-byte keystream piece differ. A length of 20 takes three
    // blocks, the last using only 4 of its bytes.
    for (uint32_t off = 0, block = 0; off < len; off += 8, ++block) {
        uint32_t v0 = nonce ^ kNonceMix;
        uint32_t v1 = (len ^ kLengthMix) + block;
        XteaEncipher(key.k, v0, v1);
        unsigned char ks[8];
        WriteLe(ks, v0);
        WriteLe(ks + 4, v1);
        for (uint32_t i = 0; i < 8 && off + i < len; ++i)
            data[off + i] ^= ks[i];
    }
}

uint32_t Check(const Key &key, uint32_t nonce, const unsigned char *plain, uint32_t len) {
    // The running value starts from one key word and is closed with another, and multiplication
    // wraps at 32 bits. Nonce and length are mixed in after the text, so changing either header
    // field changes the result too.
    uint32_t h = key.k[0];
    auto mix = [&h](unsigned char byte) { h = (h ^ byte) * kCheckPrime; };
    for (uint32_t i = 0; i < len; ++i)
        mix(plain[i]);
    unsigned char tail[8];
    WriteLe(tail, nonce);
    WriteLe(tail + 4, len);
    for (unsigned char c : tail)
        mix(c);
    return h ^ key.k[3];
}

} // namespace

void XteaEncipher(const uint32_t key[4], uint32_t &v0, uint32_t &v1) {
    uint32_t sum = 0;
    for (int i = 0; i < 32; ++i) {
        v0 += (((v1 << 4) ^ (v1 >> 5)) + v1) ^ (sum + key[sum & 3]);
        sum += kDelta;
        // This half uses the v0 just updated and the sum just advanced, so the three steps cannot
        // be reordered. Counter mode needs no deciphering counterpart.
        v1 += (((v0 << 4) ^ (v0 >> 5)) + v0) ^ (sum + key[(sum >> 11) & 3]);
    }
}

Key DeriveKey(const std::string &catalogName) {
    uint32_t mix[4];
    // The fallback fills all four words, since a refused setting leaves mix unset.
    if (!ParseMixWords(host::setting(kSettingMixWords, kDefaultMixWords), mix))
        ParseMixWords(kDefaultMixWords, mix);
    md5_state_t st;
    md5_init(&st);
    md5_append(&st, reinterpret_cast<const md5_byte_t *>(catalogName.data()), static_cast<int>(catalogName.size()));
    md5_byte_t digest[16];
    md5_finish(&st, digest);
    Key key;
    for (int i = 0; i < 4; ++i)
        key.k[i] = ReadLe(digest + 4 * i) ^ mix[i];
    return key;
}

std::string Seal(const Key &key, uint32_t nonce, const void *plain, size_t len) {
    // The size limit is tested before the length is narrowed to 32 bits.
    if (!plain || len == 0 || len > kMaxPayload)
        return std::string();
    std::string out(kHeaderBytes + len, '\0');
    auto *p = reinterpret_cast<unsigned char *>(&out[0]);
    uint32_t l = static_cast<uint32_t>(len);
    WriteLe(p, kMagic);
    WriteLe(p + 4, nonce);
    WriteLe(p + 8, l);
    WriteLe(p + 12, Check(key, nonce, static_cast<const unsigned char *>(plain), l));
    std::memcpy(p + kHeaderBytes, plain, len);
    // Only the copy in out is enciphered; the caller's plaintext stays as it was.
    Crypt(key, nonce, l, p + kHeaderBytes);
    return out;
}

bool Open(const Key &key, const void *body, size_t len, std::string &plain) {
    plain.clear();
    if (!body || len <= kHeaderBytes || len > kMaxBody)
        return false;
    const auto *p = static_cast<const unsigned char *>(body);
    uint32_t l = ReadLe(p + 8);
    // The stated length must match exactly: a 21-byte body must say 5, so cut bodies and extra
    // trailing bytes are both refused.
    if (ReadLe(p) != kMagic || l < 1 || l > kMaxPayload || l != len - kHeaderBytes)
        return false;
    uint32_t nonce = ReadLe(p + 4);
    std::string text(reinterpret_cast<const char *>(p + kHeaderBytes), l);
    Crypt(key, nonce, l, reinterpret_cast<unsigned char *>(&text[0]));
    if (Check(key, nonce, reinterpret_cast<const unsigned char *>(text.data()), l) != ReadLe(p + 12))
        return false;
    // The text reaches the caller only after the check matches; every earlier exit leaves plain
    // empty.
    plain.swap(text);
    return true;
}

} // namespace serverlist
