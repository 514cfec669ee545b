#pragma once

#include "support/layout_kit.h"

namespace testsupport {

// The team window in "ui_panels.ini" for a 1280 x 720 design and a 600 x 400 frame at
// (340, 160), unscaled: the member list left, the nearby list right, rows 200 x 30, the six
// buttons along the bottom from their lower left corners.
LayoutTable TeamLayouts();

} // namespace testsupport
