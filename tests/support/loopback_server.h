#pragma once

#include <atomic>
#include <condition_variable>
#include <cstdint>
#include <deque>
#include <mutex>
#include <thread>
#include <vector>

namespace testsupport {

using Bytes = std::vector<uint8_t>;

// Hello messages as a server sends them; seeds are named by their message offsets.
Bytes MakeHello44(uint32_t seedAt10, uint32_t seedAt19, uint8_t byte3 = 0x00);
Bytes MakeHello34(uint32_t seedAt10, uint32_t seedAt14);

// The server's mirror of a client's keys after a hello. Frames from the server carry no identify
// byte; frames from an account client after a 44-byte hello carry one.
class ServerKeys {
public:
    enum class Role { Account, Game };
    enum class Scheme { None, Table, Evolving };

    explicit ServerKeys(Role role) : m_role(role) {}
    void applyHello44(uint32_t seedAt10, uint32_t seedAt19);
    void applyHello34(uint32_t seedAt10, uint32_t seedAt14);

    Scheme scheme() const { return m_scheme; }
    // Header length of frames that the client sends.
    size_t clientHeader() const { return m_clientIdentify ? 3 : 2; }
    // A whole frame to the client (advances the evolving key).
    Bytes encodeToClient(const Bytes &payload);
    // The payload of a whole client frame; false when its identify byte is wrong (the payload
    // is still decoded with the current state).
    bool decodeFromClient(const Bytes &frame, Bytes &payload);

private:
    Role m_role;
    Scheme m_scheme = Scheme::None;
    bool m_clientIdentify = false;
    uint32_t m_toClientKey = 0;
    uint32_t m_fromClientKey = 0;
    uint32_t m_fromClientIdentify = 0;
};

// What CutClientFrame found at the front of the bytes read from a client.
enum class FrameCut {
    Partial,     // no whole frame yet
    Frame,       // one frame taken and decoded
    BadIdentify, // one frame taken, its identify byte wrong (decoded all the same)
    BadLength,   // a length field below 2: the stream cannot be cut any further
};

// Takes one whole client frame off the front of `in` and decodes its payload with the keys.
FrameCut CutClientFrame(Bytes &in, ServerKeys &keys, Bytes &payload);

// One step of a connection script.
struct ServerStep {
    enum class Kind { Hello44, Hello34, Raw, Frame, Frames, SplitFrame, Stream, Receive, StopReading, Close,
                      CloseAbortive, Pause };
    Kind kind = Kind::Pause;
    uint32_t seedA = 0, seedB = 0;
    Bytes bytes;
    std::vector<Bytes> payloads;
    size_t count = 0;
    int ms = 0;
    // Hold this step's bytes and write them together with the next writing step's.
    bool joinNext = false;
    ServerStep &join() {
        joinNext = true;
        return *this;
    }
};

namespace step {
ServerStep Hello44(uint32_t seedAt10, uint32_t seedAt19);
ServerStep Hello34(uint32_t seedAt10, uint32_t seedAt14);
ServerStep Raw(Bytes bytes);
ServerStep Frame(Bytes payload);
ServerStep Frames(std::vector<Bytes> payloads);               // all in one write
ServerStep SplitFrame(Bytes payload, size_t firstPart, int pauseMs); // two writes
ServerStep Stream(Bytes payload, size_t count);               // count frames, stops at the first failure
ServerStep Receive(size_t frames);
ServerStep StopReading(); // shrinks the receive buffer; the script reads only in Receive steps anyway
ServerStep Close();
ServerStep CloseAbortive();
ServerStep Pause(int ms); // ends the connection's script early when the client closes
} // namespace step

// An in-process server on 127.0.0.1 with a kernel-chosen port. One thread accepts up to
// `connections` clients one after another and runs the script on each. Every wait is bounded
// by timeoutMs; the thread ends after the last script or at the first timeout. Connections
// left open by a script stay open until destruction, which closes everything and joins.
class LoopbackServer {
public:
    using Role = ServerKeys::Role;

    LoopbackServer(Role role, std::vector<ServerStep> script, int connections = 1, int timeoutMs = 5000);
    ~LoopbackServer();
    LoopbackServer(const LoopbackServer &) = delete;
    LoopbackServer &operator=(const LoopbackServer &) = delete;

    bool listening() const { return m_port != 0; }
    uint16_t port() const { return m_port; }

    // Decoded payloads and raw frames from clients, in arrival order.
    bool nextPayload(Bytes &out, int timeoutMs = 5000);
    bool nextRawFrame(Bytes &out, int timeoutMs = 5000);
    int identifyFailures() const { return m_identifyFailures.load(); }
    bool timedOut() const { return m_timedOut.load(); }
    int accepted() const { return m_accepted.load(); }
    // True when the thread has finished within timeoutMs.
    bool waitFinished(int timeoutMs = 5000);

private:
    void Main();
    bool RunScript(int fd);
    bool WriteAll(int fd, const Bytes &bytes);
    bool ReadExact(int fd, uint8_t *p, size_t n);
    bool WaitFd(int fd, short events);
    void Push(std::deque<Bytes> &q, Bytes b);
    bool Pop(std::deque<Bytes> &q, Bytes &out, int timeoutMs);
    void SleepMs(int ms);
    // False as soon as the client has closed; never reads the data.
    bool PauseWhileOpen(int fd, int ms);

    Role m_role;
    std::vector<ServerStep> m_script;
    int m_connections;
    int m_timeoutMs;
    int m_listen = -1;
    uint16_t m_port = 0;
    std::vector<int> m_open; // touched by the thread only, closed after the join
    std::atomic<bool> m_stop{false};
    std::atomic<bool> m_finished{false};
    std::atomic<bool> m_timedOut{false};
    std::atomic<int> m_identifyFailures{0};
    std::atomic<int> m_accepted{0};
    std::mutex m_mutex;
    std::condition_variable m_cv;
    std::deque<Bytes> m_payloads;
    std::deque<Bytes> m_rawFrames;
    std::thread m_thread;
};

// The address every loopback server binds unless told another one within 127.0.0.0/8.
constexpr uint32_t kListenLoopback = 0x7F000001;

// A socket listening on 127.0.0.1 (or another address of 127.0.0.0/8) at a kernel-chosen port
// (stored in *port), or -1; an address outside 127.0.0.0/8 is refused.
int ListenOnLoopback(uint16_t *port, uint32_t address = kListenLoopback);
// The same at a given port (0: kernel-chosen), the bound port in *pBound; -1 with errno in
// *pErrno (when given) on failure.
int ListenOnLoopbackAt(uint16_t port, int backlog, uint16_t *pBound, int *pErrno,
                       uint32_t address = kListenLoopback);

// A 127.0.0.1 port with nothing listening on it (bound, then released).
uint16_t UnusedLoopbackPort();

} // namespace testsupport
