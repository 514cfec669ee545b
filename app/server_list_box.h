#pragma once

#include <cstddef>
#include <cstdint>
#include <string>

// The content server's enciphered server list: "VK2S", nonce, payload length L, check (four
// little-endian u32), then L bytes of XTEA counter-mode payload. The key comes from the catalog
// name, so this hides the list from casual reading only; its authenticity rests on TLS.
namespace serverlist {

constexpr uint32_t kMagic = 0x53324B56; // "VK2S" read little-endian
constexpr size_t kHeaderBytes = 16;
constexpr size_t kMaxPayload = 262144;
constexpr size_t kMaxBody = kHeaderBytes + kMaxPayload;

// The setting of the key's mixing words: four hexadecimal words separated by commas.
constexpr const char *kSettingMixWords = "app.list_mix_words";
constexpr const char *kDefaultMixWords = "3C6EF372,A54FF53A,510E527F,9B05688C";

struct Key {
    uint32_t k[4];
};

// The 32-cycle XTEA block cipher, both halves in place.
void XteaEncipher(const uint32_t key[4], uint32_t &v0, uint32_t &v1);

// MD5 of the catalog name's bytes as four little-endian words, each XORed with its mixing word
// (the setting, or the built-in words when it is absent or malformed).
Key DeriveKey(const std::string &catalogName);

// The whole container. An empty or oversized plaintext gives an empty result.
std::string Seal(const Key &key, uint32_t nonce, const void *plain, size_t len);
// False for anything that is not a well-formed container with a matching check; the length is
// checked before any field is read.
bool Open(const Key &key, const void *body, size_t len, std::string &plain);

} // namespace serverlist
