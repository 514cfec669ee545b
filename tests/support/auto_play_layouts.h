#pragma once

#include "support/layout_kit.h"

namespace testsupport {

// The automatic-play panel's sections of "ui_panels.ini": round values that keep every page
// inside the 1280 x 720 design, each page's rows one below the other.
const LayoutTable &AutoPlayPanelLayouts();

} // namespace testsupport
