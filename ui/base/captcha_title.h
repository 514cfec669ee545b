#pragma once

#include <cstddef>
#include <cstdint>
#include <string>
#include <vector>

// The timed captcha of the text-input dialog: a title holding the marker carries the string to
// show after it. Titles come from server messages: every reader here is bounded by the length.
constexpr const char *kCaptchaMarker = "//CAPTCHA//=";

// True when the title's first nLen bytes hold the marker; *pString gets the bytes after it.
bool ParseCaptchaTitle(const char *pTitle, size_t nLen, std::string *pString);

// Layout numbers of the letters ("GetString.Captcha.Text" and "KuiGetString.Generated.A").
struct CaptchaTextLayout {
    int nFontSize = 0;
    double dCharGap = 0;
    double dStartX = 0;
    int nMinChars = 0;
    int nRandomY = 0;
    double dA = 0, dB = 0, dC = 0;
    double dClipperHeight = 0;
};

struct CaptchaLetter {
    std::string text; // the byte, upper-cased when an ASCII letter, through tcvn2utf8
    double x = 0, y = 0;
    int nRotation = 0;
    uint8_t r = 0, g = 0, b = 0;
};

// One letter per byte of the string, drawing from g_Random per letter: the rotation, the
// vertical jitter, then red, green and blue. Every position is finite.
std::vector<CaptchaLetter> LayoutCaptchaLetters(const std::string &str, const CaptchaTextLayout &layout);
