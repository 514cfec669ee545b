/*
 * Plays built server messages into a small world and reads the outcome from the NPC table. The
 * fixture places the own player and one monster, and each test then sends messages that name an
 * NPC by its id and looks at the queued command, the current action, the position, the skill
 * cooldowns or the sync stamp. Messages about the own NPC are often refused where the same message
 * about the monster is taken, so many tests send both. Frame numbers are set by hand, which makes
 * stamps and cooldowns exact.
 */
#include <gtest/gtest.h>

#include <string>

#include "base/code_page.h"
#include "core/npc/fly_char.h"
#include "core/npc/skill.h"
#include "core/npc_skill_fixture.h"
#include "core/world/core_option.h"
#include "net/protocol_size.h"
#include "net/world_messages.h"
#include "world_msg_helpers.h"

using namespace nettest;
using namespace testsupport;

namespace {

// Sets up the scene that the tests share. Messages use the id 5000, while mon is the monster's
// index in the Npc table, where 0 means none. The frame goes to 1500 only after both NPCs are in,
// so a stamp of 1500 must come from a message under test; the own NPC still carries 1000 from its
// placing. The recorded calls are cleared last to drop those made by the set-up itself.
class NpcMessages : public ::testing::Test {
protected:
    void SetUp() override {
        g_InitProtocol();
        w.AddPlayer(WorldMsgWorld::CX, WorldMsgWorld::CY);
        mon = w.SyncMonster(5000, WorldMsgWorld::CX + 200, WorldMsgWorld::CY);
        ASSERT_GT(mon, 0);
        w.SetFrame(1500);
        w.rec.calls.clear();
    }
    KNpc &Me() { return Npc[WorldMsgWorld::PLAYER_NPC]; }
    KNpc &Mon() { return Npc[mon]; }
    WorldMsgWorld w;
    int mon = 0;
};

} // namespace

TEST_F(NpcMessages, WalkRunJump) {
    Play(NpcPointMsg(85, 5000, 100, 200));
    // Walk, run and jump only queue a command with its target; the test reads the queue, not the
    // position.
    EXPECT_EQ(Mon().m_Command, do_walk);
    EXPECT_EQ(Mon().m_CommandParam1, 100);
    EXPECT_EQ(Mon().m_CommandParam2, 200);
    EXPECT_EQ(Mon().m_LastSyncFrame, 1500u);
    // The own NPC without a random move: nothing, not even a stamp.
    const unsigned int dwOld = Me().m_LastSyncFrame;
    Me().m_Command = do_none;
    Play({NpcPointMsg(85, Me().m_dwID, 1, 2), NpcPointMsg(86, Me().m_dwID, 1, 2), NpcPointMsg(87, Me().m_dwID, 1, 2)});
    EXPECT_EQ(Me().m_Command, do_none);
    EXPECT_EQ(Me().m_LastSyncFrame, dwOld);
    Play(NpcPointMsg(86, 5000, 300, 400));
    EXPECT_EQ(Mon().m_Command, do_run);
}

TEST_F(NpcMessages, HurtDeathSitFlyChar) {
    Play(NpcHurtMsg(5000, 5, 6, 7));
    // Hurt and death change the action at once, unlike the moves above, which wait in m_Command.
    EXPECT_EQ(Mon().m_Doing, do_hurt);
    EXPECT_EQ(Mon().m_LastSyncFrame, 1500u);
    Mon().m_StunState = 1;
    // A new frame for each step tells the stamp of this message from that of the one before.
    w.SetFrame(1501);
    Play(NpcIdMsg(89, 5000));
    EXPECT_EQ(Mon().m_Doing, do_death);
    EXPECT_EQ(Mon().m_CurrentLife, 0);
    EXPECT_EQ(Mon().m_StunState, 0);
    EXPECT_EQ(Mon().m_LastSyncFrame, 1501u);
    // A value of -2 queues do_stand; 0 here, and 3 in DecodedFieldsReadBack, queue do_sit with the
    // value as first parameter.
    Play(NpcValueMsg(122, 5000, -2));
    EXPECT_EQ(Mon().m_Command, do_stand);
    Play(NpcValueMsg(122, 5000, 0));
    EXPECT_EQ(Mon().m_Command, do_sit);
    EXPECT_EQ(Mon().m_CommandParam1, 0);
    // Damage numbers follow option 9; other kinds always show.
    SetCoreOption(CORE_OPTION_ALL_DAMAGE, 0);
    w.SetFrame(1502);
    Play({NpcFlyCharMsg(5000, 0, 10), NpcFlyCharMsg(5000, 2, 30)});
    // Only the stamp is looked at here; FlyCharKindAndValue checks which numbers are added.
    EXPECT_EQ(Mon().m_LastSyncFrame, 1502u);
}

TEST_F(NpcMessages, SetPosNotesOnlyARealMove) {
    const int x = WorldMsgWorld::CX + 64, y = WorldMsgWorld::CY + 32;
    Play(NpcSetPosMsg(Me().m_dwID, x, y));
    int mx = 0, my = 0;
    Me().GetMpsPos(&mx, &my);
    // The position must read back exactly, or the repeat below would not be the same place.
    ASSERT_EQ(mx, x);
    ASSERT_EQ(w.autoplay.calls.size(), 1u);
    EXPECT_EQ(w.autoplay.calls[0], "NoteAutoReturnPositionSync 5 " + std::to_string(x) + " " + std::to_string(y));
    w.autoplay.calls.clear();
    Play(NpcSetPosMsg(Me().m_dwID, x, y)); // already there
    EXPECT_TRUE(w.autoplay.calls.empty());
}

TEST_F(NpcMessages, SkillChecks) {
    const int t = w.SyncMonster(5001, WorldMsgWorld::CX + 300, WorldMsgWorld::CY);
    ASSERT_GT(t, 0);
    // An x of -1 means that y holds the id of a target NPC, so 5001 is the monster added above and
    // 4242 is nobody. Levels run from 1 to 63. For this message 2499 is the last skill id taken,
    // while the direct cast further down still takes 2500.
    struct Case {
        const char *name;
        uint32_t caster, word;
        int level, x, y;
        bool accepted;
    } cases[] = {
        {"target", 5000, 0x40000005, 3, -1, 5001, true},
        {"own caster", 0, 5, 3, 100, 100, false},
        {"level 0", 5000, 5, 0, 100, 100, false},
        {"level 64", 5000, 5, 64, 100, 100, false},
        {"skill 2499", 5000, 2499, 1, 100, 100, true},
        {"skill 2500", 5000, 2500, 1, 100, 100, false},
        {"y -5", 5000, 5, 1, 100, -5, false},
        {"x -2", 5000, 5, 1, -2, 100, false},
        {"target out of view", 5000, 5, 1, -1, 4242, false},
    };
    for (const Case &k : cases) {
        // A caster of 0 in the table stands for the own NPC, whose id is known only at run time.
        // Its casts are refused here.
        const uint32_t caster = k.caster ? k.caster : Me().m_dwID;
        KNpc &c = Npc[NpcSet.SearchID(caster)];
        const int nBefore = c.m_ServerSkillCount;
        Play(NpcSkillMsg(92, caster, k.word, k.level, k.x, k.y));
        // The counter keeps growing over the cases, so only the difference tells whether this
        // message was taken.
        EXPECT_EQ(c.m_ServerSkillCount - nBefore, k.accepted ? 1 : 0) << k.name;
        // Bit 30 of the word is not part of the skill id: 0x40000005 becomes 5. A slot of 0 means
        // that the skill is not in the list, and then there is no level to compare.
        const int nSlot = c.m_SkillList.FindSame(static_cast<int>(k.word & 0xBFFFFFFF));
        if (k.accepted && nSlot > 0) {
            EXPECT_EQ(c.m_SkillList.GetLevel(nSlot), k.level) << k.name;
        }
    }
}

TEST_F(NpcMessages, MenuStateTexts) {
    Play(NpcMenuStateMsg(Me().m_dwID, 2));
    EXPECT_EQ(Me().GetMenuState(), 2);
    Play(NpcMenuStateMsg(Me().m_dwID, 0));
    EXPECT_EQ(Me().GetMenuState(), 0);
    Play({NpcMenuStateMsg(Me().m_dwID, 1), NpcMenuStateMsg(Me().m_dwID, 5)});
    EXPECT_EQ(Me().GetMenuState(), 5);
    // The notes are not cleared in between, so two is the total for the states 2, 0, 1 and 5.
    ASSERT_EQ(w.notes.messages.size(), 2u);
    EXPECT_EQ(w.notes.messages[0], utf2tcvn(g_szTradeOnText, 0) + "|0/0/0");
    EXPECT_EQ(w.notes.messages[1], utf2tcvn(g_szTradeOffText, 0) + "|0/0/0");
    Play(NpcMenuStateMsg(5000, 3));
    EXPECT_EQ(Mon().GetMenuState(), 3);
    // Converting there and back must give the same text, which shows that no letter is lost in the
    // TCVN code page.
    EXPECT_EQ(tcvn2utf8(utf2tcvn(g_szTradeOnText, 0), 1), "Bạn hiện giờ có thể giao dịch");
    EXPECT_EQ(tcvn2utf8(utf2tcvn(g_szTradeOffText, 0), 1), "Bạn hiện giờ không thể giao dịch");
    EXPECT_EQ(Me().m_LastSyncFrame, 1000u); // no stamp
}

TEST_F(NpcMessages, RequestFailSleepHorseRunAttack) {
    // The request is recorded first so that the failure message has something to take out.
    NpcSet.InsertNpcRequest(777);
    Play(NpcIdMsg(131, 777));
    EXPECT_FALSE(NpcSet.IsNpcRequestExist(777));
    w.SetFrame(1600);
    Play(NpcSleepMsg(1, 5000));
    EXPECT_TRUE(Mon().m_DataRes.GetSleepState());
    EXPECT_EQ(Mon().m_LastSyncFrame, 1600u);
    Play(NpcValueMsg(150, 5000, 1));
    EXPECT_EQ(Mon().m_RideHorse, 1);
    // The own NPC rides only through its horse item; without one nothing changes.
    Play(NpcValueMsg(150, Me().m_dwID, 1));
    EXPECT_EQ(Me().m_RideHorse, 0);
    // The stamp does move to 1600: the message counts as a sync even though the ride is refused.
    EXPECT_EQ(Me().m_LastSyncFrame, 1600u);
    std::vector<uint32_t> ids;
    for (uint32_t i = 1; i <= 20; ++i)
        ids.push_back(i);
    // The count from the message is held between 0 and the capacity of 20, so 25 becomes 20 and -3
    // becomes 0. The case with 4 must stay last, as the check after the loop expects that count to
    // survive.
    struct Case {
        int count, kept;
    } cases[] = {{25, 20}, {-3, 0}, {4, 4}};
    for (const Case &k : cases) {
        Play(RunAttackMsg(5000, ids, k.count));
        EXPECT_EQ(Mon().m_RunAttackCount, k.kept);
        EXPECT_EQ(Mon().m_RunAttackCapacity, 20);
    }
    EXPECT_EQ(Mon().m_RunAttackIds[3], 4u);
    Play(RunAttackMsg(0, ids, 3));
    EXPECT_EQ(Mon().m_RunAttackCount, 4); // attacker 0: dropped
}

// Every field a command decodes, read back where it lands on the NPC.
TEST_F(NpcMessages, DecodedFieldsReadBack) {
    struct Case {
        const char *name;
        testsupport::Bytes msg;
        int command, p1, p2, p3;
    } queued[] = {
        {"walk", NpcPointMsg(85, 5000, 1234, 5678), do_walk, 1234, 5678, 0},
        {"run", NpcPointMsg(86, 5000, 2345, 6789), do_run, 2345, 6789, 0},
        {"jump", NpcPointMsg(87, 5000, 3456, 7890), do_jump, 3456, 7890, 0},
        {"sit", NpcValueMsg(122, 5000, 3), do_sit, 3, 0, 0},
        {"stand", NpcValueMsg(122, 5000, -2), do_stand, 0, 0, 0},
    };
    for (const Case &k : queued) {
        Mon().m_Command = do_none;
        // The parameters start at -7 so that one the handler forgets to write can't pass for the 0
        // expected of unused ones, such as the third of a walk.
        Mon().m_CommandParam1 = Mon().m_CommandParam2 = Mon().m_CommandParam3 = -7;
        Play(k.msg);
        EXPECT_EQ(Mon().m_Command, k.command) << k.name;
        EXPECT_EQ(Mon().m_CommandParam1, k.p1) << k.name;
        EXPECT_EQ(Mon().m_CommandParam2, k.p2) << k.name;
        EXPECT_EQ(Mon().m_CommandParam3, k.p3) << k.name;
    }
    // The own NPC never jumps on the server's word.
    Me().m_Command = do_none;
    Play(NpcPointMsg(87, Me().m_dwID, 3456, 7890));
    EXPECT_EQ(Me().m_Command, do_none);

    // Hurt: the three parameters at offsets 6, 10 and 14, in their order.
    Mon().m_Doing = do_stand;
    Play(NpcHurtMsg(5000, 9, 4321, 8765));
    EXPECT_EQ(Mon().m_Doing, do_hurt);
    EXPECT_EQ(Mon().m_ActionFrames, 9);
    EXPECT_EQ(Mon().m_HurtDestX, 4321);
    EXPECT_EQ(Mon().m_HurtDestY, 8765);
}

TEST_F(NpcMessages, FlyCharKindAndValue) {
    SetCoreOption(CORE_OPTION_ALL_DAMAGE, 1);
    Play(NpcFlyCharMsg(5000, 1, 4321));
    // New entries go to the tail, so an unchanged tail pointer below proves that nothing was
    // added.
    KFlyChar *p = static_cast<KFlyChar *>(Mon().m_FlyCharList.GetTail());
    ASSERT_NE(p, nullptr);
    EXPECT_EQ(p->m_btKind, 1);
    EXPECT_STREQ(p->m_szText, "4321");
    // With damage numbers off, kinds 0 and 1 add nothing; kind 2 still does.
    SetCoreOption(CORE_OPTION_ALL_DAMAGE, 0);
    Play(NpcFlyCharMsg(5000, 0, 99));
    EXPECT_EQ(Mon().m_FlyCharList.GetTail(), p);
    Play(NpcFlyCharMsg(5000, 2, 30));
    KFlyChar *q = static_cast<KFlyChar *>(Mon().m_FlyCharList.GetTail());
    ASSERT_NE(q, p);
    EXPECT_EQ(q->m_btKind, 2);
}

TEST_F(NpcMessages, SkillFailedClearsTheNamedCooldown) {
    Mon().m_SkillList.SetSkillLevel(7, 1);
    Mon().m_SkillList.SetSkillLevel(8, 1);
    const int n7 = Mon().m_SkillList.FindSame(7), n8 = Mon().m_SkillList.FindSame(8);
    ASSERT_GT(n7, 0);
    ASSERT_GT(n8, 0);
    struct Case {
        const char *name;
        int doing;
        bool moved;
    } cases[] = {{"standing", do_stand, true}, {"dead", do_death, false}, {"reviving", do_revive, false}};
    int x0 = 0, y0 = 0;
    Mon().GetMpsPos(&x0, &y0);
    for (const Case &k : cases) {
        // Each case starts from the same place and the same cooldowns, since the standing case
        // moves the monster and clears skill 7.
        Mon().SetPos(x0, y0);
        // SetNextCastTime takes a skill id and a delay, GetNextCastTime a list slot. At frame 1500
        // a delay of 500 gives 2000.
        Mon().m_SkillList.SetNextCastTime(7, 500);
        Mon().m_SkillList.SetNextCastTime(8, 500);
        Mon().m_Doing = k.doing;
        Play(NpcSkillFailedMsg(5000, 7, x0 + 96, y0 + 32));
        // Skill 7 falls back to the current frame and may be cast again, while skill 8 keeps its
        // 2000. The cooldown is cleared even for a dead or reviving NPC; only the move to the sent
        // position is left out.
        EXPECT_EQ(Mon().m_SkillList.GetNextCastTime(n7), 1500u) << k.name;
        EXPECT_EQ(Mon().m_SkillList.GetNextCastTime(n8), 2000u) << k.name;
        int x = 0, y = 0;
        Mon().GetMpsPos(&x, &y);
        EXPECT_EQ(x, k.moved ? x0 + 96 : x0) << k.name;
        EXPECT_EQ(y, k.moved ? y0 + 32 : y0) << k.name;
    }
    // Skill id 0 names no cooldown.
    Mon().m_Doing = do_stand;
    Play(NpcSkillFailedMsg(5000, 0, x0, y0));
    EXPECT_EQ(Mon().m_SkillList.GetNextCastTime(n8), 2000u);
}

// The direct cast: its checks on both sides of each bound, and the cooldown it leaves on the caster.
TEST_F(NpcMessages, DirectCastBoundsAndCooldown) {
    npctest::PlacedSkills skills;
    const auto place = [&](int nId, int nLevel, int nStyle, int nTime, int nOnHorse) {
        KSkill &s = skills.Add(nId, nLevel, nStyle);
        s.m_nMinTimePerCast = nTime;
        s.m_nMinTimePerCastOnHorse = nOnHorse;
    };
    // The last two numbers are the cast times on foot and on horseback. A horse time of 0 falls
    // back to the one on foot, so skill 21 leaves 30 when riding.
    place(20, 3, SKILL_SS_InitiativeNpcState, 25, 40);
    place(21, 63, SKILL_SS_PassivityNpcState, 30, 0);
    place(2500, 63, SKILL_SS_InitiativeNpcState, 12, 0);
    place(22, 1, 4, 30, 0); // a style above 3 leaves no cooldown
    place(23, 1, SKILL_SS_InitiativeNpcState, 9, 0);
    // The caster must know the skills, as the cooldown is kept in its list slot.
    for (int id : {20, 21, 22, 23, 2500})
        Mon().m_SkillList.SetSkillLevel(id, 1);
    int x = 0, y = 0;
    Mon().GetMpsPos(&x, &y);
    struct Case {
        const char *name;
        int skill, level, x, y;
        bool ride;
        int cooldown; // -1: dropped
    } cases[] = {
        {"on foot", 20, 3, x + 10, y, false, 25},
        {"riding", 20, 3, x + 10, y, true, 40},
        {"riding, no horse time", 21, 63, x + 10, y, true, 30},
        {"skill 2500 at level 63", 2500, 63, x + 10, y, false, 12},
        {"style above 3", 22, 1, x + 10, y, false, 0},
        {"at the own NPC as target", 23, 1, -1, static_cast<int>(Me().m_dwID), false, 9},
        {"level 0", 23, 0, x + 10, y, false, -1},
        {"level 64", 23, 64, x + 10, y, false, -1},
        {"skill 0", 0, 1, x + 10, y, false, -1},
        {"skill 2501", 2501, 1, x + 10, y, false, -1},
        {"target out of view", 23, 1, -1, 4242, false, -1},
        {"not on the map", 23, 1, -5, y, false, -1},
    };
    for (const Case &k : cases) {
        SCOPED_TRACE(k.name);
        // Every cooldown is put back to 2200 before each case, a value that no accepted cast here
        // leaves, so finding it afterwards means the message was dropped.
        for (int id : {20, 21, 22, 23, 2500}) {
            Mon().m_SkillList.SetNextCastTime(id, 700); // frame 1500 + 700
        }
        Mon().m_RideHorse = k.ride ? 1 : 0;
        Mon().m_Doing = do_stand;
        Play(NpcSkillMsg(126, 5000, static_cast<uint32_t>(k.skill), k.level, k.x, k.y));
        // Ids 0 and 2501 have no slot to look at, so those cases watch skill 23 instead, which
        // must stay untouched.
        const int nId = k.skill >= 1 && k.skill <= 2500 ? k.skill : 23;
        const int nSlot = Mon().m_SkillList.FindSame(nId);
        ASSERT_GT(nSlot, 0);
        // Skill 20 on foot gives 1500 + 25 = 1525 and riding 1540. The style above 3 gives 1500
        // and not 2200, so that cast was taken and only its cooldown is nil.
        EXPECT_EQ(Mon().m_SkillList.GetNextCastTime(nSlot), k.cooldown < 0 ? 2200u : 1500u + k.cooldown);
    }
    Mon().m_RideHorse = 0;
}
