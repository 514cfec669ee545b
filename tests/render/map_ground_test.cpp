/*
 * Checks how ground pieces are composed into one picture per region and when that picture is
 * reused or made again. The tests hand pieces to the drawer, then look up the region's node by
 * name in the map layer, read its pixels and compare the running count of canvases made. A full
 * ground is composed again when its pieces change or a hole is due for a retry, while a partial
 * ground stays as it is even when given other pieces. The node's tag on a full ground tells how
 * many pieces were really drawn, so a hole shows up as a lower number.
 */
#include <gtest/gtest.h>

#include <vector>

#include "map_draw_fixture.h"
#include "platform/engine/render_texture.h"

namespace {

using rendertest::Pixel;
using rendertest::SameColour;

class MapGround : public rendertest::MapDrawTest {
protected:
    // The three tiles of region (1, 1): local (64, 64), (256, 256), (448, 480).
    std::vector<KRUGroundImage> Pieces(const char *secondPath = "spr\\tile.spr") {
        // Map y counts two units per screen row: region (1, 1) starts at y 1024, so 1024 + 128
        // lands on local row 128 / 2 = 64.
        std::vector<KRUGroundImage> v = {Piece(0, 512 + 64, 1024 + 128), Piece(1, 512 + 256, 1024 + 512, secondPath),
                                         Piece(2, 512 + 448, 1024 + 960)};
        return v;
    }
    // Must run before each draw, not just once: pszName points into the record itself, and copying
    // the records or growing the vector with push_back moves them and leaves the old pointers
    // behind.
    static void Paint(KWorldDrawer &w, std::vector<KRUGroundImage> &v) {
        for (KRUGroundImage &g : v)
            g.pszName = g.szImage; // the copies point at their own path
        w._DrawPrimitives_Map(2, static_cast<int>(v.size()), v.data(), 0, 3, 0, 0, 1, 1, 1024, 2048);
    }
    eng::Sprite *Ground(const char *key = "1-1-dimian") {
        return dynamic_cast<eng::Sprite *>(m_World.m_pMapLayer->childByName(key));
    }
};

TEST_F(MapGround, ComposedOnceThenOnlyPlaced) {
    std::vector<KRUGroundImage> v = Pieces();
    m_World.frame({}, [&] { Paint(m_World, v); });
    eng::Sprite *g = Ground();
    ASSERT_NE(g, nullptr);
    EXPECT_EQ(g->tag(), 3);
    EXPECT_EQ(g->zOrder(), -2);
    EXPECT_TRUE(g->isFlippedY());
    EXPECT_TRUE(g->isClippedToView());
    EXPECT_EQ(m_World.m_pMapLayer->childByName("canvas_full"), nullptr);
    EXPECT_EQ(m_World.m_pMapLayer->childCount(), 1u);
    EXPECT_EQ(g->position().x, 0);
    EXPECT_EQ(g->position().y, 0);
    // Columns 64..127 of rows 64..95 from the top hold the first tile; the rest of its row is empty.
    for (int y : {64, 80, 95})
        for (int x : {64, 100, 127})
            EXPECT_TRUE(SameColour(At(x, y), P(kTile[0]))) << x << "," << y;
    EXPECT_TRUE(SameColour(At(63, 70), Pixel{0, 0, 0, 255}));
    EXPECT_TRUE(SameColour(At(128, 70), Pixel{0, 0, 0, 255}));
    EXPECT_TRUE(SameColour(At(64, 96), Pixel{0, 0, 0, 255}));
    EXPECT_TRUE(SameColour(At(300, 270), P(kTile[1])));
    // The third tile starts at local (448, 480) and is 64 x 32, so it ends exactly on the region's
    // last row, 511.
    EXPECT_TRUE(SameColour(At(500, 511), P(kTile[2])));

    // The same pieces again: the same sprite, no canvas, one draw call.
    const uint32_t made = m_World.m_MapDraw.uCanvasesMade;
    // One draw call for three pieces shows that the region is painted as a single finished sprite.
    const uint32_t draws = m_World.frame({}, [&] { Paint(m_World, v); });
    EXPECT_EQ(Ground(), g);
    EXPECT_EQ(m_World.m_MapDraw.uCanvasesMade, made);
    EXPECT_EQ(draws, 1u);

    // One more piece: composed again.
    v.push_back(Piece(3, 512, 1024));
    // The fourth piece has local position (0, 0), so it covers columns 0..63 of rows 0..31 and the
    // pixel at (10, 10) takes its colour.
    m_World.frame({}, [&] { Paint(m_World, v); });
    ASSERT_NE(Ground(), nullptr);
    EXPECT_EQ(Ground()->tag(), 4);
    EXPECT_EQ(m_World.m_MapDraw.uCanvasesMade, made + 1);
    EXPECT_TRUE(SameColour(At(10, 10), P(kTile[3])));
}

// A piece whose sprite is missing leaves a hole that is filled once the sprite arrives, at most
// once a second.
TEST_F(MapGround, HoleRepairedAfterRetryTime) {
    std::vector<KRUGroundImage> v = Pieces("spr\\late.spr");
    m_World.frame({}, [&] { Paint(m_World, v); });
    ASSERT_NE(Ground(), nullptr);
    EXPECT_EQ(Ground()->tag(), 2);
    EXPECT_TRUE(SameColour(At(300, 270), Pixel{0, 0, 0, 255}));
    const uint32_t made = m_World.m_MapDraw.uCanvasesMade;

    // The piece asks for frame 1, so the late sprite carries the expected colour second. Reopen
    // also clears the cached misses; without that the sprite could still count as missing after
    // the wait.
    m_Pak.AddWhole("spr\\late.spr", rendertest::SolidTiles({kTile[3], kTile[1]}, 64, 32));
    Reopen();
    // Half the retry time: the sprite can be loaded by now, yet the hole stays and no canvas is
    // made. The second 500 ms completes the second and lets the repair happen.
    m_World.clock().advanceMs(500);
    m_World.frame({}, [&] { Paint(m_World, v); });
    EXPECT_EQ(Ground()->tag(), 2);
    EXPECT_EQ(m_World.m_MapDraw.uCanvasesMade, made);

    m_World.clock().advanceMs(500);
    m_World.frame({}, [&] { Paint(m_World, v); });
    EXPECT_EQ(Ground()->tag(), 3);
    EXPECT_EQ(m_World.m_MapDraw.uCanvasesMade, made + 1);
    EXPECT_TRUE(SameColour(At(300, 270), P(kTile[1])));
}

// The source size is corrected in the caller's own record: one larger than the 64 x 32 frame is
// cut to it, a negative one becomes 0, and one that fits is left alone.
TEST_F(MapGround, SubRectangleSourceClampedIntoRecord) {
    struct Row {
        int w, h;
        int wantW, wantH;
    } rows[] = {{999, 999, 64, 32}, {-5, -1, 0, 0}, {10, 20, 10, 20}};
    // Each row gets its own region, 3, 4 and 5, with a piece placed to match, so no ground
    // composed for an earlier row can be reused and skip the clamping.
    int ry = 3;
    for (const Row &r : rows) {
        std::vector<KRUGroundImage> v = {Piece(0, 512 + 64, 1024 * ry + 128)};
        v[0].bClip = 1;
        v[0].nSrcW = r.w;
        v[0].nSrcH = r.h;
        v[0].pszName = v[0].szImage;
        m_World._DrawPrimitives_Map(1, 1, v.data(), 0, 3, 0, 0, 1, ry++, 0, 0);
        EXPECT_EQ(v[0].nSrcW, r.wantW);
        EXPECT_EQ(v[0].nSrcH, r.wantH);
    }
}

TEST_F(MapGround, PartialGroundKeptWhateverThePieces) {
    auto part = [](int frame, int x, int y) {
        KRUImagePart p;
        rendertest::SetPath(p, "spr\\tile.spr");
        p.nFrame = static_cast<int16_t>(frame);
        p.oPosition = {x, y, 0};
        p.nSrcW = 64, p.nSrcH = 32;
        return p;
    };
    std::vector<KRUImagePart> a = {part(0, 512 + 64, 1024 + 128)};
    m_World.frame({}, [&] { m_World.Draw_Part_Map(2, 1, a.data(), 1, 4, 0, 0, 1, 1, 0, 0); });
    eng::Node *p = m_World.m_pMapLayer->childByName("1-1-part");
    ASSERT_NE(p, nullptr);
    EXPECT_EQ(p->zOrder(), 1);
    EXPECT_EQ(m_World.m_pMapLayer->childByName("canvas_part"), nullptr);
    EXPECT_TRUE(SameColour(At(90, 80), P(kTile[0])));
    const uint32_t made = m_World.m_MapDraw.uCanvasesMade;
    // Different pieces and a different count for the same region: the node and the canvas count
    // stay the same, where a full ground would be composed again.
    std::vector<KRUImagePart> b = {part(2, 512 + 256, 1024 + 512), part(1, 512, 1024)};
    m_World.frame({}, [&] { m_World.Draw_Part_Map(2, 2, b.data(), 2, 4, 0, 0, 1, 1, 0, 0); });
    EXPECT_EQ(m_World.m_pMapLayer->childByName("1-1-part"), p);
    EXPECT_EQ(m_World.m_MapDraw.uCanvasesMade, made);

    // A piece that was missing: composed again once the retry time has passed.
    std::vector<KRUImagePart> c = {part(0, 512 + 64, 2048 + 128)};
    rendertest::SetPath(c[0], "spr\\late.spr");
    m_World.Draw_Part_Map(2, 1, c.data(), 1, 4, 0, 0, 1, 2, 0, 0);
    eng::Node *q = m_World.m_pMapLayer->childByName("1-2-part");
    ASSERT_NE(q, nullptr);
    // This sprite is not added to the pak, so the piece stays missing and only time decides: 999
    // ms after the first attempt nothing happens, and one more millisecond brings a second canvas.
    // Calling the drawer directly keeps the frame step out of this exact count.
    m_World.clock().advanceMs(999);
    m_World.Draw_Part_Map(2, 1, c.data(), 1, 4, 0, 0, 1, 2, 0, 0);
    EXPECT_EQ(m_World.m_pMapLayer->childByName("1-2-part"), q);
    EXPECT_EQ(m_World.m_MapDraw.uCanvasesMade, made + 1);
    m_World.clock().advanceMs(1);
    m_World.Draw_Part_Map(2, 1, c.data(), 1, 4, 0, 0, 1, 2, 0, 0);
    EXPECT_EQ(m_World.m_MapDraw.uCanvasesMade, made + 2);
    EXPECT_NE(m_World.m_pMapLayer->childByName("1-2-part"), nullptr);
}

TEST_F(MapGround, NothingForBadCalls) {
    std::vector<KRUGroundImage> v = Pieces();
    for (KRUGroundImage &g : v)
        g.pszName = g.szImage;
    // A count of zero or less, a null piece array and a null layer must each end the call before a
    // node or a canvas is made.
    m_World._DrawPrimitives_Map(2, 0, v.data(), 0, 3, 0, 0, 1, 1, 0, 0);
    m_World._DrawPrimitives_Map(2, -3, v.data(), 0, 3, 0, 0, 1, 1, 0, 0);
    m_World._DrawPrimitives_Map(2, 3, nullptr, 0, 3, 0, 0, 1, 1, 0, 0);
    m_World.Draw_Part_Map(2, 3, nullptr, 0, 3, 0, 0, 1, 1, 0, 0);
    EXPECT_EQ(m_World.m_pMapLayer->childCount(), 0u);
    eng::Node *layer = m_World.m_pMapLayer;
    m_World.m_pMapLayer = nullptr;
    m_World._DrawPrimitives_Map(2, 3, v.data(), 0, 3, 0, 0, 1, 1, 0, 0);
    // Put back before the checks, since the later calls and lookups in this test go through the
    // same member.
    m_World.m_pMapLayer = layer;
    EXPECT_EQ(layer->childCount(), 0u);
    EXPECT_EQ(m_World.m_MapDraw.uCanvasesMade, 0u);
    // Pieces with an empty path or a frame that does not load are skipped.
    v[0].szImage[0] = 0;
    // The tile sprite has frames 0..3, so frame 40 can't load. With the first path emptied as
    // well, only the third piece is drawn and the tag is 1.
    v[1].nFrame = 40;
    m_World._DrawPrimitives_Map(2, 3, v.data(), 0, 3, 0, 0, 1, 1, 0, 0);
    ASSERT_NE(Ground(), nullptr);
    EXPECT_EQ(Ground()->tag(), 1);
}

TEST_F(MapGround, TilePaddingFollowsViewAndMapScale) {
    g_nMapScale = 1.5f;
    // The padding equals the fraction of the scaled position, brought back to map units: 10.5 x
    // 1.5 = 15.75 gives 0.75 / 1.5 = 0.5, and 3.2 x 1.5 = 4.8 gives 0.8 / 1.5 = 0.5333.
    const eng::Size s = sizeMakeFixTiled(10.5f, 3.2f, 512, 512);
    g_nMapScale = 1.0f;
    EXPECT_NEAR(s.width, 512.5, 1e-4);
    EXPECT_NEAR(s.height, 512.5333, 1e-4);
    // At scale 1 a whole position has no fraction, so the size stays 512 and neighbouring tiles
    // meet without padding.
    const eng::Size one = sizeMakeFixTiled(3, 4, 512, 512);
    EXPECT_FLOAT_EQ(one.width, 512);
    EXPECT_FLOAT_EQ(one.height, 512);
    const eng::Vec2 p = ccpFixTiled(1.25f, -3);
    EXPECT_FLOAT_EQ(p.x, 1.25f);
    EXPECT_FLOAT_EQ(p.y, -3);
}

} // namespace
