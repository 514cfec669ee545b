/*
 * Turns design points into host pixels and feeds them to the host touch entry; taps and drags are
 * sequences of such touches under one id.
 */
#include "support/touches.h"

#include "platform/engine/director.h"

namespace testsupport {

void TouchAt(eng::TouchPhase phase, float x, float y, int id) {
    const eng::Director &d = eng::Director::instance();
    float px = (x - d.visibleOrigin().x) * d.scaleX();
    // Flips y, since it is subtracted from the frame height: with origin 0, scale 1 and a 720 high
    // frame, y 100 gives 620.
    float py = d.frameSize().height - (y - d.visibleOrigin().y) * d.scaleY();
    eng::hostTouch(id, phase, px, py);
}

void Tap(float x, float y, int id) {
    TouchAt(eng::TouchPhase::Began, x, y, id);
    TouchAt(eng::TouchPhase::Ended, x, y, id);
}

void Drag(float x0, float y0, float x1, float y1, int steps, int id) {
    TouchAt(eng::TouchPhase::Began, x0, y0, id);
    // The last move lands on the end point: 0 to 100 in 4 steps gives 25, 50, 75, 100. With steps
    // 0 no move is sent.
    for (int i = 1; i <= steps; ++i)
        TouchAt(eng::TouchPhase::Moved, x0 + (x1 - x0) * i / steps, y0 + (y1 - y0) * i / steps, id);
    TouchAt(eng::TouchPhase::Ended, x1, y1, id);
}

} // namespace testsupport
