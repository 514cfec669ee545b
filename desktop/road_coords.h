#pragma once

#include "platform/engine/geometry.h"

namespace eng {
class Node;
}

// Where the scripted player touches: engine points, world points of the map and directions of
// the 64-step scale, turned into frame pixels (top left, y down) as the host would deliver them.
struct RoadView {
    float originX = 0, originY = 0;            // the director's visible origin
    float visibleWidth = 0, visibleHeight = 0; // its visible size
    float scaleX = 1, scaleY = 1;              // its view scales
};

RoadView CurrentRoadView();

// px = (wx - ox) * sx, py = (H - (wy - oy)) * sy.
eng::Vec2 EngineToPixels(const RoadView &view, const eng::Vec2 &engine);
// A view point (top left, y down, design units): px = vx * sx, py = vy * sy.
eng::Vec2 ViewToPixels(const RoadView &view, const eng::Vec2 &viewPoint);
// The inverse of the world layers' zoom about the screen centre: a point of the unscaled world
// layer (view coordinates) to where it shows, view = p * s + ((1 - s) W / 2, (1 - s) H / 2).
eng::Vec2 ZoomToView(const eng::Vec2 &point, float scale, float width, float height);
// Direction 0..63 as an engine vector (y up) of length 1: 0 down the screen, 16 left, 32 up,
// 48 right.
eng::Vec2 Direction64(int direction);
// The centre of the node's bounding box in engine coordinates.
eng::Vec2 NodeCentre(const eng::Node &node);
