/*
 * Encodes a sprite in two layouts: one block of head, frame table and frame data, or a head with
 * separate frames. The Add methods collect frames and return the new index; the Build methods read
 * the fields as they stand at the call, so set everything first. Both layouts share BuildHead and
 * BuildFrame.
 */
#include "support/spr_writer.h"

namespace testsupport {
namespace {
// Low byte first: 0x1234 is stored as 0x34, 0x12.
void Put16(std::vector<uint8_t> &v, uint16_t x) {
    v.push_back(uint8_t(x));
    v.push_back(uint8_t(x >> 8));
}
void Put32(std::vector<uint8_t> &v, uint32_t x) {
    for (int i = 0; i < 4; ++i)
        v.push_back(uint8_t(x >> (8 * i)));
}
} // namespace

int SprWriter::AddFrame(uint16_t w, uint16_t h, uint16_t offX, uint16_t offY, std::vector<SprPixel> pixels) {
    SprFrameSpec f;
    f.width = w;
    f.height = h;
    f.offsetX = offX;
    f.offsetY = offY;
    f.pixels = std::move(pixels);
    frames.push_back(std::move(f));
    return int(frames.size()) - 1;
}

int SprWriter::AddFrameRows(uint16_t offX, uint16_t offY, const std::vector<std::vector<SprPixel>> &rows) {
    std::vector<SprPixel> pixels;
    for (const auto &r : rows)
        pixels.insert(pixels.end(), r.begin(), r.end());
    // The first row alone sets the width, so all rows must be equally long; no rows give a 0 x 0
    // frame.
    return AddFrame(rows.empty() ? 0 : uint16_t(rows[0].size()), uint16_t(rows.size()), offX, offY, pixels);
}

int SprWriter::AddRawFrame(std::vector<uint8_t> bytes) {
    SprFrameSpec f;
    f.raw = std::move(bytes);
    frames.push_back(std::move(f));
    return int(frames.size()) - 1;
}

// Each run is a count, an alpha and, unless the alpha is 0, one colour index per pixel. Pixels
// join by alpha alone, and runs may cross row ends: indexes 1, 2, 2 at alpha 255 give 3, 255, 1,
// 2, 2, while four pixels of alpha 0 give just 4, 0.
std::vector<uint8_t> SprWriter::EncodeRuns(const std::vector<SprPixel> &pixels) {
    std::vector<uint8_t> out;
    size_t i = 0;
    while (i < pixels.size()) {
        uint8_t alpha = pixels[i].alpha;
        size_t n = 1;
        // The count must fit one byte, so 300 pixels of equal alpha become runs of 255 and 45.
        while (i + n < pixels.size() && n < 255 && pixels[i + n].alpha == alpha)
            ++n;
        out.push_back(uint8_t(n));
        out.push_back(alpha);
        if (alpha)
            for (size_t k = 0; k < n; ++k)
                out.push_back(pixels[i + k].index);
        i += n;
    }
    return out;
}

std::vector<uint8_t> SprWriter::BuildHead() const {
    std::vector<uint8_t> v = {'S', 'P', 'R', 0};
    Put16(v, width);
    Put16(v, height);
    Put16(v, centerX);
    Put16(v, centerY);
    // The overrides change only the number written, not the frames or the palette that follow.
    Put16(v, framesOverride ? *framesOverride : uint16_t(frames.size()));
    Put16(v, colorsOverride ? *colorsOverride : uint16_t(palette.size()));
    Put16(v, directions);
    Put16(v, interval);
    Put16(v, 0);
    v.push_back(light);
    // Zeros fill the head up to 32 bytes, where the palette starts.
    v.resize(32, 0);
    for (const auto &c : palette)
        v.insert(v.end(), c.begin(), c.end());
    return v;
}

std::vector<uint8_t> SprWriter::BuildFrame(int i) const {
    const SprFrameSpec &f = frames[size_t(i)];
    // Raw bytes replace the whole frame, its size and offset fields included.
    if (f.raw)
        return *f.raw;
    std::vector<uint8_t> v;
    Put16(v, f.width);
    Put16(v, f.height);
    Put16(v, f.offsetX);
    Put16(v, f.offsetY);
    std::vector<uint8_t> runs = EncodeRuns(f.pixels);
    v.insert(v.end(), runs.begin(), runs.end());
    return v;
}

std::vector<uint8_t> SprWriter::BuildDisk() const {
    std::vector<uint8_t> out = BuildHead();
    std::vector<uint8_t> data;
    std::vector<uint8_t> table;
    for (int i = 0; i < int(frames.size()); ++i) {
        std::vector<uint8_t> f = BuildFrame(i);
        // Offsets count from the start of the frame data, not of the block: frames of 10 and 6
        // bytes get the entries 0, 10 and 10, 6.
        uint32_t off = uint32_t(data.size()), len = uint32_t(f.size());
        // An override alters only the table entry. The frame's bytes are still appended in full,
        // so the default offsets of later frames do not move.
        for (const auto &o : tableOverrides)
            if (o.first == i) {
                if (o.second.offset)
                    off = *o.second.offset;
                if (o.second.length)
                    len = *o.second.length;
            }
        Put32(table, off);
        Put32(table, len);
        data.insert(data.end(), f.begin(), f.end());
    }
    out.insert(out.end(), table.begin(), table.end());
    out.insert(out.end(), data.begin(), data.end());
    return out;
}

SprFrameWiseParts SprWriter::BuildFrameWise() const {
    SprFrameWiseParts p;
    p.head = BuildHead();
    for (int i = 0; i < int(frames.size()); ++i)
        p.frames.push_back(BuildFrame(i));
    return p;
}

} // namespace testsupport
