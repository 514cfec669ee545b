/*
 * Turns a server's byte stream into decoded packets. The socket thread copies received bytes into
 * the staging buffer; the main thread calls GetPackFromServer, which moves them to the reassembly
 * vector, finds the next whole frame by its length and has ProcessCommand decode it into the
 * packet buffer. The staging lock guards the handover between the two threads, while draining
 * works on the reassembly and packet buffers outside it.
 */
#include "net/game_client.h"

#include <cstring>

// The reassembly limit adds kFrameMaxTotal to a full staging buffer, which leaves room for an
// unfinished frame ahead of the newly staged bytes.
CGameClient::CGameClient(size_t nSocketMaxFree, size_t nConnectionMaxFree, size_t nStagingSize,
                         size_t nSocketBufferSize, int nGameConnection)
    : CSocketClient(nSocketMaxFree, nSocketBufferSize, nGameConnection),
      m_ConnectionPool(nStagingSize, nConnectionMaxFree), m_pStaging(nullptr), m_pPacket(nullptr),
      m_nReassemblyLimit(nStagingSize + proto::kFrameMaxTotal) {
    m_pPacket = m_ConnectionPool.Allocate();
    m_pStaging = m_ConnectionPool.Allocate();
    m_Reassembly.reserve(m_nReassemblyLimit);
}

CGameClient::~CGameClient() {
    // The socket thread may be inside ReadCompleted: end it before the buffers go.
    try {
        StopAndJoin();
    } catch (...) {
    }
    m_pPacket->Release();
    m_pStaging->Release();
}

bool CGameClient::ConnectTo(const char *pAddress, uint16_t nPort) {
    Connect(pAddress, nPort);
    try {
        return StartConnections();
    } catch (...) {
        return false;
    }
}

int CGameClient::Startup() {
    int err;
    try {
        err = Start();
    } catch (...) {
        err = -1;
    }
    if (err != 0) {
        StopConnections();
        return 0;
    }
    return 1;
}

int CGameClient::Shutdown() {
    StopConnections();
    return 1;
}

int CGameClient::Cleanup(int nWait) {
    try {
        if (nWait == 0) {
            StopConnections();
            InitiateShutdown();
            // A thread cannot join itself, so this stop is skipped when the socket thread is the
            // caller.
            if (!IsCurrentThread())
                CThread::Stop();
        } else {
            WaitForShutdownToComplete(nWait);
        }
        Terminate(true);
    } catch (...) {
        return 0;
    }
    return 1;
}

void CGameClient::ClearReassembly() {
    m_Reassembly.clear();
    m_nReassemblyOffset = 0;
}

void CGameClient::setBufferEmpty() {
    CCriticalSection::Owner lock(m_csStaging);
    m_pPacket->Empty();
    m_pStaging->Empty();
    ClearReassembly();
}

// Limits a read to what staging can still take: with 100 bytes free, a request for 4096 gets 100,
// and a full buffer gives 0.
size_t CGameClient::GetReadAdmissionSize(size_t n) {
    CCriticalSection::Owner lock(m_csStaging);
    size_t room = m_pStaging->GetFree();
    return room < n ? room : n;
}

void CGameClient::ReadCompleted(CIOBuffer *pBuffer) {
    bool overflow = false;
    try {
        CCriticalSection::Owner lock(m_csStaging);
        if (pBuffer->GetUsed() <= m_pStaging->GetFree())
            m_pStaging->AddData(pBuffer->GetBuffer(), pBuffer->GetUsed());
        else
            overflow = true;
        pBuffer->Empty();
    } catch (...) {
        overflow = true;
    }
    // Stopping takes the section lock, which ranks before the staging lock.
    if (overflow)
        StopConnections();
}

const unsigned char *CGameClient::GetPackFromServer(unsigned int &nLength) {
    nLength = 0;
    m_pPacket->Empty();
    const size_t h = m_pfnVerify ? proto::kFrameLengthSize + 1 : proto::kFrameLengthSize;
    // The first pass serves a frame already reassembled without taking the staging lock; the
    // second runs only after staged bytes have been brought over.
    for (int pass = 0; pass < 2; ++pass) {
        const size_t unread = m_Reassembly.size() - m_nReassemblyOffset;
        if (unread >= h) {
            const unsigned char *p = m_Reassembly.data() + m_nReassemblyOffset;
            const size_t L = static_cast<size_t>(p[0]) | static_cast<size_t>(p[1]) << 8;
            // The length is little-endian and counts its own header: bytes 2C 01 mean 300 in
            // total. A value below h cannot be a frame, and with the next boundary unknown the
            // stream cannot be followed further, so the connection ends.
            if (L < h) {
                ClearReassembly();
                Shutdown();
                return nullptr;
            }
            if (unread >= L) {
                ProcessCommand(p, L);
                m_nReassemblyOffset += L;
                if (m_nReassemblyOffset == m_Reassembly.size())
                    ClearReassembly();
                nLength = static_cast<unsigned int>(m_pPacket->GetUsed());
                return m_pPacket->GetBuffer();
            }
        }
        if (pass == 1)
            break;
        // Consumed bytes are dropped before the limit check, so that only unread ones count
        // against it.
        if (m_nReassemblyOffset) {
            m_Reassembly.erase(m_Reassembly.begin(), m_Reassembly.begin() + static_cast<ptrdiff_t>(m_nReassemblyOffset));
            m_nReassemblyOffset = 0;
        }
        bool overflow = false;
        {
            CCriticalSection::Owner lock(m_csStaging);
            const size_t staged = m_pStaging->GetUsed();
            if (staged) {
                // The first test keeps the unsigned subtraction from wrapping below zero.
                if (staged <= m_nReassemblyLimit && m_nReassemblyLimit - staged >= m_Reassembly.size())
                    m_Reassembly.insert(m_Reassembly.end(), m_pStaging->GetBuffer(), m_pStaging->GetBuffer() + staged);
                else
                    overflow = true;
                m_pStaging->Empty();
            }
        }
        if (overflow) {
            ClearReassembly();
            Shutdown();
            return nullptr;
        }
    }
    return m_pPacket->GetBuffer();
}

void CGameClient::ProcessCommand(const unsigned char *pFrame, size_t nLength) {
    const size_t h = m_pfnVerify ? proto::kFrameLengthSize + 1 : proto::kFrameLengthSize;
    if (nLength <= h)
        return;
    uint32_t key = m_nRecvKey;
    if (m_pfnVerify) {
        // With verification on, the frame's key is the m_nRecvIdentify value from before the
        // check, since m_pfnVerify can change it through the pointer.
        uint32_t before = m_nRecvIdentify;
        unsigned char code = pFrame[2];
        if (!m_pfnVerify(1, &code, &m_nRecvIdentify))
            return;
        key = m_nRecvKey = before;
    }
    const size_t n = nLength - h;
    if (n > m_pPacket->GetFree())
        return;
    unsigned char *dst = m_pPacket->GetBuffer() + m_pPacket->GetUsed();
    // An evolving key decodes one frame and is then stepped, so frames must be processed once each
    // and in arrival order.
    if (m_bEvolvingKey) {
        zef::DynamicXor(pFrame + h, dst, n, key);
        m_nRecvKey = proto::KeyStep(key);
    } else {
        zef::TableXor(pFrame + h, dst, n, key);
    }
    m_pPacket->Use(n);
}
