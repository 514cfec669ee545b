/*
 * Drives the automatic play's brain tick by tick in a small test world and checks the fields it
 * changes, the packets it sends and the walks it asks for. The clock is set by hand through
 * SetNow, so a tick without a clock change falls in the same millisecond as the one before. Most
 * tests call Ready for a synchronised bag and the switch on, set up the world, tick and compare.
 * Player, Npc, Object and the item pools are globals shared with the brain, so the fixture resets
 * the pools and some tests put back the fields they touched.
 */
#include "autoplay/player_ai_brain.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <cstring>
#include <string>
#include <vector>

#include "core/player/item_set.h"
#include "core/player/team.h"
#include "core/world/core_time.h"
#include "core/world/obj.h"
#include "core/world/obj_set.h"
#include "core/world/sub_world.h"
#include "support/item_maker.h"
#include "support/npc_world.h"
#include "tests/autoplay/trace_lines.h"

namespace {

int64_t g_nNowMs = 1000000;
KTimeOfDay FixedTime() {
    // Splits the milliseconds into seconds and microseconds: 1000999 becomes 1000 s and 999000 us.
    return {g_nNowMs / 1000, (g_nNowMs % 1000) * 1000};
}

class BrainTest : public ::testing::Test {
protected:
    BrainTest() {
        // The source has to be in place before SetNow, whose IR_UpdateTime reads the time through
        // it. The pools are emptied next, so nothing left by an earlier test is seen by the brain.
        g_SetTimeOfDaySource(FixedTime);
        SetNow(1000000);
        ItemSet.Init();
        ObjSet.ClearPool();
        brain.Register();
        world.AddPlayer(5 * 512 + 100, 7 * 1024 + 200);
        Me().m_ItemList.Init(CLIENT_PLAYER_INDEX);
        brain.Init(CLIENT_PLAYER_INDEX);
    }
    ~BrainTest() override {
        // Done while the brain still exists, as the global pointer set by Register refers to this
        // member.
        brain.Unregister();
        ObjSet.ClearPool();
        ItemSet.Init();
        // FixedTime must not stay installed for tests that do not set this clock.
        g_SetTimeOfDaySource(nullptr);
    }
    static void SetNow(int64_t ms) {
        g_nNowMs = ms;
        // Changing the variable alone is not enough: the core works with the time it took at its
        // last update.
        IR_UpdateTime();
    }
    KPlayer &Me() { return Player[CLIENT_PLAYER_INDEX]; }
    KNpc &MyNpc() { return Npc[testsupport::NpcWorld::PLAYER_NPC]; }
    // Automatic play on with a synchronised bag.
    void Ready() {
        // Completing counts only after a begin, so the order matters. SetActiving flips the
        // switch, so Ready needs it to be off; a test that calls Ready again calls Release first.
        brain.PlayerAIBeginAutoInventorySnapshot();
        brain.CompleteAutoInventorySnapshot();
        brain.SetActiving(KPlayerAIBrain::SWITCH_BUTTON);
        // Drops the line that the switch itself has just traced, so later counts start from zero.
        trace.Clear();
    }
    // Money on the ground at (dx, dy) from the player.
    void PlaceMoney(int nSlot, int dx, int dy) {
        KObj &o = Object[nSlot];
        // Clears what an earlier use left in the slot before the fields are filled in.
        o.Release();
        o.m_nIndex = nSlot;
        o.m_nKind = Obj_Kind_Money;
        o.m_dwID = 7000 + nSlot;
        o.m_nSubWorldID = 0;
        int nRegion = -1;
        // Turns the world position into region, cell and offset, the form in which an object
        // stores its place. The base is the spot where the constructor put the player, so dx and
        // dy are relative to it.
        world.World().Mps2Map(5 * 512 + 100 + dx, 7 * 1024 + 200 + dy, &nRegion, &o.m_nMapX, &o.m_nMapY, &o.m_nOffX,
                              &o.m_nOffY);
        o.m_nRegionIdx = nRegion;
        // The slot has to leave the free list as it joins the used one; in both lists it could be
        // handed out again while the money lies there.
        ObjSet.m_FreeIdx.Remove(nSlot);
        ObjSet.m_UseIdx.Insert(nSlot);
    }
    // A fighting monster of another camp at (dx, dy): hostile to the fighting player.
    KNpc &Monster(int nIndex, int dx, int dy) {
        KNpc &n = world.AddNpc(nIndex, 0, 0, 5 * 512 + 100 + dx, 7 * 1024 + 200 + dy);
        // Camp 2 against the player's camp 4 makes the two hostile. The player's own camp is
        // changed here too, but its fight mode is left to the test.
        n.m_Camp = n.m_CurrentCamp = 2;
        n.m_FightMode = 1;
        n.m_CurrentLife = n.m_CurrentLifeMax = 100;
        MyNpc().m_Camp = MyNpc().m_CurrentCamp = 4;
        return n;
    }
    // Counts over the whole test by the first byte, the message id. The packets are not cleared
    // between ticks, so the expected values are running totals.
    int Sent(int nId) const {
        return static_cast<int>(
            std::count_if(world.net.packets.begin(), world.net.packets.end(),
                          [&](const std::vector<unsigned char> &p) { return !p.empty() && p[0] == nId; }));
    }
    void Tick() { brain.Active(); }
    // The full tick stamps its next 1000 ms step; the guards and the blocked tick never do.
    bool FullTickRan() const { return brain.m_nNextTick != 0; }

    // Members are destroyed in reverse order, so the brain goes before the world it acts on, and
    // the trace goes last.
    TraceLines trace;
    testsupport::NpcWorld world;
    KPlayerAIBrain brain;
};

TEST_F(BrainTest, ReleaseSetsResetValues) {
    // Register in the fixture's constructor has made this brain the global one.
    EXPECT_EQ(g_pAutoPlay, &brain);
    EXPECT_EQ(Me().m_cAI.m_btTownStep, KPlayerAIBrain::TOWN_STEP_IDLE);
    EXPECT_EQ(Me().m_cAI.m_nNpcIndex, testsupport::NpcWorld::PLAYER_NPC);
    EXPECT_EQ(brain.m_nMoneyReplyStep, 1);
    EXPECT_EQ(brain.m_nLastFightMode, -1);
    EXPECT_EQ(brain.m_Set.m_nHealSelfLife, 50);
    EXPECT_EQ(brain.m_Set.m_nHealTeamLife, 50);
    EXPECT_EQ(brain.m_Set.m_nFightRadius, 800);
    EXPECT_EQ(brain.AreAutoInventoryReady(), 0);
}

TEST_F(BrainTest, BagSnapshotSequences) {
    struct Case {
        const char *steps; // B begin, C complete, M mark
        int bReady;
    } cases[] = {{"", 0}, {"BC", 1}, {"BMC", 0}, {"BCM", 0}, {"C", 0}, {"BCBC", 1}};
    // Ready needs a begin and a complete with no mark between or after them: BMC and BCM both end
    // at 0, and a lone C has no begin to finish. BCBC shows that a second full round keeps the bag
    // ready.
    for (const Case &c : cases) {
        brain.Release();
        for (const char *s = c.steps; *s; ++s) {
            if (*s == 'B')
                brain.PlayerAIBeginAutoInventorySnapshot();
            else if (*s == 'C')
                brain.CompleteAutoInventorySnapshot();
            else
                brain.MarkAutoInventoryIncomplete();
        }
        EXPECT_EQ(brain.AreAutoInventoryReady(), c.bReady) << c.steps;
    }
    brain.Release();
    // A full snapshot also moves the potion purchase from state 2 back to 1.
    brain.m_nMedicineState = 2;
    brain.PlayerAIBeginAutoInventorySnapshot();
    brain.CompleteAutoInventorySnapshot();
    EXPECT_EQ(brain.AreAutoInventoryReady(), 1);
    EXPECT_EQ(brain.m_nMedicineState, 1);
}

TEST_F(BrainTest, NotReadyBagRunsOnlyTheBlockedTick) {
    brain.SetActiving(KPlayerAIBrain::SWITCH_BUTTON);
    // Goes through the player's own Active and not Tick(), so the way from the player to the brain
    // is covered as well.
    Me().Active();
    EXPECT_FALSE(FullTickRan());
    EXPECT_EQ(world.notes.messages.size(), 1u); // the waiting text of the blocked bag
    EXPECT_NE(world.notes.messages[0].find("AUTO dang cho: Tui do chua dong bo"), std::string::npos);
    // In fight mode at low life: one portal read, none again within 5,000 ms.
    MyNpc().m_FightMode = 1;
    // 10 of 100 is 10 percent, below the 50 percent limit set below, so the low-life portal is
    // wanted.
    MyNpc().m_CurrentLife = 10;
    MyNpc().m_CurrentLifeMax = 100;
    brain.m_Set.m_bPortalLowLife = 1;
    brain.m_Set.m_nPortalLifePercent = 50;
    world.net.connected = true;
    testsupport::ItemSpec scroll;
    scroll.nGenre = 5;
    scroll.nDetail = 1;
    const int nScroll = testsupport::MakePoolItem(scroll);
    ASSERT_GT(Me().m_ItemList.Add(nScroll, ITEM_PLACE_BAG, 0, 0), 0);
    // A running total, told apart from other messages by the id 90 and the length of 9 bytes.
    auto portals = [&] {
        return std::count_if(world.net.packets.begin(), world.net.packets.end(),
                             [](const std::vector<unsigned char> &p) { return p.size() == 9 && p[0] == 90; });
    };
    Me().Active();
    // 4,000 ms after the first read, so it is held back. The next try at 1006001 is 6,001 ms after
    // it and goes out.
    SetNow(1004000);
    Me().Active();
    EXPECT_EQ(portals(), 1);
    SetNow(1006001);
    Me().Active();
    EXPECT_EQ(portals(), 2);
}

TEST_F(BrainTest, SwitchTogglesAndClearsTargets) {
    KNpc &n = MyNpc();
    brain.SetActiving(KPlayerAIBrain::SWITCH_BUTTON);
    EXPECT_EQ(brain.IsActiving(), 1);
    // Targets and an aura left from play, to show that switching off clears them on the NPC as
    // well as in the brain.
    n.m_LockedNpc = 12;
    n.m_LockedObject = 3;
    brain.m_nAuraSkill = 55;
    brain.m_bManualAttack = 1;
    brain.SetActiving(KPlayerAIBrain::SWITCH_BUTTON);
    EXPECT_EQ(brain.IsActiving(), 0);
    EXPECT_EQ(brain.m_bManualAttack, 0);
    EXPECT_EQ(n.m_LockedNpc, 0);
    EXPECT_EQ(n.m_LockedObject, 0);
    EXPECT_EQ(brain.m_nAuraSkill, 0);
    EXPECT_EQ(n.m_AuraSkill, 0);
    // Each press traces one line with the new state: 1 for the first press, 0 for the second.
    EXPECT_EQ(trace.Count(KPlayerAIBrain::TRACE_SWITCH, 1, 1, 0), 1u) << trace.All();
    EXPECT_EQ(trace.Count(KPlayerAIBrain::TRACE_SWITCH, 1, 0, 0), 1u) << trace.All();
    EXPECT_EQ(Me().m_cAI.m_btTownStep, KPlayerAIBrain::TOWN_STEP_IDLE); // switching off leaves the step
    // With the travel charm on and nothing pending, switching on starts the town services.
    Me().m_cAI.m_nQuestRoute = 1;
    brain.m_bTownDone = 1;
    brain.SetActiving(KPlayerAIBrain::SWITCH_SERVER);
    EXPECT_EQ(Me().m_cAI.m_btTownStep, 0);
    EXPECT_EQ(brain.m_bTownDone, 0);
    // Not with a sale pending.
    brain.SetActiving(KPlayerAIBrain::SWITCH_SERVER);
    // The call above turned the switch off, so the next one turns it on again. The step is set to
    // idle by hand to show that a pending sale keeps the services from starting.
    Me().m_cAI.m_btTownStep = KPlayerAIBrain::TOWN_STEP_IDLE;
    brain.m_bSalePending = 1;
    brain.SetActiving(KPlayerAIBrain::SWITCH_SERVER);
    EXPECT_EQ(Me().m_cAI.m_btTownStep, KPlayerAIBrain::TOWN_STEP_IDLE);
}

// No message carries the NPC's blocking state words, so nothing but the switch and a bound
// character decides; the NPC's own states (stunned, in a stall) hold nothing back.
TEST_F(BrainTest, ActivityFollowsTheSwitchAndTheBoundNpc) {
    struct Case {
        int bSwitch, bBound, bStunned;
        int nActive;
    } cases[] = {
        {0, 1, 0, 0}, {1, 1, 0, 1}, {1, 0, 0, 0}, {0, 0, 0, 0}, {1, 1, 1, 1}, {0, 1, 1, 0},
    };
    for (const Case &c : cases) {
        // Binds the NPC again first, since the case before may have ended without one. The switch
        // outlives this call, so it is compared and pressed only when it differs from the case.
        brain.KeepForNpc(testsupport::NpcWorld::PLAYER_NPC);
        if (brain.GetAutoPlaySwitch() != c.bSwitch)
            brain.SetActiving(KPlayerAIBrain::SWITCH_BUTTON);
        MyNpc().m_StunState = c.bStunned;
        if (!c.bBound)
            brain.KeepForNpc(0);
        EXPECT_EQ(brain.IsActiving(), c.nActive) << c.bSwitch << c.bBound << c.bStunned;
        EXPECT_EQ(brain.GetAutoPlaySwitch(), c.bSwitch);
        // The switch line of the trace names a bound NPC's blocking word as 0, none as -1.
        trace.Clear();
        // The press reverses the switch, hence !c.bSwitch in the expected line; the second press
        // puts it back.
        brain.SetActiving(KPlayerAIBrain::SWITCH_BUTTON);
        EXPECT_EQ(trace.Count(KPlayerAIBrain::TRACE_SWITCH, 1, !c.bSwitch, c.bBound ? 0 : -1), 1u) << trace.All();
        brain.SetActiving(KPlayerAIBrain::SWITCH_BUTTON);
    }
    // The NPC is a global and would stay stunned for the next test.
    MyNpc().m_StunState = 0;
}

TEST_F(BrainTest, NoNpcIsNeverActive) {
    brain.SetActiving(KPlayerAIBrain::SWITCH_BUTTON);
    brain.KeepForNpc(0);
    EXPECT_EQ(brain.IsActiving(), 0);
    // Both kinds of tick are called directly and have to return without doing anything when no NPC
    // is bound.
    brain.Active();
    brain.ActiveInventoryBlocked();
    EXPECT_FALSE(FullTickRan());
    EXPECT_TRUE(world.net.packets.empty());
}

TEST_F(BrainTest, WaitingTextsAreDeduplicated) {
    brain.SetActiving(KPlayerAIBrain::SWITCH_BUTTON);
    auto &msgs = world.notes.messages;
    EXPECT_EQ(brain.StopWithError("abc"), 1);
    EXPECT_EQ(brain.m_bErrorStop, 1);
    // 9,999 ms after the first text, so the repeat is swallowed; at 1010000 the full 10,000 ms
    // have passed and it is posted again.
    SetNow(1009999);
    brain.StopAutoWithError("abc");
    ASSERT_EQ(msgs.size(), 1u);
    EXPECT_EQ(msgs[0].substr(0, msgs[0].find('|')), "AUTO dang cho: abc");
    SetNow(1010000);
    brain.StopAutoWithError("abc");
    EXPECT_EQ(msgs.size(), 2u);
    // Another text does not wait for the 10,000 ms: it is posted at the same clock time.
    brain.StopAutoWithError("other");
    EXPECT_EQ(msgs.size(), 3u);
    brain.StopAutoWithError(nullptr);
    ASSERT_EQ(msgs.size(), 4u);
    EXPECT_EQ(msgs[3].substr(0, msgs[3].find('|')), "AUTO dang cho: Du lieu chua san sang");
    // The cut applies to the reason alone: 150 of the 300 characters remain, and the prefix is not
    // counted in them.
    const std::string sLong(300, 'x');
    brain.StopAutoWithError(sLong.c_str());
    ASSERT_EQ(msgs.size(), 5u);
    EXPECT_EQ(msgs[4].substr(0, msgs[4].find('|')), "AUTO dang cho: " + std::string(150, 'x'));
    // Off: the error is noted but nothing is posted, and automatic play is not switched.
    brain.SetActiving(KPlayerAIBrain::SWITCH_BUTTON);
    brain.StopAutoWithError("quiet");
    EXPECT_EQ(msgs.size(), 5u);
}

TEST_F(BrainTest, TargetNameIsBounded) {
    const std::string sLong(200, 'n');
    brain.SetTargetName(sLong.c_str());
    // Of 200 characters 79 are kept, and the text must still end in a zero for the string to be
    // built from it. A null name empties it.
    EXPECT_EQ(std::string(brain.m_szTargetName), std::string(79, 'n'));
    brain.SetTargetName(nullptr);
    EXPECT_EQ(brain.m_szTargetName[0], 0);
}

TEST_F(BrainTest, GuardsStopTheTick) {
    enum { LIFE0, TRADING, DEATH, REVIVE, OFF, AUTOPATH };
    for (int c : {LIFE0, TRADING, DEATH, REVIVE, OFF, AUTOPATH}) {
        // Each round starts from a reset brain: a step time left by an earlier round would make
        // FullTickRan true, and the OFF round leaves the switch off.
        brain.Release();
        Ready();
        KNpc &n = MyNpc();
        // Puts every guard back to its passing value, so that just the one chosen below can stop
        // the tick.
        n.m_CurrentLife = 100;
        n.m_Doing = do_stand;
        n.m_StallName[0] = 0;
        Me().m_nAutoPathOwner = 0;
        switch (c) {
        case LIFE0:
            n.m_CurrentLife = 0;
            break;
        case TRADING:
            n.m_StallName[0] = 'x';
            break;
        case DEATH:
            n.m_Doing = do_death;
            break;
        case REVIVE:
            n.m_Doing = do_revive;
            break;
        case OFF:
            brain.SetActiving(KPlayerAIBrain::SWITCH_BUTTON);
            break;
        case AUTOPATH:
            Me().m_nAutoPathOwner = 1;
            break;
        }
        Tick();
        EXPECT_FALSE(FullTickRan()) << c;
    }
    // The NPC and the player are globals, so the last values would reach later tests.
    MyNpc().m_StallName[0] = 0;
    Me().m_nAutoPathOwner = 0;
}

TEST_F(BrainTest, ManualWalk) {
    Ready();
    world.net.connected = true;
    brain.m_Set.m_bPickMoney = brain.m_Set.m_bPickNoFight = 1;
    PlaceMoney(5, 50, 0);
    MyNpc().m_Doing = do_run;
    // Stands for a walk the player started by hand; it lasts while the NPC runs and ends at the
    // first tick that finds it standing.
    brain.SetManualWalk(1);
    brain.m_IgnoredNpcs[0] = 9;
    Tick();
    EXPECT_EQ(brain.m_byAuraTurn, 1); // the aura step
    EXPECT_EQ(brain.m_IgnoredNpcs[0], 0);
    EXPECT_EQ(Sent(91), 1); // picked up on the way
    // 500 ms later the 1000 ms step is not due, but picking up is tried on every tick of the walk,
    // so a second request goes out.
    SetNow(1000500);
    Tick();
    EXPECT_EQ(brain.m_byAuraTurn, 1); // once per 1000 ms
    EXPECT_EQ(Sent(91), 2);
    // Standing ends the walk, and this tick sends no further pick-up although the money still lies
    // there.
    MyNpc().m_Doing = do_stand;
    SetNow(1000600);
    Tick();
    EXPECT_EQ(Me().m_cAI.m_bManualWalk, 0);
    EXPECT_EQ(Sent(91), 2);
}

TEST_F(BrainTest, OutOfFightModeInTown) {
    Ready();
    MyNpc().m_FightMode = 0;
    Tick();
    EXPECT_EQ(Me().m_cAI.m_btTownStep, KPlayerAIBrain::TOWN_STEP_IDLE); // no town step
    EXPECT_TRUE(world.net.packets.empty());                             // no pick-up, no fight
    EXPECT_EQ(brain.m_byAuraTurn, 1);                                   // the support step ran
    // The travel charm on: the next 1000 ms step starts the service cycle.
    Me().m_cAI.m_nQuestRoute = 1;
    // The first tick at 1000000 set the next step to 1001000, so this time is just past it.
    SetNow(1001001);
    Tick();
    EXPECT_EQ(Me().m_cAI.m_btTownStep, 0);
}

TEST_F(BrainTest, LeavingFightModeClearsIgnoredAndStops) {
    Ready();
    world.SetFrame(10);
    MyNpc().m_FightMode = 1;
    // This tick makes the brain note fight mode 1; without it the change to 0 below would not be
    // seen as leaving the fight.
    Tick();
    world.rec.calls.clear();
    brain.m_IgnoredNpcs[3] = 44;
    // The entry is only 1,001 ms old at the next tick, far from the 30 s limit, so its removal
    // comes from the change of mode.
    brain.m_IgnoredNpcTimes[3] = IR_GetWallClockMs();
    brain.m_nTargetNpc = 44;
    MyNpc().m_FightMode = 0;
    SetNow(1001001);
    Tick();
    EXPECT_EQ(brain.m_IgnoredNpcs[3], 0);
    EXPECT_EQ(brain.m_nTargetNpc, 0);
    EXPECT_EQ(brain.m_nLastFightMode, 0);
    const auto walks = world.Named("SendClientCmdRun");
    ASSERT_EQ(walks.size(), 1u); // stopped where it stands
    // The run to the player's own position is how the character is made to stop.
    EXPECT_EQ(walks[0], "SendClientCmdRun " + std::to_string(5 * 512 + 100) + " " + std::to_string(7 * 1024 + 200));
}

// The core clock is the wall clock's milliseconds in 32 bits: a fresh brain's first 1000 ms
// step runs at once wherever the clock stands, and then once per second.
TEST_F(BrainTest, TheFirstStepRunsAtAnyClock) {
    // An ordinary time, one with the top bit of the 32-bit clock set, and one 256 ms before that
    // clock wraps.
    for (int64_t nNow : {int64_t(1000000), int64_t(0x80000000) + 5, int64_t(0xFFFFFF00)}) {
        SetNow(nNow);
        brain.Release();
        Ready();
        MyNpc().m_FightMode = 0;
        Tick();
        EXPECT_EQ(brain.m_byAuraTurn, 1) << nNow; // the support step of the 1000 ms step ran
        // For 0xFFFFFF00 the sum passes 32 bits: 4294967040 + 1000 - 4294967296 = 744, and that
        // wrapped value is what the brain must hold.
        EXPECT_EQ(brain.m_nNextTick, uint32_t(nNow + 1000)) << nNow;
        SetNow(nNow + 999);
        Tick();
        EXPECT_EQ(brain.m_byAuraTurn, 1) << nNow;
    }
}

TEST_F(BrainTest, WalksAfterTheCaptainInsteadOfFighting) {
    Ready();
    world.SetFrame(10);
    MyNpc().m_FightMode = 1;
    brain.m_Set.m_bFollowCaptain = 1;
    brain.m_Set.m_nFollowDistance = 200;
    brain.m_Set.m_bAttackMonsters = 1;
    Me().m_cTeam.m_nFlag = 1;
    std::strcpy(g_Team[0].m_sMember[0].Name, "Cap");
    const int x = 5 * 512 + 100, y = 7 * 1024 + 200;
    KNpc &cap = world.AddNpc(200, 1, -1, x + 400, y);
    // The captain's NPC is given the same name as the first team member, so that the two can be
    // matched.
    std::strcpy(cap.m_Name, "Cap");
    Monster(201, 100, 0);
    // Any target will do; the walk has to drop it. The captain is 400 units away, beyond the 200
    // allowed, so the monster at 100 is passed over.
    brain.m_nTargetNpc = 9;
    Tick();
    EXPECT_EQ(brain.m_nTargetNpc, 0);
    const auto walks = world.Named("SendClientCmdRun");
    ASSERT_FALSE(walks.empty());
    EXPECT_EQ(walks.back(), "SendClientCmdRun " + std::to_string(x + 400) + " " + std::to_string(y));
    // Near enough: no walk, the fight goes on.
    brain.m_Set.m_nFollowDistance = 500;
    SetNow(1001001);
    // 400 is now within the 500 allowed, so the monster gets chosen.
    Tick();
    EXPECT_EQ(brain.m_nTargetNpc, 201);
    // The team table and the player are globals; a left-over captain would steer later tests.
    g_Team[0].m_sMember[0].Name[0] = 0;
    Me().m_cTeam.m_nFlag = 0;
}

TEST_F(BrainTest, PickUpThenFight) {
    Ready();
    world.net.connected = true;
    world.SetFrame(10);
    MyNpc().m_FightMode = 1;
    Tick(); // the fight-mode change
    brain.m_Set.m_bPickMoney = 1;
    brain.m_Set.m_bAttackMonsters = 1;
    Monster(300, 300, 0);
    // Money near: picking it ends the tick, no fight.
    PlaceMoney(5, 50, 0);
    Tick();
    EXPECT_EQ(Sent(91), 1);
    EXPECT_EQ(brain.m_nTargetNpc, 0);
    // Ignored money: the fight goes on.
    brain.m_IgnoredObjects[0] = 5;
    // The entry needs a current time, as old entries are forgotten. The value 5 is the slot of the
    // money placed above.
    brain.m_IgnoredObjectTimes[0] = IR_GetWallClockMs();
    Tick();
    EXPECT_EQ(Sent(91), 1);
    EXPECT_EQ(brain.m_nTargetNpc, 300);
    EXPECT_EQ(brain.m_nCurObject, 0);
    // The current target is kept with "Mục tiêu hiện tại", even with a nearer one around.
    Monster(301, 100, 0);
    // With priority 1 monster 300 stays the target at 300 units, although 301 stands at 100; with
    // priority 0 the nearer one takes its place.
    brain.m_Set.m_nTargetPriority = 1;
    Tick();
    EXPECT_EQ(brain.m_nTargetNpc, 300);
    brain.m_Set.m_nTargetPriority = 0;
    Tick();
    EXPECT_EQ(brain.m_nTargetNpc, 301);
    // An ignored monster with no current target: idle.
    brain.m_nTargetNpc = 0;
    brain.m_IgnoredNpcs[0] = 301;
    brain.m_IgnoredNpcs[1] = 300;
    brain.m_IgnoredNpcTimes[0] = brain.m_IgnoredNpcTimes[1] = IR_GetWallClockMs();
    Tick();
    EXPECT_EQ(brain.m_nTargetNpc, 0);
}

TEST_F(BrainTest, IdleWalksBackToTheFightPoint) {
    Ready();
    world.SetFrame(10);
    MyNpc().m_FightMode = 1;
    const int x = 5 * 512 + 100, y = 7 * 1024 + 200;
    brain.m_Set.m_bFightAroundPoint = 1;
    brain.m_Set.m_nFightPointMap = brain.CurrentMap();
    brain.m_Set.m_nFightPointX = x + 30;
    brain.m_Set.m_nFightPointY = y + 30;
    Tick();
    EXPECT_TRUE(world.Named("SendClientCmdRun").empty()); // 42 units away: near enough
    // Now 300 across and 30 down, about 301 units, which is far enough to walk. Y was not changed,
    // hence y + 30 in the walk.
    brain.m_Set.m_nFightPointX = x + 300;
    SetNow(1001001);
    Tick();
    const auto walks = world.Named("SendClientCmdRun");
    ASSERT_EQ(walks.size(), 1u);
    EXPECT_EQ(walks[0], "SendClientCmdRun " + std::to_string(x + 300) + " " + std::to_string(y + 30));
}

TEST_F(BrainTest, IgnoredNpcsAreForgottenAfter30s) {
    Ready();
    MyNpc().m_FightMode = 1;
    Tick();
    brain.m_IgnoredNpcs[2] = 9;
    brain.m_IgnoredNpcTimes[2] = IR_GetWallClockMs();
    brain.m_IgnoredObjects[4] = -7;
    // Stamped 1,000 ms earlier than the NPC's entry. At 1030000 the object's age is 31,000 ms and
    // it is dropped, while the NPC's is exactly 30,000 and stays; one millisecond more ends that
    // one too.
    brain.m_IgnoredObjectTimes[4] = IR_GetWallClockMs() - 1000;
    SetNow(1030000);
    Tick();
    EXPECT_EQ(brain.m_IgnoredNpcs[2], 9);
    EXPECT_EQ(brain.m_IgnoredObjects[4], 0);
    SetNow(1030001);
    Tick();
    EXPECT_EQ(brain.m_IgnoredNpcs[2], 0);
}

TEST_F(BrainTest, FilteredItemIsThrownAwayOncePerSecond) {
    Ready();
    world.net.connected = true;
    brain.m_Set.m_bFilterEquip = 1;
    const int nItem = testsupport::MakePoolItem(testsupport::Equipment(0));
    Item[nItem].m_btTradeLock = Item[nItem].m_btDropLock = 0; // neither bound nor locked
    // The item stays in the bag here, since no server takes it away, so each 1000 ms step asks
    // again.
    ASSERT_GT(Me().m_ItemList.Add(nItem, ITEM_PLACE_BAG, 0, 0), 0);
    Tick();
    SetNow(1000999);
    // 999 ms after the first tick the step is not due, so the total is still 1.
    Tick();
    EXPECT_EQ(Sent(95), 1);
    SetNow(1001001);
    Tick();
    EXPECT_EQ(Sent(95), 2);
}

TEST_F(BrainTest, TickSurvivesTheClockWrap) {
    Ready();
    brain.m_nNextTick = 0xFFFFFF00u;          // due 256 ms before the wrap
    SetNow(int64_t(0x100000000LL) * 1 + 100); // l_Time 100 after the wrap
    // A plain comparison of 100 with 0xFFFFFF00 would say the step is far off. The 32-bit
    // difference is 100 + 256 = 356 ms, so it is overdue and runs.
    Tick();
    EXPECT_EQ(brain.m_byAuraTurn, 1); // the 1000 ms step ran
    Tick();
    EXPECT_EQ(brain.m_byAuraTurn, 1);
}

TEST_F(BrainTest, KeepForNpcClearsOnlyRunState) {
    Ready();
    brain.m_Set.m_nFightRadius = 1234;
    Me().m_cAI.m_btTownStep = 17;
    brain.m_nNextTick = 55;
    Me().m_cAI.m_bManualWalk = 1;
    brain.m_nTargetNpc = 3;
    brain.m_nCurObject = 4;
    brain.m_nChaseCount = 2;
    brain.m_nPickTries = 2;
    brain.m_nLastFightMode = 1;
    brain.m_IgnoredNpcs[0] = 8;
    brain.m_IgnoredObjects[0] = 8;
    brain.KeepForNpc(testsupport::NpcWorld::PLAYER_NPC);
    EXPECT_EQ(brain.m_Set.m_nFightRadius, 1234);
    EXPECT_EQ(Me().m_cAI.m_btTownStep, 17);
    EXPECT_EQ(brain.m_nNextTick, 0u);
    EXPECT_EQ(Me().m_cAI.m_bManualWalk, 0);
    // All four were set above zero, so a sum of 0 shows that each was cleared.
    EXPECT_EQ(brain.m_nTargetNpc + brain.m_nCurObject + brain.m_nChaseCount + brain.m_nPickTries, 0);
    EXPECT_EQ(brain.m_nLastFightMode, -1);
    EXPECT_EQ(brain.m_IgnoredNpcs[0] + brain.m_IgnoredObjects[0], 0);
    EXPECT_EQ(brain.IsActiving(), 1);
}

} // namespace

namespace {

TEST_F(BrainTest, PendingJobsDriveTheServiceStep) {
    struct Case {
        const char *name;
        // A member pointer lets one loop raise a different pending mark for each row.
        int KPlayerAIBrain::*pending;
        int nStep; // the step after the tick: the job's, or where its shop work moved it
    } cases[] = {
        {"money", &KPlayerAIBrain::m_bMoneyPending, 32},
        {"portal purchase (nothing wanted)", &KPlayerAIBrain::m_bPortalBuyPending, 42},
        {"repair (waiting for the server)", &KPlayerAIBrain::m_bRepairPending, 18},
        {"store", &KPlayerAIBrain::m_bStorePending, 6},
        {"sale (the item is gone)", &KPlayerAIBrain::m_bSalePending, 15},
    };
    for (const Case &c : cases) {
        brain.Release();
        Ready();
        // The step the money job returns to, hence the 32 in its row; the other rows end at steps
        // of their own.
        brain.m_nMoneyStep = 32;
        brain.*c.pending = 1;
        // The round before ended at 1000999. Without going back, the next step would be stamped
        // 1001999 and not 1001000.
        SetNow(1000000);
        Tick();
        EXPECT_EQ(Me().m_cAI.m_btTownStep, c.nStep) << c.name;
        EXPECT_EQ(brain.m_nNextTick, 1001000u) << c.name;
        SetNow(1000999);
        Tick();
        EXPECT_EQ(brain.m_nNextTick, 1001000u) << c.name; // once per 1000 ms
    }
    // A potion purchase runs alone, once per 1000 ms: nothing was wanted, so it ends.
    brain.Release();
    Ready();
    brain.m_nMedicineState = 1;
    brain.m_nMedicineStep = 16;
    // Where the service goes when the purchase ends. With nothing wanted that happens in one tick,
    // and the state falls to 0.
    brain.m_nMedicineNextStep = 18;
    Tick();
    EXPECT_EQ(Me().m_cAI.m_btTownStep, 18);
    EXPECT_EQ(brain.m_nMedicineState, 0);
    // A step inside the service cycle without a job keeps the play part off.
    brain.Release();
    Ready();
    Me().m_cAI.m_btTownStep = 20;
    Tick();
    EXPECT_TRUE(FullTickRan());
    EXPECT_EQ(brain.m_byAuraTurn, 0); // no support step of the play part
}

TEST_F(BrainTest, TownDoneWatch) {
    Ready();
    brain.m_bTownDone = 1;
    brain.m_nTownDoneMap = brain.CurrentMap();
    brain.m_Set.m_bGotoTrainMap = 1;
    Tick();
    EXPECT_EQ(brain.m_bTownDone, 0);
    EXPECT_EQ(Me().m_cAI.m_btTownStep, 33); // off to the training place
    brain.Release();
    Ready();
    brain.m_bTownDone = 1;
    // The mark belongs to the map where the services were done. On another map it is dropped and
    // no journey starts, unlike the first half, which goes to step 33.
    brain.m_nTownDoneMap = brain.CurrentMap() + 1;
    Tick();
    EXPECT_EQ(brain.m_bTownDone, 0);
    EXPECT_EQ(Me().m_cAI.m_btTownStep, KPlayerAIBrain::TOWN_STEP_IDLE);
}

} // namespace
