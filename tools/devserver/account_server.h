#pragma once

// The account server: logins, role lists, role choices and creation, answered as the client's
// login scenes and reconnect expect them. One thread accepts on 127.0.0.1; each connection
// runs on its own thread, and every wait is bounded. Events: "account-login account=A
// result=R", "role-select name=N result=R", "create name=N result=R" (names UTF-8; never a
// digest, ticket or key).

#include <atomic>
#include <cstdint>
#include <list>
#include <memory>
#include <mutex>
#include <string>
#include <thread>

namespace devserver {

class AccountStore;
class ConnectionBudget;
class EventLog;
class GameServer;
class SeedRecorder;
class TicketStore;

struct AccountOptions {
    uint16_t port = 0;     // 0: ephemeral
    int hello = 34;        // 34: evolving keys both ways; 44: table scheme and identify bytes from the client
    uint16_t gamePort = 0; // the game port the notice names (with 127.0.0.1)
    ConnectionBudget *budget = nullptr; // null: no cap
    int idleMs = 60000;                 // a connection without a client message this long closes
    SeedRecorder *seeds = nullptr;      // null: the sent answers are not recorded
};

class AccountServer {
public:
    // Limits of one connection.
    static constexpr int kIdleMs = 60000;         // without a client message
    static constexpr int kMessagesPerSecond = 10; // more closes the connection
    static constexpr int kSendWaitMs = 5000;      // for one answer to go out

    // game may be null (no game connection to end on a new login).
    AccountServer(AccountStore &accounts, TicketStore &tickets, EventLog &events, GameServer *game,
                  const AccountOptions &options);
    ~AccountServer(); // Stop()
    AccountServer(const AccountServer &) = delete;
    AccountServer &operator=(const AccountServer &) = delete;

    // Listens on 127.0.0.1 and starts accepting; false with *pError naming the port when it
    // cannot bind.
    bool Start(std::string *pError);
    uint16_t Port() const { return m_port; }
    // Closes every socket and joins every thread.
    void Stop();
    // Open account connections (tests).
    int Connections();

private:
    struct Conn;
    void AcceptLoop();
    void Serve(Conn &c);
    void Reap(bool all);

    AccountStore &m_accounts;
    TicketStore &m_tickets;
    EventLog &m_events;
    GameServer *m_game;
    AccountOptions m_options;
    int m_listen = -1;
    uint16_t m_port = 0;
    std::atomic<bool> m_stop{false};
    std::thread m_acceptThread;
    std::mutex m_mutex;
    std::list<std::unique_ptr<Conn>> m_conns;
};

} // namespace devserver
