/*
 * Gives map sprites and containers their depths, base lines and front or back tests, and hands
 * them to the root for drawing. Positions become depths through getZ, and the leftmost and
 * rightmost base points serve the ordering tests. Because visit is empty in both classes, a node
 * appears only after refreshRender has listed it with MapNodeRoot, which later calls drawNode and
 * clears the registered flag.
 */
#include "render/map_node.h"

#include <algorithm>
#include <limits>

#include "core/world/sub_world.h"
#include "platform/engine/matrix.h"
#include "render/map_node_root.h"
#include "render/npc_sprite_batch.h"

// Worked in 64 bits so the subtraction cannot overflow before the clamp. A row of 1001 with view
// origin 300 gives 500 - 300 = 200; without a sub world the origin counts as 0.
void getZ(const KRPosition3 &p, int &z) {
    const int64_t nOrigin = SubWorld ? SubWorld[0].m_nViewOriginY : 0;
    const int64_t v = static_cast<int64_t>(p.nY) / 2 - nOrigin;
    const int64_t lo = std::numeric_limits<int32_t>::min(), hi = std::numeric_limits<int32_t>::max();
    z = static_cast<int>(std::clamp(v, lo, hi));
}

// Compares the signs of two cross products, one for c and one for the far point (0, 1000000000).
// For a = (0, 0), b = (10, 0) and c = (5, 3), s1 is -30 and s2 is negative, so the result is true;
// c = (5, -3) gives s1 = 30 and false. If a and b coincide, both are 0 and every c passes.
bool testFrontPos(const KRPosition3 &a, const KRPosition3 &b, const KRPosition3 &c) {
    const float ax = static_cast<float>(a.nX), ay = static_cast<float>(a.nY);
    const float dx = static_cast<float>(b.nX) - ax, dy = static_cast<float>(b.nY) - ay;
    const float s1 = (static_cast<float>(c.nX) - ax) * dy - (static_cast<float>(c.nY) - ay) * dx;
    const float s2 = (0.0f - ax) * dy - (1000000000.0f - ay) * dx;
    return s1 * s2 >= 0;
}

// Strictly below: with ends on rows 100 and 120, row 120 fails and row 121 passes.
bool testFrontPos_(const KRPosition3 &a, const KRPosition3 &b, const KRPosition3 &c) {
    return c.nY > std::max(a.nY, b.nY);
}

namespace {

// Left = the point of smallest x, right = of largest x; the earlier point wins ties.
void LeftRight(const KRPosition3 *p[4], KRPosition2 &left, KRPosition2 &right) {
    const KRPosition3 *l = p[0], *r = p[0];
    for (int i = 1; i < 4; ++i) {
        if (p[i]->nX < l->nX)
            l = p[i];
        if (p[i]->nX > r->nX)
            r = p[i];
    }
    left = {l->nX, l->nY};
    right = {r->nX, r->nY};
}

void MinMaxDepth(const KRPosition3 *p[4], int &lo, int &hi) {
    getZ(*p[0], lo);
    hi = lo;
    for (int i = 1; i < 4; ++i) {
        int d;
        getZ(*p[i], d);
        lo = std::min(lo, d);
        hi = std::max(hi, d);
    }
}

// Spans that only touch do not overlap: 0 to 10 and 10 to 20 give false. A zero-width span at 10
// does overlap 0 to 20.
bool SpansOverlap(MapINode *a, MapINode *b) {
    return a->getRightPos()->nX > b->getLeftPos()->nX && a->getLeftPos()->nX < b->getRightPos()->nX;
}

} // namespace

// ---- MapSprite

MapSprite *MapSprite::createWithTexture(eng::Texture *texture) {
    if (!texture)
        return nullptr;
    const eng::Size &cs = texture->contentSize();
    return createWithTexture(texture, eng::Rect(0, 0, cs.width, cs.height));
}

MapSprite *MapSprite::createWithTexture(eng::Texture *texture, const eng::Rect &rect) {
    MapSprite *s = new MapSprite();
    if (!s->initWithTexture(texture, rect, false)) {
        // Deleted directly because autorelease has not been called yet. On success the caller must
        // retain or parent the sprite to keep it.
        delete s;
        return nullptr;
    }
    s->autorelease();
    return s;
}

MapSprite::~MapSprite() = default;

void MapSprite::setVertexZ(int bl, int br, int tl, int tr) {
    m_nDepthBR = br;
    m_nDepthTL = tl;
    m_nDepthTR = tr;
    eng::Sprite::setVertexZ(static_cast<float>(bl));
    m_quad.bl.z = static_cast<float>(bl);
    m_quad.br.z = static_cast<float>(br);
    m_quad.tl.z = static_cast<float>(tl);
    m_quad.tr.z = static_cast<float>(tr);
}

void MapSprite::setVertexZ(const KRPosition3 &p1, const KRPosition3 &p2, const KRPosition3 &p3, const KRPosition3 &p4,
                           bool) {
    const KRPosition3 *p[4] = {&p1, &p2, &p3, &p4};
    int lo, hi;
    MinMaxDepth(p, lo, hi);
    // The left corners take the smallest depth and the right corners the largest, whichever point
    // they came from. Rows 400 and 600 with view origin 0 give 200 on the left and 300 on the
    // right. Unlike the integer form, this leaves m_quad alone.
    eng::Sprite::setVertexZ(static_cast<float>(lo));
    m_nDepthBR = hi;
    m_nDepthTL = lo;
    m_nDepthTR = hi;
    LeftRight(p, m_LeftPos, m_RightPos);
}

void MapSprite::setPoints(const KRPosition3 &p1, const KRPosition3 &, const KRPosition3 &, const KRPosition3 &, int,
                          int, int, int i4) {
    int d;
    getZ(p1, d);
    // Only p1 and i4 count. With a depth of 200 and i4 = 50, the right corners get -200 and the
    // left ones -150.
    m_nDepthBR = -d;
    m_nDepthTL = i4 - d;
    m_nDepthTR = -d;
    eng::Sprite::setVertexZ(static_cast<float>(i4 - d));
}

void MapSprite::setVertexZ(float z) {
    const int n = static_cast<int>(z);
    m_nDepthBR = m_nDepthTL = m_nDepthTR = n;
    eng::Sprite::setVertexZ(z);
}

int MapSprite::testBackOrFront(MapINode *other) {
    const KRPosition2 &al = m_LeftPos, &ar = m_RightPos;
    const KRPosition2 &bl = *other->getLeftPos(), &br = *other->getRightPos();
    // With overlapping spans, 1 needs this sprite's whole base line at or below the other's: rows
    // 300 to 320 against 250 to 300 give 1. Interleaved rows give -1 whichever sprite asks, so the
    // answer does not simply flip when the two are swapped.
    if (SpansOverlap(this, other))
        return std::min(al.nY, ar.nY) >= std::max(bl.nY, br.nY) ? 1 : -1;
    return (al.nY + ar.nY) / 2 > (bl.nY + br.nY) / 2 ? 1 : -1;
}

void MapSprite::drawNode() {
    eng::MatrixStack &ms = eng::MatrixStack::instance();
    ms.push();
    // Names the base class because MapSprite::visit is empty; a plain visit() would draw nothing.
    eng::Sprite::visit();
    ms.pop();
}

void MapSprite::setMapPos(const KRPosition3 &start, const KRPosition3 &end) {
    m_StartPos = start;
    m_EndPos = end;
}

bool MapSprite::isFrontPos(MapINode *other) {
    return testFrontPos(m_StartPos, m_EndPos, *other->getStartPos()) ||
           testFrontPos(m_StartPos, m_EndPos, *other->getEndPos());
}

void MapSprite::refreshRender() {
    // The flag keeps a sprite from being listed, and so drawn, twice. It stays set until the root
    // calls clearDirty.
    if (m_bRegistered)
        return;
    MapNodeRoot::sharedInstance()->addMapSprite(this);
    m_bRegistered = true;
}

void MapSprite::draw() {
    eng::Sprite::draw();
}

void MapSprite::updateTransform() {
    // Only an engine sprite batch would call this, and none exists; kept as the batch form:
    // corners in the parent's space with the map depths as their z.
    if (!isVisible()) {
        for (eng::QuadVertex *v : {&m_quad.tl, &m_quad.bl, &m_quad.tr, &m_quad.br})
            v->x = v->y = v->z = 0;
        return;
    }
    // Centres the trimmed rectangle in the untrimmed size: 100 wide with a rectangle of 80 gives
    // corners at 10 and 90.
    const float x0 = (m_untrimmed.width - m_rect.size.width) * 0.5f;
    const float y0 = (m_untrimmed.height - m_rect.size.height) * 0.5f;
    const float x1 = x0 + m_rect.size.width, y1 = y0 + m_rect.size.height;
    const eng::AffineTransform t = nodeToParentTransform();
    auto place = [&t](eng::QuadVertex &v, float x, float y, float z) {
        const eng::Vec2 p = t.apply(eng::Vec2(x, y));
        v.x = p.x, v.y = p.y, v.z = z;
    };
    place(m_quad.bl, x0, y0, vertexZ());
    place(m_quad.br, x1, y0, static_cast<float>(m_nDepthBR));
    place(m_quad.tl, x0, y1, static_cast<float>(m_nDepthTL));
    place(m_quad.tr, x1, y1, static_cast<float>(m_nDepthTR));
}

// ---- MapContainerNode

MapContainerNode *MapContainerNode::create() {
    return eng::createObject<MapContainerNode>();
}

MapContainerNode::~MapContainerNode() = default;

void MapContainerNode::drawNode() {
    G1NpcSpriteBatch::Shared()->DrawContainer(this);
    // Reset after drawing, since setMinY only ever lowers the value and an old minimum would
    // otherwise carry into the next frame.
    m_fMinY = 0;
}

// Tests whether this container's left point and the map origin (0, 0) lie on opposite sides of the
// other's line. For a line from (100, 200) to (300, 200) and a point at (200, 250), the sides are
// 10000 and -40000, so the result is 1. A point on the line gives -1. The minimum offset is never
// above 0, so it can only push the point further down.
int MapContainerNode::testBackOrFront(MapINode *other) {
    const KRPosition2 &l = *other->getLeftPos(), &r = *other->getRightPos();
    if (SpansOverlap(this, other)) {
        const float px = static_cast<float>(m_LeftPos.nX);
        const float py = static_cast<float>(m_LeftPos.nY) - 3.0f * m_fMinY;
        const float rx = static_cast<float>(r.nX), ry = static_cast<float>(r.nY);
        const float ly = static_cast<float>(l.nY), lx = static_cast<float>(l.nX);
        auto side = [&](float qx, float qy) { return (qx - rx) * (ly - ry) - (qy - ry) * (lx - rx); };
        return side(px, py) * side(0.0f, 0.0f) < 0 ? 1 : -1;
    }
    return std::min(l.nY, r.nY) < std::min(m_LeftPos.nY, m_RightPos.nY) ? 1 : -1;
}

void MapContainerNode::setVertexZ(const KRPosition3 &p1, const KRPosition3 &p2, const KRPosition3 &p3,
                                  const KRPosition3 &p4, bool) {
    const KRPosition3 *p[4] = {&p1, &p2, &p3, &p4};
    int lo, hi;
    MinMaxDepth(p, lo, hi);
    eng::Node::setVertexZ(static_cast<float>(lo));
    LeftRight(p, m_LeftPos, m_RightPos);
}

// Sets just the span, to a single point; the node's vertex z stays as it was.
void MapContainerNode::setVertexZ(const KRPosition3 &p) {
    m_LeftPos = {p.nX, p.nY};
    m_RightPos = m_LeftPos;
}

bool MapContainerNode::isFrontPos(MapINode *other) {
    // One end of the other node below both ends of this one is enough.
    return testFrontPos_(m_StartPos, m_EndPos, *other->getStartPos()) ||
           testFrontPos_(m_StartPos, m_EndPos, *other->getEndPos());
}

void MapContainerNode::setMapPos(const KRPosition3 &start, const KRPosition3 &end) {
    m_StartPos = start;
    m_EndPos = end;
}

void MapContainerNode::refreshRender() {
    if (m_bRegistered)
        return;
    MapNodeRoot::sharedInstance()->addMapNode(this);
    m_bRegistered = true;
}

bool MapContainerNode::isNpcContainer() const {
    // Only the top four bits decide; the other 60 may hold anything.
    return (tag64() & kMapNodeKindMask) == kMapNodeKindNpc;
}

// ---- MapNode

MapNode *MapNode::create() {
    MapNode *n = eng::createObject<MapNode>();
    if (n)
        n->m_nSpriteCount = 0;
    return n;
}
