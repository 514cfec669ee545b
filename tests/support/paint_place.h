#pragma once

#include <array>
#include <cstdint>
#include <string>
#include <utility>
#include <vector>

#include "support/map_writer.h"
#include "support/region_writer.h"
#include "support/spr_writer.h"

namespace testsupport {

// The 5 x 3 paint place "maps\paint": every region has a tile (cell 0, 0), a 10 x 10 cover at its
// origin, a point leaf and three above-head objects (animated, plain, four-corner); region (2, 1)
// has nQuads further four-corner ones and nExtraPoints further point leaves.
struct PaintPlaceSpec {
    int nQuads = 0;
    int nExtraPoints = 0;
};
constexpr const char *kPaintMapFolder = "maps\\paint";

// The above-head object i of a kind ("anim", "plain", "quad") of region (rx, ry).
BuildinRecord PaintPlaceAbove(int rx, int ry, const char *kind, int i);
// The region files under root; false when one cannot be written.
bool WritePaintMap(const std::string &root, const PaintPlaceSpec &spec);

// The colours the place's sprites are drawn in.
constexpr std::array<uint8_t, 3> kPaintTileRgb = {200, 120, 40};
constexpr std::array<uint8_t, 3> kPaintCoverRgb = {40, 90, 210};
constexpr std::array<uint8_t, 3> kPaintPointRgb = {90, 200, 80};
constexpr std::array<uint8_t, 3> kPaintAboveRgb = {220, 210, 60};
// Every sprite the place names, as solid frames: the 32 x 32 tile, the 10 x 10 cover, 24 x 40
// point leaves and 16 x 16 above-head objects, each one frame on a canvas of its size.
std::vector<std::pair<std::string, SprWriter>> PaintPlaceSprites(const PaintPlaceSpec &spec);

} // namespace testsupport
