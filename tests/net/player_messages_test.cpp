/*
 * Feeds hand-built server messages to the protocol dispatcher and checks what they leave in the
 * own NPC, the team record, the task values and the list of outgoing packets. The fixture ties the
 * client player to one NPC slot with known maxima, so each expected value can be worked out from
 * the message. Most messages enter through ProcessNetMsg; the extension message goes straight to
 * its handler. Table tests run their rows on one fixture, so state left by a row has to be reset
 * before the next one is fed.
 */
#include <gtest/gtest.h>

#include <functional>
#include <vector>

#include "core/npc/npc.h"
#include "core/player/player.h"
#include "core/world/sub_world.h"
#include "net/protocol_process.h"
#include "support/core_fakes.h"
#include "support/core_pools.h"
#include "support/player_skill_msg_writer.h"

using testsupport::Bytes;
using testsupport::NormalDataFields;

namespace {

// Members are constructed before SetUp runs, so the pools exist by the time SetUp writes into the
// Player, Npc and SubWorld arrays.
class PlayerMessages : public ::testing::Test {
protected:
    static constexpr int kNpc = 9;
    void SetUp() override {
        // Handlers reach the own NPC through this index; with 0 here the normal data message is
        // ignored, as NormalDataNeedsAnOwnNpc shows.
        Player[CLIENT_PLAYER_INDEX].m_nIndex = kNpc;
        // Four different bytes make the byte order visible: the id goes out as 04 03 02 01 in the
        // team packet.
        Own().m_dwID = 0x01020304;
        Own().m_CurrentLifeMax = 1000;
        Own().m_CurrentManaMax = 500;
        Own().m_CurrentStaminaMax = 300;
        // A normal data message that is taken stamps this time into m_LastSyncFrame.
        SubWorld[0].m_dwCurrentTime = 4321;
    }
    static KNpc &Own() { return Npc[kNpc]; }
    static KPlayerTeam &Team() { return Player[CLIENT_PLAYER_INDEX].m_cTeam; }
    static void Feed(const Bytes &b) { g_ProtocolProcess.ProcessNetMsg(b.data()); }
    // The order is life, stamina, mana, rage, role. Stamina stands before mana, so swapped
    // arguments would still compile.
    static NormalDataFields Values(int nLife, int nStamina, int nMana, int nRage, int nRole) {
        NormalDataFields f;
        f.nLife = nLife;
        f.nStamina = nStamina;
        f.nMana = nMana;
        f.nRage = nRage;
        f.nRole = static_cast<uint8_t>(nRole);
        return f;
    }

    coretest::Pools m_Pools;
    testsupport::FakeNetClient m_Net;
};

TEST_F(PlayerMessages, NormalDataValuesAndLimits) {
    struct Case {
        const char *name;
        std::function<void()> before;
        NormalDataFields msg;
        std::function<void()> check;
    } cases[] = {
        {"each value in its own field", [] {}, Values(700, 222, 333, 44, 9),
         [] {
             EXPECT_EQ(Own().m_CurrentLife, 700);
             EXPECT_EQ(Own().m_CurrentStamina, 222);
             EXPECT_EQ(Own().m_CurrentMana, 333);
             EXPECT_EQ(Own().m_CurrentRage, 44);
         }},
        {"negatives become 0", [] {}, Values(-5, -10, -10, -3, 9),
         [] {
             EXPECT_EQ(Own().m_CurrentLife, 0);
             EXPECT_EQ(Own().m_CurrentStamina, 0);
             EXPECT_EQ(Own().m_CurrentMana, 0);
             EXPECT_EQ(Own().m_CurrentRage, 0);
         }},
        {"cut to the maximum", [] {}, Values(1500, 400, 600, 0, 9),
         [] {
             // Life 1500 is held to the maximum 1000, stamina 400 to 300 and mana 600 to 500.
             EXPECT_EQ(Own().m_CurrentLife, 1000);
             EXPECT_EQ(Own().m_CurrentStamina, 300);
             EXPECT_EQ(Own().m_CurrentMana, 500);
         }},
        {"no cut with maximum 0", [] { Own().m_CurrentLifeMax = 0; }, Values(1500, 10, 10, 0, 9),
         [] { EXPECT_EQ(Own().m_CurrentLife, 1500); }},
        {"pending limits become active",
         [] {
             // Limits wait here until the next normal data message, which moves them to the
             // m_Server maxima and applies them to that same message.
             Own().m_LifeLimit = 500;
             Own().m_ManaLimit = 300;
         },
         Values(800, 10, 100, 0, 9),
         [] {
             // Life 800 against the new limit 500 gives 500, while mana 100 is below 300 and
             // stays. The waiting fields then return to -1, which stands for no limit waiting.
             EXPECT_EQ(Own().m_ServerLifeMax, 500);
             EXPECT_EQ(Own().m_ServerManaMax, 300);
             EXPECT_EQ(Own().m_ServerLife, 500);
             EXPECT_EQ(Own().m_ServerMana, 100);
             EXPECT_EQ(Own().m_LifeLimit, -1);
             EXPECT_EQ(Own().m_ManaLimit, -1);
         }},
        {"active limit recomputed", [] { Own().m_ServerLifeMax = 400; }, Values(300, 10, 10, 0, 9),
         [] { EXPECT_EQ(Own().m_ServerLife, 300); }},
        {"pending-sync flag cleared", [] { Own().m_ServerResources = 1; }, Values(1, 1, 1, 0, 9),
         [] { EXPECT_EQ(Own().m_ServerResources, 0); }},
    };
    for (const Case &c : cases) {
        SCOPED_TRACE(c.name);
        // The reset must come before c.before(), which sets the limits or maximum its row is
        // about. The life maximum is restored too, because one row sets it to 0.
        Own().ResetServerResourceLimits();
        Own().m_CurrentLifeMax = 1000;
        // Cleared so that 4321 below can only come from this row's message.
        Own().m_LastSyncFrame = 0;
        Team() = KPlayerTeam();
        c.before();
        Feed(testsupport::NormalDataMessage(c.msg));
        c.check();
        EXPECT_EQ(Own().m_LastSyncFrame, 4321u);
        // These rows carry role 9, which is none of the roles 0, 1 and 3 used in the team test. It
        // leaves a fresh team record alone and sends nothing.
        EXPECT_EQ(Team().m_nFlag, 0);
        EXPECT_TRUE(m_Net.packets.empty());
    }
}

TEST_F(PlayerMessages, NormalDataTeamRole) {
    // Id 0x4E followed by the own NPC id, low byte first. It is expected just when the role in the
    // message disagrees with the stored team state.
    const std::vector<unsigned char> ask = {0x4E, 0x04, 0x03, 0x02, 0x01};
    struct Case {
        const char *name;
        int nFlag, nFigure, nRole;
        int nFlagAfter, nFigureAfter;
        bool bSent;
    } cases[] = {
        {"joins as member", 0, 0, 1, 1, 1, true},  {"already member", 1, 1, 1, 1, 1, false},
        {"already captain", 1, 0, 3, 1, 0, false}, {"member to captain", 1, 1, 3, 1, 0, true},
        {"leaves", 1, 1, 0, 0, 1, true},           {"not in a team", 0, 0, 0, 0, 0, false},
    };
    // Role 1 ends as flag 1, figure 1 and role 3 as flag 1, figure 0. Role 0 clears the flag but
    // keeps the figure, so the leaving row ends with 0 and 1.
    for (const Case &c : cases) {
        SCOPED_TRACE(c.name);
        // The fake client keeps collecting packets, so those of the row before must go first.
        m_Net.packets.clear();
        Team().m_nFlag = c.nFlag;
        Team().m_nFigure = c.nFigure;
        Feed(testsupport::NormalDataMessage(Values(10, 10, 10, 0, c.nRole)));
        EXPECT_EQ(Team().m_nFlag, c.nFlagAfter);
        EXPECT_EQ(Team().m_nFigure, c.nFigureAfter);
        EXPECT_EQ(m_Net.packets, c.bSent ? std::vector<std::vector<unsigned char>>{ask}
                                         : std::vector<std::vector<unsigned char>>{});
    }
}

TEST_F(PlayerMessages, NormalDataNeedsAnOwnNpc) {
    Player[CLIENT_PLAYER_INDEX].m_nIndex = 0;
    Own().m_CurrentLife = 77;
    Feed(testsupport::NormalDataMessage(Values(10, 10, 10, 0, 1)));
    EXPECT_EQ(Own().m_CurrentLife, 77);
    // The time stamp is untouched as well, so the message was dropped as a whole and not just its
    // values.
    EXPECT_EQ(Own().m_LastSyncFrame, 0u);
    EXPECT_TRUE(m_Net.packets.empty());
}

TEST_F(PlayerMessages, ExtendLimits) {
    struct Case {
        const char *name;
        Bytes msg;
        int nLife, nMana;
    } cases[] = {
        {"RLS1", testsupport::ExtendMessage("RLS1", 500, 300), 500, 300},
        {"length field 15", testsupport::ExtendMessage("RLS1", 500, 300, 15), -1, -1},
        {"other tag", testsupport::ExtendMessage("RLS2", 500, 300), -1, -1},
        {"negative limit", testsupport::ExtendMessage("RLS1", -1, 300), -1, -1},
    };
    for (Case &c : cases) {
        SCOPED_TRACE(c.name);
        Own().ResetServerResourceLimits();
        // The length field counts the bytes after the id, so the message spans that value plus
        // one: 15 means 16 bytes. Zero padding lets the buffer cover what the field claims.
        if (c.msg.size() < static_cast<size_t>((c.msg[1] | c.msg[2] << 8) + 1))
            c.msg.resize(static_cast<size_t>((c.msg[1] | c.msg[2] << 8) + 1), 0);
        g_ProtocolProcess.s2cExtend(c.msg.data());
        // A refused message changes neither limit: with life -1 the valid mana value 300 is not
        // taken either.
        EXPECT_EQ(Own().m_LifeLimit, c.nLife);
        EXPECT_EQ(Own().m_ManaLimit, c.nMana);
    }
    // Exactly the three bytes the walk admits for length field 2.
    Own().ResetServerResourceLimits();
    Bytes tiny = {250, 2, 0};
    g_ProtocolProcess.s2cExtend(tiny.data());
    EXPECT_EQ(Own().m_LifeLimit, -1);
}

TEST_F(PlayerMessages, TaskValueIdComesSecondOnTheWire) {
    // 0x97 is id 151, 2C 01 00 00 is the value 300 and 07 00 is task 7, both low byte first.
    Feed(testsupport::HexBytes("97 2C 01 00 00 07 00"));
    EXPECT_EQ(Player[CLIENT_PLAYER_INDEX].m_cTask.GetSaveVal(7), 300);
    struct Case {
        uint16_t task;
        int32_t value;
    } cases[] = {{8, -1}, {239, 1}, {160, 0x7FFFFFFF}};
    for (const Case &c : cases) {
        Feed(testsupport::SyncTaskValueMessage(c.task, c.value));
        EXPECT_EQ(Player[CLIENT_PLAYER_INDEX].m_cTask.GetSaveVal(c.task), c.value) << c.task;
    }
    // The writes to the other tasks must not have spilled into this one.
    EXPECT_EQ(Player[CLIENT_PLAYER_INDEX].m_cTask.GetSaveVal(7), 300);
    for (int task : {7, 8, 239, 160})
        Player[CLIENT_PLAYER_INDEX].m_cTask.SetSaveVal(task, 0);
}

} // namespace
