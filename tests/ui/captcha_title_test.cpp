#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "base/random.h"
#include "ui/base/captcha_title.h"

namespace {

// Half of the generator's range: g_Random (n) gives n / 2 rounded down.
int HalfSource() { return 1073741824; }

TEST(CaptchaTitle, ParsesWithinTheLength) {
    std::string s;
    const std::string title = "Mã //CAPTCHA//=AB12";
    EXPECT_TRUE(ParseCaptchaTitle(title.data(), title.size(), &s));
    EXPECT_EQ(s, "AB12");
    EXPECT_FALSE(ParseCaptchaTitle(title.data(), 10, &s)); // the marker is cut
    EXPECT_FALSE(ParseCaptchaTitle("Tăng sinh khí", 15, &s));
    EXPECT_TRUE(ParseCaptchaTitle("//CAPTCHA//=", 12, &s));
    EXPECT_EQ(s, "");
}

TEST(CaptchaTitle, LettersPerByteWithShiftJitterAndColour) {
    g_SetRandSource(&HalfSource);
    CaptchaTextLayout layout;
    layout.nFontSize = 20;
    layout.dCharGap = 4;
    layout.dStartX = 10;
    layout.nMinChars = 6;
    layout.nRandomY = 5;
    layout.dA = 2;
    layout.dB = 3;
    layout.dC = 2;
    layout.dClipperHeight = 40;
    auto letters = LayoutCaptchaLetters("ab1Z", layout);
    ASSERT_EQ(letters.size(), 4u);
    EXPECT_EQ(letters[0].text, "A");
    EXPECT_EQ(letters[1].text, "B");
    EXPECT_EQ(letters[2].text, "1");
    // Shorter than minChars: shift 24 x (6 - 4) / 2 = 24.
    EXPECT_DOUBLE_EQ(letters[0].x, 10 + 24);
    EXPECT_DOUBLE_EQ(letters[3].x, 10 + 3 * 24 + 24);
    // Rotation of 361, jitter of 11 minus 5, each channel of 256.
    EXPECT_EQ(letters[1].nRotation, 180);
    EXPECT_DOUBLE_EQ(letters[1].y, 5 - 5 + 20);
    EXPECT_EQ(letters[1].r, 128);
    EXPECT_EQ(letters[1].b, 128);

    layout.nMinChars = 4;
    letters = LayoutCaptchaLetters("abcd", layout);
    EXPECT_DOUBLE_EQ(letters[0].x, 10 + 3); // b
    // A UTF-8 string gives one letter per byte.
    EXPECT_EQ(LayoutCaptchaLetters("ồ", layout).size(), 3u);
    g_SetRandSource(nullptr);
}

} // namespace
