#pragma once

#include <array>
#include <cstdint>
#include <vector>

#include "support/spr_writer.h"

namespace testsupport {

// One frame of a solid sprite: its palette colour, picture size and offset within the canvas.
struct SolidFrame {
    std::array<uint8_t, 3> rgb;
    uint16_t width = 1, height = 1;
    uint16_t offsetX = 0, offsetY = 0;
};

// A sprite whose every frame is one opaque colour (palette entry i for frame i), on a canvas of
// the given size and reference point, so that a placed frame is found on screen by its colour.
SprWriter SolidFrameSprite(uint16_t canvasW, uint16_t canvasH, uint16_t centerX, uint16_t centerY,
                           const std::vector<SolidFrame> &frames);

} // namespace testsupport
