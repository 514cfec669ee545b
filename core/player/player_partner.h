#pragma once

#include <cstddef>
#include <cstdint>

enum {
    PARTNER_INFO_SIZE = 53, // id, then the record
    PARTNER_RECORD_SIZE = 52,
};

// The player's partner record as the server sent it; the client keeps it and reads none of it.
class KPlayerPartner {
public:
    void Init(int nPlayerIndex) {
        m_nPlayerIndex = nPlayerIndex;
        Clear();
    }
    void Clear() {
        m_nWord = 0;
        for (auto &b : m_Record)
            b = 0;
    }
    void Release() { Clear(); }
    // The whole message 161; a shorter one changes nothing.
    void s2cPartnerInfo(const uint8_t *pMsg, size_t nSize) {
        if (!pMsg || nSize < PARTNER_INFO_SIZE)
            return;
        for (int i = 0; i < PARTNER_RECORD_SIZE; ++i)
            m_Record[i] = pMsg[1 + i];
    }

    int m_nPlayerIndex = 0;
    int m_nWord = 0;
    uint8_t m_Record[PARTNER_RECORD_SIZE] = {};
};
