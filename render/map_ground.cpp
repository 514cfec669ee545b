/*
 * Paints the ground of a map region as one cached picture and places building images as separate
 * sprites. Ground pieces are drawn into a temporary canvas, whose texture becomes a sprite on
 * m_pMapLayer named after the region. Later paints look that name up and just move the sprite,
 * until the retry rules call for a new composition; m_MapDraw.ground holds the facts those rules
 * need under the same name. Buildings are rebuilt each paint instead: BeginIpotBuildinPaint
 * empties their container into a pool of spares, and DrawIpotBuildinSprite refills it, so the
 * Begin call has to come first.
 */
#include <cmath>
#include <cstdio>
#include <cstring>
#include <typeinfo>

#include "base/clock.h"
#include "core/world/core_option.h"
#include "core/world/sub_world.h"
#include "platform/engine/defaults.h"
#include "platform/engine/director.h"
#include "platform/engine/render_texture.h"
#include "platform/engine/sprite.h"
#include "platform/engine/texture.h"
#include "render/layout_values.h"
#include "render/map_draw.h"
#include "render/map_node.h"
#include "render/sprite_helpers.h"
#include "render/world_drawer.h"

namespace {

constexpr const char *kAnchorFullClipped = "GameWorld.AutoLayout.Anchor.6645.0";
constexpr const char *kAnchorFullWhole = "GameWorld.AutoLayout.Anchor.6655.0";
constexpr const char *kAnchorPart = "GameWorld.AutoLayout.Anchor.6424.0";
constexpr const char *kAnchorBuildinNode = "GameWorld.AutoLayout.Anchor.4501.0";
constexpr const char *kPositionBuildinNode = "GameWorld.AutoLayout.PositionExpr.4502.0";
constexpr const char *kAnchorBuilding = "GameWorld.AutoLayout.Anchor.4564.0";

eng::Vec2 Anchor(const char *pSection) {
    return CachedLayoutPoint(pSection, "AnchorPoint");
}
float TileSize() {
    return CachedLayoutFloat("MapRegion_Tile", "Size");
}
float TileHalfSize() {
    return CachedLayoutFloat("MapRegion_Tile", "HalfSize");
}
float VisibleHeight() {
    return eng::Director::instance().visibleSize().height;
}

// A map point (height 0) on the local view and back; unchanged without a sub world.
void ToScreen(float &x, float &y) {
    if (SubWorld)
        SubWorld[0].GetLocalPositionByMpsF(x, y, 0);
}
void ToScreen(int &x, int &y) {
    if (SubWorld)
        SubWorld[0].GetLocalPositionByMps(x, y, 0);
}
void ToMap(float &x, float &y) {
    if (SubWorld)
        SubWorld[0].GetMpsByLocalPositionF(x, y, 0);
}
void ToMap(int &x, int &y) {
    if (SubWorld)
        SubWorld[0].GetMpsByLocalPosition(x, y, 0);
}

// The source size clamped to the texture, written back into the caller's record.
void ClampSource(KRUImagePart &piece, const eng::Texture *t) {
    // Each size is bounded on its own by the full texture, without regard to nSrcX or nSrcY: on a
    // texture 256 wide, 300 becomes 256 and -5 becomes 0.
    const int tw = static_cast<int>(t->contentSize().width), th = static_cast<int>(t->contentSize().height);
    piece.nSrcW = piece.nSrcW < 0 ? 0 : (piece.nSrcW > tw ? tw : piece.nSrcW);
    piece.nSrcH = piece.nSrcH < 0 ? 0 : (piece.nSrcH > th ? th : piece.nSrcH);
}

// The inline path when it is terminated within its field, else null.
const char *InlinePath(const KRUImage &image) {
    return memchr(image.szImage, 0, sizeof(image.szImage)) ? image.szImage : nullptr;
}

// Draws at once into whatever target is current, so it belongs between beginWithClear and end of a
// canvas. The sprite never gets a parent; visit is called by hand.
void DrawPiece(eng::Texture *t, const eng::Vec2 &anchor, float x, float y, const char *pName) {
    eng::Sprite *s = eng::Sprite::createWithTexture(t);
    if (!s)
        return;
    s->setName(pName);
    s->setAnchorPoint(anchor);
    s->setPosition(x, y);
    s->visit();
}

// Whether an existing picture stays: it holds every piece, or the pieces did not grow and a
// picture with holes was composed less than the retry time ago.
bool KeepPicture(const eng::Node *pOld, int nCount, const KMapDrawState::Ground *pRec, uint64_t uNow) {
    // The tag holds the number of pieces really drawn. With 12 given and 12 drawn the picture
    // stays for any count up to 12. With 12 given and 10 drawn, the record decides.
    if (pOld->tag() >= nCount)
        return true;
    // More pieces than last time means a new composition at once, without waiting for the retry
    // time. A picture without a record is not kept either.
    if (!pRec || nCount > pRec->nGiven)
        return false;
    // A piece with an empty name lowers the tag but is no hole, so such a picture is kept here
    // instead of being composed again on every paint.
    return !(pRec->bHoles && uNow - pRec->uComposedMs >= MAP_GROUND_RETRY_MS);
}

} // namespace

eng::Vec2 ccpFixTiled(float x, float y) {
    return eng::Vec2(x, y);
}

// Widens a size by what is lost when position and extent are each floored to whole device pixels.
// With sx = 1.5, x = 1 and w = 512: x * sx = 1.5 floors to 1, which is 0.667 back in layout units,
// so 0.333 is added; 512 * 1.5 is whole and adds nothing. The width becomes 512.333.
eng::Size sizeMakeFixTiled(float x, float y, float w, float h) {
    const eng::Director &d = eng::Director::instance();
    const float sx = d.scaleX() * g_nMapScale, sy = d.scaleY() * g_nMapScale;
    // The scales are divisors below, so a zero or negative one returns the size unchanged.
    if (sx <= 0 || sy <= 0)
        return eng::Size(w, h);
    const float width = w + (x - std::floor(x * sx) / sx) + (w - std::floor(w * sx) / sx);
    const float height = h + (y - std::floor(y * sy) / sy) + (h - std::floor(h * sy) / sy);
    return eng::Size(width, height);
}

// Shows the ground picture of one region, composing it only when KeepPicture turns the existing
// one down. Both ways end in the same place step, because the region's screen position has to be
// worked out anew for each paint.
void KWorldDrawer::_DrawPrimitives_Map(int, int nCount, KRUGroundImage *pList, int, int, int, int bScreen, int nRegionX,
                                       int nRegionY, int, int) {
    if (nCount <= 0 || !pList || !m_pMapLayer || !g_pGameWorld)
        return;
    char szKey[48];
    snprintf(szKey, sizeof(szKey), "%d-%d-dimian", nRegionX, nRegionY);
    // The origin stays in map units for the piece offsets below; sx and sy are the copy that is
    // turned into a screen position.
    const float fOriginX = static_cast<float>(nRegionX) * MAP_REGION_WIDTH;
    const float fOriginY = static_cast<float>(nRegionY) * MAP_REGION_HEIGHT;
    float sx = fOriginX, sy = fOriginY;
    ToScreen(sx, sy);
    const float vh = VisibleHeight();
    auto place = [&](eng::Sprite *s) {
        s->setVisible(true);
        // Screen y grows downward and node y upward, hence the subtraction from the visible
        // height. The position must be set before the size, which is computed from it.
        s->setPosition(ccpFixTiled(sx, vh - sy - TileSize()));
        s->setContentSize(sizeMakeFixTiled(s->position().x, s->position().y, MAP_GROUND_PICTURE, MAP_GROUND_PICTURE));
        s->clipToView(g_nMapScale);
    };

    const uint64_t uNow = g_ClockMs();
    auto rec = m_MapDraw.ground.find(szKey);
    if (eng::Node *pOld = m_pMapLayer->childByName(szKey)) {
        eng::Sprite *pSprite = dynamic_cast<eng::Sprite *>(pOld);
        if (pSprite && KeepPicture(pOld, nCount, rec == m_MapDraw.ground.end() ? nullptr : &rec->second, uNow)) {
            place(pSprite);
            return;
        }
        // The old node has to go before a new one is added under the same name, or childByName
        // could keep finding the old one. This also clears a node of that name that is not a
        // sprite.
        pOld->removeFromParent(true);
    }

    eng::RenderTexture *pCanvas = eng::RenderTexture::create(MAP_GROUND_PICTURE, MAP_GROUND_PICTURE);
    if (!pCanvas)
        return; // no picture this time; the next paint tries again
    ++m_MapDraw.uCanvasesMade;
    pCanvas->setAutoDraw(true);
    pCanvas->setAnchorPoint(RenderOriginAnchor());
    m_pMapLayer->addChild(pCanvas, -2, "canvas_full");
    pCanvas->beginWithClear(0, 0, 0, 0);
    int nDrawn = 0;
    // Set only when a texture could not be had. It makes the picture due for another try once
    // MAP_GROUND_RETRY_MS has passed.
    bool bHoles = false;
    for (int i = 0; i < nCount; ++i) {
        KRUGroundImage &piece = pList[i];
        if (!piece.pszName || !piece.pszName[0])
            continue;
        float px = 0, py = 0;
        int w = 0, h = 0;
        eng::Texture *t = ccgetTxtData(piece.pszName, piece.nFrame, piece.oPosition.nX, piece.oPosition.nY,
                                       piece.oPosition.nZ, px, py, nullptr, piece.nPoints, bScreen, w, h, false, 0);
        if (!t) {
            bHoles = true;
            continue;
        }
        t->setFilter(eng::Texture::Filter::Nearest);
        // Back to map units, so that subtracting the region origin gives an offset within the
        // picture that does not depend on where the view stands.
        ToMap(px, py);
        const float th = t->contentSize().height;
        if (piece.bClip) {
            ClampSource(piece, t);
            // Two map rows make one picture row, and y is counted from the bottom of the canvas. A
            // piece 200 map units below the origin with a texture 64 high gets y =
            // MAP_GROUND_PICTURE - 100 - 64, plus nSrcY.
            DrawPiece(t, Anchor(kAnchorFullClipped), px - fOriginX - static_cast<float>(piece.nSrcX),
                      MAP_GROUND_PICTURE - (py - fOriginY) / 2 - th + static_cast<float>(piece.nSrcY), "spr_draw");
        } else {
            DrawPiece(t, Anchor(kAnchorFullWhole), std::trunc(px - fOriginX),
                      std::trunc(MAP_GROUND_PICTURE - (py - fOriginY) / 2 - th), "spr_draw");
        }
        ++nDrawn;
    }
    pCanvas->end();

    if (eng::Texture *pPicture = pCanvas->texture()) {
        pPicture->setFilter(eng::Texture::Filter::Nearest);
        eng::Sprite *pGround =
            eng::Sprite::createWithTexture(pPicture, eng::Rect(0, 0, MAP_GROUND_PICTURE, MAP_GROUND_PICTURE));
        if (pGround) {
            pGround->setAnchorPoint(RenderOriginAnchor());
            m_pMapLayer->addChild(pGround, -2, szKey);
            // KeepPicture reads this tag as the number of pieces the picture holds, so it must
            // count drawn pieces and not given ones.
            pGround->setTag(nDrawn);
            pGround->setFlippedY(true);
            place(pGround);
            pGround->setVertexRect(eng::Rect(0, 0, 0.5f, 0.5f));
            // Written only once the sprite exists. If composing fails, no node has the name, and
            // the next paint composes again whatever an older record says.
            m_MapDraw.ground[szKey] = KMapDrawState::Ground{nCount, bHoles, uNow};
        }
    }
    // The canvas is needed only while composing and is removed on the failing paths too; otherwise
    // each composition would leave one more on the layer.
    m_pMapLayer->removeChild(pCanvas, true);
}

// The same scheme as the full ground, in whole numbers and with paths stored inside the records.
// The finished sprite goes on the layer at order 1, above the ground pictures at -2. A growing
// piece count does not cause a new composition here.
void KWorldDrawer::Draw_Part_Map(int, int nCount, KRUImagePart *pList, int, int, int, int bScreen, int nRegionX,
                                 int nRegionY, int, int) {
    if (nCount <= 0 || !pList || !m_pMapLayer || !g_pGameWorld)
        return;
    char szKey[48];
    snprintf(szKey, sizeof(szKey), "%d-%d-part", nRegionX, nRegionY);
    const int nOriginX = nRegionX * MAP_REGION_WIDTH, nOriginY = nRegionY * MAP_REGION_HEIGHT;
    int sx = nOriginX, sy = nOriginY;
    ToScreen(sx, sy);
    const float vh = VisibleHeight();
    const eng::Vec2 at(static_cast<float>(sx), vh - static_cast<float>(sy) - TileSize());

    const uint64_t uNow = g_ClockMs();
    auto rec = m_MapDraw.ground.find(szKey);
    if (eng::Node *pOld = m_pMapLayer->childByName(szKey)) {
        // Kept whatever the pieces, unless a piece was missing when it was composed.
        const bool bRetry = rec != m_MapDraw.ground.end() && rec->second.bHoles &&
                            uNow - rec->second.uComposedMs >= MAP_GROUND_RETRY_MS;
        if (!bRetry) {
            pOld->setVisible(true);
            // The view may have moved since the picture was composed, so a kept picture still
            // needs its new position.
            pOld->setPosition(at);
            return;
        }
        pOld->removeFromParent(true);
    }

    eng::RenderTexture *pCanvas = eng::RenderTexture::create(MAP_GROUND_PICTURE, MAP_GROUND_PICTURE);
    if (!pCanvas)
        return;
    ++m_MapDraw.uCanvasesMade;
    pCanvas->setAutoDraw(true);
    pCanvas->setAnchorPoint(RenderOriginAnchor());
    pCanvas->setPosition(static_cast<float>(sx) + TileHalfSize(), vh - static_cast<float>(sy) - TileHalfSize());
    m_pMapLayer->addChild(pCanvas, -1, "canvas_part");
    pCanvas->beginWithClear(0, 0, 0, 0);
    bool bHoles = false;
    for (int i = 0; i < nCount; ++i) {
        KRUImagePart &piece = pList[i];
        const char *pPath = InlinePath(piece);
        if (!pPath || !pPath[0])
            continue;
        int px = 0, py = 0, w = 0, h = 0;
        eng::Texture *t = ccgetTxtData(pPath, piece.nFrame, piece.oPosition.nX, piece.oPosition.nY, piece.oPosition.nZ,
                                       px, py, nullptr, piece.nPoints, bScreen, w, h, false, 0);
        if (!t) {
            bHoles = true;
            continue;
        }
        ToMap(px, py);
        ClampSource(piece, t);
        const int th = static_cast<int>(t->contentSize().height);
        // The halving is an integer division that drops the fraction toward zero: an offset of 5
        // gives 2, and -5 gives -2.
        DrawPiece(t, Anchor(kAnchorPart), static_cast<float>(px - nOriginX - piece.nSrcX),
                  static_cast<float>(MAP_GROUND_PICTURE - (py - nOriginY) / 2 - th + piece.nSrcY), "spr_part");
    }
    pCanvas->end();

    if (eng::Texture *pPicture = pCanvas->texture()) {
        eng::Sprite *pPart =
            eng::Sprite::createWithTexture(pPicture, eng::Rect(0, 0, MAP_GROUND_PICTURE, MAP_GROUND_PICTURE));
        if (pPart) {
            pPart->setAnchorPoint(RenderOriginAnchor());
            m_pMapLayer->addChild(pPart, 1, szKey);
            pPart->setFlippedY(true);
            pPart->setPosition(at);
            m_MapDraw.ground[szKey] = KMapDrawState::Ground{nCount, bHoles, uNow};
        }
    }
    m_pMapLayer->removeChild(pCanvas, true);
}

// Finds the building container by its tag or makes it on first use. The layout position is applied
// only at creation. Returns null only when there is no big map layer.
eng::Node *KWorldDrawer::EnsureIpotBuildinNode() {
    if (!m_pBigMapLayer)
        return nullptr;
    if (eng::Node *n = m_pBigMapLayer->childByTag(GW_TAG_IPOT_BUILDIN))
        return n;
    eng::Node *n = eng::Node::create();
    n->setAnchorPoint(Anchor(kAnchorBuildinNode));
    n->setPosition(CachedLayoutFloat(kPositionBuildinNode, "N0"), CachedLayoutFloat(kPositionBuildinNode, "N1"));
    m_pBigMapLayer->addChild(n, 1, GW_TAG_IPOT_BUILDIN);
    return n;
}

void KWorldDrawer::BeginIpotBuildinPaint() {
    if (eng::Node *n = EnsureIpotBuildinNode()) {
        // Sprites must reach the spares before removeAllChildren drops the container's references.
        // The exact type test leaves out classes derived from MapSprite, which a later Take would
        // otherwise hand out as plain ones.
        for (eng::Node *c : n->children())
            if (typeid(*c) == typeid(MapSprite))
                m_MapDraw.buildingSpares.Keep(static_cast<MapSprite *>(c));
        n->removeAllChildren(true);
    }
    // Above-head keys number afresh each paint; plain objects show only when drawn again.
    m_MapDraw.nAboveQuadIndex = 0;
    m_MapDraw.abovePlainUses.clear();
    if (m_pObjAboveLayer)
        if (eng::Node *c = m_pObjAboveLayer->childByName(kAboveHeadKey))
            if (eng::Node *g = c->childByTag(ABOVE_HEAD_PLAIN))
                for (eng::Node *s : g->children())
                    s->setVisible(false);
}

void KWorldDrawer::DrawIpotBuildinPrimitive(KRUImage4 *pImage, int nMode, int bScreen) {
    DrawIpotBuildinSprite(pImage, nMode, bScreen);
}

// Places one building image and returns its sprite, or null when nothing is to be shown: scenery
// hidden, an unknown mode, no usable path, no texture or an empty rectangle.
MapSprite *KWorldDrawer::DrawIpotBuildinSprite(KRUImage4 *pImage, int nMode, int bScreen) {
    if (!pImage || !m_pBigMapLayer || !pImage->szImage[0] || GetCoreOption(CORE_OPTION_HIDE_SCENERY) != 0)
        return nullptr;
    if (nMode != IPOT_DRAW_POINT && nMode != IPOT_DRAW_QUAD)
        return nullptr;
    const char *pPath = InlinePath(*pImage);
    eng::Node *pContainer = EnsureIpotBuildinNode();
    if (!pPath || !pContainer)
        return nullptr;
    int ox = 0, oy = 0, w = 0, h = 0;
    eng::Texture *t = ccgetTxtData(pPath, pImage->nFrame, pImage->oPosition.nX, pImage->oPosition.nY,
                                   pImage->oPosition.nZ, ox, oy, nullptr, pImage->nPoints, bScreen, w, h, false, 0);
    if (!t)
        return nullptr;
    // Point mode shows the whole texture; quad mode cuts it to the image's own rectangle.
    eng::Rect rect(0, 0, t->contentSize().width, t->contentSize().height);
    if (nMode == IPOT_DRAW_QUAD)
        rect = ClampImageRectToTexture(t, pImage);
    if (rect.size.width <= 0 || rect.size.height <= 0)
        return nullptr;
    MapSprite *s = m_MapDraw.buildingSpares.Take();
    if (s) {
        s->setBlendFunc(eng::defaults::kBlendNormal); // as made: the texture's own blend, if any, follows
        s->setTexture(t);
        s->setTextureRect(rect, false, rect.size);
        // The container has to take its reference before the spare's is released, or the sprite
        // could be freed in between. A newly made sprite is autoreleased and needs no release
        // here.
        pContainer->addChild(s, 1);
        s->release(); // the spare's reference; the container holds it now
    } else {
        s = MapSprite::createWithTexture(t, rect);
        if (!s)
            return nullptr;
        pContainer->addChild(s, 1);
    }
    s->setAnchorPoint(Anchor(kAnchorBuilding));
    const eng::Vec2 &c = pContainer->position();
    // Flips to upward y and drops the fraction: height 720, oy 100 and an image 64.5 high give
    // 555.5, so 555.
    const float nodeY = std::trunc(VisibleHeight() - static_cast<float>(oy) - rect.size.height);
    // Children are placed relative to the container, so its own position is taken off again.
    s->setPosition(static_cast<float>(ox) - c.x, nodeY - c.y);
    const KRUPoint3 &a = pImage->oPosition, &b = pImage->oEndPos;
    const KRPosition3 p1{a.nX, a.nY, a.nZ}, p2{b.nX, b.nY, b.nZ};
    if (nMode == IPOT_DRAW_QUAD) {
        const KRPosition3 p3{pImage->oSecondPos.nX, pImage->oSecondPos.nY, pImage->oSecondPos.nZ};
        const KRPosition3 p4{pImage->oThirdPos.nX, pImage->oThirdPos.nY, pImage->oThirdPos.nZ};
        s->setVertexZ(p1, p3, p4, p2, true);
    } else {
        // Start and end are each given at both heights. Since getZ ignores nZ, the depths come
        // from the two rows alone.
        s->setVertexZ(KRPosition3{a.nX, a.nY, a.nZ}, KRPosition3{b.nX, b.nY, a.nZ}, KRPosition3{a.nX, a.nY, b.nZ},
                      KRPosition3{b.nX, b.nY, b.nZ}, false);
    }
    s->setMapPos(p1, p2);
    s->setMapZ(nodeY - c.y);
    s->clipToView(g_nMapScale);
    // The engine's traversal skips a MapSprite, so without this registration it would not be
    // drawn. A spare still listed from before keeps its earlier place in the order.
    s->refreshRender();
    return s;
}
