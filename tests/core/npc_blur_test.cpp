/*
 * These tests draw an NPC with its after-images switched on and check how the images are recorded,
 * fade and leave the scene. Drawing fills one image of the ring with the parts of the body, and
 * later draws lower the alpha until the scene nodes can be removed. The results are read from
 * m_Blur and from the call log of the fixture's world, so a test clears the log before the step it
 * wants to look at.
 */
#include <gtest/gtest.h>

#include <algorithm>
#include <string>
#include <vector>

#include "npc_sprite_fixture.h"

namespace {

using Calls = std::vector<std::string>;

class NpcBlur : public NpcSpriteTest {
protected:
    // The after-image node moves of the last calls: sub-index and remove flag.
    Calls BlurMoves() const {
        // Sub-index 0 is left out because it is the body's own node, not an after-image.
        Calls out;
        for (auto &c : w.world.calls)
            if (c.rfind("MoveObject 4 7 ", 0) == 0 && c.rfind("MoveObject 4 7 0 ", 0) != 0)
                out.push_back(c);
        return out;
    }
    // Alpha is the top byte of Color. The result is the highest one over the records of all
    // images, so 0 means that nothing is visible any more.
    int MaxAlpha() const {
        unsigned a = 0;
        for (auto &image : Npc[NPC].m_DataRes.m_Blur.m_Blur)
            for (auto &r : image)
                a = std::max(a, r.Color >> 24);
        return static_cast<int>(a);
    }
};

TEST_F(NpcBlur, ImagesFadeAndLeave) {
    InitMan();
    KNpcRes &r = Res();
    EXPECT_EQ(MaxAlpha(), 0) << "records never filled stay invisible";
    // The blur is on for a single Draw and off again, so just image 0 gets filled and the
    // following draws show nothing but its fading.
    r.SetBlur(1, 3);
    r.Draw(NPC, 0, 20, 4);
    r.SetBlur(0, 3);
    const KRUImage *image = r.m_Blur.m_Blur[0];
    EXPECT_EQ(image[0].nISPosition, 16);
    EXPECT_EQ(image[1].nISPosition, 5);
    EXPECT_EQ(image[1].Color >> 24, 128u);
    EXPECT_STREQ(image[1].szImage, File("armor", 0, 0).c_str());
    EXPECT_EQ(image[6].nISPosition, -1) << "sort entries of -1 are not taken";
    EXPECT_EQ(r.m_Blur.m_nCurNo, 1);
    auto moves = BlurMoves();
    ASSERT_EQ(moves.size(), 7u);
    EXPECT_EQ(moves[0], "MoveObject 4 7 1 0 10000 20000 5");
    int afterImages = 0;
    for (auto &d : Draws("DrawPrimitives_NpcRes"))
        afterImages += d.args[1] != 0;
    EXPECT_EQ(afterImages, 6) << "image 0's six sorted parts (part 4 too: the image's slot 16 is empty)";

    // With an interval of 3, the 24 calls hold eight fade steps, and 8 x 16 is the starting alpha
    // of 128.
    for (int call = 2; call <= 24; ++call)
        r.Draw(NPC, 0, 20, 4);
    EXPECT_EQ(MaxAlpha(), 0) << "eight fade steps of 16 take 128 away";
    r.Draw(NPC, 0, 20, 4);
    r.Draw(NPC, 0, 20, 4);
    Clear();
    r.Draw(NPC, 0, 20, 4); // the 27th call: nothing had alpha left
    Calls removed;
    for (int i = 1; i <= 7; ++i)
        removed.push_back("MoveObject 4 7 " + std::to_string(i) + " 1 0 0 0");
    auto last = BlurMoves();
    // The first seven moves still place the nodes; the seven after them carry the remove flag for
    // sub-indexes 1 to 7.
    ASSERT_EQ(last.size(), 14u);
    EXPECT_EQ(Calls(last.begin() + 7, last.end()), removed);
    Clear();
    r.Draw(NPC, 0, 20, 4);
    EXPECT_TRUE(BlurMoves().empty()) << "the 28th call: inactive";
}

TEST_F(NpcBlur, ImageBookkeeping) {
    KNpcBlur &b = Res().m_Blur;
    // There are seven images, so seven steps lead back to number 0.
    for (int i = 0; i < 7; ++i)
        b.SetNextNo();
    EXPECT_EQ(b.m_nCurNo, 0);
    // A part number outside the range, on either side, or a null file name is refused without
    // activating the blur or touching a record.
    b.SetFile(NPC, 20, 5, "x.spr", 1, 2, 3, 4, 5, 128);
    b.SetFile(NPC, -1, 5, "x.spr", 1, 2, 3, 4, 5, 128);
    b.SetFile(NPC, 3, 5, nullptr, 1, 2, 3, 4, 5, 128);
    EXPECT_EQ(b.m_nActive, 0);
    EXPECT_EQ(b.m_Blur[0][3].nISPosition, -1);
    Npc[NPC].m_WeaponColor = 44;
    b.SetFile(NPC, 3, 9, "w.spr", 77, 2, 3, 4, 5, 100);
    EXPECT_EQ(b.m_nActive, 1);
    EXPECT_EQ(b.m_Blur[0][3].nISPosition, 9);
    EXPECT_EQ(b.m_Blur[0][3].nColorVariant, 44);
    EXPECT_EQ(b.m_Blur[0][3].uImage, 77u);
    EXPECT_EQ(b.m_Blur[0][3].Color >> 24, 100u);
    b.ClearCurNo();
    EXPECT_EQ(b.m_Blur[0][3].Color >> 24, 0u);
    EXPECT_TRUE(b.NowGetBlur());

    // A fade interval below 1 counts as 1.
    Res().SetBlur(0, 0);
    // The first Draw already fades, 20 - 16 = 4, and the counter is back at 0.
    b.SetFile(NPC, 3, 9, "w.spr", 77, 2, 3, 4, 5, 20);
    b.Draw(NPC, 0, 0, 0);
    EXPECT_EQ(b.m_Blur[0][3].Color >> 24, 4u);
    EXPECT_EQ(b.m_nCounter, 0);
}

TEST_F(NpcBlur, BlurLine) {
    InitMan();
    KNpcRes &r = Res();
    r.Draw(NPC, 0, 20, 4); // fills the sort order
    r.MakeBlurLine(NPC, 0, 0, 0, 1000, 0, 0);
    std::vector<int> xs, alphas;
    for (int i = 0; i < 7; ++i) {
        xs.push_back(r.m_Blur.m_nMapXpos[i]);
        alphas.push_back(static_cast<int>(r.m_Blur.m_Blur[i][1].Color >> 24));
    }
    // On a line of 1000 the images stand in its last 400 units, 57 apart: 600 + 57 = 657 up to 600
    // + 7 x 57 = 999. A line of 100 is used whole with steps of 14, which gives 14 to 98.
    EXPECT_EQ(xs, (std::vector<int>{657, 714, 771, 828, 885, 942, 999}));
    EXPECT_EQ(alphas, (std::vector<int>{64, 80, 96, 112, 128, 144, 160}));
    EXPECT_EQ(r.m_Blur.m_Blur[0][1].oPosition.nX, 657);

    r.MakeBlurLine(NPC, 0, 0, 0, 100, 0, 0);
    EXPECT_EQ(r.m_Blur.m_nMapXpos[0], 14);
    EXPECT_EQ(r.m_Blur.m_nMapXpos[6], 98);
    r.MakeBlurLine(NPC, -2000000000, 0, 0, 2000000000, 0, 0);
    EXPECT_EQ(r.m_Blur.m_nMapXpos[6], 2000000000 - 1) << "the squared length is taken in 64 bits";
}

TEST_F(NpcBlur, ClearingTheNormalStatesEndsTheAfterImages) {
    InitMan();
    // An interval of 6 is set first, so that the return to 3 can be seen.
    Res().SetBlur(1, 6);
    Npc[NPC].ClearNormalState();
    EXPECT_EQ(Res().m_BlurOn, 0);
    EXPECT_EQ(Res().m_Blur.m_nInterval, 3);
}

} // namespace
