/*
 * Splits server frames into single messages and builds the commands a client would send. Walk
 * gathers the messages of all frames in one CollectSink, and the search and read helpers work on
 * that list, taking the first byte of a message as its id, so they need messages that are not
 * empty. The builders write numbers low byte first; the chat builders leave bytes 0 to 2 to
 * ChatCmd, which must come last because it measures the finished body.
 */
#pragma once

// Reading what the game server queues: every frame walked with the client's payload walk,
// which must take it whole, and the messages handed out in order.

#include <gtest/gtest.h>

#include <cstdint>
#include <string>
#include <vector>

#include "net/payload_walk.h"
#include "net/protocol_size.h"
#include "support/net_messages.h"

namespace toolstest {

using testsupport::Bytes;

// Both callbacks append to the same list, so a switch message keeps its place among the others.
class CollectSink final : public iNetMsgSink, public iSwitchGameServerSink {
public:
    bool OnNetMsg(const unsigned char *p, size_t n) override {
        msgs.emplace_back(p, p + n);
        return true;
    }
    void OnSwitchGameServer(const unsigned char *p, size_t n) override {
        msgs.emplace_back(p, p + n);
        switched = true;
    }
    std::vector<Bytes> msgs;
    bool switched = false;
};

// The messages of the frames; a frame the walk does not take whole fails the test.
inline std::vector<Bytes> Walk(const std::vector<Bytes> &frames) {
    CollectSink sink;
    for (const Bytes &f : frames) {
        EXPECT_LE(f.size(), 65533u);
        // The sink gathers over all frames, so the count before this one is needed to compare its
        // own messages with nMessages.
        const size_t before = sink.msgs.size();
        const KWalkResult r = g_WalkNetPayload(f.data(), f.size(), sink, &sink);
        // The walk stops in front of a switch without counting it as consumed: a frame of 30 bytes
        // with 7 consumed leaves the 23 of the switch message.
        if (r.eStop == KWalkStop::Switch) {
            EXPECT_EQ(sink.msgs.back().size(), f.size() - r.nConsumed) << "the switch goes last in its frame";
            EXPECT_EQ(sink.msgs.back().size(), 23u);
            continue;
        }
        EXPECT_EQ(r.eStop, KWalkStop::End);
        EXPECT_EQ(r.nConsumed, f.size());
        EXPECT_EQ(sink.msgs.size() - before, r.nMessages);
    }
    return sink.msgs;
}

inline std::vector<int> Ids(const std::vector<Bytes> &msgs) {
    std::vector<int> ids;
    for (const Bytes &m : msgs)
        ids.push_back(m[0]);
    return ids;
}

inline int Count(const std::vector<Bytes> &msgs, int id) {
    int n = 0;
    for (const Bytes &m : msgs)
        n += m[0] == id;
    return n;
}

// Index of the first message of the id at or after from; -1 when none.
inline int IndexOf(const std::vector<Bytes> &msgs, int id, size_t from = 0) {
    for (size_t i = from; i < msgs.size(); ++i)
        if (msgs[i][0] == id)
            return int(i);
    return -1;
}

// Gives 0 when fewer than four bytes remain, so a short message fails a comparison instead of
// reading past its end. The bytes 10 27 00 00 in hex give 10000.
inline uint32_t U32At(const Bytes &m, size_t at) {
    return m.size() < at + 4
               ? 0
               : uint32_t(m[at]) | uint32_t(m[at + 1]) << 8 | uint32_t(m[at + 2]) << 16 | uint32_t(m[at + 3]) << 24;
}
inline int32_t I32At(const Bytes &m, size_t at) {
    return static_cast<int32_t>(U32At(m, at));
}

inline Bytes Le32(uint8_t id, uint32_t v) {
    return {id, uint8_t(v), uint8_t(v >> 8), uint8_t(v >> 16), uint8_t(v >> 24)};
}
inline void Append32(Bytes &b, uint32_t v) {
    for (int i = 0; i < 4; ++i)
        b.push_back(uint8_t(v >> (8 * i)));
}
inline Bytes Point(uint8_t id, int32_t x, int32_t y) {
    Bytes b{id};
    Append32(b, uint32_t(x));
    Append32(b, uint32_t(y));
    return b;
}
// 21 bytes: the id and five numbers, with npc at offset 17.
inline Bytes SkillCmd(int skill, int32_t ownX, int32_t ownY, uint32_t npc) {
    Bytes b{77};
    Append32(b, uint32_t(skill));
    Append32(b, uint32_t(ownX));
    Append32(b, uint32_t(ownY));
    Append32(b, 0xFFFFFFFFu);
    Append32(b, npc);
    return b;
}
inline Bytes PickUpCmd(uint32_t obj, uint8_t place, uint8_t x, uint8_t y) {
    Bytes b{91};
    Append32(b, obj);
    b.push_back(place);
    b.push_back(x);
    b.push_back(y);
    return b;
}
// C2S_EXTEND_CHAT with its length field.
inline Bytes ChatCmd(Bytes body) {
    // The length counts everything after the id, itself included: a body of 36 bytes gets 35. The
    // body needs at least three bytes.
    body[0] = 251;
    const size_t n = body.size() - 1;
    body[1] = uint8_t(n);
    body[2] = uint8_t(n >> 8);
    return body;
}
inline Bytes QueryChannelCmd(const std::string &name) {
    // The name has 32 bytes from offset 4 and is cut at 31, which keeps a closing zero.
    Bytes b(36, 0);
    b[3] = 2;
    for (size_t i = 0; i < name.size() && i < 31; ++i)
        b[4 + i] = uint8_t(name[i]);
    return ChatCmd(b);
}
// The length of the text is one byte at offset 14, so the text must stay within 255 bytes.
inline Bytes ChannelCmd(uint32_t channel, const std::string &text) {
    Bytes b(16, 0);
    b[3] = 8;
    for (int i = 4; i < 8; ++i)
        b[size_t(i)] = 0xFF;
    b[8] = 1;
    for (int i = 0; i < 4; ++i)
        b[9 + size_t(i)] = uint8_t(channel >> (8 * i));
    b[14] = uint8_t(text.size());
    b.insert(b.end(), text.begin(), text.end());
    return ChatCmd(b);
}
inline Bytes PrivateCmd(const std::string &to, const std::string &text) {
    Bytes b(41, 0);
    b[3] = 7;
    for (int i = 4; i < 8; ++i)
        b[size_t(i)] = 0xFF;
    for (size_t i = 0; i < to.size() && i < 31; ++i)
        b[8 + i] = uint8_t(to[i]);
    b[40] = uint8_t(text.size());
    b.insert(b.end(), text.begin(), text.end());
    return ChatCmd(b);
}

} // namespace toolstest
