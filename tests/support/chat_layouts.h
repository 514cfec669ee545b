#pragma once

#include "support/layout_kit.h"

namespace testsupport {

// "ui_panels.ini" sections of the chat elements (links and emoji), with round values: every
// anchor at the lower left, no offsets, so that a link's label fills its menu exactly.
const LayoutTable &ChatLayouts();

} // namespace testsupport
