/*
 * Builds region sections, per-section files and the obstacle cache picture as byte vectors,
 * numbers low byte first. The Put functions overwrite bytes in place and need a buffer that is
 * already long enough, while the Append functions grow it. Fixed-size records start as zeroed
 * buffers, so bytes between the fields stay zero. Sections join such records behind a header whose
 * counts can be overridden without changing the records that follow.
 */
#include "support/region_writer.h"

#include <cstdio>
#include <cstring>

#include "support/map_writer.h"

namespace testsupport {

void PutU16(Bytes &b, size_t at, uint16_t v) {
    b[at] = static_cast<unsigned char>(v);
    b[at + 1] = static_cast<unsigned char>(v >> 8);
}

void PutU32(Bytes &b, size_t at, uint32_t v) {
    for (int i = 0; i < 4; ++i)
        b[at + i] = static_cast<unsigned char>(v >> (8 * i));
}

void AppendU16(Bytes &b, uint16_t v) {
    b.resize(b.size() + 2);
    PutU16(b, b.size() - 2, v);
}

void AppendU32(Bytes &b, uint32_t v) {
    b.resize(b.size() + 4);
    PutU32(b, b.size() - 4, v);
}

namespace {

// A longer name is cut at the field size and then has no terminator; a shorter one is followed by
// the zeros already in the buffer.
void PutName(Bytes &b, size_t at, const std::string &name, size_t field) {
    memcpy(b.data() + at, name.data(), name.size() < field ? name.size() : field);
}

void PutFloat(Bytes &b, size_t at, float f) {
    // Going through the integer bits gives floats the same byte order as the other fields: 1.0f
    // becomes 00 00 80 3F.
    uint32_t u;
    memcpy(&u, &f, 4);
    PutU32(b, at, u);
}

} // namespace

Bytes ObstacleSection(const ObstacleCells &cells) {
    Bytes b;
    // The column is the outer loop, so cells[1][0] lands at byte 128, after the 32 rows of column
    // 0; the section is 2048 bytes.
    for (int c = 0; c < 16; ++c)
        for (int r = 0; r < 32; ++r)
            AppendU32(b, cells.cells[c][r]);
    return b;
}

Bytes TrapSection(const std::vector<TrapRecord> &records, int64_t countOverride) {
    Bytes b(12, 0);
    // An override of 0 or more replaces only this number; the records below are written in full
    // either way.
    PutU32(b, 0, static_cast<uint32_t>(countOverride >= 0 ? countOverride : static_cast<int64_t>(records.size())));
    for (const TrapRecord &t : records) {
        b.push_back(t.x);
        b.push_back(t.y);
        b.push_back(t.n);
        b.push_back(0);
        AppendU32(b, t.value);
    }
    return b;
}

Bytes CoverBytes(const CoverRecord &c) {
    Bytes b(146, 0);
    PutU32(b, 0, static_cast<uint32_t>(c.x));
    PutU32(b, 4, static_cast<uint32_t>(c.y));
    PutName(b, 8, c.name, 128);
    PutU16(b, 136, c.w);
    PutU16(b, 138, c.h);
    PutU16(b, 140, c.frame);
    b[142] = c.owner;
    b[143] = c.layer;
    PutU16(b, 144, static_cast<uint16_t>(c.order));
    return b;
}

Bytes GroundSection(const GroundSectionSpec &spec) {
    Bytes tiles;
    for (const TileRecord &t : spec.tiles) {
        // With the name "tile.spr", a nameLength of 4 writes "tile" and one of 10 writes
        // "tile.sprxx", so the declared length and the bytes agree.
        const size_t len = t.nameLength >= 0 ? static_cast<size_t>(t.nameLength) : t.name.size();
        AppendU16(tiles, t.cx);
        AppendU16(tiles, t.cy);
        AppendU16(tiles, t.frame);
        AppendU16(tiles, static_cast<uint16_t>(len));
        std::string name = t.name;
        name.resize(len, 'x');
        tiles.insert(tiles.end(), name.begin(), name.end());
    }
    Bytes b(12, 0);
    PutU32(b, 0, static_cast<uint32_t>(spec.tileCount >= 0 ? spec.tileCount : static_cast<int64_t>(spec.tiles.size())));
    PutU32(b, 4,
           static_cast<uint32_t>(spec.coverCount >= 0 ? spec.coverCount : static_cast<int64_t>(spec.covers.size())));
    // The true offset is the 12-byte header plus the tiles: one tile named "tile.spr" takes 8 + 8
    // bytes, which gives 28. An override changes the field only, and the covers still follow the
    // tiles directly.
    PutU32(b, 8,
           static_cast<uint32_t>(spec.coverOffset >= 0 ? spec.coverOffset : 12 + static_cast<int64_t>(tiles.size())));
    b.insert(b.end(), tiles.begin(), tiles.end());
    for (const CoverRecord &c : spec.covers) {
        Bytes one = CoverBytes(c);
        b.insert(b.end(), one.begin(), one.end());
    }
    b.insert(b.end(), spec.extraCoverBytes.begin(), spec.extraCoverBytes.end());
    return b;
}

Bytes BuildinBytes(const BuildinRecord &o) {
    Bytes b(228, 0);
    PutU32(b, 0, o.flags);
    // Each corner takes 12 bytes from offset 4, so the last value of corner 3 is at 48 and ends
    // where the width begins, at 52.
    for (int k = 0; k < 4; ++k)
        for (int i = 0; i < 3; ++i)
            PutU32(b, 4 + 12 * k + 4 * i, static_cast<uint32_t>(o.corners[k][i]));
    PutU16(b, 52, static_cast<uint16_t>(o.w));
    PutU16(b, 54, static_cast<uint16_t>(o.h));
    PutName(b, 56, o.name, 128);
    PutU16(b, 192, o.animation);
    PutU32(b, 196, static_cast<uint32_t>(o.posX));
    PutU32(b, 200, static_cast<uint32_t>(o.posY));
    PutU32(b, 204, o.posZ);
    PutU32(b, 208, static_cast<uint32_t>(o.endX));
    PutU32(b, 212, o.endY);
    PutFloat(b, 220, o.slope);
    PutFloat(b, 224, o.intercept);
    return b;
}

Bytes BuildinSection(const BuildinSectionSpec &spec) {
    Bytes b(16, 0);
    PutU32(b, 0, static_cast<uint32_t>(spec.count >= 0 ? spec.count : static_cast<int64_t>(spec.objects.size())));
    PutU16(b, 4, spec.branch);
    PutU16(b, 6, spec.line);
    PutU16(b, 8, spec.point);
    PutU16(b, 10, spec.above);
    // Only the header follows lightCount; the number of light records written below is still
    // spec.lights.
    PutU16(b, 14, static_cast<uint16_t>(spec.lightCount >= 0 ? spec.lightCount : spec.lights));
    for (const BuildinRecord &o : spec.objects) {
        Bytes one = BuildinBytes(o);
        b.insert(b.end(), one.begin(), one.end());
    }
    // Byte k of light i is i + k, so light 0 starts 0, 1, 2 and light 1 starts 1, 2, 3, which
    // tells neighbours apart.
    for (int i = 0; i < spec.lights; ++i)
        for (int k = 0; k < 28; ++k)
            b.push_back(static_cast<unsigned char>(i + k));
    return b;
}

Bytes BuildinLightBytes(const BuildinLightRecord &l) {
    Bytes b(28, 0);
    const uint32_t v[7] = {
        static_cast<uint32_t>(l.x),      static_cast<uint32_t>(l.y),     static_cast<uint32_t>(l.z),    l.colour,
        static_cast<uint32_t>(l.radius), static_cast<uint32_t>(l.cycle), static_cast<uint32_t>(l.depth)};
    for (int i = 0; i < 7; ++i)
        PutU32(b, static_cast<size_t>(4 * i), v[i]);
    return b;
}

std::string RegionSeparatePath(const std::string &mapFolder, int rx, int ry, const std::string &suffix) {
    char tail[64];
    // The folder is named by y and the file by x: rx 5, ry 12 and "Trap.dat" under maps\test give
    // \maps\test\v_012\005_Trap.dat.
    std::snprintf(tail, sizeof(tail), "\\v_%03d\\%03d_", ry, rx);
    return "\\" + mapFolder + tail + suffix;
}

bool WriteRegionSeparate(const std::string &root, const std::string &mapFolder, int rx, int ry,
                         const std::string &suffix, const Bytes &bytes) {
    return WriteLogical(root, RegionSeparatePath(mapFolder, rx, ry, suffix), bytes);
}

Bytes CacheBmp(const CacheBmpSpec &spec) {
    Bytes b(56, 0);
    // At most two characters are used; a shorter signature leaves zero bytes.
    for (size_t i = 0; i < spec.signature.size() && i < 2; ++i)
        b[i] = static_cast<unsigned char>(spec.signature[i]);
    PutU16(b, 8, spec.originX);
    PutU16(b, 10, spec.originY);
    PutU32(b, 16, 40);
    PutU32(b, 20, static_cast<uint32_t>(spec.width));
    PutU32(b, 24, static_cast<uint32_t>(spec.height));
    PutU16(b, 28, 1);
    PutU16(b, 30, spec.bitsPerPixel);
    PutU32(b, 48, spec.coloursUsed);
    // An explicit paletteEntries may disagree with coloursUsed in the header, which moves the
    // indexes to a place the header does not imply.
    const int entries =
        spec.paletteEntries >= 0 ? spec.paletteEntries : (spec.coloursUsed ? static_cast<int>(spec.coloursUsed) : 256);
    for (int i = 0; i < entries; ++i) {
        const uint32_t rgb = static_cast<size_t>(i) < spec.palette.size() ? spec.palette[i] : 0;
        // The low byte goes first, so 0x00RRGGBB is stored as blue, green, red and a zero.
        b.push_back(static_cast<unsigned char>(rgb));
        b.push_back(static_cast<unsigned char>(rgb >> 8));
        b.push_back(static_cast<unsigned char>(rgb >> 16));
        b.push_back(0);
    }
    b.insert(b.end(), spec.indexes.begin(), spec.indexes.end());
    // Cutting only shortens: a value at or past the end leaves the picture whole.
    if (spec.cutAt >= 0 && static_cast<size_t>(spec.cutAt) < b.size())
        b.resize(static_cast<size_t>(spec.cutAt));
    return b;
}

} // namespace testsupport
