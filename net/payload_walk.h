#pragma once

#include <cstddef>

// Receives each whole message that the walk cut out of a payload. nLength is the table size of
// a fixed message or the uint16 at offset 1 + 1 of a variable one, and lies inside the payload.
class iNetMsgSink {
public:
    // False stops the walk after this message and drops the rest of the payload (the main
    // scene: the game connection went away, or the facade is gone).
    virtual bool OnNetMsg(const unsigned char *pMsg, size_t nLength) = 0;

protected:
    ~iNetMsgSink() = default;
};

// The game-server switch: a 0x35 message with more than 22 bytes left from it.
class iSwitchGameServerSink {
public:
    virtual void OnSwitchGameServer(const unsigned char *pMsg, size_t nLeft) = 0;

protected:
    ~iSwitchGameServerSink() = default;
};

enum class KWalkStop {
    End,          // every byte went to a message
    Switch,       // 0x35 handed to the switch; the rest dropped
    SwitchShort,  // 0x35 with 22 bytes or fewer left: dropped, no switch
    IdOutOfRange, // below 65 or above 253
    NotAMessage,  // size 0
    BadLength,    // variable: fewer than 3 bytes, L <= 2, or L beyond the end
    CutShort,     // fixed: fewer bytes left than the size
    SinkStopped,
};

struct KWalkResult {
    KWalkStop eStop;
    size_t nConsumed; // bytes of the messages handed to the sink
    size_t nMessages;
};

// Walks one frame's payload with the protocol size table. Whatever stops the walk drops the
// rest of the payload; dropped bytes are never re-read. pSwitch may be null (the switch is then
// dropped like the rest).
KWalkResult g_WalkNetPayload(const unsigned char *pData, size_t nLength, iNetMsgSink &sink,
                             iSwitchGameServerSink *pSwitch);
