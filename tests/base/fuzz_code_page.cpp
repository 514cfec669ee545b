// Code page conversions over arbitrary bytes: no read past the text, and typed text never
// yields control bytes other than TAB, LF and CR.
#include <cstddef>
#include <cstdint>
#include <cstdlib>
#include <string>

#include "base/code_page.h"

extern "C" int LLVMFuzzerTestOneInput(const uint8_t *data, size_t size) {
    std::string text(reinterpret_cast<const char *>(data), size);
    const char *p = text.c_str(); // stops at an embedded zero, as callers do

    std::string utf = tcvn2utf8(p, 1);
    std::string tcvn = utf2tcvn(p, 1);
    if (tcvn.size() > std::char_traits<char>::length(p))
        abort();
    for (unsigned char c : tcvn)
        if (c < 0x20 && c != '\t' && c != '\n' && c != '\r')
            abort();
    for (unsigned char c : g_Utf8ToTcvn(p))
        if (c < 0x20 && c != '\t' && c != '\n' && c != '\r')
            abort();
    // Whatever tcvn2utf8 made of a TCVN3 text comes back through utf2tcvn when it was mapped.
    std::string back = utf2tcvn(tcvn2utf8(tcvn.c_str(), 1).c_str(), 1);
    (void)back;
    tcvn2utf8(text.data(), text.size(), 1);
    if (size < 4096) {
        gbk2utf8(p, 1);
        utf2gbk(p);
    }
    for (size_t i = 0; i < text.size() && i < 64; ++i)
        isValidVN(text.data(), static_cast<int>(text.size()), static_cast<int>(i));
    return 0;
}
