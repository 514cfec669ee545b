// The captcha title of the text-input dialog: any bytes parse within their length, and the
// letters' layout gives one finite letter per byte of the string after the marker.
#include <cmath>
#include <cstddef>
#include <cstdint>
#include <cstdlib>
#include <cstring>
#include <memory>
#include <string>

#include "ui/base/captcha_title.h"

extern "C" int LLVMFuzzerTestOneInput(const uint8_t *data, size_t size) {
    // The first 8 bytes, when there are that many, choose the layout numbers.
    CaptchaTextLayout layout;
    size_t skip = 0;
    if (size >= 8) {
        int8_t v[8];
        std::memcpy(v, data, 8);
        layout.nFontSize = v[0] * 1000;
        layout.dCharGap = v[1] * 1e300;
        layout.dStartX = v[2];
        layout.nMinChars = v[3];
        layout.nRandomY = v[4] * 0x1000000;
        layout.dA = v[5] / 4.0;
        layout.dB = v[6];
        layout.dC = v[7] / 8.0;
        layout.dClipperHeight = 48;
        skip = 8;
    }
    const size_t n = size - skip;
    std::unique_ptr<char[]> title(new char[n ? n : 1]);
    if (n)
        std::memcpy(title.get(), data + skip, n);
    std::string str;
    if (!ParseCaptchaTitle(title.get(), n, &str))
        return 0;
    if (str.size() > n)
        std::abort();
    const auto letters = LayoutCaptchaLetters(str, layout);
    if (letters.size() != str.size())
        std::abort();
    for (const CaptchaLetter &l : letters)
        if (!std::isfinite(l.x) || !std::isfinite(l.y) || l.nRotation < 0 || l.nRotation > 360 || l.text.empty())
            std::abort();
    return 0;
}
