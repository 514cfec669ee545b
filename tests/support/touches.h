#pragma once

#include "platform/engine/touch_input.h"

namespace testsupport {

// A host touch at a point in engine coordinates (design units, y up), through the host entry.
void TouchAt(eng::TouchPhase phase, float x, float y, int id = 0);
// Began and ended at one point.
void Tap(float x, float y, int id = 0);
// Began at (x0, y0), moves in steps to (x1, y1), ended there.
void Drag(float x0, float y0, float x1, float y1, int steps = 4, int id = 0);

} // namespace testsupport
