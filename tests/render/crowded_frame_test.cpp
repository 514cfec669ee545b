// A crowded world frame: draw calls near the batch bound with every batch path on, one per quad
// with all of them off, and the same picture both ways.
#include <gtest/gtest.h>

#include <cstdlib>
#include <vector>

#include "render/npc_sprite_batch.h"
#include "render_fixture.h"
#include "support/crowded_frame.h"

namespace {

using rendertest::ChannelsOver;
using rendertest::Pixel;
using testsupport::CrowdedFrame;

int FourUnits() {
    return 4;
}

// Every batch path off for its life: the effect, name and engine-sprite batches by their
// switches, the NPC stream by a texture-unit count too small for its program.
class BatchesOff {
public:
    BatchesOff() {
        setenv("DEBUG_G1_EFFECT_BATCH", "0", 1);
        setenv("DEBUG_G1_NAME_BATCH", "0", 1);
        setenv("DEBUG_G1_SPRITE_BATCH", "0", 1);
        G1NpcSpriteBatch::SetUnitQuery(FourUnits);
    }
    ~BatchesOff() {
        unsetenv("DEBUG_G1_EFFECT_BATCH");
        unsetenv("DEBUG_G1_NAME_BATCH");
        unsetenv("DEBUG_G1_SPRITE_BATCH");
        G1NpcSpriteBatch::SetUnitQuery(nullptr);
    }
};

struct Drawn {
    uint32_t draws = 0;
    bool crowded = false;
    std::vector<Pixel> pixels;
};

// The second frame of a fresh fixture.
Drawn DrawSecondFrame() {
    Drawn d;
    CrowdedFrame c;
    EXPECT_TRUE(c.ok());
    if (!c.ok())
        return d;
    c.frame();
    d.draws = c.frame();
    d.crowded = G1CrowdLabels::Shared().crowded();
    testsupport::WorldScene &w = c.world();
    d.pixels = w.harness().readPixels(0, 0, CrowdedFrame::kWidth, CrowdedFrame::kHeight);

    // What the frame holds: the parts the draw counts stand for.
    EXPECT_EQ(w.m_pMapLayer->childCount(), static_cast<size_t>(CrowdedFrame::kGroundRegions));
    EXPECT_EQ(w.m_pNpcLayer->childCount(), static_cast<size_t>(CrowdedFrame::kMonsters + CrowdedFrame::kPlayers));
    EXPECT_EQ(w.m_pNpcOverheadLayer->childCount(),
              static_cast<size_t>(CrowdedFrame::kMonsters + CrowdedFrame::kPlayers));
    EXPECT_EQ(w.m_pDamageLayer->childCount(), static_cast<size_t>(CrowdedFrame::kMonsters));
    EXPECT_EQ(w.m_pMissileLayer->childCount(), static_cast<size_t>(CrowdedFrame::kMissiles));
    EXPECT_EQ(w.m_pMissileSpecialLayer->childCount(), static_cast<size_t>(CrowdedFrame::kEffects));
    // No series icon file: no icon on any monster.
    for (int n : c.monsters())
        EXPECT_EQ(w.m_pNpcOverheadLayer->childByTag64(G1NpcOverheadKey(n))->childByTag(OVERHEAD_TAG_ACTION), nullptr);
    return d;
}

TEST(CrowdedFrame, DrawCallsNearTheBatchBoundAndTheSamePictureUnbatched) {
    // Ground 4 quads in 1, buildings 12 of one picture in 1, bodies 1,400 quads in 6, missiles
    // 40 of one picture in 1, effects 1, overhead 600 quads in 3, damage labels 100 one texture
    // each: as many a call as the batch binds.
    const Drawn batched = DrawSecondFrame();
    const unsigned units = G1NpcSpriteBatch::Shared()->TextureUnits();
    EXPECT_EQ(batched.draws, 1u + 1u + 6u + 1u + 1u + 3u + (100 + units - 1) / units);
    EXPECT_TRUE(batched.crowded);
    Drawn plain;
    {
        BatchesOff off;
        plain = DrawSecondFrame();
    }
    EXPECT_EQ(plain.draws, static_cast<uint32_t>(CrowdedFrame::kQuads));
    EXPECT_EQ(plain.draws, 2196u);
    EXPECT_TRUE(plain.crowded);
    ASSERT_EQ(batched.pixels.size(), plain.pixels.size());
    ASSERT_FALSE(batched.pixels.empty());
    const size_t over = ChannelsOver(batched.pixels, plain.pixels, 2);
    EXPECT_LE(over, batched.pixels.size() * 3 / 500) << over << " channels differ";
    // Not an empty picture: most of the frame is drawn.
    size_t lit = 0;
    for (const Pixel &p : batched.pixels)
        lit += p.r + p.g + p.b > 0;
    EXPECT_GT(lit, batched.pixels.size() / 4);
}

} // namespace
