// Registration, paint order, statistics and lifetime of the map node root, drawn on Mesa.
#include "render_fixture.h"

namespace {

using namespace rendertest;
using testsupport::WorldScene;

// Each test gets a fresh world. Nodes are registered with refreshRender inside the callback given
// to frame(), because the root draws what was listed for that frame and then empties its list; a
// node that isn't registered again is not drawn in the next one.
class MapNodeRootTest : public ::testing::Test {
public:
    WorldScene world;
    BatchSetting setting{nullptr};
    void SetUp() override { ASSERT_TRUE(world.ok()); }
};

TEST_F(MapNodeRootTest, RegisteredOncePerFrameAndDrawnOnlyThroughTheRoot) {
    EXPECT_EQ(world.scene()->childByTag(MapNodeRoot::kTag) != nullptr, true);
    EXPECT_EQ(world.m_pMapNodeRoot->zOrder(), MapNodeRoot::kZOrder);
    MapSprite *s = Building(world.m_pBigMapLayer, testsupport::SolidTexture(255, 0, 0, 255, 16, 16), 40, 50);
    // Not registered: the layer's traversal skips it.
    EXPECT_EQ(world.frame(), 0u);
    EXPECT_TRUE(SameColour(world.harness().pixel(45, 55), Pixel{0, 0, 0, 255}));
    // Two registrations in one frame leave one entry and cost one draw call, so callers may
    // refresh a node more than once without painting it twice.
    uint32_t draws = world.frame({}, [&] {
        s->refreshRender();
        s->refreshRender();
        EXPECT_EQ(world.m_pMapNodeRoot->listedCount(), 1u);
    });
    EXPECT_EQ(draws, 1u);
    EXPECT_TRUE(SameColour(world.harness().pixel(45, 55), Pixel{255, 0, 0, 255}));
    // The flag has to be cleared together with the list; if it stayed set, the next refresh would
    // be taken for a repeat and the node would vanish.
    EXPECT_FALSE(s->isRegistered());
    EXPECT_EQ(world.m_pMapNodeRoot->listedCount(), 0u);
    // Null registrations are ignored.
    world.m_pMapNodeRoot->addMapSprite(nullptr);
    world.m_pMapNodeRoot->addMapNode(nullptr);
    EXPECT_EQ(world.m_pMapNodeRoot->listedCount(), 0u);
}

TEST_F(MapNodeRootTest, RegistrationOrderIsPaintOrder) {
    // The sprites cover 30..49 and 40..59 on both axes, so (45, 45) lies in both, (35, 35) only in
    // the first and (55, 55) only in the second. Their last arguments, 5 and -5, stay the same in
    // both frames, so the change at the shared pixel comes from the order of registration alone.
    MapSprite *a = Building(world.m_pBigMapLayer, testsupport::SolidTexture(255, 0, 0, 255, 20, 20), 30, 30, 5);
    MapSprite *b = Building(world.m_pBigMapLayer, testsupport::SolidTexture(0, 0, 255, 255, 20, 20), 40, 40, -5);
    world.frame({}, [&] { a->refreshRender(), b->refreshRender(); });
    EXPECT_TRUE(SameColour(world.harness().pixel(45, 45), Pixel{0, 0, 255, 255}));
    EXPECT_TRUE(SameColour(world.harness().pixel(35, 35), Pixel{255, 0, 0, 255}));
    world.frame({}, [&] { b->refreshRender(), a->refreshRender(); });
    EXPECT_TRUE(SameColour(world.harness().pixel(45, 45), Pixel{255, 0, 0, 255}));
    EXPECT_TRUE(SameColour(world.harness().pixel(55, 55), Pixel{0, 0, 255, 255}));
}

TEST_F(MapNodeRootTest, EmptyFramesCountInTheDrawWindow) {
    testsupport::LogCapture log;
    // These frames fall inside the five-second window, so they are counted but nothing is logged
    // yet.
    for (int i = 0; i < 3; ++i)
        EXPECT_EQ(world.frame(), 0u);
    EXPECT_EQ(log.count("G1MapDraw"), 0u);
    world.clock().advanceMs(5000);
    // The frame that finds the window over is still counted in it, which makes 3 + 1 = 4.
    EXPECT_EQ(world.frame(), 0u);
    EXPECT_EQ(log.count("I/G1MapDraw: frames=4 nodes=0.0 draws=0.0 render_ms=0.000"), 1u);
    // A new window: sums zeroed.
    world.clock().advanceMs(5000);
    // Only this frame belongs to the second window; a count of 5 would mean the sums had been
    // carried over.
    world.frame();
    EXPECT_EQ(log.count("I/G1MapDraw: frames=1 nodes=0.0"), 1u);
}

TEST_F(MapNodeRootTest, DrawWindowAveragesNodesAndDraws) {
    testsupport::LogCapture log;
    MapSprite *s = Building(world.m_pBigMapLayer, testsupport::SolidTexture(255, 0, 0, 255), 10, 10);
    world.frame({}, [&] { s->refreshRender(); });
    world.clock().advanceMs(5000);
    // An empty frame closes the window: one node and one draw call over two frames average 0.5
    // each.
    world.frame();
    EXPECT_EQ(log.count("I/G1MapDraw: frames=2 nodes=0.5 draws=0.5"), 1u);
}

TEST_F(MapNodeRootTest, NodeRemovedWhileRegisteredLivesUntilTheListDropsIt) {
    MapSprite *s = Building(world.m_pBigMapLayer, testsupport::SolidTexture(0, 255, 0, 255, 16, 16), 60, 60);
    std::vector<eng::Texture *> tex = ColourTextures(3);
    MapContainerNode *c = NpcContainer(world.m_pNpcLayer, 5, tex, 100, 100);
    // Both nodes leave their parents after registering but before the root draws. The list must
    // therefore keep them alive by itself, or the root would follow pointers to destroyed nodes.
    uint32_t draws = world.frame({}, [&] {
        s->refreshRender();
        c->refreshRender();
        s->removeFromParent(true);
        c->removeFromParent(true);
    });
    // Drawn by their own state: both are still visible.
    EXPECT_GT(draws, 0u);
    EXPECT_TRUE(SameColour(world.harness().pixel(65, 65), Pixel{0, 255, 0, 255}));
    EXPECT_TRUE(SameColour(world.harness().pixel(102, 102), Pixel{230, 40, 40, 255}));
    EXPECT_EQ(world.m_pMapNodeRoot->listedCount(), 0u);
    // Nothing is drawn a frame later, so the list kept no entry for the removed nodes.
    EXPECT_EQ(world.frame(), 0u);
}

TEST_F(MapNodeRootTest, DeepDepthsStillDraw) {
    // Building depths are screen rows of map points, up to about +-3000 at map scale 0.6.
    MapSprite *s = Building(world.m_pBigMapLayer, testsupport::SolidTexture(255, 255, 0, 255, 20, 20), 100, 100);
    // The four values are the depths of the bottom left, bottom right, top left and top right
    // corners. A depth outside the projection's range would be clipped, and with unequal corners
    // perhaps only in part, so the whole 20 x 20 rectangle is compared and not a single pixel.
    s->setVertexZ(1500, 3000, 2500, 3000);
    MapSprite *t = Building(world.m_pBigMapLayer, testsupport::SolidTexture(0, 255, 255, 255, 20, 20), 150, 100);
    t->setVertexZ(-3000.0f);
    world.frame({}, [&] { s->refreshRender(), t->refreshRender(); });
    std::string why;
    EXPECT_TRUE(world.harness().expectRect(100, 100, 20, 20, Pixel{255, 255, 0, 255}, 2, "deep", &why, false)) << why;
    EXPECT_TRUE(world.harness().expectRect(150, 100, 20, 20, Pixel{0, 255, 255, 255}, 2, "deep2", &why, false)) << why;
}

TEST_F(MapNodeRootTest, MapScaleOnTheRootPlacesNodesLikeTheirLayer) {
    world.setMapScale(0.5f);
    MapSprite *s = Building(world.m_pBigMapLayer, testsupport::SolidTexture(255, 0, 0, 255, 20, 20), 0, 0);
    world.frame({}, [&] { s->refreshRender(); });
    // (1 - 0.5) x 256 / 2 = 64: the sprite covers 64..74.
    EXPECT_TRUE(SameColour(world.harness().pixel(66, 66), Pixel{255, 0, 0, 255}));
    // The size is halved along with the position: an unscaled sprite of 20 pixels starting at 64
    // would still cover column 76.
    EXPECT_TRUE(SameColour(world.harness().pixel(76, 66), Pixel{0, 0, 0, 255}));
}

} // namespace

namespace {

// Pins the scene's structure: each listed layer is a direct child of the scene with a fixed name,
// order and tag. Several layers share an order, such as 3 for missiles, NPCs and NPC states, so z
// alone does not separate them.
TEST(WorldSceneTest, LayersOfTheMainSceneWithTheirOrdersAndTags) {
    // The world installs itself as the global game world while it lives. The inner block ends its
    // life before the last check, which expects the earlier pointer to be back.
    iGameWorld *before = g_pGameWorld;
    {
        testsupport::WorldScene w(testsupport::WorldScene::kJoy | testsupport::WorldScene::kMiniMap);
        ASSERT_TRUE(w.ok());
        EXPECT_EQ(g_pGameWorld, static_cast<iGameWorld *>(&w));
        struct Row {
            eng::Node *node;
            const char *name;
            int z, tag;
        } rows[] = {
            {w.m_pObjAboveLayer, "Parent_ObjAbove", 5, -1},
            {w.m_pBigMapLayer, "Parent_BigMap", 1, GW_TAG_BIGMAP_LAYER},
            {w.m_pMapLayer, "Parent_Map", 0, GW_TAG_MAP_LAYER},
            {w.m_pMissileSpecialLayer, "Parent_Missle_Special", 6, GW_TAG_MISSILE_SPECIAL_LAYER},
            {w.m_pMissileLayer, "Parent_Missle", 3, GW_TAG_MISSILE_LAYER},
            {w.m_pNpcLayer, "Parent_Npc", 3, GW_TAG_NPC_LAYER},
            {w.m_pNpcOverheadLayer, "Parent_NpcOther", 6, GW_TAG_NPC_OVERHEAD_LAYER},
            {w.m_pDamageLayer, "Parent_NpcBlood", 6, GW_TAG_DAMAGE_LAYER},
            {w.m_pNpcStateLayer, "Parent_NpcState", 3, GW_TAG_NPC_STATE_LAYER},
            {w.m_pObjectLayer, "Parent_Object", 2, GW_TAG_OBJECT_LAYER},
            {w.m_pMapNodeRoot, "", MapNodeRoot::kZOrder, MapNodeRoot::kTag},
        };
        for (const Row &r : rows) {
            ASSERT_NE(r.node, nullptr) << r.name;
            EXPECT_EQ(r.node->parent(), w.scene()) << r.name;
            EXPECT_EQ(r.node->name(), r.name);
            EXPECT_EQ(r.node->zOrder(), r.z) << r.name;
            EXPECT_EQ(r.node->tag(), r.tag) << r.name;
        }
        // Both pointers are null even though the joy and mini-map flags were passed to the
        // constructor.
        EXPECT_EQ(w.m_pJoyLayer, nullptr);
        EXPECT_EQ(w.m_pMiniMapLayer, nullptr);
        EXPECT_EQ(w.m_pMapNodeRoot, MapNodeRoot::sharedInstance());
    }
    EXPECT_EQ(g_pGameWorld, before);
}

} // namespace
