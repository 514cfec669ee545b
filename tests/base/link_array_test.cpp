/*
 * Checks KLinkArray, which keeps a set of small indexes as a list with the newest first, through
 * inserts, removals and walks. The last test pairs two such lists as free and used slots.
 */
#include <gtest/gtest.h>

#include <vector>

#include "base/link_array.h"

namespace {
// Index 0 marks the end; the cap of 100 stops a walk over a list that loops.
std::vector<int> Walk(const KLinkArray &l) {
    std::vector<int> out;
    for (int i = l.GetFirst(); i && out.size() < 100; i = l.GetNext(i))
        out.push_back(i);
    return out;
}
} // namespace

TEST(LinkArray, InsertWalksNewestFirst) {
    KLinkArray l;
    l.Init(5);
    for (int i : {4, 3, 2, 1})
        l.Insert(i);
    EXPECT_EQ(Walk(l), (std::vector<int>{1, 2, 3, 4}));
    EXPECT_EQ(l.GetCount(), 4);
    EXPECT_EQ(l.GetLast(), 4);
    // Inserting a member again neither moves it to the front nor counts it twice.
    l.Insert(2);
    EXPECT_EQ(Walk(l), (std::vector<int>{1, 2, 3, 4}));
    EXPECT_EQ(l.GetCount(), 4);
    l.Remove(2);
    EXPECT_EQ(Walk(l), (std::vector<int>{1, 3, 4}));
    EXPECT_EQ(l.GetPrev(3), 1);
}

TEST(LinkArray, SoleMemberAndIgnoredIndexes) {
    KLinkArray l;
    l.Init(5);
    l.Insert(3);
    l.Insert(3);
    EXPECT_EQ(l.GetCount(), 1);
    EXPECT_TRUE(l.IsMember(3));
    // Init(5) allows 1 to 4, so 1 is valid but not a member; the others are out of range.
    for (int bad : {0, 1, 5, 7, -1}) {
        l.Remove(bad);
        EXPECT_EQ(l.GetCount(), 1) << bad;
    }
    l.Insert(7);
    l.Insert(-2);
    l.Insert(0);
    EXPECT_EQ(l.GetCount(), 1);
    l.Remove(3);
    EXPECT_EQ(l.GetFirst(), 0);
    EXPECT_EQ(l.GetLast(), 0);
    EXPECT_EQ(l.GetCount(), 0);

    KLinkArray none;
    none.Init(0);
    none.Insert(1);
    EXPECT_EQ(none.GetCount(), 0);
}

TEST(LinkArray, ReleasedSlotIsTakenFirst) {
    KLinkArray freeList, used;
    freeList.Init(5);
    used.Init(5);
    for (int i = 4; i >= 1; --i)
        freeList.Insert(i);
    auto take = [&] {
        int i = freeList.GetFirst();
        freeList.Remove(i);
        used.Insert(i);
        return i;
    };
    EXPECT_EQ(take(), 1);
    EXPECT_EQ(take(), 2);
    // The freed 1 goes in front of 3 and 4, so it is taken next.
    freeList.Insert(1);
    used.Remove(1);
    EXPECT_EQ(take(), 1);
    EXPECT_EQ(Walk(used), (std::vector<int>{1, 2}));
}
