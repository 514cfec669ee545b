// The sort's conversation with the server: probe, snapshot, moves, lost and bad replies.
#include <gtest/gtest.h>

#include <functional>
#include <string>
#include <vector>

#include "inventory_sort_fixture.h"
#include "support/item_maker.h"
#include "support/item_msg_writer.h"
#include "support/net_messages.h"

namespace coretest {
namespace {

using testsupport::Bytes;
using testsupport::HexBytes;
using testsupport::SortReplyFields;

// The expected stop texts are compared character by character with GetInventorySortFailure(); the
// message shown to the player adds "Sap xep dung: " in front. This one ends a sort whose probe got
// no answer for 10 seconds.
const std::string kNoProbe = "May chu chua ho tro ban sap xep moi; can cap nhat GameServer Dev.";
// Used when a move stays unanswered after its last resend. A late reply can still revive the sort.
const std::string kNoReply = "Chua nhan du ket qua sap xep; dung gui lenh moi, dang cho phan hoi tre.";
// Used when a complete snapshot holds item data that cannot be applied.
const std::string kBadSnapshot = "Ban dong bo tui do khong hop le; da khoa thao tac, hay dang nhap lai.";
// Used when StartInventorySort refuses because of the place asked for or the player's current
// state.
const std::string kBusy = "Khong the sap xep trong trang thai hien tai.";
const std::string kNotReady = "Hanh trang dang cho dong bo; chua the tiep tuc sap xep.";

// Adds hand-built replies to the sort fixture. Send() passes them straight to the list, so a test
// can keep the fake server silent and decide exactly what comes back and when.
class InventorySort : public SortFixture {
protected:
    // A reply to the outstanding command, as the server would send it.
    SortReplyFields ReplyTo(int nOp, int nResult = 1) {
        // FillSortReplyGate takes the identifying fields from the command last sent, so the reply
        // passes the list's checks until a test alters a field. Call it only after a command went
        // out.
        SortReplyFields r;
        r.nOperation = static_cast<uint8_t>(nOp);
        r.nResult = static_cast<uint8_t>(nResult);
        testsupport::FillSortReplyGate(&r, State().Command, sizeof(State().Command));
        return r;
    }
    // A result 1 whose states match the list as it is (nothing moved).
    SortReplyFields MatchingMoveResult() {
        // ReplyTo has already filled both ids, and StateOf looks the items up by them. Since the
        // described state equals the list's own, the reply is accepted without a new snapshot.
        SortReplyFields r = ReplyTo(1);
        r.moved = StateOf(r.moved.uId);
        r.target = StateOf(r.target.uId);
        return r;
    }
    // Describes an item as the list holds it now. Id 0, or an id that the list does not have,
    // leaves the other fields at their defaults.
    testsupport::SortStateFields StateOf(uint32_t id) {
        testsupport::SortStateFields s;
        s.uId = id;
        const int n = id ? List().SearchID(id) : 0;
        for (int i = 1; n && i < MAX_PLAYER_ITEM; ++i) {
            const PlayerItem *e = List().GetEntry(i);
            if (List().IsEntryUsed(i) && e->nIdx == n) {
                // An item that cannot stack is reported with a count of 1, whatever its stack
                // field says; the move commands use the same rule for the sword.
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

// An unanswered probe is repeated with the same number at 3, 6 and 9 seconds and given up at
// exactly 10. The second base is 4096 ms before the 32-bit clock wraps, so the times must be
// compared by unsigned difference.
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
        // One millisecond before the limit the sort still waits, and it sends no further probe.
        l_Time = base + 9999;
        EXPECT_EQ(List().PollInventorySort(), 1);
        EXPECT_EQ(m_Server.probes.size(), 4u);
        l_Time = base + 10000;
        EXPECT_EQ(List().PollInventorySort(), -1);
        EXPECT_EQ(State().nWaiting, 0);
        EXPECT_EQ(List().GetInventorySortFailure(), kNoProbe);
        EXPECT_EQ(m_Notes.messages, (std::vector<std::string>{"Sap xep dung: " + kNoProbe}));
        EXPECT_TRUE(m_Server.commands.empty());

        // A new start takes the next probe number, so an answer to the old probe cannot be
        // mistaken for one to this.
        ASSERT_TRUE(List().StartInventorySort(ITEM_PLACE_BAG));
        EXPECT_EQ(m_Server.probes.back(), n + 1);
        // This sort began at base + 10000, so it is 10001 ms old and must stop. That also leaves
        // the state free for the next round of the loop.
        l_Time = base + 20001;
        EXPECT_EQ(List().PollInventorySort(), -1);
    }
}

// Follows three items through the whole exchange. The 30 potions of 7002 join the 50 of 7003, the
// resulting 80 change places with the sword 7001, and the sword then moves from (0, 1) to (1, 0).
TEST_F(InventorySort, WholeSort) {
    ThreeItems();
    ASSERT_TRUE(List().StartInventorySort(ITEM_PLACE_BAG));
    EXPECT_EQ(RunToEnd(), 2) << List().GetInventorySortFailure();
    const Bytes head = HexBytes("F8 01 01 00 03 00 00 00 11 11 11 11 22 22 22 22");
    // Byte 2 is the operation, 2 for a snapshot and 1 for a move, and byte 3 marks a repeat. The
    // token at byte 16 rises by one per command, from 0x64 to 0x67. A move then gives both item
    // ids, both counts and the source and target cells: 5A 1B is 7002, 1E is 30, and 02 00 00 01
    // means from (2, 0) to (0, 1).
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
    // The bag is refreshed once when the snapshot is applied and once when the sort ends.
    EXPECT_EQ(m_Notes.refreshes, (std::vector<std::pair<int, int>>{{5, 0}, {5, 0}}));
    // Each send is traced with its token, its operation and the outcome, where 1 means sent.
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
    // Polling a finished sort has no further effect and keeps returning 2.
    EXPECT_EQ(List().PollInventorySort(), 2);
    EXPECT_TRUE(m_Notes.messages.empty());
}

// Each case changes one thing in an otherwise matching reply to the first move, which has token
// 101. Replies that fail the identity checks are dropped without a trace; a wrong next token or
// result 0 is traced and then ignored; a refusal with a reason stops the sort.
TEST_F(InventorySort, ReplyGate) {
    using Change = std::function<void(SortReplyFields &)>;
    struct Case {
        const char *what;
        Change change;
        size_t nLength;
        // Whether the reply got far enough to be recorded as event 14.
        bool bTraced;
        int nState;        // after the reply
        const char *pFail; // the stop text, or null
    };
    const std::string kLog = "May chu khong the hoan tat sap xep; can kiem tra nhat ky.";
    const std::string kTrade = "Khong sap xep khi giao dich hoac bay ban.";
    const std::string kExchange = "Khong the doi chieu phien/ket qua sap xep; hay dang nhap lai.";
    const Case cases[] = {
        {"version 2", [](SortReplyFields &r) { r.nVersion = 2; }, 324, false, 1, nullptr},
        {"operation 5", [](SortReplyFields &r) { r.nOperation = 5; }, 324, false, 1, nullptr},
        {"result 9", [](SortReplyFields &r) { r.nResult = 9; }, 324, false, 1, nullptr},
        {"length 323", [](SortReplyFields &) {}, 323, false, 1, nullptr},
        {"echo 100", [](SortReplyFields &r) { r.uEcho = 100; }, 324, false, 1, nullptr},
        {"exchange B", [](SortReplyFields &r) { r.uExchangeB = 0x22222223; }, 324, false, 1, nullptr},
        {"place 4", [](SortReplyFields &r) { r.nPlace = 4; }, 324, false, 1, nullptr},
        {"moved id 7003", [](SortReplyFields &r) { r.moved.uId = 7003; }, 324, false, 1, nullptr},
        {"present 2", [](SortReplyFields &r) { r.target.nPresent = 2; }, 324, false, 1, nullptr},
        {"next token 103", [](SortReplyFields &r) { r.uNextToken = 103; }, 324, true, 1, nullptr},
        {"result 0", [](SortReplyFields &r) { r.nResult = 0; }, 324, true, 1, nullptr},
        {"reason 7", [](SortReplyFields &r) { r.nResult = 2, r.nReason = 7; }, 324, true, -1, kLog.c_str()},
        {"reason 3", [](SortReplyFields &r) { r.nResult = 2, r.nReason = 3; }, 324, true, -1, kTrade.c_str()},
        {"result 6", [](SortReplyFields &r) { r.nResult = 6, r.uNextToken = 555; }, 324, true, -1, kExchange.c_str()},
    };
    for (const Case &c : cases) {
        UpToFirstMove();
        // The snapshot replies were traced too, so they are cleared before the single reply under
        // test.
        m_Auto.events.clear();
        SortReplyFields r = MatchingMoveResult();
        c.change(r);
        Bytes b = testsupport::SortReplyMessage(r);
        // Only the "length 323" case really shortens the message; the others keep their full 324
        // bytes.
        b.resize(c.nLength);
        Send(b);
        EXPECT_EQ(m_Auto.Named(14).size(), c.bTraced ? 1u : 0u) << c.what;
        EXPECT_EQ(State().nState, c.nState) << c.what;
        if (c.pFail) {
            EXPECT_EQ(List().GetInventorySortFailure(), std::string(c.pFail)) << c.what;
            EXPECT_EQ(LastMessage(), "Sap xep dung: " + std::string(c.pFail)) << c.what;
        } else {
            // An ignored reply must leave the command outstanding, so that the real answer can
            // still arrive.
            EXPECT_EQ(State().nWaiting, 1) << c.what;
            EXPECT_EQ(m_Server.commands.size(), 2u) << c.what;
        }
        if (c.bTraced) {
            const auto e = m_Auto.Named(14)[0];
            EXPECT_EQ(e.a, 101);
            EXPECT_EQ(e.b, 1);
            // The trace packs result and reason into one number: result 2 with reason 7 gives 207.
            EXPECT_EQ(e.c, r.nResult * 100 + r.nReason);
        }
        // RemoveAll must end the sort as well as empty the list: several cases leave it running,
        // and the next start would be refused.
        List().RemoveAll();
        m_Server.Reset();
    }
}

TEST_F(InventorySort, MoveResults) {
    // Result 4: the same command again, five times, then no more.
    UpToFirstMove();
    // Six replies with result 4 give only five resends, so two commands become seven. The sixth
    // reply leaves the sort waiting.
    for (int i = 0; i < 6; ++i)
        Send(ReplyTo(1, 4));
    ASSERT_EQ(m_Server.commands.size(), 7u);
    for (size_t i = 2; i < 7; ++i) {
        EXPECT_EQ(m_Server.commands[i].size(), 40u);
        // The server did answer, so these resends are not marked as repeats. From byte 4 on they
        // equal the first move, its token 101 included.
        EXPECT_EQ(m_Server.commands[i][3], 0);
        EXPECT_TRUE(
            std::equal(m_Server.commands[i].begin() + 4, m_Server.commands[i].end(), m_Server.commands[1].begin() + 4));
    }
    EXPECT_EQ(State().nWaiting, 1);

    // Result 3, and result 1 with a count the list does not hold: a new snapshot.
    for (bool bCount : {false, true}) {
        List().RemoveAll();
        m_Server.Reset();
        UpToFirstMove();
        SortReplyFields r = MatchingMoveResult();
        if (bCount)
            r.target.uCount = 49; // the list holds 50
        else
            r.nResult = 3;
        Send(r);
        ASSERT_EQ(m_Server.commands.size(), 3u) << bCount;
        EXPECT_EQ(m_Server.commands[2][2], 2) << bCount;
        EXPECT_EQ(testsupport::Le32(m_Server.commands[2].data() + 16), 102u) << bCount;
        EXPECT_EQ(State().nResyncCount, 1) << bCount;
        EXPECT_EQ(State().nState, 1) << bCount;
    }
}

// A move is resent after 15 seconds and then every 3 seconds, five times in all, and the sort
// stops at 30. These resends carry the repeat mark, unlike those that follow a result 4.
TEST_F(InventorySort, LostMoveReply) {
    UpToFirstMove();
    const uint32_t t0 = l_Time;
    std::vector<uint32_t> resent;
    for (uint32_t t = 100; t <= 30000; t += 100) {
        const size_t before = m_Server.commands.size();
        l_Time = t0 + t;
        List().PollInventorySort();
        if (m_Server.commands.size() != before) {
            resent.push_back(t);
            EXPECT_EQ(m_Server.commands.back()[3], 1);
        }
        if (t == 14900) {
            EXPECT_TRUE(resent.empty());
        }
    }
    EXPECT_EQ(resent, (std::vector<uint32_t>{15000, 18000, 21000, 24000, 27000}));
    EXPECT_EQ(State().nState, -1);
    EXPECT_EQ(List().GetInventorySortFailure(), kNoReply);
    // After this stop the list still accepts the missing reply, because the server may have
    // carried out the move.
    EXPECT_EQ(State().nLateReplyAllowed, 1);
    // Seven sends: the snapshot, the move and its five repeats, which are traced with outcome 3.
    const auto sent = m_Auto.Named(13);
    ASSERT_EQ(sent.size(), 7u);
    for (size_t i = 2; i < 7; ++i)
        EXPECT_EQ(sent[i].c, 3);

    l_Time += 500;
    // The late reply puts the sort back to work. Its start time is set anew so that the 60-second
    // limit does not count the time lost, and the next poll plans the move with token 102.
    Send(MatchingMoveResult());
    EXPECT_EQ(State().nState, 1);
    EXPECT_EQ(State().uStartTime, l_Time);
    EXPECT_EQ(State().nLateReplyAllowed, 0);
    EXPECT_EQ(State().nWaiting, 0);
    l_Time += 100;
    List().PollInventorySort();
    ASSERT_EQ(m_Server.commands.size(), 8u);
    EXPECT_EQ(m_Server.commands.back()[2], 1);
    EXPECT_EQ(testsupport::Le32(m_Server.commands.back().data() + 16), 102u);
}

// Each case spoils the framing of the snapshot replies and not the item data. The list throws the
// partial snapshot away, keeps the bag as it was and goes on waiting, so the ordinary 15-second
// resend asks for the snapshot again.
TEST_F(InventorySort, BrokenSnapshotsAreAbandoned) {
    using Change = std::function<void(SortReplyFields &)>;
    struct Case {
        const char *what;
        Change change;
    } cases[] = {
        {"payload 153",
         [](SortReplyFields &r) {
             if (r.nOperation == 3 && r.uIndex == 1)
                 r.nPayloadLength = 153;
         }},
        {"indexes 0, 2",
         [](SortReplyFields &r) {
             if (r.nOperation == 3 && r.uIndex == 1)
                 r.uIndex = 2;
         }},
        {"checksum + 1", [](SortReplyFields &r) { r.uChecksum += 1; }},
        {"end count",
         [](SortReplyFields &r) {
             if (r.nOperation == 4)
                 r.uIndex += 1;
         }},
        {"total 447", [](SortReplyFields &r) { r.uTotal = 447; }},
        {"columns 6", [](SortReplyFields &r) { r.nColumns = 6; }},
        {"snapshot id 0", [](SortReplyFields &r) { r.uSnapshotId = 0; }},
    };
    for (const Case &c : cases) {
        ThreeItems();
        m_Server.SyncListNow();
        const auto bag = Bag();
        ASSERT_TRUE(List().StartInventorySort(ITEM_PLACE_BAG));
        m_Server.mutate = [&c](SortReplyFields &r) {
            // Operations 2 and above are the snapshot replies: 3 carries one item and 4 closes the
            // series.
            if (r.nOperation >= 2)
                c.change(r);
        };
        Step();
        // This step delivered the probe answer and sent the snapshot request, so the resend time
        // counts from here.
        const uint32_t tSent = l_Time;
        Step();
        EXPECT_EQ(State().nState, 1) << c.what;
        EXPECT_EQ(State().nWaiting, 1) << c.what;
        EXPECT_EQ(State().nSnapshotInProgress, 0) << c.what;
        EXPECT_TRUE(m_Notes.refreshes.empty()) << c.what;
        EXPECT_EQ(Bag(), bag) << c.what;
        EXPECT_EQ(m_Server.commands.size(), 1u) << c.what;
        m_Server.bSilent = true;
        // The request is still not repeated 100 ms before the limit.
        l_Time = tSent + 14900;
        List().PollInventorySort();
        EXPECT_EQ(m_Server.commands.size(), 1u) << c.what;
        l_Time = tSent + 15000;
        List().PollInventorySort();
        ASSERT_EQ(m_Server.commands.size(), 2u) << c.what;
        EXPECT_EQ(m_Server.commands[1][2], 2) << c.what;
        EXPECT_EQ(m_Server.commands[1][3], 1) << c.what;
        List().RemoveAll();
        m_Server.Reset();
        // Assigning a fresh value empties the recorder in place. Its address stays the same, so
        // the callback registered in SetUp remains valid.
        m_Notes = {};
    }
}

// Here the framing is right and one item's data is wrong. Unlike a broken transfer this is not
// asked for again: nothing is applied, the list is marked incomplete and the sort stops. An item
// checked late, such as the third, must not leave the earlier ones half applied.
TEST_F(InventorySort, BadPayloadsFailTheApply) {
    using Change = std::function<void(size_t, Bytes &)>;
    struct Case {
        const char *what;
        Change change;
    } cases[] = {
        {"byte 0 = 110",
         [](size_t i, Bytes &b) {
             if (i == 0)
                 b[0] = 110;
         }},
        {"mode 0",
         [](size_t i, Bytes &b) {
             if (i == 1)
                 b[1] = 0;
         }},
        {"place 4",
         [](size_t i, Bytes &b) {
             if (i == 2)
                 b[21] = 4;
         }},
        {"cell (5, 0)",
         [](size_t i, Bytes &b) {
             // Columns run from 0 to 4, so 5 is the first one outside the room.
             if (i == 0)
                 b[22] = 5, b[23] = 0;
         }},
        {"stack 0",
         [](size_t i, Bytes &b) {
             if (i == 1)
                 b[102] = 0;
         }},
        {"id twice",
         [](size_t i, Bytes &b) {
             // The third item is 7003, or 0x1B5B. Changing its low byte to 0x59 gives 0x1B59,
             // which is 7001, the id of the first item.
             if (i == 2)
                 b[5] = 0x59;
         }},
        {"id 0",
         [](size_t i, Bytes &b) {
             if (i == 2)
                 b[5] = b[6] = 0;
         }},
    };
    for (const Case &c : cases) {
        ThreeItems();
        m_Server.SyncListNow();
        const auto bag = Bag();
        m_Server.mutatePayload = c.change;
        ASSERT_TRUE(List().StartInventorySort(ITEM_PLACE_BAG));
        Step();
        Step();
        EXPECT_EQ(Bag(), bag) << c.what;
        EXPECT_EQ(m_Auto.nMarkedIncomplete, 1) << c.what;
        EXPECT_EQ(State().nState, -1) << c.what;
        EXPECT_EQ(State().nWaiting, 0) << c.what;
        EXPECT_EQ(List().GetInventorySortFailure(), kBadSnapshot) << c.what;
        EXPECT_EQ(m_Notes.messages, (std::vector<std::string>{"Sap xep dung: " + kBadSnapshot})) << c.what;
        List().RemoveAll();
        m_Server.Reset();
        m_Notes = {};
        m_Auto.nMarkedIncomplete = 0;
    }
}

TEST_F(InventorySort, RoomSizes) {
    // 37 open rows: the room cannot be read, so the apply fails too.
    Me().SetEquipExpand(31);
    ThreeItems();
    m_Server.nRows = 37;
    ASSERT_TRUE(List().StartInventorySort(ITEM_PLACE_BAG));
    EXPECT_EQ(State().nRows, 37);
    Step();
    Step();
    // Two stops are reported in turn, and the later text replaces the first as the kept failure.
    EXPECT_EQ(m_Notes.messages, (std::vector<std::string>{"Sap xep dung: Du lieu tui do chua san sang.",
                                                          "Sap xep dung: " + kBadSnapshot}));
    EXPECT_EQ(State().nState, -1);
    List().RemoveAll();
    m_Server.Reset();
    m_Notes = {};
    Me().SetEquipExpand(0);

    // The box with two pages has 18 rows, and the snapshot must say so.
    Me().SetExpandBox(2);
    for (int nRows : {6, 18}) {
        m_Server.nPlace = ITEM_PLACE_BOX;
        m_Server.nRows = nRows;
        // (4, 17) is the last cell of an 18-row box, so it is valid only when both pages are
        // counted.
        m_Server.room = {Potion(7101, 4, 17, 5)};
        ASSERT_TRUE(List().StartInventorySort(ITEM_PLACE_BOX));
        EXPECT_EQ(State().nRows, 18);
        // A row count that differs from the list's own is handled like broken framing: nothing is
        // applied and the request stays outstanding.
        if (nRows == 6) {
            Step();
            Step();
            EXPECT_TRUE(m_Notes.refreshes.empty());
            EXPECT_EQ(State().nWaiting, 1);
        } else {
            EXPECT_EQ(RunToEnd(), 2) << List().GetInventorySortFailure();
            EXPECT_EQ(m_Notes.refreshes, (std::vector<std::pair<int, int>>{{11, 0}})); // no bag refresh at the end
            EXPECT_EQ(m_Server.room[0].x, 0);
            EXPECT_EQ(m_Server.room[0].y, 0);
        }
        List().RemoveAll();
        m_Server.Reset();
        m_Notes = {};
    }
    Me().SetExpandBox(0);

    // An empty bag: the apply succeeds and there is nothing to move.
    ASSERT_TRUE(List().StartInventorySort(ITEM_PLACE_BAG));
    EXPECT_EQ(RunToEnd(), 2);
    // Only the snapshot request goes out, yet both bag refreshes still happen, one for the apply
    // and one for the end.
    EXPECT_EQ(m_Server.commands.size(), 1u);
    EXPECT_EQ(m_Notes.refreshes, (std::vector<std::pair<int, int>>{{5, 0}, {5, 0}}));
}

TEST_F(InventorySort, RepeatsAndResyncsStop) {
    // The room stays as it is and every move is answered "room changed": the same layout is
    // planned a fourth time.
    ThreeItems();
    m_Server.nMoveResult = 3;
    ASSERT_TRUE(List().StartInventorySort(ITEM_PLACE_BAG));
    EXPECT_EQ(RunToEnd(), -1);
    EXPECT_EQ(List().GetInventorySortFailure(),
              std::string("Bo cuc tui do lap lai, khong tien trien; can kiem tra cau hinh vat pham."));
    // The history keeps the three layouts already planned; the fourth attempt is recognised by it
    // and not added.
    EXPECT_EQ(State().LayoutHistory.size(), 3u);
    m_Server.Reset();

    // The room changes before every snapshot: the fourth "room changed" stops.
    ThreeItems();
    m_Server.nMoveResult = 3;
    int nShift = 0;
    // Moves every item to a new cell before each snapshot, so that the repeated-layout check does
    // not fire first. With nShift at 1 the three items land on 1, 8 and 15, which are (1, 0), (3,
    // 1) and (0, 3).
    m_Server.shuffle = [&nShift](std::vector<testsupport::ServerItem> &room) {
        ++nShift;
        for (size_t i = 0; i < room.size(); ++i) {
            const int c = static_cast<int>(i) * 7 + nShift;
            room[i].x = c % 5;
            room[i].y = (c / 5) % 6;
        }
    };
    ASSERT_TRUE(List().StartInventorySort(ITEM_PLACE_BAG));
    EXPECT_EQ(RunToEnd(), -1);
    EXPECT_EQ(List().GetInventorySortFailure(), std::string("Tui do van thay doi sau 3 lan dong bo; da dung thu lai."));
    // Four snapshots were taken: the first one and three resyncs.
    EXPECT_EQ(nShift, 4);
}

// At most 3576 commands may be sent. A count of 3575 still lets one move out and ends at the cap;
// a count of 3576 stops the sort before anything is sent.
TEST_F(InventorySort, CommandCap) {
    for (int nCount : {3575, 3576}) {
        ThreeItems();
        ASSERT_TRUE(List().StartInventorySort(ITEM_PLACE_BAG));
        Step();
        // Set only now, because the snapshot request has already been counted and the next step
        // plans the first move.
        State().nCommandCount = nCount;
        Step();
        if (nCount == 3575) {
            ASSERT_EQ(m_Server.commands.size(), 2u);
            EXPECT_EQ(m_Server.commands[1][2], 1);
            EXPECT_EQ(State().nCommandCount, 3576);
            EXPECT_EQ(State().nState, 1);
        } else {
            EXPECT_EQ(m_Server.commands.size(), 1u);
            EXPECT_EQ(State().nState, -1);
            EXPECT_EQ(List().GetInventorySortFailure(), std::string("Sap xep khong tien trien; da dung gui lenh moi."));
        }
        List().RemoveAll();
        m_Server.Reset();
    }
}

TEST_F(InventorySort, SixtySeconds) {
    ThreeItems();
    ASSERT_TRUE(List().StartInventorySort(ITEM_PLACE_BAG));
    Step();
    // Delivering without polling separates applying the snapshot from planning, so the next poll
    // meets the time limit with no command outstanding.
    m_Server.Deliver(); // the snapshot is applied; nothing is planned yet
    EXPECT_EQ(State().nWaiting, 0);
    l_Time = State().uStartTime + 60000;
    EXPECT_EQ(List().PollInventorySort(), -1);
    EXPECT_EQ(List().GetInventorySortFailure(),
              std::string("Sap xep khong hoan tat trong 60 giay; da dung de kiem tra."));
    List().RemoveAll();
    m_Server.Reset();

    // While the items are locked the sort waits, and the limit counts from the last wait.
    ThreeItems();
    ASSERT_TRUE(List().StartInventorySort(ITEM_PLACE_BAG));
    Step();
    // The lock comes after the snapshot request went out, so the reply still arrives but no move
    // may be planned from it.
    Me().m_nLockState = 1;
    const uint32_t t0 = l_Time;
    while (l_Time - t0 < 50000)
        EXPECT_EQ(Step(), 1);
    EXPECT_EQ(m_Server.commands.size(), 1u);
    Me().m_nLockState = 0;
    while (l_Time - t0 < 61000 && Step() == 1) {
    }
    EXPECT_EQ(State().nState, 2) << List().GetInventorySortFailure();
    // The snapshot and the three moves: the long wait caused no extra command.
    EXPECT_EQ(m_Server.commands.size(), 4u);
}

// A send with outcome 0 or 2 did not go through, so no reply is awaited. The same command is tried
// again after one second, unchanged and without the repeat mark, since the server never had it.
TEST_F(InventorySort, FailedSendsRetryAfterASecond) {
    for (int nOutcome : {0, 2}) {
        ThreeItems();
        // The outcomes are used in order: the snapshot goes out, the first move fails and its
        // retry succeeds.
        m_Server.outcomes = {1, nOutcome, 1};
        ASSERT_TRUE(List().StartInventorySort(ITEM_PLACE_BAG));
        Step();
        Step();
        ASSERT_EQ(m_Server.commands.size(), 2u);
        EXPECT_EQ(State().nWaiting, 0) << nOutcome;
        EXPECT_EQ(State().nSendFailed, 1) << nOutcome;
        const uint32_t t1 = l_Time;
        m_Server.bSilent = true;
        l_Time = t1 + 999;
        List().PollInventorySort();
        EXPECT_EQ(m_Server.commands.size(), 2u);
        l_Time = t1 + 1000;
        List().PollInventorySort();
        ASSERT_EQ(m_Server.commands.size(), 3u);
        EXPECT_EQ(m_Server.commands[2], m_Server.commands[1]);
        EXPECT_EQ(m_Server.commands[2][3], 0);
        EXPECT_EQ(State().nWaiting, 1);
        EXPECT_EQ(State().nSendFailed, 0);
        // The time for the reply counts from the send that worked, so the failed attempt does not
        // shorten the wait.
        EXPECT_EQ(State().uCommandTime, t1 + 1000);
        const auto sent = m_Auto.Named(13);
        ASSERT_EQ(sent.size(), 3u);
        EXPECT_EQ(sent[1].c, nOutcome);
        EXPECT_EQ(sent[2].c, 1);
        List().RemoveAll();
        m_Server.Reset();
        m_Auto.events.clear();
    }
    // No connection at all: the same path, bounded by the 60 s limit.
    ThreeItems();
    m_Server.outcomes = {1};
    for (int i = 0; i < 100; ++i)
        m_Server.outcomes.push_back(0);
    ASSERT_TRUE(List().StartInventorySort(ITEM_PLACE_BAG));
    while (Step() == 1) {
    }
    EXPECT_EQ(List().GetInventorySortFailure(),
              std::string("Sap xep khong hoan tat trong 60 giay; da dung de kiem tra."));
    // The bound is the snapshot, the first try of the move and one retry per second for 60
    // seconds: 1 + 1 + 60 = 62. More would mean that the retries are not held back.
    EXPECT_LE(m_Server.commands.size(), 62u);
}

// A start can be refused in two ways. A running sort or a locked operation gives the "Sap xep:"
// text and leaves the state as it was; the other refusals count as a stop and set the state to -1.
TEST_F(InventorySort, StartChecks) {
    // A sort that runs is left alone.
    m_Server.bSilent = true;
    ASSERT_TRUE(List().StartInventorySort(ITEM_PLACE_BAG));
    const uint32_t uProbe = State().uProbeNumber;
    EXPECT_FALSE(List().StartInventorySort(ITEM_PLACE_BAG));
    EXPECT_EQ(List().GetInventorySortFailure(), std::string("Giao dich truoc chua hoan tat."));
    EXPECT_EQ(LastMessage(), "Sap xep: Giao dich truoc chua hoan tat.");
    EXPECT_EQ(State().nState, 1);
    EXPECT_EQ(State().uProbeNumber, uProbe);
    EXPECT_EQ(m_Server.probes.size(), 1u);
    List().ResetInventorySort();

    // The operation lock of a waiting sale.
    List().LockOperation();
    EXPECT_FALSE(List().StartInventorySort(ITEM_PLACE_BAG));
    EXPECT_EQ(LastMessage(), "Sap xep: Giao dich truoc chua hoan tat.");
    EXPECT_EQ(State().nState, 0);
    List().UnlockOperation();

    m_Auto.bReady = 0;
    EXPECT_FALSE(List().StartInventorySort(ITEM_PLACE_BAG));
    EXPECT_EQ(List().GetInventorySortFailure(), kNotReady);
    EXPECT_EQ(LastMessage(), "Sap xep dung: " + kNotReady);
    m_Auto.bReady = 1;

    struct Case {
        const char *what;
        // set brings about the refusal and clear undoes it.
        std::function<void()> set, clear;
        int nPlace;
    };
    // Declared outside the table because both functions of the "in hand" case need the same item
    // index.
    int nHand = 0;
    const Case cases[] = {
        {"place 5", [] {}, [] {}, 5},
        {"in hand",
         [&] {
             nHand = testsupport::MakePoolItem(testsupport::Potion());
             List().Add(nHand, 1, 0, 0);
         },
         [&] { List().Remove(nHand); }, 3},
        {"lock state", [] { Me().m_nLockState = 1; }, [] { Me().m_nLockState = 0; }, 3},
        {"trading", [] { Me().m_cMenuState.SetState(3); }, [] { Me().m_cMenuState.SetState(0); }, 4},
        {"enchase", [] { Me().SetEnchaseMode(1); }, [] { Me().SetEnchaseMode(0); }, 3},
        {"switch", [] { Me().m_bSwitchGameServer = 1; }, [] { Me().m_bSwitchGameServer = 0; }, 4},
    };
    for (const Case &c : cases) {
        c.set();
        EXPECT_FALSE(List().StartInventorySort(c.nPlace)) << c.what;
        EXPECT_EQ(List().GetInventorySortFailure(), kBusy) << c.what;
        EXPECT_EQ(LastMessage(), "Sap xep dung: " + kBusy) << c.what;
        EXPECT_EQ(State().nState, -1) << c.what;
        c.clear();
        // The start succeeds once the cause is gone, which shows that the cause alone blocked it.
        // Place 5 has nothing to undo, so the bag is tried in its stead.
        EXPECT_TRUE(List().StartInventorySort(c.nPlace == 5 ? 3 : c.nPlace)) << c.what;
        List().ResetInventorySort();
    }
    // One probe from the first sort and one from each of the six successful starts; the refused
    // starts sent none.
    EXPECT_EQ(m_Server.probes.size(), 1u + 6u);

    // The list of the other player element is never sorted.
    Player[0].m_ItemList.Init(0);
    EXPECT_FALSE(Player[0].m_ItemList.StartInventorySort(ITEM_PLACE_BAG));
}

// The acknowledgement releases both the waiting move and the operation lock. While a sort is
// active and no move waits, it must not lift a lock that it does not belong to.
TEST_F(InventorySort, Acknowledgement) {
    List().LockOperation();
    List().SetMoveWaiting();
    List().OnInventorySortAck();
    EXPECT_FALSE(List().IsMoveWaiting());
    EXPECT_FALSE(List().IsOperationLocked());

    m_Server.bSilent = true;
    ASSERT_TRUE(List().StartInventorySort(ITEM_PLACE_BAG));
    // Sets up by hand a finished sort with no command outstanding. The sort still counts as active
    // until it is reset.
    State().nWaiting = 0;
    State().nState = 2;
    List().LockOperation();
    ASSERT_TRUE(List().IsOperationLocked());
    List().OnInventorySortAck(); // a sort is active and no move waits: ignored
    EXPECT_TRUE(List().IsOperationLocked());
    EXPECT_EQ(State().nState, 2);

    List().ResetInventorySort();
    List().OnInventorySortAck();
    EXPECT_FALSE(List().IsOperationLocked());
}

// The recovery sort may start once 15 seconds have passed since the recorded time, and only in
// mode 1. It starts despite the operation lock, which refuses an ordinary start, so it has to lift
// the lock first.
TEST_F(InventorySort, SaleRecovery) {
    KPlayerAI &ai = Me().m_cAI;
    m_Server.bSilent = true;
    ai.m_nSaleRecoveryPending = 1;
    ai.m_nSaleRecoveryMode = 1;
    ai.m_uSaleRecoveryTime = 1000;
    l_Time = 1000 + 14999;
    EXPECT_FALSE(List().StartAutoSaleRecoverySort());
    EXPECT_TRUE(m_Server.probes.empty());
    l_Time = 1000 + 15000;
    List().LockOperation();
    EXPECT_TRUE(List().StartAutoSaleRecoverySort());
    EXPECT_EQ(State().nPlace, ITEM_PLACE_BAG);
    EXPECT_EQ(State().nState, 1);
    EXPECT_EQ(m_Server.probes.size(), 1u);
    EXPECT_FALSE(List().StartAutoSaleRecoverySort()); // a sort runs
    List().ResetInventorySort();

    ai.m_nSaleRecoveryMode = 2;
    EXPECT_FALSE(List().StartAutoSaleRecoverySort());
    ai.m_nSaleRecoveryMode = 1;

    // A failing start puts the lock back.
    Me().m_btEquipExpand = 0;
    m_Auto.bReady = 1;
    List().LockOperation();
    State().nMoveWaiting = 0;
    // Enchase mode makes the start fail after the lock was lifted. The lock must be back
    // afterwards, or the interrupted sale would lose its protection.
    Me().SetEnchaseMode(1);
    EXPECT_FALSE(List().StartAutoSaleRecoverySort());
    EXPECT_TRUE(List().IsOperationLocked());
    Me().SetEnchaseMode(0);

    KItemList &other = Player[0].m_ItemList;
    other.Init(0);
    // The recovery settings are copied so that this player element differs from the client's in
    // nothing the check needs except its index.
    Player[0].m_cAI = ai;
    other.LockOperation();
    EXPECT_FALSE(other.StartAutoSaleRecoverySort());
    EXPECT_TRUE(other.IsOperationLocked());
    EXPECT_EQ(m_Server.probes.size(), 1u);
}

// The formatter has no precision: the shown text is cut to 160 bytes, the kept one to 191.
TEST_F(InventorySort, LongFailureTexts) {
    // 250 letters and four format characters, longer than either limit, so both cuts fall within
    // the letters.
    std::string text;
    for (int i = 0; i < 250; ++i)
        text += static_cast<char>('a' + i % 26);
    text += "%s%d";
    EXPECT_FALSE(List().FailInventorySort(text.c_str()));
    EXPECT_EQ(State().nState, -1);
    EXPECT_EQ(List().GetInventorySortFailure(), text.substr(0, 191));
    EXPECT_EQ(LastMessage(), "Sap xep dung: " + text.substr(0, 160));
    // Format characters in the text must appear as they are; read as a format, they would ask for
    // arguments that nobody passes.
    const std::string withFormat = "100% %s %d";
    List().FailInventorySort(withFormat.c_str());
    EXPECT_EQ(LastMessage(), "Sap xep dung: " + withFormat);
}

// Lost replies are covered by the resends: the probe again after 3 s, a move after 15 s.
TEST_F(InventorySort, DroppedRepliesAreRecovered) {
    ThreeItems();
    m_Server.nDrop = 1; // the probe answer
    ASSERT_TRUE(List().StartInventorySort(ITEM_PLACE_BAG));
    Step();
    EXPECT_TRUE(m_Server.commands.empty());
    // Runs until the 3-second resend of the probe has gone out.
    while (m_Server.probes.size() < 2 && Step() == 1) {
    }
    EXPECT_EQ(m_Server.probes.size(), 2u);
    Step();
    Step();
    ASSERT_EQ(m_Server.commands.size(), 2u); // the snapshot and the first move
    m_Server.nDrop = 1;                      // the move's result
    EXPECT_EQ(RunToEnd(), 2) << List().GetInventorySortFailure();
    ASSERT_GE(m_Server.commands.size(), 3u);
    EXPECT_EQ(m_Server.commands[2][3], 1); // resent as a repeat
    // The repeat carries the original token, so the server can tell it from a new move.
    EXPECT_EQ(testsupport::Le32(m_Server.commands[2].data() + 16), 101u);
}

} // namespace
} // namespace coretest
