/*
 * Checks how a map region turns its ground tiles, covers and building objects into draw requests.
 * World stands in for the game world and registers itself as g_pGameWorld, so the region's draw
 * calls end up in its logs, which the tests compare. Regions are loaded from a folder without map
 * data and then filled from ground sections built in memory. World is declared first in each test,
 * so it exists before a region paints and is destroyed after the regions.
 */
#include <gtest/gtest.h>

#include <cstring>
#include <string>
#include <vector>

#include "core/world/game_world.h"
#include "core/world/scene_place_region.h"
#include "support/region_writer.h"

namespace {

using namespace testsupport;

// Gives tags 5 and 6 different child counts, 3 and 2, so that mixing up the two shows in the test.
class Node final : public iMapBuildingNode {
public:
    int GetChildCount(int tag) override { return tag == 5 ? 3 : tag == 6 ? 2 : 0; }
    void SetUsedSpriteCount(int n) override { calls.push_back("used " + std::to_string(n)); }
    void HideChildren(int tag) override { calls.push_back("hide " + std::to_string(tag)); }
    std::vector<std::string> calls;
};

class World final : public iGameWorld {
public:
    World() { g_pGameWorld = this; }
    ~World() { g_pGameWorld = nullptr; }

    struct MapCall {
        int slot, count, seq, a, b, c, rx, ry, right, bottom;
        std::vector<KRUGroundImage> reqs;
    };
    // The requests are copied because p points at an array the region fills again for later
    // paints; keeping the pointer would show the newest contents in every entry.
    void _DrawPrimitives_Map(int slot, int count, KRUGroundImage *p, int seq, int a, int b, int c, int rx, int ry,
                             int right, int bottom) override {
        maps.push_back({slot, count, seq, a, b, c, rx, ry, right, bottom, std::vector<KRUGroundImage>(p, p + count)});
    }
    void RemoveMapLayerChild(const char *name) override { removed.push_back(name); }
    void DrawIpotBuildinPrimitive(KRUImage4 *, int mode, int n) override {
        calls.push_back("ipot " + std::to_string(mode) + " " + std::to_string(n));
    }
    void DrawAboveHead(int i, int x, int y, int count, KRUImage4 *, int mode, int n) override {
        calls.push_back("above " + std::to_string(i) + " " + std::to_string(x) + " " + std::to_string(y) + " " +
                        std::to_string(count) + " " + std::to_string(mode) + " " + std::to_string(n));
    }
    iMapBuildingNode *FindBuildingNode(uint64_t tag) override {
        tags.push_back(tag);
        // The node is found under a single tag: region x, 5, from bit 24 up and region y, 7, in
        // the low bits. A region that builds its tag differently gets null and no counts.
        return tag == (0x5000000000000000ull | 5ull << 24 | 7) ? &node : nullptr;
    }

    std::vector<MapCall> maps;
    std::vector<std::string> removed, calls;
    std::vector<uint64_t> tags;
    Node node;
};

// ASSERT in a helper ends the helper but not the calling test, so a failed load is reported while
// the test runs on.
void LoadEmpty(KScenePlaceRegionC &r, int rx = 5, int ry = 7) {
    ASSERT_TRUE(r.ToLoad(rx, ry));
    ASSERT_TRUE(r.LoadRe("\\maps\\nothing"));
}

TEST(RegionPaint, GroundInBatches) {
    World w;
    KScenePlaceRegionC r;
    LoadEmpty(r);
    GroundSectionSpec g;
    // 605 tiles and four covers make 609 requests, which must split into 600 and 9. Cells repeat
    // after 256 tiles, which does not matter because each tile is still drawn.
    for (int i = 0; i < 605; ++i)
        g.tiles.push_back({static_cast<uint16_t>(i % 16), static_cast<uint16_t>(i / 16 % 16), 2, "t.spr"});
    CoverRecord c;
    c.x = 2600;
    c.y = 7200;
    c.w = 20;
    c.h = 10;
    g.covers = {c, c, c};
    const auto bytes = GroundSection(g);
    ASSERT_TRUE(r.LoadGroundLayer(bytes.data(), bytes.size()));
    // One cover is a copy from the left neighbour.
    KScenePlaceRegionC left;
    LoadEmpty(left, 4, 7);
    GroundSectionSpec lg;
    CoverRecord lc = c;
    // The cover spans x 2550 to 2570 and so crosses 2560, the left edge of region (5, 7);
    // SetNestRegion() therefore copies it across. Layer 9 puts it behind the three own covers, at
    // index 8 of the second batch.
    lc.x = 2550;
    lc.layer = 9;
    lg.covers = {lc};
    const auto lbytes = GroundSection(lg);
    ASSERT_TRUE(left.LoadGroundLayer(lbytes.data(), lbytes.size()));
    r.SetNestRegion(&left);
    ASSERT_EQ(r.GetCoverCount(), 4);

    r.PaintGround(2, true);
    ASSERT_EQ(w.maps.size(), 2u);
    const World::MapCall &a = w.maps[0], &b = w.maps[1];
    // The region's far corner is passed along: 2560 + 512 = 3072 and 7168 + 1024 = 8192. seq
    // matches the number of tiles in each batch, 600 here and 5 in the second.
    EXPECT_EQ(std::vector<int>({a.slot, a.count, a.seq, a.a, a.b, a.c, a.rx, a.ry, a.right, a.bottom}),
              std::vector<int>({3, 600, 600, 3, 0, 0, 5, 7, 3072, 8192}));
    EXPECT_EQ(b.count, 9);
    EXPECT_EQ(b.seq, 5);
    // Tile 17 is in cell (1, 1), and a cell is 32 wide and 64 high on the map, which gives the
    // offsets below.
    const KRUGroundImage &tile = a.reqs[17];
    EXPECT_EQ(tile.nType, 1);
    EXPECT_STREQ(tile.szImage, "t.spr");
    EXPECT_EQ(tile.oPosition.nX, 2560 + 32);
    EXPECT_EQ(tile.oPosition.nY, 7168 + 64);
    EXPECT_EQ(tile.nFrame, 2);
    const KRUGroundImage &own = b.reqs[5];
    EXPECT_EQ(own.nType, 2);
    EXPECT_EQ(own.Color >> 24, 125u);
    EXPECT_EQ(own.bClip, 0);
    // The copy is clipped to its source size of 20 by 10. Map height counts double, so it ends at
    // y 7200 + 2 * 10 = 7220.
    const KRUGroundImage &copy = b.reqs[8];
    EXPECT_EQ(copy.bClip, 1);
    EXPECT_EQ(std::vector<int>({copy.nSrcX, copy.nSrcY, copy.nSrcW, copy.nSrcH}), std::vector<int>({0, 0, 20, 10}));
    EXPECT_EQ(std::vector<int>({copy.oPosition.nX, copy.oPosition.nY, copy.oEndPos.nX, copy.oEndPos.nY}),
              std::vector<int>({2550, 7200, 2570, 7220}));
    EXPECT_TRUE(w.removed.empty());
}

// Every field of a request but its path, for comparing a reused request with a fresh one.
std::vector<long long> Fields(const KRUGroundImage &q) {
    return {q.oPosition.nX, q.oPosition.nY, q.oPosition.nZ, q.oEndPos.nX, q.oEndPos.nY,  q.oEndPos.nZ, q.Color,
            q.nType,        q.nPoints,      q.bRenderFlag,  q.uImage,     q.nISPosition, q.nFrame,     q.nColorVariant,
            q.nSrcX,        q.nSrcY,        q.nSrcW,        q.nSrcH,      q.bClip};
}

TEST(RegionPaint, RequestsHoldNothingOfTheLastPaint) {
    World w;
    // First a region with its own cover under the longest name a cover keeps and a clipped copy
    // from the left neighbour; then a region of two tiles painted into the same requests.
    KScenePlaceRegionC covers, left, tiles;
    LoadEmpty(covers);
    LoadEmpty(left, 4, 7);
    LoadEmpty(tiles, 6, 7);
    // The first paint puts a full-length name, a clip rectangle and cover fields into the
    // requests; any of it that survived would show in the tiles painted next.
    const std::string longName(127, 'c');
    GroundSectionSpec g, lg, tg;
    CoverRecord own;
    own.x = 2600;
    own.y = 7200;
    own.name = longName;
    g.covers = {own};
    CoverRecord copy = own;
    copy.x = 2550;
    copy.w = 20;
    copy.h = 10;
    copy.name = "copy.spr";
    lg.covers = {copy};
    tg.tiles = {{1, 2, 3, "t.spr"}, {4, 5, 6, "u.spr"}};
    for (auto [pRegion, pSpec] : {std::pair{&covers, &g}, std::pair{&left, &lg}, std::pair{&tiles, &tg}}) {
        const auto bytes = GroundSection(*pSpec);
        ASSERT_TRUE(pRegion->LoadGroundLayer(bytes.data(), bytes.size()));
    }
    covers.SetNestRegion(&left);
    covers.PaintGround(0, true);
    ASSERT_EQ(w.maps.size(), 1u);
    ASSERT_EQ(w.maps[0].count, 2);
    std::vector<std::string> painted;
    for (const KRUGroundImage &q : w.maps[0].reqs)
        painted.push_back(std::string(q.szImage) + (q.bClip ? " clipped" : ""));
    // Both covers have the same layer this time, and the copy from the left comes first.
    EXPECT_EQ(painted, std::vector<std::string>({"copy.spr clipped", longName}));

    tiles.PaintGround(1, true);
    ASSERT_EQ(w.maps.size(), 2u);
    ASSERT_EQ(w.maps[1].count, 2);
    const char *names[] = {"t.spr", "u.spr"};
    for (int i = 0; i < 2; ++i) {
        // Starts from a default request and sets what a tile needs, so every other field must be
        // back at its default. For i = 1 the tile is {4, 5, 6}: x = 3072 + 128, y = 7168 + 320,
        // frame 6.
        KRUGroundImage want;
        want.nType = 1;
        want.nPoints = 1;
        want.nFrame = static_cast<int16_t>(3 * i + 3);
        want.oPosition.nX = 6 * 512 + 32 * (3 * i + 1);
        want.oPosition.nY = 7 * 1024 + 64 * (3 * i + 2);
        const KRUGroundImage &got = w.maps[1].reqs[static_cast<size_t>(i)];
        EXPECT_EQ(Fields(got), Fields(want)) << i;
        EXPECT_STREQ(got.szImage, names[i]);
    }
}

TEST(RegionPaint, NothingToDrawRemovesTheChild) {
    World w;
    KScenePlaceRegionC r;
    LoadEmpty(r);
    // An empty region makes no draw call, so the picture of an earlier paint has to be taken down
    // by name.
    r.PaintGround(0, true);
    EXPECT_TRUE(w.maps.empty());
    EXPECT_EQ(w.removed, std::vector<std::string>{"5-7-dimian"});
}

TEST(RegionPaint, ResetRegionHidesTheBuildingSprites) {
    World w;
    KScenePlaceRegionC r;
    LoadEmpty(r);
    r.ResetRegion();
    // The counts come from the node, tag 5 for buildings and tag 6 for trees. Afterwards both
    // groups are hidden, trees first.
    EXPECT_EQ(r.GetBuildingSpriteCount(), 3);
    EXPECT_EQ(r.GetTreeSpriteCount(), 2);
    EXPECT_EQ(w.node.calls, (std::vector<std::string>{"used 0", "hide 6", "used 0", "hide 5"}));
}

TEST(RegionPaint, AboveHeadObjects) {
    World w;
    KBuildinObj anim{};
    strcpy(anim.szImage, "a.spr");
    anim.nAniSpeed = 1;
    anim.nPosY = 500;
    anim.nEndX = 7;
    anim.nEndY = 0xFFFFFFFFu;
    KBuildinObj tree{};
    tree.Props = 0x100;
    tree.nImgWidth = 64;
    tree.oPos2 = {1, 2, 3};
    KBuildinObj other{};
    const RECT rect{0, 400, 1000, 1400};
    const RECT below{0, 600, 1000, 1600};
    KRUImage4 req;
    // True means the request was filled for a batch and the caller must commit it. False means
    // there is nothing left to do: anim is drawn at once, or skipped when its y of 500 lies above
    // the rectangle's top of 600.
    EXPECT_FALSE(KScenePlaceRegionC::PaintAboveHeadObj(&anim, &rect, 0, &req));
    // The image handle and position are taken over from nEndX and nEndY, where 0xFFFFFFFF becomes
    // -1.
    EXPECT_EQ(req.uImage, 7u);
    EXPECT_EQ(req.nISPosition, -1);
    EXPECT_FALSE(KScenePlaceRegionC::PaintAboveHeadObj(&anim, &below, 0, &req));
    EXPECT_TRUE(KScenePlaceRegionC::PaintAboveHeadObj(&tree, &rect, 1, &req));
    EXPECT_EQ(req.oSecondPos.nZ, 3);
    EXPECT_EQ(req.nSrcW, 64);
    EXPECT_FALSE(KScenePlaceRegionC::PaintAboveHeadObj(&other, &rect, 4, &req));
    EXPECT_EQ(w.calls, (std::vector<std::string>{"ipot 3 0", "above 4 0 0 1 2 0"}));
    // Painting works on the request and leaves the object's own handle and frame unchanged.
    EXPECT_EQ(anim.nEndX, 7);
    EXPECT_EQ(anim.nFrame, 0);
}

TEST(RegionPaint, AboveHeadBatchDrawsEvery128) {
    World w;
    KBuildinObj tree{};
    tree.Props = 0x200;
    const RECT rect{0, 0, 100, 100};
    KAboveHeadBatch batch;
    for (int i = 0; i < 200; ++i) {
        KRUImage4 *p = batch.Next();
        // A slot counts once it is committed. The 128th commit draws the batch, and Flush() draws
        // the remaining 200 - 128 = 72, which would otherwise not appear.
        if (KScenePlaceRegionC::PaintAboveHeadObj(&tree, &rect, i, p))
            batch.Commit();
    }
    batch.Flush();
    EXPECT_EQ(w.calls, (std::vector<std::string>{"above 0 0 0 128 1 0", "above 0 0 0 72 1 0"}));
}

} // namespace
