// Money replies of any bytes: the first 40 (zero padded) reach the brain twice, once with a
// transfer pending and once with a query open. A reply is accepted exactly when every field
// holds, and a refused one changes no field.
#include <cstddef>
#include <cstdint>
#include <cstdlib>
#include <cstring>

#include "autoplay/player_ai_brain.h"
#include "support/npc_world.h"

namespace {

testsupport::NpcWorld *g_pWorld = nullptr;
KPlayerAIBrain *g_pBrain = nullptr;

enum { REF_A = 7, REF_B = 9, TOKEN = 55, AMOUNT = 1000, QUERY = 3 };

// Little-endian whatever the host's byte order: E8 03 00 00 gives 0xE8 + 0x300 = 1000, the AMOUNT.
// The casts keep a high top byte from being shifted into the sign bit of an int.
uint32_t U32(const uint8_t *p) {
    return p[0] | uint32_t(p[1]) << 8 | uint32_t(p[2]) << 16 | uint32_t(p[3]) << 24;
}

struct Fields {
    // Eight ints leave no padding, so the memcmp below compares just the values; a narrower member
    // would bring in padding bytes that may differ.
    int pending, done, replyStep, code, refA, refB, token, query;
    bool operator==(const Fields &o) const { return std::memcmp(this, &o, sizeof o) == 0; }
};
Fields Take(const KPlayerAIBrain &b) {
    return {b.m_bMoneyPending, b.m_bMoneyDone, b.m_nMoneyReplyStep, b.m_nMoneyReplyCode,
            b.m_nMoneyRefA,    b.m_nMoneyRefB, b.m_nMoneyToken,     b.m_nMoneyQueryId};
}

// The checks that both states share. The token, reference and amount rules differ between them and
// are added where want is worked out.
bool HeaderValid(const uint8_t *m) {
    return m[1] == 1 && m[2] <= 8 && m[3] <= 11 && m[4] <= 1 && !m[5] && !m[6] && !m[7] && U32(m + 28) <= 1000000000u &&
           U32(m + 32) <= 1000000000u && U32(m + 36) <= 1000000000u;
}

} // namespace

extern "C" int LLVMFuzzerInitialize(int *, char ***) {
    // Built once and kept for all inputs, so each run has to reset the brain before it sets up a
    // state.
    g_pWorld = new testsupport::NpcWorld;
    g_pWorld->AddPlayer(5 * 512 + 100, 7 * 1024 + 200);
    g_pBrain = new KPlayerAIBrain;
    g_pBrain->Register();
    g_pBrain->Init(CLIENT_PLAYER_INDEX);
    return 0;
}

extern "C" int LLVMFuzzerTestOneInput(const uint8_t *data, size_t size) {
    uint8_t m[KPlayerAIBrain::MONEY_REPLY_SIZE] = {};
    std::memcpy(m, data, size < sizeof m ? size : sizeof m);
    KPlayerAIBrain &b = *g_pBrain;
    // A transfer pending (bag to chest).
    b.ResetAutoTownTransactions();
    b.m_bMoneyPending = 1;
    b.m_nMoneyRefA = REF_A, b.m_nMoneyRefB = REF_B, b.m_nMoneyToken = b.m_nMoneyRequest = TOKEN;
    b.m_nMoneyAmount = AMOUNT, b.m_nMoneyDirection = 0;
    // Taken after the set-up, so a refusal is measured against the pending transfer and not
    // against the reset state.
    Fields before = Take(b);
    bool want = HeaderValid(m) && m[2] != 0 && U32(m + 16) == TOKEN && U32(m + 8) == REF_A && U32(m + 12) == REF_B &&
                m[4] == 0 && U32(m + 24) == AMOUNT;
    int got = b.NoteAutoMoneyReply(m, sizeof m);
    if (got != (want ? 1 : 0) || (!got && !(Take(b) == before)))
        abort();
    // Step 2 alone marks the transfer done; step 1 and steps 3 to 8 are accepted too and must
    // leave the mark at 0.
    if (got && (b.m_nMoneyReplyStep != m[2] || b.m_bMoneyDone != (m[2] == 2)))
        abort();
    // A query open, nothing pending.
    b.ResetAutoTownTransactions();
    b.m_nMoneyQueryId = QUERY;
    before = Take(b);
    want = HeaderValid(m) && m[2] == 0 && U32(m + 16) == QUERY && U32(m + 20) != 0 &&
           (U32(m + 8) != 0 || U32(m + 12) != 0) && U32(m + 24) == 0;
    got = b.NoteAutoMoneyReply(m, sizeof m);
    if (got != (want ? 1 : 0) || (!got && !(Take(b) == before)))
        abort();
    // An accepted answer closes the query and leaves the token of bytes 20 to 23 in the brain.
    if (got && (b.m_nMoneyQueryId != 0 || b.m_nMoneyToken != static_cast<int>(U32(m + 20))))
        abort();
    return 0;
}
