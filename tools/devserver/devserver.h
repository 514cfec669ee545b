#pragma once

// The devserver as one object: run folder, event record, account and game servers and the
// control channel, so tests run it in process on ephemeral ports and the program is a thin
// shell over it. Every listener binds 127.0.0.1 only.
//
// Run folder (created 0700): "client.ini" (0600; the client's settings for this run),
// "events.txt" (the event record), "control.sock" (0600) and, with a content server,
// "cacert.pem" (the certificate the client trusts for it).
//
// Control channel: the Unix socket "control.sock" and, when asked, standard input. One
// command a line (at most 1 KiB; a longer line closes that connection); the answer is one
// line, except for `status`, whose answer is the event lines since the last `status`, then a
// line "end".
//   status            the record since the last status, then "end"
//   status NAME       the same for a reader of that name, with a cursor of its own (one per
//                     client of a road with several); past the readers' cap, an error line
//   quit              "ok", then the devserver stops
//   drop | close | say TEXT | switch
//                     the game server's answer
//   anything else     "error unknown command"

#include <atomic>
#include <condition_variable>
#include <cstdint>
#include <memory>
#include <mutex>
#include <string>
#include <thread>

#include "net/account_messages.h"
#include "tools/mkworld/world_desc.h"

namespace devserver {

class AccountServer;
class AccountStore;
class ContentServer;
class ConnectionBudget;
class EventLog;
class GameServer;
class SeedRecorder;
class TicketStore;

struct DevserverOptions {
    std::string runDir;
    uint16_t accountPort = kDefaultAccountPort; // 0: ephemeral
    uint16_t gamePort = 0;                      // 0: ephemeral
    int hello = 34;                             // 34 or 44
    int players = 4;                            // 1..8
    int dropOneId = -1;                         // tests: passed to the game server
    bool terminalControl = false;               // also read commands from standard input
    std::string paksDir;                        // the content server's paks; empty: no content server
    std::string seedsDir;                       // the sent frames as fuzz seeds (SeedRecorder); empty: none
};

class Devserver {
public:
    static constexpr int kMaxPlayers = 8;
    static constexpr size_t kMaxControlLine = 1024;
    static constexpr int kMaxControlClients = 4;

    Devserver(const world::WorldDesc &w, const DevserverOptions &options);
    ~Devserver(); // Stop()
    Devserver(const Devserver &) = delete;
    Devserver &operator=(const Devserver &) = delete;

    // Makes the run folder and starts every listener; false with *pError (the busy port named)
    // when any of it fails, with everything started so far stopped again.
    bool Start(std::string *pError);
    uint16_t AccountPort() const;
    uint16_t GamePort() const;
    std::string SettingsPath() const;
    std::string ControlPath() const;
    // "ready account=P game=Q settings=<run>/client.ini"
    std::string ReadyLine() const;

    // One control command; the answer without its last '\n'.
    std::string Command(const std::string &line);
    bool QuitRequested() const { return m_quit.load(); }
    // Waits up to ms for `quit`; true when it came.
    bool WaitQuit(int ms);

    // Closes every socket and joins every thread.
    void Stop();

    EventLog &Events() { return *m_events; }
    GameServer &Game() { return *m_game; }

private:
    void ControlLoop();

    world::WorldDesc m_world;
    DevserverOptions m_options;
    std::unique_ptr<EventLog> m_events;
    std::unique_ptr<SeedRecorder> m_seeds;
    std::unique_ptr<AccountStore> m_accounts;
    std::unique_ptr<TicketStore> m_tickets;
    std::unique_ptr<ConnectionBudget> m_budget;
    std::unique_ptr<GameServer> m_game;
    std::unique_ptr<AccountServer> m_account;
    std::unique_ptr<ContentServer> m_content;
    int m_controlFd = -1;
    std::thread m_controlThread;
    std::atomic<bool> m_stop{false};
    std::atomic<bool> m_quit{false};
    std::mutex m_quitMutex;
    std::condition_variable m_quitCv;
    bool m_started = false;
};

// The program's options, parsed; false with a message for anything unknown or out of range.
struct ProgramOptions {
    std::string worldDir;
    DevserverOptions server;
};
bool ParseProgramOptions(int argc, const char *const *argv, ProgramOptions *pOut, std::string *pError);

// The program: parse, read the world, start, print the ready line, serve until `quit`, SIGINT
// or SIGTERM, stop. Exit codes: 0 after a stop, 1 when the world or a listener fails, 2 on
// bad options.
int RunProgram(int argc, const char *const *argv);

} // namespace devserver
