/*
 * Checks how a sprite control picks its current frame from the world's frame counter, the sprite's
 * frame and direction counts, and an interval. The fixture publishes its own world through the
 * global SubWorld, and the tests move time by writing that world's m_dwCurrentTime. Frames lie in
 * one run per direction, so with 16 frames and 2 directions, direction 1 owns frames 8 to 15.
 * Steps within a test build on the frame, direction and timer left by the steps before them.
 */
#include <gtest/gtest.h>

#include <string>

#include "core/world/spr_control.h"
#include "core/world/sub_world.h"

namespace {

class SprControl : public ::testing::Test {
protected:
    // The control is handed no world, so the global must point at m_World before a test body runs
    // and be cleared before m_World dies with the fixture.
    SprControl() { SubWorld = &m_World; }
    ~SprControl() override { SubWorld = nullptr; }
    void At(unsigned int frame) { m_World.m_dwCurrentTime = frame; }

    KSubWorld m_World;
    KSprControl m_Spr;
};

TEST_F(SprControl, ResetState) {
    EXPECT_EQ(m_Spr.m_nCurFrame, 0);
    EXPECT_EQ(m_Spr.m_nChanged, 1);
    EXPECT_EQ(m_Spr.m_nTotalFrame, 1);
    EXPECT_EQ(m_Spr.m_nTotalDir, 1);
    EXPECT_EQ(m_Spr.m_nCurDir, 0);
    EXPECT_EQ(m_Spr.m_dwTimer, 0u);
    EXPECT_EQ(m_Spr.m_nInterval, 1);
    EXPECT_EQ(m_Spr.GetNextFrame(true), 0) << "no file";
    EXPECT_EQ(m_Spr.GetPrevFrame(true), 0);
}

TEST_F(SprControl, ForwardAnimationAgainstTheWorldFrame) {
    At(100);
    m_Spr.SetSprFile("a.spr", 16, 2, 8);
    EXPECT_EQ(m_Spr.SetCurDir(1), 0);
    EXPECT_EQ(m_Spr.m_nCurFrame, 8);
    EXPECT_EQ(m_Spr.SetCurDir(1), 1);
    EXPECT_EQ(m_Spr.SetCurDir(2), 0);
    EXPECT_EQ(m_Spr.m_nCurDir, 1);

    // With start 100 and interval 8, world frame 104 is halfway: 8 + 4 * 8 / 8 = 12. At 108 the
    // interval is over, so a looping run restarts at 8 with start 108, while a single run holds
    // 15. A world frame before the start, 99, is treated like an interval that has run out.
    struct Case {
        unsigned int frame;
        bool loop;
        int want;
        unsigned int start;
    } cases[] = {{104, true, 12, 100},  {107, true, 15, 100},  {108, true, 8, 108},   {99, true, 8, 99},
                 {104, false, 12, 100}, {107, false, 15, 100}, {108, false, 15, 100}, {99, false, 15, 100}};
    for (auto &c : cases) {
        m_Spr.m_dwTimer = 100;
        At(c.frame);
        EXPECT_EQ(m_Spr.GetNextFrame(c.loop), 1);
        EXPECT_EQ(m_Spr.m_nCurFrame, c.want) << c.frame << " " << c.loop;
        EXPECT_EQ(m_Spr.m_dwTimer, c.start) << c.frame << " " << c.loop;
    }

    // The same name keeps the animation running.
    m_Spr.m_dwTimer = 100;
    m_Spr.m_nCurFrame = 11;
    At(200);
    // The new counts are dropped along with the repeated name: 4 frames in 4 directions would give
    // 1 frame per direction, yet it stays 8.
    m_Spr.SetSprFile("a.spr", 4, 4, 1);
    EXPECT_EQ(m_Spr.m_dwTimer, 100u);
    EXPECT_EQ(m_Spr.m_nCurFrame, 11);
    EXPECT_EQ(m_Spr.GetOneDirFrames(), 8);

    // Four frames cannot cover 8 directions, so the total is raised to 8, one frame each.
    m_Spr.SetSprFile("b.spr", 4, 8, 0);
    EXPECT_EQ(m_Spr.m_nTotalFrame, 8);
    EXPECT_EQ(m_Spr.GetOneDirFrames(), 1);
    EXPECT_EQ(m_Spr.m_dwTimer, 200u);
    EXPECT_EQ(m_Spr.m_nCurFrame, 11) << "frame and direction stay";
    m_Spr.SetCurDir(3);
    At(201);
    EXPECT_EQ(m_Spr.GetNextFrame(false), 1) << "an interval of 0 counts as 1";
    EXPECT_EQ(m_Spr.m_nCurFrame, 3);

    m_Spr.SetSprFile(nullptr, 1, 1, 1);
    EXPECT_STREQ(m_Spr.m_szName, "b.spr");
    m_Spr.SetSprFile(std::string(256, 'x').c_str(), 1, 1, 1);
    EXPECT_STREQ(m_Spr.m_szName, "b.spr") << "a name too long for the field is refused";
    m_Spr.SetSprFile(std::string(255, 'x').c_str(), 1, 1, 1);
    EXPECT_EQ(std::string(m_Spr.m_szName), std::string(255, 'x'));
    m_Spr.SetSprFile("", 1, 1, 1);
    EXPECT_STREQ(m_Spr.m_szName, "");
    EXPECT_EQ(m_Spr.m_nTotalFrame, 1);
}

TEST_F(SprControl, BackwardAnimation) {
    At(50);
    m_Spr.SetSprFile("a.spr", 16, 2, 8);
    m_Spr.SetCurFrame(9);
    EXPECT_EQ(m_Spr.m_nCurDir, 1);
    At(51);
    EXPECT_EQ(m_Spr.GetPrevFrame(true), 1);
    EXPECT_EQ(m_Spr.GetPrevFrame(true), 1);
    EXPECT_EQ(m_Spr.m_nCurFrame, 8) << "one step per world frame";
    for (bool loop : {true, false}) {
        m_Spr.SetCurFrame(8);
        // Time has to advance here, since another step within the same world frame would leave the
        // sprite where it is.
        At(m_World.m_dwCurrentTime + 1);
        EXPECT_EQ(m_Spr.GetPrevFrame(loop), loop ? 1 : 0);
        EXPECT_EQ(m_Spr.m_nCurFrame, loop ? 15 : 8);
    }
}

TEST_F(SprControl, SixtyFourDirections) {
    m_Spr.SetSprFile("a.spr", 64, 8, 8);
    auto dirOf = [this](int d64) {
        m_Spr.SetCurDir64(d64);
        return m_Spr.m_nCurDir;
    };
    for (int d = 0; d < 64; ++d) {
        // Sectors are centred on their direction: adding 4, half a sector, turns 11 into 15 / 8 =
        // 1, while 60 to 63 would reach 8 and wrap to 0.
        int want = d >= 60 || d <= 3 ? 0 : (d + 4) / 8;
        EXPECT_EQ(dirOf(d), want) << d;
    }
    EXPECT_EQ(dirOf(4), 1);
    EXPECT_EQ(dirOf(11), 1);
    EXPECT_EQ(dirOf(52), 7);
    EXPECT_EQ(dirOf(59), 7);

    m_Spr.SetSprFile("c.spr", 3, 3, 3);
    for (int d = 0; d < 64; ++d) {
        // Here a sector is 64 / 3 = 21 wide and half of it is 10: 31 gives 41 / 21 = 1, 32 gives
        // 42 / 21 = 2, and 53 gives 3, which wraps to 0.
        int want = d <= 10 ? 0 : d <= 31 ? 1 : d <= 52 ? 2 : 0;
        EXPECT_EQ(dirOf(d), want) << d;
    }
    m_Spr.SetSprFile("d.spr", 4, 1, 3);
    for (int d = 0; d < 64; ++d)
        EXPECT_EQ(dirOf(d), 0) << d;
    m_Spr.SetSprFile("e.spr", 128, 128, 3);
    m_Spr.SetCurDir(5);
    EXPECT_EQ(dirOf(40), 0) << "more directions than movement directions";

    m_Spr.SetSprFile("a.spr", 64, 8, 8);
    m_Spr.SetCurDir(2);
    EXPECT_EQ(m_Spr.SetCurDir64(64), 0);
    EXPECT_EQ(m_Spr.SetCurDir64(-1), 0);
    EXPECT_EQ(m_Spr.m_nCurDir, 2);
    EXPECT_EQ(m_Spr.SetCurDir64(16), 1) << "already current";
    EXPECT_EQ(m_Spr.SetCurDir64(24), 0);
    EXPECT_EQ(m_Spr.m_nCurFrame, 24);
    m_Spr.Set64DirFrame(8, 5);
    EXPECT_EQ(m_Spr.m_nCurFrame, 13);
    m_Spr.SetDirFrame(2, 9);
    EXPECT_EQ(m_Spr.m_nCurFrame, 16) << "a frame outside the direction starts it";
    m_Spr.SetDirEnd();
    EXPECT_TRUE(m_Spr.CheckEnd());
    EXPECT_EQ(m_Spr.GetCurDirFrameNo(), 7);
}

TEST_F(SprControl, DegenerateCounts) {
    // Set one by one, the counts are not fitted to each other: 2 / 4 leaves 0 frames per
    // direction, and SetCurFrame must still yield a direction.
    m_Spr.SetTotalFrame(2);
    m_Spr.SetTotalDir(4);
    EXPECT_EQ(m_Spr.GetOneDirFrames(), 0);
    m_Spr.SetCurFrame(1);
    EXPECT_EQ(m_Spr.m_nCurFrame, 1);
    EXPECT_EQ(m_Spr.m_nCurDir, 0);
    m_Spr.SetTotalDir(0);
    m_Spr.SetTotalFrame(-3);
    EXPECT_EQ(m_Spr.m_nTotalDir, 4);
    EXPECT_EQ(m_Spr.m_nTotalFrame, 2);
}

} // namespace
