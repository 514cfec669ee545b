/*
 * Common building steps for modal panels: the touch frame and background, the widget layer above
 * it, and the titled buttons on that layer. A panel's init() calls KuiFramePanel first, then adds
 * widgets, and its touch handlers ask the two test functions what a touch means. Nothing is kept
 * between calls, so each result belongs to the panel that asked.
 */
#include "ui/base/panel_frame.h"

#include "platform/engine/button.h"
#include "platform/engine/layer.h"
#include "platform/engine/sprite.h"
#include "platform/engine/touch.h"
#include "platform/engine/widget_layer.h"

eng::Sprite *KuiFramePanel(eng::Layer *pLayer, int nPriority, const char *pPicture, KuiMissingPicture eMissing) {
    // The qualified call skips virtual dispatch. This runs from the panel's own init(), so a plain
    // init() would call back into the panel and recurse without end.
    if (!pLayer || !pLayer->eng::Layer::init())
        return nullptr;
    eng::Sprite *pBackground = eng::Sprite::create(pPicture);
    if (!pBackground && eMissing == KuiMissingPicture::EMPTY)
        pBackground = eng::Sprite::create();
    if (!pBackground)
        return nullptr;
    pLayer->addChild(pBackground);
    pLayer->setTouchMode(eng::TouchMode::OneByOne);
    pLayer->setTouchPriority(nPriority);
    pLayer->setTouchEnabled(true);
    pLayer->scheduleUpdate();
    return pBackground;
}

eng::WidgetLayer *KuiAddWidgetLayer(eng::Node *pParent, int nPriority, int nZ) {
    eng::WidgetLayer *pWidgets = eng::WidgetLayer::create();
    if (!pWidgets)
        return nullptr;
    pWidgets->setTouchPriority(nPriority);
    if (pParent)
        pParent->addChild(pWidgets, nZ);
    return pWidgets;
}

bool KuiTouchOnBackground(const eng::Touch *pTouch, const eng::Node *pBackground) {
    if (!pTouch || !pBackground)
        return false;
    // Converted to the background's own space, where its corner is (0, 0). On a 200 x 100
    // background, (200, 100) still counts and (201, 50) does not.
    const eng::Vec2 p = pTouch->locationInNode(pBackground);
    const eng::Size s = pBackground->contentSize();
    return p.x >= 0 && p.y >= 0 && p.x <= s.width && p.y <= s.height;
}

bool KuiTitleButtonReleased(eng::Button *pButton, eng::TouchEventType type) {
    switch (type) {
    case eng::TouchEventType::Began:
        pButton->setTitleColor(eng::Color3B(255, 255, 0));
        return false;
    case eng::TouchEventType::Moved:
        pButton->setTitleColor(eng::Color3B(255, 255, 255));
        return false;
    case eng::TouchEventType::Ended:
        return true;
    default:
        return false;
    }
}

// pWidgets is used without a test, so a caller must first check what KuiAddWidgetLayer returned.
eng::Button *KuiAddTitledButton(eng::WidgetLayer *pWidgets, const char *pNormal, const char *pPressed, float fTitleSize,
                                const std::string &utf8Title, int nTag, eng::Widget::TouchListener listener) {
    eng::Button *b = eng::Button::create(pNormal, pPressed);
    if (!b)
        return nullptr;
    b->setTouchEnabled(true);
    b->setTitleFontSize(fTitleSize);
    b->setTitleText(utf8Title);
    b->setTag(nTag);
    b->addTouchEventListener(std::move(listener));
    pWidgets->addWidget(b);
    return b;
}
