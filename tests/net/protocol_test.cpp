/*
 * Pins down the message protocol: the size table, the set of ids with handlers, the walk that cuts
 * a payload into messages, and the rule that releases a pending item operation. Sizes have to be
 * set up by g_InitProtocol before a payload is walked, because the walk looks up each id there to
 * find where the next message starts. Recording sinks and handler recorders keep what was cut
 * apart from what was handled, since an id may have a size but no handler. The last tests follow
 * the lock flags that handled messages release.
 */
#include <gtest/gtest.h>

#include <cstring>
#include <iterator>
#include <string>

#include "dispatch_helpers.h"
#include "net/protocol_size.h"

using namespace nettest;
using testsupport::Bytes;
using testsupport::Concat;
using testsupport::FixedMessage;
using testsupport::HexBytes;

namespace {

Bytes Filler(size_t n, uint8_t v = 0x11) {
    return Bytes(n, v);
}

} // namespace

// The whole message list: id, size (-1 variable) and whether a handler takes it. Every id of
// 65..253 not listed is no message of this protocol (size 0, no handler).
struct KListedMessage {
    int id;
    int size;
    bool handled;
};
// A size includes the id byte, so id 67 with size 1 is nothing but its id. Nine rows have a size
// but no handler; the walk uses the size to step over them.
constexpr KListedMessage kListedMessages[] = {
    {65, -1, false},  {66, -1, false},   {67, 1, true},     {68, 83, true},   {69, -1, true},   {70, 18, true},
    {71, -1, false},  {72, -1, false},   {73, 98, true},    {74, 100, true},  {75, 127, true},  {76, -1, true},
    {77, 87, true},   {78, 17, true},    {79, -1, true},    {80, 6, true},    {81, 6, true},    {82, 6, true},
    {83, 14, true},   {84, 5, true},     {85, 13, true},    {86, 13, true},   {87, 13, true},   {88, 18, true},
    {89, 5, true},    {90, 17, true},    {91, 13, true},    {92, 21, true},   {93, 9, true},    {94, 37, true},
    {95, 293, true},  {96, 1, true},     {97, 5, true},     {98, 2, true},    {99, 3, true},    {100, 5, true},
    {101, 38, true},  {102, 5, true},    {103, 13, true},   {104, 8, true},   {105, 1, true},   {106, 34, true},
    {107, 14, true},  {108, 26, true},   {109, 154, true},  {110, 5, true},   {111, 13, true},  {112, 7, true},
    {113, -1, true},  {114, 265, true},  {115, 10, true},   {116, 6, true},   {117, 5, true},   {118, 2, true},
    {119, -1, true},  {120, 6, true},    {121, 9, true},    {122, 9, true},   {123, 17, true},  {124, 25, true},
    {125, 5, true},   {126, 21, true},   {127, -1, true},   {128, -1, true},  {129, 6, true},   {130, 6, true},
    {131, 5, true},   {132, 13, true},   {133, 33, true},   {134, 9, true},   {135, 39, false}, {136, 7, true},
    {137, 2, true},   {138, 2, true},    {139, -1, true},   {140, -1, true},  {141, 5, true},   {142, 6, true},
    {143, 109, true}, {144, 2101, true}, {145, 745, true},  {146, -1, true},  {147, 39, true},  {148, 5, true},
    {149, 9, true},   {150, 9, true},    {151, 7, true},    {152, 6, true},   {153, 1, true},   {154, 141, true},
    {155, 6, true},   {156, 149, true},  {157, 5, true},    {158, 7, true},   {159, 89, true},  {160, 277, true},
    {161, 53, true},  {162, 385, true},  {163, 5, true},    {164, -1, false}, {240, -1, true},  {241, 78, true},
    {242, 61, false}, {243, 721, false}, {244, 721, false}, {248, 324, true}, {249, 40, true},  {250, -1, true},
    {251, -1, true},  {252, -1, true},   {253, -1, true},
};

TEST(ProtocolSize, EveryIdOfTheMessageList) {
    g_InitProtocol();
    // Guards the list itself, so that a row lost or added by mistake does not go unnoticed.
    ASSERT_EQ(std::size(kListedMessages), 111u);
    int nHandled = 0;
    for (int id = 0; id < 256; ++id) {
        const KListedMessage *pRow = nullptr;
        for (const KListedMessage &r : kListedMessages)
            if (r.id == id)
                pRow = &r;
        const bool bInRange = id >= 65 && id <= 253;
        // Ids outside 65..253 also give -1, the same value as a variable message, so the size
        // alone cannot tell the two apart. Id 30 gives -1, id 200 gives 0 and id 121 gives 9.
        const int nSize = !bInRange ? -1 : pRow ? pRow->size : 0;
        EXPECT_EQ(g_GetProtocolSize(static_cast<uint8_t>(id)), nSize) << "id " << id;
        EXPECT_EQ(g_ProtocolProcess.HasHandler(static_cast<uint8_t>(id)), pRow && pRow->handled) << "id " << id;
        nHandled += pRow && pRow->handled;
    }
    EXPECT_EQ(nHandled, 102);
    // The table is indexed by id - 65, so 253 is found at 188.
    EXPECT_EQ(g_GetProtocolSize(65), g_nProtocolSize[0]);
    EXPECT_EQ(g_GetProtocolSize(253), g_nProtocolSize[188]);
}

TEST(ProtocolSize, ExtensionIdsComeOnlyFromStartUp) {
    ProtocolSizeScope scope;
    scope.ClearExtensions();
    for (int id = 240; id <= 253; ++id)
        EXPECT_EQ(g_GetProtocolSize(static_cast<uint8_t>(id)), 0) << id;
    g_InitProtocol();
    // Ids 245, 246 and 247 stay 0 even after start-up; the others from 240 to 253 get a size.
    for (int id = 240; id <= 253; ++id)
        EXPECT_EQ(g_GetProtocolSize(static_cast<uint8_t>(id)) != 0, id <= 244 || id >= 248) << id;
    // A second start-up changes nothing.
    int32_t before[256];
    // Compares 256 table entries byte for byte, so a second start-up that appended or shifted
    // something would show.
    std::memcpy(before, g_nProtocolSize, sizeof(before));
    g_InitProtocol();
    EXPECT_EQ(std::memcmp(before, g_nProtocolSize, sizeof(before)), 0);
}

TEST(ProtocolProcess, HandlerSlots) {
    int filled = 0;
    for (int id = 0; id < 256; ++id) {
        bool has = g_ProtocolProcess.HasHandler(static_cast<uint8_t>(id));
        filled += has;
        if (id < 65 || id > 253) {
            EXPECT_FALSE(has) << id;
        }
    }
    // The list has 111 rows, and the nine ids below have no handler, which leaves 102.
    EXPECT_EQ(filled, 102);
    for (int id : {65, 66, 71, 72, 135, 164, 242, 243, 244})
        EXPECT_FALSE(g_ProtocolProcess.HasHandler(static_cast<uint8_t>(id))) << id;
    // Every id with a handler has a size once the core started, and every other one is ignored.
    g_InitProtocol();
    for (int id = 65; id <= 253; ++id)
        if (g_ProtocolProcess.HasHandler(static_cast<uint8_t>(id))) {
            // The walk stops at an id of size 0 as not being a message, so a handler on such an id
            // could not be reached through a payload.
            EXPECT_NE(g_GetProtocolSize(static_cast<uint8_t>(id)), 0) << id;
        }
}

// A variable message has its length in the two bytes after the id, and the total L is that value
// plus one. L must be at least 3 and fit in what is left: 4C 02 00 is a complete message, 4C 01 00
// has L = 2 and is refused, and 7F 10 00 claims 17 bytes where 8 are present. After a stop nothing
// further is cut, but messages already handed out stay handled.
TEST(PayloadWalk, CutsAndStops) {
    g_InitProtocol();
    const Bytes world = FixedMessage(73, 98, 0x22);
    struct Case {
        const char *name;
        Bytes payload;
        std::vector<int> cut;     // ids handed to the sink
        std::vector<int> handled; // ids that reached a handler
        // Offset of the switch message in the payload, or -1 when no switch is reported. The
        // switch is id 0x35, below the normal range, and needs 23 bytes including its id.
        long switchAt;
        KWalkStop stop;
    } cases[] = {
        {"empty", {}, {}, {}, -1, KWalkStop::End},
        {"fixed then a cut-short world sync",
         Concat({HexBytes("43"), Bytes(world.begin(), world.begin() + 10)}),
         {67},
         {67},
         -1,
         KWalkStop::CutShort},
        {"variable L = 2", HexBytes("4C 01 00"), {}, {}, -1, KWalkStop::BadLength},
        {"variable L = 3", HexBytes("4C 02 00"), {76}, {76}, -1, KWalkStop::End},
        {"variable, two bytes", HexBytes("4C 02"), {}, {}, -1, KWalkStop::BadLength},
        {"ignored id skipped",
         Concat({HexBytes("87"), Filler(38), HexBytes("43")}),
         {135, 67},
         {67},
         -1,
         KWalkStop::End},
        {"id 200", Concat({HexBytes("C8"), Filler(20)}), {}, {}, -1, KWalkStop::NotAMessage},
        {"id 20 is not variable", Concat({HexBytes("14 05 00"), Filler(5)}), {}, {}, -1, KWalkStop::IdOutOfRange},
        {"id 254", Concat({HexBytes("FE 05 00"), Filler(5)}), {}, {}, -1, KWalkStop::IdOutOfRange},
        {"switch, 22 left", Concat({HexBytes("43 35"), Filler(21)}), {67}, {67}, -1, KWalkStop::SwitchShort},
        {"switch, 23 left", Concat({HexBytes("43 35"), Filler(22)}), {67}, {67}, 1, KWalkStop::Switch},
        {"switch drops what follows",
         Concat({HexBytes("35"), Filler(22), HexBytes("43")}),
         {},
         {},
         0,
         KWalkStop::Switch},
        {"253 is variable", Concat({HexBytes("FD 09 00"), Filler(7)}), {253}, {253}, -1, KWalkStop::End},
        {"L beyond the end", Concat({HexBytes("7F 10 00"), Filler(5)}), {}, {}, -1, KWalkStop::BadLength},
        {"ping then a cut variable",
         Concat({HexBytes("79"), Filler(8), HexBytes("7F 05")}),
         {121},
         {121},
         -1,
         KWalkStop::BadLength},
        {"id 245", Concat({HexBytes("F5"), Filler(8)}), {}, {}, -1, KWalkStop::NotAMessage},
        {"exact fit", Concat({world, HexBytes("43")}), {73, 67}, {73, 67}, -1, KWalkStop::End},
    };
    for (const Case &k : cases) {
        SCOPED_TRACE(k.name);
        // Collects the ids that reach a handler, while the sink below collects the ids that were
        // cut. They differ for id 135, which is cut but has no handler.
        OrderRecorder rec;
        RecordingSink sink(k.payload.data());
        KWalkResult r = g_WalkNetPayload(k.payload.data(), k.payload.size(), sink, &sink);
        EXPECT_EQ(sink.ids, k.cut);
        EXPECT_EQ(rec.ids, k.handled);
        EXPECT_EQ(r.eStop, k.stop);
        // Neither the switch nor the message that stopped the walk is counted.
        EXPECT_EQ(r.nMessages, k.cut.size());
        if (k.switchAt < 0) {
            EXPECT_TRUE(sink.switchOffsets.empty());
        } else {
            ASSERT_EQ(sink.switchOffsets.size(), 1u);
            EXPECT_EQ(sink.switchOffsets[0], k.switchAt);
            // The remaining length includes the switch id: with 43 in front, a payload of 24 bytes
            // and offset 1, it is 23.
            EXPECT_EQ(sink.switchLeft[0], k.payload.size() - static_cast<size_t>(k.switchAt));
        }
        // Messages must lie back to back from offset 0. In the exact-fit row the offsets are 0 and
        // 98, and the sum 99 is the whole payload.
        size_t sum = 0;
        for (size_t i = 0; i < sink.ids.size(); ++i) {
            EXPECT_EQ(sink.offsets[i], sum);
            sum += sink.lengths[i];
        }
        // After an early stop only complete messages count: a ping followed by a cut variable
        // message consumes 9 bytes.
        EXPECT_EQ(r.nConsumed, sum);
        EXPECT_LE(sum, k.payload.size());
    }
}

TEST(PayloadWalk, VariableLengthsAndExtensionIds) {
    // Id 240 with length field 3, so 4 bytes in total.
    const Bytes guild = HexBytes("F0 03 00 01");
    ProtocolSizeScope scope;
    // Without the extension sizes, id 240 has size 0 and the same bytes are refused; after
    // g_InitProtocol they are one message.
    scope.ClearExtensions();
    {
        RecordingSink sink(guild.data());
        EXPECT_EQ(g_WalkNetPayload(guild.data(), guild.size(), sink, nullptr).eStop, KWalkStop::NotAMessage);
        EXPECT_TRUE(sink.ids.empty());
    }
    g_InitProtocol();
    {
        OrderRecorder rec;
        RecordingSink sink(guild.data());
        EXPECT_EQ(g_WalkNetPayload(guild.data(), guild.size(), sink, nullptr).eStop, KWalkStop::End);
        EXPECT_EQ(sink.ids, std::vector<int>{240});
        EXPECT_EQ(rec.ids, std::vector<int>{240});
    }
    const Bytes tong = Concat({HexBytes("FD 09 00"), Filler(7)});
    RecordingSink sink(tong.data(), false);
    g_WalkNetPayload(tong.data(), tong.size(), sink, nullptr);
    ASSERT_EQ(sink.lengths.size(), 1u);
    // Length field 9 plus the id byte.
    EXPECT_EQ(sink.lengths[0], 10u);
}

TEST(PayloadWalk, SinkStopsTheWalk) {
    g_InitProtocol();
    const Bytes payload = HexBytes("43 43 43");
    RecordingSink sink(payload.data(), false);
    // The message at which the sink stops still counts as consumed, so two of the three bytes are
    // used and the third is not looked at.
    sink.nStopAfter = 2;
    KWalkResult r = g_WalkNetPayload(payload.data(), payload.size(), sink, nullptr);
    EXPECT_EQ(r.eStop, KWalkStop::SinkStopped);
    EXPECT_EQ(sink.ids.size(), 2u);
    EXPECT_EQ(r.nConsumed, 2u);
    // A switch without a switch sink is dropped like the rest.
    const Bytes sw = Concat({HexBytes("35"), Filler(30)});
    RecordingSink none(sw.data(), false);
    // The stop reason is the same as with a switch sink; only the report is left out.
    EXPECT_EQ(g_WalkNetPayload(sw.data(), sw.size(), none, nullptr).eStop, KWalkStop::Switch);
    // A null payload gives no messages even when the size says 5.
    EXPECT_EQ(g_WalkNetPayload(nullptr, 5, none, nullptr).nMessages, 0u);
}

// Any handled message releases a pending item operation before its handler runs; nothing else does.
TEST(ProtocolProcess, UnlockRule) {
    g_InitProtocol();
    // State of the item operation before the message arrives: none, a plain lock, or a move whose
    // answer is still awaited.
    enum Before { Nothing, Lock, Move };
    struct Case {
        const char *name;
        Before before;
        Bytes msg;
        // Counts calls to unlock, not their effect. The move row has one call and still ends up
        // locked, and the row with nothing pending gets its call as well.
        int unlocks;
        bool lockedAfter;
        bool handled;
    } cases[] = {
        {"lock, ping", Lock, FixedMessage(121, 9), 1, false, true},
        {"lock, npc sync", Lock, FixedMessage(77, 87), 1, false, true},
        {"lock, 71 has no handler", Lock, testsupport::VariableMessage(71, {}), 0, true, false},
        {"lock, id 200", Lock, FixedMessage(200, 4), 0, true, false},
        {"lock, id 30", Lock, FixedMessage(30, 4), 0, true, false},
        {"move waiting, ping", Move, FixedMessage(121, 9), 1, true, true},
        {"nothing, ping", Nothing, FixedMessage(121, 9), 0, false, true},
    };
    for (const Case &k : cases) {
        SCOPED_TRACE(k.name);
        CountingGuard guard;
        if (k.before == Lock)
            guard.flags.LockOperation();
        if (k.before == Move)
            guard.flags.SetMoveWaiting();
        // The recorder gets the guard so that it can note, inside the handler, how many unlocks
        // have happened by then.
        OrderRecorder rec(&guard);
        g_ProtocolProcess.ProcessNetMsg(k.msg.data());
        EXPECT_EQ(guard.nUnlockCalls, k.unlocks);
        EXPECT_EQ(guard.IsOperationLocked(), k.lockedAfter);
        // An ASSERT, because the checks below read entry 0 of the recorder's lists.
        ASSERT_EQ(rec.ids.size(), k.handled ? 1u : 0u);
        if (k.handled) {
            // The handler gets the caller's own buffer, not a copy, so the pointer is valid only
            // as long as the caller keeps the message.
            EXPECT_EQ(rec.msgs[0], k.msg.data());
            EXPECT_EQ(rec.unlocksSeen[0], k.unlocks); // already released when the handler runs
            // False in the move row too, although the guard counts as locked after that message.
            EXPECT_FALSE(rec.lockedSeen[0]);
        }
    }
    CountingGuard guard;
    guard.flags.LockOperation();
    OrderRecorder rec(&guard);
    // With no message there is no id to look up, so the lock has to stay as it is.
    g_ProtocolProcess.ProcessNetMsg(nullptr);
    EXPECT_EQ(guard.nUnlockCalls, 0);
    EXPECT_TRUE(rec.ids.empty());
}

// An operation counts as locked while the plain lock, a running sort or a waiting move is set.
// LockOperation sets the plain flag only when neither of the other two is active, and
// UnlockOperation clears nothing but that flag.
TEST(ItemOperationFlags, LockSemantics) {
    KItemOperationFlags f;
    EXPECT_FALSE(f.IsOperationLocked());
    f.SetSortActive(true);
    f.LockOperation(); // a running sort already counts as locked
    EXPECT_FALSE(f.m_bLock);
    f.UnlockOperation();
    // The unlock leaves the sort running, so the operation still counts as locked until
    // SetSortActive(false).
    EXPECT_TRUE(f.IsOperationLocked());
    f.SetSortActive(false);
    f.SetMoveWaiting();
    f.LockOperation();
    // A waiting move keeps the plain lock from being set, just as the sort did. Were it set here,
    // it would remain after the move is answered.
    EXPECT_FALSE(f.m_bLock);
    f.UnlockOperation();
    EXPECT_TRUE(f.IsOperationLocked()); // only the move answer clears move-waiting
    f.ClearMoveWaiting();
    EXPECT_FALSE(f.IsOperationLocked());
    f.LockOperation();
    // With sort and move both cleared, the plain lock is taken at last, and the unlock below is
    // enough to free it.
    EXPECT_TRUE(f.m_bLock);
    f.UnlockOperation();
    EXPECT_FALSE(f.IsOperationLocked());
}
