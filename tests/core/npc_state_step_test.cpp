/*
 * Runs KNpc::ProcessState one frame at a time and checks what that step does to a slowed NPC, to a
 * random move that runs out and to the player's stamina. Tests set the fields that a frame reads,
 * call ProcessState and compare the fields afterwards. Its return value tells whether the NPC is
 * held for that frame. The random-move and stamina tests also run an ordinary NPC beside the
 * player's, because both rules apply to the client player's NPC alone.
 */
#include <gtest/gtest.h>

#include <string>

#include "core/npc/npc.h"
#include "support/npc_world.h"

namespace {

// Region (5, 7) starts at map (2560, 7168).
constexpr int kX = 2560 + 100;
// Regions are 512 wide and 1024 high here: 5 x 512 = 2560 and 7 x 1024 = 7168. The point (2660,
// 7368) therefore lies well inside region (5, 7).
constexpr int kY = 7168 + 200;

class NpcStateStep : public ::testing::Test {
protected:
    testsupport::NpcWorld w;

    // rfind with position 0 can match only at the start, so this is a prefix test. It finds any
    // command sent to the server, whatever its arguments.
    bool SentAny() const {
        for (auto &c : w.rec.calls)
            if (c.rfind("SendClientCmd", 0) == 0)
                return true;
        return false;
    }
};

TEST_F(NpcStateStep, SlowedStepHoldsOnlyOnOddWorldFrames) {
    KNpc &n = w.AddNpc(5, 0, 0, kX + 50, kY);
    n.m_SlowState = 40;
    // The last two values sit at the top of the unsigned range, where parity must still hold:
    // 0xfffffffe lets the NPC act and 0xffffffff holds it.
    for (unsigned int f : {0u, 1u, 2u, 7u, 0xfffffffeu, 0xffffffffu}) {
        w.SetFrame(f);
        EXPECT_EQ(n.ProcessState(), (f & 1) != 0) << f;
    }
    n.m_SlowState = 0;
    w.SetFrame(1);
    EXPECT_FALSE(n.ProcessState()) << "an NPC no longer slowed is not held";
}

// The stop happens in the frame that takes the counter from 1 to 0. A count of 3 just becomes 2,
// and a count that is already 0 triggers nothing. A queued walk or run is dropped even when the
// NPC isn't moving.
TEST_F(NpcStateStep, RandomMoveEndStandsThePlayer) {
    struct Case {
        bool bPlayer;
        int nDoing, nCmd, nRandMove;
        int nDoingAfter, nCmdAfter, nRandMoveAfter;
        bool bAI;
    } cases[] = {
        {true, do_walk, do_walk, 1, do_stand, do_none, 0, true},
        {true, do_run, do_run, 1, do_stand, do_none, 0, true},
        {true, do_stand, do_run, 1, do_stand, do_none, 0, false},   // queued run dropped, nothing to stop
        {true, do_walk, do_skill, 1, do_stand, do_skill, 0, true},  // other commands stay queued
        {true, do_sit, do_walk, 1, do_sit, do_none, 0, false},      // only a move is stopped
        {true, do_walk, do_walk, 3, do_walk, do_walk, 2, false},    // still moving at random
        {true, do_walk, do_walk, 0, do_walk, do_walk, 0, false},    // no random move: nothing reaches 0
        {false, do_walk, do_walk, 1, do_walk, do_walk, 0, false},   // only the client player's NPC
    };
    KNpc &me = w.AddPlayer(kX, kY);
    KNpc &other = w.AddNpc(5, 0, 0, kX + 50, kY);
    for (const Case &c : cases) {
        KNpc &n = c.bPlayer ? me : other;
        n.m_Doing = c.nDoing;
        n.m_Command = c.nCmd;
        n.m_CommandParam1 = 11;
        n.m_RandMoveFrames = c.nRandMove;
        // Both flags start at 0, so finding 1 afterwards shows that the forced stand switched them
        // on again.
        n.m_ProcessAI = n.m_ProcessState = 0;
        w.rec.calls.clear();
        n.ProcessState();
        const std::string what = std::to_string(c.bPlayer) + " " + std::to_string(c.nDoing) + " " +
                                 std::to_string(c.nCmd) + " " + std::to_string(c.nRandMove);
        EXPECT_EQ(n.m_Doing, c.nDoingAfter) << what;
        EXPECT_EQ(n.m_Command, c.nCmdAfter) << what;
        EXPECT_EQ(n.m_RandMoveFrames, c.nRandMoveAfter) << what;
        EXPECT_EQ(n.m_ProcessAI, c.bAI ? 1 : 0) << what;
        EXPECT_EQ(n.m_ProcessState, c.bAI ? 1 : 0) << what;
        EXPECT_FALSE(SentAny()) << "the stand is not reported: " << what;
    }
}

} // namespace

namespace {

TEST(NpcStateStamina, EveryNinthFrameByDoingAndPkMode) {
    testsupport::NpcWorld w;
    KNpc &me = w.AddPlayer(kX, kY);
    KNpc &other = w.AddNpc(5, 0, 0, kX + 50, kY);
    // The stamina settings are global to the process. They are reset here and again at the end, so
    // that the changed horse value doesn't reach other tests.
    KPlayerStamina &st = PlayerSet.m_cPlayerStamina;
    st = KPlayerStamina();
    st.m_nKillHorseRunSub = 30;
    struct Case {
        const char *what;
        int nDoing, nPK, bHorse, nFrames, nStamina, nMax, bServer;
        int nWant;
    } cases[] = {
        {"sitting", do_sit, 0, 0, 18, 50, 100, 0, 60},
        {"standing", do_stand, 0, 0, 9, 50, 100, 0, 51},
        {"doing none", do_none, 2, 0, 0, 50, 100, 0, 51},
        {"walking killer", do_walk, 2, 0, 9, 50, 100, 0, 32},
        {"running in guild war", do_run, 3, 0, 9, 50, 100, 0, 32},
        {"riding and running", do_run, 3, 1, 9, 50, 100, 0, 20},
        {"walking in peace", do_walk, 0, 0, 9, 50, 100, 0, 50},
        {"attacking", do_attack, 0, 0, 9, 50, 100, 0, 50},
        {"not a ninth frame", do_sit, 0, 0, 10, 50, 100, 0, 50},
        {"cut to the maximum", do_sit, 0, 0, 9, 95, 100, 0, 100},
        {"the server's resources", do_sit, 0, 0, 9, 95, 100, 1, 105},
        {"never below 0", do_run, 2, 0, 9, 5, 100, 0, 0},
    };
    // On frames divisible by 9, frame 0 included, sitting adds 10, standing adds 1, and moving in
    // PK mode 2 or 3 takes 18, so 50 becomes 32. Running on a horse takes the 30 set above,
    // leaving 20. Sitting at 95 gives 105, which is cut to 100 unless the server owns the
    // resources. Running at 5 would give -13 and stops at 0.
    for (const Case &c : cases) {
        me.m_Doing = c.nDoing;
        me.m_RideHorse = c.bHorse;
        me.m_ActiveFrames = c.nFrames;
        me.m_CurrentStamina = c.nStamina;
        me.m_CurrentStaminaMax = c.nMax;
        me.m_ServerResources = static_cast<uint8_t>(c.bServer);
        me.m_PKState = static_cast<uint8_t>(c.nPK);
        me.ProcessState();
        EXPECT_EQ(me.m_CurrentStamina, c.nWant) << c.what;
    }
    me.m_Doing = do_sit;
    me.m_ActiveFrames = 9;
    me.m_CurrentStamina = 50;
    // Frame 9 while sitting would add 10, so an unchanged 50 shows that a stun blocks the gain.
    me.m_StunState = 5;
    me.ProcessState();
    EXPECT_EQ(me.m_CurrentStamina, 50) << "stunned";
    other.m_Doing = do_sit;
    other.m_ActiveFrames = 9;
    other.m_CurrentStamina = 50;
    other.ProcessState();
    EXPECT_EQ(other.m_CurrentStamina, 50) << "only the client player's NPC";
    st = KPlayerStamina();
}

} // namespace
