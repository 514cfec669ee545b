// The sort's conversation with the server: probe, snapshot, moves, lost and bad replies.
#include <gtest/gtest.h>

#include <functional>
#include <string>
#include <vector>

#include "inventory_sort_fixture.h"
#include "support/item_msg_writer.h"
#include "support/net_messages.h"

namespace coretest {
namespace {

using testsupport::Bytes;
using testsupport::HexBytes;
using testsupport::SortReplyFields;

const std::string kNoProbe = "May chu chua ho tro ban sap xep moi; can cap nhat GameServer Dev.";
const std::string kNoReply = "Chua nhan du ket qua sap xep; dung gui lenh moi, dang cho phan hoi tre.";
const std::string kBadSnapshot = "Ban dong bo tui do khong hop le; da khoa thao tac, hay dang nhap lai.";
const std::string kBusy = "Khong the sap xep trong trang thai hien tai.";
const std::string kNotReady = "Hanh trang dang cho dong bo; chua the tiep tuc sap xep.";

class InventorySort : public SortFixture {
protected:
    // A reply to the outstanding command, as the server would send it.
    SortReplyFields ReplyTo(int nOp, int nResult = 1) {
        SortReplyFields r;
        r.nOperation = static_cast<uint8_t>(nOp);
        r.nResult = static_cast<uint8_t>(nResult);
        testsupport::FillSortReplyGate(&r, State().Command, sizeof(State().Command));
        return r;
    }
    // A result 1 whose states match the list as it is (nothing moved).
    SortReplyFields MatchingMoveResult() {
        SortReplyFields r = ReplyTo(1);
        r.moved = StateOf(r.moved.uId);
        r.target = StateOf(r.target.uId);
        return r;
    }
    testsupport::SortStateFields StateOf(uint32_t id) {
        testsupport::SortStateFields s;
        s.uId = id;
        const int n = id ? List().SearchID(id) : 0;
        for (int i = 1; n && i < MAX_PLAYER_ITEM; ++i) {
            const PlayerItem *e = List().GetEntry(i);
            if (List().IsEntryUsed(i) && e->nIdx == n) {
                s.uCount = static_cast<uint32_t>(Item[n].m_nMaxStack >= 2 ? Item[n].m_nStackNum : 1);
                s.nPlace = static_cast<uint8_t>(e->nPlace);
                s.nX = static_cast<uint8_t>(e->nX);
                s.nY = static_cast<uint8_t>(e->nY);
                s.nPresent = 1;
            }
        }
        return s;
    }
    void Send(const Bytes &b) { List().OnModernInventorySortReply(b.data(), b.size()); }
    void Send(const SortReplyFields &r) { Send(testsupport::SortReplyMessage(r)); }
};

TEST_F(InventorySort, ProbeTimeline) {
    for (uint32_t base : {0u, 0xFFFFF000u}) {
        m_Server.bSilent = true;
        m_Server.probes.clear();
        m_Notes.messages.clear();
        l_Time = base;
        ASSERT_TRUE(List().StartInventorySort(ITEM_PLACE_BAG));
        ASSERT_EQ(m_Server.probes.size(), 1u);
        const int n = m_Server.probes[0];
        EXPECT_NE(n, 0);
        std::vector<uint32_t> at;
        for (uint32_t t = 100; t <= 9900; t += 100) {
            const size_t before = m_Server.probes.size();
            l_Time = base + t;
            EXPECT_EQ(List().PollInventorySort(), 1);
            if (m_Server.probes.size() != before)
                at.push_back(t);
        }
        EXPECT_EQ(at, (std::vector<uint32_t>{3000, 6000, 9000})) << base;
        EXPECT_EQ(m_Server.probes, (std::vector<int>{n, n, n, n}));
        l_Time = base + 9999;
        EXPECT_EQ(List().PollInventorySort(), 1);
        EXPECT_EQ(m_Server.probes.size(), 4u);
        l_Time = base + 10000;
        EXPECT_EQ(List().PollInventorySort(), -1);
        EXPECT_EQ(State().nWaiting, 0);
        EXPECT_EQ(List().GetInventorySortFailure(), kNoProbe);
        EXPECT_EQ(m_Notes.messages, (std::vector<std::string>{"Sap xep dung: " + kNoProbe}));
        EXPECT_TRUE(m_Server.commands.empty());

        ASSERT_TRUE(List().StartInventorySort(ITEM_PLACE_BAG));
        EXPECT_EQ(m_Server.probes.back(), n + 1);
        l_Time = base + 20001;
        EXPECT_EQ(List().PollInventorySort(), -1);
    }
}

TEST_F(InventorySort, WholeSort) {
    ThreeItems();
    ASSERT_TRUE(List().StartInventorySort(ITEM_PLACE_BAG));
    EXPECT_EQ(RunToEnd(), 2) << List().GetInventorySortFailure();
    const Bytes head = HexBytes("F8 01 01 00 03 00 00 00 11 11 11 11 22 22 22 22");
    const std::vector<Bytes> want = {
        HexBytes("F8 01 02 00 03 00 00 00 11 11 11 11 22 22 22 22 64 00 00 00"
                 "00 00 00 00 00 00 00 00 00 00 00 00 00 00 00 00 00 00 00 00"),
        HexBytes("F8 01 01 00 03 00 00 00 11 11 11 11 22 22 22 22 65 00 00 00 5A 1B 00 00 5B 1B 00 00"
                 "1E 00 00 00 32 00 00 00 02 00 00 01"),
        testsupport::Concat(
            {head, HexBytes("66 00 00 00 5B 1B 00 00 59 1B 00 00 50 00 00 00 01 00 00 00 00 01 00 00")}),
        testsupport::Concat(
            {head, HexBytes("67 00 00 00 59 1B 00 00 00 00 00 00 01 00 00 00 00 00 00 00 00 01 01 00")}),
    };
    EXPECT_EQ(m_Server.commands, want);
    EXPECT_EQ(m_Server.probes.size(), 1u);
    EXPECT_EQ(m_Notes.refreshes, (std::vector<std::pair<int, int>>{{5, 0}, {5, 0}}));
    const auto sent = m_Auto.Named(13);
    ASSERT_EQ(sent.size(), 4u);
    for (size_t i = 0; i < sent.size(); ++i) {
        EXPECT_EQ(sent[i].a, static_cast<int>(100 + i));
        EXPECT_EQ(sent[i].b, i == 0 ? 2 : 1);
        EXPECT_EQ(sent[i].c, 1);
    }
    EXPECT_EQ(m_Auto.Named(14).size(), 8u); // five snapshot replies and three move results
    EXPECT_EQ(Bag().size(), 2u);
    EXPECT_EQ(List().SearchID(7002), 0);
    EXPECT_EQ(Item[List().SearchID(7003)].m_nStackNum, 80);
    EXPECT_EQ(List().PollInventorySort(), 2);
    EXPECT_TRUE(m_Notes.messages.empty());
}

} // namespace
} // namespace coretest
