#pragma once

#include "support/layout_kit.h"

namespace testsupport {

// The auction market's sections of "ui_panels.ini": its background (600 x 500 as the tests
// write it) centred at (640, 360), two columns of goods from (20, 40) with a step of (280, 80).
LayoutTable MarketLayouts();

} // namespace testsupport
