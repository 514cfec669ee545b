#pragma once

#include <string>
#include <vector>

#include "platform/engine/layer.h"

namespace eng {

class ListView;
class Widget;

// The layer that holds widgets and hands them touches one by one at its own priority (usually its
// panel's - 1). The touch goes to the topmost widget that is visible with all its ancestors, touch
// on, enabled, holds the point and is not cut away by a clipping ancestor; the layer then claims
// and swallows it. Otherwise the touch passes on. List views around that widget get it as well.
class WidgetLayer : public Layer {
public:
    static WidgetLayer *create();
    bool init() override;
    ~WidgetLayer() override;

    void addWidget(Widget *widget);
    void removeWidget(Widget *widget);
    // Depth-first over every widget held.
    Widget *widgetByTag(int tag) const;
    Widget *widgetByName(const std::string &name) const;
    // The widget a touch at this world point goes to, or null.
    Widget *widgetAt(const Vec2 &world) const;

    bool ccTouchBegan(Touch *touch, TouchEvent *event) override;
    void ccTouchMoved(Touch *touch, TouchEvent *event) override;
    void ccTouchEnded(Touch *touch, TouchEvent *event) override;
    void ccTouchCancelled(Touch *touch, TouchEvent *event) override;
    void onExit() override;

private:
    void drop();
    // The press and every intercepting list let go of the touch, ended or cancelled.
    void finishTouch(const Vec2 &p, bool cancelled);
    Widget *m_pressed = nullptr;
    std::vector<ListView *> m_lists;
};

} // namespace eng
