#pragma once

// The main scene's layout sections that the map drawing reads: tile 512, wide base 1024 centred
// at 0.5, every anchor (0, 0) and every container at 0 (map sprites are drawn with their own
// transform only, so their parents must sit at the origin). Header-only.

#include <vector>

#include "support/ini_writer.h"

namespace testsupport {

constexpr int kMiniMapPicYOffset = 140;
// Label offsets of the box marker (4413: x, minus y) and of the text marker (4428: x, y).
constexpr int kBoxLabelN0 = 6, kBoxLabelN1 = 2, kTextLabelN0 = 1, kTextLabelN1 = 3;

inline std::vector<IniSection> MapDrawLayoutSections() {
    std::vector<IniSection> s = {
        {"MapRegion_Tile", {{"Size", "512"}, {"HalfSize", "256"}}},
        {"WidePrimitive", {{"BaseWidth", "1024"}, {"CenterFactor", "0.5"}}},
        {"MapRender_PicMap", {{"PositionYOffset", std::to_string(kMiniMapPicYOffset)}}},
        {"GameWorld.AutoLayout.PositionExpr.4502.0", {{"N0", "0"}, {"N1", "0"}}},
        {"GameWorld.AutoLayout.PositionExpr.4413.0",
         {{"N0", std::to_string(kBoxLabelN0)}, {"N1", std::to_string(kBoxLabelN1)}}},
        {"GameWorld.AutoLayout.PositionExpr.4428.0",
         {{"N0", std::to_string(kTextLabelN0)}, {"N1", std::to_string(kTextLabelN1)}}},
    };
    for (const char *n : {"4501.0", "4564.0", "6645.0", "6655.0", "6424.0"})
        s.push_back({std::string("GameWorld.AutoLayout.Anchor.") + n, {{"AnchorPoint", "0,0"}}});
    return s;
}

} // namespace testsupport
