#pragma once

#include <atomic>
#include <cstddef>
#include <cstdint>
#include <vector>

#include "net/socket_client.h"

// A server connection as the game uses it: connect and hello on the calling thread, send from
// the main thread, the socket thread stages received bytes, the main thread drains whole frames.
class CGameClient : public CSocketClient {
public:
    CGameClient(size_t nSocketMaxFree, size_t nConnectionMaxFree, size_t nStagingSize, size_t nSocketBufferSize,
                int nGameConnection);
    ~CGameClient() override;

    // Dotted IPv4 text and host-order port; true when the hello verified. Blocks the caller for
    // up to the hello wait per read.
    bool ConnectTo(const char *pAddress, uint16_t nPort);
    // 1 when the socket thread runs; 0 (and the connection stopped) when it could not start.
    int Startup();
    int Shutdown();
    // 0: stop the connection and join the socket thread (never call it from that thread).
    int Cleanup(int nWait);
    void setBufferEmpty();

    bool SendPackToServer(const void *pData, size_t nLength) { return SendPackToServerWithOutcome(pData, nLength) == 1; }
    bool SendMsg(const void *pData, int nLength) {
        return nLength > 0 && SendPackToServer(pData, static_cast<size_t>(nLength));
    }

    // The payload of the next whole frame, valid until the next call; length 0 when none is
    // complete; null when bad framing or overflow shut the connection.
    const unsigned char *GetPackFromServer(unsigned int &nLength);

    bool IsConnected() const { return m_bConnected.load(); }
    void SetConnected(bool bConnected) { m_bConnected.store(bConnected); }

    size_t GetReadAdmissionSize(size_t n) override;
    void ReadCompleted(CIOBuffer *pBuffer) override;

protected:
    void OnStartConnections() override { m_bConnected.store(true); }
    void OnStopConnections() override { m_bConnected.store(false); }

private:
    void ProcessCommand(const unsigned char *pFrame, size_t nLength);
    void ClearReassembly();

    std::atomic<bool> m_bConnected{false};
    CIOBuffer::Allocator m_ConnectionPool;
    CCriticalSection m_csStaging;
    CIOBuffer *m_pStaging;
    CIOBuffer *m_pPacket;
    std::vector<unsigned char> m_Reassembly;
    uint64_t m_nReassemblyOffset = 0;
    uint64_t m_nReassemblyLimit;
};
