#pragma once

#include <string>
#include <utility>
#include <vector>

#include "core/world/core_globals.h"
#include "platform/engine/layer.h"
#include "platform/engine/widget.h"
#include "ui/base/kui_callback.h"

namespace eng {
class ClippingNode;
class Label;
class ColorLayer;
class EditBox;
class Sprite;
class WidgetLayer;
} // namespace eng

// The big map: the current map's picture in a clipped window centred on the player, with the
// team, the planned route and its end, and the server's flags drawn over it. A tap walks the
// player to the tapped point, a typed "X/Y" to that point; a drag pans the picture. Without the
// map's picture in the texture cache it stays empty and claims no touch. Main thread only.
class KuiMaxMap : public eng::Layer {
public:
    static constexpr const char *kLayoutFile = "ui_panels.ini";
    enum {
        WINDOW_TAG = 1,
        MAP_SPRITE_TAG = 2,
        OWN_MARKER = 1000,
        TEAM_MARKER_FIRST = 1001,
        TEAM_MARKERS = 8,
        ROUTE_FIRST = 2000,
        ROUTE_DOTS = 999,
        ROUTE_END = 2999,
        FLAG_FIRST = 3000,
        FLAGS_MAX = 1000,
        ROUTE_LABEL = 100000,
        BUTTON_FIND = 1,
        BUTTON_CLOSE = 2,
        TAP_SLACK = 5,
    };
    enum { KIND_SQUARE = 0, KIND_NAMED_SQUARE = 1, KIND_LABEL = 2, KIND_PICTURE = 3 };
    // One marker: its rectangle in window points, its colour (ARGB) and its text.
    struct KMarker {
        int nLeft, nTop, nRight, nBottom;
        uint32_t uColor;
        const char *pText; // TCVN3, or a picture path; may be null
    };

    static KuiMaxMap *create(eng::Ref *pTarget, KuiCallbackN pCallback);
    bool init() override;
    void closePopLayer(eng::Ref *pSender);
    void oktouchEvent(eng::Ref *pSender, eng::TouchEventType type);
    void drawImage(const KMarker &m, int nKind, int nId, bool bShow);
    void draw() override;

    void registerWithTouchDispatcher() override;
    bool ccTouchBegan(eng::Touch *pTouch, eng::TouchEvent *pEvent) override;
    void ccTouchMoved(eng::Touch *pTouch, eng::TouchEvent *pEvent) override;
    void ccTouchEnded(eng::Touch *pTouch, eng::TouchEvent *pEvent) override;

    eng::ClippingNode *window() const { return m_pWindow; }
    eng::Sprite *mapSprite() const { return m_pMap; }
    eng::EditBox *editBox() const { return m_pEdit; }
    const eng::Vec2 &pan() const { return m_Pan; }

private:
    void addDialogData();
    // Walk targets; a typed one saturates and drops a target beyond the int range.
    static void WalkTo(long long x, long long y, const char *pEvent);
    eng::Vec2 CurrentPan() const;

    eng::Ref *m_pTarget = nullptr;
    KuiCallbackN m_pCallback = nullptr;
    bool m_bCreated = false;
    eng::ColorLayer *m_pRoot = nullptr;
    eng::ClippingNode *m_pWindow = nullptr;
    eng::Sprite *m_pMap = nullptr;
    eng::EditBox *m_pEdit = nullptr;
    eng::WidgetLayer *m_pControls = nullptr;
    eng::Size m_RootSize, m_PictureSize;
    eng::Vec2 m_RootPos;
    bool m_bDragging = false;
    eng::Vec2 m_DragStart, m_LastPoint, m_Pan, m_PanAtStart;
    int m_nRouteCount = -1;
    // The markers by id, as made in the window (some two thousand: found without a child search),
    // with the text each shows, so that an unchanged one is not converted again.
    struct KMarkerNode {
        eng::Sprite *pSprite;
        eng::Label *pLabel;
        std::string text;
        int nKind;
        uint32_t uColor;
        bool bMissing; // the picture of text did not load
        int nLeft, nTop, nRight, nBottom;
        bool bShown; // the sprite's visibility, kept here so that a still marker is not touched
    };
    // Ids OWN_MARKER up to FLAG_FIRST + FLAGS_MAX, then ROUTE_LABEL; null for any other id.
    KMarkerNode *MarkerSlot(int nId);
    // A shown marker that has not changed since the last frame.
    static bool Unchanged(const KMarkerNode &n, const KMarker &m, int nKind);
    // drawImage (shown) unless the marker stands as it was.
    void Mark(const KMarker &m, int nKind, int nId);
    // The route's dots, end flag and label, and the flag list's markers, for one view.
    void DrawRoute(const std::vector<std::pair<int, int>> &route, int fx, int fy, eng::Vec2 P, int cw, int ch);
    void DrawFlags(int fx, int fy, int ox, int oy, eng::Vec2 P, int cw, int ch);
    std::vector<KMarkerNode> m_Markers;
    // What the route and flag markers were last placed from: when neither the view nor the
    // route (or the flag list) changed, their markers stand as they are.
    struct KMarkerView {
        int fx, fy, ox, oy, cw, ch;
        float px, py;
        bool operator==(const KMarkerView &o) const {
            return fx == o.fx && fy == o.fy && ox == o.ox && oy == o.oy && cw == o.cw && ch == o.ch && px == o.px &&
                   py == o.py;
        }
    };
    bool m_bViewKept = false;
    KMarkerView m_LastView = {};
    std::vector<std::pair<int, int>> m_LastRoute;
    std::vector<KFlagMap> m_LastFlags;
};
