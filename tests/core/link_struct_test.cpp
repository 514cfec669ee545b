/*
 * Runs KLinkStruct through appending, removal at the cursor and clearing, then reads the outcome
 * back by walking the list. MakeList numbers its items from 1, so an id doubles as the original
 * position. Ids walks with the list's own cursor and leaves it past the end, so checks on Current
 * have to come before it.
 */
#include "core/world/link_struct.h"

#include <gtest/gtest.h>

#include <string>
#include <vector>

namespace {

struct Item {
    int nId;
    std::string Name; // owns memory, so a leaked node shows under ASan
};

// The caller owns the returned list and must delete it.
KLinkStruct<Item> *MakeList(int n)
{
    auto *pList = new KLinkStruct<Item>;
    for (int i = 1; i <= n; ++i)
        pList->AddItem({i, "item" + std::to_string(i)});
    return pList;
}

std::vector<int> Ids(KLinkStruct<Item> &list)
{
    std::vector<int> ids;
    for (Item *p = list.Reset(); p; p = list.Next())
        ids.push_back(p->nId);
    return ids;
}

TEST(LinkStruct, AppendKeepsOrderAndPutsCursorOnNewNode)
{
    KLinkStruct<Item> list;
    list.AddItem({1, "a"});
    list.AddItem({2, "b"});
    list.AddItem({3, "c"});
    EXPECT_EQ(3, list.GetCount());
    ASSERT_NE(nullptr, list.Current());
    EXPECT_EQ(3, list.Current()->nId);
    EXPECT_EQ((std::vector<int>{1, 2, 3}), Ids(list));
}

TEST(LinkStruct, RemoveAtCursorMovesCursorToTheNodeThatTookThePlace)
{
    struct Case {
        int nCount;
        int nAt;      // 1-based position of the cursor
        int nCursor;  // id under the cursor afterwards, 0 for none
        std::vector<int> Left;
    } cases[] = {
        {3, 1, 2, {2, 3}}, // first: the new first
        {3, 2, 3, {1, 3}}, // middle: the successor
        {3, 3, 2, {1, 2}}, // last: the new last
        {1, 1, 0, {}},     // only node: none
    };
    for (const Case &c : cases) {
        KLinkStruct<Item> *pList = MakeList(c.nCount);
        // Appending left the cursor on the last node, so it is rewound first; nAt = 3 then takes
        // two Next calls and lands on id 3.
        pList->Reset();
        for (int i = 1; i < c.nAt; ++i)
            pList->Next();
        EXPECT_TRUE(pList->RemoveCurrent());
        EXPECT_EQ(c.nCount - 1, pList->GetCount());
        Item *pCur = pList->Current();
        EXPECT_EQ(c.nCursor, pCur ? pCur->nId : 0) << "count " << c.nCount << " at " << c.nAt;
        EXPECT_EQ(c.Left, Ids(*pList));
        if (!c.Left.empty()) {
            EXPECT_EQ(c.Left.front(), pList->First()->nId);
            EXPECT_EQ(c.Left.back(), pList->Last()->nId);
        } else {
            EXPECT_EQ(nullptr, pList->First());
            EXPECT_EQ(nullptr, pList->Last());
        }
        delete pList;
    }
}

TEST(LinkStruct, RemoveWithoutCursorFailsAndClearEmpties)
{
    KLinkStruct<Item> *pList = MakeList(4);
    pList->Reset();
    // Four steps from the first of four nodes run past the end, which leaves no node for
    // RemoveCurrent to take.
    for (int i = 0; i < 4; ++i)
        pList->Next();
    EXPECT_FALSE(pList->RemoveCurrent());
    EXPECT_EQ(4, pList->GetCount());
    pList->Clear();
    EXPECT_EQ(0, pList->GetCount());
    EXPECT_EQ(nullptr, pList->Reset());
    pList->AddItem({9, "again"});
    EXPECT_EQ((std::vector<int>{9}), Ids(*pList));
    delete pList; // the destructor frees the remaining node
    // Deletes a list that still holds five nodes, so the destructor has to free a whole chain.
    delete MakeList(5);
}

} // namespace
