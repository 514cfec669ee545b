/*
 * Runs a real game server on loopback and plays against it with the client's own network code,
 * checking the messages, how connections end and what the event log records. LiveServer holds the
 * server with its tickets and log, and GameConn logs in with an issued ticket and hands back
 * frames. From there a test either lets ClientWorld feed the frames to the client's real handlers
 * or splits them with Walk and reads the raw bytes. The handlers work on process-wide globals, so
 * the test with two players on two threads stays with raw bytes. The server runs beside the test,
 * so its effects are awaited before they are checked.
 */
#include <gtest/gtest.h>
#include <unistd.h>

#include <cerrno>
#include <chrono>
#include <cstring>
#include <functional>
#include <memory>
#include <thread>

#include "../net/net_test_helpers.h"
#include "../net/world_msg_helpers.h"
#include "base/code_page.h"
#include "core/player/player.h"
#include "game_test_helpers.h"
#include "game_world_fixture.h"
#include "net/account_messages.h"
#include "net/client_globals.h"
#include "net/client_messages.h"
#include "net/game_client.h"
#include "net/net_client_link.h"
#include "net/protocol_process.h"
#include "tools/devserver/accounts.h"
#include "tools/devserver/event_log.h"
#include "tools/devserver/game_server.h"
#include "tools/devserver/tickets.h"

using namespace toolstest;
using devserver::GameServer;

namespace {

// The steady clock keeps timeouts right when the system time changes; only differences between two
// results mean anything.
int64_t NowMs() {
    using namespace std::chrono;
    return duration_cast<milliseconds>(steady_clock::now().time_since_epoch()).count();
}

// The game server on an ephemeral port over the test world.
struct LiveServer {
    explicit LiveServer(int dropOneId = -1) : desc(GameTestWorld()), events(""), accounts(desc) {
        devserver::GameOptions o;
        o.dropOneId = dropOneId;
        server.reset(new GameServer(desc, accounts, tickets, events, o));
        std::string error;
        // The result is kept because a fatal gtest assertion can't be used in a constructor; each
        // test asserts it before going on.
        started = server->Start(&error);
    }
    // The array reference makes the compiler insist on 16 bytes. A failed assertion here leaves
    // only this helper, not the calling test.
    void Ticket(uint8_t (&t)[16], const char *role = "Kiếm Khách") { ASSERT_TRUE(tickets.Issue({"tester", role}, t)); }
    // Waits for the event line (a prefix of one) to be recorded.
    bool WaitEvent(const std::string &line, int timeoutMs = 5000) {
        // The whole log is searched on each pass, so a line recorded before the call counts too,
        // and the text may match anywhere in a line. The timeout adds up only the sleeps, so the
        // real wait can be somewhat longer.
        for (int waited = 0; waited < timeoutMs; waited += 5) {
            if (events.All().find(line) != std::string::npos)
                return true;
            usleep(5000);
        }
        return false;
    }
    // The order matters: accounts is built from desc, and server, made from all four members above
    // it, is destroyed before them.
    world::WorldDesc desc;
    devserver::EventLog events;
    devserver::AccountStore accounts;
    devserver::TicketStore tickets;
    std::unique_ptr<GameServer> server;
    bool started = false;
};

// A client connection to the live server that has sent its game login.
struct GameConn {
    // Port 0 means the server's main listener; the switch test passes the port it was sent. A true
    // ok says only that the login was sent, not that the ticket was accepted.
    GameConn(LiveServer &s, const uint8_t (&ticket)[16], uint16_t port = 0) : client(nettest::NewClient(1)) {
        ok = client->ConnectTo("127.0.0.1", port ? port : s.server->Port()) && client->Startup() == 1;
        unsigned char login[kGameLoginSize];
        g_BuildGameLogin(login, ticket);
        ok = ok && client->SendPackToServer(login, sizeof(login));
    }
    ~GameConn() { client->Cleanup(0); }
    // The next server frame within timeoutMs; empty when none came.
    Bytes Frame(int timeoutMs = 5000) {
        for (int waited = 0; waited < timeoutMs; ++waited) {
            unsigned int n = 0;
            const unsigned char *p = client->GetPackFromServer(n);
            // A null pointer ends the wait at once, while a non-null one with a zero length means
            // no frame yet, so polling goes on. Callers get the same empty result for null and for
            // a timeout. A frame is copied out, so it doesn't depend on the client's buffer.
            if (!p)
                return {};
            if (n)
                return Bytes(p, p + n);
            usleep(1000);
        }
        return {};
    }
    void Send(const Bytes &m) { client->SendPackToServer(m.data(), m.size()); }
    std::unique_ptr<CGameClient> client;
    bool ok = false;
};

// Hands each message to the client's real handlers and keeps the ids in order.
class HandlerSink final : public iNetMsgSink {
public:
    bool OnNetMsg(const unsigned char *p, size_t n) override {
        msgs.emplace_back(p, p + n);
        g_ProtocolProcess.ProcessNetMsg(p);
        return true;
    }
    std::vector<Bytes> msgs;
};

// The client's world of the world-entry tests, with the connection as g_pClient.
class ClientWorld {
public:
    // The member w is built before this body runs, so the test world exists before the connection
    // is made global.
    explicit ClientWorld(GameConn &p) {
        g_InitProtocol();
        g_pClient = p.client.get();
        g_InstallNetClient();
    }
    // Tests declare the GameConn first, so this runs while its client is still alive and no global
    // is left pointing to a destroyed one.
    ~ClientWorld() {
        g_SetNetClient(nullptr);
        g_pClient = nullptr;
    }
    // Frames into the handlers until a message of the id has been handled.
    bool PlayUntil(GameConn &p, int id, int timeoutMs = 5000) {
        const int64_t end = NowMs() + timeoutMs;
        while (NowMs() < end) {
            // Only messages from the frame just read can match, so an earlier message with the
            // same id doesn't end the wait. The frame is handled to its end before the check, so
            // messages after the wanted one are in the sink as well.
            const size_t from = sink.msgs.size();
            const Bytes f = p.Frame(int(end - NowMs()));
            // False covers both a timeout and a connection that has ended.
            if (f.empty())
                return false;
            const KWalkResult r = g_WalkNetPayload(f.data(), f.size(), sink, nullptr);
            EXPECT_EQ(r.nConsumed, f.size());
            for (size_t i = from; i < sink.msgs.size(); ++i)
                if (sink.msgs[i][0] == id)
                    return true;
        }
        return false;
    }
    nettest::WorldMsgWorld w;
    HandlerSink sink;
};

TEST(GameServerLive, EntryDialogChatAndAFightThroughTheClientsHandlers) {
    LiveServer s;
    ASSERT_TRUE(s.started);
    uint8_t ticket[16];
    s.Ticket(ticket);
    GameConn p(s, ticket);
    ASSERT_TRUE(p.ok);
    ClientWorld c(p);
    ASSERT_TRUE(c.PlayUntil(p, S2C_SYNC_END));
    const std::vector<int> ids = Ids(c.sink.msgs);
    ASSERT_FALSE(ids.empty());
    EXPECT_EQ(ids.front(), S2C_SYNC_WORLD);
    EXPECT_EQ(ids.back(), S2C_SYNC_END);
    // The first NPC message is taken as the player's own. If there were none, find would give the
    // end iterator, which isn't before cur, and the order check would fail.
    const auto own = std::find(ids.begin(), ids.end(), S2C_SYNC_NPC);
    const auto cur = std::find(ids.begin(), ids.end(), S2C_SYNC_CUR_PLAYER);
    ASSERT_NE(cur, ids.end());
    EXPECT_LT(own, cur) << "the own 76 before 68";
    const uint32_t me = U32At(c.sink.msgs[size_t(cur - ids.begin())], 1);
    const int n = NpcSet.SearchID(me);
    ASSERT_GT(n, 0);
    // The id in the current-player message must lead to the same NPC slot that the player record
    // points to, which ties the two messages together in the client's tables.
    EXPECT_EQ(Player[CLIENT_PLAYER_INDEX].m_nIndex, n);
    EXPECT_EQ(Npc[n].m_Kind, 1);
    EXPECT_EQ(m_bIsPlayerInGame.load(), 1);
    // Every window NPC the server named is in the client's set.
    for (const Bytes &m : c.sink.msgs) {
        if (m[0] == S2C_SYNC_NPC) {
            EXPECT_GT(NpcSet.SearchID(U32At(m, 3)), 0) << U32At(m, 3);
        }
    }
    // Waiting for the last of the three lines first means that the copy taken next holds them all.
    // A missing login line gives npos, which fails the comparison with ack.
    ASSERT_TRUE(s.WaitEvent("ladder 1"));
    const std::string log = s.events.All();
    const size_t ack = log.find("sync-end-ack\n");
    ASSERT_NE(ack, std::string::npos);
    EXPECT_LT(log.find("game-login ok"), ack);
    EXPECT_LT(ack, log.find("ladder 1"));

    // A dialog with the shopkeeper and a channel query, answered through the same handlers.
    uint32_t shop = 0;
    // Names travel in the TCVN code page, so the UTF-8 literal has to be converted before it can
    // equal the bytes from offset 69 on.
    const std::string shopName = g_Utf8ToTcvn("Ông Chủ Tiệm");
    for (const Bytes &m : c.sink.msgs)
        if (m[0] == S2C_SYNC_NPC && std::string(m.begin() + 69, m.end()) == shopName)
            shop = U32At(m, 3);
    ASSERT_NE(shop, 0u);
    p.Send(Le32(103, shop));
    ASSERT_TRUE(c.PlayUntil(p, S2C_OPEN_SALE_BOX));
    p.Send(QueryChannelCmd("WORLD"));
    ASSERT_TRUE(c.PlayUntil(p, S2C_EXTEND_CHAT));
    EXPECT_EQ(c.sink.msgs.back()[3], 3);

    // Beside the wolf of the first wilds region; three hits of the hand skill kill it.
    const std::string wolfName = g_Utf8ToTcvn("Sói Xám");
    uint32_t wolf = 0;
    int32_t wx = 0, wy = 0;
    for (const Bytes &m : c.sink.msgs) {
        // The check for zero keeps the first wolf found, since others may bear the same name. The
        // id is read at offset 3 and the position at 53 and 57.
        if (m[0] == S2C_SYNC_NPC && std::string(m.begin() + 69, m.end()) == wolfName && !wolf) {
            wolf = U32At(m, 3);
            wx = I32At(m, 53);
            wy = I32At(m, 57);
        }
    }
    ASSERT_NE(wolf, 0u);
    p.Send(Point(C2S_RUN, wx - 80, wy));
    const int w = NpcSet.SearchID(wolf);
    ASSERT_GT(w, 0);
    for (int hit = 0; hit < 3; ++hit) {
        // The server's point follows the run; hits before it arrives are refused.
        const int after = std::max(0, 60 - 25 * (hit + 1));
        for (int tries = 0; tries < 20 && Npc[w].m_CurrentLife > after; ++tries) {
            p.Send(SkillCmd(1, wx - 80, wy, wolf));
            // The result is ignored on purpose: a refused hit brings no change, and the loop sends
            // it again, up to 20 times. The exact comparison below then catches a hit that took
            // too much.
            c.PlayUntil(p, S2C_SYNC_NPC_MIN, 500);
        }
        EXPECT_EQ(Npc[w].m_CurrentLife, after);
    }
    const int death = IndexOf(c.sink.msgs, S2C_NET_COMMAND_DEATH);
    ASSERT_GE(death, 0);
    EXPECT_EQ(U32At(c.sink.msgs[size_t(death)], 1), wolf);
    EXPECT_EQ(c.sink.msgs[size_t(death) + 1][0], S2C_PLAYER_EXP);
    // The drop may have come in a frame that was already played; waiting for another one would
    // then time out.
    if (IndexOf(c.sink.msgs, S2C_SYNC_OBJECT_ADD, size_t(death)) < 0) {
        EXPECT_TRUE(c.PlayUntil(p, S2C_SYNC_OBJECT_ADD)) << "the drop";
    }
    ASSERT_TRUE(s.WaitEvent("kill npc=" + std::to_string(wolf)));
}

TEST(GameServerLive, BadTicketsCloseBeforeAnyWorldMessage) {
    LiveServer s;
    ASSERT_TRUE(s.started);
    uint8_t used[16];
    s.Ticket(used);
    {
        GameConn first(s, used);
        ASSERT_TRUE(first.ok);
        // A frame proves that the server has redeemed the ticket, so its second use below is a
        // real reuse.
        ASSERT_FALSE(first.Frame().empty());
    }
    uint8_t old[16];
    s.Ticket(old);
    // Moves the ticket's age on by 61 s without the test having to sleep that long.
    s.tickets.AgeAll(61000);
    uint8_t wrong[16] = {1, 2, 3};
    struct Case {
        const char *name;
        const uint8_t *ticket;
    } cases[] = {{"used", used}, {"61 s old", old}, {"wrong", wrong}};
    for (const Case &k : cases) {
        SCOPED_TRACE(k.name);
        // A new log for each case, made before connecting, so a disconnection seen in an earlier
        // case can't satisfy the wait.
        nettest::EventLog net;
        uint8_t t[16];
        // GameConn takes a reference to a 16-byte array, which the table's plain pointer can't
        // provide.
        std::memcpy(t, k.ticket, 16);
        GameConn p(s, t);
        // Holds for bad tickets too, because sending succeeds; the refusal shows only when the
        // server closes the connection.
        ASSERT_TRUE(p.ok);
        ASSERT_TRUE(net.waitFor("network_disconnected_read"));
        EXPECT_TRUE(p.Frame(50).empty()) << "no world message";
    }
    EXPECT_EQ(s.events.All().find("game-login refused") != std::string::npos, true);
}

TEST(GameServerLive, PingsKeepTheConnectionAndTheWindowAlive) {
    LiveServer s;
    ASSERT_TRUE(s.started);
    uint8_t ticket[16];
    s.Ticket(ticket);
    GameConn p(s, ticket);
    ASSERT_TRUE(p.ok);
    ClientWorld c(p);
    ASSERT_TRUE(c.PlayUntil(p, S2C_SYNC_END));
    std::vector<uint32_t> window;
    for (const Bytes &m : c.sink.msgs)
        if (m[0] == S2C_SYNC_NPC && m[51] != 1)
            window.push_back(U32At(m, 3));
    ASSERT_FALSE(window.empty());
    // 12 s, a ping every 3 s; the frames' arrival gaps and the pings' echoes.
    const int64_t start = NowMs();
    // The first ping is due at once, so pings go out at about 0, 3, 6 and 9 s, the four required
    // below.
    int64_t lastFrame = start, longestGap = 0, nextPing = start;
    uint32_t pings = 0;
    std::vector<uint32_t> echoes;
    while (NowMs() - start < 12000) {
        if (NowMs() >= nextPing) {
            p.Send(Le32(107, 0x5000 + pings++));
            // Counting from the planned time rather than from now keeps a late pass from shifting
            // all later pings.
            nextPing += 3000;
        }
        const size_t from = c.sink.msgs.size();
        const Bytes f = p.Frame(100);
        if (f.empty())
            continue;
        longestGap = std::max(longestGap, NowMs() - lastFrame);
        lastFrame = NowMs();
        g_WalkNetPayload(f.data(), f.size(), c.sink, nullptr);
        for (size_t i = from; i < c.sink.msgs.size(); ++i)
            if (c.sink.msgs[i][0] == S2C_PING)
                echoes.push_back(U32At(c.sink.msgs[i], 1));
    }
    EXPECT_LT(longestGap, 10000);
    ASSERT_GE(pings, 4u);
    std::vector<uint32_t> sent;
    for (uint32_t i = 0; i < pings; ++i)
        sent.push_back(0x5000 + i);
    // The last ping may still be on its way.
    if (echoes.size() + 1 == sent.size())
        sent.pop_back();
    EXPECT_EQ(echoes, sent);
    // No NPC of the window stale: each refreshed within the client's timeout of the world frame.
    const unsigned now = SubWorld[0].m_dwCurrentTime;
    for (uint32_t id : window) {
        const int n = NpcSet.SearchID(id);
        ASSERT_GT(n, 0) << id;
        EXPECT_LE(now - Npc[n].m_LastSyncFrame, 120u) << id;
    }
}

TEST(GameServerLive, DropResetsEveryConnectionAndLoginsWorkAfter) {
    LiveServer s;
    ASSERT_TRUE(s.started);
    uint8_t ticket[16];
    s.Ticket(ticket);
    {
        nettest::EventLog net;
        GameConn p(s, ticket);
        ASSERT_TRUE(p.ok);
        ASSERT_FALSE(p.Frame().empty());
        // The login has to be complete on the server before the drop, so that the drop acts on a
        // connection in play.
        ASSERT_TRUE(s.WaitEvent("game-login ok"));
        EXPECT_EQ(s.server->Control("drop"), "ok");
        nettest::EventLog::Event e;
        ASSERT_TRUE(net.waitFor("network_disconnected_read", &e));
        // The event carries the socket error: a drop must look like a reset, unlike the orderly
        // close with 0 that "close" and EndAccount give.
        EXPECT_EQ(e.a, ECONNRESET);
    }
    ASSERT_TRUE(s.WaitEvent("game-close by-server"));
    // The first ticket was used up by the login above, so coming back needs a new one in the same
    // buffer.
    s.Ticket(ticket);
    GameConn again(s, ticket);
    ASSERT_TRUE(again.ok);
    EXPECT_FALSE(again.Frame().empty());
    EXPECT_EQ(s.server->Control("fly"), "error unknown command");
}

TEST(GameServerLive, CloseAndEndAccountCloseCleanly) {
    LiveServer s;
    ASSERT_TRUE(s.started);
    // Both actions must look the same to the client, so they share one body, with a new ticket and
    // connection for each.
    struct Case {
        const char *name;
        std::function<void()> act;
    } cases[] = {{"close", [&] { EXPECT_EQ(s.server->Control("close"), "ok"); }},
                 {"end account", [&] { s.server->EndAccount("tester"); }}};
    for (const Case &k : cases) {
        SCOPED_TRACE(k.name);
        uint8_t ticket[16];
        s.Ticket(ticket);
        nettest::EventLog net;
        GameConn p(s, ticket);
        ASSERT_TRUE(p.ok);
        ASSERT_FALSE(p.Frame().empty());
        k.act();
        nettest::EventLog::Event e;
        ASSERT_TRUE(net.waitFor("network_disconnected_read", &e));
        EXPECT_EQ(e.a, 0);
    }
    // The client can see the close before the server has finished its own bookkeeping, so the
    // count gets up to about a second to reach zero.
    for (int i = 0; i < 500 && s.server->Connections(); ++i)
        usleep(2000);
    EXPECT_EQ(s.server->Connections(), 0);
}

TEST(GameServerLive, SwitchSendsAFreshTicketForTheOtherListener) {
    LiveServer s;
    ASSERT_TRUE(s.started);
    uint8_t ticket[16];
    s.Ticket(ticket);
    GameConn p(s, ticket);
    ASSERT_TRUE(p.ok);
    std::vector<Bytes> got;
    for (int i = 0; i < 50 && IndexOf(got, S2C_SYNC_END) < 0; ++i)
        for (Bytes &m : Walk({p.Frame()}))
            got.push_back(std::move(m));
    ASSERT_GE(IndexOf(got, S2C_SYNC_END), 0);
    EXPECT_EQ(s.server->Control("switch"), "ok");
    Bytes sw;
    for (int i = 0; i < 50 && sw.empty(); ++i) {
        const Bytes f = p.Frame();
        ASSERT_FALSE(f.empty());
        for (Bytes &m : Walk({f}))
            if (m[0] == S2C_SWITCH_GAME_SERVER)
                sw = m;
    }
    // The 23 bytes are one for the id, 16 for the ticket, four for the address and two for the
    // port.
    ASSERT_EQ(sw.size(), 23u);
    EXPECT_EQ(Bytes(sw.begin() + 17, sw.begin() + 21), (Bytes{127, 0, 0, 1}));
    // The low byte comes first: 0x39 followed by 0x30 gives 0x3039, which is 12345.
    const uint16_t port = uint16_t(sw[21] | sw[22] << 8);
    EXPECT_NE(port, 0);
    EXPECT_NE(port, s.server->Port());
    uint8_t key[16];
    std::memcpy(key, sw.data() + 1, 16);
    // The key from the message serves as the login ticket on the second listener, while the first
    // connection is still open.
    GameConn q(s, key, port);
    ASSERT_TRUE(q.ok);
    const std::vector<Bytes> entry = Walk({q.Frame()});
    ASSERT_FALSE(entry.empty());
    EXPECT_EQ(entry[0][0], S2C_SYNC_WORLD);
}

TEST(GameServerLive, DropOneSkipsOneMessageThatThePingCountsAsSent) {
    LiveServer s(S2C_SYNC_NPC);
    ASSERT_TRUE(s.started);
    uint8_t ticket[16];
    s.Ticket(ticket);
    GameConn p(s, ticket);
    ASSERT_TRUE(p.ok);
    std::vector<Bytes> got;
    // Works like PlayUntil but only collects messages, leaving the client's handlers and globals
    // alone. False means that a wait ran out or the connection ended.
    auto play = [&](int untilId, int timeoutMs) {
        const int64_t end = NowMs() + timeoutMs;
        while (NowMs() < end) {
            const Bytes f = p.Frame(int(end - NowMs()));
            if (f.empty())
                return false;
            const size_t from = got.size();
            for (Bytes &m : Walk({f}))
                got.push_back(std::move(m));
            for (size_t i = from; i < got.size(); ++i)
                if (got[i][0] == untilId)
                    return true;
        }
        return false;
    };
    ASSERT_TRUE(play(S2C_SYNC_END, 5000));
    // The entry's NPC messages are counted first, so that any later one would raise the total.
    const int entryNpcs = Count(got, S2C_SYNC_NPC);
    // Far east: the wolf two regions on comes into view, its 76 skipped.
    p.Send(Point(C2S_RUN, kEntryX + 1100, kEntryY + 150));
    const int64_t end = NowMs() + 4000;
    // No message starts with -1, so each call just gathers frames until 100 ms pass in silence or
    // its time is up; the outer loop makes that last 4 s in all.
    while (NowMs() < end)
        play(-1, 100);
    p.Send(Le32(107, 99));
    ASSERT_TRUE(play(S2C_PING, 5000));
    EXPECT_EQ(Count(got, S2C_SYNC_NPC), entryNpcs) << "no 76 after the entry arrived";
    ASSERT_TRUE(s.WaitEvent("ping-echo conn="));
    const std::string log = s.events.All();
    const size_t at = log.find("ping-echo conn=");
    const size_t sentAt = log.find("sent=", at);
    const unsigned long sent = std::stoul(log.substr(sentAt + 5));
    // The echo's index equals the number of messages received before it, and the skipped one adds
    // 1: an echo at index 40 must report 41 sent.
    EXPECT_EQ(sent, size_t(IndexOf(got, S2C_PING)) + 1) << "the messages before the echo, the skipped one included";
}

// Two players at once, each on its own thread: log in, run into the wilds and fight the wolf
// there for 10 s, pinging as the client does.
TEST(GameServerLive, TwoPlayersWalkAndFightAtOnce) {
    LiveServer s;
    ASSERT_TRUE(s.started);
    // Called once here, before the threads start, because no ClientWorld does it in this test and
    // both threads share what it sets up.
    g_InitProtocol();
    const std::string wolfName = g_Utf8ToTcvn("Sói Xám");
    struct Result {
        bool entered = false;
        int hits = 0, frames = 0;
    } results[2];
    // Each thread writes only its own results slot, and the slots are read after both joins, so
    // they need no lock. A failed assertion ends only that player's run.
    auto play = [&](int i, const char *role) {
        uint8_t ticket[16];
        ASSERT_TRUE(s.tickets.Issue({"tester", role}, ticket));
        GameConn p(s, ticket);
        ASSERT_TRUE(p.ok);
        Result &r = results[i];
        uint32_t wolf = 0;
        const int64_t start = NowMs();
        int64_t nextPing = start, nextAct = start;
        int step = 0;
        while (NowMs() - start < 10000) {
            // The short wait keeps the loop coming round for the ping and action timers even when
            // no frames arrive.
            const Bytes f = p.Frame(20);
            if (!f.empty()) {
                ++r.frames;
                for (const Bytes &m : Walk({f})) {
                    r.entered = r.entered || m[0] == S2C_SYNC_END;
                    if (m[0] == S2C_SYNC_NPC && std::string(m.begin() + 69, m.end()) == wolfName && !wolf)
                        wolf = U32At(m, 3);
                    r.hits += m[0] == S2C_NET_COMMAND_HURT;
                }
            }
            if (NowMs() >= nextPing) {
                p.Send(Le32(107, uint32_t(NowMs())));
                nextPing += 3000;
            }
            if (r.entered && NowMs() >= nextAct) {
                nextAct += 400;
                // Player 0 stands at x = 3072 + 230 = 3302 and player 1 at 3322, with y moving 10
                // either side of the entry line as step changes parity.
                const int32_t x = 6 * 512 + 230 + 20 * i, y = kEntryY + ((step & 1) ? 10 : -10);
                // One run, then two hits: steps 0, 3 and 6 run, the others strike. Until the wolf
                // has been seen, those turns pass without sending.
                if (step++ % 3 == 0)
                    p.Send(Point(C2S_RUN, x, y));
                else if (wolf)
                    p.Send(SkillCmd(1, x, y, wolf));
            }
        }
    };
    std::thread a(play, 0, "Kiếm Khách"), b(play, 1, "Lan Anh");
    a.join();
    b.join();
    for (const Result &r : results) {
        EXPECT_TRUE(r.entered);
        EXPECT_GT(r.frames, 10);
    }
    // The hits are summed because the wolf may be fought mostly by one player; one hurt message
    // seen by either is enough.
    EXPECT_GT(results[0].hits + results[1].hits, 0);
    EXPECT_EQ(s.events.All().find("game-close by-server"), std::string::npos);
    // The count is read straight after Stop, without polling, so Stop must have dealt with the
    // connections by the time it returns.
    s.server->Stop();
    EXPECT_EQ(s.server->Connections(), 0);
}

} // namespace
