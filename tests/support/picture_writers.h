#pragma once

#include <vector>

namespace testsupport {

// RGBA8 pixels, top row first.
struct Picture {
    int width = 0, height = 0;
    std::vector<unsigned char> rgba;
};

enum class PngKind { Rgba, Rgb, Grey, GreyAlpha, Palette, Rgba16, Interlaced };

// PNG bytes of the picture in the given colour type (grey and palette kinds take the red channel).
std::vector<unsigned char> EncodePng(const Picture &pic, PngKind kind = PngKind::Rgba);
// JPEG bytes (quality 100, no chroma subsampling); grey takes the red channel.
std::vector<unsigned char> EncodeJpeg(const Picture &pic, bool grey = false, bool cmyk = false);
// A picture of w x h distinct colours.
Picture MakeTestPicture(int w, int h);
// A picture of w x h distinct opaque colours inside a transparent margin (the trimmed rectangle
// at left, top, of tw x th).
Picture MakeTrimmablePicture(int w, int h, int left, int top, int tw, int th);
// The rectangle of a picture at x, y (from the top left), w x h; it must lie inside.
Picture CropPicture(const Picture &pic, int x, int y, int w, int h);
// Turned a quarter clockwise, as a rotated atlas frame keeps its picture: the top row becomes the
// right column.
Picture RotateClockwise(const Picture &pic);

} // namespace testsupport
