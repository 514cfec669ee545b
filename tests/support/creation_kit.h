#pragma once

// Fixtures of the native place and role creation scenes: their layout files and common panel
// sections, their sprites and pictures, and the place list and series text files. Positions
// suit a 1280 x 720 design.

#include <array>
#include <cstdint>
#include <string>
#include <vector>

#include "support/ini_writer.h"
#include "support/layout_kit.h"
#include "support/sprite_pak.h"

namespace testsupport {

const LayoutTable &CreationLayouts();

// Design positions the layouts above give (engine coordinates, y up).
struct CreationPoints {
    // The place panel: centre, size (the panel sprite's) and the row picture's size.
    static constexpr float kPanelX = 640, kPanelY = 360, kPanelW = 600, kPanelH = 400;
    static constexpr float kRowW = 200, kRowH = 40, kRowGap = 10;
    static constexpr float kMaleX = 900, kFemaleX = 1100, kFigureY = 400;
};

// Place pictures by place id: the pak path and the colour they show.
std::string PlacePicturePath(int id);
std::array<uint8_t, 3> PlaceColour(int id);

struct CreationArtOptions {
    bool placePanel = true;
};
// Sprites into the pak (call before Open) and pictures into its folder.
bool AddCreationArt(SpritePak &pak, const CreationArtOptions &options = {});

// One section of the place list.
struct PlaceSection {
    std::string id; // empty: no "Id" key
    std::string name, image, desc;
    bool hasName = true, hasImage = true, hasDesc = true;
};
// The place list ini text with [List] "Count" (empty: no key) and sections "0".. in order.
std::string NativePlaceListText(const std::string &count, const std::vector<PlaceSection> &places);
// A place with the picture of PlacePicturePath (id).
PlaceSection Place(int id, const std::string &name, const std::string &desc);

} // namespace testsupport
