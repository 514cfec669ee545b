#pragma once

#include "support/layout_kit.h"

namespace testsupport {

// The stall window's sections of "ui_panels.ini": its background (320 x 400 as the tests write
// it) centred at (940, 360), beside the bag of the item windows' layout.
LayoutTable StallLayouts();

} // namespace testsupport
