#pragma once

// Fixtures of the login and role selection scenes: their layout files and the sections of the
// common panels file, and their sprites and pictures. Positions suit a 1280 x 720 design.

#include <array>
#include <cstdint>
#include <string>

#include "support/layout_kit.h"
#include "support/sprite_pak.h"

namespace testsupport {

const LayoutTable &LoginLayouts();

// Design positions the layouts above give (engine coordinates, y up).
struct LoginPoints {
    static constexpr float kAccountX = 640, kAccountY = 420;
    static constexpr float kPasswordX = 640, kPasswordY = 360;
    static constexpr float kLoginX = 400, kCancelX = 640, kRememberX = 880, kButtonsY = 150;
    static constexpr float kServerX = 640, kServerY = 600;
    // The notice's back button, for the background of 400 x 200 at the layout's place.
    static constexpr float kNoticeBackX = 640, kNoticeBackY = 210;
};

// The colours of the selection tabs and of each figure (series 0..4, sex 0 / 1).
constexpr std::array<uint8_t, 3> kSelectedTabColour{220, 30, 30};
constexpr std::array<uint8_t, 3> kTabColour{30, 30, 220};
std::array<uint8_t, 3> FigureColour(int series, int sex, int action, int frame);

// The pak path of a readable sprite path: GBK, ASCII letters lower-cased.
std::string PakSprPath(const std::string &utf8);

struct LoginArtOptions {
    bool noticeBackground = true;
    bool selectButtons = true;
};
// Sprites into the pak (call before Open) and pictures into its folder.
bool AddLoginArt(SpritePak &pak, const LoginArtOptions &options = {});

} // namespace testsupport
