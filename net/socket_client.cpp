/*
 * Runs one non-blocking TCP connection, from the server hello through framed, scrambled sending to
 * reading on the socket thread. StartConnections opens the socket and waits for the hello, which
 * sets the keys; until that succeeds CanWriteLocked refuses both sending and reading. Senders
 * build frames directly in the queue and try to flush at once, and Run flushes what is left and
 * passes received bytes to ReadCompleted. The section lock guards the socket, state, queue and
 * send keys, and the connection lock, taken first, keeps a start or StopAndJoin from overlapping a
 * pass of the thread.
 */
#include "net/socket_client.h"

#include <arpa/inet.h>
#include <fcntl.h>
#include <netinet/in.h>
#include <netinet/tcp.h>
#include <poll.h>
#include <sys/socket.h>
#include <unistd.h>

#include <cerrno>
#include <cstring>

#include "net/client_globals.h"
#include "net/socket.h"
#include "platform/host/app_event.h"

namespace {

// The casts come before the shifts because a byte promoted to int could overflow at << 24. Bytes
// 01 02 00 00 give 513.
uint32_t ReadLe32(const unsigned char *p) {
    return static_cast<uint32_t>(p[0]) | static_cast<uint32_t>(p[1]) << 8 | static_cast<uint32_t>(p[2]) << 16 |
           static_cast<uint32_t>(p[3]) << 24;
}

// Bounds a run of spurious wake-ups (readable, then EAGAIN) during the hello.
constexpr int kHelloSpuriousMax = 1000;

} // namespace

CSocketClient::CSocketClient(size_t nMaxFreeBuffers, size_t nBufferSize, int nGameConnection)
    : CIOBuffer::Allocator(nBufferSize, nMaxFreeBuffers),
      // Allocated once at its limit, so queueing never allocates.
      m_pSendQueue(new unsigned char[proto::kSendQueueMax]), m_nGameConnection(nGameConnection) {}

// The derived part is already gone here, so OnStopConnections is the empty base version and
// ReadCompleted has no body. A derived class must therefore end the thread in its own destructor.
CSocketClient::~CSocketClient() {
    try {
        StopAndJoin();
    } catch (...) {
    }
    logAppEvent("Socket Client destroyed!!", 0, 0);
}

// The stop flag is set first so that the thread leaves its loop after the current pass. The join
// is outside the braces because Run takes m_csConnection on each pass and could not finish while
// it was held here. The thread cannot join itself, hence the test.
void CSocketClient::StopAndJoin() {
    RequestStop();
    {
        CCriticalSection::Owner conn(m_csConnection);
        StopConnections();
    }
    if (!IsCurrentThread())
        CThread::Stop();
}

void CSocketClient::SetSendFunction(SendFunction fn) {
    CCriticalSection::Owner lock(m_csSection);
    m_fnSend = std::move(fn);
}

void CSocketClient::SetRecvFunction(RecvFunction fn) {
    CCriticalSection::Owner lock(m_csSection);
    m_fnRecv = std::move(fn);
}

// Called with the section lock held, so a replacement function runs under it too.
ssize_t CSocketClient::DoSend(const void *pData, size_t nLength, int nFlags) {
    if (m_fnSend)
        return m_fnSend(m_nSocket, pData, nLength, nFlags);
    return send(m_nSocket, pData, nLength, nFlags);
}

ssize_t CSocketClient::DoRecv(void *pData, size_t nLength, int nFlags) {
    if (m_fnRecv)
        return m_fnRecv(m_nSocket, pData, nLength, nFlags);
    return recv(m_nSocket, pData, nLength, nFlags);
}

int CSocketClient::GetState() {
    CCriticalSection::Owner lock(m_csSection);
    return m_nState;
}

size_t CSocketClient::GetPendingSendSize() {
    CCriticalSection::Owner lock(m_csSection);
    return m_nSendUsed - m_nSendOffset;
}

// Only stores the target; the socket is opened when StartConnections reads it. The null test is
// needed because a std::string must not be assigned a null pointer.
void CSocketClient::Connect(const char *pAddress, uint16_t nPort) {
    CCriticalSection::Owner lock(m_csSection);
    m_strAddress = pAddress ? pAddress : "";
    m_nPort = nPort;
}

int CSocketClient::CreateConnectionSocket(const char *pAddress, uint16_t nPort) {
    // The text is checked before a socket exists, because the result of Connect_ below is ignored
    // and a bad address would otherwise show up only as a failed hello.
    in_addr probe;
    if (!pAddress || inet_pton(AF_INET, pAddress, &probe) != 1)
        return -1;
    int fd = socket(AF_INET, SOCK_STREAM | SOCK_CLOEXEC, 0);
    if (fd == -1)
        return -1;
    int flags = fcntl(fd, F_GETFL, 0);
    if (flags == -1 || fcntl(fd, F_SETFL, flags | O_NONBLOCK) == -1) {
        // Saved first, since close may overwrite errno.
        int err = errno;
        close(fd);
        logAppEvent("network_nonblocking_setup_failed", err, 0);
        return -1;
    }
    int one = 1;
    if (setsockopt(fd, IPPROTO_TCP, TCP_NODELAY, &one, sizeof(one)) == -1)
        logAppEvent("TCP_NODELAY failed", errno, 0);
    CSocket s(fd);
    s.Connect_(pAddress, nPort); // completes later; the hello's wait sees the outcome
    // Detatch takes the descriptor back; otherwise the destructor of s would reset the connection.
    return s.Detatch();
}

// Both locks stay held through the hello wait, so senders and the socket thread block until it
// ends. Returns false without touching the connection when a socket is already open.
bool CSocketClient::StartConnections() {
    CCriticalSection::Owner conn(m_csConnection);
    CCriticalSection::Owner sec(m_csSection);
    if (m_nSocket != -1)
        return false;
    m_nSendUsed = m_nSendOffset = 0;
    int fd = CreateConnectionSocket(m_strAddress.c_str(), m_nPort);
    if (fd == -1)
        return false;
    // Set before the hello because poll and DoRecv work on m_nSocket. The state turns verified
    // only afterwards, and a failed or throwing handshake falls through to the stop below.
    m_nSocket = fd;
    try {
        if (WaitAndVerifyCipher()) {
            m_nState = STATE_VERIFIED;
            OnStartConnections();
            return true;
        }
    } catch (...) {
    }
    StopConnectionsLocked();
    return false;
}

bool CSocketClient::ReadHelloBytes(unsigned char *pDest, size_t nLength) {
    size_t got = 0;
    int spurious = 0;
    while (got < nLength) {
        pollfd pfd;
        pfd.fd = m_nSocket;
        pfd.events = POLLIN;
        pfd.revents = 0;
        // The wait time applies to each poll afresh, not to the whole hello. A failed connect also
        // wakes poll, and the recv that follows then reports its error.
        int pr = poll(&pfd, 1, m_nHelloWaitMs);
        if (pr < 0 && errno == EINTR && ++spurious < kHelloSpuriousMax)
            continue;
        if (pr <= 0) {
            logAppEvent("network_diconnected_verify_cipher", pr == 0 ? ETIMEDOUT : errno, 0);
            return false;
        }
        ssize_t r = DoRecv(pDest + got, nLength - got, 0);
        if (r > 0) {
            // The clamp matters for a replaced receive function that reports more than was asked;
            // without it got could pass nLength.
            got += static_cast<size_t>(r) < nLength - got ? static_cast<size_t>(r) : nLength - got;
            continue;
        }
        int err = r == 0 ? 0 : errno;
        // Interrupted polls and empty reads share one counter that progress does not reset: 999
        // are retried and the 1000th fails the hello.
        if (r < 0 && (err == EINTR || err == EAGAIN || err == EWOULDBLOCK) && ++spurious < kHelloSpuriousMax)
            continue;
        logAppEvent("network_diconnected_verify_cipher", err, 0);
        return false;
    }
    return true;
}

bool CSocketClient::WaitAndVerifyCipher() {
    unsigned char hello[proto::kHelloMaxLength];
    std::memset(hello, 0, sizeof(hello));
    if (!ReadHelloBytes(hello, proto::kFrameLengthSize))
        return false;
    size_t nLength = static_cast<size_t>(hello[0]) | static_cast<size_t>(hello[1]) << 8;
    // The declared length includes its own two bytes. The upper bound keeps the second read inside
    // the buffer.
    if (nLength < proto::kHelloMinLength || nLength > proto::kHelloMaxLength)
        return false;
    // Exactly the hello: the bytes after it already belong to the first frame.
    if (!ReadHelloBytes(hello + proto::kFrameLengthSize, nLength - proto::kFrameLengthSize))
        return false;
    return ApplyHelloLocked(hello, nLength);
}

bool CSocketClient::ApplyServerHello(const unsigned char *pHello, size_t nLength) {
    CCriticalSection::Owner sec(m_csSection);
    return ApplyHelloLocked(pHello, nLength);
}

bool CSocketClient::ApplyHelloLocked(const unsigned char *pHello, size_t nLength) {
    if (!pHello || nLength < 4)
        return false;
    size_t declared = static_cast<size_t>(pHello[0]) | static_cast<size_t>(pHello[1]) << 8;
    if (declared != nLength || (nLength != proto::kHelloLongLength && nLength != proto::kHelloShortLength))
        return false;
    if (pHello[2] != proto::kHelloTag0 || pHello[3] != proto::kHelloTag1)
        return false;
    // Everything is worked out in locals and stored only at the end, so a rejected hello leaves
    // the old keys in place.
    uint32_t recvKey, sendKey, recvIdentify, sendIdentify;
    bool evolving;
    int mode;
    if (nLength == proto::kHelloLongLength) {
        // In the long form, key and identify state of a direction start from the same mixed seed.
        // Game connection 1 gets evolving keys without identify codes, any other value a table key
        // with codes generated on sending. Neither form selects a verify function.
        recvKey = recvIdentify = proto::HelloMix(ReadLe32(pHello + proto::kHelloLongRecvSeedAt));
        sendKey = sendIdentify = proto::HelloMix(ReadLe32(pHello + proto::kHelloLongSendSeedAt));
        evolving = m_nGameConnection == 1;
        mode = m_nGameConnection == 1 ? IDENTIFY_CODE_NONE : IDENTIFY_CODE_GEN;
    } else {
        // The short form uses the complement of each seed, so 0x00000001 becomes 0xFFFFFFFE.
        recvKey = ~ReadLe32(pHello + proto::kHelloShortRecvSeedAt);
        sendKey = ~ReadLe32(pHello + proto::kHelloShortSendSeedAt);
        recvIdentify = sendIdentify = 0;
        evolving = true;
        mode = IDENTIFY_CODE_NONE;
    }
    m_nRecvKey = recvKey;
    m_nSendKey = sendKey;
    m_nRecvIdentify = recvIdentify;
    m_nSendIdentify = sendIdentify;
    m_bEvolvingKey = evolving;
    _SetIdentifyFunction(mode, &m_pfnGenerate, &m_pfnVerify);
    return true;
}

int CSocketClient::SendPackToServerWithOutcome(const void *pData, size_t nLength) {
    if (!pData || nLength == 0)
        return 0;
    CCriticalSection::Owner sec(m_csSection);
    if (!CanWriteLocked())
        return 0;
    const size_t h = m_pfnGenerate ? proto::kFrameLengthSize + 1 : proto::kFrameLengthSize;
    // Written as a subtraction so that a huge nLength cannot wrap around in h + nLength.
    if (nLength > proto::kFrameMaxTotal - h)
        return 0;
    const size_t total = h + nLength;
    unsigned char *p = ReserveLocked(total);
    if (!p)
        return 2;
    // The frame is built in place at the tail of the queue: one pass over the payload.
    p[0] = static_cast<unsigned char>(total & 0xFF);
    // The length covers the header too: 300 payload bytes with an identify byte make 2 + 1 + 300 =
    // 303, stored as 2F 01.
    p[1] = static_cast<unsigned char>(total >> 8);
    if (m_pfnGenerate) {
        // Each frame of this direction is scrambled with the identify state it was made from.
        uint32_t before = m_nSendIdentify;
        // This call advances m_nSendIdentify, so the copy above has to be taken first.
        m_pfnGenerate(1, p + 2, &m_nSendIdentify);
        m_nSendKey = before;
    }
    const auto *src = static_cast<const unsigned char *>(pData);
    // The evolving key steps once per frame, so frames must be scrambled in the order they are
    // queued. TableXor leaves the key alone.
    if (m_bEvolvingKey) {
        zef::DynamicXor(src, p + h, nLength, m_nSendKey);
        m_nSendKey = proto::KeyStep(m_nSendKey);
    } else {
        zef::TableXor(src, p + h, nLength, m_nSendKey);
    }
    m_nSendUsed += total;
    // A socket that would block still gives 1: the frame stays queued for the next pass of Run.
    return FlushPendingWritesLocked() ? 1 : 2;
}

// Returns the tail without claiming it; the caller adds the frame size to m_nSendUsed once the
// frame is written. The pointer holds only under the same lock, since a later call may move the
// bytes.
unsigned char *CSocketClient::ReserveLocked(size_t nLength) {
    const size_t unsent = m_nSendUsed - m_nSendOffset;
    if (nLength > proto::kSendQueueMax || unsent + nLength > proto::kSendQueueMax) {
        logAppEvent("network_send_queue_full", 0, 0);
        StopConnectionsLocked();
        return nullptr;
    }
    // With 900 bytes used and 600 sent, the 300 unsent ones move to the front and the new frame
    // starts at 300. The limit was tested against unsent bytes, so only this move guarantees room
    // at the tail.
    if (m_nSendOffset) {
        std::memmove(m_pSendQueue.get(), m_pSendQueue.get() + m_nSendOffset, unsent);
        m_nSendUsed = unsent;
        m_nSendOffset = 0;
    }
    return m_pSendQueue.get() + m_nSendUsed;
}

bool CSocketClient::FlushPendingWrites() {
    CCriticalSection::Owner sec(m_csSection);
    return FlushPendingWritesLocked();
}

bool CSocketClient::FlushPendingWritesLocked() {
    if (!CanWriteLocked())
        return false;
    // The byte and call limits bound how long one flush holds the section lock. Interrupted sends
    // count as calls too.
    size_t allowance = proto::kFlushMaxBytes;
    for (int calls = 0; calls < proto::kFlushMaxCalls && allowance > 0 && m_nSendOffset < m_nSendUsed; ++calls) {
        size_t unsent = m_nSendUsed - m_nSendOffset;
        size_t offer = unsent < allowance ? unsent : allowance;
        // Without MSG_NOSIGNAL, writing to a connection closed by the peer would raise SIGPIPE,
        // which ends the process by default.
        ssize_t r = DoSend(m_pSendQueue.get() + m_nSendOffset, offer, MSG_NOSIGNAL);
        if (r > 0) {
            size_t sent = static_cast<size_t>(r) < offer ? static_cast<size_t>(r) : offer;
            m_nSendOffset += sent;
            allowance -= sent;
            if (m_nSendOffset == m_nSendUsed)
                m_nSendUsed = m_nSendOffset = 0;
            continue;
        }
        int err = r == 0 ? 0 : errno;
        if (r < 0 && err == EINTR)
            continue;
        // A full socket buffer is no failure; the unsent bytes keep their place in the queue.
        if (r < 0 && (err == EAGAIN || err == EWOULDBLOCK))
            return true;
        logAppEvent("network_send_failed", err, 0);
        StopConnectionsLocked();
        return false;
    }
    return true;
}

void CSocketClient::StopConnections() {
    CCriticalSection::Owner sec(m_csSection);
    StopConnectionsLocked();
}

// Needs the section lock. Unsent frames are dropped even without a socket, but the rest runs once
// per socket, so repeated calls do not repeat OnStopConnections. That hook runs under the lock and
// already sees the socket as closed.
void CSocketClient::StopConnectionsLocked() {
    m_nSendUsed = m_nSendOffset = 0;
    if (m_nSocket == -1)
        return;
    CSocket::SetAbortiveLinger(m_nSocket);
    close(m_nSocket);
    m_nSocket = -1;
    m_nState = STATE_STOPPED;
    OnStopConnections();
}

void CSocketClient::InitiateShutdown() {
    StopConnections();
    OnShutdownInitiated();
}

void CSocketClient::WaitForShutdownToComplete(int) { OnShutdownComplete(); }

void CSocketClient::OnRead(CIOBuffer *pBuffer) {
    pBuffer->Empty();
    ssize_t r;
    {
        CCriticalSection::Owner sec(m_csSection);
        if (!CanWriteLocked())
            return;
        size_t n = GetReadAdmissionSize(pBuffer->GetReadWindowLength());
        if (n > pBuffer->GetReadWindowLength())
            n = pBuffer->GetReadWindowLength();
        // A zero-length recv would return 0 and be taken below for the peer closing the
        // connection.
        if (n == 0)
            return;
        r = DoRecv(pBuffer->GetReadWindow(), n, 0);
        if (r == 0) {
            logAppEvent("network_disconnected_read", 0, 0);
            StopConnectionsLocked();
            return;
        }
        if (r < 0) {
            int err = errno;
            if (err == EINTR || err == EAGAIN || err == EWOULDBLOCK)
                return;
            logAppEvent("network_disconnected_read", err, 0);
            StopConnectionsLocked();
            return;
        }
        if (static_cast<size_t>(r) > n)
            r = static_cast<ssize_t>(n);
    }
    // The section lock is released by now, so ReadCompleted can take its own locks and senders are
    // not held up.
    pBuffer->Use(static_cast<size_t>(r));
    ReadCompleted(pBuffer);
}

void CSocketClient::Run() {
    logAppEvent("CThread_CSocketClient_START", 0, 0);
    while (IsRunning() && !m_bStopRequest.load()) {
        {
            CCriticalSection::Owner conn(m_csConnection);
            try {
                // False also means not verified, so the thread ends at once if it is started
                // before StartConnections has succeeded. After the catch below stops the
                // connection, the next pass ends here too.
                if (!FlushPendingWrites())
                    break;
                // While m_bIsGameSevConnecting is non-zero, connections other than game connection
                // 1 stop reading but keep flushing.
                if (m_nGameConnection == 1 || m_bIsGameSevConnecting.load() == 0) {
                    CIOBuffer *pBuffer = Allocate();
                    OnRead(pBuffer);
                    pBuffer->Release();
                }
            } catch (...) {
                StopConnections();
            }
        }
        // Sleeps outside the braces, so that StopAndJoin can get the connection lock between
        // passes.
        usleep(1000);
    }
    logAppEvent("CThread_CSocketClient_STOP", 0, 0);
}
