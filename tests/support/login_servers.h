#pragma once

#include <atomic>
#include <condition_variable>
#include <cstdint>
#include <deque>
#include <mutex>
#include <string>
#include <thread>
#include <vector>

#include "support/account_msg_writer.h"
#include "support/loopback_server.h"

namespace testsupport {

// Server side of the account and game conversations on 127.0.0.1, kernel-chosen port. One thread
// accepts clients one after another (a reconnect comes back) until destruction or until no
// client comes within idleMs; every wait is bounded; the destructor stops and joins.
class LoginPeerServer {
public:
    ~LoginPeerServer();
    LoginPeerServer(const LoginPeerServer &) = delete;
    LoginPeerServer &operator=(const LoginPeerServer &) = delete;

    uint16_t port() const { return m_port; }
    bool listening() const { return m_port != 0; }
    int accepted() const { return m_accepted.load(); }
    // Connections that the client closed while the server waited on them.
    int closedByClient() const { return m_closedByClient.load(); }
    bool waitClosedByClient(int n, int timeoutMs = 5000);
    // Decoded payloads from clients, in arrival order.
    bool nextPayload(Bytes &out, int timeoutMs = 5000);

protected:
    struct Conn {
        int fd = -1;
        ServerKeys keys;
        Bytes in;
        explicit Conn(ServerKeys::Role role) : keys(role) {}
    };

    LoginPeerServer(ServerKeys::Role role, int idleMs, uint32_t listenAddress = kListenLoopback);
    void Start();
    // Ends and joins the thread; derived destructors call it before their members go.
    void Stop();
    virtual void Serve(Conn &c) = 0;

    // Cuts one whole frame out of what was read, decodes and records it.
    bool TakeFrame(Conn &c, Bytes &out);
    // False when the client closed (counted), the server stops, or timeoutMs passed.
    bool ReadPayload(Conn &c, Bytes &out, int timeoutMs);
    bool SendPayload(Conn &c, const Bytes &payload);
    bool SendRaw(Conn &c, const Bytes &bytes);
    // Waits up to ms for the client to close; true (and counted) when it did.
    bool WaitClientClose(Conn &c, int ms);
    // One poll round for input: -1 closed (counted), 0 nothing, 1 data appended.
    int PollInput(Conn &c, int ms);
    void Record(const Bytes &payload);
    bool Stopping() const { return m_stop.load(); }
    void SleepMs(int ms);

private:
    void Main();

    ServerKeys::Role m_role;
    int m_idleMs;
    int m_listen = -1;
    uint16_t m_port = 0;
    std::atomic<bool> m_stop{false};
    std::atomic<int> m_accepted{0};
    std::atomic<int> m_closedByClient{0};
    std::mutex m_mutex;
    std::condition_variable m_cv;
    std::deque<Bytes> m_payloads;
    std::thread m_thread;
};

// What the account server answers, per connection alike.
struct AccountScript {
    bool hello44 = false;
    uint32_t loginResult = 1;
    uint8_t version = 5;
    // Echoed texts; empty: the ones of the request.
    std::string echoAccount, echoDigest;
    bool sendLoginAnswer = true;
    int loginAnswerDelayMs = 0;
    std::vector<std::string> roles{"Kiem"};
    // Whole rows (sex, level, faction, series, time stamp); when not empty they replace roles.
    std::vector<RoleListRow> roleRows;
    int roleCount = -1; // -1: roles.size()
    bool sendRoleList = true;
    int32_t noticeResult = 1;
    std::string noticeName; // empty: the chosen name
    uint16_t noticePort = 0;
    uint32_t noticeAddress = kLoopbackAddress; // bytes 53..56 of the notice
    uint8_t ticket[16] = {0x10, 0x21, 0x32, 0x43, 0x54, 0x65, 0x76, 0x87,
                          0x98, 0xA9, 0xBA, 0xCB, 0xDC, 0xED, 0xFE, 0x0F};
    bool sendNotice = true;
    // Byte 37 of the create answer; the notice follows only a created role.
    uint8_t createResult = 1;
    bool closeAfterLogin = false; // reads the request, then closes
};

// Account server (answers from account_msg_writer.h): hello, login request, answer, role list, role choice (or create request and
// its answer), game-server notice, then it waits for the client to close.
class AccountServer : public LoginPeerServer {
public:
    explicit AccountServer(AccountScript script, int idleMs = 20000);
    ~AccountServer();

private:
    void Serve(Conn &c) override;
    AccountScript m_script;
};

// Game server: hello, then records every client frame; the test has it send frames, close or
// reset the current connection.
class GameServer : public LoginPeerServer {
public:
    // Listens on listenAddress (within 127.0.0.0/8), 127.0.0.1 by default.
    explicit GameServer(int idleMs = 20000, uint32_t listenAddress = kListenLoopback);
    ~GameServer();

    void sendFrame(Bytes payload);
    void close();
    void reset();
    // The test's frames written so far, and their bytes on the wire on the current connection:
    // a fixture that must see each frame in the client's next step waits for them.
    uint64_t framesQueued() const { return m_framesQueued.load(); }
    uint64_t framesWritten() const { return m_framesWritten.load(); }
    uint64_t frameBytes() const { return m_frameBytes.load(); }

private:
    struct Command {
        enum Kind { Frame, Close, Reset } kind;
        Bytes payload;
    };
    void Serve(Conn &c) override;
    bool TakeCommand(Command &out);

    std::mutex m_cmdMutex;
    std::deque<Command> m_commands;
    std::atomic<uint64_t> m_framesQueued{0}, m_framesWritten{0}, m_frameBytes{0};
};

} // namespace testsupport
