#pragma once

#include <cstring>
#include <vector>

#include "net/item_guard.h"
#include "net/payload_walk.h"
#include "net/protocol_process.h"
#include "support/net_messages.h"

namespace nettest {

// The whole size table as it was, put back on destruction; Clear() returns the extension ids
// to their state before the core started.
class ProtocolSizeScope {
public:
    ProtocolSizeScope() { std::memcpy(m_saved, g_nProtocolSize, sizeof(m_saved)); }
    ~ProtocolSizeScope() { std::memcpy(g_nProtocolSize, m_saved, sizeof(m_saved)); }
    void ClearExtensions() {
        for (int id = 240; id <= 253; ++id)
            g_nProtocolSize[id - 65] = 0;
    }

private:
    int32_t m_saved[256];
};

// The built-in item flags, with the unlock calls counted; registered while it lives.
class CountingGuard : public iItemOperationGuard {
public:
    CountingGuard() { g_SetItemOperationGuard(this); }
    ~CountingGuard() { g_SetItemOperationGuard(nullptr); }
    bool IsOperationLocked() override { return flags.IsOperationLocked(); }
    void LockOperation() override {
        ++nLockCalls;
        flags.LockOperation();
    }
    void UnlockOperation() override {
        ++nUnlockCalls;
        flags.UnlockOperation();
    }
    void SetMoveWaiting() override { flags.SetMoveWaiting(); }

    KItemOperationFlags flags;
    int nLockCalls = 0;
    int nUnlockCalls = 0;
};

// What reached the handlers, in order, and what the guard said at that moment.
class OrderRecorder : public KDispatchRecorder {
public:
    explicit OrderRecorder(CountingGuard *pGuard = nullptr) : m_pGuard(pGuard) {
        g_ProtocolProcess.SetDispatchRecorder(this);
    }
    ~OrderRecorder() override { g_ProtocolProcess.SetDispatchRecorder(nullptr); }
    void OnDispatch(uint8_t nId, const unsigned char *pMsg) override {
        KDispatchRecorder::OnDispatch(nId, pMsg);
        ids.push_back(nId);
        msgs.push_back(pMsg);
        if (m_pGuard) {
            unlocksSeen.push_back(m_pGuard->nUnlockCalls);
            lockedSeen.push_back(m_pGuard->flags.m_bLock);
        }
    }
    std::vector<int> ids;
    std::vector<const unsigned char *> msgs;
    std::vector<int> unlocksSeen;
    std::vector<bool> lockedSeen;

private:
    CountingGuard *m_pGuard;
};

// Hands every cut message to the dispatcher; keeps offsets and lengths. The switch is recorded.
class RecordingSink : public iNetMsgSink, public iSwitchGameServerSink {
public:
    RecordingSink(const unsigned char *pBase, bool bDispatch = true) : m_pBase(pBase), m_bDispatch(bDispatch) {}
    bool OnNetMsg(const unsigned char *pMsg, size_t nLength) override {
        ids.push_back(pMsg[0]);
        offsets.push_back(static_cast<size_t>(pMsg - m_pBase));
        lengths.push_back(nLength);
        if (m_bDispatch)
            g_ProtocolProcess.ProcessNetMsg(pMsg);
        return nStopAfter < 0 || static_cast<int>(ids.size()) < nStopAfter;
    }
    void OnSwitchGameServer(const unsigned char *pMsg, size_t nLeft) override {
        switchOffsets.push_back(static_cast<long>(pMsg - m_pBase));
        switchLeft.push_back(nLeft);
    }
    std::vector<int> ids;
    std::vector<size_t> offsets, lengths;
    std::vector<long> switchOffsets;
    std::vector<size_t> switchLeft;
    int nStopAfter = -1;

private:
    const unsigned char *m_pBase;
    bool m_bDispatch;
};

} // namespace nettest
