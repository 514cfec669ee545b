#pragma once

#include "platform/engine/layer.h"
#include "platform/engine/widget.h"
#include "ui/base/kui_callback.h"

namespace eng {
class Button;
class ClippingNode;
class ColorLayer;
class Sprite;
} // namespace eng

// The world map panel: the hunting-guide map with an arrow on the current map (a tap zooms it
// threefold about the tapped point, another tap zooms back), and after the switch the world map
// with the current map's type icon and the seven city labels. Without the facade or the guide
// picture it stays empty and claims no touch. Main thread only.
class KuiWorldMap : public eng::Layer {
public:
    static constexpr const char *kLayoutFile = "ui_panels.ini";
    enum { WINDOW_TAG = 1, BUTTON_CLOSE = 1, BUTTON_SWITCH = 2, MARKER_Z = 1000, CITY_LABEL_FIRST = 1000 };
    enum { MAP_ID_LAST = 999, MAP_TYPE_MAX = 31 };
    static constexpr float kZoom = 3.0f;

    static KuiWorldMap *create(eng::Ref *pTarget, KuiCallbackN pCallback);
    bool init() override;
    void closePopLayer(eng::Ref *pSender);
    void oktouchEvent(eng::Ref *pSender, eng::TouchEventType type);

    void registerWithTouchDispatcher() override;
    bool ccTouchBegan(eng::Touch *pTouch, eng::TouchEvent *pEvent) override;

    eng::ClippingNode *window() const { return m_pWindow; }
    eng::Sprite *guideMap() const { return m_pGuide; }
    eng::Sprite *worldMap() const { return m_pWorld; }
    eng::Sprite *arrow() const { return m_pArrow; }
    eng::Sprite *typeIcon() const { return m_pIcon; }
    eng::Button *switchButton() const { return m_pSwitch; }
    bool isZoomed() const { return m_bZoomed; }
    bool isWorldShown() const { return m_bWorldShown; }

private:
    void addDialogData();
    void AddMarkers();

    eng::Ref *m_pTarget = nullptr;
    KuiCallbackN m_pCallback = nullptr;
    bool m_bCreated = false;
    eng::ColorLayer *m_pRoot = nullptr;
    eng::ClippingNode *m_pWindow = nullptr;
    eng::Sprite *m_pGuide = nullptr;
    eng::Sprite *m_pWorld = nullptr;
    eng::Sprite *m_pArrow = nullptr;
    eng::Sprite *m_pIcon = nullptr;
    eng::Button *m_pSwitch = nullptr;
    bool m_bWorldShown = false;
    bool m_bZoomed = false;
};
