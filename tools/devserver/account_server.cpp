/*
 * Serves logins, role lists, role creation and tickets to game clients over loopback. One thread
 * accepts connections and gives each its own thread, which sends a hello with fresh seeds, sets up
 * its keys from them, cuts the input into frames and passes each message to a Conversation. A
 * login must come first; choosing or creating a role then leads to a ticket and the game port. The
 * loops wait in slices of 50 ms and look at m_stop in between, so Stop can join the threads soon
 * after setting it. Connection records sit in a list under m_mutex, and their sockets are closed
 * after the join.
 */
#include "tools/devserver/account_server.h"

#include <arpa/inet.h>
#include <netinet/in.h>
#include <netinet/tcp.h>
#include <openssl/rand.h>
#include <poll.h>
#include <sys/socket.h>
#include <unistd.h>

#include <cerrno>
#include <chrono>
#include <cstring>
#include <deque>
#include <vector>

#include "base/code_page.h"
#include "net/account_messages.h"
#include "support/account_msg_writer.h"
#include "support/loopback_server.h"
#include "tools/devserver/accounts.h"
#include "tools/devserver/conn_budget.h"
#include "tools/devserver/event_log.h"
#include "tools/devserver/game_server.h"
#include "tools/devserver/seed_recorder.h"
#include "tools/devserver/tickets.h"

namespace devserver {

using testsupport::Bytes;
using testsupport::FrameCut;
using testsupport::ServerKeys;

namespace {

constexpr int kSliceMs = 50;
constexpr int kAcceptBacklog = 16;
// Input kept while a frame is incomplete: one whole frame at most, plus one read.
constexpr size_t kMaxPending = 65536 + 4096;

int64_t NowMs() {
    using namespace std::chrono;
    return duration_cast<milliseconds>(steady_clock::now().time_since_epoch()).count();
}

// The low byte comes first: the bytes 0x34 0x12 give 0x1234. The caller must have checked that
// both bytes are there.
uint32_t GetU16(const uint8_t *p) {
    return static_cast<uint32_t>(p[0]) | static_cast<uint32_t>(p[1]) << 8;
}

uint32_t GetU32(const uint8_t *p) {
    return GetU16(p) | GetU16(p + 2) << 16;
}

// The text of a field that holds a zero byte, or false.
bool FieldText(const Bytes &m, size_t at, size_t field, std::string *pOut) {
    // The length is checked before the search, so memchr stays inside the message. The zero must
    // lie within the field, which leaves room for at most field - 1 characters; bytes after it are
    // ignored. On failure pOut is left unchanged.
    if (at + field > m.size())
        return false;
    const void *z = std::memchr(m.data() + at, 0, field);
    if (!z)
        return false;
    pOut->assign(reinterpret_cast<const char *>(m.data() + at), static_cast<const uint8_t *>(z) - (m.data() + at));
    return true;
}

// A role name from the wire (TCVN3) as UTF-8, at most a name field of it.
std::string NameFromWire(const std::string &tcvn) {
    return Printable(tcvn2utf8(tcvn.substr(0, kRoleNameSize), 1));
}

// Sends the whole buffer or returns false. The time limit covers the buffer as a whole, so a
// client that reads a little at a time cannot stretch it. A full socket buffer is waited for in
// slices, which lets a stop through, and MSG_NOSIGNAL turns a write to a closed connection into an
// error instead of a SIGPIPE, which by default ends the process.
bool SendAll(int fd, const Bytes &bytes, const std::atomic<bool> &stop) {
    size_t done = 0;
    const int64_t end = NowMs() + AccountServer::kSendWaitMs;
    while (done < bytes.size()) {
        if (stop.load() || NowMs() > end)
            return false;
        const ssize_t r = send(fd, bytes.data() + done, bytes.size() - done, MSG_NOSIGNAL | MSG_DONTWAIT);
        if (r > 0) {
            done += static_cast<size_t>(r);
            continue;
        }
        if (r < 0 && (errno == EAGAIN || errno == EWOULDBLOCK || errno == EINTR)) {
            pollfd p{fd, POLLOUT, 0};
            poll(&p, 1, kSliceMs);
            continue;
        }
        return false;
    }
    return true;
}

int ListenOn(uint16_t port, uint16_t *pBound, std::string *pError) {
    int err = 0;
    const int fd = testsupport::ListenOnLoopbackAt(port, kAcceptBacklog, pBound, &err);
    if (fd == -1 && err == EADDRINUSE)
        *pError = "account port " + std::to_string(port) + " is busy (" + std::strerror(err) +
                  "): use --account-port 0 for a free one";
    else if (fd == -1)
        *pError = std::string("account server: listen: ") + std::strerror(err);
    return fd;
}

} // namespace

// The connection's thread keeps a pointer to this record, so it is held by unique_ptr: moving it
// between lists leaves its address as it was. The thread sets done as its last step.
struct AccountServer::Conn {
    int fd = -1;
    std::thread thread;
    std::atomic<bool> done{false};
};

AccountServer::AccountServer(AccountStore &accounts, TicketStore &tickets, EventLog &events, GameServer *game,
                             const AccountOptions &options)
    : m_accounts(accounts), m_tickets(tickets), m_events(events), m_game(game), m_options(options) {}

AccountServer::~AccountServer() {
    Stop();
}

bool AccountServer::Start(std::string *pError) {
    std::string error;
    if (m_options.hello != 34 && m_options.hello != 44) {
        error = "account server: hello must be 34 or 44";
    } else {
        m_listen = ListenOn(m_options.port, &m_port, &error);
    }
    // A wrong hello value opens no socket and leaves m_listen as it was, so this check relies on
    // it being -1 while the server is not running.
    if (m_listen == -1) {
        if (pError)
            *pError = error;
        return false;
    }
    // Cleared before the thread starts; after an earlier Stop, the accept loop would otherwise end
    // at once.
    m_stop.store(false);
    m_acceptThread = std::thread([this] { AcceptLoop(); });
    return true;
}

// The accept thread is joined first, so no connection can be added after Reap(true) has emptied
// the list. The listening socket is closed last, because that thread polls it until it ends. The
// joinable and -1 checks leave a second call nothing to do, which matters as the destructor calls
// Stop too.
void AccountServer::Stop() {
    m_stop.store(true);
    if (m_acceptThread.joinable())
        m_acceptThread.join();
    Reap(true);
    if (m_listen != -1) {
        close(m_listen);
        m_listen = -1;
    }
}

int AccountServer::Connections() {
    std::lock_guard<std::mutex> lock(m_mutex);
    int n = 0;
    for (const auto &c : m_conns)
        n += c->done.load() ? 0 : 1;
    return n;
}

// Records are moved out under the lock but joined after it is released, so Connections() does not
// have to wait for a thread to end.
void AccountServer::Reap(bool all) {
    std::list<std::unique_ptr<Conn>> finished;
    {
        std::lock_guard<std::mutex> lock(m_mutex);
        for (auto it = m_conns.begin(); it != m_conns.end();) {
            if (all || (*it)->done.load()) {
                finished.push_back(std::move(*it));
                it = m_conns.erase(it);
            } else {
                ++it;
            }
        }
    }
    for (auto &c : finished) {
        // Wakes a connection thread that is still reading; it sees m_stop within one slice.
        if (!c->done.load())
            shutdown(c->fd, SHUT_RDWR);
        if (c->thread.joinable())
            c->thread.join();
        close(c->fd);
    }
}

void AccountServer::AcceptLoop() {
    while (!m_stop.load()) {
        Reap(false);
        pollfd p{m_listen, POLLIN, 0};
        if (poll(&p, 1, kSliceMs) <= 0)
            continue;
        const int fd = accept4(m_listen, nullptr, nullptr, SOCK_CLOEXEC);
        if (fd == -1)
            continue;
        // A place is taken before any thread exists, and the connection's thread gives it back
        // when it ends. With none left, the client is cut off without a hello.
        if (m_options.budget && !m_options.budget->Take()) {
            close(fd);
            continue;
        }
        const int one = 1;
        setsockopt(fd, IPPROTO_TCP, TCP_NODELAY, &one, sizeof(one));
        auto c = std::make_unique<Conn>();
        c->fd = fd;
        Conn *pConn = c.get();
        std::lock_guard<std::mutex> lock(m_mutex);
        m_conns.push_back(std::move(c));
        pConn->thread = std::thread([this, pConn] {
            Serve(*pConn);
            // The reaper closes the socket after the join, so its number is never reused
            // under a later shutdown().
            shutdown(pConn->fd, SHUT_RDWR);
            if (m_options.budget)
                m_options.budget->Give();
            pConn->done.store(true);
        });
    }
}

namespace {

// One account connection's conversation.
class Conversation {
public:
    Conversation(AccountStore &accounts, TicketStore &tickets, EventLog &events, GameServer *game, uint16_t gamePort)
        : m_accounts(accounts), m_tickets(tickets), m_events(events), m_game(game), m_gamePort(gamePort) {}

    // The answers to one client message, or false when the connection must close.
    bool Handle(const Bytes &m, std::vector<Bytes> &answers) {
        if (m.empty())
            return false;
        if (m[0] == C2S_ACC_LOGIN)
            return Login(m, answers);
        if (m_account.empty())
            return false; // nothing but a login before a login
        if (m[0] == C2S_ACC_SELECT_ROLE)
            return Select(m, answers);
        if (m[0] == C2S_ACC_CREATE_ROLE)
            return Create(m, answers);
        return false;
    }

private:
    bool Login(const Bytes &m, std::vector<Bytes> &answers) {
        std::string account, digest;
        if (m.size() != kAccLoginSize || !FieldText(m, 7, kAccNameSize, &account) ||
            !FieldText(m, 39, kAccDigestSize, &digest))
            return false;
        // This picks bits 16 to 23 of the number at offset 3, which is the byte at offset 5:
        // 0x00120034 gives 0x12. On a version mismatch the store is not asked and the result stays
        // 10.
        const uint32_t version = (GetU32(m.data() + 3) >> 16) & 0xFF;
        uint32_t result = 10;
        if (version == kAccProtocolVersion)
            result = m_accounts.Login(account, digest);
        m_events.Add("account-login account=" + Printable(account) + " result=" + std::to_string(result));
        // The client compares the echo with what it sent: the fields go back as they came.
        answers.push_back(testsupport::WriteAccLoginResult(
            result, kAccProtocolVersion, std::string(reinterpret_cast<const char *>(m.data() + 7), kAccNameSize),
            std::string(reinterpret_cast<const char *>(m.data() + 39), kAccDigestSize)));
        // A failed login keeps the connection open for another try, but it also ends an earlier
        // login on it, so role messages are refused until a login succeeds.
        if (result != 1) {
            m_account.clear();
            return true;
        }
        // A reconnect logs in while the old game connection may still be open: it goes first,
        // so the account is never "in use".
        if (m_game)
            m_game->EndAccount(account);
        m_account = account;
        std::vector<testsupport::RoleListRow> rows;
        for (const world::RoleDesc &r : m_accounts.Roles(account)) {
            // Roles beyond the limit are left off the list, yet FindRole looks through all of
            // them.
            if (rows.size() == static_cast<size_t>(kRoleListMax))
                break;
            testsupport::RoleListRow row;
            row.name = g_Utf8ToTcvn(r.name.c_str());
            row.sex = static_cast<uint8_t>(r.sex != 0 ? 1 : 0);
            // The level must fit one byte, so 300 goes out as 255 and -5 as 0. The series is sent
            // one higher than stored: 0 goes out as 1.
            row.level = static_cast<uint8_t>(r.level < 0 ? 0 : r.level > 255 ? 255 : r.level);
            row.faction = static_cast<uint8_t>(r.faction);
            row.seriesField = static_cast<int16_t>(r.series + 1);
            row.time = r.time;
            rows.push_back(row);
        }
        answers.push_back(testsupport::WriteRoleList(rows, static_cast<int>(rows.size())));
        return true;
    }

    // The role of this account whose TCVN3 name is the given bytes.
    bool FindRole(const std::string &tcvn, world::RoleDesc *pOut) {
        for (const world::RoleDesc &r : m_accounts.Roles(m_account)) {
            // The stored name is converted to the wire encoding for the comparison, so the
            // client's bytes are matched exactly as they came.
            if (g_Utf8ToTcvn(r.name.c_str()) == tcvn) {
                *pOut = r;
                return true;
            }
        }
        return false;
    }

    void Notice(const std::string &tcvn, const world::RoleDesc *pRole, std::vector<Bytes> &answers) {
        uint8_t ticket[kLoginTicketSize] = {};
        int32_t result = 0;
        // With no role, or when no ticket could be issued, the client still gets an answer, with
        // result 0.
        if (pRole) {
            TicketGrant grant;
            grant.account = m_account;
            grant.role = pRole->name;
            result = m_tickets.Issue(grant, ticket) ? 1 : 0;
        }
        answers.push_back(testsupport::WriteSelectRoleResult(tcvn, result, ticket, m_gamePort));
        std::memset(ticket, 0, sizeof(ticket));
    }

    bool Select(const Bytes &m, std::vector<Bytes> &answers) {
        std::string tcvn;
        // A malformed message closes the connection, while an unknown name is answered with result
        // 0 and the client may choose again.
        if (m.size() != kSelectRoleSize || !FieldText(m, 5, kRoleNameSize, &tcvn))
            return false;
        world::RoleDesc role;
        const bool found = FindRole(tcvn, &role);
        m_events.Add("role-select name=" + (found ? Printable(role.name) : NameFromWire(tcvn)) +
                     " result=" + (found ? "1" : "0"));
        Notice(tcvn, found ? &role : nullptr, answers);
        return true;
    }

    bool Create(const Bytes &m, std::vector<Bytes> &answers) {
        // Sex at 1, u16 series at 2, the name from 4 to its zero byte, u16 native place after.
        std::string tcvn;
        // Unlike in Select, a malformed request does not close the connection: the result stays 0
        // and the client is told that the creation failed.
        int result = 0;
        if (m.size() >= 5) {
            const void *z = std::memchr(m.data() + 4, 0, m.size() - 4);
            if (z) {
                const size_t at = static_cast<size_t>(static_cast<const uint8_t *>(z) - m.data());
                tcvn.assign(reinterpret_cast<const char *>(m.data() + 4), at - 4);
                const int series = static_cast<int>(GetU16(m.data() + 2));
                // The name ends at index at, and the native place takes the two bytes after it: a
                // four-character name has its zero at 8 and the place at 9 and 10, so the message
                // needs at least 11 bytes. The limits of 4 and 12 count TCVN3 bytes; the UTF-8
                // form can be longer, which is why the count is passed on separately.
                if (at + 3 <= m.size() && series <= 4 && tcvn.size() >= 4 && tcvn.size() <= 12) {
                    const int place = static_cast<int>(GetU16(m.data() + at + 1));
                    result = m_accounts.Create(m_account, tcvn2utf8(tcvn, 1), static_cast<int>(tcvn.size()),
                                               m[1] != 0 ? 1 : 0, series, place);
                }
            } else {
                tcvn.assign(reinterpret_cast<const char *>(m.data() + 4), m.size() - 4);
            }
        }
        m_events.Add("create name=" + NameFromWire(tcvn) + " result=" + std::to_string(result));
        answers.push_back(testsupport::WriteCreateRoleResult(result == 1));
        if (result == 1) {
            // The creation scene sends no choice: the notice for the new role follows at once.
            world::RoleDesc role;
            if (FindRole(tcvn, &role))
                Notice(tcvn, &role, answers);
        }
        return true;
    }

    AccountStore &m_accounts;
    TicketStore &m_tickets;
    EventLog &m_events;
    GameServer *m_game;
    uint16_t m_gamePort;
    std::string m_account; // logged in, or empty
};

} // namespace

void AccountServer::Serve(Conn &c) {
    ServerKeys keys(ServerKeys::Role::Account);
    uint32_t seeds[2];
    if (RAND_bytes(reinterpret_cast<unsigned char *>(seeds), sizeof(seeds)) != 1)
        return;
    const bool hello44 = m_options.hello == 44;
    // The hello goes out without encoding, as it carries the seeds; the keys are set from the same
    // two seeds before the first frame is read.
    if (!SendAll(c.fd,
                 hello44 ? testsupport::MakeHello44(seeds[0], seeds[1]) : testsupport::MakeHello34(seeds[0], seeds[1]),
                 m_stop))
        return;
    if (hello44)
        keys.applyHello44(seeds[0], seeds[1]);
    else
        keys.applyHello34(seeds[0], seeds[1]);

    Conversation talk(m_accounts, m_tickets, m_events, m_game, m_options.gamePort);
    const std::unique_ptr<SeedRecorder::Stream> record =
        m_options.seeds ? m_options.seeds->Open(SeedRecorder::Kind::Account) : nullptr;
    Bytes in, payload;
    std::deque<int64_t> recent; // arrival times of the last messages
    int64_t lastMessage = NowMs();
    while (!m_stop.load()) {
        // Idle time runs from the last complete message, not the last byte, so a frame sent in
        // small pieces does not keep the connection open.
        if (NowMs() - lastMessage > m_options.idleMs)
            return;
        pollfd p{c.fd, POLLIN, 0};
        const int r = poll(&p, 1, kSliceMs);
        if (r < 0 && errno != EINTR)
            return;
        if (r <= 0)
            continue;
        uint8_t buf[4096];
        const ssize_t n = recv(c.fd, buf, sizeof(buf), MSG_DONTWAIT);
        if (n == 0)
            return; // closed by the client
        if (n < 0) {
            if (errno == EAGAIN || errno == EWOULDBLOCK || errno == EINTR)
                continue;
            return;
        }
        in.insert(in.end(), buf, buf + n);
        if (in.size() > kMaxPending)
            return;
        // One read can bring several frames or only part of one, so frames are cut until the rest
        // is incomplete; that rest waits in the buffer for the next read.
        for (;;) {
            const FrameCut cut = testsupport::CutClientFrame(in, keys, payload);
            if (cut == FrameCut::Partial)
                break;
            if (cut != FrameCut::Frame)
                return; // a broken length or a wrong identify byte
            const int64_t now = NowMs();
            recent.push_back(now);
            // The message that takes the list above the limit is compared with the oldest one
            // kept. With a limit of 5, say, a sixth message 900 ms after the first closes the
            // connection; at 1000 ms or more the oldest is dropped and the window moves on.
            if (recent.size() > static_cast<size_t>(kMessagesPerSecond)) {
                if (now - recent.front() < 1000)
                    return;
                recent.pop_front();
            }
            lastMessage = now;
            std::vector<Bytes> answers;
            const bool keep = talk.Handle(payload, answers);
            std::fill(payload.begin(), payload.end(), 0); // it may hold a digest
            for (const Bytes &a : answers) {
                if (record)
                    record->Add(a);
                if (!SendAll(c.fd, keys.encodeToClient(a), m_stop))
                    return;
            }
            if (!keep)
                return;
        }
    }
}

} // namespace devserver
