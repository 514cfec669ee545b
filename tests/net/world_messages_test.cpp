/*
 * Encodes server messages with the writers, plays them through the payload walk into the real
 * handlers and reads the result back from the global NPC, player and world state. Two plain tests
 * check the message sizes and the decoding of a title word; the others share a fixture whose small
 * world starts at frame 1000. NpcSet.SearchID links a message's id to a slot in Npc, with 0 for an
 * id that is not there. Many tests first store a value that differs from the one sent, so that a
 * field left alone can be told from one rewritten.
 */
#include <gtest/gtest.h>

#include <cstring>
#include <string>

#include "base/code_page.h"
#include "core/npc/magic_name.h"
#include "core/world/core_option.h"
#include "core/world/sub_world.h"
#include "net/protocol_size.h"
#include "net/world_messages.h"
#include "world_msg_helpers.h"

using namespace nettest;
using namespace testsupport;

namespace {

// A new world is built for each test as a member, before SetUp runs, and is torn down after it.
// g_InitProtocol is the same call the size test needs before it reads the table.
class WorldMessages : public ::testing::Test {
protected:
    void SetUp() override { g_InitProtocol(); }
    WorldMsgWorld w;
};

} // namespace

TEST(WorldMessageLayout, SizesMatchTheTable) {
    g_InitProtocol();
    struct Case {
        int id, size;
    } fixed[] = {{67, 1},  {73, 98},  {74, 100}, {75, 127}, {77, 87}, {78, 17}, {80, 6},  {81, 6},   {82, 6},  {83, 14},
                 {84, 5},  {85, 13},  {86, 13},  {87, 13},  {88, 18}, {89, 5},  {90, 17}, {91, 13},  {92, 21}, {116, 6},
                 {122, 9}, {123, 17}, {126, 21}, {130, 6},  {131, 5}, {142, 6}, {150, 9}, {159, 89}, {163, 5}};
    for (const Case &k : fixed)
        EXPECT_EQ(g_GetProtocolSize(static_cast<uint8_t>(k.id)), k.size) << "id " << k.id;
    // A size of -1 marks a message of variable length. The loop below skips these through n > 0,
    // and the two size checks after it pin the shortest forms.
    EXPECT_EQ(g_GetProtocolSize(76), -1);
    EXPECT_EQ(g_GetProtocolSize(79), -1);
    // Every writer gives its table size, and the variable ones their minimum.
    for (const Bytes &m : OneOfEachWorldMsg()) {
        // The first byte of a message is its id, which is also the index for the size lookup.
        const int n = g_GetProtocolSize(m[0]);
        if (n > 0) {
            EXPECT_EQ(static_cast<int>(m.size()), n) << "id " << int(m[0]);
        }
    }
    SyncNpcFields npc;
    EXPECT_EQ(SyncNpcMsg(npc).size(), 69u);
    EXPECT_EQ(ObjAddMsg({}).size(), 47u);
}

// A word without 0x40000000 comes back whole as the first number, as 123 does. With that bit set
// the word is spread over four numbers: 0x4000060A gives 10, its low byte 0x0A, and 265, while
// 0x40000186 gives 0x186 = 390 in third place.
TEST(TitleWord, FourSteps) {
    struct Case {
        uint32_t word;
        int t[4];
    } cases[] = {
        {123, {123, 0, 0, 0}},        {0x400101DE, {0, 0, 0, 478}},   {0x4000060A, {10, 265, 0, 0}},
        {0x40020000, {0, 484, 0, 0}}, {0x40005000, {0, 0, 392, 0}},   {0x40000186, {0, 0, 390, 0}},
        {0x40000508, {0, 264, 0, 0}}, {0x400101E6, {0, 0, 486, 478}}, {0x40010064, {100, 0, 0, 0}},
    };
    for (const Case &k : cases) {
        // Left uninitialised, so the decoder has to write all four numbers, the zeros included.
        int t[4];
        g_DecodeTitleWord(k.word, t);
        for (int i = 0; i < 4; ++i)
            EXPECT_EQ(t[i], k.t[i]) << std::hex << k.word << " number " << i;
    }
}

TEST_F(WorldMessages, SyncWorldOrderAndBalance) {
    KNpc &me = w.AddPlayer(WorldMsgWorld::CX, WorldMsgWorld::CY);
    // AddNpc gives slot 200 the id 1200 and slot 201 the id 1201, the ids searched for at the end.
    // Their sync frames are one apart to sit on both sides of the age limit: at frame 1101 the
    // ages are 1001 and 1000, and the second is still kept.
    w.AddNpc(200, 0, 0, WorldMsgWorld::CX, WorldMsgWorld::CY).m_LastSyncFrame = 100;
    w.AddNpc(201, 0, 0, WorldMsgWorld::CX, WorldMsgWorld::CY).m_LastSyncFrame = 101;
    // These four marks are set to nonzero values so that the zeros checked later show that
    // entering a world drops the old targets.
    me.m_FollowNpc = 7;
    me.m_LockedObject = 3;
    w.autoplay.m_nTargetNpc = 9;
    w.autoplay.m_nCurObject = 4;
    w.SetFrame(1101);
    w.rec.calls.clear();
    SyncWorldFields f;
    f.x = 8000;
    f.y = 16000;
    // The new frame is lower than the current 1101. Had the balance check used it, NPC 1200 would
    // be 400 frames old and would stay, so its removal also shows that the check runs on the old
    // time.
    f.frame = 500;
    f.map = 7;
    f.name = "Ba Lang";
    Play(SyncWorldMsg(f));
    // The main scene's calls come before the map load; the balance check runs before the frame.
    const std::vector<std::string> &c = w.rec.calls;
    // Gives the position of the first recorded call that begins with the text, or -1 if there is
    // none. A missing call would compare as earlier than everything, so the tests assert a
    // position of at least 0 before comparing the order.
    auto at = [&](const std::string &s) {
        for (size_t i = 0; i < c.size(); ++i)
            if (c[i].compare(0, s.size(), s) == 0)
                return static_cast<int>(i);
        return -1;
    };
    ASSERT_GE(at("NotifyToCloseIfVisible"), 0);
    EXPECT_LT(at("NotifyToCloseIfVisible"), at("NotifyToSyncWorld"));
    ASSERT_GE(at("KNpcSet::CheckBalance"), 0);
    EXPECT_LT(at("NotifyToSyncWorld"), at("KNpcSet::CheckBalance"));
    EXPECT_EQ(me.m_FollowNpc, 0);
    EXPECT_EQ(me.m_LockedObject, 0);
    EXPECT_EQ(w.autoplay.m_nTargetNpc, 0);
    EXPECT_EQ(w.autoplay.m_nCurObject, 0);
    EXPECT_EQ(me.m_Doing, do_stand);
    EXPECT_EQ(w.World().m_dwCurrentTime, 500u);
    EXPECT_STREQ(w.World().m_szMapName, "Ba Lang");
    EXPECT_EQ(w.World().m_nMapID, 7);
    // The entry point names the centre region; the world is the map entered.
    EXPECT_EQ(w.World().m_SubWorldID, 7);
    ASSERT_GE(w.World().m_nCenterRegion, 0);
    // A region id holds the row in its upper 16 bits and the column in the lower ones. Regions are
    // 512 by 1024 units, so 8000 / 512 and 16000 / 1024 both round down to 15.
    EXPECT_EQ(w.World().m_Region[w.World().m_nCenterRegion].m_RegionID, (15 << 16) | 15);
    EXPECT_EQ(NpcSet.SearchID(1200), 0); // 1001 frames old at 1101
    EXPECT_EQ(NpcSet.SearchID(1201), 201);
}

// The handler must do its work on the world even when no scene is attached. The 80-character name
// also checks the cut: 79 characters stay, which leaves room for the terminator.
TEST_F(WorldMessages, SyncWorldWithoutSceneAndLongName) {
    g_pGameWorld = nullptr;
    SyncWorldFields f;
    f.map = 5;
    f.name = std::string(80, 'n');
    Play(SyncWorldMsg(f));
    // The scene pointer is global, so it is put back before the fixture's world is torn down.
    g_pGameWorld = &w.world;
    EXPECT_TRUE(w.rec.Named("NotifyToSyncWorld").empty());
    EXPECT_EQ(std::string(w.World().m_szMapName), std::string(79, 'n'));
}

// Each row changes one aspect of an ordinary monster and tells whether an NPC must result. The
// scale rows pin a split rule: above 10 the value counts tenths, so 15 gives 1.5 and 11 gives 1.1;
// from 1 to 10 it is taken whole, so 10 gives 10.0; 0 and below give 1.0.
TEST_F(WorldMessages, SyncNpcCases) {
    struct Case {
        const char *name;
        void (*edit)(SyncNpcFields &);
        bool created;
        // Null in the rows where no NPC is created, so the loop tests it before the call.
        void (*check)(const KNpc &);
    } cases[] = {
        {"length 67", [](SyncNpcFields &f) { f.nLength = 67; }, false, nullptr},
        {"length 68",
         [](SyncNpcFields &f) {
             // A length of 68 is the smallest one accepted and covers no name, so the "x" that is
             // sent must not reach m_Name.
             f.nLength = 68;
             f.name = "x";
         },
         true, [](const KNpc &n) { EXPECT_STREQ(n.m_Name, ""); }},
        {"max 0",
         [](SyncNpcFields &f) {
             // A maximum of 0 is raised to 1, but the life becomes 0. Merely limiting the sent 50
             // to the new maximum would give 1.
             f.lifeMax = 0;
             f.life = 50;
         },
         true,
         [](const KNpc &n) {
             EXPECT_EQ(n.m_CurrentLife, 0);
             EXPECT_EQ(n.m_CurrentLifeMax, 1);
         }},
        {"life above",
         [](SyncNpcFields &f) {
             // Life is held between 0 and the maximum: 500 of 300 becomes 300, and -5 in the next
             // row becomes 0.
             f.life = 500;
             f.lifeMax = 300;
         },
         true, [](const KNpc &n) { EXPECT_EQ(n.m_CurrentLife, 300); }},
        {"life below",
         [](SyncNpcFields &f) {
             f.life = -5;
             f.lifeMax = 300;
         },
         true, [](const KNpc &n) { EXPECT_EQ(n.m_CurrentLife, 0); }},
        {"frames 8", [](SyncNpcFields &f) { f.attackFrames = 8; }, true,
         [](const KNpc &n) { EXPECT_EQ(n.m_CurrentAttackSpeed, 101); }},
        {"frames 20", [](SyncNpcFields &f) { f.attackFrames = 20; }, true,
         [](const KNpc &n) { EXPECT_EQ(n.m_CurrentAttackSpeed, 0); }},
        {"scale 15", [](SyncNpcFields &f) { f.scale = 15; }, true,
         [](const KNpc &n) { EXPECT_FLOAT_EQ(n.m_PlateScale, 1.5f); }},
        {"scale 7", [](SyncNpcFields &f) { f.scale = 7; }, true,
         [](const KNpc &n) { EXPECT_FLOAT_EQ(n.m_PlateScale, 7.0f); }},
        {"scale 10", [](SyncNpcFields &f) { f.scale = 10; }, true,
         [](const KNpc &n) { EXPECT_FLOAT_EQ(n.m_PlateScale, 10.0f); }},
        {"scale 11", [](SyncNpcFields &f) { f.scale = 11; }, true,
         [](const KNpc &n) { EXPECT_FLOAT_EQ(n.m_PlateScale, 1.1f); }},
        {"scale 0", [](SyncNpcFields &f) { f.scale = 0; }, true,
         [](const KNpc &n) { EXPECT_FLOAT_EQ(n.m_PlateScale, 1.0f); }},
        {"scale -3", [](SyncNpcFields &f) { f.scale = -3; }, true,
         [](const KNpc &n) { EXPECT_FLOAT_EQ(n.m_PlateScale, 1.0f); }},
        {"name 40", [](SyncNpcFields &f) { f.name = std::string(40, 'a'); }, true,
         [](const KNpc &n) { EXPECT_EQ(std::string(n.m_Name), std::string(31, 'a')); }},
        {"outside", [](SyncNpcFields &f) { f.x = 100; }, false, nullptr},
        {"command 0", [](SyncNpcFields &f) { f.doing = 0; }, true,
         [](const KNpc &n) { EXPECT_EQ(n.m_Command, do_stand); }},
        {"command 10",
         [](SyncNpcFields &f) {
             // Command 10 is death. All six state bits are sent with it, the stun bit 0x04 among
             // them, yet the stun must read 0, because dying clears the states.
             f.doing = 10;
             f.normal = 0x3F;
         },
         true,
         [](const KNpc &n) {
             EXPECT_EQ(n.m_Doing, do_death);
             EXPECT_EQ(n.m_StunState, 0);
         }},
        {"command 2",
         [](SyncNpcFields &f) {
             // Command 2 is a walk; a1 to a3 have to arrive in the three command parameters in the
             // same order.
             f.doing = 2;
             f.a1 = 2700;
             f.a2 = 7400;
             f.a3 = 3;
         },
         true,
         [](const KNpc &n) {
             EXPECT_EQ(n.m_Command, do_walk);
             EXPECT_EQ(n.m_CommandParam1, 2700);
             EXPECT_EQ(n.m_CommandParam2, 7400);
             EXPECT_EQ(n.m_CommandParam3, 3);
         }},
    };
    uint32_t id = 5000;
    for (const Case &k : cases) {
        SyncNpcFields f;
        // A new id per row makes each message create its own NPC instead of updating the one from
        // the row before.
        f.id = ++id;
        f.x = WorldMsgWorld::CX;
        f.y = WorldMsgWorld::CY;
        f.name = "monster";
        // Runs after the defaults are filled in, so that the row's values win.
        k.edit(f);
        Play(SyncNpcMsg(f));
        const int n = NpcSet.SearchID(id);
        EXPECT_EQ(n > 0, k.created) << k.name;
        if (n > 0 && k.check) {
            SCOPED_TRACE(k.name);
            k.check(Npc[n]);
            // The frame set by the world's constructor; a full sync stamps the NPC with the
            // current time.
            EXPECT_EQ(Npc[n].m_LastSyncFrame, 1000u);
        }
    }
}

// The six normal-state bits of the full and the short NPC sync, one bit at a time: bit 0 slowed,
// 1 tint 3, 2 stunned, 3 tint 4, 4 hidden, 5 moving after-images; the tint mark is not sent.
TEST_F(WorldMessages, SyncNpcNormalStateBits) {
    // The six states as plain numbers, so that one comparison covers the bit that should be set
    // and the five that should not.
    struct Flags {
        int slow, flag1, stun, flag3, hidden, shadow;
        bool operator==(const Flags &o) const {
            return slow == o.slow && flag1 == o.flag1 && stun == o.stun && flag3 == o.flag3 && hidden == o.hidden &&
                   shadow == o.shadow;
        }
    };
    const Flags expect[7] = {
        {1, 0, 0, 0, 0, 0}, {0, 1, 0, 0, 0, 0}, {0, 0, 1, 0, 0, 0}, {0, 0, 0, 1, 0, 0},
        {0, 0, 0, 0, 1, 0}, {0, 0, 0, 0, 0, 1}, {0, 0, 0, 0, 0, 0}, // bits 6 and 7 set nothing
    };
    auto read = [](const KNpc &n) {
        return Flags{n.m_SlowState, n.m_StateFlag1, n.m_StunState, n.m_StateFlag3, n.m_HiddenState, n.m_MoveShadow};
    };
    uint32_t id = 7000;
    for (int bit = 0; bit < 7; ++bit) {
        SCOPED_TRACE(bit);
        // Rounds 0 to 5 send a single bit. Round 6 sends 0xC0, bits 6 and 7 together, and expects
        // the all-zero row.
        const uint8_t byte = bit < 6 ? uint8_t(1u << bit) : uint8_t(0xC0);
        SyncNpcFields f;
        f.id = ++id;
        f.x = WorldMsgWorld::CX;
        f.y = WorldMsgWorld::CY;
        f.name = "monster";
        f.normal = byte;
        Play(SyncNpcMsg(f));
        const int n = NpcSet.SearchID(id);
        ASSERT_GT(n, 0);
        EXPECT_TRUE(read(Npc[n]) == expect[bit]);
        EXPECT_EQ(Npc[n].m_StateTint, 0);

        // The short sync rewrites them all.
        SyncNpcMinFields m;
        m.id = id;
        m.x = f.x;
        m.y = f.y;
        // Sends the next bit, wrapping from 5 to 0: after 0x01 comes 0x02, after 0x20 comes 0x01.
        // The flag from the full sync must go out as the new one comes on, so a handler that only
        // adds flags would fail.
        m.normal = uint8_t(bit < 6 ? 1u << ((bit + 1) % 6) : 0xC0);
        Play(SyncNpcMinMsg(m));
        EXPECT_TRUE(read(Npc[n]) == expect[bit < 6 ? (bit + 1) % 6 : 6]);
    }
}

TEST_F(WorldMessages, SyncNpcKnownMovesCellsAndRequests) {
    const int n = w.SyncMonster(6000);
    ASSERT_GT(n, 0);
    KNpc &npc = Npc[n];
    // The slot and cell are saved before the move, since the sync overwrites them in the NPC and
    // the old cell could not be checked afterwards.
    const int nOldSlot = npc.m_RegionIndex;
    const int ox = npc.m_MapX, oy = npc.m_MapY;
    ASSERT_TRUE(w.World().m_Region[nOldSlot].IsNpcCellSet(ox, oy));
    // To the region on the right.
    SyncNpcFields f;
    f.id = 6000;
    // Regions are 512 units wide, so this is the same spot one column to the right.
    f.x = WorldMsgWorld::CX + 512;
    f.y = WorldMsgWorld::CY;
    Play(SyncNpcMsg(f));
    // The known id keeps its slot: the NPC is moved, not removed and created again. The cell mark
    // has to move with it, cleared in the old region and set in the new one.
    EXPECT_EQ(NpcSet.SearchID(6000), n);
    EXPECT_NE(npc.m_RegionIndex, nOldSlot);
    EXPECT_FALSE(w.World().m_Region[nOldSlot].IsNpcCellSet(ox, oy));
    EXPECT_TRUE(w.World().m_Region[npc.m_RegionIndex].IsNpcCellSet(npc.m_MapX, npc.m_MapY));
    EXPECT_EQ(npc.m_RegionId, w.World().m_Region[npc.m_RegionIndex].m_RegionID);
    // A pending request for a new id goes away with its record.
    NpcSet.InsertNpcRequest(6001);
    ASSERT_TRUE(NpcSet.IsNpcRequestExist(6001));
    w.SyncMonster(6001);
    EXPECT_FALSE(NpcSet.IsNpcRequestExist(6001));
}

TEST_F(WorldMessages, SyncNpcOwnNotesReturnPosition) {
    KNpc &me = w.AddPlayer(WorldMsgWorld::CX, WorldMsgWorld::CY);
    SyncNpcFields f;
    f.id = me.m_dwID;
    f.kind = 1;
    f.templ = -1;
    f.x = WorldMsgWorld::CX;
    f.y = WorldMsgWorld::CY;
    Play(SyncNpcMsg(f));
    ASSERT_GE(me.m_RegionIndex, 0);
    int x = 0, y = 0;
    // The expected text is built from the position the NPC holds after the sync, so the recorded
    // note must agree with where the NPC really stands.
    me.GetMpsPos(&x, &y);
    ASSERT_EQ(w.autoplay.calls.size(), 1u);
    EXPECT_EQ(w.autoplay.calls[0], "NoteAutoReturnPositionSync 5 " + std::to_string(x) + " " + std::to_string(y));
}

// The attack speed for 8 frames is the larger of 101 and the NPC's bonus: a bonus of 150 wins, one
// of 50 does not. With 0 or 18 frames the result is 0, whatever the bonus.
TEST_F(WorldMessages, SpeedFromStatesAndBonus) {
    const int n = w.SyncMonster(6100);
    ASSERT_GT(n, 0);
    KNpc &npc = Npc[n];
    EXPECT_EQ(CalcNpcActionSpeed(n, 1, 8), 101);
    npc.m_BaseAttackSpeed = 150;
    EXPECT_EQ(CalcNpcActionSpeed(n, 1, 8), 150);
    npc.m_BaseAttackSpeed = 50;
    EXPECT_EQ(CalcNpcActionSpeed(n, 1, 8), 101);
    // A state of attackspeed_v 200 against a bonus of 150: b = -50, so the base.
    npc.m_BaseAttackSpeed = 150;
    // The state's 200 is taken off the bonus of 150. The remaining -50 is below 101, so the speed
    // falls back to that value.
    KMagicAttrib a = {g_String2MagicID("attackspeed_v"), {200, 0, 0}, 0};
    npc.SetStateSkillEffect(n, 10, 1, 0, &a, 1, 100, 0);
    EXPECT_EQ(CalcNpcActionSpeed(n, 1, 8), 101);
    EXPECT_EQ(CalcNpcActionSpeed(n, 0, 8), 101); // no cast bonus involved
    EXPECT_EQ(CalcNpcActionSpeed(n, 1, 0), 0);
    EXPECT_EQ(CalcNpcActionSpeed(n, 1, 18), 0);
}

TEST_F(WorldMessages, SyncNpcMinRequestsAndKnownNpcs) {
    SyncNpcMinFields f;
    f.id = 0x1234;
    Play({SyncNpcMinMsg(f), SyncNpcMinMsg(f)});
    // Two syncs of an unknown id create no NPC but leave a pending request for it.
    EXPECT_TRUE(NpcSet.IsNpcRequestExist(0x1234));
    // Death on a known NPC clears its states and nothing else.
    const int n = w.SyncMonster(7000);
    ASSERT_GT(n, 0);
    KNpc &npc = Npc[n];
    npc.m_StunState = 1;
    // The death message below carries a different life and an x 100 units away. Both saved values
    // must survive it.
    const int nLife = npc.m_CurrentLife, mx = npc.m_MapX;
    SyncNpcMinFields d;
    d.id = 7000;
    d.doing = 10;
    d.life = 1;
    d.x = WorldMsgWorld::CX + 100;
    d.y = WorldMsgWorld::CY;
    Play(SyncNpcMinMsg(d));
    EXPECT_EQ(npc.m_StunState, 0);
    EXPECT_EQ(npc.m_CurrentLife, nLife);
    EXPECT_EQ(npc.m_MapX, mx);
    // Life lost shows as fly-char kind 0 with option 9 at 0.
    SetCoreOption(CORE_OPTION_ALL_DAMAGE, 0);
    // Life starts at the full 500 so that the 300 in the message is a real loss of 200.
    npc.m_CurrentLife = npc.m_CurrentLifeMax = 500;
    SyncNpcMinFields h;
    h.id = 7000;
    h.life = 300;
    h.lifeMax = 500;
    h.x = WorldMsgWorld::CX;
    h.y = WorldMsgWorld::CY;
    h.currentCamp = 3;
    w.rec.calls.clear();
    Play(SyncNpcMinMsg(h));
    EXPECT_EQ(npc.m_CurrentLife, 300);
    EXPECT_EQ(npc.m_CurrentCamp, 3);
    EXPECT_EQ(npc.m_LastSyncFrame, 1000u);
}

// For the player's own NPC the short sync leaves life and position alone, even though the message
// carries other values for both. The current camp and the NPC byte are still taken over.
TEST_F(WorldMessages, SyncNpcMinOwnChangesOnlyStepFive) {
    KNpc &me = w.AddPlayer(WorldMsgWorld::CX, WorldMsgWorld::CY);
    me.m_CurrentLife = 77;
    const int mx = me.m_MapX;
    SyncNpcMinFields f;
    f.id = me.m_dwID;
    f.life = 5;
    f.x = WorldMsgWorld::CX + 300;
    f.y = WorldMsgWorld::CY;
    f.currentCamp = 2;
    f.attackFrames = 8;
    f.states[0] = 0;
    f.npcByte = 9;
    Play(SyncNpcMinMsg(f));
    EXPECT_EQ(me.m_CurrentLife, 77);
    EXPECT_EQ(me.m_MapX, mx);
    EXPECT_EQ(me.m_CurrentCamp, 2);
    EXPECT_EQ(me.m_SyncNpcByte, 9);
}

TEST_F(WorldMessages, SyncNpcMinPlayer) {
    KNpc &me = w.AddPlayer(WorldMsgWorld::CX, WorldMsgWorld::CY);
    // Saved to show that the three ignored messages leave the player in the same region slot and
    // cell.
    const int nSlot = me.m_RegionIndex, mx = me.m_MapX;
    // A wrong id, a negative point and a point inside the window change nothing.
    Play(SyncNpcMinPlayerMsg(me.m_dwID + 1, 100, 100));
    Play(SyncNpcMinPlayerMsg(me.m_dwID, -600, WorldMsgWorld::CY));
    // 64 units to the right is still on the loaded part of the map, where this message must not
    // pull the player about.
    Play(SyncNpcMinPlayerMsg(me.m_dwID, WorldMsgWorld::CX + 64, WorldMsgWorld::CY));
    EXPECT_EQ(me.m_RegionIndex, nSlot);
    EXPECT_EQ(me.m_MapX, mx);
    EXPECT_TRUE(w.CellMarked(me));
    EXPECT_EQ(w.place.nRefreshes, 0);
    // Outside the window: the map re-centres on the point's region and the NPC joins it.
    const int x = 10 * 512 + 40, y = 7 * 1024 + 64;
    // The point lies in column 10, row 7, away from the centre region in column 5. The last two
    // arguments are the offsets inside the cell, read back below as m_OffX and m_OffY.
    Play(SyncNpcMinPlayerMsg(me.m_dwID, x, y, 5, 6));
    EXPECT_EQ(me.m_RegionId, (7 << 16) | 10);
    ASSERT_GE(me.m_RegionIndex, 0);
    // m_RegionIndex is a slot in the loaded map and m_RegionId the region's own id. Comparing both
    // shows that the map was loaded around the new point and that the NPC was joined to the right
    // slot.
    EXPECT_EQ(w.World().m_Region[me.m_RegionIndex].m_RegionID, (7 << 16) | 10);
    EXPECT_EQ(me.m_OffX, 5);
    EXPECT_EQ(me.m_OffY, 6);
    EXPECT_TRUE(w.CellMarked(me));
    EXPECT_EQ(w.place.nRefreshes, 1); // the scenery follows the re-placed player
}

TEST_F(WorldMessages, RemoveAndRevive) {
    KNpc &me = w.AddPlayer(WorldMsgWorld::CX, WorldMsgWorld::CY);
    // A removal naming the player's own NPC or an unknown id removes nothing. Each still leads to
    // one FreeAllSprite 0 call on the scene, hence the two entries expected below.
    Play({NpcIdMsg(84, me.m_dwID), NpcIdMsg(84, 99999)});
    std::vector<std::string> freed;
    for (const std::string &c : w.world.calls)
        if (c.compare(0, 13, "FreeAllSprite") == 0)
            freed.push_back(c);
    EXPECT_EQ(freed, (std::vector<std::string>{"FreeAllSprite 0", "FreeAllSprite 0"}));
    EXPECT_EQ(NpcSet.SearchID(me.m_dwID), WorldMsgWorld::PLAYER_NPC);
    const int n = w.SyncMonster(8000, WorldMsgWorld::CX + 200);
    ASSERT_GT(n, 0);
    // Taken before the removal, because the NPC's slot can no longer be relied on for its place
    // afterwards.
    const int nSlot = Npc[n].m_RegionIndex, cx = Npc[n].m_MapX, cy = Npc[n].m_MapY;
    Play(NpcIdMsg(84, 8000));
    EXPECT_EQ(NpcSet.SearchID(8000), 0);
    EXPECT_FALSE(w.World().m_Region[nSlot].IsNpcCellSet(cx, cy));
    // Revive: a monster with byte 0 goes, with byte 1 stands again; a player revives.
    const int a = w.SyncMonster(8001), b = w.SyncMonster(8002);
    // Put into death first, so that standing at the end is the work of the revive message.
    Npc[b].m_Doing = do_death;
    Play({PlayerReviveMsg(8001, 0), PlayerReviveMsg(8002, 1)});
    EXPECT_EQ(NpcSet.SearchID(8001), 0);
    EXPECT_EQ(NpcSet.SearchID(8002), b);
    EXPECT_EQ(Npc[b].m_Doing, do_stand);
    (void)a;
    // The player's own NPC revives even with byte 0, the value that removes a monster.
    me.m_Doing = do_death;
    Play(PlayerReviveMsg(me.m_dwID, 0));
    EXPECT_EQ(me.m_Doing, do_stand);
}

TEST_F(WorldMessages, PlayerSyncs) {
    KNpc &me = w.AddPlayer(WorldMsgWorld::CX, WorldMsgWorld::CY);
    const int n = w.SyncMonster(9000);
    ASSERT_GT(n, 0);
    KNpc &other = Npc[n];
    other.m_TemplateIndex = -2;
    PlayerSyncFields f;
    f.id = 9000;
    // 0xA5 is 1010 0101 in binary. Bit 0 gives fight mode 1, bits 1 to 3 give the flags 0, 1, 0,
    // and the upper four bits, 10, are stored less one as 9.
    f.flags = 0xA5;
    f.body = 30;
    f.value9 = -4;
    f.tongId = 3;
    f.tongName = std::string(16, 'g');
    f.tongTitle = "boss";
    for (int i = 0; i < 5; ++i)
        f.colors[i] = static_cast<int16_t>(i + 1);
    // With this option on, another player's NPC shows 87 in place of the sent body 30, while the
    // player's own NPC keeps 30.
    SetCoreOption(CORE_OPTION_SAME_PLAYERS, 1);
    Play(SyncPlayerMsg(f));
    EXPECT_EQ(other.m_FightMode, 1);
    EXPECT_EQ(other.m_SyncPlayerFlag[0], 0);
    EXPECT_EQ(other.m_SyncPlayerFlag[1], 1);
    EXPECT_EQ(other.m_SyncPlayerFlag[2], 0);
    EXPECT_EQ(other.m_SyncHighNibble, 9);
    EXPECT_EQ(other.m_ShownDisguise, 87);
    EXPECT_EQ(other.m_SyncPlayerValue[9], 0); // -4 is not kept
    EXPECT_EQ(std::string(other.m_TongName), std::string(16, 'g'));
    EXPECT_STREQ(other.m_TongText2, "boss");
    EXPECT_EQ(other.m_HelmColor, 1);
    EXPECT_EQ(other.m_ArmorColor, 2);
    EXPECT_EQ(other.m_MantleColor, 3);
    EXPECT_EQ(other.m_WeaponColor, 4);
    EXPECT_EQ(other.m_HorseColor, 5);
    // The own NPC keeps the sent body, value 9 := 0 and its PK state set.
    f.id = me.m_dwID;
    f.value9 = 8;
    f.pkMode = 2;
    f.tongId = 0;
    // Set to 5 so that the 0 checked below must come from the message; the 8 it carries is not
    // taken for the own NPC.
    me.m_SyncPlayerValue[9] = 5;
    Play(SyncPlayerMsg(f));
    // The option is global, so it is switched off again before later checks and tests rely on the
    // sent body.
    SetCoreOption(CORE_OPTION_SAME_PLAYERS, 0);
    EXPECT_EQ(me.m_ShownDisguise, 30);
    EXPECT_EQ(me.m_SyncPlayerValue[9], 0);
    // A tong id of 0 means no tong: the figure becomes -1 and the name is emptied, although the
    // message still carries the 16 letters from before.
    EXPECT_EQ(me.m_TongFigure, -1);
    EXPECT_STREQ(me.m_TongName, "");
    EXPECT_EQ(Player[CLIENT_PLAYER_INDEX].m_cPK.m_nNormalPKState, 2);
    // The minimal sync's 32-byte name without a NUL gives 31 characters.
    PlayerSyncFields m;
    m.id = 9000;
    m.name = std::string(32, 'z');
    Play(SyncPlayerMinMsg(m));
    EXPECT_EQ(std::string(other.m_Name), std::string(31, 'z'));
}

// Points the core's int arithmetic cannot hold are ignored wherever a message carries one.
TEST_F(WorldMessages, PointsBeyondTheMapAreIgnored) {
    SyncNpcFields f;
    f.id = 9100;
    f.x = -5;
    f.y = WorldMsgWorld::CY;
    Play(SyncNpcMsg(f));
    EXPECT_EQ(NpcSet.SearchID(9100), 0);
    const int n = w.SyncMonster(9101);
    ASSERT_GT(n, 0);
    // Any of the three messages below that was accepted would replace this command.
    Npc[n].m_Command = do_none;
    // The points fail in different ways: an x of 33554432 is too large, and the other two have a
    // negative coordinate.
    Play({NpcPointMsg(85, 9101, 1 << 25, 100), NpcPointMsg(86, 9101, 100, -1), NpcSetPosMsg(9101, -1, 5)});
    EXPECT_EQ(Npc[n].m_Command, do_none);
    // A world sync whose region row leaves no room for neighbours loads nothing but goes on.
    SyncWorldFields s;
    s.map = 5;
    // Divided by the region height of 1024 this is row 2097088, far more than the upper 16 bits of
    // a region id can hold.
    s.y = static_cast<int32_t>(0x7FFF0000u);
    // Differs from the starting 1000, so the final check shows that the handler went on past the
    // map it could not load.
    s.frame = 42;
    Play(SyncWorldMsg(s));
    EXPECT_EQ(w.World().m_dwCurrentTime, 42u);
}

// Each field of the full NPC sync read back, for a new NPC and for a known one.
TEST_F(WorldMessages, SyncNpcFieldsReadBack) {
    // Both rows use the id 7100, so their order matters: the first creates the NPC and the second
    // updates it. The values differ between the rows, so one left over from the first would be
    // noticed.
    struct Case {
        const char *name;
        uint16_t level;
        int16_t templ;
        uint8_t camp, currentCamp, series, walk, run, menu, rank;
        int32_t battleGroup, attackFrames, castFrames, dir, dx, dy;
    } cases[] = {
        {"new", 37, 0, 2, 3, 4, 6, 11, 5, 7, 123456, 9, 12, 70, 64, 32},
        {"known", 38, 0, 1, 0, 2, 7, 13, 3, 9, -654321, 10, 14, 21, 96, 64},
    };
    for (const Case &k : cases) {
        SyncNpcFields f;
        f.id = 7100;
        f.level = k.level;
        f.templ = k.templ;
        f.camp = k.camp;
        f.currentCamp = k.currentCamp;
        f.battleGroup = k.battleGroup;
        f.series = k.series;
        f.walk = k.walk;
        f.run = k.run;
        f.attackFrames = k.attackFrames;
        f.castFrames = k.castFrames;
        f.menu = k.menu;
        f.rank = k.rank;
        f.x = WorldMsgWorld::CX + k.dx;
        f.y = WorldMsgWorld::CY + k.dy;
        f.dir = k.dir;
        f.name = "Sói";
        Play(SyncNpcMsg(f));
        const int n = NpcSet.SearchID(7100);
        ASSERT_GT(n, 0) << k.name;
        const KNpc &npc = Npc[n];
        EXPECT_EQ(npc.m_Level, k.level) << k.name;
        EXPECT_EQ(npc.m_TemplateIndex, k.templ) << k.name;
        EXPECT_EQ(npc.m_Camp, k.camp) << k.name;
        EXPECT_EQ(npc.m_CurrentCamp, k.currentCamp) << k.name;
        EXPECT_EQ(npc.m_BattleGroup, k.battleGroup) << k.name;
        EXPECT_EQ(npc.m_Series, k.series) << k.name;
        EXPECT_EQ(npc.m_RankId, k.rank) << k.name;
        EXPECT_FLOAT_EQ(npc.m_CurrentWalkSpeed, k.walk) << k.name;
        EXPECT_FLOAT_EQ(npc.m_CurrentRunSpeed, k.run) << k.name;
        EXPECT_EQ(npc.m_AttackFrames, k.attackFrames) << k.name;
        EXPECT_EQ(npc.m_CastFrames, k.castFrames) << k.name;
        EXPECT_EQ(npc.GetMenuState(), k.menu) << k.name;
        // Directions wrap at 64: the 70 of the first row is stored as 6, and the 21 of the second
        // stays as it is.
        EXPECT_EQ(npc.m_Dir, k.dir & 63) << k.name;
        EXPECT_EQ(npc.m_Kind, 0) << k.name;
        int x = 0, y = 0;
        npc.GetMpsPos(&x, &y);
        EXPECT_EQ(x, f.x) << k.name;
        EXPECT_EQ(y, f.y) << k.name;
        // The NPC keeps its name in the TCVN code page, so the UTF-8 literal is converted before
        // the comparison.
        EXPECT_EQ(std::string(npc.m_Name), utf2tcvn("Sói", 0)) << k.name;
    }
}

// Each value of the two player syncs read back, at its own offset in each message.
TEST_F(WorldMessages, PlayerSyncFieldsReadBack) {
    w.AddPlayer(WorldMsgWorld::CX, WorldMsgWorld::CY);
    const int n = w.SyncMonster(9100);
    ASSERT_GT(n, 0);
    KNpc &other = Npc[n];
    struct Case {
        const char *name;
        bool full;
        // Shifts the values by one for the second message, so that what the first one stored
        // cannot pass for a correct read of the second.
        int32_t seed;
    } cases[] = {{"74", true, 0}, {"75", false, 1}};
    for (const Case &k : cases) {
        const int s = k.seed;
        PlayerSyncFields f;
        f.id = 9100;
        f.value1 = 11111 + s;
        f.value2 = -22222 - s;
        f.helm = uint8_t(3 + s);
        f.armor = uint8_t(4 + s);
        f.equipExtra = uint8_t(5 + s);
        f.horse = 6 + s;
        f.body = 30 + s;
        f.armorThird = 7 + s;
        f.kept = uint8_t(8 + s);
        f.title = uint32_t(5 + s);
        f.tongId = 12 + s;
        f.tongName = "Bang" + std::to_string(s);
        f.tongTitle = "Chu" + std::to_string(s);
        f.tongFigure = uint8_t(2 + s);
        f.name = "Lan" + std::to_string(s);
        f.flags = uint8_t(0x3B - s * 0x10); // fight 1, flags 1 0 1, nibble 3 or 2
        f.value3 = uint8_t(13 + s);
        f.value4 = uint8_t(14 + s);
        f.value5 = 150000 + s;
        f.value6 = -160000 - s;
        f.pkMode = uint8_t(1 + s);
        f.value7 = uint8_t(17 + s);
        f.value8 = uint8_t(18 + s);
        f.value9 = 19;
        for (int i = 0; i < 5; ++i)
            f.colors[i] = static_cast<int16_t>(21 + i + s);
        f.helmVariant = uint8_t(26 + s);
        f.armorVariant = uint8_t(27 + s);
        // The short sync does not carry this byte or value 9. Clearing both first makes the 0
        // expected after it mean that they were left alone, not that the 8 and 19 of the full sync
        // were kept.
        other.m_SyncKeptByte = 0;
        other.m_SyncPlayerValue[9] = 0;
        Play(k.full ? SyncPlayerMsg(f) : SyncPlayerMinMsg(f));
        SCOPED_TRACE(k.name);
        EXPECT_EQ(other.m_SyncPlayerValue[1], 11111 + s);
        EXPECT_EQ(other.m_SyncPlayerValue[2], -22222 - s);
        EXPECT_EQ(other.m_HelmType, 3 + s);
        EXPECT_EQ(other.m_ArmorType, 4 + s);
        EXPECT_EQ(other.m_EquipExtra, 5 + s);
        EXPECT_EQ(other.m_HorseType, 6 + s);
        // The test sends no riding value of its own; the flag goes with a horse type of 6 or 7.
        EXPECT_EQ(other.m_RideHorse, 1);
        EXPECT_EQ(other.m_ShownDisguise, 30 + s);
        EXPECT_EQ(other.m_ArmorThird, 7 + s);
        EXPECT_EQ(other.m_SyncKeptByte, k.full ? 8 : 0);
        EXPECT_EQ(other.m_DisplayValues[0], 5 + s);
        EXPECT_EQ(other.m_TongId, 12 + s);
        EXPECT_EQ(std::string(other.m_TongName), "Bang" + std::to_string(s));
        EXPECT_EQ(std::string(other.m_TongText2), "Chu" + std::to_string(s));
        EXPECT_EQ(other.m_TongFigure, 2 + s);
        EXPECT_EQ(other.m_FightMode, 1);
        EXPECT_EQ(other.m_SyncPlayerFlag[0], 1);
        EXPECT_EQ(other.m_SyncPlayerFlag[1], 0);
        EXPECT_EQ(other.m_SyncPlayerFlag[2], 1);
        // The upper four bits of the flags are stored less one, so 3 reads back as 2 and 2 as 1.
        EXPECT_EQ(other.m_SyncHighNibble, 2 - s);
        EXPECT_EQ(other.m_SyncPlayerValue[3], 13 + s);
        EXPECT_EQ(other.m_SyncPlayerValue[4], 14 + s);
        EXPECT_EQ(other.m_SyncPlayerValue[5], 150000 + s);
        EXPECT_EQ(other.m_SyncPlayerValue[6], -160000 - s);
        // For another player the PK mode is kept in the NPC itself, whereas PlayerSyncs finds the
        // own one in the Player entry.
        EXPECT_EQ(other.m_PKState, 1 + s);
        EXPECT_EQ(other.m_SyncPlayerValue[7], 17 + s);
        EXPECT_EQ(other.m_SyncPlayerValue[8], 18 + s);
        EXPECT_EQ(other.m_SyncPlayerValue[9], k.full ? 19 : 0);
        EXPECT_EQ(other.m_HelmColor, 21 + s);
        EXPECT_EQ(other.m_ArmorColor, 22 + s);
        EXPECT_EQ(other.m_MantleColor, 23 + s);
        EXPECT_EQ(other.m_WeaponColor, 24 + s);
        EXPECT_EQ(other.m_HorseColor, 25 + s);
        EXPECT_EQ(other.m_HelmExtra, 26 + s);
        EXPECT_EQ(other.m_ArmorExtra, 27 + s);
        if (!k.full) {
            // The short sync runs with seed 1, hence this name.
            EXPECT_EQ(std::string(other.m_Name), "Lan1");
        }
    }
}

// The values of the short NPC sync read back from a known NPC, its 18 state graphics included.
TEST_F(WorldMessages, SyncNpcMinFieldsReadBack) {
    w.AddPlayer(WorldMsgWorld::CX, WorldMsgWorld::CY);
    const int n = w.SyncMonster(7200, WorldMsgWorld::CX + 64, WorldMsgWorld::CY);
    ASSERT_GT(n, 0);
    KNpc &npc = Npc[n];
    npc.m_HideStates = 0;
    SyncNpcMinFields f;
    f.id = 7200;
    // The same place the monster was created at, so the message changes its values without moving
    // it.
    f.x = WorldMsgWorld::CX + 64;
    f.y = WorldMsgWorld::CY;
    f.currentCamp = 6;
    f.battleGroup = -424242;
    f.life = 70;
    f.lifeMax = 140;
    f.walk = 9;
    f.run = 17;
    f.attackFrames = 11;
    f.castFrames = 13;
    for (int i = 0; i < 18; ++i)
        f.states[i] = static_cast<uint16_t>(100 + i);
    // Above 127, so that a byte read as signed would come back negative and fail.
    f.npcByte = 0xA7;
    // Moved on after the monster was created at frame 1000, so the stamp checked at the end must
    // come from the short sync.
    w.SetFrame(1777);
    Play(SyncNpcMinMsg(f));
    EXPECT_EQ(npc.m_CurrentCamp, 6);
    EXPECT_EQ(npc.m_BattleGroup, -424242);
    EXPECT_EQ(npc.m_CurrentLife, 70);
    EXPECT_EQ(npc.m_CurrentLifeMax, 140);
    EXPECT_FLOAT_EQ(npc.m_CurrentWalkSpeed, 9);
    EXPECT_FLOAT_EQ(npc.m_CurrentRunSpeed, 17);
    EXPECT_EQ(npc.m_AttackFrames, 11);
    EXPECT_EQ(npc.m_CastFrames, 13);
    for (int i = 0; i < 18; ++i)
        EXPECT_EQ(npc.m_StateGraphics[i], 100 + i) << i;
    EXPECT_EQ(npc.m_SyncNpcByte, 0xA7);
    EXPECT_EQ(npc.m_LastSyncFrame, 1777u);
}
