/*
 * Turns the two ladder messages into records for the interface: a list of ladder ids, and one
 * ladder's ten entries. Both handlers fill static arrays and pass a pointer to them through
 * CoreDataChanged, so the contents last only until the next message of the same kind. The result
 * handler also looks up the client player's own place when the ladder is number 1.
 */
#include <cstring>

#include "base/str_base.h"
#include "core/npc/npc.h"
#include "core/player/player.h"
#include "core/world/client_callback.h"
#include "core/world/rank_records.h"
#include "net/protocol_process.h"

namespace {

enum { LADDER_ENTRIES = 10, LADDER_TEXT = 64 };

#pragma pack(push, 1)
struct KLadderEntry {
    char szText[LADDER_TEXT]; // terminated within the field, or not at all
    uint8_t byKind1;
    uint8_t byUnused[4];
    int32_t nValue;
    uint8_t byKind2;
};
struct S2C_LADDER_RESULT_MSG {
    uint8_t ProtocolType;
    int32_t nLadderId;
    KLadderEntry Entry[LADDER_ENTRIES];
};
#pragma pack(pop)
static_assert(sizeof(KLadderEntry) == 74, "the server's ladder entry");
static_assert(sizeof(S2C_LADDER_RESULT_MSG) == 745, "S2C_LADDER_RESULT");

constexpr int kLadderListHeader = 7; // id, length, n
// The length field leaves out the type byte, so the 7-byte header counts as 6: two for the length,
// four for n.
constexpr int kLadderListMinLength = 6;

// Ladders whose first kind byte counts when it is 13 or less.
bool UsesFirstKind(int nLadder) {
    return (nLadder >= 1 && nLadder <= 6) || (nLadder >= 10 && nLadder <= 13) || nLadder == 15 || nLadder == 16 ||
           (nLadder >= 25 && nLadder <= 54);
}

} // namespace

void KProtocolProcess::LadderList(const unsigned char *pMsg) {
    if (!pMsg)
        return;
    const int nLen = pMsg[1] | (pMsg[2] << 8);
    if (nLen < kLadderListMinLength)
        return;
    int32_t n;
    std::memcpy(&n, pMsg + 3, sizeof(n));
    // Only the ids the message holds count, whatever n says.
    const int nRoom = (nLen - kLadderListMinLength) / 4;
    // A length of 18 has room for (18 - 6) / 4 = 3 ids, so an n of 10 becomes 3. A negative n
    // passes here and is caught by the next check.
    if (n > nRoom)
        n = nRoom;
    if (n <= 0)
        return;
    // Message handlers run on the main thread only: one buffer for the largest list a message can hold.
    static KRankIndex s_Index[(0xFFFF - kLadderListMinLength) / 4];
    KRankIndex *pIndex = s_Index;
    for (int i = 0; i < n; ++i) {
        int32_t nId;
        std::memcpy(&nId, pMsg + kLadderListHeader + 4 * i, sizeof(nId));
        pIndex[i].bValueAppened = 1;
        pIndex[i].bSortFlag = 1;
        // Keeps only the low 16 bits of the id.
        pIndex[i].usIndexId = static_cast<uint16_t>(nId);
    }
    CoreDataChanged(CORE_NOTIFY_LADDER_INDEX, static_cast<uintptr_t>(n), reinterpret_cast<intptr_t>(pIndex));
}

void KProtocolProcess::LadderResult(const unsigned char *pMsg) {
    if (!pMsg)
        return;
    S2C_LADDER_RESULT_MSG m;
    std::memcpy(&m, pMsg, sizeof(m));
    static KRankMessage s_Rank[LADDER_ENTRIES]; // main thread only, as every handler
    KRankMessage *pRank = s_Rank;
    const bool bFirstKind = UsesFirstKind(m.nLadderId);
    for (int k = 0; k < LADDER_ENTRIES; ++k) {
        const KLadderEntry &e = m.Entry[k];
        KRankMessage &r = pRank[k];
        std::memset(&r, 0, sizeof(r));
        // The search stops at the field's end, so an unterminated text counts as 64 characters
        // instead of running into the next fields.
        const void *pNul = std::memchr(e.szText, 0, LADDER_TEXT);
        const size_t nText =
            pNul ? static_cast<size_t>(static_cast<const char *>(pNul) - e.szText) : static_cast<size_t>(LADDER_TEXT);
        std::memcpy(r.szMsg, e.szText, nText);
        r.usMsgLen = static_cast<uint16_t>(nText);
        r.nValueAppend = e.nValue;
        // In ladder 5 a first kind of 13 is used, while 14 falls back to the second. Ladder 7
        // takes the second in either case.
        r.cSortFlag = (bFirstKind && e.byKind1 <= 13) ? e.byKind1 : e.byKind2;
    }
    if (m.nLadderId == 1 && Player && Npc) {
        const int nIndex = Player[CLIENT_PLAYER_INDEX].m_nIndex;
        if (nIndex >= 1 && nIndex < MAX_NPC && Npc[nIndex].m_Name[0]) {
            KNpc &me = Npc[nIndex];
            // One byte longer than the name, so that strcmp finds a terminator even if the name
            // fills its array.
            char szName[sizeof(me.m_Name) + 1] = {};
            std::memcpy(szName, me.m_Name, sizeof(me.m_Name));
            // Cleared first, so 0 means not among the ten; a match stores the place counted from
            // 1.
            me.m_LadderOneRank = 0;
            for (int k = 0; k < LADDER_ENTRIES; ++k) {
                if (pRank[k].szMsg[0] && std::strcmp(pRank[k].szMsg, szName) == 0) {
                    me.m_LadderOneRank = k + 1;
                    break;
                }
            }
        }
    }
    // Packs two numbers into one argument, the ladder id above the low 16 bits and the entry count
    // within them: ladder 3 gives 3 * 65536 + 10 = 196618.
    CoreDataChanged(CORE_NOTIFY_LADDER_RESULT, static_cast<uintptr_t>(m.nLadderId) * 65536u + LADDER_ENTRIES,
                    reinterpret_cast<intptr_t>(pRank));
}
