#pragma once

#include <string>
#include <utility>
#include <vector>

#include "support/ini_writer.h"

namespace testsupport {

// The main scene's layout file for tests: the renderer's sections with the values its tests
// expect (world sprites anchored at their bottom-left, origin at 0), plus any extra sections.
// Section names are given short; the layout prefix is added.
constexpr const char *kGameWorldLayoutPath = "spr/uigiaodien/game_world.ini";
constexpr const char *kLayoutSectionPrefix = "VelmarossaMobile.";

std::vector<IniSection> GameWorldLayoutSections();
std::string GameWorldLayoutText(const std::vector<IniSection> &extra = {});

} // namespace testsupport
