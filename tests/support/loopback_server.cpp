/*
 * Plays the server end of a framed TCP conversation on loopback, driven by a list of steps, so
 * that a client can be tested in-process. The step builders fill plain records; one thread accepts
 * clients in turn and interprets the whole list for each, with fresh keys per connection. A hello
 * step sends its seeds in plain and then sets the keys that later frames use in both directions.
 * Received frames reach the test thread through two queues under one mutex, while results and the
 * stop request travel in atomics.
 */
#include "support/loopback_server.h"

#include <arpa/inet.h>
#include <fcntl.h>
#include <netinet/in.h>
#include <netinet/tcp.h>
#include <poll.h>
#include <sys/socket.h>
#include <unistd.h>

#include <cerrno>
#include <chrono>
#include <cstring>

#include "net/protocol.h"
#include "net/scrambler.h"

namespace testsupport {
namespace {

// Lowest byte first: 0x11223344 at offset 10 puts 44 33 22 11 into bytes 10 to 13. The buffer must
// already reach at + 4.
void PutLe32(Bytes &b, size_t at, uint32_t v) {
    for (int i = 0; i < 4; ++i)
        b[at + i] = static_cast<uint8_t>(v >> (8 * i));
}

// Longest single sleep or poll in the waiting loops, and so roughly how long the destructor waits
// for the thread to notice m_stop.
constexpr int kSliceMs = 20;

} // namespace

// The first two bytes are the little-endian total length, 44, including themselves. The seeds fill
// bytes 10 to 13 and 19 to 22.
Bytes MakeHello44(uint32_t seedAt10, uint32_t seedAt19, uint8_t byte3) {
    Bytes b(44, 0);
    b[0] = 44;
    b[2] = 0x20;
    b[3] = byte3;
    PutLe32(b, 10, seedAt10);
    PutLe32(b, 19, seedAt19);
    return b;
}

Bytes MakeHello34(uint32_t seedAt10, uint32_t seedAt14) {
    Bytes b(34, 0);
    b[0] = 34;
    b[2] = 0x20;
    PutLe32(b, 10, seedAt10);
    PutLe32(b, 14, seedAt14);
    return b;
}

// Offset 19 feeds the server-to-client key and offset 10 the client-to-server one. The role picks
// the scheme here, and only the account role gets the third header byte on client frames.
void ServerKeys::applyHello44(uint32_t seedAt10, uint32_t seedAt19) {
    m_toClientKey = proto::HelloMix(seedAt19);
    m_fromClientKey = m_fromClientIdentify = proto::HelloMix(seedAt10);
    if (m_role == Role::Game) {
        m_scheme = Scheme::Evolving;
        m_clientIdentify = false;
    } else {
        m_scheme = Scheme::Table;
        m_clientIdentify = true;
    }
}

// The offsets swap direction compared with the 44-byte hello: offset 10 now keys frames to the
// client. Keys are the plain complement, so seed 0x00000001 gives 0xFFFFFFFE, and the role makes
// no difference.
void ServerKeys::applyHello34(uint32_t seedAt10, uint32_t seedAt14) {
    m_toClientKey = ~seedAt10;
    m_fromClientKey = ~seedAt14;
    m_fromClientIdentify = 0;
    m_scheme = Scheme::Evolving;
    m_clientIdentify = false;
}

// The length counts its own two bytes and stays unencoded: a 5-byte payload gives a 7-byte frame
// starting 07 00. Under the evolving scheme each call moves the key on, so frames must be encoded
// in the order they are sent. Before a hello the payload goes out as it is.
Bytes ServerKeys::encodeToClient(const Bytes &payload) {
    Bytes f(2 + payload.size());
    f[0] = static_cast<uint8_t>(f.size() & 0xFF);
    f[1] = static_cast<uint8_t>(f.size() >> 8);
    std::memcpy(f.data() + 2, payload.data(), payload.size());
    unsigned n = static_cast<unsigned>(payload.size());
    if (m_scheme == Scheme::Evolving)
        ZEF_EncodeDynamic(n, f.data() + 2, &m_toClientKey);
    else if (m_scheme == Scheme::Table)
        ZEF_EncodeBuf(n, f.data() + 2, &m_toClientKey);
    return f;
}

// Expects exactly one frame, header included. One shorter than the header gives false, an empty
// payload and untouched keys.
bool ServerKeys::decodeFromClient(const Bytes &frame, Bytes &payload) {
    const size_t h = clientHeader();
    payload.clear();
    if (frame.size() < h)
        return false;
    payload.assign(frame.begin() + static_cast<ptrdiff_t>(h), frame.end());
    unsigned n = static_cast<unsigned>(payload.size());
    bool ok = true;
    // The local copy is what the table scheme decodes with, so m_fromClientKey itself changes only
    // under the evolving scheme.
    uint32_t key = m_fromClientKey;
    if (m_clientIdentify) {
        // Copied before the check below, which gets a pointer to the field; the payload is decoded
        // with the value from before that call.
        key = m_fromClientIdentify;
        unsigned char code = frame[2];
        ok = ZEF_VerifyIdentifyCode(1, &code, &m_fromClientIdentify) == 1;
    }
    if (m_scheme == Scheme::Evolving)
        ZEF_DecodeDynamic(n, payload.data(), &m_fromClientKey);
    else if (m_scheme == Scheme::Table)
        ZEF_DecodeBuf(n, payload.data(), &key);
    return ok;
}

// Partial and BadLength leave `in` as it was, so after Partial the caller appends more input and
// calls again. With 05 00 and four more bytes, L is 5, one frame is taken and one byte stays for
// the next call.
FrameCut CutClientFrame(Bytes &in, ServerKeys &keys, Bytes &payload) {
    payload.clear();
    if (in.size() < 2)
        return FrameCut::Partial;
    const size_t L = static_cast<size_t>(in[0]) | static_cast<size_t>(in[1]) << 8;
    if (L < 2)
        return FrameCut::BadLength;
    if (in.size() < L)
        return FrameCut::Partial;
    Bytes frame(in.begin(), in.begin() + static_cast<ptrdiff_t>(L));
    in.erase(in.begin(), in.begin() + static_cast<ptrdiff_t>(L));
    return keys.decodeFromClient(frame, payload) ? FrameCut::Frame : FrameCut::BadIdentify;
}

namespace step {
namespace {
// Fields that a builder does not set keep the defaults of ServerStep.
ServerStep Make(ServerStep::Kind k) {
    ServerStep s;
    s.kind = k;
    return s;
}
} // namespace

// seedA is the seed at offset 10 in both hellos; seedB is at offset 19 here and at 14 in the
// shorter one.
ServerStep Hello44(uint32_t seedAt10, uint32_t seedAt19) {
    ServerStep s = Make(ServerStep::Kind::Hello44);
    s.seedA = seedAt10;
    s.seedB = seedAt19;
    return s;
}
ServerStep Hello34(uint32_t seedAt10, uint32_t seedAt14) {
    ServerStep s = Make(ServerStep::Kind::Hello34);
    s.seedA = seedAt10;
    s.seedB = seedAt14;
    return s;
}
ServerStep Raw(Bytes bytes) {
    ServerStep s = Make(ServerStep::Kind::Raw);
    s.bytes = std::move(bytes);
    return s;
}
ServerStep Frame(Bytes payload) {
    ServerStep s = Make(ServerStep::Kind::Frame);
    s.bytes = std::move(payload);
    return s;
}
ServerStep Frames(std::vector<Bytes> payloads) {
    ServerStep s = Make(ServerStep::Kind::Frames);
    s.payloads = std::move(payloads);
    return s;
}
// count holds a byte position in the encoded frame, two length bytes included; in Stream and
// Receive the same field counts frames.
ServerStep SplitFrame(Bytes payload, size_t firstPart, int pauseMs) {
    ServerStep s = Make(ServerStep::Kind::SplitFrame);
    s.bytes = std::move(payload);
    s.count = firstPart;
    s.ms = pauseMs;
    return s;
}
ServerStep Stream(Bytes payload, size_t count) {
    ServerStep s = Make(ServerStep::Kind::Stream);
    s.bytes = std::move(payload);
    s.count = count;
    return s;
}
ServerStep Receive(size_t frames) {
    ServerStep s = Make(ServerStep::Kind::Receive);
    s.count = frames;
    return s;
}
ServerStep StopReading() { return Make(ServerStep::Kind::StopReading); }
ServerStep Close() { return Make(ServerStep::Kind::Close); }
ServerStep CloseAbortive() { return Make(ServerStep::Kind::CloseAbortive); }
ServerStep Pause(int ms) {
    ServerStep s = Make(ServerStep::Kind::Pause);
    s.ms = ms;
    return s;
}
} // namespace step

LoopbackServer::LoopbackServer(Role role, std::vector<ServerStep> script, int connections, int timeoutMs)
    : m_role(role), m_script(std::move(script)), m_connections(connections), m_timeoutMs(timeoutMs) {
    // The port is stored only on success, so after a failure it stays 0, no thread starts and
    // waitFinished can only time out.
    m_listen = ListenOnLoopback(&m_port);
    if (m_listen == -1)
        return;
    m_thread = std::thread([this] { Main(); });
}

// The join must come before the closes: the thread uses these descriptors and edits m_open without
// a lock.
LoopbackServer::~LoopbackServer() {
    m_stop.store(true);
    if (m_thread.joinable())
        m_thread.join();
    for (int fd : m_open)
        close(fd);
    if (m_listen != -1)
        close(m_listen);
}

// Checks the flag before the time, so a timeout of 0 still reports a thread that has already
// finished.
bool LoopbackServer::waitFinished(int timeoutMs) {
    for (int waited = 0; !m_finished.load(); waited += kSliceMs) {
        if (waited >= timeoutMs)
            return false;
        std::this_thread::sleep_for(std::chrono::milliseconds(kSliceMs));
    }
    return true;
}

void LoopbackServer::Push(std::deque<Bytes> &q, Bytes b) {
    {
        std::lock_guard<std::mutex> g(m_mutex);
        q.push_back(std::move(b));
    }
    // Both queues share this condition variable, so all waiters are woken and each rechecks its
    // own queue.
    m_cv.notify_all();
}

bool LoopbackServer::Pop(std::deque<Bytes> &q, Bytes &out, int timeoutMs) {
    std::unique_lock<std::mutex> g(m_mutex);
    if (!m_cv.wait_for(g, std::chrono::milliseconds(timeoutMs), [&] { return !q.empty(); }))
        return false;
    out = std::move(q.front());
    q.pop_front();
    return true;
}

bool LoopbackServer::nextPayload(Bytes &out, int timeoutMs) { return Pop(m_payloads, out, timeoutMs); }
bool LoopbackServer::nextRawFrame(Bytes &out, int timeoutMs) { return Pop(m_rawFrames, out, timeoutMs); }

// Sleeps in slices to notice a stop early; 50 ms becomes 20, 20 and 10.
void LoopbackServer::SleepMs(int ms) {
    for (int slept = 0; slept < ms && !m_stop.load(); slept += kSliceMs)
        std::this_thread::sleep_for(std::chrono::milliseconds(ms - slept < kSliceMs ? ms - slept : kSliceMs));
}

bool LoopbackServer::PauseWhileOpen(int fd, int ms) {
    for (int slept = 0; slept < ms && !m_stop.load(); slept += kSliceMs) {
        pollfd p;
        p.fd = fd;
        p.events = POLLIN;
        p.revents = 0;
        // Polls without waiting and sleeps separately below, since unread input would make a
        // waiting poll return at once and the pause would spin.
        if (poll(&p, 1, 0) > 0) {
            char c;
            // Peeking leaves the byte in place for a later Receive step. A result of 0 means the
            // client closed its end.
            ssize_t r = recv(fd, &c, 1, MSG_PEEK | MSG_DONTWAIT);
            if (r == 0 || (r < 0 && errno != EAGAIN && errno != EWOULDBLOCK && errno != EINTR))
                return false;
        }
        std::this_thread::sleep_for(std::chrono::milliseconds(ms - slept < kSliceMs ? ms - slept : kSliceMs));
    }
    return true;
}

// True also when poll reports only an error or hang-up; the send, recv or accept that follows
// finds out which. Only running out of time sets m_timedOut, not a stop or a poll failure.
bool LoopbackServer::WaitFd(int fd, short events) {
    for (int waited = 0; waited < m_timeoutMs; waited += kSliceMs) {
        if (m_stop.load())
            return false;
        pollfd p;
        p.fd = fd;
        p.events = events;
        p.revents = 0;
        int r = poll(&p, 1, kSliceMs);
        if (r > 0)
            return true;
        if (r < 0 && errno != EINTR)
            return false;
    }
    m_timedOut.store(true);
    return false;
}

// The time limit applies to each wait for buffer space, not to the whole write, so a slow but
// steady reader does not trip it. Empty input succeeds without touching the socket.
bool LoopbackServer::WriteAll(int fd, const Bytes &bytes) {
    size_t done = 0;
    while (done < bytes.size()) {
        if (!WaitFd(fd, POLLOUT))
            return false;
        // MSG_NOSIGNAL turns a write to a closed connection into an error instead of a SIGPIPE
        // that would end the test process. MSG_DONTWAIT keeps the blocking socket from stalling
        // past the sliced waits.
        ssize_t r = send(fd, bytes.data() + done, bytes.size() - done, MSG_NOSIGNAL | MSG_DONTWAIT);
        if (r > 0)
            done += static_cast<size_t>(r);
        else if (r < 0 && (errno == EAGAIN || errno == EWOULDBLOCK || errno == EINTR))
            continue;
        else
            return false;
    }
    return true;
}

// False when the client closes before n bytes have come, even if some were already stored at p.
bool LoopbackServer::ReadExact(int fd, uint8_t *p, size_t n) {
    size_t got = 0;
    while (got < n) {
        if (!WaitFd(fd, POLLIN))
            return false;
        ssize_t r = recv(fd, p + got, n - got, MSG_DONTWAIT);
        if (r > 0)
            got += static_cast<size_t>(r);
        else if (r < 0 && (errno == EAGAIN || errno == EWOULDBLOCK || errno == EINTR))
            continue;
        else
            return false;
    }
    return true;
}

void LoopbackServer::Main() {
    for (int i = 0; i < m_connections && !m_stop.load(); ++i) {
        if (!WaitFd(m_listen, POLLIN))
            break;
        int fd = accept4(m_listen, nullptr, nullptr, SOCK_CLOEXEC);
        if (fd == -1)
            break;
        m_accepted.fetch_add(1);
        m_open.push_back(fd);
        int one = 1;
        // Without this, small writes could be held back and merged, and the two parts of a
        // SplitFrame might not leave separately.
        setsockopt(fd, IPPROTO_TCP, TCP_NODELAY, &one, sizeof(one));
        if (!RunScript(fd))
            break;
    }
    // Reached on every way out of the loop, so waitFinished reports the end of the thread, not the
    // success of the scripts.
    m_finished.store(true);
}

// True lets Main accept the next client, false ends the thread. A client that leaves during Stream
// or Pause counts as true, while a failed write or read in the other steps gives false.
bool LoopbackServer::RunScript(int fd) {
    using K = ServerStep::Kind;
    ServerKeys keys(m_role);
    Bytes pending;
    // Gathers bytes while steps are marked joinNext and writes them with the first step that is
    // not. A joined hello followed by a frame thus goes out in one WriteAll call.
    auto emit = [&](const ServerStep &s, const Bytes &b) {
        pending.insert(pending.end(), b.begin(), b.end());
        if (s.joinNext)
            return true;
        Bytes out;
        out.swap(pending);
        return WriteAll(fd, out);
    };
    // Takes the descriptor off the list before a step closes it; otherwise the destructor would
    // close the same number again, which may by then belong to another socket.
    auto forget = [&]() {
        for (auto it = m_open.begin(); it != m_open.end(); ++it)
            if (*it == fd) {
                m_open.erase(it);
                break;
            }
    };
    for (const ServerStep &s : m_script) {
        if (m_stop.load())
            return false;
        switch (s.kind) {
        case K::Hello44:
            if (!emit(s, MakeHello44(s.seedA, s.seedB)))
                return false;
            // Applied even when the hello is still held back, because the next step encodes its
            // frame before any write happens.
            keys.applyHello44(s.seedA, s.seedB);
            break;
        case K::Hello34:
            if (!emit(s, MakeHello34(s.seedA, s.seedB)))
                return false;
            keys.applyHello34(s.seedA, s.seedB);
            break;
        case K::Raw:
            if (!emit(s, s.bytes))
                return false;
            break;
        case K::Frame:
            if (!emit(s, keys.encodeToClient(s.bytes)))
                return false;
            break;
        case K::Frames: {
            Bytes all;
            for (const Bytes &p : s.payloads) {
                Bytes f = keys.encodeToClient(p);
                all.insert(all.end(), f.begin(), f.end());
            }
            if (!emit(s, all))
                return false;
            break;
        }
        case K::SplitFrame: {
            Bytes f = keys.encodeToClient(s.bytes);
            // A 7-byte frame with count 3 goes out as 3 and 4 bytes; with count 9 the first part
            // is the whole frame and the second is empty.
            size_t cut = s.count < f.size() ? s.count : f.size();
            ServerStep first = s;
            // The first part must leave before the pause, along with anything held from earlier
            // steps; a join on this step affects only the second part.
            first.joinNext = false;
            if (!emit(first, Bytes(f.begin(), f.begin() + static_cast<ptrdiff_t>(cut))))
                return false;
            SleepMs(s.ms);
            if (!emit(s, Bytes(f.begin() + static_cast<ptrdiff_t>(cut), f.end())))
                return false;
            break;
        }
        case K::Stream:
            // Encodes anew each time, because under the evolving scheme the same payload gives
            // different bytes in every frame.
            for (size_t i = 0; i < s.count && !m_stop.load(); ++i)
                if (!WriteAll(fd, keys.encodeToClient(s.bytes)))
                    return true; // the client went away: the stream ends here
            break;
        case K::Receive:
            for (size_t i = 0; i < s.count; ++i) {
                uint8_t len[2];
                if (!ReadExact(fd, len, 2))
                    return false;
                size_t L = static_cast<size_t>(len[0]) | static_cast<size_t>(len[1]) << 8;
                // A length of 0 or 1 still yields a two-byte frame, so the header fits and L - 2
                // is never computed below zero.
                Bytes frame(L < 2 ? 2 : L);
                frame[0] = len[0];
                frame[1] = len[1];
                if (L > 2 && !ReadExact(fd, frame.data() + 2, L - 2))
                    return false;
                Bytes payload;
                // A failed decode is counted, yet both queues still get an entry, so the nth
                // payload belongs to the nth raw frame.
                if (!keys.decodeFromClient(frame, payload))
                    m_identifyFailures.fetch_add(1);
                Push(m_rawFrames, frame);
                Push(m_payloads, payload);
            }
            break;
        case K::StopReading: {
            // With little room for unread data on this side, a client that keeps sending fills its
            // own send buffer sooner.
            int small = 1; // the kernel rounds it up to its minimum
            setsockopt(fd, SOL_SOCKET, SO_RCVBUF, &small, sizeof(small));
            break;
        }
        case K::Close:
            forget();
            close(fd);
            return true;
        case K::CloseAbortive: {
            linger l;
            // Lingering for zero seconds makes close drop unsent data and send a reset instead of
            // the normal shutdown.
            l.l_onoff = 1;
            l.l_linger = 0;
            setsockopt(fd, SOL_SOCKET, SO_LINGER, &l, sizeof(l));
            forget();
            close(fd);
            return true;
        }
        case K::Pause:
            if (!PauseWhileOpen(fd, s.ms))
                return true; // the client went away: this connection's script ends
            break;
        }
    }
    // Writes what a joined last step left behind. The connection then stays in m_open until the
    // destructor closes it.
    if (!pending.empty())
        return WriteAll(fd, pending);
    return true;
}

// pBound must not be null and is written only on success; pErrno may be null. The caller owns the
// returned descriptor.
int ListenOnLoopbackAt(uint16_t port, int backlog, uint16_t *pBound, int *pErrno, uint32_t address) {
    // Compares the top byte in host order: 0x7F000001 >> 24 is 127. Anything else is refused
    // before a socket exists.
    if ((address >> 24) != 127) {
        if (pErrno)
            *pErrno = EADDRNOTAVAIL;
        return -1;
    }
    int fd = socket(AF_INET, SOCK_STREAM | SOCK_CLOEXEC, 0);
    if (fd == -1) {
        if (pErrno)
            *pErrno = errno;
        return -1;
    }
    if (port != 0) {
        // Lets a fixed port be bound again while old connections on it are still in TIME_WAIT; a
        // kernel-chosen port does not need it.
        const int one = 1;
        setsockopt(fd, SOL_SOCKET, SO_REUSEADDR, &one, sizeof(one));
    }
    sockaddr_in a;
    std::memset(&a, 0, sizeof(a));
    a.sin_family = AF_INET;
    a.sin_addr.s_addr = htonl(address);
    a.sin_port = htons(port);
    socklen_t len = sizeof(a);
    // getsockname overwrites the address with the one really bound, which is how a requested port
    // 0 becomes the actual number.
    if (bind(fd, reinterpret_cast<sockaddr *>(&a), sizeof(a)) != 0 || listen(fd, backlog) != 0 ||
        getsockname(fd, reinterpret_cast<sockaddr *>(&a), &len) != 0) {
        // Saved before close, which may change errno itself.
        if (pErrno)
            *pErrno = errno;
        close(fd);
        return -1;
    }
    *pBound = ntohs(a.sin_port);
    return fd;
}

int ListenOnLoopback(uint16_t *port, uint32_t address) {
    return ListenOnLoopbackAt(0, 8, port, nullptr, address);
}

// The socket is bound but never listens, so the kernel picks a free port and no connection is ever
// accepted on it here. Returns 0 when any call fails.
uint16_t UnusedLoopbackPort() {
    int fd = socket(AF_INET, SOCK_STREAM | SOCK_CLOEXEC, 0);
    if (fd == -1)
        return 0;
    sockaddr_in a;
    std::memset(&a, 0, sizeof(a));
    a.sin_family = AF_INET;
    a.sin_addr.s_addr = htonl(INADDR_LOOPBACK);
    socklen_t len = sizeof(a);
    uint16_t port = 0;
    if (bind(fd, reinterpret_cast<sockaddr *>(&a), sizeof(a)) == 0 &&
        getsockname(fd, reinterpret_cast<sockaddr *>(&a), &len) == 0)
        port = ntohs(a.sin_port);
    close(fd);
    return port;
}

} // namespace testsupport
