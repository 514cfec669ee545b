#pragma once

// The game server: game logins by ticket, the world (one thread, 18 frames a second) and the
// game connections. Binds 127.0.0.1 only.

#include <cstdint>
#include <memory>
#include <string>

#include "tools/mkworld/world_desc.h"

namespace devserver {

class AccountStore;
class ConnectionBudget;
class EventLog;
class SeedRecorder;
class TicketStore;

struct GameOptions {
    uint16_t port = 0;        // 0: ephemeral
    int dropOneId = -1;       // tests: skip one message of that id after the entry, counted as sent
    int maxPlayers = 4;       // at most 8
    ConnectionBudget *budget = nullptr; // shared with the account server; null: no cap
    SeedRecorder *seeds = nullptr;      // null: the sent frames are not recorded
};

class GameServer {
public:
    GameServer(const world::WorldDesc &w, AccountStore &accounts, TicketStore &tickets, EventLog &events,
               const GameOptions &options);
    ~GameServer(); // Stop()
    GameServer(const GameServer &) = delete;
    GameServer &operator=(const GameServer &) = delete;

    // Listens and starts the world and accept threads; false (with *pError) when it cannot bind.
    bool Start(std::string *pError);
    uint16_t Port() const;
    // Closes every socket and joins every thread.
    void Stop();

    // The account server calls this on a new login of an account whose game connection is open:
    // that connection ends (closed by the server).
    void EndAccount(const std::string &account);
    // Control commands that act on the game side: "drop", "close", "say TEXT", "switch". One
    // answer line without '\n'; "error unknown command" for anything else.
    std::string Control(const std::string &line);
    // Open game connections (tests).
    int Connections() const;

private:
    struct Impl;
    std::unique_ptr<Impl> m_impl;
};

} // namespace devserver
