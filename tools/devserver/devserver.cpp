/*
 * Runs the account server, the game server and, when a pak folder is given, the content server in
 * one process, with a local control socket to steer them. RunProgram parses the options, reads the
 * world, starts a Devserver and waits for a signal or a quit request. Start creates the shared
 * stores first, then the servers that use them, then the client's settings file and the control
 * socket. One control thread reads command lines, hands them to Command and writes the replies. A
 * quit command just raises a flag; the thread that waits on it calls Stop, which joins the control
 * thread before it stops the servers.
 */
#include "tools/devserver/devserver.h"

#include <fcntl.h>
#include <poll.h>
#include <signal.h>
#include <sys/socket.h>
#include <sys/stat.h>
#include <sys/un.h>
#include <unistd.h>

#include <cerrno>
#include <chrono>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <vector>

#include "tools/devserver/account_server.h"
#include "tools/devserver/accounts.h"
#include "app/download_file.h"
#include "app/update_catalog.h"
#include "tools/devserver/conn_budget.h"
#include "tools/devserver/content_server.h"
#include "tools/devserver/event_log.h"
#include "tools/devserver/game_server.h"
#include "tools/devserver/seed_recorder.h"
#include "tools/devserver/tickets.h"
#include "tools/devserver/world.h"

namespace devserver {

namespace {

// Longest single sleep of the control loop and of a blocked send; it bounds how late the control
// loop notices m_stop while idle.
constexpr int kSliceMs = 50;
constexpr int kControlSendWaitMs = 2000;

// mkdir -p, each folder made 0700; the last one is set to 0700 even when it was there.
bool MakeRunDir(const std::string &dir, std::string *pError) {
    if (dir.empty()) {
        *pError = "no run folder";
        return false;
    }
    // Cuts at each slash and at the end: "/a/b" makes "/a", then "/a/b". Starting at 1 keeps a
    // leading slash from giving an empty name.
    for (size_t at = 1; at <= dir.size(); ++at) {
        if (at < dir.size() && dir[at] != '/')
            continue;
        const std::string part = dir.substr(0, at);
        if (mkdir(part.c_str(), 0700) != 0 && errno != EEXIST) {
            *pError = "run folder " + part + ": " + std::strerror(errno);
            return false;
        }
    }
    // mkdir also reports EEXIST for a plain file, so the type is checked here. The chmod fails on
    // a folder that belongs to another ordinary user, which turns that folder down too.
    struct stat st;
    if (stat(dir.c_str(), &st) != 0 || !S_ISDIR(st.st_mode) || chmod(dir.c_str(), 0700) != 0) {
        *pError = "run folder " + dir + ": not a folder of ours";
        return false;
    }
    return true;
}

bool WritePrivateFile(const std::string &path, const std::string &text, std::string *pError) {
    const int fd = open(path.c_str(), O_WRONLY | O_CREAT | O_TRUNC | O_CLOEXEC, 0600);
    // The mode given to open applies just to a newly made file; fchmod also narrows one left by an
    // earlier run.
    bool ok = fd != -1 && fchmod(fd, 0600) == 0;
    // write may take part of the text, so the loop goes on from where it stopped, and an
    // interrupted call is tried again.
    for (size_t done = 0; ok && done < text.size();) {
        const ssize_t n = write(fd, text.data() + done, text.size() - done);
        if (n > 0)
            done += static_cast<size_t>(n);
        else if (!(n < 0 && errno == EINTR))
            ok = false;
    }
    // close can report a write error that was held back until then, so its result counts as well.
    if (fd != -1 && close(fd) != 0)
        ok = false;
    if (!ok)
        *pError = path + ": " + std::strerror(errno);
    return ok;
}

// Sends without blocking, so a control client that stops reading cannot hold the control thread
// for good. Time is counted in slices rather than measured: each failed try adds 50 ms, and the
// loop gives up once the sum passes 2000. Progress does not reset the sum.
bool WriteAllBounded(int fd, const std::string &text) {
    size_t done = 0;
    for (int waited = 0; done < text.size() && waited <= kControlSendWaitMs;) {
        const ssize_t n = send(fd, text.data() + done, text.size() - done, MSG_NOSIGNAL | MSG_DONTWAIT);
        if (n > 0) {
            // send works on sockets alone, so a reply for the terminal lands here and goes out
            // with write instead.
            done += static_cast<size_t>(n);
        } else if (n < 0 && errno == ENOTSOCK) {
            const ssize_t w = write(fd, text.data() + done, text.size() - done); // standard output
            if (w <= 0)
                return false;
            done += static_cast<size_t>(w);
        } else if (n < 0 && (errno == EAGAIN || errno == EWOULDBLOCK || errno == EINTR)) {
            pollfd p{fd, POLLOUT, 0};
            poll(&p, 1, kSliceMs);
            waited += kSliceMs;
        } else {
            return false;
        }
    }
    return done == text.size();
}

bool ParsePort(const char *text, uint16_t *pOut) {
    char *end = nullptr;
    errno = 0;
    const long v = std::strtol(text, &end, 10);
    // end == text catches an empty value and *end catches trailing characters, so "80x" is
    // refused, as is 70000. 0 passes and leaves the choice of port to the system.
    if (errno != 0 || !end || *end || end == text || v < 0 || v > 65535)
        return false;
    *pOut = static_cast<uint16_t>(v);
    return true;
}

bool ParseInt(const char *text, int lo, int hi, int *pOut) {
    char *end = nullptr;
    errno = 0;
    const long v = std::strtol(text, &end, 10);
    // The range is tested while the value is still a long, so the cast to int below cannot cut it.
    if (errno != 0 || !end || *end || end == text || v < lo || v > hi)
        return false;
    *pOut = static_cast<int>(v);
    return true;
}

} // namespace

Devserver::Devserver(const world::WorldDesc &w, const DevserverOptions &options) : m_world(w), m_options(options) {}

Devserver::~Devserver() {
    Stop();
}

std::string Devserver::SettingsPath() const {
    return m_options.runDir + "/client.ini";
}

std::string Devserver::ControlPath() const {
    return m_options.runDir + "/control.sock";
}

uint16_t Devserver::AccountPort() const {
    return m_account ? m_account->Port() : 0;
}

uint16_t Devserver::GamePort() const {
    return m_game ? m_game->Port() : 0;
}

std::string Devserver::ReadyLine() const {
    return "ready account=" + std::to_string(AccountPort()) + " game=" + std::to_string(GamePort()) +
           " settings=" + SettingsPath();
}

bool Devserver::Start(std::string *pError) {
    std::string error;
    // Stop copes with members that do not exist yet, so each failing step can use this one way
    // out, however far Start has got.
    auto fail = [&](const std::string &why) {
        if (pError)
            *pError = why;
        Stop();
        return false;
    };
    if (m_started)
        return fail("already started");
    if (m_options.players < 1 || m_options.players > kMaxPlayers)
        return fail("players must be 1.." + std::to_string(kMaxPlayers));
    if (m_options.hello != 34 && m_options.hello != 44)
        return fail("hello must be 34 or 44");
    // The other paths are made by adding "/name" to this folder, so "run//" becomes "run"; a lone
    // "/" is kept.
    while (m_options.runDir.size() > 1 && m_options.runDir.back() == '/')
        m_options.runDir.pop_back();
    if (!MakeRunDir(m_options.runDir, &error))
        return fail(error);
    m_started = true;
    m_stop.store(false);
    m_quit.store(false);

    const std::string eventsPath = m_options.runDir + "/events.txt";
    m_events = std::make_unique<EventLog>(eventsPath);
    chmod(eventsPath.c_str(), 0600);
    m_accounts = std::make_unique<AccountStore>(m_world);
    m_tickets = std::make_unique<TicketStore>();
    m_budget = std::make_unique<ConnectionBudget>();

    m_seeds = std::make_unique<SeedRecorder>(m_options.seedsDir);
    GameOptions game;
    game.port = m_options.gamePort;
    game.dropOneId = m_options.dropOneId;
    game.maxPlayers = m_options.players;
    game.budget = m_budget.get();
    // With recording off both servers get null, since the account options below reuse this
    // pointer.
    game.seeds = m_seeds->On() ? m_seeds.get() : nullptr;
    // The game server comes first because the account server needs its address and its bound port.
    // With a requested port of 0 the real number is known only after its Start.
    m_game = std::make_unique<GameServer>(m_world, *m_accounts, *m_tickets, *m_events, game);
    if (!m_game->Start(&error))
        return fail(error);

    AccountOptions account;
    account.port = m_options.accountPort;
    account.hello = m_options.hello;
    account.gamePort = m_game->Port();
    account.budget = m_budget.get();
    account.seeds = game.seeds;
    m_account = std::make_unique<AccountServer>(*m_accounts, *m_tickets, *m_events, m_game.get(), account);
    if (!m_account->Start(&error))
        return fail(error);

    // The client's settings for this run: the loopback account server is not refused. The
    // salt, key and mixing words keep their defaults, which both sides share.
    std::string ini = std::string(kSettingAccountPort) + " = " + std::to_string(m_account->Port()) + "\n" +
                      kSettingRefusedPrefixes + " = \n";
    if (!m_options.paksDir.empty()) {
        m_content = std::make_unique<ContentServer>();
        if (!m_content->Start(m_options.paksDir, m_options.runDir, &error))
            return fail(error);
        ini += std::string(catalog::kSettingContentHost) + " = " + m_content->Host() + "\n" +
               downloadFile::kSettingCaFile + " = " + m_content->CaPath() + "\n";
    }
    // Written after the servers are up, since it carries the bound account port and the content
    // server's address.
    if (!WritePrivateFile(SettingsPath(), ini, &error))
        return fail(error);

    const std::string control = ControlPath();
    sockaddr_un a;
    std::memset(&a, 0, sizeof(a));
    a.sun_family = AF_UNIX;
    // The path needs room for its ending zero byte: with the 108 bytes Linux gives sun_path, 107
    // characters is the longest that fits.
    if (control.size() >= sizeof(a.sun_path))
        return fail("control socket path too long: " + control);
    std::memcpy(a.sun_path, control.c_str(), control.size());
    // A socket file left by an earlier run would make bind fail with "address in use".
    unlink(control.c_str());
    m_controlFd = socket(AF_UNIX, SOCK_STREAM | SOCK_CLOEXEC, 0);
    // The order matters: bind creates the file, chmod narrows it, and until listen runs no client
    // can connect.
    if (m_controlFd == -1 || bind(m_controlFd, reinterpret_cast<sockaddr *>(&a), sizeof(a)) != 0 ||
        chmod(control.c_str(), 0600) != 0 || listen(m_controlFd, kMaxControlClients) != 0)
        return fail("control socket " + control + ": " + std::strerror(errno));
    // Started last, because from here on Command may use the event log and the game server from
    // the other thread.
    m_controlThread = std::thread([this] { ControlLoop(); });
    return true;
}

// May run after a Start that failed halfway and may run again, as it does from the destructor. It
// must not be called on the control thread, which would then be joining itself.
void Devserver::Stop() {
    m_stop.store(true);
    // Joined before anything else goes down, so no command is still running while the servers
    // stop.
    if (m_controlThread.joinable())
        m_controlThread.join();
    // The socket file is removed only while this object holds the descriptor, so a Start that
    // failed earlier leaves an existing file alone.
    if (m_controlFd != -1) {
        close(m_controlFd);
        m_controlFd = -1;
        unlink(ControlPath().c_str());
    }
    if (m_content) {
        // Takes the last requests now, since the content server drops its request record when it
        // stops.
        m_content->TakeEvents(*m_events);
        m_content->Stop();
    }
    // Goes before the game server, because it was given a pointer to it.
    if (m_account)
        m_account->Stop();
    if (m_game)
        m_game->Stop();
    {
        // Setting the flag under the mutex closes the gap between WaitQuit's test and its sleep,
        // where a notification would be lost.
        std::lock_guard<std::mutex> lock(m_quitMutex);
        m_quit.store(true);
    }
    m_quitCv.notify_all();
}

// Runs one control line and returns the reply without its last newline, which ControlLoop adds.
// Status replies can span several lines, so they finish with "end" to show the reader where to
// stop.
std::string Devserver::Command(const std::string &line) {
    if (line == "status") {
        if (m_content)
            m_content->TakeEvents(*m_events);
        return m_events->TakeSinceLastStatus() + "end";
    }
    // The text after the seven characters of "status " names a reader with its own position in the
    // events: "status ui" asks for reader "ui".
    if (line.rfind("status ", 0) == 0) {
        if (m_content)
            m_content->TakeEvents(*m_events);
        std::string lines;
        if (!m_events->TakeSinceLastStatus(line.substr(7), &lines))
            return "error too many readers\nend";
        return lines + "end";
    }
    if (line == "quit") {
        {
            // Quit does no stopping itself: Stop joins the thread this runs on, so that is left to
            // whoever watches the flag.
            std::lock_guard<std::mutex> lock(m_quitMutex);
            m_quit.store(true);
        }
        m_quitCv.notify_all();
        return "ok";
    }
    if (line == "drop" || line == "close" || line == "switch" || line == "say" || line.rfind("say ", 0) == 0)
        return m_game->Control(line);
    return "error unknown command";
}

// True once quit is requested, at once if it already was, and false after ms milliseconds without
// it. The predicate also covers wake-ups without a cause.
bool Devserver::WaitQuit(int ms) {
    std::unique_lock<std::mutex> lock(m_quitMutex);
    return m_quitCv.wait_for(lock, std::chrono::milliseconds(ms), [this] { return m_quit.load(); });
}

// The client list belongs to this thread alone and needs no lock. Each round polls, serves the
// clients, then accepts at most one new connection.
void Devserver::ControlLoop() {
    struct Client {
        int fd;
        std::string in;
        bool terminal;
    };
    std::vector<Client> clients;
    if (m_options.terminalControl)
        clients.push_back({STDIN_FILENO, "", true});
    // Standard input belongs to the process, so the terminal entry is removed without closing its
    // descriptor.
    auto drop = [&](size_t i) {
        if (!clients[i].terminal)
            close(clients[i].fd);
        clients.erase(clients.begin() + static_cast<ptrdiff_t>(i));
    };
    while (!m_stop.load()) {
        // Rebuilt each round with the listener at index 0, which puts clients[i] at fds[i + 1].
        std::vector<pollfd> fds;
        fds.push_back({m_controlFd, POLLIN, 0});
        for (const Client &c : clients)
            fds.push_back({c.fd, POLLIN, 0});
        // Collecting every round puts content requests into the event log soon after they come in,
        // near the other events of that moment, instead of in one block at the next status.
        if (m_content)
            m_content->TakeEvents(*m_events);
        // A timeout or an interrupted poll goes back to the top, where m_stop is tested.
        if (poll(fds.data(), fds.size(), kSliceMs) <= 0)
            continue;
        // Clients first, from the back, so that indexes stay valid as they go.
        for (size_t i = clients.size(); i-- > 0;) {
            // A hang-up counts as readable: the read below then returns 0 and the client is
            // dropped.
            if (!(fds[i + 1].revents & (POLLIN | POLLHUP | POLLERR)))
                continue;
            char buf[512];
            const ssize_t n = read(clients[i].fd, buf, sizeof(buf));
            if (n <= 0) {
                if (n < 0 && (errno == EAGAIN || errno == EINTR))
                    continue;
                drop(i);
                continue;
            }
            clients[i].in.append(buf, static_cast<size_t>(n));
            bool keep = true;
            size_t nl;
            // A read may hold several commands or part of one: "status\nqu" answers status and
            // keeps "qu" for the next read.
            while (keep && (nl = clients[i].in.find('\n')) != std::string::npos) {
                std::string line = clients[i].in.substr(0, nl);
                clients[i].in.erase(0, nl + 1);
                if (line.size() > kMaxControlLine) {
                    keep = false;
                    break;
                }
                if (!line.empty() && line.back() == '\r')
                    line.pop_back();
                // The terminal is read from standard input but answered on standard output; a
                // socket uses one descriptor for both.
                const int out = clients[i].terminal ? STDOUT_FILENO : clients[i].fd;
                keep = WriteAllBounded(out, Command(line) + "\n");
            }
            // What remains has no newline yet; the limit keeps a client that never ends its line
            // from growing the buffer.
            if (clients[i].in.size() > kMaxControlLine)
                keep = false;
            if (!keep)
                drop(i);
        }
        // Accepting waits until the client loop is done, because a client added earlier would have
        // no entry in this round's fds.
        if (fds[0].revents & POLLIN) {
            const int fd = accept4(m_controlFd, nullptr, nullptr, SOCK_CLOEXEC);
            if (fd != -1) {
                size_t sockets = 0;
                // The terminal does not use up one of the control client slots.
                for (const Client &c : clients)
                    sockets += c.terminal ? 0 : 1;
                if (sockets >= static_cast<size_t>(kMaxControlClients))
                    close(fd);
                else
                    clients.push_back({fd, "", false});
            }
        }
    }
    for (size_t i = clients.size(); i-- > 0;)
        drop(i);
}

// Fills a local copy and assigns it at the end, so *pOut stays untouched on failure. A repeated
// option overwrites the earlier value.
bool ParseProgramOptions(int argc, const char *const *argv, ProgramOptions *pOut, std::string *pError) {
    ProgramOptions o;
    for (int i = 1; i < argc; ++i) {
        const std::string a = argv[i];
        // Each option takes a value, so a last word standing alone is an error, even one with an
        // unknown name.
        if (i + 1 >= argc) {
            *pError = "missing value after " + a;
            return false;
        }
        const char *v = argv[++i];
        // Stays true for the text options; the number parsers clear it. --hello passes the range
        // 34..44 first and is then held to its two ends, so 40 is refused.
        bool ok = true;
        if (a == "--world")
            o.worldDir = v;
        else if (a == "--run")
            o.server.runDir = v;
        else if (a == "--account-port")
            ok = ParsePort(v, &o.server.accountPort);
        else if (a == "--game-port")
            ok = ParsePort(v, &o.server.gamePort);
        else if (a == "--hello")
            ok = ParseInt(v, 34, 44, &o.server.hello) && (o.server.hello == 34 || o.server.hello == 44);
        else if (a == "--players")
            ok = ParseInt(v, 1, Devserver::kMaxPlayers, &o.server.players);
        else if (a == "--drop-one")
            ok = ParseInt(v, 0, 255, &o.server.dropOneId);
        else if (a == "--record-seeds")
            o.server.seedsDir = v;
        else {
            *pError = "unknown option " + a;
            return false;
        }
        if (!ok) {
            *pError = "bad value for " + a + ": " + v;
            return false;
        }
    }
    if (o.worldDir.empty() || o.server.runDir.empty()) {
        *pError = "--world and --run are needed";
        return false;
    }
    *pOut = o;
    return true;
}

// Returns 2 for bad options, 1 when the world cannot be read or the server does not start, and 0
// after a normal stop.
int RunProgram(int argc, const char *const *argv) {
    ProgramOptions o;
    std::string error;
    if (!ParseProgramOptions(argc, argv, &o, &error)) {
        std::fprintf(stderr,
                     "devserver: %s\nusage: devserver --world DIR --run DIR [--account-port N] [--game-port N] "
                     "[--hello 34|44] [--players N] [--drop-one ID] [--record-seeds DIR]\n"
                     "limits: the event record keeps its last %zu KiB for status and writes at most %zu MiB "
                     "to the run folder's events.txt; at most %zu chat channel names get an id; --record-seeds "
                     "writes the frames sent as fuzz seeds, at most %d files of %zu KiB\n",
                     error.c_str(), EventLog::kMaxKeptBytes >> 10, EventLog::kMaxFileBytes >> 20, World::kMaxChannels,
                     SeedRecorder::kMaxFiles, SeedRecorder::kMaxFileBytes >> 10);
        return 2;
    }
    world::WorldDesc w;
    if (!world::ReadServerDesc(o.worldDir, &w, &error)) {
        std::fprintf(stderr, "devserver: world %s: %s\n", o.worldDir.c_str(), error.c_str());
        return 1;
    }
    // With a pipe or a file as standard input, commands come through the control socket alone.
    o.server.terminalControl = isatty(STDIN_FILENO) == 1;
    o.server.paksDir = o.worldDir + "/paks";

    // Every thread inherits the blocked signals, so only the wait below takes them.
    sigset_t stops;
    sigemptyset(&stops);
    sigaddset(&stops, SIGINT);
    sigaddset(&stops, SIGTERM);
    pthread_sigmask(SIG_BLOCK, &stops, nullptr);
    // Writing to a closed pipe then fails with EPIPE instead of ending the process; the plain
    // write used for terminal replies has no flag of its own for this.
    signal(SIGPIPE, SIG_IGN);

    Devserver server(w, o.server);
    if (!server.Start(&error)) {
        std::fprintf(stderr, "devserver: %s\n", error.c_str());
        return 1;
    }
    std::printf("%s\n", server.ReadyLine().c_str());
    // Output to a pipe is buffered in blocks, so without the flush a program waiting for the ready
    // line would not see it.
    std::fflush(stdout);
    const timespec slice{0, 100 * 1000 * 1000};
    while (!server.QuitRequested()) {
        // Returns -1 when the 100 ms pass without a signal, which lets the loop look at the quit
        // flag about ten times a second.
        const int sig = sigtimedwait(&stops, nullptr, &slice);
        if (sig == SIGINT || sig == SIGTERM)
            break;
    }
    server.Stop();
    return 0;
}

} // namespace devserver
