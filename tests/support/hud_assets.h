#pragma once

#include <array>
#include <cstdint>
#include <set>
#include <string>
#include <vector>

namespace testsupport {

class SpritePak;

// One picture the main scene opens: a solid PNG of its own colour on disk, or a ".spr" of two
// frames (colours colour and colour / 2) or three in the pak, under the exact bytes the scene asks for.
struct HudAsset {
    std::string path;
    int width = 0, height = 0;
    std::array<uint8_t, 3> rgb{};
    bool spr = false;
    int frames = 2; // a sprite's: the third, when asked for, at colour / 4
};

// Every picture of the main scene's HUD, each with a distinct colour.
const std::vector<HudAsset> &HudAssets();
// The asset of that path (as the scene names it); null when there is none.
const HudAsset *FindHudAsset(const std::string &path);

// Writes the PNGs under root and adds the sprites to the pak (which the caller then opens),
// leaving out the paths in omit.
bool WriteHudAssets(const std::string &root, SpritePak &pak, const std::set<std::string> &omit = {});
// The same as plain files: the PNGs under pictureRoot, the sprites under spriteRoot at their
// lower-cased paths ("\" as "/"), for a builder that packs that folder itself.
bool WriteHudAssetFiles(const std::string &pictureRoot, const std::string &spriteRoot,
                        const std::set<std::string> &omit = {});

// The pictures of panels that the HUD's own tests build without (the stall window, the strip and
// backgrounds of the count and price confirmation), which the sample world carries besides.
const std::vector<HudAsset> &PanelAssets();
bool WritePanelAssetFiles(const std::string &pictureRoot, const std::string &spriteRoot);

} // namespace testsupport
