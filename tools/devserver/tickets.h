#pragma once

// Game-login tickets: 16 random bytes, each good for one game login within 60 s of its issue.

#include <cstdint>
#include <mutex>
#include <string>
#include <vector>

namespace devserver {

struct TicketGrant {
    std::string account;
    std::string role; // UTF-8
};

class TicketStore {
public:
    static constexpr int kLifetimeMs = 60000;

    // False only when no random bytes could be had.
    bool Issue(const TicketGrant &grant, uint8_t (&ticket)[16]);
    // True once per ticket, within its lifetime; the ticket is spent either way.
    bool Redeem(const uint8_t *ticket, TicketGrant *pOut);
    // Tests: age every ticket by ms.
    void AgeAll(int ms);

private:
    struct Entry {
        uint8_t bytes[16];
        TicketGrant grant;
        int64_t issuedMs;
    };
    std::mutex m_mutex;
    std::vector<Entry> m_entries;
    int64_t m_ageMs = 0;
};

} // namespace devserver
