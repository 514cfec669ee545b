/*
 * Draws the mini map with engine sprites: a picture cut to a window around the scene focus, and
 * markers for boxes, texts and pictures on the same layer. Sprites are made at first use, tagged,
 * and then changed in place; a picture without a texture and a marker not to be shown are hidden,
 * not removed. Markers are also held by reference in a vector indexed by tag, which spares a
 * search among the layer's children. Marker heights count down from the top of the screen, so they
 * are subtracted from the visible height.
 */
#include <climits>
#include <cstdio>
#include <cstring>

#include "base/code_page.h"
#include "base/file_path.h"
#include "base/get_ini_data.h"
#include "core/npc/npc.h"
#include "core/world/net_client.h"
#include "core/world/scene_place_if.h"
#include "platform/engine/director.h"
#include "platform/engine/label.h"
#include "platform/engine/sprite.h"
#include "platform/engine/texture.h"
#include "render/layout_values.h"
#include "render/map_draw.h"
#include "render/world_drawer.h"

namespace {

constexpr const char *kBoxLabelPos = "GameWorld.AutoLayout.PositionExpr.4413.0";
constexpr const char *kTextLabelPos = "GameWorld.AutoLayout.PositionExpr.4428.0";

// The window origin on one axis: clamped so the view stays inside the picture; a picture
// narrower than the view is shown whole (the caller centres it in the view).
void Window(int nOrigin, int nView, int nPicture, int &nStart, int &nLength) {
    if (nOrigin < 0)
        nOrigin = 0;
    // With a picture of 500 and a view of 200, an origin of 400 moves back to 300. A picture
    // narrower than the view makes the origin negative here, and the last test sets it to 0.
    if (nOrigin + nView > nPicture)
        nOrigin = nPicture - nView;
    nLength = nView;
    if (nPicture < nView) {
        nOrigin = 0;
        nLength = nPicture;
    }
    nStart = nOrigin;
}

// The layout is read only when the label is made, so a label found by its tag keeps the place it
// was first given.
eng::Label *MarkerLabel(eng::Sprite *pMarker, const char *pSection, bool bNegY) {
    if (eng::Label *l = dynamic_cast<eng::Label *>(pMarker->childByTag(GW_MINIMAP_MARKER_LABEL)))
        return l;
    eng::Label *l = eng::Label::create("", kMarkerFont, MINIMAP_MARKER_FONT_SIZE);
    if (!l)
        return nullptr;
    const float n1 = CachedLayoutFloat(pSection, "N1");
    l->setPosition(CachedLayoutFloat(pSection, "N0"), bNegY ? -n1 : n1);
    pMarker->addChild(l, 0, GW_MINIMAP_MARKER_LABEL);
    return l;
}

void FillLabel(eng::Label *l, const KRUImage &r, const eng::Color3B &c) {
    if (!l)
        return;
    l->setColor(c);
    // The text may fill the array with no ending zero, so its length is bounded by the array.
    l->setString(tcvn2utf8(r.szImage, strnlen(r.szImage, sizeof(r.szImage)), 1));
}

} // namespace

void KWorldDrawer::DrawPrimitives_MiniMap(int nX, int, int nLeft, int nTop, int nRight, int nBottom, const char *pPath,
                                          void *) {
    if (!g_pNetClient->IsPlayerInGame() || !m_pMiniMapLayer || g_PlayerNpcIndex() <= 0 || !g_pGameWorld)
        return;
    eng::Sprite *pPicture = dynamic_cast<eng::Sprite *>(m_pMiniMapLayer->childByTag(GW_TAG_MINIMAP_PICTURE));
    if (!pPicture) {
        pPicture = eng::Sprite::create();
        if (!pPicture)
            return;
        pPicture->setAnchorPoint(RenderOriginAnchor());
        pPicture->setColor(eng::Color3B(255, 255, 255)); // the texture's own colours, not black
        m_pMiniMapLayer->addChild(pPicture, 0, GW_TAG_MINIMAP_PICTURE);
    }
    // Path and rectangle are stored before the texture is looked up, so they follow the request
    // even when no picture can be shown.
    KMiniMapView &v = m_MapDraw.miniMap;
    const char *pName = pPath ? pPath : "";
    if (v.maxMapPicPath != pName)
        v.maxMapPicPath = pName;
    v.maxMapRc = RECT{nLeft, nTop, nRight, nBottom};

    eng::Texture *t = nullptr;
    if (pName[0]) {
        char szKey[32];
        snprintf(szKey, sizeof(szKey), "%u-%d", g_FileName2Id(pName), 0);
        t = G1CachedPicture(szKey, pName);
    }
    if (!t) {
        pPicture->setVisible(false);
        v.bPictureShown = false;
        return;
    }
    pPicture->setVisible(true);
    int nId = 0, nFocusX = 0, nFocusY = 0;
    g_pScenePlace->GetSceneFocus(nId, nFocusX, nFocusY);
    // Turns world units into picture pixels, 16 to a pixel across and 32 down, and starts the
    // window 64 pixels before the focus: 4800 units from the left edge give 4800 / 16 - 64 = 236.
    // The products are taken in 64 bits because a region number times the region size may not fit
    // an int.
    const int64_t fx = (static_cast<int64_t>(nFocusX) - static_cast<int64_t>(nLeft) * MAP_REGION_WIDTH) / 16 - 64;
    const int64_t fy = (static_cast<int64_t>(nFocusY) - static_cast<int64_t>(nTop) * MAP_REGION_HEIGHT) / 32 - 64;
    auto clampInt = [](int64_t n) { return static_cast<int>(n > INT_MAX ? INT_MAX : (n < INT_MIN ? INT_MIN : n)); };
    const int tw = t->pixelsWide(), th = t->pixelsHigh();
    const int w = v.nWidth < 0 ? 0 : v.nWidth, h = v.nHeight < 0 ? 0 : v.nHeight;
    int x0 = 0, y0 = 0, rw = 0, rh = 0;
    Window(clampInt(fx), w, tw, x0, rw);
    Window(clampInt(fy), h, th, y0, rh);
    pPicture->setTexture(t);
    pPicture->setTextureRect(
        eng::Rect(static_cast<float>(x0), static_cast<float>(y0), static_cast<float>(rw), static_cast<float>(rh)));
    // A picture narrower than the view sits in the middle of the view's span on that axis.
    const eng::Vec2 anchor = pPicture->anchorPoint();
    const float vh = eng::Director::instance().visibleSize().height;
    // A view of 200 over a picture of 120 with anchor 0 shifts the picture by 0.5 * 80 = 40. When
    // the picture fills the view the shift is 0.
    pPicture->setPosition(static_cast<float>(nX) + (0.5f - anchor.x) * static_cast<float>(w - rw),
                          vh - CachedLayoutFloat("MapRender_PicMap", "PositionYOffset") +
                              (0.5f - anchor.y) * static_cast<float>(h - rh));
    v.bPictureShown = true;
}

// Gives back the references taken in IndexMiniMapMarker. Slots that a resize skipped are null.
KWorldDrawer::~KWorldDrawer() {
    for (eng::Sprite *p : m_MiniMapMarkers)
        if (p)
            p->release();
}

eng::Sprite *KWorldDrawer::MiniMapMarker(int nTag, int nChild) {
    if (nTag >= static_cast<int>(m_MiniMapMarkers.size()))
        return nullptr;
    eng::Sprite *p = m_MiniMapMarkers[static_cast<size_t>(nTag)];
    // The slot's reference keeps the pointer valid even after the sprite has left the layer, so
    // parent and tag must be checked before it is used again.
    return p && p->parent() == m_pMiniMapLayer && p->tag() == nChild ? p : nullptr;
}

void KWorldDrawer::IndexMiniMapMarker(int nTag, eng::Sprite *pMarker) {
    // Markers past this limit are looked up in the layer by tag each time.
    if (nTag >= MINIMAP_MARKERS_INDEXED)
        return;
    if (nTag >= static_cast<int>(m_MiniMapMarkers.size()))
        m_MiniMapMarkers.resize(static_cast<size_t>(nTag) + 1, nullptr);
    eng::Sprite *&slot = m_MiniMapMarkers[static_cast<size_t>(nTag)];
    // Retained before the old one is released, since both may be the same sprite.
    pMarker->retain();
    if (slot)
        slot->release();
    slot = pMarker;
}

void KWorldDrawer::DrawPrimitives_RolePoint(void *pRecord, int nKind, int nTag, int nOrder, bool bShown) {
    // Below 0 the marker could take the picture's tag; near the top it would overflow.
    if (!m_pMiniMapLayer || !g_pGameWorld || nTag < 0 || nTag > INT_MAX - GW_MINIMAP_MARKER_TAG_BASE)
        return;
    const int nChild = nTag + GW_MINIMAP_MARKER_TAG_BASE;
    eng::Sprite *pMarker = MiniMapMarker(nTag, nChild);
    if (!pMarker) {
        eng::Node *pFound = m_pMiniMapLayer->childByTag(nChild);
        pMarker = dynamic_cast<eng::Sprite *>(pFound);
        if (!pMarker) {
            // A node that is not a sprite holds this tag: it is left alone and no marker is drawn.
            if (pFound)
                return;
            pMarker = eng::Sprite::create();
            if (!pMarker)
                return;
            pMarker->setAnchorPoint(RenderOriginAnchor());
            m_pMiniMapLayer->addChild(pMarker, nOrder, nChild);
        }
        IndexMiniMapMarker(nTag, pMarker);
    }
    // Hiding needs no record, so it is handled before pRecord is tested.
    if (!bShown) {
        pMarker->setVisible(false);
        if (eng::Label *l = dynamic_cast<eng::Label *>(pMarker->childByTag(GW_MINIMAP_MARKER_LABEL)))
            l->setString("");
        return;
    }
    if (!pRecord)
        return;
    const KRUImage &r = *static_cast<const KRUImage *>(pRecord);
    pMarker->setVisible(true);
    if (pMarker->zOrder() != nOrder)
        m_pMiniMapLayer->reorderChild(pMarker, nOrder);
    const float vh = eng::Director::instance().visibleSize().height;
    // The colour is packed as 0xRRGGBB: 0xFF8000 gives 255, 128, 0, and higher bits are cut off.
    const eng::Color3B colour(static_cast<uint8_t>(r.Color >> 16), static_cast<uint8_t>(r.Color >> 8),
                              static_cast<uint8_t>(r.Color));
    const eng::Vec2 at(static_cast<float>(r.oPosition.nX), vh - static_cast<float>(r.oPosition.nY));
    switch (nKind) {
    case MINIMAP_MARK_BOX:
    case MINIMAP_MARK_BOX_TEXT: {
        // Subtracted in 64 bits so that corners far apart cannot overflow. Corners in reverse
        // order give a size of 0.
        const int64_t w = static_cast<int64_t>(r.oEndPos.nX) - r.oPosition.nX;
        const int64_t h = static_cast<int64_t>(r.oEndPos.nY) - r.oPosition.nY;
        pMarker->setTextureRect(eng::Rect(0, 0, static_cast<float>(w > 0 ? w : 0), static_cast<float>(h > 0 ? h : 0)));
        pMarker->setColor(colour);
        pMarker->setPosition(at);
        if (nKind == MINIMAP_MARK_BOX_TEXT)
            FillLabel(MarkerLabel(pMarker, kBoxLabelPos, true), r, colour);
        break;
    }
    case MINIMAP_MARK_TEXT:
        pMarker->setPosition(at);
        FillLabel(MarkerLabel(pMarker, kTextLabelPos, false), r, colour);
        break;
    case MINIMAP_MARK_PICTURE: {
        int w = 0, h = 0, nFrames = 0;
        // The path is read as a C string, so it has to end inside the array.
        eng::Texture *t = memchr(r.szImage, 0, sizeof(r.szImage))
                              ? _getinidata.getinidata_one(r.szImage, 0, &w, &h, &nFrames, nullptr, 0, 0)
                              : nullptr;
        if (!t)
            break;
        pMarker->setTexture(t);
        pMarker->setTextureRect(eng::Rect(0, 0, t->contentSize().width, t->contentSize().height));
        pMarker->setPosition(at);
        break;
    }
    default:
        break;
    }
}
