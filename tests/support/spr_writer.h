#pragma once

#include <array>
#include <cstdint>
#include <optional>
#include <vector>

// Sprite fixtures (".spr"), for the disk layout or for frame-wise pak entries.
//
//   testsupport::SprWriter w;
//   w.width = 4; w.height = 2; w.palette = {{255, 0, 0}, {0, 0, 255}};
//   w.AddFrame(2, 1, 0, 0, {{1, 255}, {0, 0}});   // (palette index, alpha) per pixel
//   std::vector<uint8_t> file = w.BuildDisk();
//
// Pixels are given row after row; alpha 0 is transparent and writes no index byte.
// Runs hold 1..255 pixels and may continue onto the next row. AddRawFrame stores
// a frame's bytes exactly as given (damaged frames); the table overrides bend the
// frame table of the disk layout.
namespace testsupport {

struct SprPixel {
    uint8_t index;
    uint8_t alpha;
};

struct SprFrameSpec {
    uint16_t width = 0, height = 0, offsetX = 0, offsetY = 0;
    std::vector<SprPixel> pixels;            // width x height, row after row
    std::optional<std::vector<uint8_t>> raw; // the whole frame (8-byte header included) as is
};

// What a frame-wise pak entry needs: the 32-byte header with the palette, and each
// frame's bytes (frame header and runs).
struct SprFrameWiseParts {
    std::vector<uint8_t> head;
    std::vector<std::vector<uint8_t>> frames;
};

class SprWriter {
public:
    uint16_t width = 16, height = 16, centerX = 0, centerY = 0;
    uint16_t directions = 1, interval = 100;
    uint8_t light = 0;
    std::vector<std::array<uint8_t, 3>> palette;
    std::optional<uint16_t> colorsOverride; // the header's colour count instead of palette.size()
    std::optional<uint16_t> framesOverride; // the header's frame count instead of the frames added
    std::vector<SprFrameSpec> frames;

    // Frame table overrides of BuildDisk, by frame number.
    struct TableOverride {
        std::optional<uint32_t> offset, length;
    };
    std::vector<std::pair<int, TableOverride>> tableOverrides;

    int AddFrame(uint16_t w, uint16_t h, uint16_t offX, uint16_t offY, std::vector<SprPixel> pixels);
    // The same from rows of equal length: width = row length, height = row count.
    int AddFrameRows(uint16_t offX, uint16_t offY, const std::vector<std::vector<SprPixel>> &rows);
    int AddRawFrame(std::vector<uint8_t> bytes);

    // The 32-byte header and the palette.
    std::vector<uint8_t> BuildHead() const;
    // The bytes of one frame: its 8-byte header and runs (or the raw bytes).
    std::vector<uint8_t> BuildFrame(int i) const;
    // Disk layout: header, palette, frame table {offset, length}, frames.
    std::vector<uint8_t> BuildDisk() const;
    SprFrameWiseParts BuildFrameWise() const;

    // Runs over row-major pixels.
    static std::vector<uint8_t> EncodeRuns(const std::vector<SprPixel> &pixels);
};

} // namespace testsupport
