#pragma once

#include "support/layout_kit.h"

namespace testsupport {

// The layout of the loading screen, the sprite viewers, the colour chooser, the battle report and
// the drag puzzle: every node lands inside a 1280 x 720 design.
const LayoutTable &DialogLayouts();

} // namespace testsupport
