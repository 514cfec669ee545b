#pragma once

// Encoders of the region file sections the scene place reads (obstacles, traps, ground,
// built-in scenery), the separate per-section files and the obstacle cache picture. Every
// count and size can be set wrongly to build broken input.

#include <cstdint>
#include <string>
#include <vector>

namespace testsupport {

using Bytes = std::vector<unsigned char>;

void PutU16(Bytes &b, size_t at, uint16_t v);
void PutU32(Bytes &b, size_t at, uint32_t v);
void AppendU16(Bytes &b, uint16_t v);
void AppendU32(Bytes &b, uint32_t v);

// Section 0: 16 columns x 32 rows of u32, written column-major. cells[c][r].
struct ObstacleCells {
    uint32_t cells[16][32] = {};
};
Bytes ObstacleSection(const ObstacleCells &cells);

// Section 1: a 12-byte header (count, by default the number of records) and 8-byte records.
struct TrapRecord {
    uint8_t x = 0, y = 0, n = 0;
    uint32_t value = 0;
};
Bytes TrapSection(const std::vector<TrapRecord> &records, int64_t countOverride = -1);

// Section 4. A tile's name is written with its declared length (nameLength, or the name's
// length when negative), cut or padded with 'x' to fit.
struct TileRecord {
    uint16_t cx = 0, cy = 0, frame = 0;
    std::string name = "tile.spr";
    int nameLength = -1;
};
struct CoverRecord {
    int32_t x = 0, y = 0;
    std::string name = "cover.spr"; // up to 128 bytes, no terminator when 128
    uint16_t w = 0, h = 0, frame = 0;
    uint8_t owner = 0, layer = 0;
    int16_t order = 0;
};
Bytes CoverBytes(const CoverRecord &c); // 146 bytes
struct GroundSectionSpec {
    std::vector<TileRecord> tiles;
    std::vector<CoverRecord> covers;                           // written in the order given
    int64_t tileCount = -1, coverCount = -1, coverOffset = -1; // -1: the true value
    Bytes extraCoverBytes;                                     // appended after the cover records
};
Bytes GroundSection(const GroundSectionSpec &spec);

// Section 5: the 16-byte header, 228-byte objects and 28-byte lights.
struct BuildinRecord {
    uint32_t flags = 0;
    int32_t corners[4][3] = {};
    int16_t w = 0, h = 0;
    std::string name = "obj.spr"; // up to 128 bytes
    uint16_t animation = 0;
    int32_t posX = 0, posY = 0;
    uint32_t posZ = 0;
    int32_t endX = 0;
    uint32_t endY = 0;
    float slope = 0, intercept = 0;
};
Bytes BuildinBytes(const BuildinRecord &o); // 228 bytes
struct BuildinSectionSpec {
    std::vector<BuildinRecord> objects;
    int lights = 0;
    int64_t count = -1; // -1: the number of objects
    uint16_t branch = 0, line = 0, point = 0, above = 0;
    int64_t lightCount = -1; // -1: lights
};
Bytes BuildinSection(const BuildinSectionSpec &spec);
// One built-in light: position, colour, radius, breathing cycle (frames) and depth (256ths).
struct BuildinLightRecord {
    int32_t x = 0, y = 0, z = 0;
    uint32_t colour = 0xFFFFFFFFu;
    int32_t radius = 256;
    int32_t cycle = 0;
    int32_t depth = 0;
};
Bytes BuildinLightBytes(const BuildinLightRecord &l); // 28 bytes

// The separate files "Ground.dat", "BuildinObj.Dat", "OBSTACLE.DAT" and "Trap.dat" of a region
// under mapFolder ("maps\test"); suffix is one of those names.
std::string RegionSeparatePath(const std::string &mapFolder, int rx, int ry, const std::string &suffix);
bool WriteRegionSeparate(const std::string &root, const std::string &mapFolder, int rx, int ry,
                         const std::string &suffix, const Bytes &bytes);

// The obstacle cache picture: a 16-byte file header ("BM", origin region x at 8 and y at 10), the
// 40-byte information header at 16, the palette at 56 and one index per cell, top row first.
struct CacheBmpSpec {
    std::string signature = "BM";
    uint16_t originX = 0, originY = 0;
    int32_t width = 0, height = 0;
    uint16_t bitsPerPixel = 8;
    uint32_t coloursUsed = 0;
    std::vector<uint32_t> palette; // entries as 0x00RRGGBB; padded with zeros to the colour count
    int paletteEntries = -1;       // entries written; -1: coloursUsed (256 when 0)
    Bytes indexes;                 // written as given
    int64_t cutAt = -1;            // cut the file to this many bytes
};
Bytes CacheBmp(const CacheBmpSpec &spec);

} // namespace testsupport
