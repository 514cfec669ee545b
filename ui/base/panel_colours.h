#pragma once

#include "platform/engine/geometry.h"

// The plain colours the panels' texts and highlights share.
namespace KuiColour {
const eng::Color3B kWhite(255, 255, 255);
const eng::Color3B kYellow(255, 255, 0);
const eng::Color3B kGreen(0, 255, 0);
const eng::Color3B kRed(255, 0, 0);
} // namespace KuiColour
