#pragma once

#include <string>

// Base64 text -> AES-128 (the secret settings' key and chain), cipher block chaining, the
// fill of 1..16 bytes of its own value checked and removed -> the text up to its first zero.
// Bad Base64, a length of 0 or not a whole number of blocks, or a bad fill give "".
std::string DecryptionAES(const char *pText);
