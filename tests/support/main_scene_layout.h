#pragma once

#include <string>

#include "support/game_world_layout.h"
#include "support/layout_kit.h"

namespace testsupport {

// The complete layout file of the main scene ("spr/uigiaodien/game_world.ini"): every section it
// reads, the generated anchor and size sections and the ladder entries, with round values that
// keep every HUD node apart inside a 1280 x 720 design. Anchors are (0, 0), scales 1.
LayoutFile MainSceneLayout();
// The same as a table, with the renderer's sections of the same file.
LayoutTable MainSceneLayoutTable();

// Edits of a layout table: set (or add) one key, remove a key, or drop a whole section.
void SetLayoutKey(LayoutTable &table, const std::string &file, const std::string &section, const std::string &key,
                  const std::string &value);
void DropLayoutKey(LayoutTable &table, const std::string &file, const std::string &section, const std::string &key);
void DropLayoutSection(LayoutTable &table, const std::string &file, const std::string &section);

} // namespace testsupport
