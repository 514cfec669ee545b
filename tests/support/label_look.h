#pragma once

// Whether a label on the running scene of the harness draws exactly as a reference label the test
// paints itself at its place (same font, size and colour) from the text `same`, and differently
// from one painted from `other`. The label is hidden while the references are drawn, then shown
// again. Header-only: it needs the engine, which the support library does not link.

#include <string>
#include <vector>

#include "platform/engine/director.h"
#include "platform/engine/label.h"
#include "platform/engine/layer.h"
#include "support/scene_harness.h"

namespace testsupport {

inline bool DrawsLikeItsText(SceneHarness &h, eng::Label *pLabel, const std::string &same, const std::string &other) {
    if (!pLabel)
        return false;
    h.step();
    const eng::Vec2 at = pLabel->convertToWorldSpace(eng::Vec2(0, 0));
    const eng::Size size = pLabel->contentSize();
    const int x = static_cast<int>(at.x), y = static_cast<int>(at.y);
    const int w = static_cast<int>(size.width) + 1, hgt = static_cast<int>(size.height) + 1;
    if (w < 4 || hgt < 4)
        return false;
    const std::vector<Pixel> drawn = h.engine.readPixels(x, y, w, hgt);
    eng::Scene *pScene = h.engine.director().runningScene();
    if (!pScene)
        return false;
    auto paint = [&](const std::string &text) {
        eng::Label *pRef = eng::Label::create(text, pLabel->fontName(), pLabel->fontSize());
        pRef->setColor(pLabel->color());
        pRef->setAnchorPoint(eng::Vec2(0, 0));
        pRef->setPosition(at);
        pScene->addChild(pRef, 100000);
        pLabel->setVisible(false);
        h.step();
        std::vector<Pixel> out = h.engine.readPixels(x, y, w, hgt);
        pRef->removeFromParent(true);
        pLabel->setVisible(true);
        return out;
    };
    auto equal = [](const std::vector<Pixel> &a, const std::vector<Pixel> &b) {
        if (a.size() != b.size())
            return false;
        for (size_t i = 0; i < a.size(); ++i)
            if (a[i].r != b[i].r || a[i].g != b[i].g || a[i].b != b[i].b)
                return false;
        return true;
    };
    return equal(drawn, paint(same)) && !equal(drawn, paint(other));
}

} // namespace testsupport
