#pragma once

#include <string>
#include <vector>

#include "tools/mkworld/canvas.h"

namespace mkworld {

// The actions of an ordinary character type, in the order of the NPC action table: the row of
// an action is the client's action number.
struct FigureAction {
    const char *name;  // the column of the ordinary resource tables
    const char *file;  // the sprite's file suffix
    int framesPerDir;
    int interval;      // world frames of one cycle
};
const std::vector<FigureAction> &FigureActions();

// Eight directions as the client counts them: 0 faces down the screen, then clockwise
// (2 left, 4 up, 6 right).
constexpr int kFigureDirs = 8;

enum class FigureBody { Person, Beast };

struct FigureLook {
    FigureBody body = FigureBody::Person;
    Rgb clothes{128, 128, 128};
    Rgb hat{0, 0, 0};
    bool bHat = false;
};

// Every frame of one action, direction after direction; a person is about 92 pixels tall, which
// the world's default zoom shows at about a tenth of a 720-pixel screen.
std::vector<Canvas> FigureFrames(const FigureLook &look, const FigureAction &action);
// The shadow under the figure for the same frames.
std::vector<Canvas> ShadowFrames(const FigureLook &look, const FigureAction &action);
// The canvas every figure frame is handed out on and the feet's point in it.
constexpr int kFigureW = 125, kFigureH = 125, kFeetX = 62, kFeetY = 117;

} // namespace mkworld
