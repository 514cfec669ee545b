/*
 * Hands out random one-time tickets and takes them back in exchange for the grant stored with
 * them. Issue and Redeem work on one list under the mutex, and both add m_ageMs to a steady clock,
 * so AgeAll can make tickets expire without waiting.
 */
#include "tools/devserver/tickets.h"

#include <openssl/rand.h>

#include <chrono>
#include <cstring>

namespace devserver {

namespace {
int64_t NowMs() {
    using namespace std::chrono;
    return duration_cast<milliseconds>(steady_clock::now().time_since_epoch()).count();
}
} // namespace

bool TicketStore::Issue(const TicketGrant &grant, uint8_t (&ticket)[16]) {
    if (RAND_bytes(ticket, sizeof(ticket)) != 1)
        return false;
    std::lock_guard<std::mutex> lock(m_mutex);
    const int64_t now = NowMs() + m_ageMs;
    // Spent and stale tickets go, so the list stays small.
    for (size_t i = 0; i < m_entries.size();) {
        // Erasing moves the next entry to i, so i advances only when the entry stays.
        if (now - m_entries[i].issuedMs > kLifetimeMs)
            m_entries.erase(m_entries.begin() + i);
        else
            ++i;
    }
    Entry e;
    std::memcpy(e.bytes, ticket, sizeof(e.bytes));
    e.grant = grant;
    e.issuedMs = now;
    m_entries.push_back(std::move(e));
    return true;
}

bool TicketStore::Redeem(const uint8_t *ticket, TicketGrant *pOut) {
    std::lock_guard<std::mutex> lock(m_mutex);
    const int64_t now = NowMs() + m_ageMs;
    for (size_t i = 0; i < m_entries.size(); ++i) {
        if (std::memcmp(m_entries[i].bytes, ticket, 16) != 0)
            continue;
        const bool fresh = now - m_entries[i].issuedMs <= kLifetimeMs;
        if (fresh && pOut)
            *pOut = m_entries[i].grant;
        // The entry goes whether it was fresh or not, so a second try with the same bytes finds
        // nothing.
        m_entries.erase(m_entries.begin() + i);
        return fresh;
    }
    return false;
}

void TicketStore::AgeAll(int ms) {
    std::lock_guard<std::mutex> lock(m_mutex);
    m_ageMs += ms;
}

} // namespace devserver
