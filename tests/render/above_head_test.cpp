/*
 * Checks which sprites DrawAboveHead leaves in the object-above layer. A test opens a paint with
 * BeginIpotBuildinPaint, passes arrays of KRUImage4 with a kind, and then looks the results up in
 * the scene graph: the container under kAboveHeadKey, in it a group tagged with the kind, and in
 * that the sprites by name. Quad sprites are named by a running number that starts again with each
 * paint, plain ones by file, frame and use. The later paints of a test show what is reused,
 * renumbered or no longer visible.
 */
#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "base/file_path.h"
#include "map_draw_fixture.h"

namespace {

class AboveHead : public rendertest::MapDrawTest {
protected:
    void AddFiles(testsupport::SpritePak &pak) override {
        pak.AddWhole("spr\\roof.spr", rendertest::SolidTiles({{{90, 200, 90}}, {{200, 200, 90}}}, 32, 16));
    }
    eng::Node *Group(int kind) {
        eng::Node *c = m_World.m_pObjAboveLayer->childByName(kAboveHeadKey);
        return c ? c->childByTag(kind) : nullptr;
    }
    eng::Sprite *Quad(int i) {
        eng::Node *g = Group(ABOVE_HEAD_QUADS);
        return g ? dynamic_cast<eng::Sprite *>(g->childByName(std::to_string(i))) : nullptr;
    }
    static KRUImage4 QuadRequest(int frame, int x, int y) {
        KRUImage4 r = Request(frame, x, y);
        r.nSrcW = 64, r.nSrcH = 64;
        return r;
    }
    // The use number starts at 2 for the first sprite of a file and frame in a paint; a second
    // equal one gets 3.
    std::string PlainKey(int frame, int use) {
        return std::to_string(g_FileName2Id("spr\\roof.spr")) + "-" + std::to_string(frame) + "_" + std::to_string(use);
    }
    // The visible sprites of the plain group.
    std::vector<eng::Node *> VisiblePlain() {
        std::vector<eng::Node *> out;
        if (eng::Node *g = Group(ABOVE_HEAD_PLAIN))
            for (eng::Node *s : g->children())
                if (s->isVisible())
                    out.push_back(s);
        return out;
    }
};

TEST_F(AboveHead, QuadBatchSkipsMissingFramesAndKeepsTheirSprites) {
    std::vector<KRUImage4> a = {QuadRequest(0, 600, 1200), QuadRequest(0, 700, 1200), QuadRequest(0, 800, 1200)};
    m_World.BeginIpotBuildinPaint();
    m_World.DrawAboveHead(0, 0, 0, 3, a.data(), ABOVE_HEAD_QUADS, 0);
    eng::Node *c = m_World.m_pObjAboveLayer->childByName(kAboveHeadKey);
    ASSERT_NE(c, nullptr);
    EXPECT_EQ(c->zOrder(), 1);
    EXPECT_EQ(Group(ABOVE_HEAD_QUADS)->zOrder(), 4);
    ASSERT_NE(Quad(1), nullptr);
    EXPECT_EQ(Quad(1)->zOrder(), 1);
    EXPECT_EQ(Quad(1)->tag(), 0);
    EXPECT_TRUE(Quad(1)->isClippedToView());
    // Screen (188, 88); placed by the rectangle's height.
    EXPECT_EQ(Quad(1)->position().x, 188);
    EXPECT_EQ(Quad(1)->position().y, m_nSize - 88 - 64);
    eng::Sprite *one = Quad(1);
    eng::Texture *oldTexture = one->texture();

    // Frame 9 cannot be drawn, yet its entry uses up number 1: the third request still lands in
    // Quad(2), and Quad(1) keeps the sprite, place and texture of the paint before.
    std::vector<KRUImage4> b = {QuadRequest(1, 610, 1220), QuadRequest(9, 710, 1220), QuadRequest(1, 810, 1220)};
    // nSrcW and nSrcH act as the far edges here: the width comes out as 30 - 10 = 20 and the
    // height as 20 - 4 = 16.
    b[2].nSrcX = 10, b[2].nSrcY = 4, b[2].nSrcW = 30, b[2].nSrcH = 20;
    m_World.BeginIpotBuildinPaint();
    m_World.DrawAboveHead(0, 0, 0, 3, b.data(), ABOVE_HEAD_QUADS, 0);
    EXPECT_EQ(Quad(0)->position().x, 98);
    EXPECT_NE(Quad(0)->texture(), oldTexture);
    EXPECT_EQ(Quad(1), one);
    EXPECT_EQ(Quad(1)->position().x, 188);
    EXPECT_EQ(Quad(1)->texture(), oldTexture);
    EXPECT_EQ(Quad(2)->textureRect().origin.x, 10);
    EXPECT_EQ(Quad(2)->textureRect().size.width, 20);
    EXPECT_EQ(Quad(2)->textureRect().size.height, 16);
    // 20 more in map y than before gives 10 more on screen, 88 to 98; the height taken off is now
    // the cut rectangle's 16.
    EXPECT_EQ(Quad(2)->position().y, m_nSize - 98 - 16);

    // A rectangle outside the frame: a sprite with an empty rectangle.
    std::vector<KRUImage4> outside = {QuadRequest(0, 600, 1200)};
    outside[0].nSrcX = 70, outside[0].nSrcW = 90;
    m_World.BeginIpotBuildinPaint();
    m_World.DrawAboveHead(0, 0, 0, 1, outside.data(), ABOVE_HEAD_QUADS, 0);
    EXPECT_EQ(Quad(0)->textureRect().size.width, 0);
}

// The core hands 200 four-corner objects over in batches of 128 and 72: keys number on.
TEST_F(AboveHead, BatchesOfOnePaintNumberOn) {
    std::vector<KRUImage4> all;
    for (int i = 0; i < 200; ++i)
        all.push_back(QuadRequest(i % 2, 520 + i, 1100));
    for (int paint = 0; paint < 2; ++paint) {
        m_World.BeginIpotBuildinPaint();
        m_World.DrawAboveHead(0, 0, 0, 128, all.data(), ABOVE_HEAD_QUADS, 0);
        // Same first argument and same kind as the call before, so it is the running number that
        // keeps sprite 128 from replacing sprite 0.
        m_World.DrawAboveHead(0, 0, 0, 72, all.data() + 128, ABOVE_HEAD_QUADS, 0);
        // Still 200 after the second paint: the numbering began again and the same names were
        // used. Numbers running on would give 400.
        ASSERT_EQ(Group(ABOVE_HEAD_QUADS)->childCount(), 200u);
        for (int i = 0; i < 200; ++i) {
            ASSERT_NE(Quad(i), nullptr) << i;
            EXPECT_EQ(Quad(i)->position().x, 8 + i) << i;
        }
    }
}

TEST_F(AboveHead, PlainObjectsOneNewSpritePerCallAndEqualOnesApart) {
    m_World.BeginIpotBuildinPaint();
    std::vector<KRUImage4> two = {Request(0, 600, 1200, "spr\\roof.spr"), Request(1, 700, 1200, "spr\\roof.spr")};
    m_World.DrawAboveHead(0, 0, 0, 2, two.data(), ABOVE_HEAD_PLAIN, 0);
    // Two requests in one plain call make one sprite, and the key below shows that it is the first
    // request's frame 0.
    ASSERT_EQ(Group(ABOVE_HEAD_PLAIN)->childCount(), 1u);
    eng::Node *first = Group(ABOVE_HEAD_PLAIN)->childByName(PlainKey(0, 2));
    ASSERT_NE(first, nullptr);
    // Placed by the texture's height.
    EXPECT_EQ(first->position().y, m_nSize - 88 - 16);

    // Two equal roofs at two places: two sprites. Then one leaves the view.
    KRUImage4 a = Request(1, 600, 1300, "spr\\roof.spr"), b = Request(1, 800, 1300, "spr\\roof.spr");
    m_World.BeginIpotBuildinPaint();
    m_World.DrawAboveHead(0, 0, 0, 1, &a, ABOVE_HEAD_PLAIN, 0);
    m_World.DrawAboveHead(1, 0, 0, 1, &b, ABOVE_HEAD_PLAIN, 0);
    std::vector<eng::Node *> shown = VisiblePlain();
    ASSERT_EQ(shown.size(), 2u);
    EXPECT_NE(Group(ABOVE_HEAD_PLAIN)->childByName(PlainKey(1, 2)), nullptr);
    EXPECT_NE(Group(ABOVE_HEAD_PLAIN)->childByName(PlainKey(1, 3)), nullptr);
    m_World.BeginIpotBuildinPaint();
    m_World.DrawAboveHead(0, 0, 0, 1, &b, ABOVE_HEAD_PLAIN, 0);
    shown = VisiblePlain();
    ASSERT_EQ(shown.size(), 1u);
    // The remaining request is the one at map x 800, and 800 - 512 = 288. Which of the two names
    // its sprite carries is left open.
    EXPECT_EQ(shown[0]->position().x, 288);

    // A frame that does not load ends the call.
    KRUImage4 bad = Request(7, 600, 1300, "spr\\roof.spr");
    m_World.BeginIpotBuildinPaint();
    m_World.DrawAboveHead(0, 0, 0, 1, &bad, ABOVE_HEAD_PLAIN, 0);
    EXPECT_TRUE(VisiblePlain().empty());
}

TEST_F(AboveHead, OtherKindsAndBadCalls) {
    KRUImage4 r = QuadRequest(0, 600, 1200);
    // A null array stops the call before the container is made.
    m_World.DrawAboveHead(0, 0, 0, 1, nullptr, ABOVE_HEAD_QUADS, 0);
    EXPECT_EQ(m_World.m_pObjAboveLayer->childCount(), 0u);
    // A kind that is neither quads nor plain still makes the container, but no group in it.
    m_World.DrawAboveHead(0, 0, 0, 1, &r, 3, 0);
    eng::Node *c = m_World.m_pObjAboveLayer->childByName(kAboveHeadKey);
    ASSERT_NE(c, nullptr);
    EXPECT_EQ(c->childCount(), 0u);
    // A count of 0 gets as far as making the group.
    m_World.DrawAboveHead(0, 0, 0, 0, &r, ABOVE_HEAD_QUADS, 0);
    ASSERT_NE(Group(ABOVE_HEAD_QUADS), nullptr);
    EXPECT_EQ(Group(ABOVE_HEAD_QUADS)->childCount(), 0u);
    eng::Node *layer = m_World.m_pObjAboveLayer;
    m_World.m_pObjAboveLayer = nullptr;
    m_World.DrawAboveHead(0, 0, 0, 1, &r, ABOVE_HEAD_QUADS, 0);
    // Put back before the check, since Group reads the layer through this pointer.
    m_World.m_pObjAboveLayer = layer;
    EXPECT_EQ(Group(ABOVE_HEAD_QUADS)->childCount(), 0u);
}

} // namespace
