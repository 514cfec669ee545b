/*
 * Turns engine points, view points and 64-step directions into frame pixels or engine vectors.
 * CurrentRoadView takes a snapshot of the director's geometry, which the pixel conversions then
 * use without asking the director again.
 */
#include "desktop/road_coords.h"

#include <cmath>

#include "platform/engine/director.h"
#include "platform/engine/node.h"

RoadView CurrentRoadView() {
    const eng::Director &d = eng::Director::instance();
    RoadView v;
    v.originX = d.visibleOrigin().x;
    v.originY = d.visibleOrigin().y;
    v.visibleWidth = d.visibleSize().width;
    v.visibleHeight = d.visibleSize().height;
    v.scaleX = d.scaleX();
    v.scaleY = d.scaleY();
    return v;
}

// With origin (0, 0), visible height 640 and both scales 0.5, the point (100, 600) lands at (50,
// 20).
eng::Vec2 EngineToPixels(const RoadView &v, const eng::Vec2 &p) {
    return eng::Vec2((p.x - v.originX) * v.scaleX, (v.visibleHeight - (p.y - v.originY)) * v.scaleY);
}

eng::Vec2 ViewToPixels(const RoadView &v, const eng::Vec2 &p) {
    return eng::Vec2(p.x * v.scaleX, p.y * v.scaleY);
}

eng::Vec2 ZoomToView(const eng::Vec2 &p, float s, float w, float h) {
    return eng::Vec2(p.x * s + (1 - s) * w / 2, p.y * s + (1 - s) * h / 2);
}

eng::Vec2 Direction64(int direction) {
    // Map directions: 0 is +y (down the screen), 16 is -x, 32 is -y, 48 is +x.
    double a = (direction & 63) * (2.0 * M_PI / 64.0);
    double mapX = -std::sin(a), mapY = std::cos(a);
    // Removes the rounding residue of sin and cos, so that direction 16 gives exactly (-1, 0).
    auto clean = [](double v) { return std::fabs(v) < 1e-9 ? 0.0 : v; };
    return eng::Vec2(static_cast<float>(clean(mapX)), static_cast<float>(clean(-mapY)));
}

eng::Vec2 NodeCentre(const eng::Node &n) {
    const eng::Size &s = n.contentSize();
    return n.convertToWorldSpace(eng::Vec2(s.width / 2, s.height / 2));
}
