/*
 * Ties the general KuiLayout readers to the one file kPanelsLayoutFile, so that a panel names just
 * a section and a key.
 */
#include "ui/base/panel_layout.h"

#include "platform/engine/list_view.h"
#include "ui/base/dialog_callback.h"
#include "ui/base/layout.h"

namespace KuiPanelLayout {

// Kept in double so that callers can do their whole sum before narrowing; F narrows at once.
double G(const char *pSection, const char *pKey) {
    return KuiLayout::Float(kPanelsLayoutFile, pSection, pKey);
}

float F(const char *pSection, const char *pKey) {
    return static_cast<float>(G(pSection, pKey));
}

eng::Vec2 Point(const char *pSection, const char *pKey) {
    return KuiLayout::Point(kPanelsLayoutFile, pSection, pKey);
}

eng::Vec2 Anchor(const char *pSection) {
    return KuiLayout::Point(kPanelsLayoutFile, pSection, "AnchorPoint");
}

eng::Size SizeOf(const char *pSection) {
    // The size is stored as a point: x is the width and y the height.
    const eng::Vec2 p = KuiLayout::Point(kPanelsLayoutFile, pSection, "Size");
    return eng::Size(p.x, p.y);
}

eng::ListView *CentredList(const char *pSection) {
    eng::ListView *p = eng::ListView::create();
    p->setDirection(1);
    p->setTouchEnabled(true);
    p->setBounceEnabled(true);
    p->setGravity(eng::ListViewGravity::CenterHorizontal);
    p->setContentSize(SizeOf(pSection));
    ApplyLayoutToNode(p, kPanelsLayoutFile, pSection);
    return p;
}

} // namespace KuiPanelLayout
