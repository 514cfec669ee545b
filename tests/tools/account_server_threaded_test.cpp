// The devserver's account server, in process on ephemeral ports, through the client's own
// connection, its login steps and its codecs.
#include <gtest/gtest.h>

#include <unistd.h>

#include <algorithm>
#include <chrono>
#include <functional>
#include <memory>
#include <string>
#include <thread>

#include "base/code_page.h"
#include "devserver_fixture.h"
#include "net/account_messages.h"
#include "net/client_globals.h"
#include "net/game_client.h"
#include "net/protocol.h"
#include "net/scrambler.h"
#include "support/account_msg_writer.h"
#include "support/files.h"
#include "support/login_client.h"
#include "support/loopback_server.h"
#include "tools/devserver/account_server.h"
#include "tools/devserver/accounts.h"
#include "tools/devserver/devserver.h"
#include "tools/devserver/event_log.h"
#include "tools/devserver/tickets.h"
#include "tools/mkworld/mkworld.h"
#include "tools/mkworld/world_desc.h"

using devtest::Bytes;
using testsupport::LoginClient;

namespace {

// Role names travel in TCVN, not UTF-8, so comparisons with received names need the converted
// form. Plain ASCII names such as "Lan Anh" are compared directly.
const std::string kKiem = g_Utf8ToTcvn("Kiếm Khách");

// Two uppercase digits per byte, high half first: 0x7F becomes "7F". It is used to look for
// tickets in the event log.
std::string Hex(const Bytes &b) {
    static const char kDigits[] = "0123456789ABCDEF";
    std::string out;
    for (uint8_t v : b) {
        out += kDigits[v >> 4];
        out += kDigits[v & 15];
    }
    return out;
}

// Polls every 5 ms, testing before the first sleep, so a condition that already holds costs no
// time. Only the sleeps count towards the limit; the time spent inside cond comes on top.
bool WaitUntil(const std::function<bool()> &cond, int ms = 3000) {
    for (int waited = 0; waited <= ms; waited += 5) {
        if (cond())
            return true;
        usleep(5000);
    }
    return false;
}

// Each case runs with the 34-byte hello and again with the 44-byte one, whose client frames
// carry identify bytes that the server checks.
class AccountServerTest : public ::testing::TestWithParam<int> {
protected:
    void SetUp() override {
        devserver::DevserverOptions o;
        o.runDir = dir.file("run");
        // Port 0 lets the system pick a free port, so tests can run side by side; the real port is
        // asked from the server afterwards.
        o.accountPort = 0;
        // The test parameter is the length of the hello in bytes, 34 or 44.
        o.hello = GetParam();
        server = std::make_unique<devserver::Devserver>(devtest::SampleWorld(), o);
        std::string error;
        ASSERT_TRUE(server->Start(&error)) << error;
    }
    // The client side is closed first, while the server still runs. The client's connections are
    // global and would otherwise leak into the next test.
    void TearDown() override {
        LoginClient::CloseAccount();
        LoginClient::DropGame();
        server->Stop();
    }

    // Connects and sends the login of account / password; the answer is read by the caller.
    void LogIn(LoginClient &login, const std::string &account, const std::string &password, bool zeroFiller = false) {
        // Port, account and digest have to be chosen before connecting, since the two calls below
        // take no arguments for them. A failed ASSERT leaves only this helper; the calling test
        // carries on.
        LoginClient::Choose(server->AccountPort(), account, LoginClient::Digest(password));
        ASSERT_TRUE(login.ConnectAccount());
        ASSERT_TRUE(login.SendLogin(zeroFiller));
    }
    // A login of account / password up to its role list.
    void LogInToRoles(LoginClient &login, const std::string &account, bool zeroFiller = false) {
        // The sample accounts that may log in use their own name as password, so one argument
        // serves for both.
        LogIn(login, account, account, zeroFiller);
        LoginClient::LoginAnswer answer;
        ASSERT_TRUE(login.ReadLoginAnswer(answer));
        // The role list is read only after result 1, as a refused login has none to wait for.
        ASSERT_EQ(answer.result, 1u);
        ASSERT_TRUE(login.ReadRoleList());
    }
    // A client object that is already gone counts as closed, just like one that lost its
    // connection.
    bool AccountClosed() {
        return WaitUntil([] { return !g_pAcclient || !g_pAcclient->IsConnected(); });
    }

    // Declared before the server so that it is destroyed after it; the run directory still exists
    // while the server goes down.
    testsupport::TempDir dir;
    std::unique_ptr<devserver::Devserver> server;
};

// Checks the same role list twice, as raw bytes and as the client's parsed globals, so a mistake
// in the codec cannot hide one in the server.
TEST_P(AccountServerTest, LoginAnswersAndRoleList) {
    LoginClient login;
    LogIn(login, "tester", "tester");
    LoginClient::LoginAnswer answer;
    ASSERT_TRUE(login.ReadLoginAnswer(answer));
    EXPECT_EQ(answer.result, 1u);
    EXPECT_TRUE(answer.echoEqual);
    // The account and digest fields go back byte for byte as the request held them.
    EXPECT_EQ(answer.message, testsupport::WriteAccLoginResult(1, 5, "tester", LoginClient::Digest("tester")));

    Bytes list;
    ASSERT_TRUE(login.ReadRoleList(&list));
    EXPECT_TRUE(g_CheckRoleList(list.data(), list.size()));
    // The length is little-endian in bytes 1 and 2 and is 10 less than the whole message. The
    // entries begin at byte 11.
    EXPECT_EQ(static_cast<size_t>(list[1] | list[2] << 8), list.size() - 10);
    EXPECT_EQ(list.size(), 11 + 2 * kRoleEntrySize);
    // An ASSERT, because the lines below index both entries.
    ASSERT_EQ(m_nNumRole, 2);
    EXPECT_EQ(std::string(m_RoleList[0].szName), kKiem);
    // Byte 36 of an entry holds the series plus one: 1 on the wire is read back as 0, and the
    // second role's 3 as 2.
    EXPECT_EQ(list[11 + 36], 1); // series field = series + 1
    EXPECT_EQ(m_RoleList[0].bySeries, 0);
    EXPECT_EQ(m_RoleList[0].nLevel, 5);
    EXPECT_EQ(m_RoleList[0].bySex, 0);
    EXPECT_EQ(m_RoleList[0].byFaction, 255);
    EXPECT_EQ(m_RoleList[0].nTime, 1700000000);
    EXPECT_STREQ(m_RoleList[1].szName, "Lan Anh");
    EXPECT_EQ(list[11 + kRoleEntrySize + 36], 3);
    EXPECT_EQ(m_RoleList[1].bySeries, 2);
    EXPECT_EQ(m_RoleList[1].nLevel, 3);
    EXPECT_EQ(m_RoleList[1].bySex, 1);
    // Polled rather than read once, so the test does not depend on the log line being written
    // before the answer arrives.
    EXPECT_TRUE(WaitUntil(
        [&] { return server->Events().All().find("account-login account=tester result=1\n") != std::string::npos; }));
}

// A wrong password and an unknown account both give 3, so the answer does not tell them apart. The
// locked and expired accounts are tried with their right passwords and still get codes of their
// own.
TEST_P(AccountServerTest, RefusedLogins) {
    struct Case {
        const char *account, *password;
        uint32_t result;
    } cases[] = {{"tester", "wrong", 3}, {"nobody", "nobody", 3}, {"locked", "locked", 11}, {"expired", "expired", 5}};
    for (const Case &c : cases) {
        LoginClient login;
        LogIn(login, c.account, c.password);
        LoginClient::LoginAnswer answer;
        ASSERT_TRUE(login.ReadLoginAnswer(answer)) << c.account;
        EXPECT_EQ(answer.result, c.result) << c.account;
        // A refusal echoes the request's fields just as a success does.
        EXPECT_TRUE(answer.echoEqual) << c.account;
        // Each case needs a new connection, and the client keeps only one global account
        // connection.
        LoginClient::CloseAccount();
    }
    const std::string events = server->Events().All();
    EXPECT_NE(events.find("account-login account=locked result=11\n"), std::string::npos);
    EXPECT_NE(events.find("account-login account=expired result=5\n"), std::string::npos);
    // No digest, of a right or a wrong password, is ever recorded.
    for (const char *p : {"tester", "wrong", "locked", "expired"})
        EXPECT_EQ(events.find(LoginClient::Digest(p)), std::string::npos) << p;
    // The file in the run directory must match the log in memory exactly, so the digest check
    // above covers both.
    EXPECT_EQ(testsupport::ReadText(dir.file("run/events.txt")), events);
}

// The version is tested with otherwise correct credentials, so result 10 can only come from the
// version.
TEST_P(AccountServerTest, OldProtocolVersionGetsTen) {
    LoginClient login;
    LoginClient::Choose(server->AccountPort(), "tester", LoginClient::Digest("tester"));
    ASSERT_TRUE(login.ConnectAccount());
    unsigned char request[kAccLoginSize];
    g_BuildAccLogin(request, "tester", LoginClient::Digest("tester").c_str(), nullptr);
    // The field takes bytes 3 to 6, little-endian, right before the account at 7; byte 5 is
    // therefore its third byte.
    request[5] = 4; // version field 0x00040000
    ASSERT_TRUE(g_pAcclient->SendMsg(request, sizeof(request)));
    Bytes m;
    ASSERT_TRUE(login.NextAccountMessage(m));
    ASSERT_EQ(m.size(), kAccLoginSize);
    KAccLoginAnswer a;
    // The reader expects the body without the message id, hence the step of one byte.
    ASSERT_TRUE(g_ReadAccLoginResult(m.data() + 1, m.size() - 1, a));
    EXPECT_EQ(a.uResult, 10u);
}

// Bad first messages close the connection before any answer.
TEST_P(AccountServerTest, BadFirstMessagesClose) {
    unsigned char login203[kAccLoginSize];
    g_BuildAccLogin(login203, "tester", LoginClient::Digest("tester").c_str(), nullptr);
    Bytes noZero(login203, login203 + kAccLoginSize);
    // The account field spans bytes 7 to 38. Filling all 32 leaves no terminating zero inside it.
    std::fill(noZero.begin() + 7, noZero.begin() + 39, 'a');
    unsigned char choice[kSelectRoleSize];
    g_BuildSelectRole(choice, kKiem.c_str());
    // The sizes sit one byte on either side of the valid 203; the others are a message out of turn
    // and an unknown id.
    struct Case {
        const char *what;
        Bytes message;
    } cases[] = {
        {"202-byte login", Bytes(login203, login203 + 202)},
        {"204-byte login",
         [&] {
             Bytes b(login203, login203 + kAccLoginSize);
             b.push_back(0);
             return b;
         }()},
        {"account without its zero", noZero},
        {"choice before a login", Bytes(choice, choice + sizeof(choice))},
        {"other first message", Bytes{0x42, 0, 0, 0}},
    };
    for (const Case &c : cases) {
        LoginClient login(300);
        // The digest chosen here is never sent, as every message in this test is built by hand.
        LoginClient::Choose(server->AccountPort(), "tester", "x");
        ASSERT_TRUE(login.ConnectAccount()) << c.what;
        ASSERT_TRUE(g_pAcclient->SendPackToServer(c.message.data(), c.message.size())) << c.what;
        // Waiting for the close first means that the read after it would find any answer sent
        // before the close.
        EXPECT_TRUE(AccountClosed()) << c.what;
        Bytes m;
        EXPECT_FALSE(login.NextAccountMessage(m)) << c.what;
        LoginClient::CloseAccount();
    }
    // None of these messages got far enough to be logged as a login attempt.
    EXPECT_EQ(server->Events().All().find("account-login"), std::string::npos);
}

// Logs in and chooses the same role twice, keeping the ticket of each round to compare them at the
// end.
TEST_P(AccountServerTest, ChoiceGivesTheNoticeWithAFreshTicket) {
    Bytes tickets[2];
    for (Bytes &ticket : tickets) {
        LoginClient login;
        LogInToRoles(login, "tester");
        ASSERT_TRUE(login.SendSelectRole(kKiem.c_str()));
        Bytes m;
        KSelectRoleNotice notice;
        ASSERT_TRUE(login.ReadNotice(notice, &m));
        ASSERT_EQ(m.size(), kSelectRoleResultMin);
        EXPECT_EQ(std::string(notice.szRoleName), kKiem);
        EXPECT_EQ(notice.nResult, 1);
        EXPECT_EQ(Bytes(notice.aAddress, notice.aAddress + 4), (Bytes{0x7F, 0, 0, 1}));
        // The game port is also picked at run time, so the notice must carry the actual one.
        EXPECT_EQ(notice.nPort, server->GamePort());
        ticket.assign(notice.aTicket, notice.aTicket + kLoginTicketSize);
        EXPECT_NE(ticket, Bytes(kLoginTicketSize, 0));
        LoginClient::CloseAccount();
    }
    // Same account, same role, different ticket: each choice issues a new one.
    EXPECT_NE(tickets[0], tickets[1]);
    const std::string events = server->Events().All();
    // The log holds the name in UTF-8, although the client sent it in TCVN.
    EXPECT_NE(events.find("role-select name=Kiếm Khách result=1\n"), std::string::npos);
    // No ticket either, in any form.
    for (const Bytes &t : tickets) {
        // Searched both as raw bytes and as uppercase hex digits.
        EXPECT_EQ(events.find(std::string(t.begin(), t.end())), std::string::npos);
        EXPECT_EQ(events.find(Hex(t)), std::string::npos);
    }
}

// An unknown role is answered with result 0 and the name sent back, rather than by closing the
// connection.
TEST_P(AccountServerTest, ChoiceOfAnUnknownNameGetsZero) {
    LoginClient login;
    LogInToRoles(login, "tester");
    ASSERT_TRUE(login.SendSelectRole("Nobody"));
    KSelectRoleNotice notice;
    ASSERT_TRUE(login.ReadNotice(notice));
    EXPECT_STREQ(notice.szRoleName, "Nobody");
    EXPECT_EQ(notice.nResult, 0);
    EXPECT_EQ(Bytes(notice.aTicket, notice.aTicket + kLoginTicketSize), Bytes(kLoginTicketSize, 0));
}

// Covers creation from an empty account, then logs in again to see that the role was stored, and
// ends with the refusals.
TEST_P(AccountServerTest, CreationAnswersThenSendsTheNotice) {
    const std::string hoaMai = g_Utf8ToTcvn("Hoa Mai");
    {
        LoginClient login;
        LogInToRoles(login, "newbie", true);
        EXPECT_EQ(m_nNumRole, 0);
        // The first two arguments are sex 1 and series 2, as the second login's role list
        // confirms.
        ASSERT_TRUE(login.SendCreateRole(1, 2, hoaMai.c_str(), 20));
        Bytes answer;
        EXPECT_EQ(login.ReadCreateResult(&answer), 1);
        EXPECT_EQ(answer.size(), kCreateRoleResultMin);
        // No choice is sent: the notice follows by itself.
        KSelectRoleNotice notice;
        // The client reads the notice without having sent a choice, so a server waiting for one
        // would fail here.
        ASSERT_TRUE(login.ReadNotice(notice));
        EXPECT_EQ(std::string(notice.szRoleName), hoaMai);
        EXPECT_EQ(notice.nResult, 1);
        EXPECT_EQ(notice.nPort, server->GamePort());
        LoginClient::CloseAccount();
    }
    // A second connection shows that the role belongs to the account and not to the connection
    // that created it.
    LoginClient again;
    LogInToRoles(again, "newbie", true);
    ASSERT_EQ(m_nNumRole, 1); // the new role is on the account now
    EXPECT_EQ(std::string(m_RoleList[0].szName), hoaMai);
    EXPECT_EQ(m_RoleList[0].bySeries, 2);
    EXPECT_EQ(m_RoleList[0].bySex, 1);
    ASSERT_TRUE(again.SendCreateRole(1, 2, hoaMai.c_str(), 20));
    EXPECT_EQ(again.ReadCreateResult(), 0); // taken
    // Names are unique across the whole server: this one belongs to the tester account.
    ASSERT_TRUE(again.SendCreateRole(0, 0, kKiem.c_str(), 20));
    EXPECT_EQ(again.ReadCreateResult(), 0); // taken on another account
    // Built by hand: the name starts at byte 4, ends with a zero byte and is followed by 20 as two
    // bytes. The last name has 13 letters, while the 7 bytes of "Hoa Mai" were accepted above.
    const Bytes refused[] = {
        {C2S_ACC_CREATE_ROLE, 1, 2, 0, 'H', 'o', 'a', 0, 20, 0}, // 3 bytes
        {C2S_ACC_CREATE_ROLE, 1, 2, 0, 'H', 'o', 'a', 'n', 'g'}, // no zero byte
        {C2S_ACC_CREATE_ROLE, 1, 2, 0, 'T', 'h', 'i', 'e', 'n', 'T', 'h', 'a', 'n', 'h', 'L', 'a', 'm', 0, 20, 0},
    };
    for (const Bytes &m : refused) {
        ASSERT_TRUE(g_pAcclient->SendPackToServer(m.data(), m.size()));
        Bytes answer;
        EXPECT_EQ(again.ReadCreateResult(&answer), 0);
        EXPECT_EQ(answer.size(), kCreateRoleResultMin);
    }
    // A refused creation keeps the connection open, unlike a bad first message. The login and five
    // creations make six messages, which stays below the limit of ten a second.
    EXPECT_TRUE(g_pAcclient->IsConnected());
    const std::string events = server->Events().All();
    EXPECT_NE(events.find("create name=Hoa Mai result=1\n"), std::string::npos);
    EXPECT_NE(events.find("create name=Hoa Mai result=0\n"), std::string::npos);
    EXPECT_NE(events.find("create name=Hoa result=0\n"), std::string::npos);
}

// A new login of an account whose game connection is still open ends that connection first
// and answers 1, as the reconnect needs.
TEST_P(AccountServerTest, NewLoginEndsTheOpenGameConnection) {
    {
        // This object goes out of scope with the block, but the game connection it opened lives on
        // in g_pClient, which the rest of the test watches.
        LoginClient login;
        LogInToRoles(login, "tester");
        ASSERT_TRUE(login.SendSelectRole(kKiem.c_str()));
        KSelectRoleNotice notice;
        ASSERT_TRUE(login.ReadNotice(notice));
        // The game server's stand-in closes at once; the real one holds the login.
        if (!login.EnterGame(notice))
            GTEST_SKIP() << "no game server to hold a game connection";
    }
    ASSERT_NE(g_pClient, nullptr);
    // The server must have completed the game login before the second account login arrives, or
    // there would be no open game connection to end.
    ASSERT_TRUE(WaitUntil([&] { return server->Events().All().find("game-login ok") != std::string::npos; }));
    // The second login comes over a connection of its own, as from another process, where
    // no game connection holds the account connections' reading back.
    m_bIsGameSevConnecting = 0;
    CGameClient other(2, 2, 1 << 16, 1 << 16, 0);
    ASSERT_TRUE(other.ConnectTo("127.0.0.1", server->AccountPort()));
    ASSERT_EQ(other.Startup(), 1);
    unsigned char request[kAccLoginSize];
    g_BuildAccLogin(request, "tester", LoginClient::Digest("tester").c_str(), nullptr);
    ASSERT_TRUE(other.SendMsg(request, sizeof(request)));
    Bytes m;
    // Each poll takes at most one message and copies it at once, so m does not depend on the
    // client's own buffer afterwards.
    ASSERT_TRUE(WaitUntil([&] {
        unsigned int n = 0;
        const unsigned char *p = other.GetPackFromServer(n);
        if (p && n > 0)
            m.assign(p, p + n);
        return !m.empty();
    }));
    KAccLoginAnswer a;
    ASSERT_TRUE(g_ReadAccLoginResult(m.data() + 1, m.size() - 1, a));
    EXPECT_EQ(a.uResult, 1u);
    // The end of the old connection is seen from the client side, and may come slightly after the
    // answer.
    EXPECT_TRUE(WaitUntil([] { return !g_pClient->IsConnected(); }));
    // Closed by hand, since TearDown only knows the connections of LoginClient.
    other.Cleanup(0);
}

// A client sending more than ten messages a second is cut off.
TEST_P(AccountServerTest, FloodCloses) {
    LoginClient login;
    LogInToRoles(login, "tester");
    unsigned char choice[kSelectRoleSize];
    // An unknown name is a well-formed choice that gets an answer, so it is the rate and not the
    // content that ends the connection.
    g_BuildSelectRole(choice, "Nobody");
    // With the login this makes up to 13 messages, past the limit of ten. The loop stops once the
    // connection is lost, and failed sends are ignored because the close may come at any point.
    for (int i = 0; i < 12 && g_pAcclient->IsConnected(); ++i)
        g_pAcclient->SendPackToServer(choice, sizeof(choice));
    EXPECT_TRUE(AccountClosed());
}

// Several clients log in at once, each on its own connection.
TEST_P(AccountServerTest, ClientsAtOnce) {
    constexpr int kClients = 4;
    // Separate client objects are needed, as LoginClient works on one global account connection.
    std::unique_ptr<CGameClient> clients[kClients];
    for (auto &c : clients) {
        c = std::make_unique<CGameClient>(2, 2, 1 << 16, 1 << 16, 0);
        ASSERT_TRUE(c->ConnectTo("127.0.0.1", server->AccountPort()));
        ASSERT_EQ(c->Startup(), 1);
    }
    // All logins are sent before any answer is read, so the server has them open at the same time.
    for (auto &c : clients) {
        unsigned char request[kAccLoginSize];
        g_BuildAccLogin(request, "tester", LoginClient::Digest("tester").c_str(), nullptr);
        ASSERT_TRUE(c->SendMsg(request, sizeof(request)));
    }
    for (auto &c : clients) {
        // Kept outside the lambda so that the count survives from one poll to the next; each poll
        // adds at most one message.
        int got = 0;
        EXPECT_TRUE(WaitUntil([&] {
            unsigned int n = 0;
            const unsigned char *p = c->GetPackFromServer(n);
            got += p && n > 0 ? 1 : 0;
            return got == 2; // the answer and the role list
        }));
        c->Cleanup(0);
    }
}

// The 44-byte hello: client frames carry identify bytes; a right one is served, a wrong one
// ends the connection.
TEST_P(AccountServerTest, WrongIdentifyByteCloses) {
    if (GetParam() != 44)
        GTEST_SKIP() << "no identify bytes after the 34-byte hello";
    // A raw socket is used because the client's own code would always put the right byte into its
    // frames.
    const int fd = devtest::ConnectRaw(server->AccountPort());
    ASSERT_NE(fd, -1);
    const Bytes hello = devtest::ReadRaw(fd, 44, 3000);
    ASSERT_EQ(hello.size(), 44u);
    // The seed is little-endian in bytes 10 to 13 of the hello. The top byte is cast first so that
    // the shift cannot run into the sign bit of an int.
    const uint32_t seed = hello[10] | hello[11] << 8 | hello[12] << 16 | static_cast<uint32_t>(hello[13]) << 24;
    // Both ends derive the same starting state from the seed, so the test can compute the bytes
    // the server expects.
    uint32_t state = proto::HelloMix(seed);
    unsigned char login[kAccLoginSize];
    g_BuildAccLogin(login, "tester", LoginClient::Digest("tester").c_str(), nullptr);
    // One frame as the client makes it: the identify byte of the state, the payload under it.
    auto frame = [&](uint8_t flip) {
        // Two length bytes, one identify byte and the 203-byte login make 206. The length written
        // below counts all of them.
        Bytes f(3 + kAccLoginSize);
        f[0] = static_cast<uint8_t>(f.size());
        f[1] = static_cast<uint8_t>(f.size() >> 8);
        // A flip of 0 leaves the right byte, and any other value is sure to spoil it.
        f[2] = static_cast<uint8_t>(proto::IdentifyByte(state) ^ flip);
        std::copy(login, login + kAccLoginSize, f.begin() + 3);
        // The encoder gets a copy, so it cannot disturb the state, which advances only through
        // IdentifyStep.
        uint32_t key = state;
        ZEF_EncodeBuf(kAccLoginSize, f.data() + 3, &key);
        // The state moves on with every frame, so frames must be sent in the order they are made.
        // The second one is wrong only because of its flip.
        state = proto::IdentifyStep(state);
        return f;
    };
    const Bytes good = frame(0);
    // MSG_NOSIGNAL turns a send to a closed connection into an error instead of a signal that
    // would end the test program.
    ASSERT_EQ(send(fd, good.data(), good.size(), MSG_NOSIGNAL), static_cast<ssize_t>(good.size()));
    // Server frames have the two length bytes but no identify byte, so the answer takes 2 + 203 =
    // 205 bytes.
    EXPECT_EQ(devtest::ReadRaw(fd, 2 + kAccLoginSize, 3000).size(), 2 + kAccLoginSize); // the answer
    const Bytes bad = frame(0x5A);
    ASSERT_EQ(send(fd, bad.data(), bad.size(), MSG_NOSIGNAL), static_cast<ssize_t>(bad.size()));
    bool closed = false;
    devtest::ReadRaw(fd, 1 << 16, 3000, &closed); // the role list, then the close
    EXPECT_TRUE(closed);
    // Exactly one line: the first login was served, and the second, though the same message, never
    // reached the login handling.
    EXPECT_EQ(server->Events().All(), "account-login account=tester result=1\n");
    close(fd);
}

// At most 16 connections in all: the 17th is closed at accept, before any hello.
TEST_P(AccountServerTest, SeventeenthConnectionIsClosed) {
    std::vector<int> fds;
    for (int i = 0; i < 16; ++i) {
        const int fd = devtest::ConnectRaw(server->AccountPort());
        ASSERT_NE(fd, -1);
        // Reading the full hello proves that the server has accepted this connection, so all 16
        // slots are taken before the next one tries.
        ASSERT_EQ(devtest::ReadRaw(fd, static_cast<size_t>(GetParam()), 3000).size(), static_cast<size_t>(GetParam()));
        fds.push_back(fd);
    }
    // Connecting itself still succeeds, as the system completes it before the server accepts; the
    // refusal shows as a close without a single byte.
    const int extra = devtest::ConnectRaw(server->AccountPort());
    ASSERT_NE(extra, -1);
    bool closed = false;
    EXPECT_TRUE(devtest::ReadRaw(extra, 1, 3000, &closed).empty());
    EXPECT_TRUE(closed);
    close(extra);
    close(fds.back());
    fds.pop_back();
    // A freed slot serves again.
    EXPECT_TRUE(WaitUntil([&] {
        // The server may notice the closed connection only later, so each poll tries a new one. It
        // is closed again at once, so that attempts do not use up slots.
        const int fd = devtest::ConnectRaw(server->AccountPort());
        const bool served = fd != -1 && devtest::ReadRaw(fd, 1, 500).size() == 1;
        if (fd != -1)
            close(fd);
        return served;
    }));
    for (int fd : fds)
        close(fd);
}

// Runs each case once per hello length and names the runs Hello34 and Hello44.
INSTANTIATE_TEST_SUITE_P(Hello, AccountServerTest, ::testing::Values(34, 44),
                         [](const ::testing::TestParamInfo<int> &i) { return "Hello" + std::to_string(i.param); });

} // namespace

namespace {

// A connection without a client message for the idle time is closed; the server alone, with no
// game server behind it.
TEST(AccountServerAlone, IdleConnectionCloses) {
    const world::WorldDesc w = devtest::SampleWorld();
    devserver::AccountStore accounts(w);
    devserver::TicketStore tickets;
    devserver::EventLog events("");
    devserver::AccountOptions o;
    // A short idle time keeps the test quick.
    o.idleMs = 300;
    devserver::AccountServer server(accounts, tickets, events, nullptr, o);
    std::string error;
    ASSERT_TRUE(server.Start(&error)) << error;
    const int fd = devtest::ConnectRaw(server.Port());
    ASSERT_NE(fd, -1);
    // With default options the server sends the 34-byte hello.
    ASSERT_EQ(devtest::ReadRaw(fd, 34, 3000).size(), 34u);
    EXPECT_TRUE(WaitUntil([&] { return server.Connections() == 1; }));
    // The clock starts after the hello was read, when part of the 300 ms has already passed. That
    // is why the check below asks for only 200.
    const auto start = std::chrono::steady_clock::now();
    bool closed = false;
    devtest::ReadRaw(fd, 1, 3000, &closed);
    EXPECT_TRUE(closed);
    EXPECT_GE(std::chrono::steady_clock::now() - start, std::chrono::milliseconds(200));
    // The closed connection must also leave the count, so that its slot becomes free.
    EXPECT_TRUE(WaitUntil([&] { return server.Connections() == 0; }));
    close(fd);
}

// The world mkworld builds from its description serves the same accounts.
TEST(AccountServerSampleWorld, BuiltWorldServesItsAccounts) {
    // Goes the whole way from description to built files to a running server, where the other
    // tests use a world made in memory.
    testsupport::TempDir dir;
    mkworld::Options build;
    build.out = dir.file("world");
    build.worldDir = mkworld::DefaultWorldDir();
    std::string error;
    ASSERT_EQ(mkworld::Build(build, &error), mkworld::kBuilt) << error;
    world::WorldDesc w;
    ASSERT_TRUE(world::ReadServerDesc(build.out, &w, &error)) << error;
    devserver::DevserverOptions o;
    o.runDir = dir.file("run");
    o.accountPort = 0;
    devserver::Devserver server(w, o);
    ASSERT_TRUE(server.Start(&error)) << error;

    // A count of -1 marks a refused login, after which no role list is read. The 0 of newbie is
    // different: its list must arrive and be empty.
    struct Case {
        const char *account;
        uint32_t result;
        int roles;
    } cases[] = {{"tester", 1, 2}, {"newbie", 1, 0}, {"locked", 11, -1}, {"expired", 5, -1}};
    for (const Case &c : cases) {
        LoginClient login;
        LoginClient::Choose(server.AccountPort(), c.account, LoginClient::Digest(c.account));
        ASSERT_TRUE(login.ConnectAccount());
        ASSERT_TRUE(login.SendLogin());
        LoginClient::LoginAnswer answer;
        ASSERT_TRUE(login.ReadLoginAnswer(answer)) << c.account;
        EXPECT_EQ(answer.result, c.result) << c.account;
        if (c.roles >= 0) {
            Bytes list;
            ASSERT_TRUE(login.ReadRoleList(&list)) << c.account;
            EXPECT_EQ(m_nNumRole, c.roles) << c.account;
        }
        // Only tester has two roles, and they must match the ones of the in-memory world.
        if (c.roles == 2) {
            EXPECT_EQ(std::string(m_RoleList[0].szName), kKiem);
            EXPECT_EQ(m_RoleList[0].bySeries, 0);
            EXPECT_EQ(m_RoleList[0].nLevel, 5);
            EXPECT_STREQ(m_RoleList[1].szName, "Lan Anh");
            EXPECT_EQ(m_RoleList[1].bySeries, 2);
            EXPECT_EQ(m_RoleList[1].nLevel, 3);
        }
        // Frees the global connection for the next account.
        LoginClient::CloseAccount();
    }
}

} // namespace
