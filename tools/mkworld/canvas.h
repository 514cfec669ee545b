#pragma once

#include <array>
#include <cstdint>
#include <string>
#include <vector>

#include "support/picture_writers.h"
#include "support/spr_writer.h"

namespace mkworld {

using Rgb = std::array<uint8_t, 3>;

// An RGBA picture the sample world's art is painted on: boxes, frames, ellipses and captions,
// then handed out as a PNG picture or as one frame of a sprite.
class Canvas {
public:
    Canvas(int w, int h);
    int width() const { return m_pic.width; }
    int height() const { return m_pic.height; }
    const testsupport::Picture &picture() const { return m_pic; }

    // Rectangles from the top left; parts outside are clipped.
    void Fill(int x, int y, int w, int h, Rgb c, uint8_t alpha = 255);
    // A border of thickness t inside the rectangle.
    void Frame(int x, int y, int w, int h, int t, Rgb c);
    void Ellipse(int cx, int cy, int rx, int ry, Rgb c, uint8_t alpha = 255);
    // UTF-8 text in the sample world's font, centred in the rectangle (left-aligned when left is
    // set); false when the font cannot be read.
    bool Text(const std::string &utf8, int x, int y, int w, int h, int pixelSize, Rgb c, bool left = false);
    // The width in pixels the text takes at that size.
    static int TextWidth(const std::string &utf8, int pixelSize);

private:
    void Blend(int x, int y, Rgb c, int alpha);
    testsupport::Picture m_pic;
};

// A sprite of the canvases as its frames, on a palette of at most 256 colours made from their
// pixels (colours are coarsened until they fit), each pixel keeping its alpha.
testsupport::SprWriter CanvasSprite(const std::vector<Canvas> &frames, uint16_t centerX, uint16_t centerY,
                                    uint16_t directions = 1, uint16_t interval = 1);

// The font file the client falls back to, used for every caption.
const char *CaptionFont();

} // namespace mkworld
