/*
 * Finds the captcha string inside a dialog title and turns such a string into placed, rotated and
 * coloured letters. The two functions share no state: the caller passes the parsed string on with
 * the layout numbers.
 */
#include "ui/base/captcha_title.h"

#include <cmath>
#include <cstring>

#include "base/code_page.h"
#include "base/random.h"
#include "ui/base/layout.h"

// The first marker counts, and a later one stays part of the string. On false *pString is
// unchanged; a null pString only asks whether the marker is there.
bool ParseCaptchaTitle(const char *pTitle, size_t nLen, std::string *pString) {
    if (!pTitle)
        return false;
    const size_t m = std::strlen(kCaptchaMarker);
    // Written as a sum because nLen - m would wrap round for a title shorter than the marker.
    for (size_t i = 0; i + m <= nLen; ++i) {
        if (std::memcmp(pTitle + i, kCaptchaMarker, m) == 0) {
            if (pString)
                pString->assign(pTitle + i + m, nLen - i - m);
            return true;
        }
    }
    return false;
}

namespace {

double Finite(double d) { return std::isfinite(d) ? d : 0.0; }

} // namespace

std::vector<CaptchaLetter> LayoutCaptchaLetters(const std::string &str, const CaptchaTextLayout &layout) {
    std::vector<CaptchaLetter> out;
    out.reserve(str.size());
    const double step = Finite(static_cast<double>(layout.nFontSize) + layout.dCharGap);
    const int length = static_cast<int>(str.size() > 0x7fffffff ? 0x7fffffff : str.size());
    // Short strings are moved right by a share of the missing width: step 20, 4 letters of 6 and
    // dA = 2 give 20 * 2 / 2 = 20.
    const double shift = length < layout.nMinChars
                             ? Finite(KuiLayout::Div(step * (static_cast<double>(layout.nMinChars) - length), layout.dA))
                             : Finite(layout.dB);
    // The jitter spans -randomY..randomY; a negative or huge range draws nothing.
    const int64_t span = 2 * static_cast<int64_t>(layout.nRandomY) + 1;
    // nRandomY = 5 gives a span of 11: draws 0..10, less 5.
    const bool bJitter = span > 0 && span <= 0xffffffffll;
    const double baseY = Finite(KuiLayout::Div(layout.dClipperHeight, layout.dC));
    for (size_t i = 0; i < str.size(); ++i) {
        CaptchaLetter l;
        char c = str[i];
        if (c >= 'a' && c <= 'z')
            c = static_cast<char>(c - 'a' + 'A');
        l.text = tcvn2utf8(&c, 1, 1);
        l.nRotation = static_cast<int>(g_Random(361));
        l.x = Finite(layout.dStartX + static_cast<double>(i) * step + shift);
        const double jitter = bJitter ? static_cast<double>(g_Random(static_cast<uint32_t>(span))) - layout.nRandomY : 0;
        l.y = Finite(jitter + baseY);
        l.r = static_cast<uint8_t>(g_Random(256));
        l.g = static_cast<uint8_t>(g_Random(256));
        l.b = static_cast<uint8_t>(g_Random(256));
        out.push_back(std::move(l));
    }
    return out;
}
