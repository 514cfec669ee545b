/*
 * Checks the frames of one connection and passes the acceptable ones to the host. The first
 * payload must be the login; after that OnPayload renews the idle time, counts the message against
 * the rate limit and tests its length before Deliver. Alive reads the times OnPayload leaves
 * behind, and a false from either means the connection should end.
 */
#include "tools/devserver/game_session.h"

#include <cstdio>

#include "tools/devserver/client_ids.h"
#include "tools/devserver/event_log.h"

namespace devserver {

GameSession::GameSession(int conn, SessionHost &host, EventLog &events, int64_t startMs)
    : m_conn(conn), m_host(host), m_events(events), m_startMs(startMs), m_lastMs(startMs), m_windowMs(startMs) {}

bool GameSession::Alive(int64_t nowMs) const {
    if (!m_loggedIn)
        return nowMs - m_startMs <= kLoginWaitMs;
    return nowMs - m_lastMs <= kIdleMs;
}

bool GameSession::OnPayload(const uint8_t *p, size_t n, int64_t nowMs) {
    if (!m_loggedIn) {
        // Nothing but the login counts before it, and a bad ticket ends the connection.
        if (n != kGameLoginSize || p[0] != C2S_GAME_LOGIN || !m_host.Login(m_conn, p + 1)) {
            m_events.Add("game-login refused");
            return false;
        }
        m_events.Add("game-login ok");
        m_loggedIn = true;
        m_lastMs = m_windowMs = nowMs;
        return true;
    }
    m_lastMs = nowMs;
    // The window restarts with the first message at least 1000 ms after its start; message 201
    // within one window ends the connection.
    if (nowMs - m_windowMs >= 1000) {
        m_windowMs = nowMs;
        m_windowCount = 0;
    }
    if (++m_windowCount > kMaxMessagesPerSecond)
        return false;
    if (n == 0)
        return true;
    const uint8_t id = p[0];
    if (const size_t want = FixedClientSize(id)) {
        if (n != want)
            return false;
        m_host.Deliver(m_conn, p, n);
        return true;
    }
    // With n at 6 the length word must be 5; a mismatch drops the message but keeps the
    // connection.
    if (id == C2S_EXTEND_CHAT || id == C2S_NEW_TONG || id == C2S_EXTEND_FRIEND) {
        // The length field counts the message from byte 1; a message that disagrees with its
        // frame is not read.
        if (n < 4 || size_t(p[1] | p[2] << 8) + 1 != n)
            return true;
        m_host.Deliver(m_conn, p, n);
        return true;
    }
    if (m_unknownLogged.insert(id).second)
        std::fprintf(stderr, "devserver: game connection %d: message id %u ignored\n", m_conn, unsigned(id));
    return true;
}

} // namespace devserver
