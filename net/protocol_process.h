#pragma once

#include <cstdint>

#include "net/protocol_size.h"

// Sees every message that reaches a handler, just before the handler runs. Null in
// production. Counts only: no allocation on the dispatch path.
class KDispatchRecorder {
public:
    virtual ~KDispatchRecorder() = default;
    virtual void OnDispatch(uint8_t nId, const unsigned char *pMsg) {
        (void)pMsg;
        ++m_nCount[nId];
        ++m_nTotal;
    }
    void Clear() {
        for (uint64_t &n : m_nCount)
            n = 0;
        m_nTotal = 0;
    }
    uint64_t m_nCount[256] = {};
    uint64_t m_nTotal = 0;
};

// Routes one whole server message to its handler by the id byte. Filled when the library
// loads and never changed; main thread only.
class KProtocolProcess {
public:
    KProtocolProcess();
    ~KProtocolProcess() {}

    // A message whose length the payload walk has settled. Null, an id outside 65..253 and an
    // id without a handler are ignored. A handled message first releases a pending item
    // operation: this keeps the item windows from staying locked when an answer never comes.
    void ProcessNetMsg(const unsigned char *pMsg);

    bool HasHandler(uint8_t nId) const { return nId < kSlots && m_ProcessFunc[nId] != nullptr; }
    void SetDispatchRecorder(KDispatchRecorder *pRecorder) { m_pRecorder = pRecorder; }
    KDispatchRecorder *GetDispatchRecorder() const { return m_pRecorder; }

    // Handlers: each reads nothing past the length the walk checked (the table size, or the
    // uint16 at offset 1 + 1).
#define K_S2C_DECLARE(id, name, size, handler) void handler(const unsigned char *pMsg);
    K_S2C_HANDLED(K_S2C_DECLARE)
#undef K_S2C_DECLARE

private:
    using ProcessFunc = void (KProtocolProcess::*)(const unsigned char *pMsg);
    static constexpr int kSlots = kS2CProtocolEnd + 1;

    ProcessFunc m_ProcessFunc[kSlots];
    KDispatchRecorder *m_pRecorder = nullptr;
};

extern KProtocolProcess g_ProtocolProcess;
