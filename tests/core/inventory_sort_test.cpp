// The sort planner as plain functions: hashes, the rectangle test, the merge test, the order
// and the choice of one step.
#include <gtest/gtest.h>

#include <cstring>
#include <string>
#include <vector>

#include "core/player/inventory_sort.h"

namespace {

using Items = std::vector<InventorySortItem>;

// A max of 2 or more makes the record stackable and gives it genre 1, so Rec(9, 1, 0, "B", 30,
// 100) is a stack of 30 out of 100, while the defaults give a single 1x1 item of genre 0. Fields
// not set here keep the value the struct starts with, and tests that need others set them
// afterwards.
InventorySortItem Rec(uint32_t id, int x, int y, const char *name, int count = 1, int max = 1, int w = 1, int h = 1) {
    InventorySortItem r;
    r.id = id;
    r.x = x;
    r.y = y;
    r.w = w;
    r.h = h;
    r.count = count;
    r.max = max;
    r.stackable = max >= 2;
    r.genre = max >= 2 ? 1 : 0;
    std::strncpy(r.name, name, sizeof(r.name) - 1);
    return r;
}

// 32-bit FNV-1a as the loop guard states it: basis 2166136261, prime 16777619.
uint32_t Fnv1a(const std::vector<uint8_t> &bytes) {
    // The XOR has to come before the multiply, as swapping them gives a different hash. The
    // product wraps modulo 2^32 through unsigned arithmetic.
    uint32_t h = 2166136261u;
    for (uint8_t b : bytes) {
        h ^= b;
        h *= 16777619u;
    }
    return h;
}

TEST(InventorySortPlanner, Hashes) {
    // With zero bytes the seed comes back unchanged, which is also why an empty layout hashes to
    // the basis.
    EXPECT_EQ(g_SortHash(SORT_HASH_BASIS, nullptr, 0), 2166136261u);
    EXPECT_EQ(g_SortHash(SORT_HASH_BASIS, "a", 1), 0xE40C292Cu); // the published FNV-1a of "a"
    EXPECT_EQ(g_HashSortLayout({}), 2166136261u);
    const InventorySortItem a = Rec(7, 0, 0, "A", 1), b = Rec(9, 1, 0, "B", 30, 100);
    // Per item in order: id, x, y and count, 4 little-endian bytes each.
    const std::vector<uint8_t> bytesA = {7, 0, 0, 0, 0, 0, 0, 0, 0, 0, 0, 0, 1, 0, 0, 0};
    const std::vector<uint8_t> bytesB = {9, 0, 0, 0, 1, 0, 0, 0, 0, 0, 0, 0, 30, 0, 0, 0};
    std::vector<uint8_t> ab = bytesA, ba = bytesB;
    ab.insert(ab.end(), bytesB.begin(), bytesB.end());
    ba.insert(ba.end(), bytesA.begin(), bytesA.end());
    EXPECT_EQ(g_HashSortLayout({a, b}), Fnv1a(ab));
    EXPECT_EQ(g_HashSortLayout({b, a}), Fnv1a(ba));
    EXPECT_NE(Fnv1a(ab), Fnv1a(ba));
    // A negative position goes in as its two's complement bytes.
    const InventorySortItem c = Rec(0x01020304, -1, 2, "C", 5);
    EXPECT_EQ(g_HashSortLayout({c}),
              Fnv1a({4, 3, 2, 1, 0xFF, 0xFF, 0xFF, 0xFF, 2, 0, 0, 0, 5, 0, 0, 0}));
}

TEST(InventorySortPlanner, Fits) {
    // The one item covers columns 1 to 2 and rows 1 to 2 of a 5x6 grid. A 2x2 at (0,0) hits it at
    // cell (1,1) and fits only when id 1 is skipped; skip 0 matches no record here. Touching the
    // border is allowed: 3+2=5 and 3+3=6 fit, while 4+2=6 runs past 5 columns.
    const Items room = {Rec(1, 1, 1, "A", 1, 1, 2, 2)};
    struct Case {
        int x, y, w, h;
        uint32_t skip;
        bool fits;
    } cases[] = {
        {-1, 0, 1, 1, 0, false}, {0, -1, 1, 1, 0, false}, {0, 0, 0, 1, 0, false}, {0, 0, 1, 0, 0, false},
        {0, 0, 6, 1, 0, false},  {4, 0, 2, 1, 0, false},  {0, 5, 1, 2, 0, false}, {4, 0, 1, 1, 0, true},
        {0, 0, 1, 1, 0, true},   {0, 0, 2, 2, 0, false},  {0, 0, 2, 2, 1, true},  {2, 2, 1, 1, 0, false},
        {3, 3, 2, 3, 0, true},   {0, 0, 5, 6, 1, true},   {0, 0, 5, 7, 1, false},
    };
    for (const Case &c : cases)
        EXPECT_EQ(g_SortFits(room, 5, 6, c.x, c.y, c.w, c.h, c.skip), c.fits)
            << c.x << "," << c.y << " " << c.w << "x" << c.h << " skip " << c.skip;
}

TEST(InventorySortPlanner, MergeTest) {
    // The first argument is the stack being moved and the second the one that receives it.
    const InventorySortItem p30 = Rec(1, 0, 0, "P", 30, 100), p50 = Rec(2, 1, 0, "P", 50, 100);
    EXPECT_TRUE(g_SortCanMerge(p30, p50));
    InventorySortItem full = p30;
    full.count = 100;
    EXPECT_FALSE(g_SortCanMerge(full, p50));
    EXPECT_FALSE(g_SortCanMerge(p30, full));
    // Every compared field on its own keeps them apart.
    int InventorySortItem::*fields[] = {
        &InventorySortItem::nClass,     &InventorySortItem::genre,     &InventorySortItem::detail,
        &InventorySortItem::particular, &InventorySortItem::sortValue, &InventorySortItem::level,
        &InventorySortItem::appearance, &InventorySortItem::timeStamp, &InventorySortItem::shopLock,
        &InventorySortItem::tradeLock,  &InventorySortItem::dropLock,  &InventorySortItem::extraValue,
        &InventorySortItem::max,        &InventorySortItem::expiryMode};
    // Each round starts from a fresh copy of p50, so exactly one field differs and a refusal can't
    // come from an earlier change.
    for (auto f : fields) {
        InventorySortItem other = p50;
        other.*f += 1;
        EXPECT_FALSE(g_SortCanMerge(p30, other));
    }
    InventorySortItem single = p50;
    single.stackable = 0;
    EXPECT_FALSE(g_SortCanMerge(p30, single));
    InventorySortItem e1 = p30, e2 = p50;
    e1.expiryMode = e2.expiryMode = 1;
    EXPECT_FALSE(g_SortCanMerge(e1, e2)); // a stack that expires never moves onto another
    e1.expiryMode = e2.expiryMode = 2;
    EXPECT_TRUE(g_SortCanMerge(e1, e2));

    // The special medicine still has room at a full stack of 60, as the server counts it.
    InventorySortItem m60 = Rec(3, 0, 0, "M", 60, 60), m59 = Rec(4, 1, 0, "M", 59, 60);
    m60.detail = m59.detail = 14;
    m60.particular = m59.particular = 2;
    m60.level = m59.level = 5;
    EXPECT_TRUE(g_SortCanMerge(m60, m59));
    EXPECT_FALSE(g_SortCanMerge(m59, m60)); // the target must have room by its max
    InventorySortItem wide = m60, wide59 = m59;
    wide.w = 2;
    EXPECT_FALSE(g_SortCanMerge(wide, wide59));
}

TEST(InventorySortPlanner, Order) {
    // Groups stand in the order their name first appears, not alphabetically: B, A, B, C, A
    // becomes B(1,3), A(2,5), C(4). With {4, 99, 5} the list before grouping is 4, 5, 1, 2, 3, so
    // C leads, then A(5,2), then B(1,3).
    const Items s = {Rec(1, 0, 0, "B"), Rec(2, 1, 0, "A"), Rec(3, 2, 0, "B"), Rec(4, 3, 0, "C"), Rec(5, 4, 0, "A")};
    auto ids = [](const Items &v) {
        std::vector<uint32_t> out;
        for (auto &r : v)
            out.push_back(r.id);
        return out;
    };
    EXPECT_EQ(ids(g_OrderSortItems(s, {})), (std::vector<uint32_t>{1, 3, 2, 5, 4}));
    // The stable order first (unknown ids skipped), then the rest, then the names grouped.
    EXPECT_EQ(ids(g_OrderSortItems(s, {4, 99, 5})), (std::vector<uint32_t>{4, 5, 2, 1, 3}));
    // Names are compared whole, so "A" doesn't join the "AB" group although it is a prefix.
    Items same = {Rec(1, 0, 0, "AB"), Rec(2, 1, 0, "A"), Rec(3, 2, 0, "AB")};
    EXPECT_EQ(ids(g_OrderSortItems(same, {})), (std::vector<uint32_t>{1, 3, 2}));
}

// Kind 1 is a move, 0 means nothing is left to do and -1 is a failure with its text in fail.
struct StepCase {
    const char *what;
    int columns, rows;
    Items v;
    int kind;
    // The index is a position in v, not an item id.
    int index, toX, toY; // the moved record and its cell
    const char *fail;
};

TEST(InventorySortPlanner, FirstStep) {
    // Level is a parameter because the full-stack exception holds at level 5 but not at 4: the
    // same 59 and 60 pair merges in one case and only swaps places in the other.
    auto med = [](uint32_t id, int x, int count, int level) {
        InventorySortItem r = Rec(id, x, 0, "M", count, 60);
        r.detail = 14;
        r.particular = 2;
        r.level = level;
        return r;
    };
    InventorySortItem expiring = Rec(2, 0, 0, "P", 50, 100);
    expiring.expiryMode = 1;
    // Merges come before layout moves. In "large swap" the 2x2 goes straight onto its target
    // because only one item lies there; in "clear the way" two do, so B is first parked at (2,1),
    // outside that target. "No room to clear" has all four cells taken. In "no layout" A and B are
    // placed first at (0,0) and (1,0), which leaves no 2x2 space in 3x2, even though the items fit
    // as they stand now.
    const StepCase cases[] = {
        {"merge first",
         5,
         6,
         {Rec(3, 0, 1, "P", 50, 100), Rec(2, 2, 0, "P", 30, 100), Rec(1, 0, 0, "E")},
         1,
         1,
         0,
         1,
         nullptr},
        {"full stacks swap", 5, 6, {Rec(1, 1, 0, "P", 100, 100), Rec(2, 0, 0, "P", 100, 100)}, 1, 0, 0, 0, nullptr},
        {"special medicine", 5, 6, {med(1, 1, 59, 5), med(2, 0, 60, 5)}, 1, 1, 1, 0, nullptr},
        {"level 4 medicine", 5, 6, {med(1, 1, 59, 4), med(2, 0, 60, 4)}, 1, 0, 0, 0, nullptr},
        {"expiring stack", 5, 6, {Rec(1, 1, 0, "P", 30, 100), expiring}, 1, 0, 0, 0, nullptr},
        {"large swap", 5, 2, {Rec(1, 3, 0, "A", 1, 1, 2, 2), Rec(2, 0, 0, "B")}, 1, 0, 0, 0, nullptr},
        {"clear the way",
         5,
         2,
         {Rec(1, 3, 0, "A", 1, 1, 2, 2), Rec(2, 0, 0, "B"), Rec(3, 1, 1, "C")},
         1,
         1,
         2,
         1,
         nullptr},
        {"no room to clear",
         2,
         2,
         {Rec(1, 0, 1, "A", 1, 1, 2, 1), Rec(2, 0, 0, "B"), Rec(3, 1, 0, "C")},
         -1,
         -1,
         0,
         0,
         g_szSortNoRoom},
        {"no layout",
         3,
         2,
         {Rec(1, 2, 0, "A"), Rec(2, 2, 1, "B"), Rec(3, 0, 0, "C", 1, 1, 2, 2)},
         -1,
         -1,
         0,
         0,
         g_szSortNoLayout},
        {"finished", 5, 6, {Rec(1, 0, 0, "A", 1, 1, 2, 2), Rec(2, 2, 0, "B"), Rec(3, 3, 0, "C")}, 0, -1, 0, 0, nullptr},
        {"straight move", 5, 6, {Rec(1, 4, 5, "A")}, 1, 0, 0, 0, nullptr},
        {"empty", 5, 6, {}, 0, -1, 0, 0, nullptr},
    };
    for (const StepCase &c : cases) {
        const KSortStep s = g_ChooseSortStep(c.v, c.columns, c.rows);
        EXPECT_EQ(s.nKind, c.kind) << c.what;
        // The index and cell are compared for moves only, so the values in the other rows are
        // fillers.
        if (c.kind == KSortStep::MOVE) {
            EXPECT_EQ(s.nIndex, c.index) << c.what;
            EXPECT_EQ(s.nToX, c.toX) << c.what;
            EXPECT_EQ(s.nToY, c.toY) << c.what;
        }
        if (c.fail) {
            EXPECT_STREQ(s.pFailText, c.fail) << c.what;
        }
    }
    // The texts are pinned word for word, so a change of wording has to be made here as well.
    EXPECT_STREQ(g_szSortNoRoom, "Khong du khoang trong de doi cho vat pham nhieu o an toan.");
    EXPECT_STREQ(g_szSortNoLayout, "Khong tim duoc bo cuc an toan cho kich thuoc cac vat pham.");
}

TEST(InventorySortPlanner, TargetLayoutIsFirstFit) {
    // All records start at (0,0) to show that current positions don't affect the targets. The scan
    // runs along each row from the top left, anew for each item: A takes column 0 of rows 0 and 1,
    // B columns 1 to 3 of row 0, C drops to (1,1), and D goes back up to the gap at (4,0).
    const Items v = {Rec(1, 0, 0, "A", 1, 1, 1, 2), Rec(2, 0, 0, "B", 1, 1, 3, 1), Rec(3, 0, 0, "C", 1, 1, 2, 2),
                     Rec(4, 0, 0, "D")};
    std::vector<int> x, y;
    ASSERT_TRUE(g_PlanSortTargets(v, 5, 6, &x, &y));
    EXPECT_EQ(x, (std::vector<int>{0, 1, 1, 4}));
    EXPECT_EQ(y, (std::vector<int>{0, 0, 1, 0}));
    // An item 6 wide can't fit in 5 columns, so planning fails as a whole.
    EXPECT_FALSE(g_PlanSortTargets({Rec(1, 0, 0, "A", 1, 1, 6, 1)}, 5, 6, &x, &y));
}

} // namespace
