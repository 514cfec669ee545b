#pragma once

#include <string>

#include "support/layout_kit.h"

namespace testsupport {

class SpritePak;

// The guild panels' sections of "ui_panels.ini": every node inside a 1280 x 720 design, the
// panel's background centred.
const LayoutTable &GuildLayouts();
// The guild panels' pictures: the background and the menu sprites (three frames each) in the pak
// under their GBK paths, the action button and
// confirmation popup pictures under root. Sprites named in omit (readable
// path) are left out.
bool WriteGuildAssets(const std::string &root, SpritePak &pak, const std::string &omit = "");

} // namespace testsupport
