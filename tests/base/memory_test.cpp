/*
 * Checks the guarded allocator, the byte helpers, the two block holders, the chunked stack and the
 * linked list. The allocator tests compare the live count with its value at the start, because
 * blocks from elsewhere may already be counted. The list test runs its steps in order on one list,
 * so a step depends on what the earlier ones left.
 */
#include <gtest/gtest.h>

#include <cstdlib>
#include <cstring>
#include <vector>

#include "base/list.h"
#include "base/mem_base.h"
#include "base/mem_class.h"
#include "base/mem_stack.h"

TEST(GuardedBlocks, LayoutAndFree) {
    size_t before = g_MemLiveCount();
    auto *p = static_cast<unsigned char *>(g_MemAlloc(5));
    ASSERT_NE(p, nullptr);
    uint64_t sign;
    // The signature fills the 8 bytes just before the user's memory, and bytes 10 and 13 follow
    // right after the requested 5. Code that writes past its size hits those first.
    std::memcpy(&sign, p - 8, 8);
    EXPECT_EQ(sign, MEMSIGN);
    EXPECT_EQ(p[5], 10);
    EXPECT_EQ(p[6], 13);
    EXPECT_EQ(g_MemLiveCount(), before + 1);
    g_MemFree(p);
    EXPECT_EQ(g_MemLiveCount(), before);
}

TEST(GuardedBlocks, ForeignPointersAreLeftAlone) {
    size_t before = g_MemLiveCount();
    // A heap pointer whose preceding bytes even hold the signature is not ours.
    auto *raw = static_cast<unsigned char *>(std::malloc(64));
    uint64_t sign = MEMSIGN;
    std::memcpy(raw + 24, &sign, 8);
    // The copied signature at raw + 24 ends exactly at raw + 32, where a real block would have it.
    // The pointer must still be refused, or std::free below would get memory already released.
    g_MemFree(raw + 32);
    g_MemFree(raw);
    std::free(raw);

    char onStack[16];
    g_MemFree(onStack + 8);
    g_MemFree(nullptr);
    g_MemFreeSec(onStack);

    void *p = g_MemAlloc(4);
    g_MemFree(p);
    // If the second call lowered the count again, the comparison below would fail.
    g_MemFree(p); // already freed
    EXPECT_EQ(g_MemLiveCount(), before);
}

TEST(GuardedBlocks, FreeSecTakesTheHeader) {
    size_t before = g_MemLiveCount();
    auto *p = static_cast<unsigned char *>(g_MemAlloc(4));
    // g_MemFreeSec expects the start of the header, while g_MemFree expects the address that
    // g_MemAlloc returned.
    g_MemFreeSec(p - sizeof(KMemBlockHeader));
    EXPECT_EQ(g_MemLiveCount(), before);
}

TEST(ByteHelpers, CompareFillXore) {
    unsigned char a[4] = {1, 2, 3, 4}, b[4] = {1, 2, 3, 5};
    EXPECT_EQ(g_MemComp(a, b, 3), 1);
    EXPECT_EQ(g_MemComp(a, b, 4), 0);
    // Only the lowest byte of the value is used: 0x12345678 fills with 0x78, and 0xabcd below with
    // 0xcd.
    g_MemFill(a, 4, static_cast<uint32_t>(0x12345678));
    EXPECT_EQ(a[0], 0x78);
    EXPECT_EQ(a[3], 0x78);
    g_MemFill(a, 2, static_cast<uint16_t>(0xabcd));
    EXPECT_EQ(a[1], 0xcd);

    unsigned char buf[16] = {};
    // The key is applied lowest byte first and starts over after 8, so 12 zero bytes become 1 to 8
    // and then 1 to 4. The last four lie past the length and stay 0.
    g_MemXore(buf, 12, 0x0807060504030201ull);
    for (int i = 0; i < 12; ++i)
        EXPECT_EQ(buf[i], (i % 8) + 1) << i;
    for (int i = 12; i < 16; ++i)
        EXPECT_EQ(buf[i], 0) << i;
    g_MemXore(buf, 0, ~0ull);
    EXPECT_EQ(buf[0], 1);
}

TEST(MemClass, SameSizeKeepsTheBlock) {
    KMemClass m;
    auto *p = static_cast<char *>(m.Alloc(8));
    ASSERT_NE(p, nullptr);
    std::memcpy(p, "abcdefg", 8);
    // Asking for the current size again returns the same block with its contents, so Alloc does
    // not promise cleared memory.
    EXPECT_EQ(m.Alloc(8), p);
    EXPECT_STREQ(static_cast<char *>(m.GetMemPtr()), "abcdefg");
    void *q = m.Alloc(9);
    ASSERT_NE(q, nullptr);
    EXPECT_EQ(m.GetMemLen(), 9u);
    m.Fill(static_cast<uint32_t>(0x141));
    EXPECT_EQ(static_cast<unsigned char *>(q)[8], 0x41);
    m.Free();
    EXPECT_EQ(m.GetMemPtr(), nullptr);
    EXPECT_EQ(m.GetMemLen(), 0u);
    m.Zero(); // nothing without a block

    KMemClass1 plain;
    EXPECT_NE(plain.Alloc(16), nullptr);
    EXPECT_NE(plain.Alloc(32), nullptr); // the first array is freed, not leaked
    EXPECT_EQ(plain.GetMemLen(), 32u);
}

TEST(MemStack, ChunksAndLimits) {
    KMemStack big;
    // A push larger than the chunk size raises that size to fit.
    void *p = big.Push(70000);
    ASSERT_NE(p, nullptr);
    EXPECT_EQ(big.GetChunkSize(), 70000);
    std::memset(p, 1, 70000);
    EXPECT_EQ(big.GetStackSize(), 70000);

    KMemStack s;
    s.Init(16);
    // Each push fills a 16-byte chunk, so the next one needs a chunk past the limit and gets null.
    // The size stays at 16 * 250 = 4000.
    for (int i = 0; i < KMemStack::MAX_CHUNK; ++i)
        ASSERT_NE(s.Push(16), nullptr) << i;
    EXPECT_EQ(s.Push(16), nullptr);
    EXPECT_EQ(s.GetStackSize(), 16 * 250);

    KMemStack t;
    t.Init(32);
    auto *a = static_cast<char *>(t.Push(10));
    auto *b = static_cast<char *>(t.Push(10));
    // Pushes are packed without alignment: 10 bytes put the next block at offset 10.
    EXPECT_EQ(b, a + 10);
    EXPECT_EQ(t.GetStackSize(), 20);
    t.FreeAllChunks();
    EXPECT_NE(t.Push(1), nullptr);
}

namespace {
struct Item : KNode {
    explicit Item(int v) : value(v) {}
    int value;
};

// Head and tail are end markers, not items. The tail has no next node, so the loop stops before
// casting it to Item.
std::vector<int> Walk(const KList &list) {
    std::vector<int> out;
    for (KNode *n = list.m_ListHead.m_pNext; n->m_pNext; n = n->m_pNext)
        out.push_back(static_cast<Item *>(n)->value);
    return out;
}
} // namespace

TEST(List, Operations) {
    // The items live on the test's stack; the list only links them and must not delete them.
    Item a(1), b(2), c(3);
    struct Step {
        const char *what;
        void (*apply)(KList &, Item &, Item &, Item &);
        std::vector<int> want;
    } steps[] = {
        {"append a", [](KList &l, Item &a, Item &, Item &) { l.AddTail(&a); }, {1}},
        {"append b", [](KList &l, Item &, Item &b, Item &) { l.AddTail(&b); }, {1, 2}},
        {"insert c at head", [](KList &l, Item &, Item &, Item &c) { l.AddHead(&c); }, {3, 1, 2}},
        {"unlink a", [](KList &, Item &a, Item &, Item &) { a.Remove(); }, {3, 2}},
        {"unlink a again", [](KList &, Item &a, Item &, Item &) { a.Remove(); }, {3, 2}},
        {"remove head", [](KList &l, Item &, Item &, Item &) { l.RemoveHead(); }, {2}},
        {"remove tail", [](KList &l, Item &, Item &, Item &) { l.RemoveTail(); }, {}},
    };
    KList list;
    EXPECT_TRUE(list.IsEmpty());
    for (const Step &s : steps) {
        s.apply(list, a, b, c);
        EXPECT_EQ(Walk(list), s.want) << s.what;
        EXPECT_EQ(list.GetNodeCount(), static_cast<long>(s.want.size())) << s.what;
        EXPECT_EQ(list.IsEmpty(), s.want.empty()) << s.what;
        EXPECT_EQ(list.m_ListHead.m_pPrev, nullptr);
        EXPECT_EQ(list.m_ListTail.m_pNext, nullptr);
    }
    // Removing a node clears both its links, which is how the second unlink finds nothing to do.
    EXPECT_EQ(a.m_pNext, nullptr);
    EXPECT_EQ(a.m_pPrev, nullptr);
}
