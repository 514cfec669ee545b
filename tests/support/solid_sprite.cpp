/*
 * Builds a sprite in which each frame adds one palette colour and is a rectangle filled with that
 * colour's index.
 */
#include "support/solid_sprite.h"

namespace testsupport {

SprWriter SolidFrameSprite(uint16_t canvasW, uint16_t canvasH, uint16_t centerX, uint16_t centerY,
                           const std::vector<SolidFrame> &frames) {
    SprWriter w;
    w.width = canvasW;
    w.height = canvasH;
    w.centerX = centerX;
    w.centerY = centerY;
    for (size_t i = 0; i < frames.size(); ++i) {
        const SolidFrame &f = frames[i];
        w.palette.push_back(f.rgb);
        // The index is one byte, so frames keep distinct colour indexes only up to 256 of them.
        const SprPixel px{static_cast<uint8_t>(i), 255};
        w.AddFrameRows(f.offsetX, f.offsetY,
                       std::vector<std::vector<SprPixel>>(f.height, std::vector<SprPixel>(f.width, px)));
    }
    return w;
}

} // namespace testsupport
