#pragma once

#include "support/layout_kit.h"

namespace testsupport {

// The item windows' sections of "ui_panels.ini": the cell sizes (38 each), the bag's generated
// sections and anchors, the storage box's, the shop's and the treasure chest's sections, with
// round values that place the bag's background (300 x 400) centred at (440, 360), the box's and
// the shop's at (900, 360) and the chest's (460 x 440) at (1040, 360) in a 1280 x 720 design.
// Anchors are (0, 0), scales 1.
const LayoutTable &ItemWindowLayouts();

} // namespace testsupport
