#pragma once

#include "support/layout_kit.h"

namespace testsupport {

// The description popup's sections of "ui_panels.ini": a root 200 wide, every line 14 high,
// anchors (0, 0), x positions 0, divisors and scales 1; the chat-link centring halves.
LayoutTable DescLayouts();

} // namespace testsupport
