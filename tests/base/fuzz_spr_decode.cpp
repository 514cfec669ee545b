// Sprite frame decoders over arbitrary frame bytes: the frame header's size decides
// the output, which is allocated to exactly that size, so any write past it shows.
#include <cstddef>
#include <cstdint>
#include <cstring>
#include <vector>

#include "base/get_ini_data.h"

extern "C" int LLVMFuzzerTestOneInput(const uint8_t *data, size_t size) {
    static const KPAL24 kPalette[4] = {{255, 0, 0}, {0, 255, 0}, {0, 0, 255}, {9, 9, 9}};
    if (size < 1)
        return 0;
    int nColors = data[0] % 5;
    bool bLight = data[0] & 8;
    const uint8_t *frame = data + 1;
    size_t len = size - 1;
    size_t pixels = 0;
    if (len >= sizeof(SPRFRAME)) {
        SPRFRAME f;
        std::memcpy(&f, frame, sizeof f);
        pixels = size_t(f.Width) * f.Height;
    }
    // Keep the work small: a cap below the real one still exercises the refusal.
    const size_t cap = 1 << 16;
    std::vector<unsigned char> out(pixels <= cap ? pixels * 4 : 4);
    bool ok =
        SprDecodeFrameRGBA(frame, len, kPalette, nColors, bLight, data[0] & 16, out.data(), pixels <= cap ? pixels : 0);
    if (ok && pixels == 0)
        __builtin_trap();
    SprDecodeFrameBGRA(frame, len, kPalette, nColors, out.data(), pixels <= cap ? pixels : 0);
    if (len > sizeof(SPRFRAME) && pixels <= cap)
        decodeImageA(frame + sizeof(SPRFRAME), len - sizeof(SPRFRAME), out.data(), pixels, kPalette, nColors);
    if (pixels > 0 && pixels <= 4096) {
        SPRFRAME f;
        std::memcpy(&f, frame, sizeof f);
        clipImageEclipse(out.data(), f.Width, f.Height, f.Width * 4);
    }
    std::vector<unsigned char> canvas(16 * 12 * 4, 0);
    drawImageToCanvas(frame, len, kPalette, nColors, canvas.data(), 16, 12, int(data[0] % 7) - 3, -int(data[0] % 3));
    return 0;
}
