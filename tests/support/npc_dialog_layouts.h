#pragma once

#include "support/layout_kit.h"

namespace testsupport {

// The layout of the NPC question and speech dialogs in "ui_panels.ini", for a 1280 x 720 design
// with a question frame of 600 x 400 and a speech frame of 600 x 200: the frames centred and
// unscaled, answers laid out from their lower left corner in one column (gap 10, row gap 5).
LayoutTable NpcDialogLayouts();
// The skill picker: its frame at (640, 300), unscaled, the icons from its lower left corner.
LayoutTable SortSkillLayouts();
// The skill panel: a 700 x 500 frame at (640, 360); tiles of 100 x 60 in four columns (row extra
// height 10, empty rows 0).
LayoutTable SkillLayouts();

} // namespace testsupport
