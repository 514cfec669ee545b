/*
 * Exercises an inventory grid that stores an item's index in every cell the item covers, with 0
 * for a free cell. The first test compares full snapshots of the grid around refused calls, so
 * that a partly written rectangle would show. The others cover money limits, the search for free
 * room, the walk from item to item, and the counting and finding of items made by the fixture.
 * Init gives a grid its size and comes before any placement that should succeed.
 */
#include <gtest/gtest.h>

#include <vector>

#include "core/player/inventory.h"
#include "item_list_fixture.h"

namespace {

std::vector<int> Cells(const KInventory &g) {
    std::vector<int> v;
    for (int y = 0; y < g.GetHeight(); ++y)
        for (int x = 0; x < g.GetWidth(); ++x)
            v.push_back(g.GetItem(x, y));
    return v;
}

TEST(Inventory, RectanglesAreCheckedWholeBeforeWriting) {
    KInventory g;
    EXPECT_FALSE(g.PlaceItem(0, 0, 1, 1, 1)); // no cells yet
    EXPECT_EQ(g.FindItem(0, 0), -1);
    ASSERT_TRUE(g.Init(5, 4));
    const std::vector<int> empty = Cells(g);

    // On a 5 by 4 grid, {4, 0, 7, 2, 2} would need column 5 and {0, 3, 7, 1, 2} row 4. The rest
    // fail on a negative origin, a size below 1, an index below 1 or an enormous width.
    struct Case {
        int x, y, idx, w, h;
    } refused[] = {{4, 0, 7, 2, 2}, {-1, 0, 7, 1, 1}, {0, -1, 7, 1, 1}, {0, 0, 7, 0, 1},         {0, 0, 7, 1, -1},
                   {0, 0, 0, 1, 1}, {0, 0, -3, 1, 1}, {0, 3, 7, 1, 2},  {0, 0, 7, 0x7fffffff, 1}};
    for (const Case &c : refused) {
        EXPECT_FALSE(g.PlaceItem(c.x, c.y, c.idx, c.w, c.h)) << c.x << "," << c.y << " " << c.w << "x" << c.h;
        // CheckRoom gets no index, so it may report room for the two cases where only the index is
        // bad; the second operand excuses those.
        EXPECT_FALSE(g.CheckRoom(c.x, c.y, c.w, c.h) && c.idx > 0);
    }
    EXPECT_EQ(Cells(g), empty);

    ASSERT_TRUE(g.PlaceItem(3, 0, 7, 2, 2));
    for (int y = 0; y < 4; ++y)
        for (int x = 0; x < 5; ++x)
            EXPECT_EQ(g.GetItem(x, y), (x >= 3 && y <= 1) ? 7 : 0) << x << "," << y;
    // FindItem answers with the index only at an item's top left cell. It gives -1 for the item's
    // other cells and outside the grid, and 0 for a free cell.
    EXPECT_EQ(g.FindItem(4, 1), -1);
    EXPECT_EQ(g.FindItem(4, 0), -1);
    EXPECT_EQ(g.FindItem(3, 1), -1);
    EXPECT_EQ(g.FindItem(3, 0), 7);
    EXPECT_EQ(g.FindItem(0, 0), 0);
    EXPECT_EQ(g.FindItem(5, 0), -1);
    EXPECT_EQ(g.GetItem(5, 0), 0);
    EXPECT_EQ(g.GetItem(-1, 0), 0);

    // A placement overlapping the item fails and changes nothing.
    const std::vector<int> before = Cells(g);
    // Meets item 7 at (3, 1) only; the other three cells are free and must stay so.
    EXPECT_FALSE(g.PlaceItem(2, 1, 8, 2, 2));
    EXPECT_FALSE(g.PickUpItem(7, 2, 0, 3, 2)); // one column too wide
    EXPECT_FALSE(g.PickUpItem(8, 3, 0, 2, 2)); // another index
    EXPECT_EQ(Cells(g), before);
    EXPECT_TRUE(g.PickUpItem(7, 3, 0, 2, 2));
    EXPECT_EQ(Cells(g), empty);
}

TEST(Inventory, MoneyAndRooms) {
    KInventory g;
    g.Init(5, 4);
    ASSERT_TRUE(g.SetMoney(30));
    EXPECT_FALSE(g.AddMoney(-50));
    EXPECT_EQ(g.GetMoney(), 30);
    EXPECT_TRUE(g.AddMoney(-30));
    EXPECT_TRUE(g.SetMoney(0));
    EXPECT_FALSE(g.SetMoney(-1));
    EXPECT_EQ(g.GetMoney(), 0);

    KPoint pt{9, 9};
    for (int y = 0; y < 4; ++y)
        for (int x = 0; x < 5; ++x)
            g.PlaceItem(x, y, 1 + x + y * 5, 1, 1);
    EXPECT_FALSE(g.FindRoom(1, 1, &pt));
    // A failed search overwrites the 9, 9 set above with 0, 0.
    EXPECT_EQ(pt.x, 0);
    EXPECT_EQ(pt.y, 0);
    EXPECT_EQ(g.FindFreeCell(5, 4), 0);

    g.ClearItem();
    // Only (0, 2)-(1, 3) free.
    for (int y = 0; y < 4; ++y)
        for (int x = 0; x < 5; ++x)
            if (!(x <= 1 && y >= 2))
                g.PlaceItem(x, y, 1, 1, 1);
    EXPECT_TRUE(g.FindRoom(2, 2, &pt));
    EXPECT_EQ(pt.x, 0);
    EXPECT_EQ(pt.y, 2);
    EXPECT_FALSE(g.FindRoom(3, 1, &pt));
    // The four free cells are counted although no 2 by 4 block is open. A size beyond the 4 rows
    // or with a zero side gives 0.
    EXPECT_EQ(g.FindFreeCell(2, 4), 4);
    EXPECT_EQ(g.FindFreeCell(5, 5), 0);
    EXPECT_EQ(g.FindFreeCell(0, 1), 0);
    g.Clear();
    EXPECT_EQ(g.FindFreeCell(5, 4), 20);
}

TEST(Inventory, NextItemVisitsEachItemAtItsTopRow) {
    KInventory g;
    g.Init(5, 4);
    g.PlaceItem(3, 0, 7, 2, 2);
    g.PlaceItem(0, 1, 9, 1, 2);
    g.PlaceItem(2, 3, 4, 1, 1);
    int x = -1, y = -1;
    EXPECT_EQ(g.GetNextItem(7, 3, 0, &x, &y), 9);
    EXPECT_EQ(x, 0);
    EXPECT_EQ(y, 1);
    EXPECT_EQ(g.GetNextItem(9, 0, 1, &x, &y), 4); // lower rows of 7 and 9 are skipped
    EXPECT_EQ(x, 2);
    EXPECT_EQ(y, 3);
    EXPECT_EQ(g.GetNextItem(4, 2, 3, &x, &y), 0);
    // A start outside the grid or a null output pointer gives 0, while index 0 at (0, 0) starts
    // the walk.
    EXPECT_EQ(g.GetNextItem(0, 5, 0, &x, &y), 0);
    EXPECT_EQ(g.GetNextItem(0, 0, 0, nullptr, &y), 0);
    EXPECT_EQ(g.GetNextItem(0, 0, 0, &x, &y), 7);
}

class InventoryItems : public coretest::ItemListFixture {};

TEST_F(InventoryItems, SameDetailCountsEachItemOnce) {
    KInventory g;
    g.Init(5, 4);
    testsupport::ItemSpec stack = testsupport::Potion(30, 60);
    stack.nHeight = 2;
    const int a = Make(stack);
    stack.nStack = 20;
    stack.nWidth = 2;
    const int b = Make(stack);
    const int c = Make(testsupport::Potion());
    testsupport::ItemSpec other = testsupport::Potion(5, 60);
    other.nLevel = 2;
    const int d = Make(other);
    ASSERT_TRUE(g.PlaceItem(0, 0, a, 1, 2));
    ASSERT_TRUE(g.PlaceItem(1, 0, b, 2, 2));
    ASSERT_TRUE(g.PlaceItem(4, 3, c, 1, 1));
    ASSERT_TRUE(g.PlaceItem(3, 0, d, 1, 1));
    // 30 + 20 + 1 for a, b and c. Counted per cell it would be 30 x 2 + 20 x 4 + 1 = 141. The
    // level keeps d out.
    EXPECT_EQ(g.CalcSameDetailType(1, 0, 0, 1), 51);
    EXPECT_EQ(g.CalcSameDetailType(1, 0, 0, 2), 5);
    EXPECT_EQ(g.CalcSameDetailType(0, 0, 0, 1), 0);

    // Only an item that may go on the quick bar is found.
    int found = 0, x = -1, y = -1;
    EXPECT_TRUE(g.FindSameItem(c, &found, &x, &y));
    EXPECT_EQ(found, c); // a and b are 2 cells high: no quick bar
    EXPECT_EQ(x, 4);
    EXPECT_EQ(y, 3);
    EXPECT_FALSE(g.FindSameItem(0, &found, &x, &y));
}

} // namespace
