/*
 * Plays the account server and the game server for a real client over loopback sockets, each on a
 * thread of its own. The thread accepts one connection at a time and runs the derived class's
 * Serve on it: a plain hello first, then encoded frames under the keys that hello sets. Each
 * client frame cut from the stream is queued under a mutex for the test to collect, while atomics
 * carry the counters and the stop flag. The account side follows a fixed script; the game side
 * obeys commands the test queues.
 */
#include "support/login_servers.h"

#include <arpa/inet.h>
#include <netinet/in.h>
#include <netinet/tcp.h>
#include <poll.h>
#include <sys/socket.h>
#include <unistd.h>

#include <cerrno>
#include <chrono>
#include <cstring>

#include "support/account_msg_writer.h"

namespace testsupport {
namespace {

// Longest single wait in most loops here, and so roughly how late they notice the stop flag.
constexpr int kSliceMs = 10;

// Text of a fixed-width field: ends at the first zero byte, the field's end or the buffer's end,
// so a short message gives a shorter or empty text.
std::string TextAt(const Bytes &b, size_t at, size_t field) {
    std::string s;
    for (size_t i = at; i < b.size() && i < at + field && b[i]; ++i)
        s += static_cast<char>(b[i]);
    return s;
}

} // namespace

LoginPeerServer::LoginPeerServer(ServerKeys::Role role, int idleMs, uint32_t listenAddress)
    : m_role(role), m_idleMs(idleMs) {
    m_listen = ListenOnLoopback(&m_port, listenAddress);
}

LoginPeerServer::~LoginPeerServer() {
    Stop();
    if (m_listen != -1)
        ::close(m_listen);
}

void LoginPeerServer::Start() {
    // With no listening socket no thread starts, and Stop then finds nothing to join.
    if (m_listen != -1)
        m_thread = std::thread([this] { Main(); });
}

// May run twice: the derived destructor calls it first, then the base one, which finds the thread
// already joined.
void LoginPeerServer::Stop() {
    m_stop.store(true);
    if (m_thread.joinable())
        m_thread.join();
}

void LoginPeerServer::SleepMs(int ms) {
    for (int slept = 0; slept < ms && !m_stop.load(); slept += kSliceMs)
        std::this_thread::sleep_for(std::chrono::milliseconds(kSliceMs));
}

void LoginPeerServer::Main() {
    int idle = 0;
    // Idle time counts only while nobody connects and starts again at each accept: with m_idleMs
    // 50, five empty polls in a row end the thread.
    while (!m_stop.load() && idle < m_idleMs) {
        pollfd p{m_listen, POLLIN, 0};
        if (poll(&p, 1, kSliceMs) <= 0) {
            idle += kSliceMs;
            continue;
        }
        int fd = accept4(m_listen, nullptr, nullptr, SOCK_CLOEXEC);
        if (fd == -1)
            continue;
        idle = 0;
        m_accepted.fetch_add(1);
        int one = 1;
        setsockopt(fd, IPPROTO_TCP, TCP_NODELAY, &one, sizeof(one));
        // A new Conn each time, so no keys or unread bytes pass from one client to the next.
        Conn c(m_role);
        c.fd = fd;
        Serve(c);
        // Serve sets fd to -1 when it has closed the socket itself; closing the number again could
        // hit a descriptor opened since.
        if (c.fd != -1)
            ::close(c.fd);
    }
}

// n is a running total since the server was built, not a number of further closes.
bool LoginPeerServer::waitClosedByClient(int n, int timeoutMs) {
    for (int waited = 0; m_closedByClient.load() < n; waited += kSliceMs) {
        if (waited >= timeoutMs)
            return false;
        std::this_thread::sleep_for(std::chrono::milliseconds(kSliceMs));
    }
    return true;
}

bool LoginPeerServer::nextPayload(Bytes &out, int timeoutMs) {
    std::unique_lock<std::mutex> g(m_mutex);
    if (!m_cv.wait_for(g, std::chrono::milliseconds(timeoutMs), [&] { return !m_payloads.empty(); }))
        return false;
    out = std::move(m_payloads.front());
    m_payloads.pop_front();
    return true;
}

void LoginPeerServer::Record(const Bytes &payload) {
    {
        std::lock_guard<std::mutex> g(m_mutex);
        m_payloads.push_back(payload);
    }
    m_cv.notify_all();
}

// Returns 1 when bytes were added, 0 when there was nothing to read, -1 when the connection ended
// or failed. Callers stop at -1, as another call would count the same close again.
int LoginPeerServer::PollInput(Conn &c, int ms) {
    pollfd p{c.fd, POLLIN, 0};
    int r = poll(&p, 1, ms);
    if (r <= 0)
        return 0;
    uint8_t buf[4096];
    ssize_t n = recv(c.fd, buf, sizeof(buf), MSG_DONTWAIT);
    if (n > 0) {
        c.in.insert(c.in.end(), buf, buf + n);
        return 1;
    }
    if (n < 0 && (errno == EAGAIN || errno == EWOULDBLOCK || errno == EINTR))
        return 0;
    m_closedByClient.fetch_add(1);
    return -1;
}

bool LoginPeerServer::TakeFrame(Conn &c, Bytes &out) {
    const FrameCut cut = CutClientFrame(c.in, c.keys, out);
    if (cut == FrameCut::BadLength) {
        // After a bad length there is no known frame boundary to resume from, so everything
        // buffered is dropped.
        c.in.clear();
        return false;
    }
    if (cut == FrameCut::Partial)
        return false;
    Record(out);
    return true;
}

bool LoginPeerServer::ReadPayload(Conn &c, Bytes &out, int timeoutMs) {
    for (int waited = 0; waited <= timeoutMs && !m_stop.load();) {
        if (TakeFrame(c, out))
            return true;
        int r = PollInput(c, kSliceMs);
        if (r < 0)
            return false;
        // Only empty polls use up the timeout, so a client that keeps sending bytes extends the
        // wait.
        if (r == 0)
            waited += kSliceMs;
    }
    return false;
}

bool LoginPeerServer::SendRaw(Conn &c, const Bytes &bytes) {
    size_t done = 0;
    for (int waited = 0; done < bytes.size() && waited < 5000 && !m_stop.load();) {
        // A send may take only part of the bytes, hence the offset. MSG_NOSIGNAL turns a vanished
        // client into an error return instead of a SIGPIPE that would end the test process.
        ssize_t r = send(c.fd, bytes.data() + done, bytes.size() - done, MSG_NOSIGNAL | MSG_DONTWAIT);
        if (r > 0) {
            done += static_cast<size_t>(r);
        } else if (r < 0 && (errno == EAGAIN || errno == EWOULDBLOCK || errno == EINTR)) {
            std::this_thread::sleep_for(std::chrono::milliseconds(1));
            ++waited;
        } else {
            return false;
        }
    }
    return done == bytes.size();
}

bool LoginPeerServer::SendPayload(Conn &c, const Bytes &payload) {
    return SendRaw(c, c.keys.encodeToClient(payload));
}

bool LoginPeerServer::WaitClientClose(Conn &c, int ms) {
    for (int waited = 0; waited < ms && !m_stop.load(); waited += kSliceMs) {
        int r = PollInput(c, kSliceMs);
        if (r < 0)
            return true;
        if (r > 0)
            c.in.clear(); // anything after the conversation is not recorded
    }
    return false;
}

// --- account server ---

AccountServer::AccountServer(AccountScript script, int idleMs)
    : LoginPeerServer(ServerKeys::Role::Account, idleMs), m_script(std::move(script)) {
    // Started here rather than in the base constructor, because the thread calls this class's
    // Serve and reads m_script, which must exist first.
    Start();
}

AccountServer::~AccountServer() {
    // Joins the thread before m_script is destroyed, since Serve holds a reference to it.
    Stop();
}

void AccountServer::Serve(Conn &c) {
    const AccountScript &s = m_script;
    // Main counts the connection before calling Serve, so the first one gets 0x1234568 and each
    // later one a different seed.
    const uint32_t seedA = 0x1234567u + static_cast<uint32_t>(accepted()), seedB = 0x89ABCDEu;
    Bytes hello = s.hello44 ? MakeHello44(seedA, seedB) : MakeHello34(seedA, seedB);
    if (!SendRaw(c, hello))
        return;
    if (s.hello44)
        c.keys.applyHello44(seedA, seedB);
    else
        c.keys.applyHello34(seedA, seedB);
    Bytes login;
    // 103 is where the digest field ends: it starts at 39 and is 64 bytes wide.
    if (!ReadPayload(c, login, 5000) || login.size() < 103)
        return;
    if (s.closeAfterLogin)
        return;
    SleepMs(s.loginAnswerDelayMs);
    if (s.sendLoginAnswer) {
        std::string account = s.echoAccount.empty() ? TextAt(login, 7, 32) : s.echoAccount;
        std::string digest = s.echoDigest.empty() ? TextAt(login, 39, 64) : s.echoDigest;
        if (!SendPayload(c, WriteAccLoginResult(s.loginResult, s.version, account, digest)))
            return;
    }
    // Only result 1 leads on to the roles. Otherwise the socket stays open for up to about 5 s, so
    // that the client is the one to close it.
    if (s.loginResult != 1 || !s.sendLoginAnswer) {
        WaitClientClose(c, 5000);
        return;
    }
    const int nRows = static_cast<int>(s.roleRows.empty() ? s.roles.size() : s.roleRows.size());
    // A negative roleCount means the real number of rows; any other value is announced as it is,
    // so 3 rows can go out under a count of 5.
    const int nCount = s.roleCount < 0 ? nRows : s.roleCount;
    if (s.sendRoleList &&
        !SendPayload(c, s.roleRows.empty() ? WriteRoleList(s.roles, nCount) : WriteRoleList(s.roleRows, nCount)))
        return;
    Bytes choice;
    if (!ReadPayload(c, choice, 5000) || choice.empty())
        return;
    std::string chosen;
    // The two requests keep the name at different places: byte 4, up to 12 bytes, here; byte 5, up
    // to 32, in the other. A successful creation goes on to the notice below.
    if (choice[0] == 0x21) {
        chosen = TextAt(choice, 4, 12);
        if (!SendPayload(c, WriteCreateRoleResult(s.createResult != 0)))
            return;
        if (!s.createResult) {
            WaitClientClose(c, 10000);
            return;
        }
    } else {
        chosen = TextAt(choice, 5, 32);
    }
    if (s.sendNotice && !SendPayload(c, WriteSelectRoleResult(s.noticeName.empty() ? chosen : s.noticeName,
                                                              s.noticeResult, s.ticket, s.noticePort, s.noticeAddress)))
        return;
    WaitClientClose(c, 10000);
}

// --- game server ---

GameServer::GameServer(int idleMs, uint32_t listenAddress)
    : LoginPeerServer(ServerKeys::Role::Game, idleMs, listenAddress) {
    Start();
}

GameServer::~GameServer() {
    Stop();
}

void GameServer::sendFrame(Bytes payload) {
    std::lock_guard<std::mutex> g(m_cmdMutex);
    // Commands queued while no client is connected stay here and go to the next one.
    m_commands.push_back({Command::Frame, std::move(payload)});
    m_framesQueued.fetch_add(1);
}

void GameServer::close() {
    std::lock_guard<std::mutex> g(m_cmdMutex);
    m_commands.push_back({Command::Close, {}});
}

void GameServer::reset() {
    std::lock_guard<std::mutex> g(m_cmdMutex);
    m_commands.push_back({Command::Reset, {}});
}

bool GameServer::TakeCommand(Command &out) {
    std::lock_guard<std::mutex> g(m_cmdMutex);
    if (m_commands.empty())
        return false;
    // Moved out under the lock, so the slow socket work runs without blocking the test's calls.
    out = std::move(m_commands.front());
    m_commands.pop_front();
    return true;
}

void GameServer::Serve(Conn &c) {
    const uint32_t seedA = 0x31415926u + static_cast<uint32_t>(accepted()), seedB = 0x27182818u;
    if (!SendRaw(c, MakeHello34(seedA, seedB)))
        return;
    c.keys.applyHello34(seedA, seedB);
    // Bytes are counted per connection; m_framesWritten runs on across connections.
    m_frameBytes.store(0);
    // Lives while the client holds it, at most a minute; short polls, so that a frame the test
    // hands over goes out at once.
    for (int waited = 0; waited < 60000 && !Stopping(); waited += 1) {
        Command cmd;
        // Runs in queue order, so frames queued before a close or reset are sent first.
        while (TakeCommand(cmd)) {
            if (cmd.kind == Command::Frame) {
                const Bytes wire = c.keys.encodeToClient(cmd.payload);
                if (SendRaw(c, wire))
                    m_frameBytes.fetch_add(wire.size());
                // Counts frames handled, even when the send failed; m_frameBytes grows only on a
                // full send.
                m_framesWritten.fetch_add(1);
                continue;
            }
            if (cmd.kind == Command::Reset) {
                // Lingering for zero seconds makes close drop unsent data and send a reset instead
                // of an orderly end.
                linger l{1, 0};
                setsockopt(c.fd, SOL_SOCKET, SO_LINGER, &l, sizeof(l));
            }
            ::close(c.fd);
            c.fd = -1;
            return;
        }
        Bytes payload;
        // The payload is not used here: TakeFrame has already recorded it for nextPayload.
        while (TakeFrame(c, payload)) {
        }
        if (PollInput(c, 1) < 0)
            return;
    }
}

} // namespace testsupport
