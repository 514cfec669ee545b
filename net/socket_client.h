#pragma once

#include <sys/types.h>

#include <atomic>
#include <cstddef>
#include <cstdint>
#include <functional>
#include <memory>
#include <string>

#include "base/critical_section.h"
#include "base/thread.h"
#include "net/io_buffer.h"
#include "net/scrambler.h"

// One server connection: a non-blocking socket, the server hello that sets the keys, the send
// queue and the socket thread that flushes it and reads. The base Allocator is the socket pool.
// Lock order: connection, then section, then the derived class's staging lock, then pool locks.
class CSocketClient : public CThread, public CIOBuffer::Allocator {
public:
    enum { STATE_NEVER = 0, STATE_STOPPED = 1, STATE_VERIFIED = 2 };

    // Replaceable system calls of one connection (tests); errno carries the error as usual.
    using SendFunction = std::function<ssize_t(int fd, const void *pData, size_t nLength, int nFlags)>;
    using RecvFunction = std::function<ssize_t(int fd, void *pData, size_t nLength, int nFlags)>;

    CSocketClient(size_t nMaxFreeBuffers, size_t nBufferSize, int nGameConnection);
    ~CSocketClient() override;

    // 0 not sent, 1 framed and queued, 2 refused by the queue or the flush failed (then stopped).
    int SendPackToServerWithOutcome(const void *pData, size_t nLength);

    void Connect(const char *pAddress, uint16_t nPort);
    bool StartConnections();
    void StopConnections();
    void InitiateShutdown();
    void WaitForShutdownToComplete(int nFlag);
    bool FlushPendingWrites();

    // Applies a whole server hello (length bytes first) as the handshake does; false leaves
    // the keys as they were.
    bool ApplyServerHello(const unsigned char *pHello, size_t nLength);

    int GetState();
    bool IsVerified() { return GetState() == STATE_VERIFIED; }
    size_t GetPendingSendSize();
    int IsGameConnection() const { return m_nGameConnection; }

    // Settings and seams; set them before ConnectTo/Startup.
    void SetHelloWaitMs(int nMs) { m_nHelloWaitMs = nMs; }
    void SetSendFunction(SendFunction fn);
    void SetRecvFunction(RecvFunction fn);

    // Room the staging can take now, at most n (under the derived class's staging lock).
    virtual size_t GetReadAdmissionSize(size_t n) { return n; }
    // Takes the bytes of a read buffer; called on the socket thread without the section lock.
    virtual void ReadCompleted(CIOBuffer *pBuffer) = 0;

protected:
    void Run() override;
    virtual int CreateConnectionSocket(const char *pAddress, uint16_t nPort);
    virtual void OnStartConnections() {}
    virtual void OnStopConnections() {}
    virtual void OnShutdownInitiated() {}
    virtual void OnShutdownComplete() {}
    virtual void OnConnect() {}
    virtual void OnClose() {}
    virtual void OnWrite() {}
    virtual void OnError() {}

    void RequestStop() { m_bStopRequest.store(true); }
    // Ends the socket under the connection lock and joins the thread (never from the thread).
    void StopAndJoin();

    // Main-thread receive side, set by the hello.
    uint32_t m_nRecvKey = 0;
    uint32_t m_nRecvIdentify = 0;
    ZEF_IdentifyFunc m_pfnVerify = nullptr;
    bool m_bEvolvingKey = false;

private:
    bool WaitAndVerifyCipher();
    bool ReadHelloBytes(unsigned char *pDest, size_t nLength);
    bool ApplyHelloLocked(const unsigned char *pHello, size_t nLength);
    void OnRead(CIOBuffer *pBuffer);
    // Room for a frame at the queue's tail, or null when the unsent bytes would pass the limit
    // (the connection is then stopped).
    unsigned char *ReserveLocked(size_t nLength);
    bool FlushPendingWritesLocked();
    void StopConnectionsLocked();
    bool CanWriteLocked() const { return m_nSocket != -1 && m_nState == STATE_VERIFIED; }
    ssize_t DoSend(const void *pData, size_t nLength, int nFlags);
    ssize_t DoRecv(void *pData, size_t nLength, int nFlags);

    CCriticalSection m_csSection;
    uint32_t m_nSendKey = 0;
    ZEF_IdentifyFunc m_pfnGenerate = nullptr;
    uint32_t m_nSendIdentify = 0;
    int m_nSocket = -1;
    std::unique_ptr<unsigned char[]> m_pSendQueue; // framed, scrambled bytes
    uint64_t m_nSendUsed = 0;
    uint64_t m_nSendOffset = 0; // bytes at the front already sent
    CCriticalSection m_csConnection;
    std::string m_strAddress;
    uint16_t m_nPort = 0;
    int m_nState = STATE_NEVER;
    const int m_nGameConnection;
    std::atomic<bool> m_bStopRequest{false};

    int m_nHelloWaitMs = proto::kDefaultHelloWaitMs;
    SendFunction m_fnSend;
    RecvFunction m_fnRecv;
};
