/*
 * Builds a captcha picture file in memory for tests: one generated PNG per picture number, each
 * placed at the offset that KCaptchaPictures lists for it.
 */
#include "support/gamedata_writer.h"

#include <algorithm>
#include <cstring>

#include "ui/base/captcha.h"

namespace testsupport {

Picture GamedataPicture(int k, int w, int h) {
    Picture p;
    p.width = w, p.height = h;
    p.rgba.resize(static_cast<size_t>(w) * h * 4);
    // Bands of 8 x 8 cells whose colours depend on k and the cell, so each region differs.
    for (int y = 0; y < h; ++y)
        for (int x = 0; x < w; ++x) {
            unsigned char *px = &p.rgba[(static_cast<size_t>(y) * w + x) * 4];
            // Values outside 0 to 255 wrap in the casts. For k = 2 at pixel (9, 0), red is 18 + 16
            // = 34, green 241 and blue 14.
            px[0] = static_cast<unsigned char>(k * 9 + (x / 8) * 16);
            px[1] = static_cast<unsigned char>(255 - k * 7 + (y / 8) * 24);
            px[2] = static_cast<unsigned char>((x / 8 + y / 8) * 12 + k);
            px[3] = 255;
        }
    return p;
}

std::vector<unsigned char> BuildGamedata(int w, int h, size_t nLength) {
    const int32_t *off = KCaptchaPictures::kFileOffset;
    std::vector<unsigned char> out(static_cast<size_t>(off[KCaptchaPictures::PICTURE_COUNT + 1]), 0);
    for (int k = 1; k <= KCaptchaPictures::PICTURE_COUNT; ++k) {
        std::vector<unsigned char> png = EncodePng(GamedataPicture(k, w, h));
        const size_t room = static_cast<size_t>(off[k + 1] - off[k]);
        // A PNG too big for its slot would run into the next one, so the whole build gives an
        // empty vector instead.
        if (png.size() > room)
            return {};
        std::memcpy(out.data() + off[k], png.data(), png.size());
    }
    // nLength can only shorten the file; a larger value leaves it at full size.
    if (nLength < out.size())
        out.resize(nLength);
    return out;
}

} // namespace testsupport
