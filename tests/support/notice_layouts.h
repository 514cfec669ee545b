#pragma once

#include "support/layout_kit.h"

namespace testsupport {

// The information popup's and the news tickers' sections of "ui_panels.ini": the popup frame in
// the middle of a 1280 x 720 design, its text above a button row; a ticker strip of half the
// window width and 24 high, shown at its origin and hidden a window width to the right.
LayoutTable NoticeLayouts();

} // namespace testsupport
