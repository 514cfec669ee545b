/*
 * Exercises the intrusive node list, the descriptor-owning socket wrapper and the pooled,
 * reference-counted buffer. Nodes unlink themselves on destruction, a wrapper closes its
 * descriptor unless it was detached first, and a buffer goes back to its allocator when its count
 * reaches 0. Buffers are taken with Allocate and released before their pool leaves scope. The last
 * test has two threads do this on one pool.
 */
#include <gtest/gtest.h>

#include <fcntl.h>
#include <sys/socket.h>
#include <unistd.h>

#include <cstring>
#include <thread>
#include <vector>

#include "net/io_buffer.h"
#include "net/node_list.h"
#include "net/socket.h"

namespace {

struct Item : CNodeList::Node {
    int id;
    explicit Item(int i) : id(i) {}
};

} // namespace

TEST(NodeList, PushPopAndRemove) {
    CNodeList list;
    EXPECT_EQ(list.PopNode(), nullptr);
    EXPECT_EQ(list.Count(), 0u);
    list.PushNode(nullptr);
    list.RemoveNode(nullptr);
    EXPECT_EQ(list.Count(), 0u);

    Item a(1), b(2), c(3);
    list.PushNode(&a);
    list.PushNode(&b);
    list.PushNode(&c); // c b a
    EXPECT_EQ(list.Head(), &c);
    EXPECT_EQ(list.Count(), 3u);

    list.RemoveNode(&b); // middle: head stays, neighbours joined
    EXPECT_EQ(list.Head(), &c);
    EXPECT_EQ(c.Next(), &a);
    EXPECT_EQ(a.Prev(), &c);
    EXPECT_EQ(b.List(), nullptr);
    EXPECT_EQ(b.Next(), nullptr);

    list.RemoveNode(&c); // head: moves to the next
    EXPECT_EQ(list.Head(), &a);
    EXPECT_EQ(a.Prev(), nullptr);
    EXPECT_EQ(list.Count(), 1u);

    list.PushNode(&b);
    EXPECT_EQ(list.PopNode(), &b);
    {
        Item d(4);
        list.PushNode(&d);
    } // a destroyed node unlinks itself
    EXPECT_EQ(list.Head(), &a);
    EXPECT_EQ(list.PopNode(), &a);
    EXPECT_EQ(list.PopNode(), nullptr);
    EXPECT_EQ(list.Count(), 0u);
}

TEST(Socket, DetatchLeavesTheDescriptorOpen) {
    int fd = socket(AF_INET, SOCK_STREAM, 0);
    ASSERT_NE(fd, -1);
    {
        CSocket s(fd);
        EXPECT_EQ(s.Detatch(), fd);
        EXPECT_EQ(s.Get(), -1);
    }
    // fcntl with F_GETFD fails on a closed descriptor, so it tells whether the number is still
    // open: yes after Detatch, no after the second wrapper is destroyed.
    EXPECT_NE(fcntl(fd, F_GETFD), -1);
    {
        CSocket s(fd);
    } // destruction closes it
    EXPECT_EQ(fcntl(fd, F_GETFD), -1);
}

TEST(Socket, ConnectRefusesTextThatIsNotAnAddress) {
    CSocket s(socket(AF_INET, SOCK_STREAM, 0));
    EXPECT_FALSE(s.Connect_("localhost", 80));
    // Shortened forms that inet_addr would take, such as three parts, are refused too, and names
    // are not looked up.
    EXPECT_FALSE(s.Connect_("1.2.3", 80));
    EXPECT_FALSE(s.Connect_(nullptr, 80));
}

TEST(IOBuffer, AddDataAndSplit) {
    // Buffers of 16 bytes with a free limit of 0, which sets no limit, as the next test shows;
    // hence the two idle buffers at the end.
    CIOBuffer::Allocator pool(16, 0);
    CIOBuffer *b = pool.Allocate();
    EXPECT_EQ(b->GetRefCount(), 1u);
    const char ten[] = "0123456789";
    b->AddData(ten, 10);
    b->AddData(ten, 7); // 17 > 16 - 10: refused whole
    ASSERT_EQ(b->GetUsed(), 10u);
    EXPECT_EQ(std::memcmp(b->GetBuffer(), ten, 10), 0);
    EXPECT_EQ(b->GetReadWindowLength(), 6u);

    // Asking for 11 of the 10 used bytes hands back b itself, unchanged. With 4, the first four
    // bytes go into a new buffer and the remaining six move to the start of b.
    EXPECT_EQ(b->SplitBuffer(11), b);
    CIOBuffer *first = b->SplitBuffer(4);
    ASSERT_NE(first, b);
    EXPECT_EQ(first->GetUsed(), 4u);
    EXPECT_EQ(std::memcmp(first->GetBuffer(), "0123", 4), 0);
    EXPECT_EQ(b->GetUsed(), 6u);
    EXPECT_EQ(std::memcmp(b->GetBuffer(), "456789", 6), 0);

    first->Release();
    b->Release();
    b->Release(); // count already 0: nothing
    EXPECT_EQ(pool.GetFreeCount(), 2u);
}

TEST(IOBuffer, PoolKeepsAtMostMaxFreeLastInFirstOut) {
    struct Case {
        size_t maxFree;
        uint64_t idle;
    } cases[] = {{2, 2}, {0, 3}};
    for (const Case &c : cases) {
        CIOBuffer::Allocator pool(64, c.maxFree);
        CIOBuffer *b1 = pool.Allocate(), *b2 = pool.Allocate(), *b3 = pool.Allocate();
        b1->AddData("x", 1);
        b1->Release();
        b2->Release();
        b3->Release();
        EXPECT_EQ(pool.GetFreeCount(), c.idle) << c.maxFree;
        CIOBuffer *next = pool.Allocate();
        // With a limit of 2 the third release destroyed b3; otherwise b3 came back first.
        EXPECT_EQ(next, c.maxFree == 2 ? b2 : b3) << c.maxFree;
        EXPECT_EQ(next->GetUsed(), 0u);
        next->Release();
    }
    CIOBuffer::Allocator pool(64, 2);
    CIOBuffer *b = pool.Allocate();
    b->Release();
    EXPECT_EQ(pool.GetFreeCount(), 1u);
    pool.Flush();
    EXPECT_EQ(pool.GetFreeCount(), 0u);
}

TEST(IOBuffer, PoolSharedByTwoThreads) {
    CIOBuffer::Allocator pool(256, 2);
    auto work = [&pool] {
        for (int i = 0; i < 2000; ++i) {
            CIOBuffer *b = pool.Allocate();
            b->AddData("abc", 3);
            b->Release();
        }
    };
    std::thread t1(work), t2(work);
    // Both threads use the pool through a reference, so they are joined before the count is read
    // and before the pool is destroyed.
    t1.join();
    t2.join();
    EXPECT_LE(pool.GetFreeCount(), 2u);
}
