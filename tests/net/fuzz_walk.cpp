// Any payload through the walk into the real dispatcher: every cut message lies inside the
// input, has the length its id says, and the switch is offered only with more than 22 bytes.
#include <cstdio>
#include <cstdlib>

#include "net/item_guard.h"
#include "net/message_check.h"
#include "net/payload_walk.h"
#include "net/protocol_process.h"

namespace {

[[noreturn]] void Fail(const char *why) {
    std::fprintf(stderr, "walk: %s\n", why);
    std::abort();
}

class CheckingSink : public iNetMsgSink, public iSwitchGameServerSink {
public:
    CheckingSink(const unsigned char *p, size_t n) : m_pBegin(p), m_pEnd(p + n) {}
    bool OnNetMsg(const unsigned char *pMsg, size_t nLength) override {
        if (pMsg < m_pBegin || pMsg >= m_pEnd || nLength > static_cast<size_t>(m_pEnd - pMsg))
            Fail("message outside the input");
        if (pMsg != m_pNext)
            Fail("messages not laid end to end");
        const int nSize = g_GetProtocolSize(pMsg[0]);
        const size_t nExpect = nSize > 0 ? static_cast<size_t>(nSize) : static_cast<size_t>(pMsg[1] | pMsg[2] << 8) + 1;
        if (nSize == 0 || nLength != nExpect || nLength < 1)
            Fail("length not the one of the id");
        m_nSum += nLength;
        m_pNext = pMsg + nLength;
        if (pMsg[0] == S2C_EXTEND_FRIEND)
            IsFriendExtensionWellFormed(pMsg);
        g_ProtocolProcess.ProcessNetMsg(pMsg);
        return true;
    }
    void OnSwitchGameServer(const unsigned char *pMsg, size_t nLeft) override {
        if (pMsg[0] != S2C_SWITCH_GAME_SERVER || nLeft <= 22 || nLeft != static_cast<size_t>(m_pEnd - pMsg))
            Fail("switch with too few bytes");
    }
    size_t m_nSum = 0;

private:
    const unsigned char *m_pBegin, *m_pEnd;
    const unsigned char *m_pNext = m_pBegin;
};

KDispatchRecorder s_Recorder;
KItemOperationFlags s_Flags;

} // namespace

extern "C" int LLVMFuzzerInitialize(int *, char ***) {
    g_InitProtocol();
    g_ProtocolProcess.SetDispatchRecorder(&s_Recorder);
    g_SetItemOperationGuard(&s_Flags);
    return 0;
}

extern "C" int LLVMFuzzerTestOneInput(const uint8_t *data, size_t size) {
    // Let some inputs find the item list locked, so the unlock path runs too.
    s_Flags.Reset();
    if (size && (data[0] & 1))
        s_Flags.LockOperation();
    CheckingSink sink(data, size);
    KWalkResult r = g_WalkNetPayload(data, size, sink, &sink);
    if (r.nConsumed != sink.m_nSum || r.nConsumed > size)
        Fail("consumed more than the input");
    return 0;
}
