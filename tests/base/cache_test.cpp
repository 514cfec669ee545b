#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "base/cache.h"

namespace {

// Records the payload hooks.
class RecordingCache : public KCache {
public:
    ~RecordingCache() override { Release(); }
    int LoadNode(KCacheNode *pNode) override {
        loads.push_back(pNode->GetName());
        pNode->m_lpData = pNode;
        return 1;
    }
    void FreeNode(KCacheNode *pNode) override {
        if (pNode->m_lpData)
            frees.push_back(pNode->GetName());
        pNode->m_lpData = nullptr;
    }
    std::vector<std::string> loads, frees;
};

TEST(KCache, ReusesTheLeastRecentUnusedNode) {
    RecordingCache c;
    testing::internal::CaptureStdout();
    c.Init(2);
    EXPECT_EQ(testing::internal::GetCapturedStdout(), " KCache::Init(2) OK!!!..\n");
    KCacheNode *a = c.NewNode("a");
    KCacheNode *b = c.NewNode("b");
    ASSERT_TRUE(a && b);
    EXPECT_EQ(c.NewNode("a"), a); // unchanged: neither moved nor marked
    EXPECT_EQ(c.GetHead(), b);
    c.Prepare();
    EXPECT_EQ(a->m_bUsed, 0);
    EXPECT_EQ(b->m_bUsed, 0);
    KCacheNode *n = c.NewNode("c");
    EXPECT_EQ(n, a);
    EXPECT_STREQ(n->GetName(), "c");
    EXPECT_EQ(c.GetHead(), n);
    EXPECT_EQ(n->m_bUsed, 1);
    EXPECT_EQ(c.frees, std::vector<std::string>{"a"});
    EXPECT_EQ(c.GetNodeCount(), 2);

    // A used last node makes the list grow instead.
    KCacheNode *d = c.NewNode("d"); // reuses b (unused)
    EXPECT_EQ(d, b);
    KCacheNode *e = c.NewNode("e"); // last is c, used
    EXPECT_NE(e, a);
    EXPECT_NE(e, b);
    EXPECT_EQ(c.GetMaxNode(), 3);
    EXPECT_EQ(c.GetNodeCount(), 3);

    // GetNode with a node reused under another name falls back to NewNode.
    EXPECT_EQ(c.GetNode("d", d), d);
    EXPECT_EQ(c.GetHead(), d);
    KCacheNode *again = c.GetNode("b", d);
    EXPECT_NE(again, d);
    EXPECT_STREQ(again->GetName(), "b");

    c.ClearNode("b");
    EXPECT_EQ(c.GetNodeCount(), 3);
    c.ClearNode("");
    c.ClearNode(nullptr);
}

TEST(KCache, PrepareFreesFromTheBackDownToTheKeepCount) {
    RecordingCache c;
    testing::internal::CaptureStdout();
    c.Init(4);
    testing::internal::GetCapturedStdout();
    for (const char *n : {"a", "b", "c", "d", "e", "f"})
        c.NewNode(n); // the used last nodes make it grow to 6
    EXPECT_EQ(c.GetMaxNode(), 6);
    c.Prepare(); // all used: nothing freed, flags cleared
    EXPECT_TRUE(c.frees.empty());
    c.GetNode("f", c.GetHead());
    c.Prepare(); // from the back: a, b freed (count 6 -> 4)
    EXPECT_EQ(c.frees, (std::vector<std::string>{"a", "b"}));
    EXPECT_EQ(c.GetNodeCount(), 6);
}

TEST(KCache, NamesAreCutAndTerminated) {
    KStrNode n;
    EXPECT_STREQ(n.GetName(), "");
    std::string longName(100, 'x');
    n.SetName(longName.c_str());
    EXPECT_EQ(std::string(n.GetName()), std::string(79, 'x'));
}

TEST(KCache, ZeroCapacityStillMakesNodes) {
    RecordingCache c;
    testing::internal::CaptureStdout();
    c.Init(0);
    testing::internal::GetCapturedStdout();
    KCacheNode *a = c.NewNode("a");
    ASSERT_NE(a, nullptr);
    EXPECT_EQ(c.GetNodeCount(), 1);
}

} // namespace
