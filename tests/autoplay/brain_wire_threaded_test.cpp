/*
 * Drives the brain through team, potion, throw-away, pick-up and attack steps and checks the bytes
 * that arrive at a loopback server. The fixture swaps the recording client of BrainWorld for a
 * real connected one, and Next takes one payload at a time. Payloads are read in sending order, so
 * an extra or missing message in one step upsets the checks of the later ones.
 */
#include <gtest/gtest.h>

#include <memory>

#include "core/npc/npc_skill.h"
#include "core/player/team.h"
#include "net/client_globals.h"
#include "net/net_client_link.h"
#include "tests/autoplay/brain_world.h"
#include "tests/net/net_test_helpers.h"

namespace {

using testsupport::Bytes;
using testsupport::LoopbackServer;
namespace step = testsupport::step;

// What the brain sends, as the loopback game server reads it through the real connection.
class BrainWire : public BrainWorld {
public:
    BrainWire() : server(LoopbackServer::Role::Game, {step::Hello44(0x0BADF00Du, 0x12345678u), step::Receive(1000)}) {
        client.reset(nettest::NewClient(1));
        // A constructor cannot use ASSERT, so the outcome is kept in ok and the test checks it
        // first.
        ok = client->ConnectTo("127.0.0.1", server.port()) && client->Startup() == 1;
        g_pClient = client.get();
        g_InstallNetClient();
    }
    ~BrainWire() override {
        // The recording client goes back in before the real one is cleaned up, so the base
        // destructor never runs with a closed connection installed.
        g_SetNetClient(&world.net);
        g_pClient = nullptr;
        client->Cleanup(0);
    }
    Bytes Next() {
        Bytes b;
        // On a timeout a one-byte filler is returned, so a missing message fails the comparison
        // and does not hang the test.
        if (!server.nextPayload(b, 5000))
            b = {0xEE};
        return b;
    }

    LoopbackServer server;
    std::unique_ptr<CGameClient> client;
    bool ok = false;
};

TEST_F(BrainWire, MessagesReachTheServer) {
    ASSERT_TRUE(ok);
    // Create a team, then invite the player around.
    brain.m_Set.m_bAutoInvite = 1;
    brain.AutoTeam(true);
    EXPECT_EQ(Next(), (Bytes{C2S_APPLY_CREATE_TEAM}));
    KNpc &other = world.AddNpc(200, 1, -1, X + 100, Y);
    other.m_SyncHighNibble = 0;
    // The server script only greets and receives, so no reply ever creates the team; the flag is
    // set by hand to make the next call send an invitation.
    Me().m_cTeam.m_nFlag = 1;
    brain.AutoTeam(true);
    Bytes invite = Next();
    ASSERT_EQ(invite.size(), 5u);
    EXPECT_EQ(invite[0], C2S_TEAM_INVITE_ADD);
    // The id travels low byte first. The top byte is widened to unsigned before the shift, as 24
    // places could overflow a signed int.
    EXPECT_EQ(invite[1] | invite[2] << 8 | invite[3] << 16 | uint32_t(invite[4]) << 24, other.m_dwID);
    Me().m_cTeam.m_nFlag = 0;

    // A life potion, then a filtered weapon thrown away.
    const int nPotion = Bag(testsupport::Potion(), 0, 0);
    brain.m_Set.m_bLifePotion = 1;
    brain.m_Set.m_nLifePercent1 = 50;
    MyNpc().m_CurrentLife = 10;
    brain.BreathePotions();
    Bytes use = Next();
    ASSERT_EQ(use.size(), 9u);
    EXPECT_EQ(use[0], C2S_USE_ITEM);
    EXPECT_EQ(use[1] | use[2] << 8 | use[3] << 16 | uint32_t(use[4]) << 24, Item[nPotion].GetID());
    EXPECT_EQ(use[5], ITEM_PLACE_BAG);
    const int nWeapon = Bag(testsupport::Equipment(0), 1, 0);
    const int nThrow = brain.GetFilterItem(KPlayerAIBrain::FILTER_THROW_AWAY);
    EXPECT_EQ(nThrow, nWeapon);
    // The brain only chooses the item; the test itself triggers the throw.
    Me().ThrowAwayItem(nThrow);
    Bytes thrown = Next();
    ASSERT_EQ(thrown.size(), 5u);
    EXPECT_EQ(thrown[0], C2S_THROW_AWAY_ITEM);

    // Money on the ground is picked up.
    brain.m_Set.m_bPickMoney = 1;
    Ground(5, Obj_Kind_Money, 100, 0);
    EXPECT_EQ(brain.FollowObject(brain.GetNearObjectArray(800)), 1);
    Bytes pick = Next();
    ASSERT_FALSE(pick.empty());
    EXPECT_EQ(pick[0], C2S_PICK_UP_OBJ);

    // A mounted player dismounts for an on-foot skill and casts it.
    Skills(
        {{{"SkillId", "10"}, {"SkillStyle", "0"}, {"MaxLevel", "20"}, {"AttackRadius", "400"}, {"HorseLimit", "1"}}});
    Learn(10);
    brain.m_Set.m_nAttackSkill[0] = 10;
    brain.m_Set.m_bAttackMonsters = brain.m_Set.m_bAutoDismount = 1;
    MyNpc().m_RideHorse = 1;
    Hostile(201, 200, 0);
    // One call must send both messages, dismount first and then the cast, with no server reply in
    // between. The target stands 200 away, inside the skill's radius of 400.
    EXPECT_EQ(brain.FollowAttack(201), 1);
    EXPECT_EQ(Next(), (Bytes{C2S_RIDE}));
    Bytes cast = Next();
    ASSERT_EQ(cast.size(), sizeof(C2S_SKILL_SYNC));
    EXPECT_EQ(cast[0], C2S_SKILL);
}

} // namespace
