/*
 * Checks how KSkillSpecial turns a game frame number into a draw request for a sprite effect, and
 * where it places that request. The fixture fills an effect and its sprite record, and
 * EffectRecorder stands in as the global game world and stores what Draw and Remove send. Tests
 * change one field at a time and look at the last recorded call, or at the absence of a new one.
 * The recorder has to be installed while the effect draws, since without a game world nothing is
 * sent.
 */
#include <gtest/gtest.h>

#include <cstring>
#include <string>
#include <vector>

#include "core/npc/npc.h"
#include "core/npc/skill_special.h"
#include "core/world/game_world.h"
#include "core/world/sub_world.h"
#include "support/core_pools.h"

namespace {

// One stored request. When no image is passed, bRequest is false and the file, frame and position
// keep their empty or zero values.
struct EffectCall {
    int nKey, nNpc, nValue;
    bool bRequest;
    std::string sFile;
    int nFrame, x, y, z;
    int bRemove;
};

// Copies each request: the effect reuses its own.
class EffectRecorder final : public iGameWorld {
public:
    // The recorder registers itself as the global game world and unregisters on destruction.
    // Copying is deleted because a dying copy would clear the pointer while the original was still
    // in use.
    EffectRecorder() { g_pGameWorld = this; }
    ~EffectRecorder() { g_pGameWorld = nullptr; }
    EffectRecorder(const EffectRecorder &) = delete;
    EffectRecorder &operator=(const EffectRecorder &) = delete;
    void DrawPrimitives_SkillSpecial(int nKey, int nNpc, int nValue, KRUImage *p, int bRemove) override {
        EffectCall c{nKey, nNpc, nValue, p != nullptr, "", 0, 0, 0, 0, bRemove};
        // Remove passes a null image, so the image fields may be read only behind this check.
        if (p) {
            c.sFile = p->szImage;
            c.nFrame = p->nFrame;
            c.x = p->oPosition.nX;
            c.y = p->oPosition.nY;
            c.z = p->oPosition.nZ;
        }
        calls.push_back(c);
    }
    std::vector<EffectCall> calls;
};

class SkillSpecialTest : public ::testing::Test {
protected:
    // The effect lives from frame 100 to 120. Its sprite has 16 frames in 8 directions, so 2
    // frames per direction, and shows a new one every 2 game frames.
    void SetUp() override {
        SubWorld[0].m_Region.reset(new KRegion[MAX_REGION]);
        SubWorld[0].m_nCellWidth = SubWorld[0].m_nCellHeight = 32;
        std::strcpy(m_Sprite.szFile, "fx.spr");
        m_Sprite.nTotalFrame = 16;
        m_Sprite.nInterval = 2;
        m_Sprite.nDir = 8;
        m_Fx.m_nKey = 5;
        m_Fx.m_nStartFrame = 100;
        m_Fx.m_nEndFrame = 120;
        m_Fx.m_pSprite = &m_Sprite;
        m_Fx.m_nDir = 5;
        m_Fx.m_nX = 700;
        m_Fx.m_nY = 800;
        m_Fx.m_nHeight = 10;
        // Init comes after the sprite is set, because without a sprite record it ends with an
        // empty image name, as FreshEffect shows.
        m_Fx.Init();
    }
    // One draw; the frame drawn, -1 when nothing was drawn.
    int FrameAt(unsigned int dwFrame) {
        // The number of calls before the draw tells a skipped draw from a repeated frame, which
        // back() alone could not.
        const size_t n = m_World.calls.size();
        m_Fx.Draw(dwFrame);
        return m_World.calls.size() > n ? m_World.calls.back().nFrame : -1;
    }

    coretest::Pools m_Pools;
    EffectRecorder m_World;
    KMissleStateSprite m_Sprite = {};
    KSkillSpecial m_Fx;
};

// A new effect has full alpha and no sprite. The name given to SetAnimation does not remain after
// Init when there is no sprite record.
TEST_F(SkillSpecialTest, FreshEffect) {
    KSkillSpecial fx;
    EXPECT_EQ(fx.m_RUImage.szImage[0], 0);
    EXPECT_EQ(fx.m_RUImage.Color >> 24, 0xFFu);
    EXPECT_EQ(fx.m_nKey, 0);
    EXPECT_EQ(fx.m_pSprite, nullptr);
    fx.SetAnimation("a.spr", 9);
    fx.Init();
    EXPECT_EQ(fx.m_RUImage.szImage[0], 0);
    EXPECT_EQ(fx.m_RUImage.uImage, 0u);
    fx.Draw(0);
    EXPECT_TRUE(m_World.calls.empty()) << "no sprite record";
}

// The frame is the elapsed time divided by the interval, plus the start of the direction group.
// For frame 110 that is (110 - 100) / 2 = 5. Direction 5 of 64 rounds to group 1 of 8, which adds
// 2 and gives 7. Frame 120 gives 10 + 2 = 12.
TEST_F(SkillSpecialTest, FramesByTimeAndDirection) {
    m_Fx.Draw(110);
    ASSERT_EQ(m_World.calls.size(), 1u);
    const EffectCall &c = m_World.calls[0];
    EXPECT_EQ(c.nKey, 5);
    EXPECT_EQ(c.nNpc, 0);
    EXPECT_EQ(c.nValue, 1);
    EXPECT_TRUE(c.bRequest);
    EXPECT_EQ(c.sFile, "fx.spr");
    EXPECT_EQ(c.nFrame, 7) << "5 frames in, direction group 1 of 8 starts at 2";
    EXPECT_EQ(c.x, 700);
    EXPECT_EQ(c.y, 800);
    EXPECT_EQ(c.z, 10);
    EXPECT_EQ(c.bRemove, 0);
    EXPECT_EQ(FrameAt(120), 12) << "drawn on its end frame";
    EXPECT_EQ(FrameAt(121), -1);

    // Direction 60 rounds up to group 8, one past the last, and has to wrap or the frame would run
    // beyond the sprite.
    m_Fx.m_nDir = 60;
    EXPECT_EQ(FrameAt(100), 0) << "group 8 wraps to 0";
    m_Sprite.nDir = 100;
    m_Fx.m_nDir = 63;
    EXPECT_EQ(FrameAt(104), 2) << "more directions than 64: group 0";
    // Zero directions, and an interval of zero or less, would break the divisions, so nothing is
    // drawn.
    m_Sprite.nDir = 0;
    EXPECT_EQ(FrameAt(104), -1);
    m_Sprite.nDir = 8;
    m_Sprite.nInterval = 0;
    EXPECT_EQ(FrameAt(104), -1);
    m_Sprite.nInterval = -2;
    EXPECT_EQ(FrameAt(104), -1);
}

// The slot number alone is not enough, as a slot can be given to another character; the stored id
// must match as well.
TEST_F(SkillSpecialTest, FollowsItsCharacterWhileTheSlotHoldsIt) {
    KNpc &npc = Npc[3];
    npc.m_dwID = 333;
    npc.m_RegionIndex = 0;
    // A position is a cell plus an offset in 1/1024 units: 2000 is cell 62 of width 32 plus 16,
    // and the 16 is shifted left by 10.
    npc.m_MapX = 2000 / 32;
    npc.m_OffX = (2000 % 32) << 10;
    npc.m_MapY = 3000 / 32;
    npc.m_OffY = (3000 % 32) << 10;
    npc.m_Height = 40;
    m_Fx.m_nFollowNpc = 3;
    m_Fx.m_dwFollowNpcId = 333;
    m_Fx.Draw(110);
    ASSERT_EQ(m_World.calls.size(), 1u);
    EXPECT_EQ(m_World.calls[0].nNpc, 3);
    EXPECT_EQ(m_World.calls[0].x, 2000);
    // The effect is drawn one unit further along y than the character's 3000, and takes its height
    // of 40.
    EXPECT_EQ(m_World.calls[0].y, 3001);
    EXPECT_EQ(m_World.calls[0].z, 40);

    // The slot now holds a different id and has moved by three cells. The effect must not move
    // with it; the height falls back to the effect's own 10.
    npc.m_dwID = 444;
    npc.m_MapX += 3;
    m_Fx.Draw(111);
    ASSERT_EQ(m_World.calls.size(), 2u);
    EXPECT_EQ(m_World.calls[1].x, 2000) << "the last position taken from the character";
    EXPECT_EQ(m_World.calls[1].y, 3001);
    EXPECT_EQ(m_World.calls[1].z, 10);

    // Slot numbers outside the pool must be rejected before they index Npc, and the last position
    // is kept as well.
    for (int bad : {-1, 1024}) {
        m_Fx.m_nFollowNpc = bad;
        m_Fx.Draw(111);
        EXPECT_EQ(m_World.calls.back().x, 2000);
    }
}

// Remove sends the same key and NPC number with a null image and bRemove 1, which lets the
// receiver find the drawing to drop.
TEST_F(SkillSpecialTest, RemoveAndNoScene) {
    m_Fx.m_nFollowNpc = 3;
    m_Fx.Remove();
    ASSERT_EQ(m_World.calls.size(), 1u);
    EXPECT_EQ(m_World.calls[0].nKey, 5);
    EXPECT_EQ(m_World.calls[0].nNpc, 3);
    EXPECT_EQ(m_World.calls[0].nValue, 1);
    EXPECT_FALSE(m_World.calls[0].bRequest);
    EXPECT_EQ(m_World.calls[0].bRemove, 1);

    // With no game world both calls must return quietly. The pointer is put back before the count
    // is read, which shows that nothing was sent.
    g_pGameWorld = nullptr;
    m_Fx.Draw(110);
    m_Fx.Remove();
    g_pGameWorld = &m_World;
    EXPECT_EQ(m_World.calls.size(), 1u);
}

} // namespace
