/*
 * Puts the still scenery of a map on screen and takes it away again: one background picture in the
 * map layer, and house and tree sprites in the big map layer. Scenery hangs in three levels: a
 * region node found by its 64-bit key, a group per scenery kind, then sprites found by a running
 * number. That number is the group's sprite count, so the counts must go back to 0 before a region
 * is drawn again; otherwise new sprites are added instead of the old ones being reused. Pictures
 * read from the pak list go through the engine's texture cache.
 */
#include <cstring>
#include <vector>

#include "base/pak_list.h"
#include "core/world/core_option.h"
#include "platform/engine/director.h"
#include "platform/engine/sprite.h"
#include "platform/engine/texture.h"
#include "platform/engine/texture_cache.h"
#include "render/layout_values.h"
#include "render/map_draw.h"
#include "render/map_node.h"
#include "render/sprite_helpers.h"
#include "render/world_drawer.h"

KRegionSceneryNode *KRegionSceneryNode::create() {
    return eng::createObject<KRegionSceneryNode>();
}

int KRegionSceneryNode::GetChildCount(int nChildTag) {
    eng::Node *g = childByTag(nChildTag);
    return g ? static_cast<int>(g->childCount()) : 0;
}

// The count is also the number of the last sprite key handed out, so 0 makes the next draw start
// at key 1 and meet the existing sprites again. A group that does not exist yet is left out, not
// created.
void KRegionSceneryNode::SetUsedSpriteCount(int nCount) {
    for (int tag : {MAP_SCENERY_HOUSES, MAP_SCENERY_TREES})
        if (MapNode *g = dynamic_cast<MapNode *>(childByTag(tag)))
            g->setSpriteCount(nCount);
}

void KRegionSceneryNode::HideChildren(int nChildTag) {
    if (eng::Node *g = childByTag(nChildTag))
        for (eng::Node *s : g->children())
            s->setVisible(false);
}

MapNode *KRegionSceneryNode::group(int nChildTag) {
    if (MapNode *g = dynamic_cast<MapNode *>(childByTag(nChildTag)))
        return g;
    MapNode *g = MapNode::create();
    g->setPosition(RenderOrigin());
    g->setAnchorPoint(RenderOriginAnchor());
    addChild(g, 2, nChildTag);
    return g;
}

namespace {

float VisibleHeight() {
    return eng::Director::instance().visibleSize().height;
}

} // namespace

// The key and the path are separate because callers name their textures differently: the
// background uses the path itself, the mini map a key built from the file id. A failed read stores
// nothing here, so the next call tries the pak list again.
eng::Texture *G1CachedPicture(const std::string &key, const char *pPath) {
    eng::TextureCache &cache = eng::TextureCache::instance();
    if (eng::Texture *t = cache.textureForKey(key))
        return t;
    if (!g_pPakList)
        return nullptr;
    XPackElemFileRef ref;
    if (!g_pPakList->pGetFilePath(pPath, ref) || ref.nSize <= 0)
        return nullptr;
    // The buffer has one zero byte past the file's data; the decoder is given just the nRead bytes
    // that were really read.
    std::vector<unsigned char> bytes(static_cast<size_t>(ref.nSize) + 1, 0);
    const int nRead = g_pPakList->ElemFileRead(ref, bytes.data(), ref.nSize);
    if (nRead <= 0)
        return nullptr;
    return cache.addEncoded(key, bytes.data(), static_cast<size_t>(nRead));
}

void KWorldDrawer::DrawPrimitives_MapBackground(KRUImage *pImage) {
    // memchr proves that the fixed array holds a terminator before the name is used as a C string.
    if (!pImage || !m_pMapLayer || !memchr(pImage->szImage, 0, sizeof(pImage->szImage)) || !pImage->szImage[0])
        return;
    // An existing background keeps its picture whatever pImage names now. A new picture appears
    // only after the old child is gone, as after ClearMapLayers.
    if (eng::Node *old = m_pMapLayer->childByTag(GW_TAG_MAP_BACKGROUND)) {
        m_pMapLayer->reorderChild(old, -10);
        old->setVisible(true);
        return;
    }
    eng::Texture *t = G1CachedPicture(pImage->szImage, pImage->szImage);
    if (!t)
        return;
    eng::Sprite *s = eng::Sprite::createWithTexture(t);
    if (!s)
        return;
    m_pMapLayer->addChild(s, 0, GW_TAG_MAP_BACKGROUND);
    s->setAnchorPoint(RenderOriginAnchor());
    const eng::Size &vs = eng::Director::instance().visibleSize();
    const float fBase = CachedLayoutFloat("WidePrimitive", "BaseWidth");
    const float th = t->contentSize().height;
    const float x = static_cast<float>(pImage->oPosition.nX), y = static_cast<float>(pImage->oPosition.nY);
    // The sign of nX picks the layout. From 0 up, the picture is scaled by the screen width: with
    // a width of 1200 and a base of 800 the scale is 1.5, so a picture 400 high at y 10 on a
    // screen 700 high lands at 700 - 600 - 15 = 85. The x offset itself is not scaled.
    if (pImage->oPosition.nX >= 0) {
        const float scale = fBase > 0 ? vs.width / fBase : 1.0f;
        s->setScale(scale);
        s->setPosition(x, vs.height - th * scale - y * scale);
    } else {
        // A negative nX keeps the picture at its own size and shifts it by a share of the spare
        // width: width 1200, base 800 and factor 0.5 give 200, so nX -50 ends at 150.
        const float fCentre = fBase > 0 ? (vs.width - fBase) * CachedLayoutFloat("WidePrimitive", "CenterFactor") : 0;
        s->setScale(1);
        s->setPosition(fCentre + x, vs.height - th - y);
    }
    m_pMapLayer->reorderChild(s, -10);
    s->setVisible(true);
}

KRegionSceneryNode *KWorldDrawer::RegionSceneryNode(uint64_t uKey, bool bCreate) {
    if (!m_pBigMapLayer)
        return nullptr;
    eng::Node *n = m_pBigMapLayer->childByTag64(static_cast<int64_t>(uKey));
    if (KRegionSceneryNode *r = dynamic_cast<KRegionSceneryNode *>(n))
        return r;
    // A child of another type under this key gives null even with bCreate, so that two children
    // never share one key through this method.
    if (n || !bCreate)
        return nullptr;
    KRegionSceneryNode *r = KRegionSceneryNode::create();
    if (!r)
        return nullptr;
    r->setTag64(static_cast<int64_t>(uKey));
    r->setPosition(RenderOrigin());
    r->setAnchorPoint(RenderOriginAnchor());
    m_pBigMapLayer->addChild(r, 1);
    return r;
}

void KWorldDrawer::DrawPrimitives_BigMap(int, int nCount, KRUImage4 *pList, int nFrameValue, int nKind, int, int,
                                         int nRegionX, int nRegionY) {
    if (!pList || !m_pBigMapLayer || !g_pGameWorld || GetCoreOption(CORE_OPTION_HIDE_SCENERY) != 0)
        return;
    KRegionSceneryNode *pRegion = RegionSceneryNode(G1RegionNodeKey(nRegionX, nRegionY), true);
    // The region node is made before the count and kind are tested, so an empty list or an unknown
    // kind still leaves a region node behind.
    if (!pRegion || nCount < 1 || (nKind != MAP_SCENERY_HOUSES && nKind != MAP_SCENERY_TREES))
        return;
    MapNode *pGroup = pRegion->group(nKind);
    const uint64_t uKind = nKind == MAP_SCENERY_TREES ? kTreeSpriteKind : kHouseSpriteKind;
    const float vh = VisibleHeight();
    for (int i = 0; i < nCount; ++i) {
        KRUImage4 &r = pList[i];
        // The number moves on even when the record's texture is missing, which ties record i to
        // the same sprite from one draw to the next: after a reset, three records get 1, 2 and 3.
        // The kind bits are then joined to the number to form the key.
        pGroup->setSpriteCount(pGroup->spriteCount() + 1);
        const int64_t key =
            static_cast<int64_t>(static_cast<uint64_t>(static_cast<uint32_t>(pGroup->spriteCount())) | uKind);
        eng::Texture *t = nullptr;
        int lx = 0, ly = 0, w = 0, h = 0;
        if (memchr(r.szImage, 0, sizeof(r.szImage)))
            t = ccgetTxtData(r.szImage, r.nFrame, r.oPosition.nX, r.oPosition.nY, r.oPosition.nZ, lx, ly, nullptr,
                             r.nPoints, nFrameValue, w, h, false, 0);
        MapSprite *s = dynamic_cast<MapSprite *>(pGroup->childByTag64(key));
        // Without a texture an existing sprite keeps its old picture and place and is still shown;
        // a record with neither sprite nor texture is skipped.
        if (!s && !t)
            continue;
        if (t) {
            const eng::Rect rect = nKind == MAP_SCENERY_TREES
                                       ? ClampImageRectToTexture(t, &r)
                                       : eng::Rect(0, 0, t->contentSize().width, t->contentSize().height);
            if (s) {
                SetSpriteTextureIfChanged(s, t, rect);
            } else {
                s = MapSprite::createWithTexture(t, rect);
                if (!s)
                    continue;
                s->setTag64(key);
                pGroup->addChild(s, 1);
                s->setAnchorPoint(RenderOriginAnchor());
            }
            const eng::Vec2 &g = pGroup->position();
            // ly counts downwards from the top of the screen while node positions count upwards,
            // so the picture's height comes off as well. With a visible height of 600, ly 100,
            // height 50 and the group at 0, y is 450. The same y is then given to the sprite as
            // its map depth.
            const float y = vh - static_cast<float>(ly) - rect.size.height - g.y;
            s->setPosition(static_cast<float>(lx) - g.x, y);
            const KRPosition3 p1{r.oPosition.nX, r.oPosition.nY, r.oPosition.nZ};
            const KRPosition3 p2{r.oEndPos.nX, r.oEndPos.nY, r.oEndPos.nZ};
            const KRPosition3 p3{r.oSecondPos.nX, r.oSecondPos.nY, r.oSecondPos.nZ};
            const KRPosition3 p4{r.oThirdPos.nX, r.oThirdPos.nY, r.oThirdPos.nZ};
            s->setVertexZ(p1, p2, p3, p4, false);
            s->setMapPos(p1, p2);
            s->setMapZ(y);
            s->clipToView(g_nMapScale);
        }
        s->setVisible(true);
        s->refreshRender();
    }
}

void KWorldDrawer::ClearMapLayers() {
    for (eng::Node *n : {m_pMapLayer, m_pBigMapLayer, m_pObjAboveLayer})
        if (n)
            n->removeAllChildren(true);
    // The ground records and spare buildings are emptied in the same call as the layers, so the
    // bookkeeping does not outlive the nodes.
    m_MapDraw.ground.clear();
    m_MapDraw.buildingSpares.Clear();
}

void KWorldDrawer::RemoveMapLayerChild(const char *pName) {
    if (!m_pMapLayer || !pName)
        return;
    m_pMapLayer->removeChildByName(pName, true);
    m_MapDraw.ground.erase(pName);
}

// The region node itself stays, without children; the next DrawPrimitives_BigMap call for it makes
// its group again.
void KWorldDrawer::RemoveBuildingNodeChildren(uint64_t uKey) {
    if (KRegionSceneryNode *r = RegionSceneryNode(uKey, false))
        r->removeAllChildren(true);
}

void KWorldDrawer::HideAboveNodeChildren(const char *pKey, int nChildTag) {
    if (!m_pObjAboveLayer || !pKey)
        return;
    eng::Node *c = m_pObjAboveLayer->childByName(pKey);
    if (!c)
        return;
    // The loop does not stop at the first match, so several groups with the same tag are all
    // hidden. Nothing is removed.
    for (eng::Node *g : c->children())
        if (g->tag() == nChildTag)
            for (eng::Node *s : g->children())
                s->setVisible(false);
}

void KWorldDrawer::ResetBigMapSpriteCounters() {
    if (!m_pBigMapLayer)
        return;
    // Two levels are reset, the layer's MapNode children and their own MapNode children. The
    // sprites stay as they are, visible or not; hiding them is a separate step.
    for (eng::Node *n : m_pBigMapLayer->children())
        if (MapNode *m = dynamic_cast<MapNode *>(n)) {
            m->setSpriteCount(0);
            for (eng::Node *c : m->children())
                if (MapNode *mc = dynamic_cast<MapNode *>(c))
                    mc->setSpriteCount(0);
        }
}

iMapBuildingNode *KWorldDrawer::FindBuildingNode(uint64_t uKey) {
    return RegionSceneryNode(uKey, false);
}
