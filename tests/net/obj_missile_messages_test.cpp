/*
 * Plays the messages about ground objects, missiles and the end of the first sync, and reads the
 * outcome from the global object, missile and player tables. An object is found by its network id
 * through ObjSet.FindID, which gives its index in Object or 0 when there is none. The table of
 * pending object requests is tested on its own, with frames passed in by hand. Since the tables
 * are global, the fixture empties them after each test.
 */
#include <gtest/gtest.h>

#include <string>

#include "core/npc/missle.h"
#include "core/npc/missle_set.h"
#include "core/player/player.h"
#include "core/world/client_callback.h"
#include "core/world/core_init.h"
#include "core/world/obj.h"
#include "core/world/obj_set.h"
#include "net/obj_missile_messages.h"
#include "net/protocol_size.h"
#include "support/obj_table_writer.h"
#include "world_msg_helpers.h"

using namespace nettest;
using namespace testsupport;

namespace {

// Stands in as the client callback from construction to destruction and keeps the notification
// ids, dropping their two parameters. Create it just before the message under test, so that
// earlier notifications don't count.
class Notes final : public IClientCallback {
public:
    Notes() { l_pDataChangedNotifyFunc = this; }
    ~Notes() { l_pDataChangedNotifyFunc = nullptr; }
    void CoreDataChanged(unsigned int uId, uintptr_t, intptr_t) override { ids.push_back(uId); }
    std::vector<unsigned int> ids;
};

class ObjMessages : public ::testing::Test {
protected:
    void SetUp() override {
        g_InitProtocol();
        ASSERT_TRUE(WriteObjData(w.dir.path(), {{{1, "Chest"}, {3, "Box"}, {5, "box.spr"}, {22, "4"}}}));
        ASSERT_TRUE(WriteMoneyObj(w.dir.path()));
        // The data files must be written before this call, which is why a test that changes them
        // calls Init again.
        ObjSet.Init();
        g_ObjectRequests.Clear();
    }
    void TearDown() override {
        // Object and Missle outlive the fixture, so what one test leaves would be found by the
        // next. Index 0 means none and is skipped.
        for (int i = 1; i < MAX_OBJECT; ++i)
            ObjSet.Remove(i);
        for (int i = 1; i < MAX_MISSLE; ++i)
            MissleSet.Remove(i);
    }
    ObjAddFields Box(uint32_t id, const std::string &name = "box") {
        ObjAddFields f;
        f.id = id;
        f.dataId = 1;
        f.x = WorldMsgWorld::CX;
        f.y = WorldMsgWorld::CY;
        f.name = name;
        return f;
    }
    WorldMsgWorld w;
};

} // namespace

TEST_F(ObjMessages, AddLengthsNamesAndRepeats) {
    ObjAddFields a = Box(2001);
    // An add with this length is dropped whole: no object is placed.
    a.nLength = 45;
    Play(ObjAddMsg(a));
    EXPECT_EQ(ObjSet.FindID(2001), 0);
    ObjAddFields b = Box(2002, "");
    Play(ObjAddMsg(b));
    const int i = ObjSet.FindID(2002);
    ASSERT_GT(i, 0); // an empty name keeps the table's
    ObjAddFields c = Box(2003, std::string(154, 'q'));
    Play(ObjAddMsg(c));
    const int j = ObjSet.FindID(2003);
    ASSERT_GT(j, 0);
    // The 154 characters are cut to 79 and the object is still placed.
    EXPECT_EQ(std::string(Object[j].m_szName), std::string(79, 'q'));
    // A repeated add leaves the state as it is.
    ObjAddFields d = Box(2002);
    d.state = 1;
    Play(ObjAddMsg(d));
    EXPECT_EQ(Object[i].m_nState, 0);
}

TEST_F(ObjMessages, StateDirRemoveAndRelink) {
    Play(ObjAddMsg(Box(2001)));
    const int i = ObjSet.FindID(2001);
    ASSERT_GT(i, 0);
    const int nSlot = Object[i].m_nRegionIdx;
    ASSERT_GE(nSlot, 0);
    // Takes the object out of its region by hand, so that the next messages have to link it again
    // into the same one.
    w.World().m_Region[nSlot].RemoveObj(i);
    Object[i].m_nRegionIdx = -1;
    Play({ObjStateMsg(2001, 1), ObjDirMsg(2001, 5)});
    EXPECT_EQ(Object[i].m_nRegionIdx, nSlot);
    EXPECT_EQ(Object[i].m_nState, 1);
    // The unknown id comes first to show that it does not keep the next removal from working.
    Play({ObjRemoveMsg(4444, 0), ObjRemoveMsg(2001, 0)});
    EXPECT_EQ(ObjSet.FindID(2001), 0);
}

TEST(ObjectRequests, RetryWindowAndReset) {
    // Take answers whether a request may leave now. After one at 1000 the next is held back up to
    // and including 1100 and leaves at 1101. A refused call within the window does not move the
    // stamp, or 1050 would have pushed the limit to 1150. A frame before the stamp sets it to that
    // frame, so after 500 the next leaves at 601.
    KObjectRequests t;
    EXPECT_TRUE(t.Take(2001, 1000));
    EXPECT_FALSE(t.Take(2001, 1050));
    EXPECT_FALSE(t.Take(2001, 1100));
    EXPECT_TRUE(t.Take(2001, 1101));
    // A frame that went back restamps without a request.
    EXPECT_FALSE(t.Take(2001, 500));
    EXPECT_FALSE(t.Take(2001, 600));
    EXPECT_TRUE(t.Take(2001, 601));
    // Removing the id forgets its stamp, so the request at 602 leaves just one frame after the
    // last.
    t.Remove(2001);
    EXPECT_TRUE(t.Take(2001, 602));
    t.Clear();
    EXPECT_FALSE(t.Pending(2001));
    // A full table still lets requests leave, unrecorded.
    for (uint32_t id = 1; id <= KObjectRequests::ENTRIES; ++id)
        EXPECT_TRUE(t.Take(id + 5000, 10));
    EXPECT_TRUE(t.Take(9999, 10));
    // As 9999 found no free entry, nothing holds it back one frame later, while 5001, which has an
    // entry, is still refused.
    EXPECT_TRUE(t.Take(9999, 11));
    EXPECT_FALSE(t.Take(5001, 11));
}

TEST_F(ObjMessages, MissleStatusAndWorldFrame) {
    const int n = w.SyncMonster(5000);
    const int other = w.SyncMonster(5001);
    ASSERT_GT(n, 0);
    ASSERT_GT(other, 0);
    MissleSet.Init();
    // Missiles on the NPC's cell: one of its own, one of another NPC.
    auto launch = [](int nLauncher) {
        const int i = MissleSet.Add(0, WorldMsgWorld::CX, WorldMsgWorld::CY);
        if (i > 0) {
            // The launcher is an index in the NPC table, whereas the message names the NPC by its
            // id.
            Missle[i].m_nLauncher = nLauncher;
            Missle[i].m_eMissleStatus = MISSLE_STATUS_FLY;
        }
        return i;
    };
    const int mine = launch(n), theirs = launch(other);
    ASSERT_GT(mine, 0);
    ASSERT_GT(theirs, 0);
    Play({MissleStatusMsg(4242, 3, 40), WorldFrameMsg(77)});
    EXPECT_EQ(Missle[mine].m_eMissleStatus, MISSLE_STATUS_FLY) << "unknown NPC id";
    EXPECT_EQ(w.World().m_dwCurrentTime, 77u);
    // Only the missile whose launcher is the named NPC vanishes, although both share the cell.
    Play(MissleStatusMsg(5000, 3, 40));
    EXPECT_EQ(Missle[mine].m_eMissleStatus, MISSLE_STATUS_VANISH);
    EXPECT_EQ(Missle[theirs].m_eMissleStatus, MISSLE_STATUS_FLY);
}

TEST_F(ObjMessages, SyncEndOnceInGame) {
    w.AddPlayer(WorldMsgWorld::CX, WorldMsgWorld::CY);
    KPlayer &me = Player[CLIENT_PLAYER_INDEX];
    const int nHand = g_nHandSkill;
    // The fallback skill gets a value unlike 7 and 8, so both skill slots visibly change to it.
    g_nHandSkill = 53; // no weapon held
    me.m_nLeftSkill = 7;
    me.m_nRightSkill = 8;
    // These start at values other than 0 so that the reset shows, and so does the PK value, which
    // must survive it.
    me.m_cPK.m_nNormalPKState = 2;
    me.m_cPK.m_nEnmityState = 2;
    me.m_cPK.m_dwEnmityID = 9;
    me.m_cPK.m_nPKValue = 4;
    me.m_btTaskChanged = 0;
    Notes notes;
    Play(SyncEndMsg());
    // The global is put back before the first ASSERT, which could leave the test early.
    g_nHandSkill = nHand;
    EXPECT_EQ(m_bIsPlayerInGame.load(), 1);
    EXPECT_EQ(w.autoplay.calls, std::vector<std::string>{"CompleteAutoInventorySnapshot"});
    ASSERT_EQ(notes.ids.size(), 1u);
    EXPECT_EQ(notes.ids[0], static_cast<unsigned int>(CORE_NOTIFY_GAME_START));
    EXPECT_EQ(me.m_nLeftSkill, 53);
    EXPECT_EQ(me.m_nRightSkill, 53);
    EXPECT_EQ(me.m_cPK.m_nNormalPKState, 0);
    EXPECT_EQ(me.m_cPK.m_nEnmityState, 0);
    EXPECT_EQ(me.m_cPK.m_dwEnmityID, 0u);
    EXPECT_EQ(me.m_cPK.m_nPKValue, 4) << "the PK value stays";
    EXPECT_EQ(me.m_btTaskChanged, 1);
}

// Each field of the add message, read back from the placed object.
TEST_F(ObjMessages, AddFieldsReadBack) {
    // Data ids count the rows from 1: the chest is 1 and the sword 2.
    ASSERT_TRUE(WriteObjData(w.dir.path(), {{{1, "Chest"}, {3, "Box"}, {5, "box.spr"}, {22, "4"}},
                                            {{1, "Sword"}, {3, "Item"}, {5, "sword.spr"}, {22, "4"}}}));
    ObjSet.Init();
    // An item starts in the drop phase only when flag 0x02 is set; with 0x01 alone it is idle at
    // once. The box stays idle even with both.
    struct Case {
        const char *name;
        int dataId;
        uint8_t flags;
        int kind, phase;
    } cases[] = {
        {"box", 1, 0x03, Obj_Kind_Box, OBJ_PHASE_IDLE},
        {"item, animated", 2, 0x02, Obj_Kind_Item, OBJ_PHASE_DROP},
        {"item, sound only", 2, 0x01, Obj_Kind_Item, OBJ_PHASE_IDLE},
    };
    uint32_t id = 3000;
    for (const Case &k : cases) {
        // Each case needs a fresh id, because a repeated add would leave the earlier object as it
        // is. They run from 3001, the box, which is used again after the loop.
        ObjAddFields f = Box(++id, "Kiếm");
        f.dataId = k.dataId;
        f.state = 1;
        f.x = WorldMsgWorld::CX + 40;
        f.y = WorldMsgWorld::CY + 64;
        f.value2 = 222222;
        f.value1 = 111111;
        f.dir = 17;
        f.value3 = 33;
        f.value4 = 44;
        f.color = 5;
        f.value6 = 666666;
        f.value7 = -777777;
        f.owner = 8888;
        f.flags = k.flags;
        Play(ObjAddMsg(f));
        const int i = ObjSet.FindID(id);
        ASSERT_GT(i, 0) << k.name;
        const KObj &o = Object[i];
        EXPECT_EQ(o.m_nDataID, k.dataId) << k.name;
        EXPECT_EQ(o.m_nKind, k.kind) << k.name;
        EXPECT_EQ(o.m_nState, 1) << k.name;
        EXPECT_EQ(o.m_nDir, 17) << k.name;
        EXPECT_EQ(o.m_nPhase, k.phase) << k.name;
        int x = 0, y = 0;
        o.GetMpsPos(&x, &y);
        EXPECT_EQ(x, f.x) << k.name;
        EXPECT_EQ(y, f.y) << k.name;
        // The colour goes first, then value1 and value2, and the owner last. The numbers all
        // differ, so two swapped fields can't go unnoticed. GetItemID reads the second entry and
        // GetOwnerID the last.
        const int expected[OBJ_ITEM_INFO_COUNT] = {5, 111111, 222222, 33, 44, 666666, -777777, 8888};
        for (int n = 0; n < OBJ_ITEM_INFO_COUNT; ++n)
            EXPECT_EQ(o.m_nItemInfo[n], expected[n]) << k.name << " value " << n;
        EXPECT_EQ(o.GetItemID(), 111111) << k.name;
        EXPECT_EQ(o.GetOwnerID(), 8888) << k.name;
        EXPECT_STREQ(o.m_szName, "Kiếm") << k.name;
    }
    // Direction and removal by their own messages; a direction above 63 is no direction.
    const int i = ObjSet.FindID(3001);
    Play(ObjDirMsg(3001, 40));
    EXPECT_EQ(Object[i].m_nDir, 40);
    Play(ObjDirMsg(3001, 64));
    EXPECT_EQ(Object[i].m_nDir, 40);
    Play(ObjStateMsg(3001, 0));
    EXPECT_EQ(Object[i].m_nState, 0);
}
