/*
 * Converts bytes to Base64 text and back, four characters per three bytes, through a 24-bit group
 * held in an int. The decoder checks length and fill first, then maps characters through value(),
 * whose ranges must mirror kAlphabet, the encoder's table. A failed decode leaves the output
 * empty.
 */
#include "platform/engine/base64.h"

namespace eng {

namespace {

const char kAlphabet[] = "ABCDEFGHIJKLMNOPQRSTUVWXYZabcdefghijklmnopqrstuvwxyz0123456789+/";

int value(unsigned char c) {
    if (c >= 'A' && c <= 'Z')
        return c - 'A';
    if (c >= 'a' && c <= 'z')
        return c - 'a' + 26;
    if (c >= '0' && c <= '9')
        return c - '0' + 52;
    if (c == '+')
        return 62;
    if (c == '/')
        return 63;
    return -1;
}

} // namespace

bool base64Decode(const char *in, size_t len, std::vector<unsigned char> &out) {
    out.clear();
    if (len == 0)
        return true;
    if (!in || len % 4 != 0)
        return false;
    const unsigned char *p = reinterpret_cast<const unsigned char *>(in);
    size_t fill = 0;
    // The length is at least 4 here, so both reads stay inside. An '=' anywhere else reaches
    // value() and fails the decode.
    if (p[len - 1] == '=')
        fill = p[len - 2] == '=' ? 2 : 1;
    out.reserve(len / 4 * 3);
    for (size_t i = 0; i < len; i += 4) {
        bool last = i + 4 == len;
        int v[4];
        for (int k = 0; k < 4; ++k) {
            // Fill counts as zero bits and its bytes are not written: "TWE=" gives 19, 22, 4, 0,
            // hence 0x4D6100, and with fill 1 only 0x4D and 0x61 come out.
            if (last && k >= 4 - static_cast<int>(fill)) {
                v[k] = 0;
                continue;
            }
            v[k] = value(p[i + k]);
            if (v[k] < 0) {
                out.clear();
                return false;
            }
        }
        unsigned int n = static_cast<unsigned int>(v[0] << 18 | v[1] << 12 | v[2] << 6 | v[3]);
        out.push_back(static_cast<unsigned char>(n >> 16));
        if (!last || fill < 2)
            out.push_back(static_cast<unsigned char>(n >> 8));
        if (!last || fill < 1)
            out.push_back(static_cast<unsigned char>(n));
    }
    return true;
}

std::string base64Encode(const void *data, size_t len) {
    const unsigned char *p = static_cast<const unsigned char *>(data);
    std::string out;
    // Rounds up to whole groups: 4 bytes give (4 + 2) / 3 * 4 = 8 characters.
    out.reserve((len + 2) / 3 * 4);
    for (size_t i = 0; i < len; i += 3) {
        unsigned int n = static_cast<unsigned int>(p[i]) << 16;
        if (i + 1 < len)
            n |= static_cast<unsigned int>(p[i + 1]) << 8;
        if (i + 2 < len)
            n |= p[i + 2];
        out.push_back(kAlphabet[(n >> 18) & 63]);
        out.push_back(kAlphabet[(n >> 12) & 63]);
        out.push_back(i + 1 < len ? kAlphabet[(n >> 6) & 63] : '=');
        out.push_back(i + 2 < len ? kAlphabet[n & 63] : '=');
    }
    return out;
}

} // namespace eng
