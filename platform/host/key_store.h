#pragma once

#include <cstddef>
#include <string>
#include <vector>

// Sealing of stored secrets on Linux with a key kept by the host and never handed out: a 32-byte
// random key in "seal.key" of a private folder (0700), made once with mode 0600.
// Sealed form: version byte 1, a random 12-byte nonce, the AES-256-GCM ciphertext, a 16-byte tag.
namespace host {

constexpr unsigned char kSealVersion = 1;
constexpr size_t kSealOverhead = 1 + 12 + 16;

// The key folder: the "host.keystore_dir" setting, else $XDG_DATA_HOME (or ~/.local/share)
// + "/com.pelto.tarnelish/keystore/".
std::string keystoreDir();

// Makes the key on first use. Fails when the key file is not a regular file of 32 bytes with
// mode 0600 or narrower (it is then left alone, never replaced).
bool sealWithLocalKey(const std::string &folder, const unsigned char *data, size_t len,
                      std::vector<unsigned char> &out);
// Fails on a short input, an unknown version, another key or any changed byte.
bool unsealWithLocalKey(const std::string &folder, const unsigned char *data, size_t len,
                        std::vector<unsigned char> &out);

} // namespace host
