/*
 * Checks how the map world turns core draw requests into scenery nodes: buildings in a container
 * that each paint empties, trees and houses in one node per region, and a background picture for a
 * wide view. The tests fill request records, pass them to the world's draw calls and then read
 * back the nodes, or the pixels after a frame. Buildings are drawn after BeginIpotBuildinPaint,
 * which drops the sprites of the paint before. Region sprites are numbered from 1 by a counter in
 * their group, and with the counter back at 0 the next draws take the existing sprites again.
 */
#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "map_draw_fixture.h"
#include "render/map_node.h"
#include "render/map_node_root.h"

namespace {

using rendertest::Pixel;
using rendertest::SameColour;

class MapScenery : public rendertest::MapDrawTest {
protected:
    // Looked up by tag at each call, not stored, so it always reflects what the big map layer
    // holds at that moment.
    eng::Node *Container() { return m_World.m_pBigMapLayer->childByTag(GW_TAG_IPOT_BUILDIN); }
    // A sprite's number shares the 64-bit tag with the kind bits, so tree 3 is kTreeSpriteKind |
    // 3. A child that is absent or of another type comes back as null.
    MapSprite *Tree(MapNode *g, uint64_t n) {
        return dynamic_cast<MapSprite *>(g->childByTag64(static_cast<int64_t>(kTreeSpriteKind | n)));
    }
};

TEST_F(MapScenery, BuildingRequests) {
    m_World.BeginIpotBuildinPaint();
    ASSERT_NE(Container(), nullptr);
    EXPECT_EQ(Container()->zOrder(), 1);
    // The pictures are 64 x 64. A rectangle from 70 to 90 lies outside, so kind 5 makes no sprite
    // for it, while kind 3 ignores the rectangle and shows 0, 0, 64, 64.
    struct Row {
        const char *what;
        int mode;
        bool hide;
        int left, top, right, bottom;
        bool made;
        float x, y, w, h;
    } rows[] = {
        {"kind 4", 4, false, 0, 0, 0, 0, false, 0, 0, 0, 0},
        {"kind 3 under option 6", IPOT_DRAW_POINT, true, 0, 0, 0, 0, false, 0, 0, 0, 0},
        {"kind 5 beyond the frame", IPOT_DRAW_QUAD, false, 70, 0, 90, 20, false, 0, 0, 0, 0},
        {"kind 5 inside", IPOT_DRAW_QUAD, false, 10, 5, 40, 30, true, 10, 5, 30, 25},
        {"kind 3 whole frame", IPOT_DRAW_POINT, false, 70, 0, 90, 20, true, 0, 0, 64, 64},
    };
    for (const Row &r : rows) {
        // Set in every row, so the hiding of one row cannot reach the next. The last row leaves it
        // at 0 for the null checks after the loop.
        SetCoreOption(CORE_OPTION_HIDE_SCENERY, r.hide ? 1 : 0);
        // Screen x is map x less 512, and screen y is half of map y less 512: 1224 / 2 - 512 =
        // 100.
        KRUImage4 q = Request(0, 512 + 100, 1024 + 200);
        q.oEndPos = {512 + 160, 1024 + 210, 0};
        // The second and third corners get different heights, 40 and 80, so that handing them over
        // in the wrong order can show in the corner depths.
        q.oSecondPos = {512 + 110, 1024 + 300, 40};
        q.oThirdPos = {512 + 170, 1024 + 320, 80};
        // The last two fields carry the right and bottom edges here, not a size: 10, 5, 40, 30 is
        // a cut of 30 x 25.
        q.nSrcX = r.left, q.nSrcY = r.top, q.nSrcW = r.right, q.nSrcH = r.bottom;
        // Sprites of earlier rows stay in the container because the paint is begun only once, so
        // each row is measured against the count just before it.
        const size_t before = Container()->childCount();
        MapSprite *s = m_World.DrawIpotBuildinSprite(&q, r.mode, 0);
        EXPECT_EQ(s != nullptr, r.made) << r.what;
        EXPECT_EQ(Container()->childCount(), before + (r.made ? 1 : 0)) << r.what;
        if (!s)
            continue;
        const eng::Rect &rc = s->textureRect();
        EXPECT_EQ(rc.origin.x, r.x) << r.what;
        EXPECT_EQ(rc.origin.y, r.y) << r.what;
        EXPECT_EQ(rc.size.width, r.w) << r.what;
        EXPECT_EQ(rc.size.height, r.h) << r.what;
        EXPECT_TRUE(s->isRegistered());
        // Screen (100, 100): the node's y is measured from the bottom by the rectangle's height.
        EXPECT_EQ(s->position().x, 100);
        EXPECT_EQ(s->position().y, m_nSize - 100 - r.h);
        // The map z is the same number as the node's y, so a shorter cut at the same place gets a
        // larger one: m_nSize - 125 for a height of 25, m_nSize - 164 for 64.
        EXPECT_EQ(s->getMapZ(), m_nSize - 100 - r.h);
        EXPECT_EQ(s->getStartPos()->nX, q.oPosition.nX);
        EXPECT_EQ(s->getEndPos()->nY, q.oEndPos.nY);
        // The corners follow what the mode passes.
        MapSprite *ref = MapSprite::createWithTexture(s->texture(), rc);
        // A second sprite with the same texture and rectangle is given its corners by hand.
        // Comparing the two checks which corners the drawing passes on, without repeating the
        // depth formula here.
        const KRPosition3 p1{q.oPosition.nX, q.oPosition.nY, q.oPosition.nZ};
        const KRPosition3 p2{q.oEndPos.nX, q.oEndPos.nY, q.oEndPos.nZ};
        const KRPosition3 p3{q.oSecondPos.nX, q.oSecondPos.nY, q.oSecondPos.nZ};
        const KRPosition3 p4{q.oThirdPos.nX, q.oThirdPos.nY, q.oThirdPos.nZ};
        // Quad mode passes the request's four corners, with the end position last. Point mode
        // knows only two, so the others are made up: the end's x and y at the start's height, then
        // the start's x and y at the end's height.
        if (r.mode == IPOT_DRAW_QUAD)
            ref->setVertexZ(p1, p3, p4, p2, true);
        else
            ref->setVertexZ(p1, KRPosition3{p2.nX, p2.nY, p1.nZ}, KRPosition3{p1.nX, p1.nY, p2.nZ}, p2, false);
        EXPECT_EQ(s->vertexZ(), ref->vertexZ()) << r.what;
        EXPECT_EQ(s->cornerDepthBR(), ref->cornerDepthBR()) << r.what;
        EXPECT_EQ(s->cornerDepthTL(), ref->cornerDepthTL()) << r.what;
        EXPECT_EQ(s->cornerDepthTR(), ref->cornerDepthTR()) << r.what;
    }
    // No request, no layer or an empty path: none.
    KRUImage4 q = Request(0, 600, 1200);
    // This mode made a sprite in the last row with the option off, so a null result here comes
    // from the request itself.
    EXPECT_EQ(m_World.DrawIpotBuildinSprite(nullptr, IPOT_DRAW_POINT, 0), nullptr);
    q.szImage[0] = 0;
    EXPECT_EQ(m_World.DrawIpotBuildinSprite(&q, IPOT_DRAW_POINT, 0), nullptr);
}

TEST_F(MapScenery, BuildingsDrawInCallOrderAndGoAtTheNextPaint) {
    const uint32_t draws = m_World.frame({}, [&] {
        m_World.BeginIpotBuildinPaint();
        // A covers 100 to 163 both ways. B starts at (132, 116), since the map's step of 32 in y
        // is halved on screen, and ends at (195, 179).
        KRUImage4 a = Request(0, 512 + 100, 1024 + 200);
        KRUImage4 b = Request(1, 512 + 132, 1024 + 232);
        m_World.DrawIpotBuildinPrimitive(&a, IPOT_DRAW_POINT, 0);
        m_World.DrawIpotBuildinPrimitive(&b, IPOT_DRAW_POINT, 0);
    });
    EXPECT_EQ(draws, 2u);
    EXPECT_TRUE(SameColour(At(110, 110), P(kBuilding[0])));
    EXPECT_TRUE(SameColour(At(140, 120), P(kBuilding[1]))); // the overlap: B over A
    EXPECT_TRUE(SameColour(At(190, 170), P(kBuilding[1])));

    for (int i = 0; i < 5; ++i) {
        // Two pictures in turn over five calls: a repeated picture still gets a sprite of its own.
        KRUImage4 q = Request(i % 2, 512 + 20 * i, 1024 + 300);
        m_World.DrawIpotBuildinPrimitive(&q, IPOT_DRAW_POINT, 0);
    }
    // The end of the frame does not empty the container, so its two sprites count too: 2 + 5 = 7.
    EXPECT_EQ(Container()->childCount(), 7u);
    m_World.BeginIpotBuildinPaint();
    EXPECT_EQ(Container()->childCount(), 0u);
}

TEST_F(MapScenery, EachPaintShowsItsOwnBuildingsOnly) {
    // The second paint has fewer buildings, in other pictures and places, one cut from its frame.
    m_World.frame({}, [&] {
        m_World.BeginIpotBuildinPaint();
        KRUImage4 a = Request(0, 512 + 100, 1024 + 200);
        KRUImage4 b = Request(0, 512 + 300, 1024 + 200);
        m_World.DrawIpotBuildinPrimitive(&a, IPOT_DRAW_POINT, 0);
        m_World.DrawIpotBuildinPrimitive(&b, IPOT_DRAW_POINT, 0);
    });
    // Both old places must show the first picture now, or finding none of it later would prove
    // nothing.
    ASSERT_TRUE(SameColour(At(110, 110), P(kBuilding[0])));
    ASSERT_TRUE(SameColour(At(310, 110), P(kBuilding[0])));
    // Filled inside the paint and read after the frame. The sprite stays in the container until
    // the next BeginIpotBuildinPaint, which this test does not reach.
    MapSprite *pCut = nullptr;
    const uint32_t draws = m_World.frame({}, [&] {
        m_World.BeginIpotBuildinPaint();
        KRUImage4 c = Request(1, 512 + 100, 1024 + 200);
        c.nSrcX = 0, c.nSrcY = 0, c.nSrcW = 20, c.nSrcH = 20;
        // Needs the quad mode, as the point mode would show the whole 64 x 64 frame and ignore the
        // cut.
        pCut = m_World.DrawIpotBuildinSprite(&c, IPOT_DRAW_QUAD, 0);
    });
    EXPECT_EQ(draws, 1u);
    EXPECT_EQ(Container()->childCount(), 1u);
    ASSERT_NE(pCut, nullptr);
    EXPECT_EQ(pCut->textureRect().size.width, 20);
    EXPECT_EQ(pCut->textureRect().size.height, 20);
    // Over both first places: the cut's 20 x 20 pixels of the second picture, nothing of the first.
    int nFirst = 0, nSecond = 0;
    // The area takes in both first places, 100 to 163 and 300 to 363 across, with a margin, so a
    // leftover or a cut that came out too large changes the counts.
    for (int y = 90; y < 180; ++y)
        for (int x = 90; x < 380; ++x) {
            nFirst += SameColour(At(x, y), P(kBuilding[0])) ? 1 : 0;
            nSecond += SameColour(At(x, y), P(kBuilding[1])) ? 1 : 0;
        }
    EXPECT_EQ(nFirst, 0);
    EXPECT_EQ(nSecond, 20 * 20);
}

TEST_F(MapScenery, RegionTreesAndHousesThroughTheCoreNodeInterface) {
    std::vector<KRUImage4> trees;
    for (int i = 0; i < 10; ++i) {
        trees.push_back(Request(0, 512 + 30 * i, 1024 + 400));
        trees.back().nSrcW = 32, trees.back().nSrcH = 48;
    }
    // The second argument is the number of records and the last two are the region, which form the
    // key of the node looked up next.
    m_World.DrawPrimitives_BigMap(2, 10, trees.data(), 0, MAP_SCENERY_TREES, 0, 0, 1, 1);
    iMapBuildingNode *node = m_World.FindBuildingNode(G1RegionNodeKey(1, 1));
    ASSERT_NE(node, nullptr);
    EXPECT_EQ(node->GetChildCount(MAP_SCENERY_TREES), 10);
    EXPECT_EQ(node->GetChildCount(MAP_SCENERY_HOUSES), 0);
    KRegionSceneryNode *region = m_World.RegionSceneryNode(G1RegionNodeKey(1, 1), false);
    // The two lookups return different types, so the region pointer is cast to the interface
    // before comparing. That adjusts the address if the base does not sit at the start of the
    // object.
    ASSERT_EQ(static_cast<iMapBuildingNode *>(region), node);
    EXPECT_EQ(region->zOrder(), 1);
    MapNode *g = region->group(MAP_SCENERY_TREES);
    EXPECT_EQ(g->zOrder(), 2);
    // Trees honour their rectangle: 32 x 48 out of a 64 x 64 frame.
    EXPECT_EQ(Tree(g, 1)->textureRect().size.width, 32);
    EXPECT_EQ(Tree(g, 1)->textureRect().size.height, 48);
    m_World.frame();

    // As the core's region reset does it, then 7 trees.
    node->SetUsedSpriteCount(0);
    // With the counter at 0 the new trees take sprites 1 to 7 again and show them. Hiding all
    // first is what keeps 8 to 10, which the shorter list does not reach, from staying on screen.
    node->HideChildren(MAP_SCENERY_TREES);
    m_World.DrawPrimitives_BigMap(2, 7, trees.data(), 0, MAP_SCENERY_TREES, 0, 0, 1, 1);
    for (uint64_t n = 1; n <= 10; ++n) {
        MapSprite *s = Tree(g, n);
        ASSERT_NE(s, nullptr) << n;
        EXPECT_EQ(s->isVisible(), n <= 7) << n;
        EXPECT_EQ(s->isRegistered(), n <= 7) << n;
    }
    // The counter tells how many sprites were used since the reset, not how many exist: ten nodes
    // are still in the group.
    EXPECT_EQ(g->spriteCount(), 7);

    // Option 6: nothing changes, existing sprites included.
    m_World.frame();
    node->HideChildren(MAP_SCENERY_TREES);
    SetCoreOption(CORE_OPTION_HIDE_SCENERY, 1);
    m_World.DrawPrimitives_BigMap(2, 7, trees.data(), 0, MAP_SCENERY_TREES, 0, 0, 1, 1);
    SetCoreOption(CORE_OPTION_HIDE_SCENERY, 0);
    // The counter was left at 7 this time, so a draw that got through would go on with tree 8 and
    // not with tree 1. Both are checked for that reason, and the counter as well.
    EXPECT_FALSE(Tree(g, 8)->isVisible());
    EXPECT_FALSE(Tree(g, 1)->isVisible());
    EXPECT_EQ(g->spriteCount(), 7);

    // Houses show the whole frame whatever their rectangle.
    std::vector<KRUImage4> houses = {Request(1, 600, 1300)};
    houses[0].nSrcW = 10, houses[0].nSrcH = 10;
    m_World.DrawPrimitives_BigMap(2, 1, houses.data(), 0, MAP_SCENERY_HOUSES, 0, 0, 1, 1);
    // Each kind numbers its sprites in a group of its own, so the first house is number 1 although
    // ten trees came before it.
    MapSprite *h = dynamic_cast<MapSprite *>(
        region->group(MAP_SCENERY_HOUSES)->childByTag64(static_cast<int64_t>(kHouseSpriteKind | 1)));
    ASSERT_NE(h, nullptr);
    EXPECT_EQ(h->textureRect().size.width, 64);
    EXPECT_EQ(h->textureRect().size.height, 64);
    // Screen (88, 138) from map (600, 1300).
    EXPECT_EQ(h->position().x, 88);
    EXPECT_EQ(h->position().y, m_nSize - 138 - 64);

    // Other kinds skip their requests; a count below 1 only makes the node.
    m_World.DrawPrimitives_BigMap(2, 1, houses.data(), 0, 7, 0, 0, 1, 1);
    // Only the groups for trees and houses are there; kind 7 did not add a third.
    EXPECT_EQ(region->childCount(), 2u);
    m_World.DrawPrimitives_BigMap(2, 0, houses.data(), 0, MAP_SCENERY_HOUSES, 0, 0, 4, 4);
    ASSERT_NE(m_World.FindBuildingNode(G1RegionNodeKey(4, 4)), nullptr);
    EXPECT_EQ(m_World.FindBuildingNode(G1RegionNodeKey(4, 4))->GetChildCount(MAP_SCENERY_HOUSES), 0);
}

TEST_F(MapScenery, RegionKeysLookUpAndCleanUp) {
    // The key is the byte 0x50, 32 bits of the first number and 24 bits of the second: 50 00000003
    // 000002. A first number of -1 fills its 32 bits with ones and must not run into the 0x50
    // above them.
    EXPECT_EQ(G1RegionNodeKey(3, 2), 0x5000000003000002ull);
    EXPECT_EQ(G1RegionNodeKey(-1, 2), 0x50FFFFFFFF000002ull);
    std::vector<KRUImage4> trees = {Request(0, 1600, 2100), Request(0, 1650, 2100)};
    m_World.DrawPrimitives_BigMap(1, 2, trees.data(), 0, MAP_SCENERY_TREES, 0, 0, 3, 2);
    // The region numbers choose the node, not the tree's position, so the same record also lands
    // in region (-1, 2).
    m_World.DrawPrimitives_BigMap(1, 1, trees.data(), 0, MAP_SCENERY_TREES, 0, 0, -1, 2);
    iMapBuildingNode *n = m_World.FindBuildingNode(0x5000000003000002ull);
    ASSERT_NE(n, nullptr);
    EXPECT_EQ(n->GetChildCount(MAP_SCENERY_TREES), 2);
    ASSERT_NE(m_World.FindBuildingNode(0x50FFFFFFFF000002ull), nullptr);
    EXPECT_EQ(m_World.FindBuildingNode(0x50FFFFFFFF000002ull)->GetChildCount(MAP_SCENERY_TREES), 1);
    // Looking up a key that was never drawn gives null, and so does an ordinary node tag.
    EXPECT_EQ(m_World.FindBuildingNode(0x5000000009000009ull), nullptr);
    EXPECT_EQ(m_World.FindBuildingNode(GW_TAG_IPOT_BUILDIN), nullptr);

    // Counters back to 0: the next sprite is number 1 again.
    m_World.ResetBigMapSpriteCounters();
    MapNode *g = m_World.RegionSceneryNode(0x5000000003000002ull, false)->group(MAP_SCENERY_TREES);
    EXPECT_EQ(g->spriteCount(), 0);
    m_World.DrawPrimitives_BigMap(1, 1, trees.data(), 0, MAP_SCENERY_TREES, 0, 0, 3, 2);
    EXPECT_EQ(g->spriteCount(), 1);
    // Still two sprites: the draw took number 1 again and added no third.
    EXPECT_EQ(n->GetChildCount(MAP_SCENERY_TREES), 2);

    // The region node itself stays, so n can still be asked. Its groups go with their sprites, so
    // g must not be used from here on.
    m_World.RemoveBuildingNodeChildren(0x5000000003000002ull);
    EXPECT_EQ(n->GetChildCount(MAP_SCENERY_TREES), 0);
    EXPECT_EQ(m_World.RegionSceneryNode(0x5000000003000002ull, false)->childCount(), 0u);
    m_World.RemoveBuildingNodeChildren(0x5000000009000009ull); // unknown: nothing
}

TEST_F(MapScenery, LayerCleanUpEntries) {
    std::vector<KRUGroundImage> ground = {Piece(0, 512 + 64, 1024 + 128)};
    // The name points into the record's own buffer, so it is set once the record is in the vector.
    // Set before, it would point into the record that was copied from.
    ground[0].pszName = ground[0].szImage;
    m_World._DrawPrimitives_Map(2, 1, ground.data(), 0, 3, 0, 0, 1, 1, 0, 0);
    ground[0].oPosition = {1024 + 64, 1024 + 128, 0};
    // The node's name comes from the region numbers: (2, 1) gives "2-1-dimian", beside
    // "1-1-dimian" from the first call.
    m_World._DrawPrimitives_Map(3, 1, ground.data(), 0, 3, 0, 0, 2, 1, 0, 0);
    ASSERT_EQ(m_World.m_pMapLayer->childCount(), 2u);
    m_World.RemoveMapLayerChild("1-1-dimian");
    EXPECT_EQ(m_World.m_pMapLayer->childByName("1-1-dimian"), nullptr);
    EXPECT_NE(m_World.m_pMapLayer->childByName("2-1-dimian"), nullptr);

    std::vector<KRUImage4> quads = {Request(0, 600, 1200), Request(1, 640, 1200)};
    quads[0].nSrcW = quads[1].nSrcW = 64, quads[0].nSrcH = quads[1].nSrcH = 64;
    KRUImage4 plain = Request(1, 700, 1300);
    m_World.BeginIpotBuildinPaint();
    m_World.DrawAboveHead(0, 0, 0, 2, quads.data(), ABOVE_HEAD_QUADS, 0);
    m_World.DrawAboveHead(0, 0, 0, 1, &plain, ABOVE_HEAD_PLAIN, 0);
    eng::Node *above = m_World.m_pObjAboveLayer->childByName(kAboveHeadKey);
    ASSERT_NE(above, nullptr);
    // Hiding goes by the group's tag, so the plain group under the same key stays visible.
    m_World.HideAboveNodeChildren(kAboveHeadKey, ABOVE_HEAD_QUADS);
    for (eng::Node *s : above->childByTag(ABOVE_HEAD_QUADS)->children())
        EXPECT_FALSE(s->isVisible());
    ASSERT_EQ(above->childByTag(ABOVE_HEAD_PLAIN)->childCount(), 1u);
    EXPECT_TRUE(above->childByTag(ABOVE_HEAD_PLAIN)->children()[0]->isVisible());

    std::vector<KRUImage4> trees = {Request(0, 1600, 2100)};
    // Puts a region node in place, so that the clearing below is seen to end its lookup as well.
    m_World.DrawPrimitives_BigMap(1, 1, trees.data(), 0, MAP_SCENERY_TREES, 0, 0, 3, 2);
    m_World.ClearMapLayers();
    EXPECT_EQ(m_World.m_pMapLayer->childCount(), 0u);
    EXPECT_EQ(m_World.m_pBigMapLayer->childCount(), 0u);
    EXPECT_EQ(m_World.m_pObjAboveLayer->childCount(), 0u);
    EXPECT_EQ(m_World.FindBuildingNode(G1RegionNodeKey(3, 2)), nullptr);
}

// A 1280-wide view: the background is scaled to the view width, or centred with x < 0.
class MapBackground : public rendertest::MapDrawTest {
protected:
    MapBackground() : MapDrawTest(1280) {}
    // The picture is 64 x 40. Only the height of 40 enters the expected positions, as y is
    // measured from the bottom.
    void AddFiles(testsupport::SpritePak &pak) override {
        pak.AddFile("maps\\bg.png", testsupport::EncodePng(rendertest::SolidPicture(64, 40, {{20, 140, 200}})));
    }
    eng::Sprite *Background() {
        return dynamic_cast<eng::Sprite *>(m_World.m_pMapLayer->childByTag(GW_TAG_MAP_BACKGROUND));
    }
    KRUImage Picture(int x, int y) {
        KRUImage r;
        rendertest::SetPath(r, "maps\\bg.png");
        r.oPosition = {x, y, 0};
        return r;
    }
};

TEST_F(MapBackground, ScaledOrCentred) {
    // The rows fit a base width of 1024. For x of 0 or more the scale is 1280 / 1024 = 1.25, which
    // also applies to y, so 4 becomes 5, but not to x. Below 0 the scale is 1 and half of the
    // spare 256 is added: 128 - 1 = 127.
    struct Row {
        int x, y;
        float scale, px, py;
    } rows[] = {
        {-1, 0, 1, 127, 1280 - 40},
        {-1, 10, 1, 127, 1280 - 40 - 10},
        {0, 0, 1.25f, 0, 1280 - 40 * 1.25f},
        {8, 4, 1.25f, 8, 1280 - 40 * 1.25f - 4 * 1.25f},
    };
    for (const Row &r : rows) {
        // A background that is already there is not placed again, so each row has to start from an
        // empty layer.
        m_World.m_pMapLayer->removeAllChildren();
        KRUImage q = Picture(r.x, r.y);
        m_World.DrawPrimitives_MapBackground(&q);
        eng::Sprite *s = Background();
        ASSERT_NE(s, nullptr) << r.x;
        EXPECT_FLOAT_EQ(s->scale(), r.scale) << r.x;
        EXPECT_FLOAT_EQ(s->position().x, r.px) << r.x;
        EXPECT_FLOAT_EQ(s->position().y, r.py) << r.x;
        EXPECT_EQ(s->zOrder(), -10);
    }
    // A second call only puts it back behind and shows it.
    eng::Sprite *s = Background();
    s->setVisible(false);
    m_World.m_pMapLayer->reorderChild(s, 3);
    KRUImage q = Picture(-200, 50);
    m_World.DrawPrimitives_MapBackground(&q);
    EXPECT_EQ(Background(), s);
    EXPECT_TRUE(s->isVisible());
    EXPECT_EQ(s->zOrder(), -10);
    // Still the x of the last row: the new request's -200 is not used.
    EXPECT_FLOAT_EQ(s->position().x, 8);

    // An empty or a missing path does nothing.
    m_World.m_pMapLayer->removeAllChildren();
    // The layer was emptied first, so that it is the path, and not a background already in place,
    // that stops the draw.
    rendertest::SetPath(q, "");
    m_World.DrawPrimitives_MapBackground(&q);
    rendertest::SetPath(q, "maps\\none.png");
    m_World.DrawPrimitives_MapBackground(&q);
    EXPECT_EQ(m_World.m_pMapLayer->childCount(), 0u);
}

TEST_F(MapBackground, NoBaseWidthGivesScaleOne) {
    // Takes the usual layout but leaves only CenterFactor in the "WidePrimitive" section, so no
    // base width is found there.
    std::vector<testsupport::IniSection> sections = testsupport::MapDrawLayoutSections();
    for (testsupport::IniSection &s : sections)
        if (s.name == "WidePrimitive")
            s.keys = {{"CenterFactor", "0.5"}};
    ASSERT_TRUE(testsupport::WriteFile(m_Pak.dir().file(testsupport::kGameWorldLayoutPath),
                                       testsupport::GameWorldLayoutText(sections)));
    // Made after the file is written and kept alive through the loop, so that the draws see the
    // changed keys, though nothing calls it by name.
    testsupport::IniLayoutReader fresh;
    // One value for each branch, scaled and centred. With no base width there is no spare width to
    // share out either, so -5 stays -5.
    for (int x : {5, -5}) {
        m_World.m_pMapLayer->removeAllChildren();
        KRUImage q = Picture(x, 0);
        m_World.DrawPrimitives_MapBackground(&q);
        ASSERT_NE(Background(), nullptr);
        EXPECT_FLOAT_EQ(Background()->scale(), 1);
        EXPECT_FLOAT_EQ(Background()->position().x, static_cast<float>(x));
    }
}

} // namespace
