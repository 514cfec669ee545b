/*
 * Drives a GameSession with raw client messages and checks what it accepts, what it logs and when
 * it ends. Tests feed byte vectors through Session::Feed, which passes them to OnPayload with a
 * time the test chooses, so no test waits on a real clock. FakeHost stands at the other end: it
 * decides the login and records what the session hands on, so a message that is accepted can be
 * told from one that is also delivered.
 */
#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "game_test_helpers.h"
#include "tools/devserver/event_log.h"
#include "tools/devserver/game_session.h"

using namespace toolstest;
using devserver::GameSession;

namespace {

// Logs in tickets starting 0xAA; keeps what it is handed.
class FakeHost final : public devserver::SessionHost {
public:
    bool Login(int, const uint8_t *ticket) override { return ticket[0] == 0xAA; }
    void Deliver(int, const uint8_t *msg, size_t n) override { delivered.emplace_back(msg, msg + n); }
    std::vector<Bytes> delivered;
};

// Builds a login of 65 bytes: the id, then the ticket. FakeHost judges the first ticket byte, so
// Login(0x11) is a well-formed login that the host refuses.
Bytes Login(uint8_t first = 0xAA) {
    Bytes b(65, 0);
    b[0] = 0x42;
    b[1] = first;
    return b;
}

// The members' order matters: s is built with host and events, so both are declared before it and
// destroyed after it.
struct Session {
    Session() : events(""), s(1, host, events, 0) {}
    bool Feed(const Bytes &b, int64_t ms = 0) { return s.OnPayload(b.data(), b.size(), ms); }
    FakeHost host;
    devserver::EventLog events;
    GameSession s;
};

TEST(GameSession, LoginComesFirstAndAloneWithAGoodTicket) {
    struct Case {
        const char *name;
        Bytes first;
        bool open;
    } cases[] = {
        {"good ticket", Login(), true},        {"refused ticket", Login(0x11), false},
        {"a ping first", Le32(107, 1), false}, {"a login of 64 bytes", Bytes(64, 0x42), false},
        {"an empty frame", Bytes{}, false},
    };
    for (const Case &c : cases) {
        SCOPED_TRACE(c.name);
        Session t;
        EXPECT_EQ(t.Feed(c.first), c.open);
        EXPECT_EQ(t.s.LoggedIn(), c.open);
        EXPECT_EQ(t.events.All(), c.open ? "game-login ok\n" : "game-login refused\n");
        EXPECT_TRUE(t.host.delivered.empty());
    }
}

TEST(GameSession, FixedIdsMustHaveTheirSize) {
    struct Case {
        Bytes msg;
        bool open, delivered;
    } cases[] = {
        {Bytes{67}, true, true},
        {Bytes{67, 0}, false, false},
        {Le32(107, 5), true, true},
        {Bytes{107, 1, 2, 3}, false, false},
        {Point(75, 1, 2), true, true},
        {Bytes(20, 77), false, false},
        {SkillCmd(1, 0, 0, 5), true, true},
        {PickUpCmd(1000, 3, 0, 0), true, true},
        {Bytes(9, 91), false, false},
        {Bytes{118}, true, true},
        {Bytes{119, 1, 0, 0, 0, 0}, true, true},
        {Bytes(14, 94), false, false},
        {Bytes{200, 1, 2}, true, false},  // unknown: ignored
        {Bytes{0x42, 1, 2}, true, false}, // a second login: unknown now
        {QueryChannelCmd("WORLD"), true, true},
        {Bytes{251, 40, 0, 2, 0}, true, false}, // the length field disagrees with the frame
        {Bytes{251, 2, 0}, true, false},
    };
    for (const Case &c : cases) {
        SCOPED_TRACE(int(c.msg[0]));
        SCOPED_TRACE(c.msg.size());
        Session t;
        ASSERT_TRUE(t.Feed(Login()));
        EXPECT_EQ(t.Feed(c.msg), c.open);
        EXPECT_EQ(t.host.delivered.size(), c.delivered ? 1u : 0u);
        if (c.delivered) {
            EXPECT_EQ(t.host.delivered[0], c.msg);
        }
    }
}

TEST(GameSession, FloodsAndSilenceClose) {
    Session t;
    EXPECT_TRUE(t.s.Alive(GameSession::kLoginWaitMs));
    EXPECT_FALSE(t.s.Alive(GameSession::kLoginWaitMs + 1)) << "no login within 10 s";
    ASSERT_TRUE(t.Feed(Login(), 100));
    for (int i = 0; i < GameSession::kMaxMessagesPerSecond; ++i)
        ASSERT_TRUE(t.Feed(Le32(107, uint32_t(i)), 200 + i)) << i;
    EXPECT_TRUE(t.Feed(Le32(107, 0), 1200)) << "a new second";
    // The message at 1200 already takes one place in the new second, so this loop starts at 1 and
    // brings the count exactly to the limit.
    for (int i = 1; i < GameSession::kMaxMessagesPerSecond; ++i)
        ASSERT_TRUE(t.Feed(Le32(107, uint32_t(i)), 1300));
    EXPECT_FALSE(t.Feed(Le32(107, 0), 1400)) << "the 201st within a second";
    Session idle;
    ASSERT_TRUE(idle.Feed(Login(), 0));
    // Silence is counted from the last message, not from the login: after this one at 5000 the
    // session lives through 5000 + kIdleMs and ends one millisecond later.
    ASSERT_TRUE(idle.Feed(Bytes{67}, 5000));
    EXPECT_TRUE(idle.s.Alive(5000 + GameSession::kIdleMs));
    EXPECT_FALSE(idle.s.Alive(5001 + GameSession::kIdleMs));
}

} // namespace
