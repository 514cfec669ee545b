#pragma once

#include <cstddef>
#include <string>

// Standard UTF-8 to and from UTF-16, for texts crossing to Java (NewString, GetStringChars):
// Java's own "modified UTF-8" cannot carry characters above U+FFFF as native code writes them.
// Bad sequences (and lone surrogates) become U+FFFD.
namespace host {

std::u16string utf8ToUtf16(const char *text, size_t len);
inline std::u16string utf8ToUtf16(const std::string &text) { return utf8ToUtf16(text.data(), text.size()); }
std::string utf16ToUtf8(const char16_t *text, size_t len);

} // namespace host
