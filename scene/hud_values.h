#pragma once

#include <cstdint>
#include <string>

#include "platform/engine/geometry.h"

namespace eng {
class Node;
struct Color3B;
} // namespace eng

// The kind the HUD refresh hands UpdateImmediaItem for a filled quick-bar slot.
enum { UI_ITEM_KIND_SHOWN = 4 };

// The battery widget: a level that is negative, not a number or above 1 counts as full.
void g_HudBatteryWidthColour(float fLevel, float fFullWidth, eng::Color3B &colour, float &fWidth);
// A state's logic frames left: a stored value of -2 or less is the negated end in wall seconds,
// turned into frames from now and kept within the int range.
int64_t g_HudStateFrames(int64_t nLeft, int64_t nNowSeconds);
// The state icon's time text for frames left above 0 ("%ds", "%dm", "%dh", "%dd", rounded up).
std::string g_HudStateTimeText(int64_t nFrames);
// A layout scale: numerator / denominator, with 1 where a missing number makes it 0 or infinite.
float g_HudLayoutScale(float fNumerator, float fDenominator);

// The combat level of detail of one drawn frame, from the map and the player characters in view.
void g_HudCombatLevelOfDetail(int nPlayersInView);

// Sets the opacity of the node and all its descendants, depth first.
void SetOpacityRecursive(eng::Node *pNode, uint8_t uOpacity);
// (content width x cx, content height x cy) with (cx, cy) the section's "ContentAlign"; a
// missing node is 0 x 0.
eng::Vec2 ContentAlignOffset(const eng::Node *pNode, const char *pSection);
