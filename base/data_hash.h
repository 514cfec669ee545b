#pragma once

// The content server's request signature and the path hash data_hash.

#include <cstdint>
#include <string>

// MD5hex (MD5hex (text + salt A) + salt B), 32 upper-case hex digits; the salts come from
// the secret settings. A null text counts as empty.
std::string data_hash_string(const char *pText);
inline std::string data_hash_string(const std::string &text) {
    return data_hash_string(text.c_str());
}

// 32-bit hash of the first n bytes, the same whatever the letter case and separator
// ('/' counts as '\'); n <= 0 gives 0xC2840648.
uint32_t data_hash(const char *pText, int n);
