#include <gtest/gtest.h>

#include <unistd.h>

#include <cstring>
#include <string>

#include "core/npc/missle_set.h"
#include "core/npc/npc_set.h"
#include "core/player/item_set.h"
#include "core/player/player.h"
#include "core/player/team.h"
#include "core/world/core_globals.h"
#include "core/world/obj_set.h"
#include "net/account_messages.h"
#include "net/auto_reconnect.h"
#include "net/client_globals.h"
#include "net/client_reset.h"
#include "net/game_client.h"
#include "net/obj_missile_messages.h"
#include "net/world_messages.h"
#include "support/login_client.h"
#include "support/login_servers.h"
#include "support/player_msg_writer.h"
#include "world_msg_helpers.h"
#include "world_server.h"

using namespace nettest;
using testsupport::AccountScript;
using testsupport::AccountServer;
using testsupport::Bytes;
using testsupport::GameServer;
using testsupport::LoginClient;

namespace {

constexpr uint32_t kPartner = 5000; // another player, partner of the trade
constexpr uint32_t kUnknownNpc = 0x1234;

// What a world entry left behind: the local slots of the own character and of the partner, the
// world's frame and map.
struct Entry {
    int nOwn = 0;
    int nPartner = 0;
    unsigned int dwFrame = 0;
    int nMap = 0;
    bool operator==(const Entry &o) const {
        return nOwn == o.nOwn && nPartner == o.nPartner && dwFrame == o.dwFrame && nMap == o.nMap;
    }
};

// The NPC slots handed out so far.
int UsedNpcs() {
    int n = 0;
    for (int i = NpcSet.GetNextIdx(0); i && n < MAX_NPC; i = NpcSet.GetNextIdx(i))
        ++n;
    return n;
}

class Relogin : public ::testing::Test {
protected:
    void SetUp() override { g_InitProtocol(); }
    void TearDown() override { g_ResetClientState(); }

    // The next frame of the game connection walked into the handlers.
    bool Pump() {
        for (int waited = 0; waited < 5000 && g_pClient; ++waited) {
            unsigned int n = 0;
            const unsigned char *p = g_pClient->GetPackFromServer(n);
            if (!p)
                return false;
            if (n) {
                last.assign(p, p + n);
                Play(last);
                return true;
            }
            usleep(1000);
        }
        return false;
    }

    // The selection road to the game server of the notice, role by name.
    void LogIn(AccountServer &acc, GameServer &game, const char *pRole) {
        LoginClient login;
        LoginClient::Choose(acc.port(), "tester", LoginClient::Digest("tester"));
        ASSERT_TRUE(login.ConnectAccount());
        ASSERT_TRUE(login.SendLogin());
        LoginClient::LoginAnswer answer;
        ASSERT_TRUE(login.ReadLoginAnswer(answer));
        ASSERT_EQ(answer.result, 1u);
        ASSERT_TRUE(login.ReadRoleList());
        ASSERT_TRUE(login.SendSelectRole(pRole));
        KSelectRoleNotice notice;
        ASSERT_TRUE(login.ReadNotice(notice));
        notice.nPort = game.port();
        ASSERT_TRUE(login.EnterGame(notice));
        // What the last session sent comes first.
        Bytes sent;
        for (int i = 0; i < 20 && game.nextPayload(sent) && sent[0] != C2S_GAME_LOGIN; ++i) {
        }
        ASSERT_EQ(sent.at(0), C2S_GAME_LOGIN);
    }

    // The server sends the world, the own character and the partner; the current-player sync
    // names the own NPC.
    Entry EnterWorld(GameServer &game, uint32_t uOwnId) {
        testsupport::SyncNpcFields partner = OwnCharacterAtEntry(kPartner);
        partner.x += 200;
        partner.name = "Mai";
        game.sendFrame(testsupport::Concat({testsupport::SyncWorldMsg(EntryWorldFields()), testsupport::SyncNpcMsg(OwnCharacterAtEntry(uOwnId)),
                               testsupport::SyncNpcMsg(partner)}));
        Entry e;
        if (!Pump())
            return e;
        e.nOwn = NpcSet.SearchID(uOwnId);
        e.nPartner = NpcSet.SearchID(kPartner);
        Player[CLIENT_PLAYER_INDEX].m_nIndex = e.nOwn;
        e.dwFrame = SubWorld[0].m_dwCurrentTime;
        e.nMap = SubWorld[0].m_nMapID;
        return e;
    }

    // A team, a trade, a selected NPC, a pending NPC request and a city-war record.
    void FillRecords(GameServer &game, const Entry &e) {
        KPlayer &me = Player[CLIENT_PLAYER_INDEX];
        g_Team[0].CreateTeam(static_cast<int>(me.m_nIndex), "Toi", 9);
        g_Team[0].AddMember(static_cast<int>(kPartner), "Mai");
        me.m_cTeam.m_nFlag = 1;
        me.m_cMenuState.m_nState = 0;
        testsupport::SyncNpcMinFields unknown;
        unknown.id = kUnknownNpc;
        unknown.x = WorldMsgWorld::CX;
        unknown.y = WorldMsgWorld::CY;
        const Bytes trade = testsupport::WriteTradeChangeState(2, kPartner, 0);
        game.sendFrame(testsupport::Concat({trade, testsupport::SyncNpcMinMsg(unknown)}));
        ASSERT_TRUE(Pump());
        me.m_nSelectedNpc = e.nPartner;
        std::strcpy(m_CityWarInfo[2].szOccupier, "Bang");
        m_mapFlagMap.push_back(KFlagMap{1, 1, "x", 2, 3});

        ASSERT_EQ(g_Team[0].m_nMemNum, 1);
        ASSERT_EQ(me.m_cTrade.m_nTradeDest, static_cast<int>(kPartner));
        ASSERT_TRUE(NpcSet.IsNpcRequestExist(kUnknownNpc));
        ASSERT_GT(UsedNpcs(), 0);
    }

    // Every record of the last login empty and the pools at their start counts.
    void ExpectStartState() {
        KPlayer &me = Player[CLIENT_PLAYER_INDEX];
        EXPECT_EQ(g_Team[0].m_nCaptain, -1);
        EXPECT_EQ(g_Team[0].m_nMemNum, 0);
        EXPECT_EQ(me.m_cTeam.m_nFlag, 0);
        EXPECT_EQ(me.m_cTrade.m_nIsTrading, 0);
        EXPECT_EQ(me.m_cTrade.m_nTradeDest, -1);
        EXPECT_STREQ(me.m_cTrade.m_cName, "");
        EXPECT_EQ(me.m_nSelectedNpc, 0);
        EXPECT_EQ(me.m_nIndex, 0);
        EXPECT_FALSE(NpcSet.IsNpcRequestExist(kUnknownNpc));
        EXPECT_EQ(UsedNpcs(), 0);
        EXPECT_EQ(NpcSet.FindFree(), 1);
        EXPECT_EQ(ItemSet.GetUsedCount(), 0);
        EXPECT_EQ(ItemSet.FindFree(), 1);
        EXPECT_EQ(ObjSet.FindFree(), 1);
        EXPECT_EQ(ObjSet.m_nObjID, static_cast<int>(KObjSet::ID_BASE));
        EXPECT_EQ(MissleSet.GetCount(), 0);
        EXPECT_EQ(MissleSet.FindFree(), 1);
        EXPECT_STREQ(m_CityWarInfo[2].szOccupier, "Chưa rõ");
        EXPECT_TRUE(m_mapFlagMap.empty());
        EXPECT_EQ(SubWorld[0].m_nMapID, KSubWorld().m_nMapID);
    }

    WorldMsgWorld w;
    Bytes last;
};

// Log in, play, log out, log in as another character: nothing of the first one is left and the
// world entry is the first one's.
TEST_F(Relogin, LogoutThenAnotherCharacter) {
    GameServer game;
    AccountScript script;
    script.roles = {"Kiem", "Dao"};
    AccountServer acc(script);
    ASSERT_TRUE(acc.listening() && game.listening());

    LogIn(acc, game, "Kiem");
    const Entry first = EnterWorld(game, 4000);
    ASSERT_GT(first.nOwn, 0);
    FillRecords(game, first);

    g_ResetClientState();
    EXPECT_EQ(g_pClient, nullptr);
    EXPECT_EQ(g_pAcclient, nullptr);
    EXPECT_EQ(m_bIsPlayerInGame.load(), 0);
    EXPECT_EQ(m_bIsGameSevConnecting.load(), 0);
    EXPECT_EQ(m_nNumRole, 0);
    EXPECT_STREQ(m_ClientChoices.szRoleName, "");
    ExpectStartState();

    LogIn(acc, game, "Dao");
    EXPECT_STREQ(m_ClientChoices.szRoleName, "Dao");
    const Entry second = EnterWorld(game, 4000);
    EXPECT_TRUE(second == first) << second.nOwn << " " << second.nPartner << " " << second.dwFrame;
}

// A server switch: the new server finds the same start state and gives the same entry.
TEST_F(Relogin, ServerSwitchStartsAfresh) {
    GameServer game, next;
    AccountScript script;
    AccountServer acc(script);
    ASSERT_TRUE(acc.listening() && game.listening() && next.listening());

    LogIn(acc, game, "Kiem");
    const Entry first = EnterWorld(game, 4000);
    ASSERT_GT(first.nOwn, 0);
    FillRecords(game, first);

    CAutoReconnect reconnect;
    reconnect.Init();
    unsigned char msg[23] = {S2C_SWITCH_GAME_SERVER};
    const uint32_t uAddress = 0x0100007F;
    const uint16_t nPort = next.port();
    std::memcpy(msg + 17, &uAddress, 4);
    std::memcpy(msg + 21, &nPort, 2);
    ASSERT_EQ(reconnect.ProcessSwitchGameSvrMsg(msg), 1);
    Bytes sent;
    ASSERT_TRUE(next.nextPayload(sent));
    EXPECT_EQ(sent[0], C2S_GAME_LOGIN);
    EXPECT_EQ(Player[CLIENT_PLAYER_INDEX].m_bSwitchGameServer, 1);
    ExpectStartState();

    const Entry second = EnterWorld(next, 4000);
    EXPECT_TRUE(second == first) << second.nOwn << " " << second.nPartner << " " << second.dwFrame;
}

} // namespace
