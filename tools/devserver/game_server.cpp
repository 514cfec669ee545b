/*
 * Runs the game side on three kinds of thread: one accepts on two loopback listeners, one serves
 * each connection, and one owns the world. A connection thread decodes client frames and passes
 * them to its GameSession, whose Login and Deliver calls come back here and become entries in one
 * inbound queue. The world thread drains that queue, steps the world at a fixed rate and puts the
 * resulting frames in each connection's own queue, from which the connection thread encodes and
 * sends them. Closing goes by flags: other threads set a close mode or the stop flag, and the
 * connection thread closes its own socket.
 */
#include "tools/devserver/game_server.h"

#include <arpa/inet.h>
#include <netinet/in.h>
#include <openssl/rand.h>
#include <poll.h>
#include <sys/socket.h>
#include <unistd.h>

#include <atomic>
#include <cerrno>
#include <chrono>
#include <condition_variable>
#include <cstring>
#include <deque>
#include <map>
#include <mutex>
#include <thread>

#include "support/account_msg_writer.h"
#include "support/loopback_server.h"
#include "tools/devserver/accounts.h"
#include "tools/devserver/conn_budget.h"
#include "tools/devserver/event_log.h"
#include "tools/devserver/game_session.h"
#include "tools/devserver/seed_recorder.h"
#include "tools/devserver/tickets.h"
#include "tools/devserver/world.h"

namespace devserver {

namespace {

constexpr int kSliceMs = 10;       // the longest a connection thread waits before looking at its queue
constexpr int kWriteWaitMs = 5000; // a client that takes no bytes for this long is gone
// The most bytes that may stay uncut after a read, 262144; a connection holding more is ended.
constexpr size_t kMaxPending = 4 * 65536;

int64_t NowMs() {
    using namespace std::chrono;
    return duration_cast<milliseconds>(steady_clock::now().time_since_epoch()).count();
}

// 127.0.0.1 only; port 0 takes an ephemeral one.
int Listen(uint16_t port, uint16_t *pPort) {
    return testsupport::ListenOnLoopbackAt(port, 16, pPort, nullptr);
}

// Sends without blocking so that stop is looked at between tries. MSG_NOSIGNAL turns a write to a
// closed peer into an error return instead of a SIGPIPE that would end the process. The wait is
// counted per call, in steps of kSliceMs: 5000 / 10 = 500 tries that take nothing end it. False
// means that some bytes may already have gone out.
bool WriteAll(int fd, const uint8_t *p, size_t n, const std::atomic<bool> &stop) {
    size_t done = 0;
    for (int waited = 0; done < n && waited < kWriteWaitMs && !stop.load();) {
        const ssize_t r = send(fd, p + done, n - done, MSG_NOSIGNAL | MSG_DONTWAIT);
        if (r > 0) {
            done += size_t(r);
            continue;
        }
        if (r < 0 && errno != EAGAIN && errno != EWOULDBLOCK && errno != EINTR)
            return false;
        pollfd pfd{fd, POLLOUT, 0};
        poll(&pfd, 1, kSliceMs);
        waited += kSliceMs;
    }
    return done == n;
}

} // namespace

struct GameServer::Impl final : SessionHost {
    enum CloseMode { KeepOpen = 0, CloseClean = 1, CloseReset = 2 };

    // Held by both the map and its thread's lambda, so it outlives removal from the map until the
    // thread ends. The id, fd and listener are set before the thread starts; closeMode and done
    // are atomic because other threads set or read them without owning the socket.
    struct Conn {
        int id = 0;
        int fd = -1;
        int listener = 0;
        std::thread thread;
        std::atomic<int> closeMode{KeepOpen};
        std::atomic<bool> done{false};
        // Under connMutex.
        bool loggedIn = false;
        TicketGrant grant;
        std::deque<Bytes> outFrames;
    };

    // One entry for the world thread. Join uses conn, account and role; Message uses conn and
    // bytes; Leave uses conn; Say uses text; Switch needs none of them, as it goes to all the
    // world's connections.
    struct Inbound {
        enum Kind { Join, Message, Leave, Say, Switch };
        explicit Inbound(Kind k) : kind(k) {}
        Kind kind;
        int conn = 0;
        Bytes bytes;
        std::string account, text;
        world::RoleDesc role;
    };

    Impl(const world::WorldDesc &w, AccountStore &a, TicketStore &t, EventLog &e, const GameOptions &o)
        : desc(w), accounts(a), tickets(t), events(e), options(o), world(w, e, o.dropOneId) {
        // The player cap is brought into 1..8: 0 becomes 1 and 12 becomes 8.
        if (options.maxPlayers < 1)
            options.maxPlayers = 1;
        if (options.maxPlayers > 8)
            options.maxPlayers = 8;
    }

    // ---- SessionHost, on connection threads

    bool Login(int conn, const uint8_t *ticket) override {
        TicketGrant grant;
        if (!tickets.Redeem(ticket, &grant))
            return false;
        world::RoleDesc role;
        if (!accounts.FindRole(grant.account, grant.role, &role))
            return false;
        {
            // Counting and marking happen under one lock, so two logins at once cannot both take
            // the last place. A connection holds its place until done is set, not just until its
            // socket closes.
            std::lock_guard<std::mutex> lock(connMutex);
            int players = 0;
            for (auto &kv : conns)
                players += kv.second->loggedIn && !kv.second->done.load();
            if (players >= options.maxPlayers)
                return false;
            auto it = conns.find(conn);
            // Reap(true) empties the map before it joins the threads, so a login can still arrive
            // for a connection that is no longer there.
            if (it == conns.end())
                return false;
            it->second->loggedIn = true;
            it->second->grant = grant;
        }
        // Posted on the connection's own thread before Login returns, so in the queue Join stands
        // ahead of that connection's messages, and its Leave comes after them.
        Inbound in(Inbound::Join);
        in.conn = conn;
        in.account = grant.account;
        in.role = role;
        Post(std::move(in));
        return true;
    }

    // Copies the message, because the world thread reads it after this call has returned and the
    // caller's buffer has been used again.
    void Deliver(int conn, const uint8_t *msg, size_t n) override {
        Inbound in(Inbound::Message);
        in.conn = conn;
        in.bytes.assign(msg, msg + n);
        Post(std::move(in));
    }

    void Post(Inbound in) {
        std::lock_guard<std::mutex> lock(inMutex);
        inbound.push_back(std::move(in));
        inCv.notify_one();
    }

    // ---- threads

    void AcceptMain() {
        while (!stop.load()) {
            pollfd pfd[2] = {{listenFd[0], POLLIN, 0}, {listenFd[1], POLLIN, 0}};
            // The 50 ms limit lets the loop notice stop and join finished connections even when
            // nobody connects.
            const int r = poll(pfd, 2, 50);
            Reap(false);
            if (r <= 0)
                continue;
            for (int i = 0; i < 2; ++i) {
                if (!(pfd[i].revents & POLLIN))
                    continue;
                const int fd = accept4(listenFd[i], nullptr, nullptr, SOCK_CLOEXEC);
                if (fd < 0)
                    continue;
                // Each successful Take is paired with the one Give at the end of ConnMain.
                if (options.budget && !options.budget->Take()) {
                    close(fd);
                    continue;
                }
                auto c = std::make_shared<Conn>();
                c->fd = fd;
                c->listener = i;
                // The lock is held until the thread member is assigned, so Reap cannot find a
                // connection whose thread is not yet there to join.
                std::lock_guard<std::mutex> lock(connMutex);
                c->id = nextConn++;
                conns[c->id] = c;
                c->thread = std::thread([this, c] { ConnMain(*c); });
            }
        }
        Reap(true);
    }

    // Joins the threads of finished connections (every one with all).
    void Reap(bool all) {
        std::vector<std::shared_ptr<Conn>> ended;
        {
            std::lock_guard<std::mutex> lock(connMutex);
            for (auto it = conns.begin(); it != conns.end();) {
                if (all || it->second->done.load()) {
                    ended.push_back(it->second);
                    it = conns.erase(it);
                } else {
                    ++it;
                }
            }
        }
        // Joined outside connMutex: a connection thread takes that lock for its frames and in
        // Login, so joining while holding it could deadlock.
        for (auto &c : ended)
            if (c->thread.joinable())
                c->thread.join();
    }

    // Serves one connection from hello to close. Each turn sends the queued frames, waits up to
    // kSliceMs for input, then cuts and handles every complete frame. byClient is set by a failed
    // write, an end of stream or a hard receive error; a bad length, a session that ends or a
    // requested close leaves it false.
    void ConnMain(Conn &c) {
        bool byClient = false;
        bool loggedIn = false;
        {
            uint32_t seeds[2] = {0x13572468u, 0x2468ACE1u};
            RAND_bytes(reinterpret_cast<unsigned char *>(seeds), sizeof(seeds));
            testsupport::ServerKeys keys(testsupport::ServerKeys::Role::Game);
            const Bytes hello = testsupport::MakeHello34(seeds[0], seeds[1]);
            // The same two seeds go into the hello and into the keys, and this must come before
            // the first frame is encoded or cut. The hello itself is sent as built, not through
            // encodeToClient.
            keys.applyHello34(seeds[0], seeds[1]);
            GameSession session(c.id, *this, events, NowMs());
            const std::unique_ptr<SeedRecorder::Stream> record =
                options.seeds ? options.seeds->Open(SeedRecorder::Kind::Game) : nullptr;
            Bytes in;
            bool open = WriteAll(c.fd, hello.data(), hello.size(), stop);
            byClient = !open;
            while (open && !stop.load() && c.closeMode.load() == KeepOpen) {
                std::deque<Bytes> frames;
                {
                    std::lock_guard<std::mutex> lock(connMutex);
                    // Taking the whole queue at once keeps the lock short, so a slow client does
                    // not hold up the world thread while its frames are written.
                    frames.swap(c.outFrames);
                }
                for (const Bytes &f : frames) {
                    // Recorded before encoding, so the recorder gets the frame without this
                    // connection's keys applied.
                    if (record)
                        record->Add(f);
                    const Bytes wire = keys.encodeToClient(f);
                    if (!WriteAll(c.fd, wire.data(), wire.size(), stop)) {
                        open = false;
                        byClient = true;
                        break;
                    }
                }
                if (!open)
                    break;
                pollfd pfd{c.fd, POLLIN, 0};
                if (poll(&pfd, 1, kSliceMs) > 0) {
                    uint8_t buf[16384];
                    const ssize_t r = recv(c.fd, buf, sizeof(buf), MSG_DONTWAIT);
                    if (r == 0 || (r < 0 && errno != EAGAIN && errno != EWOULDBLOCK && errno != EINTR)) {
                        byClient = true;
                        break;
                    }
                    if (r > 0)
                        in.insert(in.end(), buf, buf + r);
                }
                Bytes payload;
                // One read may hold several frames or only part of one; what is left after Partial
                // stays in the buffer for the next read.
                while (open) {
                    const testsupport::FrameCut cut = testsupport::CutClientFrame(in, keys, payload);
                    if (cut == testsupport::FrameCut::Partial)
                        break;
                    if (cut == testsupport::FrameCut::BadLength) {
                        open = false;
                        break;
                    }
                    open = session.OnPayload(payload.data(), payload.size(), NowMs());
                }
                if (in.size() > kMaxPending || !session.Alive(NowMs()))
                    open = false;
            }
            loggedIn = session.LoggedIn();
        }
        if (c.closeMode.load() == CloseReset) {
            // Linger on with a time of 0 makes close() drop unsent data and reset the connection,
            // where a plain close ends it in the normal way.
            linger l{1, 0};
            setsockopt(c.fd, SOL_SOCKET, SO_LINGER, &l, sizeof(l));
        }
        close(c.fd);
        events.Add(byClient ? "game-close by-client" : "game-close by-server");
        if (loggedIn) {
            Inbound in(Inbound::Leave);
            in.conn = c.id;
            Post(std::move(in));
        }
        if (options.budget)
            options.budget->Give();
        // Set last: it frees the player's place and lets Reap join the thread. As Leave is already
        // queued by then, a login that takes the place has its Join behind it.
        c.done = true;
    }

    // Due times are counted from start, not from the last step, so rounding does not add up: at 18
    // frames a second frame 1 is due at 55 ms, frame 2 at 111 and frame 18 at 1000. A post wakes
    // the wait early, and its entry is applied and any frames handed out without waiting for the
    // next step.
    void WorldMain() {
        const int64_t start = NowMs();
        int64_t frames = 0;
        while (!stop.load()) {
            std::deque<Inbound> batch;
            {
                std::unique_lock<std::mutex> lock(inMutex);
                const int64_t due = start + (frames + 1) * 1000 / World::kFramesPerSecond;
                const int64_t wait = due - NowMs();
                if (inbound.empty() && wait > 0)
                    inCv.wait_for(lock, std::chrono::milliseconds(wait));
                batch.swap(inbound);
            }
            for (Inbound &in : batch)
                Apply(in);
            const int64_t now = NowMs();
            // A world that fell far behind skips ahead rather than racing through the gap.
            if (now - start > (frames + World::kFramesPerSecond) * 1000 / World::kFramesPerSecond)
                frames = (now - start) * World::kFramesPerSecond / 1000;
            while (start + (frames + 1) * 1000 / World::kFramesPerSecond <= now) {
                world.Step();
                ++frames;
            }
            Hand();
        }
    }

    void Apply(Inbound &in) {
        switch (in.kind) {
        case Inbound::Join:
            world.Join(in.conn, in.account, in.role);
            break;
        case Inbound::Message:
            world.Receive(in.conn, in.bytes.data(), in.bytes.size());
            break;
        case Inbound::Leave:
            world.Leave(in.conn);
            break;
        case Inbound::Say:
            world.Say(in.text);
            break;
        case Inbound::Switch:
            // Sends each player to the other listener with a new ticket made from the grant of its
            // login: a connection on listener 0 gets port[1], one on listener 1 gets port[0]. A
            // connection already gone, or one whose ticket cannot be issued, is passed over.
            for (int conn : world.Connections()) {
                TicketGrant grant;
                int listener = 0;
                {
                    std::lock_guard<std::mutex> lock(connMutex);
                    auto it = conns.find(conn);
                    if (it == conns.end())
                        continue;
                    grant = it->second->grant;
                    listener = it->second->listener;
                }
                uint8_t key[16];
                if (!tickets.Issue(grant, key))
                    continue;
                const uint8_t address[4] = {127, 0, 0, 1};
                uint32_t a = 0;
                std::memcpy(&a, address, 4);
                world.QueueSwitch(conn, testsupport::WriteSwitchGameServer(key, a, port[1 - listener]));
                std::memset(key, 0, sizeof(key));
            }
            break;
        }
    }

    // The world's frames to their connections.
    void Hand() {
        for (int conn : world.Connections()) {
            std::vector<Bytes> frames = world.TakeFrames(conn);
            if (frames.empty())
                continue;
            std::lock_guard<std::mutex> lock(connMutex);
            auto it = conns.find(conn);
            // The connection may have been reaped before its Leave was applied; its frames are
            // then dropped.
            if (it == conns.end())
                continue;
            for (Bytes &f : frames)
                it->second->outFrames.push_back(std::move(f));
        }
    }

    // Only sets the mode, for connections with or without a login; each thread sees it at the top
    // of its loop and closes its own socket.
    void CloseAll(CloseMode mode) {
        std::lock_guard<std::mutex> lock(connMutex);
        for (auto &kv : conns)
            kv.second->closeMode = mode;
    }

    const world::WorldDesc &desc;
    AccountStore &accounts;
    TicketStore &tickets;
    EventLog &events;
    GameOptions options;

    // Index 0 is the listener on the configured port, index 1 the ephemeral one that switch
    // alternates with; Conn::listener holds the same index.
    int listenFd[2] = {-1, -1};
    uint16_t port[2] = {0, 0};
    std::atomic<bool> stop{false};
    bool started = false;
    std::thread acceptThread, worldThread;

    // Guards the map, nextConn and the marked fields of Conn. Login lets go of it before Post
    // takes inMutex, so the two are not nested there.
    mutable std::mutex connMutex;
    std::map<int, std::shared_ptr<Conn>> conns;
    int nextConn = 1;

    std::mutex inMutex;
    std::condition_variable inCv;
    std::deque<Inbound> inbound;

    World world; // the world thread's only
};

GameServer::GameServer(const world::WorldDesc &w, AccountStore &accounts, TicketStore &tickets, EventLog &events,
                       const GameOptions &options)
    : m_impl(new Impl(w, accounts, tickets, events, options)) {}

GameServer::~GameServer() {
    Stop();
}

// Does nothing when already started. When either listener fails, both are closed and reset to -1,
// so a later call begins afresh.
bool GameServer::Start(std::string *pError) {
    Impl &m = *m_impl;
    if (m.started)
        return true;
    m.listenFd[0] = Listen(m.options.port, &m.port[0]);
    m.listenFd[1] = Listen(0, &m.port[1]);
    if (m.listenFd[0] < 0 || m.listenFd[1] < 0) {
        if (pError)
            *pError = "game port " + std::to_string(m.options.port) + ": " + std::strerror(errno);
        for (int &fd : m.listenFd) {
            if (fd >= 0)
                close(fd);
            fd = -1;
        }
        return false;
    }
    m.started = true;
    // Cleared before the threads start, since a previous Stop leaves it set and both loops would
    // end at once.
    m.stop = false;
    m.worldThread = std::thread([&m] { m.WorldMain(); });
    m.acceptThread = std::thread([&m] { m.AcceptMain(); });
    return true;
}

uint16_t GameServer::Port() const {
    return m_impl->port[0];
}

// The accept thread is joined first, because on its way out it joins every connection thread. The
// listeners are closed only after that, as it polls them until it ends. A call without a
// successful Start does nothing.
void GameServer::Stop() {
    Impl &m = *m_impl;
    if (!m.started)
        return;
    m.stop = true;
    {
        std::lock_guard<std::mutex> lock(m.inMutex);
        m.inCv.notify_all();
    }
    if (m.acceptThread.joinable())
        m.acceptThread.join();
    if (m.worldThread.joinable())
        m.worldThread.join();
    for (int &fd : m.listenFd) {
        if (fd >= 0)
            close(fd);
        fd = -1;
    }
    m.started = false;
}

// Returns without waiting for the close. The grant is compared only on logged-in connections,
// since Login fills it.
void GameServer::EndAccount(const std::string &account) {
    std::lock_guard<std::mutex> lock(m_impl->connMutex);
    for (auto &kv : m_impl->conns)
        if (kv.second->loggedIn && kv.second->grant.account == account)
            kv.second->closeMode = Impl::CloseClean;
}

// "drop" and "close" set flags on the connections directly, while "say" and "switch" go through
// the queue because only the world thread may touch the world. "ok" means the request was taken,
// not that it has been carried out. "say" without a space after it is an unknown command.
std::string GameServer::Control(const std::string &line) {
    Impl &m = *m_impl;
    if (line == "drop") {
        m.events.Add("drop");
        m.CloseAll(Impl::CloseReset);
        return "ok";
    }
    if (line == "close") {
        m.CloseAll(Impl::CloseClean);
        return "ok";
    }
    if (line.compare(0, 4, "say ") == 0) {
        Impl::Inbound in(Impl::Inbound::Say);
        in.text = line.substr(4);
        m.Post(std::move(in));
        return "ok";
    }
    if (line == "switch") {
        m.Post(Impl::Inbound(Impl::Inbound::Switch));
        return "ok";
    }
    return "error unknown command";
}

// Counts connections that have not logged in too, and ones still closing until done is set.
int GameServer::Connections() const {
    std::lock_guard<std::mutex> lock(m_impl->connMutex);
    int n = 0;
    for (auto &kv : m_impl->conns)
        n += !kv.second->done.load();
    return n;
}

} // namespace devserver
