#pragma once

#include "support/layout_kit.h"

namespace testsupport {

// The trade window in "ui_panels.ini" for a 1280 x 720 design: a 400 x 300 background centred
// at (900, 360), right of the bag; the partner's grid above the own one, the lock and trade
// buttons along the bottom left, the own money and its box beside them.
const LayoutTable &TradeLayouts();

} // namespace testsupport
