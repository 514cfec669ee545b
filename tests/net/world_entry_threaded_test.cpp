/*
 * Drives the client against a scripted WorldServer: a test lists one payload per frame, PumpFrame
 * handles the next, and Next and NothingSince check the bytes sent back. Covered are the replies
 * to the end of a world sync and the rule that an unknown NPC or object is requested once per time
 * window, however often it is named. NPCs, objects and pending requests live in globals, so state
 * left by one step shapes the next.
 */
#include <gtest/gtest.h>

#include <memory>

#include "core/world/obj_set.h"
#include "net/client_commands.h"
#include "net/client_globals.h"
#include "net/game_client.h"
#include "net/obj_missile_messages.h"
#include "net/protocol_size.h"
#include "net_test_helpers.h"
#include "support/obj_table_writer.h"
#include "world_msg_helpers.h"
#include "world_server.h"

using namespace nettest;
using namespace testsupport;
namespace step = testsupport::step;

namespace {

const int kCentre = (7 << 16) | 5;

} // namespace

TEST(WorldEntry, EntryThenSyncEndTwice) {
    g_InitProtocol();
    WorldMsgWorld w;
    const SyncWorldFields world = EntryWorldFields();
    const SyncNpcFields me = OwnCharacterAtEntry(4000);
    SyncNpcFields mon;
    mon.id = 5000;
    mon.x = WorldMsgWorld::CX + 200;
    mon.y = WorldMsgWorld::CY;
    PlayerSyncFields look;
    look.id = 4000;
    // Bit 0 of 0x11 is the fight mode, read back below as m_FightMode 1.
    look.flags = 0x11;
    WorldServer s({Concat({SyncWorldMsg(world), SyncNpcMsg(me), SyncNpcMsg(mon)}),
                   Concat({SyncPlayerMsg(look), SyncEndMsg()}), SyncEndMsg()});
    ASSERT_TRUE(s.ok);
    ASSERT_TRUE(s.PumpFrame());
    const int n = NpcSet.SearchID(4000);
    ASSERT_GT(n, 0);
    ASSERT_GT(NpcSet.SearchID(5000), 0);
    Player[CLIENT_PLAYER_INDEX].m_nIndex = n; // what the current-player sync will do
    EXPECT_EQ(w.World().m_dwCurrentTime, 1000u);
    ASSERT_TRUE(s.PumpFrame());
    EXPECT_EQ(s.Next(), Bytes{0x43});
    EXPECT_EQ(s.Next(), HexBytes("74 01 00 00 00"));
    EXPECT_TRUE(s.NothingSince());
    EXPECT_EQ(m_bIsPlayerInGame.load(), 1);
    EXPECT_EQ(Npc[n].m_FightMode, 1);
    // A second end of sync draws the same two replies again; the answer is not a one-time step.
    ASSERT_TRUE(s.PumpFrame());
    EXPECT_EQ(s.Next(), Bytes{0x43});
    EXPECT_EQ(s.Next(), HexBytes("74 01 00 00 00"));
    EXPECT_TRUE(s.NothingSince());
}

TEST(WorldEntry, NpcRequestsOncePerWindow) {
    g_InitProtocol();
    WorldMsgWorld w;
    SyncNpcMinFields f;
    f.id = 0x1234;
    WorldServer s({Concat({SyncNpcMinMsg(f), SyncNpcMinMsg(f)}), SyncNpcMinMsg(f)});
    ASSERT_TRUE(s.ok);
    ASSERT_TRUE(s.PumpFrame());
    EXPECT_EQ(s.Next(), HexBytes("49 34 12 00 00"));
    EXPECT_TRUE(s.NothingSince());
    // The world starts at frame 1000, so the first request is 101 frames old here and CheckBalance
    // lets the same id be asked for again.
    w.SetFrame(1101);
    NpcSet.CheckBalance();
    ASSERT_TRUE(s.PumpFrame());
    EXPECT_EQ(s.Next(), HexBytes("49 34 12 00 00"));
}

TEST(WorldEntry, ObjectRequestsOncePerWindow) {
    g_InitProtocol();
    WorldMsgWorld w;
    ASSERT_TRUE(WriteObjData(w.dir.path(), {{{1, "Chest"}, {3, "Box"}, {5, "box.spr"}, {22, "4"}}}));
    ASSERT_TRUE(WriteMoneyObj(w.dir.path()));
    ObjSet.Init();
    g_ObjectRequests.Clear();
    ObjAddFields add;
    add.id = 2001;
    add.dataId = 1;
    add.x = WorldMsgWorld::CX;
    add.y = WorldMsgWorld::CY;
    WorldServer s({Concat({ObjStateMsg(2001, 1), ObjStateMsg(2001, 1)}),
                   Concat({WorldFrameMsg(1101), ObjStateMsg(2001, 1)}), Concat({ObjAddMsg(add), ObjStateMsg(2001, 1)}),
                   Concat({ObjDirMsg(5, 1), ObjDirMsg(5, 2), ObjDirMsg(5, 3)})});
    ASSERT_TRUE(s.ok);
    ASSERT_TRUE(s.PumpFrame());
    // 2001 is 0x7D1, sent low byte first.
    EXPECT_EQ(s.Next(), HexBytes("4A D1 07 00 00"));
    EXPECT_TRUE(s.NothingSince());
    ASSERT_TRUE(s.PumpFrame());
    EXPECT_EQ(s.Next(), HexBytes("4A D1 07 00 00"));
    // The add precedes the state in this payload, so the state finds its object and draws no
    // request.
    ASSERT_TRUE(s.PumpFrame());
    const int i = ObjSet.FindID(2001);
    ASSERT_GT(i, 0);
    EXPECT_EQ(Object[i].m_nState, 1);
    ASSERT_TRUE(s.PumpFrame());
    EXPECT_EQ(s.Next(), HexBytes("4A 05 00 00 00"));
    EXPECT_TRUE(s.NothingSince());
    // ObjSet outlives the test, so its slots are emptied for the next one.
    for (int k = 1; k < MAX_OBJECT; ++k)
        ObjSet.Remove(k);
}
