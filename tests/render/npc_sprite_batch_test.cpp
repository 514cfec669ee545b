// The shared sprite batch driven directly on Mesa: flush rules, slots, its pictures against the
// engine's own drawing, the self tests and the background notification.
#include "render_fixture.h"

#include <algorithm>
#include <cstring>
#include <functional>

#include "platform/engine/defaults.h"
#include "platform/engine/gl_state.h"
#include "platform/engine/notification_center.h"
#include "platform/engine/shader.h"

namespace {

using namespace rendertest;
using testsupport::WorldScene;

// Unit queries for SetUnitQuery. Each reports a fixed number of texture units, so a test does not
// depend on the driver. Four are too few for a program to be created; eight are enough.
int FourUnits() {
    return 4;
}
int EightUnits() {
    return 8;
}
int SixteenUnits() {
    return 16;
}
int ThirtyTwoUnits() {
    return 32;
}

class NpcSpriteBatchTest : public ::testing::Test {
public:
    WorldScene world;
    BatchSetting setting{nullptr};
    G1NpcSpriteBatch *batch = G1NpcSpriteBatch::Shared();
    void SetUp() override { ASSERT_TRUE(world.ok()); }
    // The query belongs to the class, not to this fixture, so a fixed count left in place would
    // reach later tests.
    void TearDown() override { G1NpcSpriteBatch::SetUnitQuery(nullptr); }
    void Append(eng::Sprite *s, const eng::BlendFunc &blend, uint32_t state) {
        // Identity transform and depth 0: quads appended here differ only in texture, blend and
        // state, the three things the flush rules look at.
        batch->AppendQuad(s->quad(), s->texture()->name(), blend, state, eng::AffineTransform(), 0);
    }
};

TEST_F(NpcSpriteBatchTest, FlushRules) {
    // The reset and the query come before CreateProgram, which settles the number of units. The
    // batch pointer was taken before the reset and is used after it, so ResetShared has to keep
    // the object in place.
    G1NpcSpriteBatch::ResetShared();
    G1NpcSpriteBatch::SetUnitQuery(EightUnits);
    ASSERT_TRUE(batch->CreateProgram());
    ASSERT_EQ(batch->TextureUnits(), 8u);
    std::vector<eng::Texture *> tex = ColourTextures(9);
    std::vector<eng::Sprite *> sprites;
    for (eng::Texture *t : tex) {
        sprites.push_back(eng::Sprite::createWithTexture(t));
        // The sprites get no parent, so this reference is what holds them until the release at the
        // end.
        sprites.back()->retain();
    }
    const eng::BlendFunc normal = eng::defaults::kBlendNormal, additive = eng::defaults::kBlendAdditive;
    struct Case {
        const char *name;
        int quads;
        // texture, additive blend, server state of quad i
        std::function<int(int)> texture;
        std::function<bool(int)> additive;
        std::function<uint32_t(int)> state;
        // Includes the closing flush. With the blend changing at i = 5, the sixth append draws the
        // first five quads and the closing flush draws the other five, which makes 2.
        uint32_t draws;
        // checked after the last append, before the closing flush
        std::function<void()> check;
    } cases[] = {
        {"one quad more than a call holds, one state", G1NpcSpriteBatch::kMaxQuads + 1, [](int) { return 0; },
         [](int) { return false; }, [](int) { return 0u; }, 2, [&] { EXPECT_EQ(batch->QuadCount(), 1u); }},
        {"blend changes at the 6th", 10, [](int) { return 0; }, [](int i) { return i >= 5; }, [](int) { return 0u; }, 2,
         [&] { EXPECT_EQ(batch->QuadCount(), 5u); }},
        {"nine textures in turn", 9, [](int i) { return i; }, [](int) { return false; }, [](int) { return 0u; }, 2,
         [&] {
             // Eight slots are taken when the ninth texture arrives, so the first eight quads are
             // drawn and the ninth starts a new batch at slot 0.
             EXPECT_EQ(batch->QuadCount(), 1u);
             EXPECT_EQ(batch->VertexAt(0).slot, 0.0f);
             EXPECT_EQ(batch->TextureName(0), tex[8]->name());
             EXPECT_EQ(eng::drawCallCount(), 1u);
         }},
        {"six textures, the sixth again", 7, [](int i) { return i < 6 ? i : 5; }, [](int) { return false; },
         [](int) { return 0u; }, 1,
         [&] {
             // A texture already in the batch keeps its slot. The seventh quad owns vertices 6 * 4
             // = 24 to 27, and they point at slot 5, the sixth texture.
             EXPECT_EQ(batch->TextureCount(), 6u);
             for (unsigned v = 24; v < 28; ++v)
                 EXPECT_EQ(batch->VertexAt(v).slot, 5.0f);
         }},
        {"server state changes at the 3rd", 5, [](int) { return 0; }, [](int) { return false; },
         [](int i) { return i >= 2 ? 4u : 0u; }, 2, [&] { EXPECT_EQ(batch->QuadCount(), 3u); }},
    };
    for (const Case &c : cases) {
        SCOPED_TRACE(c.name);
        eng::resetDrawCalls();
        for (int i = 0; i < c.quads; ++i)
            Append(sprites[static_cast<size_t>(c.texture(i))], c.additive(i) ? additive : normal, c.state(i));
        c.check();
        // Each case must leave the batch empty, or its quads would count towards the next one.
        if (batch->QuadCount() > 0)
            batch->Flush();
        EXPECT_EQ(eng::drawCallCount(), c.draws);
        EXPECT_EQ(batch->QuadCount(), 0u);
        EXPECT_EQ(batch->TextureCount(), 0u);
    }
    for (eng::Sprite *s : sprites)
        s->release();
}

TEST_F(NpcSpriteBatchTest, CornersKeepTheirPlacesAndTransform) {
    ASSERT_TRUE(batch->CreateProgram());
    eng::Sprite *s = eng::Sprite::createWithTexture(testsupport::SolidTexture(10, 20, 30, 255, 4, 2));
    s->setOpacity(40);
    // A different depth per corner shows up any mix-up between the quad's corners and the order in
    // which the batch stores them.
    s->quad().tl.z = 1, s->quad().bl.z = 2, s->quad().tr.z = 3, s->quad().br.z = 4;
    eng::AffineTransform t;
    // On the 4 x 2 sprite the right edge becomes 4 * 2 + 100 = 108 and the top edge 2 * 3 + 50 =
    // 56. The base depth of 10 is added to each corner's own, so bottom-left gets 10 + 2 = 12.
    t.tx = 100, t.ty = 50, t.a = 2, t.d = 3;
    batch->AppendSprite(s, t, 10);
    // Stored bottom-left, bottom-right, top-left, top-right.
    struct Want {
        float x, y, z;
    } want[] = {{100, 50, 12}, {108, 50, 14}, {100, 56, 11}, {108, 56, 13}};
    for (unsigned i = 0; i < 4; ++i) {
        const G1NpcSpriteBatch::Vertex &v = batch->VertexAt(i);
        EXPECT_EQ(v.x, want[i].x) << i;
        EXPECT_EQ(v.y, want[i].y) << i;
        EXPECT_EQ(v.z, want[i].z) << i;
        EXPECT_EQ(v.w, 1.0f);
        EXPECT_EQ(v.a, 40);
    }
    // Appending a sprite directly leaves its order of arrival untouched.
    EXPECT_EQ(s->orderOfArrival(), 0u);
    // The batch is shared, so the quad must not stay pending for the next test.
    batch->Flush();
}

TEST(NpcSpriteBatchBackgroundTest, BackgroundDropsTheProgramAndPendingQuads) {
    // Each path's self test runs again after the background: the stream test by default, the
    // per-node test when only that path is allowed.
    struct Case {
        const char *setting;
        const char *line;
        // One NPC is drawn once, which leaves two containers for the stream test and one for the
        // per-node test.
        unsigned nodes; // the self test's containers and the NPC
    } cases[] = {{nullptr, "GPU_self_test=PASS stream=1", 3}, {"1", "GPU_self_test=PASS stream=0", 2}};
    for (const Case &k : cases) {
        SCOPED_TRACE(k.line);
        // The setting "1" turns the stream path off and leaves the per-node path on, as the
        // switches checked below confirm.
        BatchSetting setting(k.setting);
        testsupport::LogCapture log;
        WorldScene world;
        ASSERT_TRUE(world.ok());
        G1NpcSpriteBatch *batch = G1NpcSpriteBatch::Shared();
        std::vector<eng::Texture *> tex = ColourTextures(7);
        MapContainerNode *c = NpcContainer(world.m_pNpcLayer, 1, tex, 20, 20);
        world.frame({}, [&] { c->refreshRender(); });
        EXPECT_EQ(log.count(k.line), 1u);
        EXPECT_EQ(log.count("GPU_self_test"), 1u);
        ASSERT_NE(batch->Program(), nullptr);

        eng::resetDrawCalls();
        eng::Sprite *s = eng::Sprite::createWithTexture(tex[0]);
        // Left unflushed on purpose, so that the notification finds quads pending.
        for (int i = 0; i < 5; ++i)
            batch->AppendQuad(s->quad(), tex[0]->name(), eng::defaults::kBlendNormal, 0, eng::AffineTransform(), 0);
        eng::NotificationCenter::instance().post(eng::kEventComeToBackground);
        EXPECT_EQ(batch->QuadCount(), 0u);
        EXPECT_EQ(batch->TextureCount(), 0u);
        EXPECT_EQ(batch->Program(), nullptr);
        // With this still set, no new program would be created after the return.
        EXPECT_FALSE(batch->CreationAttempted());
        EXPECT_FALSE(batch->StreamTestRun() || batch->StreamTestPassed());
        EXPECT_FALSE(batch->PerNodeTestRun() || batch->PerNodeTestPassed());
        // The pending quads were discarded, not drawn.
        EXPECT_EQ(eng::drawCallCount(), 0u);
        // The switches and counters stay.
        EXPECT_EQ(batch->PerNodeAllowed(), true);
        EXPECT_EQ(batch->StreamAllowed(), k.setting == nullptr);
        EXPECT_EQ(batch->NodesCount(), k.nodes);

        world.frame({}, [&] { c->refreshRender(); });
        EXPECT_NE(batch->Program(), nullptr);
        // The log was not cleared, so the second line shows that the self test ran again with the
        // new program.
        EXPECT_EQ(log.count(k.line), 2u);
    }
}

TEST_F(NpcSpriteBatchTest, FewTextureUnitsGiveNoProgramUntilTheNextBackground) {
    G1NpcSpriteBatch::SetUnitQuery(FourUnits);
    EXPECT_FALSE(batch->CreateProgram());
    EXPECT_EQ(batch->Program(), nullptr);
    EXPECT_TRUE(batch->CreationAttempted());
    // The low count is gone from here on, so the next failure can only come from the recorded
    // attempt.
    G1NpcSpriteBatch::SetUnitQuery(nullptr);
    // No retry within the same life of the program...
    EXPECT_FALSE(batch->SelfTest(true));
    EXPECT_EQ(batch->Program(), nullptr);
    // ...until the application comes back from the background.
    eng::NotificationCenter::instance().post(eng::kEventComeToBackground);
    EXPECT_TRUE(batch->SelfTest(true));
}

// Draws one sprite per texture unit, first through the scene and then through the batch, and
// expects identical pictures.
TEST_F(NpcSpriteBatchTest, EveryUnitInOneCallMatchesTheEnginesDrawing) {
    // The driver's units, up to what one call binds.
    const struct {
        G1NpcSpriteBatch::UnitQuery query;
        unsigned units;
    } cases[] = {{EightUnits, 8},
                 {SixteenUnits, std::min(16u, unsigned(G1NpcSpriteBatch::kMaxTextures))},
                 {ThirtyTwoUnits, G1NpcSpriteBatch::kMaxTextures}};
    for (const auto &k : cases) {
        SCOPED_TRACE(k.units);
        // Without the reset the program made for the previous unit count would stay in use.
        G1NpcSpriteBatch::ResetShared();
        G1NpcSpriteBatch::SetUnitQuery(k.query);
        std::vector<eng::Sprite *> sprites;
        for (unsigned i = 0; i < k.units; ++i) {
            // Colour and alpha change with i, so a quad reading the wrong slot changes the
            // picture: i = 0 gives (255, 40, 0, 255) and i = 1 gives (240, 53, 97, 245).
            eng::Sprite *s = eng::Sprite::createWithTexture(
                testsupport::SolidTexture(static_cast<uint8_t>(255 - 15 * i), static_cast<uint8_t>(40 + 13 * i),
                                          static_cast<uint8_t>((97 * i) % 256), static_cast<uint8_t>(255 - 10 * i)));
            s->setAnchorPoint(eng::Vec2(0, 0));
            s->setPosition(static_cast<float>(10 + 14 * i), static_cast<float>(30 + 5 * i));
            world.scene()->addChild(s, 20);
            sprites.push_back(s);
        }
        // Every sprite has its own texture, so the engine needs one draw call for each.
        EXPECT_EQ(world.frame(), k.units);
        const std::vector<Pixel> engine = Frame(world);
        for (eng::Sprite *s : sprites) {
            // Taken before the removal, which drops the scene's reference.
            s->retain();
            s->removeFromParent();
        }
        // An empty frame, so that what is read back later comes from the batch alone.
        EXPECT_EQ(world.frame(), 0u);
        ASSERT_TRUE(batch->CreateProgram());
        EXPECT_EQ(batch->TextureUnits(), k.units);
        eng::resetDrawCalls();
        for (eng::Sprite *s : sprites)
            batch->AppendSprite(s, s->nodeToParentTransform(), s->vertexZ());
        EXPECT_EQ(batch->TextureCount(), k.units);
        batch->Flush();
        EXPECT_EQ(eng::drawCallCount(), 1u);
        const std::vector<Pixel> batched = Frame(world);
        EXPECT_EQ(ChannelsOver(engine, batched, 0), 0u);
        // Column 12, row 32 lies just inside the first sprite, placed at (10, 30). It guards
        // against two pictures that match because both are empty.
        EXPECT_TRUE(SameColour(batched[static_cast<size_t>(32 * 256 + 12)], Pixel{255, 40, 0, 255}));
        for (eng::Sprite *s : sprites)
            s->release();
    }
}

TEST_F(NpcSpriteBatchTest, SelfTestsPassOnThisRenderer) {
    testsupport::LogCapture log;
    for (bool stream : {true, false}) {
        SCOPED_TRACE(stream ? "stream" : "per node");
        log.clear();
        EXPECT_TRUE(batch->SelfTest(stream));
        ASSERT_EQ(log.count("GPU_self_test=PASS"), 1u);
        const std::string line = log.lines().back();
        // The starting values of err and s would fail the checks below if the line did not fill
        // them in.
        unsigned over = 0, total = 0, delta = 0, painted = 0, err = 1;
        int s = -1;
        const char *at = std::strstr(line.c_str(), "GPU_self_test=PASS");
        ASSERT_NE(at, nullptr);
        ASSERT_EQ(std::sscanf(at,
                              "GPU_self_test=PASS stream=%d channels_over2=%u/%u max_delta=%u painted=%u gl_error=%u",
                              &s, &over, &total, &delta, &painted, &err),
                  6)
            << line;
        EXPECT_EQ(s, stream ? 1 : 0);
        // The same limits as in the verdict test further down: at most 130 differing channels and
        // more than 500 painted pixels.
        EXPECT_LE(over, 130u);
        // 16384 pixels of four channels each.
        EXPECT_EQ(total, 65536u);
        EXPECT_GT(painted, 500u);
        EXPECT_EQ(err, 0u);
    }
}

TEST_F(NpcSpriteBatchTest, PendingGlErrorDoesNotFailTheSelfTest) {
#if defined(__SANITIZE_ADDRESS__)
    // The leak check's tracer crashes at exit on the driver's state after a deliberate GL error.
    GTEST_SKIP() << "not under the address sanitizer";
#endif
    glBindTexture(0x1234, 0); // GL_INVALID_ENUM, left pending
    // GL keeps an error until it is read, and the verdict includes the error state, so one raised
    // by earlier code must not count against the test.
    EXPECT_TRUE(batch->SelfTest(false));
}

TEST(SelfTestVerdictTest, ThresholdsOfTheComparison) {
    struct Case {
        // The rows sit on both sides of each limit: 501 painted pixels pass and 500 do not, 130
        // channels pass and 131 do not, and a GL error fails an otherwise perfect match.
        unsigned painted, over2, glError;
        bool pass;
    } cases[] = {
        {501, 130, 0, true},
        {500, 0, 0, false},
        {501, 131, 0, false},
        {501, 0, GL_INVALID_OPERATION, false},
    };
    for (const Case &c : cases) {
        std::vector<uint8_t> ref(G1NpcSpriteBatch::kSelfTestBytes, 0), cand;
        // One channel above zero is enough for a pixel to count as painted.
        for (unsigned p = 0; p < c.painted; ++p)
            ref[p * 4] = 41;
        cand = ref;
        // Differences in the green channels, some by exactly 2 (not counted).
        for (unsigned i = 0; i < c.over2; ++i)
            cand[i * 4 + 1] = 9;
        // The third channel of the last pixel. Its difference of exactly 2 stays out of
        // nChannelsOver2 but still counts for nMaxDelta, which is therefore 2 when there are no
        // larger differences.
        cand[G1NpcSpriteBatch::kSelfTestBytes - 2] = 2;
        const G1SelfTestVerdict v = G1NpcSpriteBatch::ComparePictures(ref.data(), cand.data(), ref.size(), c.glError);
        EXPECT_EQ(v.bPass, c.pass) << c.painted << " " << c.over2 << " " << c.glError;
        EXPECT_EQ(v.nPainted, c.painted);
        EXPECT_EQ(v.nChannelsOver2, c.over2);
        EXPECT_EQ(v.nMaxDelta, c.over2 ? 9u : 2u);
    }
}

TEST_F(NpcSpriteBatchTest, EngineSpriteAfterAFlushBindsItsOwnTexture) {
    // A red building, an NPC over eight other textures, the red building again: the engine's
    // cache must not believe the first red bind is still in place.
    eng::Texture *red = testsupport::SolidTexture(255, 0, 0, 255, 16, 16);
    MapSprite *a = Building(world.m_pBigMapLayer, red, 10, 10);
    MapSprite *b = Building(world.m_pBigMapLayer, red, 200, 10);
    MapContainerNode *c = NpcContainer(world.m_pNpcLayer, 2, ColourTextures(9), 60, 60);
    c->removeChild(c->children().front()); // eight textures
    auto paint = [&] { a->refreshRender(), c->refreshRender(), b->refreshRender(); };
    // The first frame can also run the self test, so the draw calls are counted on the second.
    world.frame({}, paint);
    // Building, NPC, building: the eight textures of the NPC fit into one call.
    EXPECT_EQ(world.frame({}, paint), 3u);
    EXPECT_TRUE(SameColour(world.harness().pixel(15, 15), Pixel{255, 0, 0, 255}));
    EXPECT_TRUE(SameColour(world.harness().pixel(205, 15), Pixel{255, 0, 0, 255}));
}

} // namespace
