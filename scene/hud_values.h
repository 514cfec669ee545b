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

enum {
    HUD_STATUS_EVERY = 10,
    HUD_REFRESH_EVERY = 5,
    HUD_COUNTER_LIMIT = 2000000000,
};

// The frame count of one scene's HUD: the status line refreshes on every 10th frame, the HUD on
// every 5th, both on frame 0; after HUD_COUNTER_LIMIT + 1 the count starts again at 0.
class HudFrameCount {
public:
    constexpr explicit HudFrameCount(int nFrame = 0) : m_nFrame(nFrame) {}
    int value() const { return m_nFrame; }
    bool StatusDue() const { return m_nFrame % HUD_STATUS_EVERY == 0; }
    bool HudDue() const { return m_nFrame % HUD_REFRESH_EVERY == 0; }
    void Advance() { m_nFrame = m_nFrame > HUD_COUNTER_LIMIT ? 0 : m_nFrame + 1; }

private:
    int m_nFrame;
};

// The combat level of detail of one scene's drawn frames, from the map and the player characters
// in view; it sets g_G1CombatFrameLodActive. The first frame, and each change of map, starts over.
class HudCombatLod {
public:
    void Step(int nPlayersInView);

private:
    bool m_bMapKnown = false;
    int m_nMapId = 0;
    uint64_t m_uLowSince = 0; // g_ClockMs; 0 = stopped
};

// Sets the opacity of the node and all its descendants, depth first.
void SetOpacityRecursive(eng::Node *pNode, uint8_t uOpacity);
// (content width x cx, content height x cy) with (cx, cy) the section's "ContentAlign"; a
// missing node is 0 x 0.
eng::Vec2 ContentAlignOffset(const eng::Node *pNode, const char *pSection);
