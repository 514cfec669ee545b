#pragma once

#include "platform/engine/geometry.h"

// Creation defaults of every engine node kind, in one place. Layouts of the game depend on
// them; later node kinds add their rows here.
namespace eng::defaults {

constexpr uint8_t kOpacity = 255;
constexpr int kZOrder = 0;
constexpr int kTag = -1;
constexpr int64_t kTag64 = 0;

struct NodeKindDefaults {
    float anchorX, anchorY;
    bool ignoreAnchor;
    bool visibleSize; // content size at creation is the visible size
};

// node, clipping node, draw node, layout, list view
constexpr NodeKindDefaults kNode{0.0f, 0.0f, false, false};
// scene, layer, colour layer, menu, widget layer
constexpr NodeKindDefaults kScene{0.5f, 0.5f, true, true};
constexpr NodeKindDefaults kLayer{0.5f, 0.5f, true, true};
// sprite, label, menu item, nine-slice, button, check box, slider, loading bar, image view, edit box,
// rich text, progress timer, render texture: content size from the picture, text or given size
constexpr NodeKindDefaults kSprite{0.5f, 0.5f, false, false};

// GL blend factors (straight alpha).
constexpr uint32_t kGlSrcAlpha = 0x0302;
constexpr uint32_t kGlOneMinusSrcAlpha = 0x0303;
constexpr uint32_t kGlOne = 1;
constexpr BlendFunc kBlendNormal{kGlSrcAlpha, kGlOneMinusSrcAlpha};
constexpr BlendFunc kBlendAdditive{kGlSrcAlpha, kGlOne};

constexpr double kAnimationInterval = 1.0 / 60.0;

// Touch: a layer's priority and mode until set (all at once), and the most touches of one event.
constexpr int kTouchPriority = 0;
constexpr int kMaxTouchesPerEvent = 10;
// Nested clipping nodes: one stencil bit per level.
constexpr int kClippingLevels = 8;
// A progress timer until set: centred, changing on both axes.
constexpr float kProgressMidpoint = 0.5f;
constexpr float kProgressChangeRate = 1.0f;
// The projection keeps vertex depths within this range unclipped. Map sprites carry screen rows
// of map points as depths (about +-3000 when zoomed out); the depth test stays off.
constexpr float kDepthRange = 65536.0f;

} // namespace eng::defaults

// Text and widgets.
namespace eng::defaults {

// Label fill colour ("label default colour"), baked into the texture; the node colour tints it.
constexpr uint8_t kLabelFillR = 255, kLabelFillG = 255, kLabelFillB = 255;
constexpr bool kLabelStroke = false; // "stroke off"
constexpr float kLabelFontSize = 12.0f;
constexpr int kMenuTouchPriority = -128;
// Below every other handler: the on-screen message box takes all touches.
constexpr int kMessageBoxTouchPriority = -128001;
constexpr float kListScrollThreshold = 8.0f; // design units a touch moves before a list scrolls
constexpr float kListBounceSeconds = 0.3f;
constexpr int kEditBoxMaxLength = -1; // no limit
constexpr float kEditBoxFontSize = 20.0f;

} // namespace eng::defaults
