/*
 * Cuts a payload into messages by the protocol size table and hands them to the sink in order.
 * Each step checks the id and the length before the message is passed on, and the first failure
 * ends the walk with its reason.
 */
#include "net/payload_walk.h"

#include <cstdint>

#include "net/protocol_size.h"

namespace {
// A switch message needs its id and at least 22 bytes after it.
constexpr size_t kSwitchMinLeft = 23;
} // namespace

KWalkResult g_WalkNetPayload(const unsigned char *pData, size_t nLength, iNetMsgSink &sink,
                             iSwitchGameServerSink *pSwitch) {
    KWalkResult r{KWalkStop::End, 0, 0};
    if (!pData)
        return r;
    size_t nPos = 0;
    while (nPos < nLength) {
        const unsigned char *p = pData + nPos;
        const size_t nLeft = nLength - nPos;
        const uint8_t nId = p[0];
        // Tested before the range check, because this id (0x35, or 53) lies below the table's
        // first id, 65.
        if (nId == S2C_SWITCH_GAME_SERVER) {
            if (nLeft >= kSwitchMinLeft) {
                if (pSwitch)
                    pSwitch->OnSwitchGameServer(p, nLeft);
                r.eStop = KWalkStop::Switch;
            } else {
                r.eStop = KWalkStop::SwitchShort;
            }
            return r;
        }
        // The range comes first: outside it the size lookup answers -1, which reads as variable.
        if (nId < kS2CProtocolBegin || nId > kS2CProtocolEnd) {
            r.eStop = KWalkStop::IdOutOfRange;
            return r;
        }
        const int nSize = g_nProtocolSize[nId - kS2CProtocolBegin];
        size_t nMsg;
        if (nSize == 0) {
            r.eStop = KWalkStop::NotAMessage;
            return r;
        }
        if (nSize < 0) {
            if (nLeft < static_cast<size_t>(kVariableHeaderSize)) {
                r.eStop = KWalkStop::BadLength;
                return r;
            }
            // The little-endian length leaves out the id byte: bytes 10 and 0 give 11 in total. A
            // total of 2 or less could not hold the id and the length field.
            nMsg = static_cast<size_t>(p[1] | (p[2] << 8)) + 1;
            if (nMsg <= 2 || nMsg > nLeft) {
                r.eStop = KWalkStop::BadLength;
                return r;
            }
        } else {
            nMsg = static_cast<size_t>(nSize);
            if (nLeft < nMsg) {
                r.eStop = KWalkStop::CutShort;
                return r;
            }
        }
        // Counted before the call, so a message at which the sink stops is included in both
        // totals.
        ++r.nMessages;
        r.nConsumed += nMsg;
        nPos += nMsg;
        if (!sink.OnNetMsg(p, nMsg)) {
            r.eStop = KWalkStop::SinkStopped;
            return r;
        }
    }
    return r;
}
