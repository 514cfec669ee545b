/*
 * Checks the geometry helpers, the tree that puts scenery and runtime leaves in paint order, the
 * lights of that tree and the frame choice of animated scenery. Runtime leaves are drawn through
 * installed callbacks and scenery through the global game world; both write to one list, which
 * shows how they interleave. Tree tests build leaves, insert them, paint and compare names. Light
 * tests first load the value that the light callback will hand out. The fixture owns the leaves
 * and each tree is local to its test, so a tree is gone before its leaves are.
 */
#include <gtest/gtest.h>

#include <cstring>
#include <string>
#include <vector>

#include "base/image_store.h"
#include "core/world/core_option.h"
#include "core/world/game_world.h"
#include "core/world/ipo_tree.h"
#include "core/world/scene_place_region.h"
#include "support/core_pools.h"
#include "support/region_writer.h"

namespace {

std::vector<std::string> *g_pDraws = nullptr;

// One line per draw, such as R1 k5 500,50 f2 h7: index, kind, position, the layer being painted
// and the height.
int RecordDraw(uint32_t kind, int index, int x, int y, int, int, int flags, int z) {
    if (g_pDraws)
        g_pDraws->push_back("R" + std::to_string(index) + " k" + std::to_string(kind) + " " + std::to_string(x) + "," +
                            std::to_string(y) + " f" + std::to_string(flags) + " h" + std::to_string(z));
    return 1;
}

KLightInfo g_NextLight{};
void RecordLight(uint32_t, int, KLightInfo *p) {
    *p = g_NextLight;
}

const KIpoTreeHooks kHooks = {RecordDraw, RecordLight};

class Scenery final : public iGameWorld {
public:
    explicit Scenery(std::vector<std::string> *pOut) : m_pOut(pOut) { g_pGameWorld = this; }
    ~Scenery() { g_pGameWorld = nullptr; }
    void DrawIpotBuildinPrimitive(KRUImage4 *p, int mode, int) override {
        requests.push_back(*p);
        modes.push_back(mode);
        m_pOut->push_back(std::string("S ") + p->szImage);
    }
    std::vector<KRUImage4> requests;
    std::vector<int> modes;

private:
    std::vector<std::string> *m_pOut;
};

class IpoTreeTest : public ::testing::Test {
protected:
    IpoTreeTest() : m_World(&m_Out) {
        g_pDraws = &m_Out;
        g_SetIpoTreeHooks(&kHooks);
    }
    ~IpoTreeTest() override {
        g_SetIpoTreeHooks(nullptr);
        g_pDraws = nullptr;
    }

    // A branch scenery leaf with its built-in object.
    KIpotBuildinObj *Branch(const char *name, POINT a, POINT b) {
        m_Bio.emplace_back(new KBuildinObj{});
        KBuildinObj *o = m_Bio.back().get();
        snprintf(o->szImage, sizeof(o->szImage), "%s", name);
        o->nPosX = a.x;
        o->nPosY = a.y;
        o->nEndX = b.x;
        o->nEndY = static_cast<uint32_t>(b.y);
        o->oPos1 = {a.x, a.y, 0};
        o->oPos2 = {b.x, b.y, 0};
        o->oPos3 = {b.x, b.y + 1, 100};
        o->oPos4 = {a.x, a.y, 100};
        o->nImgWidth = 256;
        o->nImgHeight = 128;
        m_Leaves.emplace_back(new KIpotBuildinObj);
        KIpotBuildinObj *l = m_Leaves.back().get();
        l->nx = a.x;
        l->ny = a.y;
        l->nEndX = b.x;
        l->nEndY = b.y;
        l->fAngleXY = static_cast<float>(b.y - a.y) / static_cast<float>(b.x == a.x ? 1 : b.x - a.x);
        l->fNodicalY = static_cast<float>(a.y);
        l->pBio = o;
        return l;
    }
    KIpotRuntimeObj *Runtime(int index, int x, int y, int layer = IPOT_RL_OBJECT) {
        m_Rto.emplace_back(new KIpotRuntimeObj);
        KIpotRuntimeObj *r = m_Rto.back().get();
        r->nKind = CORE_OBJ_NPC;
        r->nIndex = index;
        r->nx = x;
        r->ny = y;
        r->nLayer = layer;
        r->nHeight = 7;
        return r;
    }
    std::vector<std::string> Names() const {
        std::vector<std::string> out;
        // Scenery lines keep their name, as the search for a blank starts past the one after S; a
        // line such as R1 k5 500,50 is cut to R1.
        for (const std::string &s : m_Out)
            out.push_back(s.substr(0, s.find(' ', s[0] == 'S' ? 2 : 0)));
        return out;
    }

    std::vector<std::string> m_Out;
    Scenery m_World;
    std::vector<std::unique_ptr<KBuildinObj>> m_Bio;
    std::vector<std::unique_ptr<KIpotBuildinObj>> m_Leaves;
    std::vector<std::unique_ptr<KIpotRuntimeObj>> m_Rto;
    const RECT m_Rect{-5000, -5000, 5000, 5000};
};

TEST(IpoGeometry, Relations) {
    struct Case {
        POINT p;
        int want;
    };
    // 0 means a smaller y than the line, 2 a larger one and 1 on it. {2, 3} counts as on the line
    // because it is close to an end, while {50, 1} half way along does not. Swapping the ends must
    // not change the answer.
    const Case cases[] = {{{50, -50}, 0}, {{50, 50}, 2}, {{50, 0}, 1}, {{2, 3}, 1}, {{50, 1}, 2}};
    for (const Case &c : cases) {
        EXPECT_EQ(SM_Relation_PointLine(c.p, {0, 0}, {100, 0}), c.want) << c.p.x << "," << c.p.y;
        EXPECT_EQ(SM_Relation_PointLine(c.p, {100, 0}, {0, 0}), c.want) << c.p.x << "," << c.p.y;
    }
    // Map coordinates near a million do not overflow.
    EXPECT_EQ(SM_Relation_PointLine({500000, 1000000}, {0, 0}, {1000000, 0}), 2);
    POINT cut{0, 0};
    // The first line is y = x - 100, which meets y = 100 at x = 200; 3 reports a crossing.
    EXPECT_EQ(SM_Relation_LineLine_CheckCut({100, 0}, {300, 200}, {0, 100}, {400, 100}, cut), 3);
    EXPECT_EQ(cut.x, 200);
    EXPECT_EQ(cut.y, 100);
    // Products here reach a million times a million, past 32 bits. The exact crossing is near
    // 499999.75, hence the tolerance of 1.
    EXPECT_EQ(SM_Relation_LineLine_CheckCut({0, 0}, {1000000, 1000000}, {0, 999999}, {1000000, 0}, cut), 3);
    EXPECT_NEAR(cut.x, 500000, 1);
    EXPECT_EQ(SM_Distance_PointLine({0, 10}, {0, 0}, {100, 0}), 10);
    int x, y, z;
    // Each number is multiplied by 32: 1.5 gives 48, 2 gives 64, and the 96 returned is the third
    // one. A missing third number leaves z at 0.
    EXPECT_EQ(SM_GetPointFromFloatSting32("1.5,2,3", x, y, z), 96);
    EXPECT_EQ(x, 48);
    EXPECT_EQ(y, 64);
    SM_GetPointFromFloatSting32("2", x, y, z);
    EXPECT_EQ(x, 64);
    EXPECT_EQ(z, 0);
    char path[32] = "a\\b\\c.spr";
    ChangeFileName(path, sizeof(path), "d.spr");
    EXPECT_STREQ(path, "a\\b\\d.spr");
    char bare[32] = "c.spr";
    ChangeFileName(bare, sizeof(bare), "e.spr");
    EXPECT_STREQ(bare, "e.spr");
}

TEST_F(IpoTreeTest, PaintOrderAroundABranch) {
    KIpoTree tree;
    tree.AddBranch(Branch("S", {0, 100}, {1000, 100}));
    // Added out of paint order. R1 lies behind the line at y 100; R2, exactly on it, belongs in
    // front and is painted after the scenery.
    KIpotRuntimeObj *r3 = Runtime(3, 500, 150), *r1 = Runtime(1, 500, 50), *r4 = Runtime(4, 600, 150),
                    *r2 = Runtime(2, 500, 100);
    for (KIpotRuntimeObj *r : {r3, r1, r4, r2})
        tree.AddLeafPoint(r);
    tree.Paint(m_Rect, 2);
    EXPECT_EQ(Names(), (std::vector<std::string>{"R1", "S S", "R2", "R3", "R4"}));
    EXPECT_EQ(m_Out[0], "R1 k5 500,50 f2 h7");

    // The other layers draw only leaves sharing a bit, with height -1, and no scenery.
    m_Out.clear();
    // The layer is read when painting, so the leaf need not be added again after the change.
    r4->nLayer = IPOT_RL_GROUND | IPOT_RL_OBJECT;
    tree.Paint(m_Rect, 1);
    EXPECT_EQ(m_Out, (std::vector<std::string>{"R4 k5 600,150 f1 h-1"}));

    // A leaf outside the rectangle is not drawn; plucking takes it out.
    m_Out.clear();
    tree.PluckRto(r3);
    tree.Paint(RECT{0, 0, 550, 1000}, 2);
    EXPECT_EQ(Names(), (std::vector<std::string>{"R1", "S S", "R2"}));
}

TEST_F(IpoTreeTest, FellAndStrewKeepEveryRuntimeLeaf) {
    KIpoTree tree;
    tree.AddBranch(Branch("S", {0, 100}, {1000, 100}));
    tree.AddLeafPoint(Runtime(1, 500, 50));
    tree.AddLeafPoint(Runtime(9, 90000, 90000));
    tree.Fell();
    tree.Paint(m_Rect, 2);
    EXPECT_TRUE(m_Out.empty());
    tree.AddBranch(Branch("T", {0, 100}, {1000, 100}));
    // Neither leaf lies in this tiny rectangle, yet both must come back. S does not, as Fell
    // dropped it with the rest of the scenery.
    tree.StrewRtoLeafs(RECT{0, 0, 1, 1});
    tree.Paint(RECT{-100000, -100000, 100000, 100000}, 2);
    EXPECT_EQ(Names(), (std::vector<std::string>{"R1", "S T", "R9"}));
    // Clear drops them.
    m_Out.clear();
    tree.Clear();
    tree.Paint(m_Rect, 2);
    EXPECT_TRUE(m_Out.empty());
}

TEST_F(IpoTreeTest, VerticalBaseLineIsIgnored) {
    KIpoTree tree;
    // V meets an empty tree and W one that already has a branch, so both situations are tried.
    tree.AddBranch(Branch("V", {100, 0}, {100, 500}));
    tree.AddBranch(Branch("S", {0, 100}, {1000, 100}));
    tree.AddBranch(Branch("W", {300, 0}, {300, 500}));
    tree.Paint(m_Rect, 2);
    EXPECT_EQ(Names(), (std::vector<std::string>{"S S"}));
}

TEST_F(IpoTreeTest, PermanentBranchPutsEveryLeafInFront) {
    KIpoTree tree;
    const int f = 3000, y = 5000;
    // Spans x 1976 to 4024 at y 2952, a smaller y than that of all three leaves. This branch has
    // no scenery and paints nothing itself.
    tree.SetPermanentBranchPos(f - 1024, f + 1024, y - 2048);
    tree.AddLeafPoint(Runtime(2, 3100, 5200));
    tree.AddLeafPoint(Runtime(1, 2900, 4000));
    // Same y as R2 and a smaller x, yet painted after it: leaves of equal y keep the order of
    // insertion.
    tree.AddLeafPoint(Runtime(3, 3000, 5200));
    tree.Paint(RECT{0, 0, 10000, 10000}, 2);
    EXPECT_EQ(Names(), (std::vector<std::string>{"R1", "R2", "R3"}));
}

TEST_F(IpoTreeTest, CrossingBaseLineIsCut) {
    KIpoTree tree;
    KIpotBuildinObj *b1 = Branch("B1", {0, 100}, {400, 100});
    KIpotBuildinObj *b2 = Branch("B2", {100, 0}, {300, 200});
    KBuildinObj *o = b2->pBio;
    // Replaces the corners from Branch, whose third one has a y one larger. The upper edge would
    // then be cut at (0 + 201) / 2 = 100.5 and not at a whole number.
    o->oPos1 = {100, 0, 0};
    o->oPos2 = {300, 200, 0};
    o->oPos3 = {300, 200, 100};
    o->oPos4 = {100, 0, 100};
    tree.AddBranch(b1);
    tree.AddBranch(b2);
    tree.Paint(m_Rect, 2);
    // B2 crosses B1 at (200, 100). Its half with the smaller y goes behind B1 and the other in
    // front, so its name appears twice.
    ASSERT_EQ(Names(), (std::vector<std::string>{"S B2", "S B1", "S B2"}));
    EXPECT_EQ(m_World.modes, (std::vector<int>{5, 5, 5}));
    auto pts = [](const KRUImage4 &r) {
        return std::vector<int>{r.oPosition.nX,  r.oPosition.nY, r.oPosition.nZ,  r.oEndPos.nX,
                                r.oEndPos.nY,    r.oEndPos.nZ,   r.oSecondPos.nX, r.oSecondPos.nY,
                                r.oSecondPos.nZ, r.oThirdPos.nX, r.oThirdPos.nY,  r.oThirdPos.nZ};
    };
    auto src = [](const KRUImage4 &r) { return std::vector<int>{r.nSrcX, r.nSrcY, r.nSrcW, r.nSrcH}; };
    const KRUImage4 &a = m_World.requests[0], &c = m_World.requests[2];
    EXPECT_EQ(pts(a), (std::vector<int>{100, 0, 0, 200, 100, 0, 200, 100, 100, 100, 0, 100}));
    // The cut lies at (200 - 100) / (300 - 100) = 1/2 of the picture, so at 128 of 256. nSrcW and
    // nSrcH hold the right and bottom edges, not sizes: the second piece runs from 128 to 256.
    EXPECT_EQ(src(a), (std::vector<int>{0, 0, 128, 128}));
    EXPECT_EQ(src(c), (std::vector<int>{128, 0, 256, 128}));
    EXPECT_EQ(pts(c)[0], 200);
    EXPECT_EQ(pts(c)[3], 300);
    tree.Clear(); // frees the cut piece
}

TEST_F(IpoTreeTest, CutPieceOfZeroWidthObjectDrawsNothing) {
    KIpoTree tree;
    KIpotBuildinObj *b1 = Branch("B1", {0, 100}, {400, 100});
    KIpotBuildinObj *b2 = Branch("B2", {100, 0}, {300, 200});
    // Only the record loses its width; the leaf still runs from x 100 to 300 and crosses B1. With
    // no width to measure the cut against, neither piece of B2 is painted.
    b2->pBio->nEndX = b2->pBio->nPosX; // w = 0
    b2->pBio->nAniSpeed = 0;
    tree.AddBranch(b1);
    tree.AddBranch(b2);
    tree.Paint(m_Rect, 2);
    EXPECT_EQ(Names(), (std::vector<std::string>{"S B1"}));
}

TEST_F(IpoTreeTest, LeafScenery) {
    KIpoTree tree;
    tree.SetPermanentBranchPos(0, 10000, -5000);
    KIpotBuildinObj *small = Branch("small", {0, 100}, {100, 100});
    small->pBio->nImgWidth = 100;
    KIpotBuildinObj *big = Branch("big", {0, 200}, {100, 200});
    big->pBio->nImgWidth = 200;
    big->pBio->nImgHeight = 200;
    KIpotBuildinObj *lit = Branch("lit", {0, 300}, {100, 300});
    lit->pBio->Props = BUILDIN_HIGHLIGHT;
    for (KIpotBuildinObj *l : {small, big, lit})
        tree.AddLeafLine(l);
    tree.Paint(m_Rect, 2);
    // Requests come in order of y: 100, 200, 300. The 100 by 128 picture gives type 0, the 200 by
    // 200 one type 2, and the leaf with the highlight property type 3.
    ASSERT_EQ(m_World.requests.size(), 3u);
    EXPECT_EQ(m_World.requests[0].Color >> 24, 255u);
    EXPECT_EQ(m_World.requests[0].nType, 0);
    EXPECT_EQ(m_World.requests[1].nType, 2);
    EXPECT_EQ(m_World.requests[2].nType, 3);
}

TEST_F(IpoTreeTest, SceneryThatLeavesSortAround) {
    KIpoTree tree;
    tree.SetPermanentBranchPos(-1000, 1000, -5000);
    // The line is y = x. At x 50 it passes y 50, so (50, 150) is in front; at x 150 it passes y
    // 150, so (150, 50) is behind.
    KIpotBuildinObj *e = Branch("E", {0, 0}, {200, 200});
    e->pBio->Props = 0x100;
    e->pBio->nImgWidth = 64;
    tree.AddLeafLine(e);
    tree.AddLeafPoint(Runtime(3, 100, 400)); // not covered: after E by y
    tree.AddLeafPoint(Runtime(2, 50, 150));  // in front of E's line: its right list
    tree.AddLeafPoint(Runtime(1, 150, 50));  // behind it: its left list, though lower than E's key
    tree.Paint(m_Rect, 2);
    EXPECT_EQ(Names(), (std::vector<std::string>{"R1", "S E", "R2", "R3"}));
    // Another layer: a leaf with a left list is not drawn itself, its lists are.
    m_Out.clear();
    tree.Paint(m_Rect, IPOT_RL_OBJECT);
    m_Out.clear();
    for (auto &r : m_Rto)
        r->nLayer |= IPOT_RL_TOP;
    tree.Paint(m_Rect, IPOT_RL_TOP);
    EXPECT_EQ(Names(), (std::vector<std::string>{"R1", "R2", "R3"}));
}

class IpoLightTest : public IpoTreeTest {
protected:
    // Runtime leaves made with index 5 now count as the client's own player.
    IpoLightTest() { Player[CLIENT_PLAYER_INDEX].m_nIndex = 5; }
    coretest::Pools m_Pools;
};

TEST_F(IpoLightTest, PlayerLight) {
    struct Case {
        bool indoor;
        uint32_t ambient;
        int time;
        bool lit;
        uint32_t colour;
    };
    // Outdoors the time decides: 120 and 1320 give a light, 480 to 960 none. Indoors the result
    // follows the ambient colour: 0xFF202020 gives a light even at 720, and 0xFF404040 none even
    // at 120.
    const Case cases[] = {
        {false, 0xFF000000u, 480, false, 0},           {false, 0xFF000000u, 720, false, 0},
        {false, 0xFF000000u, 960, false, 0},           {false, 0xFF000000u, 120, true, 0xFFFFFFFFu},
        {false, 0xFF000000u, 1320, true, 0xFFFFFFFFu}, {true, 0xFF404040u, 120, false, 0},
        {true, 0xFF202020u, 720, true, 0xFFFFFFFFu},
    };
    // Green with radius 50, yet the player's light must come out white with radius 320, so both
    // values are overridden.
    g_NextLight = {100, 100, 0, 0xFF00FF00u, 50};
    for (const Case &c : cases) {
        SCOPED_TRACE(c.time);
        KIpoTree tree;
        tree.SetIndoor(c.indoor);
        tree.SetAmbient(c.ambient);
        tree.SetTime(c.time);
        tree.AddLeafPoint(Runtime(5, 100, 100, IPOT_RL_OBJECT | IPOT_RL_LIGHT));
        ASSERT_EQ(tree.LightCount(), c.lit ? 1u : 0u);
        if (c.lit) {
            EXPECT_EQ(tree.Light(0)->m_oPosition.dwColor, c.colour);
            EXPECT_EQ(tree.Light(0)->m_oPosition.nRadius, 320);
        }
    }
}

TEST_F(IpoLightTest, OneLightPerLeaf) {
    KIpoTree tree;
    g_NextLight = {100, 100, 0, 0xFFFFFFFFu, 320};
    KIpotRuntimeObj *r = Runtime(5, 100, 100, IPOT_RL_OBJECT | IPOT_RL_LIGHT);
    for (int i = 0; i < 1000; ++i) {
        // The first pass plucks a leaf that was never added, which has to do no harm.
        tree.PluckRto(r);
        r->ny = 100 + i;
        tree.AddLeafPoint(r);
    }
    EXPECT_EQ(tree.LightCount(), 1u);
    tree.AddLeafPoint(r); // re-keyed without a pluck
    EXPECT_EQ(tree.LightCount(), 1u);
    tree.Fell();
    EXPECT_EQ(tree.LightCount(), 0u);
}

TEST_F(IpoLightTest, LightGridAndMap) {
    KIpoTree tree;
    // A vertical line and one drawn from right to left mark no cell.
    tree.FillLineObstacle(500, 500, 500, 900, 7);
    tree.FillLineObstacle(600, 500, 400, 900, 7);
    for (int j = 0; j < KIpoTree::LIGHT_GRID_H; ++j)
        for (int i = 0; i < KIpoTree::LIGHT_GRID_W; ++i)
            ASSERT_EQ(tree.LightGridId(i, j), 0);
    // A wall along row 10 (y 320..351) from x 64 to x 1400.
    tree.FillLineObstacle(64, 330, 1400, 330, 7);
    // Cells are 32 units wide and high, so 330 / 32 = 10 in both directions.
    EXPECT_EQ(tree.LightGridId(10, 10), 7);
    EXPECT_TRUE(tree.CanLighting(330, 330, 340, 340)); // one cell, across the line
    // Runs from row 6 to row 15 and so through the wall in row 10.
    EXPECT_FALSE(tree.CanLighting(700, 200, 700, 500));

    g_NextLight = {700, 200, 0, 0xFFFFFFFFu, 320};
    tree.SetTime(0);
    // The light sits in cell (21, 6), as 700 / 32 = 21 and 200 / 32 = 6. Cell (21, 14), about 250
    // units further down, is within the radius of 320, so it is the wall that keeps it dark.
    tree.AddLeafPoint(Runtime(5, 700, 200, IPOT_RL_OBJECT | IPOT_RL_LIGHT));
    ASSERT_EQ(tree.LightCount(), 1u);
    tree.RenderLightMap();
    EXPECT_EQ(tree.GetAmbient(), 0xFF101010u);
    EXPECT_EQ(tree.LightMapCell(0, 0), 0xFF101010u);
    EXPECT_EQ(tree.LightMapCell(47, 95), 0xFF101010u);
    // Beyond the wall the cells keep the unlit value; next to the light it is brighter than
    // at the edge of the radius.
    EXPECT_EQ(tree.LightMapCell(21, 14), 0xFF101010u);
    EXPECT_GT(tree.LightMapCell(21, 5) & 0xFF, tree.LightMapCell(21, 1) & 0xFF);
}

// Built-in lights: two breathing records, a steady one and one without a radius; the colours
// after each count of frames are the record's colour scaled by 256 - depth x 2d / cycle
// (d: steps from the nearer end of the cycle), in 256ths.
TEST_F(IpoLightTest, BuiltInLightsBreathe) {
    std::vector<testsupport::BuildinLightRecord> recs(4);
    recs[0] = {700, 200, 3, 0xFF804020u, 320, 8, 128};
    recs[1] = {900, 400, 0, 0x80FFFFFFu, 160, 5, 256};
    recs[2] = {300, 300, 0, 0xFF00FF00u, 96, 1, 200}; // a cycle below 2: steady
    recs[3] = {100, 100, 0, 0xFFFFFFFFu, 0, 8, 128};  // no radius: no light
    testsupport::Bytes bytes;
    // AddBuildinLight takes a count of records, not of bytes, so they must follow each other
    // without gaps, each BUILDIN_LIGHT_BYTES long.
    for (auto &r : recs) {
        testsupport::Bytes one = testsupport::BuildinLightBytes(r);
        ASSERT_EQ(one.size(), static_cast<size_t>(BUILDIN_LIGHT_BYTES));
        bytes.insert(bytes.end(), one.begin(), one.end());
    }

    KIpoTree tree;
    tree.AddBuildinLight(bytes.data(), 0);
    EXPECT_EQ(tree.LightCount(), 0u);
    tree.EnableBioLights(false);
    tree.AddBuildinLight(bytes.data(), 4);
    EXPECT_EQ(tree.LightCount(), 0u) << "bio lights off";
    tree.EnableBioLights(true);
    tree.AddBuildinLight(bytes.data(), 4);
    // Four records give three lights, in record order, because the one without a radius is
    // skipped.
    ASSERT_EQ(tree.LightCount(), 3u);
    const KLightInfo &a = tree.Light(0)->m_oPosition;
    EXPECT_EQ(a.nMpsX, 700);
    EXPECT_EQ(a.nMpsY, 200);
    EXPECT_EQ(a.nMpsZ, 3);
    EXPECT_EQ(a.nRadius, 320);
    EXPECT_EQ(tree.Light(1)->m_oPosition.nRadius, 160);
    EXPECT_EQ(tree.Light(0)->m_pParent, nullptr);

    // Frame 1, first light: 256 - 128 x 2 / 8 = 224, and 0x80 x 224 / 256 = 0x70. Frame 7, second
    // light with a cycle of 5: 7 mod 5 = 2, 256 x 4 / 5 = 204 rounded down, and 0xFF x 52 / 256 =
    // 0x33. The top byte stays as it is.
    struct {
        int frame;
        uint32_t a, b;
    } cases[] = {
        {0, 0xFF804020u, 0x80FFFFFFu}, {1, 0xFF70381Cu, 0x80999999u}, {4, 0xFF402010u, 0x80999999u},
        {7, 0xFF70381Cu, 0x80333333u}, {8, 0xFF804020u, 0x80333333u}, {11, 0xFF502814u, 0x80999999u},
    };
    // Counts the breaths so far. Breathe only goes forward, so the frames in the table must rise.
    int done = 0;
    for (auto &c : cases) {
        for (; done < c.frame; ++done)
            tree.Breathe();
        EXPECT_EQ(tree.Light(0)->m_oPosition.dwColor, c.a) << "frame " << c.frame;
        EXPECT_EQ(tree.Light(1)->m_oPosition.dwColor, c.b) << "frame " << c.frame;
        EXPECT_EQ(tree.Light(2)->m_oPosition.dwColor, 0xFF00FF00u) << "frame " << c.frame;
        // The colour follows from the frame count alone, so the static function must agree with
        // the light that was stepped there.
        EXPECT_EQ(KSelfBreathLight::BreathColor(0xFF804020u, 8, 128, c.frame), c.a);
    }

    // The light map follows the breath: half way through the cycle the light's own cell is dimmer.
    KIpoTree lit;
    lit.AddBuildinLight(bytes.data(), 1);
    lit.RenderLightMap();
    const uint32_t full = lit.LightMapCell(21, 6) & 0xFF0000;
    // Four of 8 frames bring the light to its dimmest, at half its colour.
    for (int i = 0; i < 4; ++i)
        lit.Breathe();
    lit.RenderLightMap();
    EXPECT_LT(lit.LightMapCell(21, 6) & 0xFF0000, full);

    tree.Fell();
    EXPECT_EQ(tree.LightCount(), 0u) << "built-in lights go with the scenery";
}

// Animated scenery: core option 13 cannot be set, so the first frame always shows and the
// sprite is never asked for its frames.
TEST(BuildinObjNextFrame, FirstFrameWithoutTheAnimationOption) {
    SetCoreOption(CORE_OPTION_ANIMATED_BUILDINGS, 1);
    ASSERT_EQ(GetCoreOption(CORE_OPTION_ANIMATED_BUILDINGS), 0);
    KBuildinObj o = {};
    std::strcpy(o.szImage, "spr\\anim.spr");
    // Stale values that the call must put right: the speed is raised to 2, and both frame numbers
    // go back to 0. The second pass must change nothing more.
    o.nAniSpeed = 1;
    o.nFrame = 3;
    KRUImage req;
    req.nFrame = 5;
    for (int i = 0; i < 2; ++i) {
        g_BuildinObjNextFrame(&o, &req);
        EXPECT_EQ(o.nAniSpeed, 2);
        EXPECT_EQ(o.nNumFrames, 0);
        EXPECT_EQ(o.nFrame, 0);
        EXPECT_EQ(req.nFrame, 0);
    }
}

} // namespace
