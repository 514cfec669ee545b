#pragma once

#include "support/layout_kit.h"

namespace testsupport {

// "ui_panels.ini" sections of the common dialogs (message box, pick-one menu, options panel, text
// input, progress bar), with round numbers: divisors of 2 and offsets of 0 put each part at
// the window's centre, so positions are easy to state.
const LayoutTable &CommonDialogLayouts();

} // namespace testsupport
