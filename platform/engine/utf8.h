#pragma once

#include <cstddef>
#include <cstdint>
#include <string>
#include <vector>

namespace eng {

constexpr uint32_t kReplacementChar = 0xFFFD;

// Code points of UTF-8 bytes. A truncated sequence, an overlong form, a lone continuation byte,
// a surrogate or a value past U+10FFFF each give one U+FFFD; nothing past len is read.
std::vector<uint32_t> utf8Decode(const char *s, size_t len);
// The same into out (cleared first), keeping its room.
void utf8DecodeInto(const char *s, size_t len, std::vector<uint32_t> &out);
inline std::vector<uint32_t> utf8Decode(const std::string &s) {
    return utf8Decode(s.data(), s.size());
}
void utf8Append(std::string &out, uint32_t cp);
std::string utf8Encode(const std::vector<uint32_t> &cps);
// Code points in the text (invalid bytes count as their replacements).
size_t utf8Length(const std::string &s);
// The first maxCodePoints code points of the text, never cut inside a valid sequence.
std::string utf8Prefix(const std::string &s, size_t maxCodePoints);

} // namespace eng
