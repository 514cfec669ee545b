/*
 * Checks KPolygon through its public calls: which points it accepts as vertices, which points it
 * holds to be inside, how its vertices are edited and what the queries answer. Make builds a
 * polygon point by point and Vertices reads it back, so that Same can compare whole shapes after a
 * change. The order of the points matters throughout, because indexes and turns follow it.
 */
#include <gtest/gtest.h>

#include <vector>

#include "base/polygon.h"

namespace {

KPolygon Make(const std::vector<POINT> &pts) {
    KPolygon p;
    for (const POINT &pt : pts)
        EXPECT_EQ(p.AddPointToVertex(pt), 1);
    return p;
}

// Relies on GetIndexVertex returning 0 at the first index past the last vertex; that ends the
// loop, and the point of the failed call is dropped.
std::vector<POINT> Vertices(const KPolygon &p) {
    std::vector<POINT> out;
    POINT pt;
    for (int i = 0; p.GetIndexVertex(i, &pt); ++i)
        out.push_back(pt);
    return out;
}

bool Same(const std::vector<POINT> &a, const std::vector<POINT> &b) {
    if (a.size() != b.size())
        return false;
    for (size_t i = 0; i < a.size(); ++i)
        if (a[i].x != b[i].x || a[i].y != b[i].y)
            return false;
    return true;
}

TEST(Polygon, AddKeepsItConvex) {
    KPolygon oct = Make({{10, 0}, {20, 0}, {30, 10}, {30, 20}, {20, 30}, {10, 30}, {0, 20}, {0, 10}});
    EXPECT_EQ(oct.GetVertexNumber(), 8);
    EXPECT_EQ(oct.AddPointToVertex(15, -5), 0);

    KPolygon tri = Make({{0, 0}, {10, 0}, {10, 10}});
    // (6, 2) lies inside the triangle. Going (10, 10), (6, 2), (0, 0) gives a cross product of
    // (-4)(-2) - (-8)(-6) = -40, while the other corners turn the positive way.
    EXPECT_EQ(tri.AddPointToVertex(6, 2), 0);
    EXPECT_EQ(tri.GetVertexNumber(), 3);
    POINT slot{-1, -1};
    tri.AddPointToVertex(0, 10); // lands in the slot the refused point used
    tri.GetIndexVertex(3, &slot);
    EXPECT_EQ(slot.x, 0);
    EXPECT_EQ(slot.y, 10);
    EXPECT_EQ(tri.GetVertexNumber(), 4);

    KPolygon refused = Make({{0, 0}, {10, 0}, {10, 10}});
    refused.AddPointToVertex(6, 2);
    // The refused vertex's slot is back to (0, 0): the polygon reads as before.
    EXPECT_TRUE(Same(Vertices(refused), {{0, 0}, {10, 0}, {10, 10}}));
    refused.Clear();
    EXPECT_EQ(refused.GetVertexNumber(), 0);
}

TEST(Polygon, PointInside) {
    KPolygon sq = Make({{0, 0}, {10, 0}, {10, 10}, {0, 10}});
    struct {
        POINT p;
        bool in;
    } cases[] = {{{0, 0}, true},  {{5, 0}, true},   {{5, 5}, true},   {{10, 10}, true},
                 {{11, 5}, false}, {{5, -1}, false}, {{-1, -1}, false}};
    for (auto &c : cases)
        EXPECT_EQ(sq.IsPointInPolygon(c.p), c.in) << c.p.x << "," << c.p.y;

    // The same square with its corners in the opposite order: the inside test must not depend on
    // the winding.
    KPolygon reversed = Make({{0, 10}, {10, 10}, {10, 0}, {0, 0}});
    EXPECT_TRUE(reversed.IsPointInPolygon(5, 5));
    EXPECT_FALSE(reversed.IsPointInPolygon(15, 5));

    KPolygon empty;
    EXPECT_TRUE(empty.IsPointInPolygon(123, 456));
    // Two vertices act as an endless line: (20, 20) counts as inside although it lies beyond the
    // end at (10, 10).
    KPolygon line = Make({{0, 0}, {10, 10}});
    EXPECT_TRUE(line.IsPointInPolygon(20, 20));
    EXPECT_FALSE(line.IsPointInPolygon(1, 0));

    // Far corners: the products need more than 32 bits.
    KPolygon big = Make({{-60000, -60000}, {60000, -60000}, {60000, 60000}, {-60000, 60000}});
    // The edge is 120000 long and the centre 60000 away from it, so a single product reaches
    // 7,200,000,000.
    EXPECT_TRUE(big.IsPointInPolygon(0, 0));
    EXPECT_FALSE(big.IsPointInPolygon(60001, 0));
    KPolygon far;
    EXPECT_EQ(far.AddPointToVertex(-60000, -60000), 1);
    far.AddPointToVertex(60000, -60000);
    far.AddPointToVertex(60000, 60000);
    EXPECT_EQ(far.AddPointToVertex(-60000, 60000), 1);
    // The turn at (0, 0) is -7,200,000,000. Cut to 32 bits it would read as +1,389,934,592, a turn
    // the right way, and the point would be accepted.
    EXPECT_EQ(far.AddPointToVertex(0, 0), 0);
}

TEST(Polygon, Editing) {
    KPolygon tri = Make({{0, 0}, {10, 0}, {10, 10}});
    // A triangle keeps its three vertices: the removal is refused and nothing moves.
    EXPECT_EQ(tri.RemoveIndexVertex(0), 0);
    EXPECT_TRUE(Same(Vertices(tri), {{0, 0}, {10, 0}, {10, 10}}));

    KPolygon sq = Make({{0, 0}, {10, 0}, {10, 10}, {0, 10}});
    // A negative count brings vertices from the end to the front; a positive one, as in the next
    // call, moves the start forward.
    sq.LoopVertex(-1);
    EXPECT_TRUE(Same(Vertices(sq), {{0, 10}, {0, 0}, {10, 0}, {10, 10}}));
    sq.LoopVertex(2);
    EXPECT_TRUE(Same(Vertices(sq), {{10, 0}, {10, 10}, {0, 10}, {0, 0}}));
    sq.LoopVertex(5); // above the count: nothing
    EXPECT_TRUE(Same(Vertices(sq), {{10, 0}, {10, 10}, {0, 10}, {0, 0}}));

    EXPECT_EQ(sq.ShiftVertex(9, 5), 0);
    EXPECT_TRUE(Same(Vertices(sq), {{10, 0}, {10, 10}, {0, 10}, {0, 0}}));
    // The second argument is the step on both axes; 1 as the first means x - 5 and y + 5, so (10,
    // 0) becomes (5, 5). A first argument of 9 was refused above.
    EXPECT_EQ(sq.ShiftVertex(1, 5), 1);
    EXPECT_TRUE(Same(Vertices(sq), {{5, 5}, {5, 15}, {-5, 15}, {-5, 5}}));

    EXPECT_EQ(sq.RemoveIndexVertex(1), 1);
    EXPECT_TRUE(Same(Vertices(sq), {{5, 5}, {-5, 15}, {-5, 5}}));
}

TEST(Polygon, Queries) {
    KPolygon p = Make({{-3, 1}, {4, 1}, {4, 6}, {-3, 6}});
    POINT c;
    EXPECT_EQ(p.GetCenterPos(&c), 4);
    EXPECT_EQ(c.x, 0); // 2 / 4 truncated
    EXPECT_EQ(c.y, 3); // 14 / 4 truncated
    KPolygon neg = Make({{-3, -1}, {-4, -1}, {-4, -6}});
    neg.GetCenterPos(&c);
    EXPECT_EQ(c.x, -3); // -11 / 3 toward zero
    EXPECT_EQ(c.y, -2);

    EXPECT_EQ(p.GetLeftVertex(), 0);  // ties: the first
    EXPECT_EQ(p.GetRightVertex(), 1);
    EXPECT_EQ(p.GetNearVertex(POINT{5, 7}), 2);
    KPolygon tri = Make({{0, 0}, {10, 0}, {10, 10}});
    EXPECT_EQ(tri.GetNearVertex(POINT{5, 0}), 0); // ties: the first
    EXPECT_EQ(tri.GetNearVertex(POINT{10, 5}), 1);
    KPolygon empty;
    // 0 is also a valid index, so a caller has to check the vertex count to tell an empty polygon
    // apart.
    EXPECT_EQ(empty.GetNearVertex(POINT{1, 1}), 0);
    EXPECT_EQ(empty.GetCenterPos(&c), 0);
    // c held -3 from the query before, so the 0 shows that the output is written even for an empty
    // polygon.
    EXPECT_EQ(c.x, 0);
}

} // namespace
