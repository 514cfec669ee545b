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

} // namespace testsupport
