/*
 * Turns a batch of image records into sprites above the map, kept in a tree that is made on
 * demand: layer, container, one group per kind, then sprites found by name. A sprite found again
 * is shown and moved instead of created. Quads are named by a running number, plain pictures by
 * image, frame and use count; both counters live in m_MapDraw and only rise here, so finding the
 * same names in the next paint depends on their being started over in between.
 */
#include <cmath>
#include <cstdio>
#include <cstring>

#include "base/file_path.h"
#include "platform/engine/director.h"
#include "platform/engine/sprite.h"
#include "platform/engine/texture.h"
#include "render/layout_values.h"
#include "render/map_draw.h"
#include "render/map_node.h"
#include "render/sprite_helpers.h"
#include "render/world_drawer.h"

namespace {

eng::Node *AboveHeadContainer(eng::Node *pLayer) {
    if (eng::Node *c = pLayer->childByName(kAboveHeadKey))
        return c;
    eng::Node *c = eng::Node::create();
    pLayer->addChild(c, 1, kAboveHeadKey);
    c->setPosition(RenderOrigin());
    c->setAnchorPoint(RenderOriginAnchor());
    return c;
}

MapNode *AboveHeadGroup(eng::Node *pContainer, int nKind) {
    // A child with this tag that is no MapNode is not used: the cast gives null and a new group is
    // added.
    if (MapNode *g = dynamic_cast<MapNode *>(pContainer->childByTag(nKind)))
        return g;
    MapNode *g = MapNode::create();
    pContainer->addChild(g, 4, nKind);
    g->setPosition(RenderOrigin());
    g->setAnchorPoint(RenderOriginAnchor());
    return g;
}

eng::Sprite *NewAboveSprite(eng::Node *pGroup, eng::Texture *t, const eng::Rect &rect, const char *pKey) {
    eng::Sprite *s = eng::Sprite::createWithTexture(t, rect);
    if (!s)
        return nullptr;
    pGroup->addChild(s, 1, 0);
    s->setName(pKey);
    s->setPosition(RenderOrigin());
    s->setAnchorPoint(RenderOriginAnchor());
    return s;
}

// Record y runs down from the top of the view, node y runs up: with a view 640 high, y 100 and
// height 50 the result is 490. The group's position is taken off because a child's position is
// relative to its parent; a group at -10 makes that 500. Truncation comes first, so the sum of
// both stays a whole number.
void PlaceAboveSprite(eng::Sprite *s, const eng::Node *pGroup, int x, int y, float fHeight) {
    const float vh = eng::Director::instance().visibleSize().height;
    const eng::Vec2 &g = pGroup->position();
    s->setPosition(static_cast<float>(x) - g.x, std::trunc(vh - static_cast<float>(y) - fHeight) - g.y);
    s->clipToView(g_nMapScale);
}

} // namespace

void KWorldDrawer::DrawAboveHead(int, int, int, int nCount, KRUImage4 *pList, int nKind, int bScreen) {
    if (!g_pGameWorld || !pList || !m_pObjAboveLayer)
        return;
    eng::Node *pContainer = AboveHeadContainer(m_pObjAboveLayer);
    if (nKind != ABOVE_HEAD_QUADS && nKind != ABOVE_HEAD_PLAIN)
        return;
    MapNode *pGroup = AboveHeadGroup(pContainer, nKind);
    if (nCount <= 0)
        return;
    char szKey[48];
    if (nKind == ABOVE_HEAD_QUADS) {
        // Keys number on across the batches of one paint.
        const int nBase = m_MapDraw.nAboveQuadIndex;
        // Raised by the whole batch before the loop, so a skipped record leaves a gap and the
        // others keep their numbers: from base 5, three records with the middle one skipped use
        // "5" and "7", and the next batch starts at 8.
        m_MapDraw.nAboveQuadIndex += nCount;
        for (int i = 0; i < nCount; ++i) {
            KRUImage4 &r = pList[i];
            // The name is used as a C string below, so it must have its terminator inside the
            // array.
            if (!memchr(r.szImage, 0, sizeof(r.szImage)))
                continue;
            int x = 0, y = 0, w = 0, h = 0;
            eng::Texture *t = ccgetTxtData(r.szImage, r.nFrame, r.oPosition.nX, r.oPosition.nY, r.oPosition.nZ, x, y,
                                           nullptr, r.nPoints, bScreen, w, h, false, 0);
            if (!t)
                continue;
            const eng::Rect rect = ClampImageRectToTexture(t, &r);
            snprintf(szKey, sizeof(szKey), "%d", nBase + i);
            eng::Sprite *s = dynamic_cast<eng::Sprite *>(pGroup->childByName(szKey));
            if (s) {
                s->setVisible(true);
                // The running number says nothing about the picture, so a reused sprite takes
                // texture and rectangle anew. The plain sprites further down have image and frame
                // in their name and are only shown and placed.
                s->setTexture(t);
                s->setTextureRect(rect);
            } else if (!(s = NewAboveSprite(pGroup, t, rect, szKey))) {
                continue;
            }
            PlaceAboveSprite(s, pGroup, x, y, rect.size.height);
        }
        return;
    }
    for (int i = 0; i < nCount; ++i) {
        KRUImage4 &r = pList[i];
        // Here a record without a terminated name or a texture ends the call, where a quad is just
        // skipped.
        if (!memchr(r.szImage, 0, sizeof(r.szImage)))
            return;
        int x = 0, y = 0, w = 0, h = 0;
        eng::Texture *t = ccgetTxtData(r.szImage, r.nFrame, r.oPosition.nX, r.oPosition.nY, r.oPosition.nZ, x, y,
                                       nullptr, r.nPoints, bScreen, w, h, false, 0);
        if (!t)
            return;
        // Equal objects in view each take their own sprite: the number counts the uses this paint.
        const uint32_t uId = g_FileName2Id(r.szImage);
        // A new map entry starts at 0, so the first use of image 77, frame 0 is named "77-0_2" and
        // the second "77-0_3". Counting comes after the texture check, so a record without a
        // texture uses up no number.
        const int nUse = m_MapDraw.abovePlainUses[{uId, r.nFrame}]++;
        snprintf(szKey, sizeof(szKey), "%u-%d_%d", uId, static_cast<int>(r.nFrame), 2 + nUse);
        const float th = t->contentSize().height;
        if (eng::Sprite *s = dynamic_cast<eng::Sprite *>(pGroup->childByName(szKey))) {
            s->setVisible(true);
            PlaceAboveSprite(s, pGroup, x, y, th);
            continue;
        }
        eng::Sprite *s =
            NewAboveSprite(pGroup, t, eng::Rect(0, 0, t->contentSize().width, t->contentSize().height), szKey);
        if (s)
            PlaceAboveSprite(s, pGroup, x, y, th);
        return; // one new sprite per call: later records wait for later calls
    }
}
