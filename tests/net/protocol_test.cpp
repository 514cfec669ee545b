#include <gtest/gtest.h>

#include <cstring>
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

TEST(ProtocolSize, TableEntries) {
    g_InitProtocol();
    struct Case {
        int id;
        int size;
    } cases[] = {
        {73, 98},  {109, 154}, {144, 2101}, {69, -1},   {76, -1},   {253, -1}, {65, -1},  {67, 1},  {135, 39},
        {164, -1}, {240, -1},  {241, 78},   {244, 721}, {248, 324}, {252, -1}, {165, 0},  {239, 0}, {245, 0},
        {246, 0},  {247, 0},   {20, -1},    {254, -1},  {0, -1},    {64, -1},  {255, -1},
    };
    for (const Case &k : cases)
        EXPECT_EQ(g_GetProtocolSize(static_cast<uint8_t>(k.id)), k.size) << "id " << k.id;
    EXPECT_EQ(g_GetProtocolSize(65), g_nProtocolSize[0]);
    EXPECT_EQ(g_GetProtocolSize(253), g_nProtocolSize[188]);
}

TEST(ProtocolSize, ExtensionIdsComeOnlyFromStartUp) {
    ProtocolSizeScope scope;
    scope.ClearExtensions();
    for (int id = 240; id <= 253; ++id)
        EXPECT_EQ(g_GetProtocolSize(static_cast<uint8_t>(id)), 0) << id;
    g_InitProtocol();
    for (int id = 240; id <= 253; ++id)
        EXPECT_EQ(g_GetProtocolSize(static_cast<uint8_t>(id)) != 0, id <= 244 || id >= 248) << id;
    // A second start-up changes nothing.
    int32_t before[256];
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
    EXPECT_EQ(filled, 102);
    for (int id : {65, 66, 71, 72, 135, 164, 242, 243, 244})
        EXPECT_FALSE(g_ProtocolProcess.HasHandler(static_cast<uint8_t>(id))) << id;
    // Every id with a handler has a size once the core started, and every other one is ignored.
    g_InitProtocol();
    for (int id = 65; id <= 253; ++id)
        if (g_ProtocolProcess.HasHandler(static_cast<uint8_t>(id))) {
            EXPECT_NE(g_GetProtocolSize(static_cast<uint8_t>(id)), 0) << id;
        }
}

TEST(PayloadWalk, CutsAndStops) {
    g_InitProtocol();
    const Bytes world = FixedMessage(73, 98, 0x22);
    struct Case {
        const char *name;
        Bytes payload;
        std::vector<int> cut;     // ids handed to the sink
        std::vector<int> handled; // ids that reached a handler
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
        OrderRecorder rec;
        RecordingSink sink(k.payload.data());
        KWalkResult r = g_WalkNetPayload(k.payload.data(), k.payload.size(), sink, &sink);
        EXPECT_EQ(sink.ids, k.cut);
        EXPECT_EQ(rec.ids, k.handled);
        EXPECT_EQ(r.eStop, k.stop);
        EXPECT_EQ(r.nMessages, k.cut.size());
        if (k.switchAt < 0) {
            EXPECT_TRUE(sink.switchOffsets.empty());
        } else {
            ASSERT_EQ(sink.switchOffsets.size(), 1u);
            EXPECT_EQ(sink.switchOffsets[0], k.switchAt);
            EXPECT_EQ(sink.switchLeft[0], k.payload.size() - static_cast<size_t>(k.switchAt));
        }
        size_t sum = 0;
        for (size_t i = 0; i < sink.ids.size(); ++i) {
            EXPECT_EQ(sink.offsets[i], sum);
            sum += sink.lengths[i];
        }
        EXPECT_EQ(r.nConsumed, sum);
        EXPECT_LE(sum, k.payload.size());
    }
}

TEST(PayloadWalk, VariableLengthsAndExtensionIds) {
    const Bytes guild = HexBytes("F0 03 00 01");
    ProtocolSizeScope scope;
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
    EXPECT_EQ(sink.lengths[0], 10u);
}

TEST(PayloadWalk, SinkStopsTheWalk) {
    g_InitProtocol();
    const Bytes payload = HexBytes("43 43 43");
    RecordingSink sink(payload.data(), false);
    sink.nStopAfter = 2;
    KWalkResult r = g_WalkNetPayload(payload.data(), payload.size(), sink, nullptr);
    EXPECT_EQ(r.eStop, KWalkStop::SinkStopped);
    EXPECT_EQ(sink.ids.size(), 2u);
    EXPECT_EQ(r.nConsumed, 2u);
    // A switch without a switch sink is dropped like the rest.
    const Bytes sw = Concat({HexBytes("35"), Filler(30)});
    RecordingSink none(sw.data(), false);
    EXPECT_EQ(g_WalkNetPayload(sw.data(), sw.size(), none, nullptr).eStop, KWalkStop::Switch);
    EXPECT_EQ(g_WalkNetPayload(nullptr, 5, none, nullptr).nMessages, 0u);
}

// Any handled message releases a pending item operation before its handler runs; nothing else does.
TEST(ProtocolProcess, UnlockRule) {
    g_InitProtocol();
    enum Before { Nothing, Lock, Move };
    struct Case {
        const char *name;
        Before before;
        Bytes msg;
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
        OrderRecorder rec(&guard);
        g_ProtocolProcess.ProcessNetMsg(k.msg.data());
        EXPECT_EQ(guard.nUnlockCalls, k.unlocks);
        EXPECT_EQ(guard.IsOperationLocked(), k.lockedAfter);
        ASSERT_EQ(rec.ids.size(), k.handled ? 1u : 0u);
        if (k.handled) {
            EXPECT_EQ(rec.msgs[0], k.msg.data());
            EXPECT_EQ(rec.unlocksSeen[0], k.unlocks); // already released when the handler runs
            EXPECT_FALSE(rec.lockedSeen[0]);
        }
    }
    CountingGuard guard;
    guard.flags.LockOperation();
    OrderRecorder rec(&guard);
    g_ProtocolProcess.ProcessNetMsg(nullptr);
    EXPECT_EQ(guard.nUnlockCalls, 0);
    EXPECT_TRUE(rec.ids.empty());
}

TEST(ItemOperationFlags, LockSemantics) {
    KItemOperationFlags f;
    EXPECT_FALSE(f.IsOperationLocked());
    f.SetSortActive(true);
    f.LockOperation(); // a running sort already counts as locked
    EXPECT_FALSE(f.m_bLock);
    f.UnlockOperation();
    EXPECT_TRUE(f.IsOperationLocked());
    f.SetSortActive(false);
    f.SetMoveWaiting();
    f.LockOperation();
    EXPECT_FALSE(f.m_bLock);
    f.UnlockOperation();
    EXPECT_TRUE(f.IsOperationLocked()); // only the move answer clears move-waiting
    f.ClearMoveWaiting();
    EXPECT_FALSE(f.IsOperationLocked());
    f.LockOperation();
    EXPECT_TRUE(f.m_bLock);
    f.UnlockOperation();
    EXPECT_FALSE(f.IsOperationLocked());
}
