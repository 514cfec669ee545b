// NPC containers through the stream, per-node and normal paths: draw calls, fallbacks, the
// switch property and pictures against the engine's own drawing.
#include "render_fixture.h"

namespace {

using namespace rendertest;
using testsupport::WorldScene;

// Paints NPC containers and buildings in a test scene and checks the draw calls a frame takes, the
// shared batch's counters and the pixels. A setting and a texture unit query choose the path, and
// they are in place before the scene is made. Draw calls are mostly measured on a later frame,
// since the first one also runs self tests. The unit query is shared by the whole process, so
// tests that replace it put null back at their end.
int FourUnits() {
    return 4;
}

// An engine sprite subclass: unfit for the batch.
class WeaponSprite : public eng::Sprite {
public:
    // The class adds no behaviour: only its type differs from a plain sprite, and that alone must
    // make the batch leave it to the engine. The sprite is autoreleased, so the caller has to add
    // it to a parent to keep it.
    static WeaponSprite *createWithTexture(eng::Texture *t) {
        WeaponSprite *s = new WeaponSprite();
        const eng::Size &cs = t->contentSize();
        s->initWithTexture(t, eng::Rect(0, 0, cs.width, cs.height), false);
        s->autorelease();
        return s;
    }
};

// Selects how the second of three containers departs from a plain NPC one, or, for Building, what
// is painted just before it.
enum class Middle { Npc, Building, Subclass, Hidden, Ground };

// Three containers of 7 sprites over the same 7 textures (and a building between the first two
// when asked), registered in a row.
struct ThreeContainers {
    std::vector<MapContainerNode *> containers;
    // Stays null unless the building case is asked for.
    MapSprite *building = nullptr;
    MapContainerNode *ground = nullptr;
    // The paint order, which is what decides whether neighbouring containers can share a draw
    // call.
    std::vector<MapINode *> order;

    ThreeContainers(WorldScene &w, Middle middle, float scale = 1, float rotation = 0) {
        std::vector<eng::Texture *> tex = ColourTextures(7);
        const float xs[] = {20, 90, 160};
        for (int i = 0; i < 3; ++i) {
            const bool ground = middle == Middle::Ground && i == 1;
            MapContainerNode *c =
                NpcContainer(ground ? w.m_pObjectLayer : w.m_pNpcLayer, i + 1, tex, xs[i], 100, !ground);
            c->setScale(scale);
            c->setRotation(rotation);
            containers.push_back(c);
        }
        if (middle == Middle::Subclass) {
            WeaponSprite *weapon = WeaponSprite::createWithTexture(tex[3]);
            weapon->setAnchorPoint(eng::Vec2(0, 0));
            weapon->setPosition(10, 12);
            // One sprite goes out and one comes in, so the container still holds 7 and only the
            // type of one child changes.
            containers[1]->removeChild(containers[1]->children().back());
            containers[1]->addChild(weapon, 1);
        }
        if (middle == Middle::Hidden)
            containers[1]->setVisible(false);
        if (middle == Middle::Building) {
            building = Building(w.m_pBigMapLayer, testsupport::SolidTexture(250, 250, 250, 255, 60, 10), 50, 104);
            order = {containers[0], building, containers[1], containers[2]};
        } else {
            order = {containers[0], containers[1], containers[2]};
        }
    }
    // Refreshes the nodes by hand in the recorded order. The static cast holds because the list
    // contains only containers and the one building.
    void paint() {
        for (MapINode *n : order) {
            if (auto *c = dynamic_cast<MapContainerNode *>(n))
                c->refreshRender();
            else
                static_cast<MapSprite *>(n)->refreshRender();
        }
    }
};

TEST(ContainerDrawTest, PathsDrawCallsAndFallbacks) {
    struct Case {
        const char *name;
        const char *setting;
        bool fourUnits;
        Middle middle;
        // With three containers of 7 sprites, the stream takes 1 call, per node takes 3 and the
        // engine 21. A building splits the stream into 3: the first container, the building, then
        // the other two together. The subclass case is 7 engine calls with one stream call on each
        // side, 9 in all.
        uint32_t draws;
        unsigned fallbacks;
    } cases[] = {
        {"stream", nullptr, false, Middle::Npc, 1, 0},
        {"building between", nullptr, false, Middle::Building, 3, 0},
        {"per node only", "1", false, Middle::Npc, 3, 0},
        {"stream only", "0", false, Middle::Npc, 1, 0},
        {"four texture units", nullptr, true, Middle::Npc, 21, 0},
        {"sprite subclass in the middle", nullptr, false, Middle::Subclass, 9, 2},
        {"middle hidden", nullptr, false, Middle::Hidden, 1, 0},
        {"ground object in the middle", nullptr, false, Middle::Ground, 2 + 7, 0},
    };
    for (const Case &c : cases) {
        SCOPED_TRACE(c.name);
        // Declared before the scene so that the setting is there when the first frame reads it and
        // lasts until the scene is gone.
        BatchSetting setting(c.setting);
        if (c.fourUnits)
            G1NpcSpriteBatch::SetUnitQuery(FourUnits);
        {
            WorldScene w;
            ASSERT_TRUE(w.ok());
            ThreeContainers scene(w, c.middle);
            w.frame({}, [&] { scene.paint(); });
            G1NpcSpriteBatch *batch = G1NpcSpriteBatch::Shared();
            // Read after a first frame and compared by difference, so that whatever the first
            // frame added is left out.
            const unsigned before = batch->FallbackCount();
            EXPECT_EQ(w.frame({}, [&] { scene.paint(); }), c.draws);
            EXPECT_EQ(batch->FallbackCount() - before, c.fallbacks);
        }
        // The inner block has ended the scene by now, so no frame is drawn between this reset and
        // the next case.
        G1NpcSpriteBatch::SetUnitQuery(nullptr);
    }
}

TEST(ContainerDrawTest, PathsAgreeWithTheEnginesPicture) {
    struct Run {
        const char *setting;
        bool fourUnits;
    } runs[] = {{nullptr, false}, {"1", false}, {nullptr, true}};
    // Kept in the order of the runs: stream, per node, then four units, which is the engine's own
    // drawing and serves as the reference.
    std::vector<std::vector<Pixel>> frames;
    for (const Run &r : runs) {
        BatchSetting setting(r.setting);
        G1NpcSpriteBatch::SetUnitQuery(r.fourUnits ? FourUnits : nullptr);
        WorldScene w;
        ASSERT_TRUE(w.ok());
        // Scale 1.3 and a turn of 9 degrees move sprite edges off whole pixels, so the transform
        // is tested too and a few edge pixels may differ between paths.
        ThreeContainers scene(w, Middle::Npc, 1.3f, 9);
        w.frame({}, [&] { scene.paint(); });
        const std::vector<Pixel> first = Frame(w);
        w.frame({}, [&] { scene.paint(); });
        frames.push_back(Frame(w));
        // The first frame's self tests leave viewport and projection as they were.
        EXPECT_EQ(ChannelsOver(first, frames.back(), 0), 0u) << (r.setting ? r.setting : "unset");
    }
    G1NpcSpriteBatch::SetUnitQuery(nullptr);
    // Three channels per pixel: a 256 x 256 frame has 196608 channels, which allows 393 to differ.
    const size_t bound = frames[0].size() * 3 / 500; // 0.2 % of the channels
    EXPECT_LE(ChannelsOver(frames[0], frames[2], 2), bound);
    EXPECT_LE(ChannelsOver(frames[1], frames[2], 2), bound);
    // Something was drawn: a texel of the first sprite of the first container.
    EXPECT_FALSE(SameColour(frames[2][static_cast<size_t>(104 * 256 + 23)], Pixel{0, 0, 0, 255}));
}

TEST(ContainerDrawTest, BuildingBetweenContainersKeepsThePaintOrder) {
    BatchSetting setting(nullptr);
    WorldScene w;
    ASSERT_TRUE(w.ok());
    std::vector<eng::Texture *> red = {testsupport::SolidTexture(255, 0, 0, 255, 30, 20)};
    std::vector<eng::Texture *> blue = {testsupport::SolidTexture(0, 0, 255, 255, 30, 20)};
    MapContainerNode *a = NpcContainer(w.m_pNpcLayer, 1, red, 40, 100);
    MapContainerNode *b = NpcContainer(w.m_pNpcLayer, 2, blue, 80, 100);
    MapSprite *building = Building(w.m_pBigMapLayer, testsupport::SolidTexture(0, 255, 0, 255, 40, 10), 60, 105);
    // The building lies in another layer but is painted between the containers. If both containers
    // went out in one call, it would end up over both or under both, so three calls are needed.
    auto paint = [&] { a->refreshRender(), building->refreshRender(), b->refreshRender(); };
    w.frame({}, paint);
    EXPECT_EQ(w.frame({}, paint), 3u);
    EXPECT_TRUE(SameColour(w.harness().pixel(65, 108), Pixel{0, 255, 0, 255})); // over the first
    EXPECT_TRUE(SameColour(w.harness().pixel(90, 108), Pixel{0, 0, 255, 255})); // under the second
    EXPECT_TRUE(SameColour(w.harness().pixel(45, 102), Pixel{255, 0, 0, 255}));
}

TEST(ContainerDrawTest, SwitchTakesEffectAtTheNextMultipleOf32Frames) {
    BatchSetting setting(nullptr);
    testsupport::LogCapture log;
    WorldScene w;
    ASSERT_TRUE(w.ok());
    ThreeContainers scene(w, Middle::Npc);
    auto frame = [&] { return w.frame({}, [&] { scene.paint(); }); };
    // Draws 1 to 19, so the switch comes in the middle of a block of 32 frames.
    for (int draw = 1; draw < 20; ++draw)
        frame();
    BatchSetting::Set("1");
    // The new setting must wait: 13 more frames, up to the 32nd, still take the single stream
    // call.
    for (int draw = 20; draw <= 32; ++draw)
        EXPECT_EQ(frame(), 1u) << "root draw " << draw;
    EXPECT_EQ(log.count("stream=0"), 0u);
    frame(); // 33: the per-node self test, then the containers per node
    EXPECT_EQ(log.count("GPU_self_test=PASS stream=0"), 1u);
    for (int draw = 34; draw <= 40; ++draw)
        EXPECT_EQ(frame(), 3u) << "root draw " << draw;
    // Moves the test's clock forward by five seconds instead of waiting, so that the next frame
    // writes the periodic log line.
    w.clock().advanceMs(5000);
    frame();
    EXPECT_EQ(log.count("I/G1NpcBatch: mode=1 verified=1 "), 1u);
    G1NpcSpriteBatch *batch = G1NpcSpriteBatch::Shared();
    // Zeroed by the line; this frame's three containers since.
    EXPECT_EQ(batch->NodesCount(), 3u);
    // Three containers of 7 sprites each; a count that had not been zeroed would also hold the
    // earlier frames.
    EXPECT_EQ(batch->SpritesCount(), 21u);
    EXPECT_EQ(batch->DrawsCount(), 3u);
    EXPECT_EQ(batch->FallbackCount(), 0u);
}

TEST(ContainerDrawTest, SettingReadAtTheFirstFrameAppliesThere) {
    struct Case {
        // Null leaves the setting unset. An empty or unknown value acts like unset and allows both
        // paths, and "10" acts like "1".
        const char *setting;
        bool perNode, stream;
    } cases[] = {{nullptr, true, true}, {"", true, true},    {"1", true, false},
                 {"0", false, true},    {"10", true, false}, {"x", true, true}};
    for (const Case &c : cases) {
        BatchSetting setting(c.setting);
        WorldScene w;
        ASSERT_TRUE(w.ok());
        // Nothing is painted, so the setting must be read by the frame itself and not by the first
        // container drawn.
        w.frame();
        G1NpcSpriteBatch *batch = G1NpcSpriteBatch::Shared();
        EXPECT_EQ(batch->PerNodeAllowed(), c.perNode) << (c.setting ? c.setting : "unset");
        EXPECT_EQ(batch->StreamAllowed(), c.stream) << (c.setting ? c.setting : "unset");
    }
}

TEST(ContainerDrawTest, EmptyAndCrowdedContainers) {
    BatchSetting setting(nullptr);
    WorldScene w;
    ASSERT_TRUE(w.ok());
    // No visible child: nothing appended, a node counted all the same.
    MapContainerNode *empty = NpcContainer(w.m_pNpcLayer, 1, ColourTextures(2), 10, 10);
    // Hides the children but not the container, which is therefore still visited and counted.
    for (eng::Node *n : empty->children())
        n->setVisible(false);
    // A call's quads and 6 more over one texture: a flush in the middle, nothing past the vertices.
    std::vector<eng::Texture *> one(G1NpcSpriteBatch::kMaxQuads + 6, testsupport::SolidTexture(0, 200, 0, 255, 2, 2));
    MapContainerNode *crowd = NpcContainer(w.m_pNpcLayer, 2, one, 10, 150);
    auto paint = [&] { empty->refreshRender(), crowd->refreshRender(); };
    w.frame({}, paint);
    G1NpcSpriteBatch *batch = G1NpcSpriteBatch::Shared();
    const unsigned nodes = batch->NodesCount();
    // The crowd needs one call for a full batch and one for the 6 quads left over; the empty
    // container adds none.
    EXPECT_EQ(w.frame({}, paint), 2u);
    // Both containers count as nodes, the one that drew nothing included.
    EXPECT_EQ(batch->NodesCount() - nodes, 2u);
    EXPECT_TRUE(SameColour(w.harness().pixel(10 + 6 * 30, 150), Pixel{0, 200, 0, 255}));
}

} // namespace
