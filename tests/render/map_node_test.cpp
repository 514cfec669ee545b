// The depth, side and order rules of map nodes, without drawing.
#include <gtest/gtest.h>

#include <climits>

#include "core/world/sub_world.h"
#include "platform/engine/director.h"
#include "render/map_node.h"
#include "render/world_drawer.h"
#include "support/world_scene.h"

namespace {

// The sub world's view origin for getZ, restored afterwards.
class ViewOrigin {
public:
    explicit ViewOrigin(int y) : m_pPrev(SubWorld) {
        m_World.m_nViewOriginY = y;
        SubWorld = &m_World;
    }
    ~ViewOrigin() { SubWorld = m_pPrev; }

private:
    KSubWorld m_World;
    KSubWorld *m_pPrev;
};

KRPosition3 P(int x, int y) {
    return KRPosition3{x, y, 0};
}

class MapNodeTest : public ::testing::Test {
public:
    // Nodes need no GL here; the harness gives the engine (and the renderer) a clean state.
    testsupport::WorldScene world{testsupport::WorldScene::kRoot};
};

TEST_F(MapNodeTest, FourBasePointsGiveDepthsAndSides) {
    ViewOrigin origin(10);
    MapSprite *s = MapSprite::createWithTexture(testsupport::SolidTexture(255, 0, 0, 255));
    ASSERT_NE(s, nullptr);
    s->setVertexZ(P(10, 100), P(30, 80), P(20, 60), P(30, 120), false);
    EXPECT_EQ(s->vertexZ(), 20);
    EXPECT_EQ(s->cornerDepthBR(), 50);
    EXPECT_EQ(s->cornerDepthTL(), 20);
    EXPECT_EQ(s->cornerDepthTR(), 50);
    EXPECT_EQ(s->getLeftPos()->nX, 10);
    EXPECT_EQ(s->getLeftPos()->nY, 100);
    // p2 wins the tie of largest x with p4.
    EXPECT_EQ(s->getRightPos()->nX, 30);
    EXPECT_EQ(s->getRightPos()->nY, 80);

    // Equal x: p1 is both.
    s->setVertexZ(P(5, 40), P(5, 50), P(5, 60), P(5, 70), false);
    EXPECT_EQ(s->getLeftPos()->nY, 40);
    EXPECT_EQ(s->getRightPos()->nY, 40);

    // The container form: vertex z and sides alike, no corner depths.
    MapContainerNode *c = MapContainerNode::create();
    c->setVertexZ(P(10, 100), P(30, 80), P(20, 60), P(30, 120), false);
    EXPECT_EQ(c->vertexZ(), 20);
    EXPECT_EQ(c->getRightPos()->nY, 80);
    c->setVertexZ(P(7, 9));
    EXPECT_EQ(c->getLeftPos()->nX, 7);
    EXPECT_EQ(c->getRightPos()->nY, 9);
}

TEST_F(MapNodeTest, CornerDepthFormsAndRectChangesKeepThem) {
    ViewOrigin origin(0);
    MapSprite *s = MapSprite::createWithTexture(testsupport::SolidTexture(255, 0, 0, 255));
    s->setVertexZ(10, -5, 3, 7);
    auto expectQuad = [s](const char *when) {
        SCOPED_TRACE(when);
        EXPECT_EQ(s->quad().bl.z, 10);
        EXPECT_EQ(s->quad().br.z, -5);
        EXPECT_EQ(s->quad().tl.z, 3);
        EXPECT_EQ(s->quad().tr.z, 7);
    };
    expectQuad("set");
    EXPECT_EQ(s->vertexZ(), 10);
    s->setTextureRect(eng::Rect(0, 0, 4, 4));
    s->setColor(eng::Color3B(1, 2, 3));
    s->setOpacity(9);
    s->setFlippedX(true);
    s->setFlippedY(true);
    expectQuad("after rect, colour, opacity and flip");

    // setPoints: d = getZ(p1) = 40, i4 = 6.
    s->setPoints(P(0, 80), P(1, 1), P(2, 2), P(3, 3), 1, 2, 3, 6);
    EXPECT_EQ(s->cornerDepthBR(), -40);
    EXPECT_EQ(s->cornerDepthTL(), -34);
    EXPECT_EQ(s->cornerDepthTR(), -40);
    EXPECT_EQ(s->vertexZ(), -34);

    s->setVertexZ(12.75f);
    EXPECT_EQ(s->cornerDepthBR(), 12);
    EXPECT_EQ(s->cornerDepthTL(), 12);
    EXPECT_EQ(s->cornerDepthTR(), 12);
    EXPECT_FLOAT_EQ(s->vertexZ(), 12.75f);
}

TEST_F(MapNodeTest, DepthOfAPointTruncatesAndSaturates) {
    struct Case {
        int y, origin, want;
    } cases[] = {
        {-7, 0, -3}, {7, 0, 3}, {100, 10, 40}, {INT_MIN, INT_MAX, INT_MIN}, {INT_MAX, INT_MIN, INT_MAX},
    };
    for (const Case &c : cases) {
        ViewOrigin origin(c.origin);
        int z = 0;
        getZ(P(0, c.y), z);
        EXPECT_EQ(z, c.want) << "y " << c.y << " origin " << c.origin;
    }
}

TEST_F(MapNodeTest, BackOrFrontRules) {
    ViewOrigin origin(0);
    // Base lines as left and right points through the four-point form (p1 left, p2 right).
    auto sprite = [](int lx, int ly, int rx, int ry) {
        MapSprite *s = MapSprite::createWithTexture(testsupport::SolidTexture(1, 1, 1, 255));
        s->setVertexZ(P(lx, ly), P(rx, ry), P(lx, ly), P(lx, ly), false);
        return s;
    };
    auto container = [](int lx, int ly, int rx, int ry) {
        MapContainerNode *c = MapContainerNode::create();
        c->setVertexZ(P(lx, ly), P(rx, ry), P(lx, ly), P(lx, ly), false);
        return c;
    };
    struct Case {
        const char *name;
        bool container;
        int a[4], b[4];
        float minY;
        int want;
    } cases[] = {
        // Spans only touch: the midpoint rule (10 > 5), where the overlap rule would give -1.
        {"sprite touching spans", false, {0, 0, 10, 20}, {10, 5, 20, 5}, 0, 1},
        {"sprite overlapping spans", false, {0, 0, 10, 20}, {9, 5, 20, 5}, 0, -1},
        {"sprite overlap, all of A below", false, {0, 30, 10, 20}, {5, 5, 20, 20}, 0, 1},
        // Integer halves: (1 + 2) / 2 = 1 is not above (1 + 1) / 2 = 1.
        {"sprite midpoint halves", false, {0, 1, 10, 2}, {20, 1, 30, 1}, 0, -1},
        // Container, overlapping: P against the line through B, the origin on the other side.
        {"container beyond B's line", true, {0, 50, 10, 50}, {-5, 20, 20, 20}, 0, 1},
        {"container before B's line", true, {0, 10, 10, 10}, {-5, 20, 20, 20}, 0, -1},
        // A lowest offset of -4 moves P to 10 - 3 x (-4) = 22, beyond the line y = 20.
        {"container moved by its offset", true, {0, 10, 10, 10}, {-5, 20, 20, 20}, 4, 1},
        {"container apart, B higher", true, {0, 40, 10, 30}, {20, 10, 30, 50}, 0, 1},
        {"container apart, B lower", true, {0, 40, 10, 30}, {20, 35, 30, 50}, 0, -1},
    };
    for (const Case &c : cases) {
        MapINode *a = c.container ? static_cast<MapINode *>(container(c.a[0], c.a[1], c.a[2], c.a[3]))
                                  : static_cast<MapINode *>(sprite(c.a[0], c.a[1], c.a[2], c.a[3]));
        if (c.container)
            static_cast<MapContainerNode *>(a)->setMinY(-c.minY);
        MapINode *b = sprite(c.b[0], c.b[1], c.b[2], c.b[3]);
        EXPECT_EQ(a->testBackOrFront(b), c.want) << c.name;
    }
}

TEST_F(MapNodeTest, FrontPositionTests) {
    MapSprite *a = MapSprite::createWithTexture(testsupport::SolidTexture(1, 1, 1, 255));
    a->setMapPos(KRPosition3{0, 0, 0}, KRPosition3{100, 0, 0});
    MapSprite *below = MapSprite::createWithTexture(testsupport::SolidTexture(1, 1, 1, 255));
    below->setMapPos(KRPosition3{50, 10, 0}, KRPosition3{50, 10, 0});
    MapSprite *above = MapSprite::createWithTexture(testsupport::SolidTexture(1, 1, 1, 255));
    above->setMapPos(KRPosition3{50, -10, 0}, KRPosition3{50, -10, 0});
    EXPECT_TRUE(a->isFrontPos(below));
    EXPECT_FALSE(a->isFrontPos(above));
    // On the line counts as in front; the end point is tried when the start is not.
    below->setMapPos(KRPosition3{50, -10, 0}, KRPosition3{70, 0, 0});
    EXPECT_TRUE(a->isFrontPos(below));
    EXPECT_TRUE(a->isTree());

    MapContainerNode *c = MapContainerNode::create();
    c->setMapPos(KRPosition3{0, 5, 0}, KRPosition3{100, 8, 0});
    EXPECT_FALSE(c->isTree());
    MapContainerNode *d = MapContainerNode::create();
    d->setMapPos(KRPosition3{0, 8, 0}, KRPosition3{0, 9, 0});
    EXPECT_TRUE(c->isFrontPos(d)); // 9 > max(5, 8)
    d->setMapPos(KRPosition3{0, 8, 0}, KRPosition3{0, 8, 0});
    EXPECT_FALSE(c->isFrontPos(d));
}

TEST_F(MapNodeTest, ContainerLowestOffsetLastsOneDraw) {
    MapContainerNode *c = MapContainerNode::create();
    c->setMapZ(100);
    c->setMinY(-8);
    c->setMinY(-3);
    EXPECT_FLOAT_EQ(c->getMapZ(), 92);
    c->drawNode();
    EXPECT_FLOAT_EQ(c->getMapZ(), 100);

    MapNode *n = MapNode::create();
    ASSERT_NE(n, nullptr);
    EXPECT_EQ(n->spriteCount(), 0);
}

} // namespace
