/*
 * Checks the order in which placed scenery comes out: branch objects by grouped base lines, line
 * leaves by length, above-head objects by position. Each test builds a few objects, hands pointers
 * to one ordering call and compares the resulting pointer sequence. Equal keys appear in the
 * inputs so that the tie rules are pinned too.
 */
#include "core/world/scene_place_order.h"

#include <gtest/gtest.h>

#include <deque>
#include <vector>

#include "core/world/ipo_tree.h"
#include "core/world/scene_place_region.h"

namespace {

struct Objs {
    // A deque leaves earlier elements in place when it grows at the end, so the pointers Add
    // returns stay valid; a vector could move them.
    std::deque<KIpotBuildinObj> store;
    KIpotBuildinObj *Add(int x0, int y0, int x1, int y1, float slope, float intercept)
    {
        store.emplace_back();
        KIpotBuildinObj &o = store.back();
        o.nx = x0;
        o.ny = y0;
        o.nEndX = x1;
        o.nEndY = y1;
        o.fAngleXY = slope;
        o.fNodicalY = intercept;
        return &o;
    }
};

TEST(ScenePlaceOrder, CloseBaseLinesFormOneGroupByStartX)
{
    Objs o;
    KIpotBuildinObj *a = o.Add(300, 10, 400, 10, 0.100f, 20.0f);
    KIpotBuildinObj *b = o.Add(100, 10, 200, 10, 0.105f, 30.0f);
    KIpotBuildinObj *c = o.Add(300, 10, 350, 10, 0.102f, 25.0f);
    std::vector<KIpotBuildinObj *> got = sceneorder::OrderBranches({a, b, c});
    EXPECT_EQ((std::vector<KIpotBuildinObj *>{b, a, c}), got); // c after a: same start x
    // b joined the group that a opened, so its slope 0.105 and intercept 30 are overwritten with
    // a's values.
    EXPECT_FLOAT_EQ(0.100f, b->fAngleXY);
    EXPECT_FLOAT_EQ(20.0f, b->fNodicalY);
}

TEST(ScenePlaceOrder, GroupsGoByDescendingLengthAndEarlierWinsATie)
{
    struct Case {
        int nShortLen;  // length of the first object's group
        int nSecondLen; // length of the second
    } cases[] = {
        {100, 300},
        {300, 100},
        {200, 200}, // tie: the group earlier in the list (the later-made one) first
    };
    for (const Case &c : cases) {
        Objs o;
        KIpotBuildinObj *a = o.Add(0, 0, c.nShortLen, 0, 0.10f, 0.0f);
        KIpotBuildinObj *b = o.Add(0, 500, c.nSecondLen, 500, 0.12f, 0.0f); // 0.02 apart: its own group
        std::vector<KIpotBuildinObj *> got = sceneorder::OrderBranches({a, b});
        // New groups go to the front, so b's group is earlier in the list and wins the tie.
        std::vector<KIpotBuildinObj *> expect = c.nShortLen > c.nSecondLen ? std::vector<KIpotBuildinObj *>{a, b}
                                                                           : std::vector<KIpotBuildinObj *>{b, a};
        EXPECT_EQ(expect, got) << c.nShortLen << " vs " << c.nSecondLen;
        EXPECT_FLOAT_EQ(0.12f, b->fAngleXY);
    }
}

TEST(ScenePlaceOrder, GroupWidensToItsMembersExtent)
{
    // The joined group counts as 600 long, from x 0 to 600, and beats c's 300. Adding up the
    // members' lengths would give only 200 and put c first.
    Objs o;
    // Two short members joined make the longest group.
    KIpotBuildinObj *a = o.Add(0, 0, 100, 0, 0.0f, 0.0f);
    KIpotBuildinObj *b = o.Add(500, 0, 600, 0, 0.0f, 5.0f);
    KIpotBuildinObj *c = o.Add(0, 900, 300, 900, 1.0f, 0.0f);
    EXPECT_EQ((std::vector<KIpotBuildinObj *>{a, b, c}), sceneorder::OrderBranches({a, b, c}));
}

TEST(ScenePlaceOrder, LineLeavesByDescendingLengthStable)
{
    Objs o;
    KIpotBuildinObj *a = o.Add(0, 0, 10, 0, 0, 0);
    KIpotBuildinObj *b = o.Add(0, 0, 0, 30, 0, 0);
    KIpotBuildinObj *c = o.Add(5, 5, 15, 5, 0, 0);
    // The lengths are 10, 30 and 10. b leads although it runs along y, and a stays ahead of c
    // because a tie keeps the input order.
    std::vector<KIpotBuildinObj *> v{a, b, c};
    sceneorder::SortLineLeaves(v);
    EXPECT_EQ((std::vector<KIpotBuildinObj *>{b, a, c}), v);
}

TEST(ScenePlaceOrder, AboveHeadByYThenZStable)
{
    std::vector<KBuildinObj> objs(4);
    int ys[] = {50, 20, 50, 20};
    unsigned zs[] = {1, 9, 0, 9};
    std::vector<KBuildinObj *> v;
    for (int i = 0; i < 4; ++i) {
        objs[i] = KBuildinObj{};
        objs[i].nPosY = ys[i];
        objs[i].nPosZ = zs[i];
        v.push_back(&objs[i]);
    }
    sceneorder::SortAboveHead(v);
    // Both objects at y 20 share z 9 and keep their input order; at y 50, z 0 comes before z 1.
    EXPECT_EQ((std::vector<KBuildinObj *>{&objs[1], &objs[3], &objs[2], &objs[0]}), v);
}

} // namespace
