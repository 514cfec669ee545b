#pragma once

// The game server's reader of one connection's client frames, without a socket: the login by
// ticket, the checks every client message must pass, and the deadlines. What passes goes to
// the host (the server's world queue, or a test's world directly).

#include <cstddef>
#include <cstdint>
#include <set>
#include <string>

#include "tools/devserver/tickets.h"
#include "tools/mkworld/world_desc.h"

namespace devserver {

class EventLog;

class SessionHost {
public:
    // The ticket of a C2S_GAME_LOGIN: true when it logs the connection in (the host then
    // starts the entry); false closes the connection before any world message.
    virtual bool Login(int conn, const uint8_t *ticket) = 0;
    // One client message that passed the checks, exactly its own bytes.
    virtual void Deliver(int conn, const uint8_t *msg, size_t n) = 0;

protected:
    ~SessionHost() = default;
};

class GameSession {
public:
    static constexpr int kLoginWaitMs = 10000;
    static constexpr int kIdleMs = 30000;
    static constexpr int kMaxMessagesPerSecond = 200;

    GameSession(int conn, SessionHost &host, EventLog &events, int64_t startMs);

    // One client frame's payload (one client message). False: close the connection.
    bool OnPayload(const uint8_t *p, size_t n, int64_t nowMs);
    // False once the login wait or the idle time has run out.
    bool Alive(int64_t nowMs) const;
    bool LoggedIn() const { return m_loggedIn; }
    int Conn() const { return m_conn; }

private:
    int m_conn;
    SessionHost &m_host;
    EventLog &m_events;
    int64_t m_startMs;
    int64_t m_lastMs;
    int64_t m_windowMs;
    int m_windowCount = 0;
    bool m_loggedIn = false;
    std::set<uint8_t> m_unknownLogged;
};

} // namespace devserver
