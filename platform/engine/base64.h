#pragma once

#include <cstddef>
#include <string>
#include <vector>

namespace eng {

// Standard Base64 (RFC 4648 alphabet with '+' and '/', '=' fill). The input's length must be
// a multiple of 4, with at most two '=' at its very end; any other byte fails. Bounded by len.
bool base64Decode(const char *in, size_t len, std::vector<unsigned char> &out);
std::string base64Encode(const void *data, size_t len);

} // namespace eng
