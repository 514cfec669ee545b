#pragma once

#include <cstddef>
#include <string>
#include <vector>

#include "core/world/rank_records.h"

class KIniFile;

static_assert(sizeof(KRankMessage) == 1032, "the cache stores the record byte for byte");

// The ladder results kept in "ladderdata_v2.ini" of the temporary user folder: one section per
// ladder ("%d" of its id) with "Count" and the records "1".."Count", each its 1032 bytes as 2064
// lower-case hex digits. User data that outlives a login: every read is bounded, the file keeps
// the MAX_LADDERS ladders stored last (the oldest result goes first) and a file longer than
// MAX_FILE_BYTES is not read. Main thread only.
class KLadderCache {
public:
    enum { RECORD_DIGITS = 2 * static_cast<int>(sizeof(KRankMessage)), MAX_RECORDS = 10, MAX_LADDERS = 64 };
    // Room for MAX_LADDERS full ladders with their keys and line ends.
    enum { MAX_FILE_BYTES = MAX_LADDERS * (MAX_RECORDS * (RECORD_DIGITS + 8) + 64) };
    static constexpr const char *kFileName = "ladderdata_v2.ini";

    // The temporary folder, one "\" and the file name.
    static std::string Path();
    // Two lower-case hex digits per byte, in memory order.
    static std::string Encode(const KRankMessage &r);
    // False (and a zeroed record) unless the text is exactly 2064 hex digits; the name is
    // terminated within its field.
    static bool Decode(const char *pText, size_t nLen, KRankMessage &r);

    // One result of a ladder: its section holds these m records and nothing else afterwards.
    static bool Store(int nLadderId, const KRankMessage *pRecords, int nCount);
    // The same in a loaded file (nothing saved); the ladder becomes the newest, and the oldest go
    // while more than MAX_LADDERS remain.
    static void Write(KIniFile &ini, int nLadderId, const KRankMessage *pRecords, int nCount);
    // The records of a ladder: false when the section is missing or its "Count" is outside 1..10.
    static bool Read(const KIniFile &ini, int nLadderId, std::vector<KRankMessage> &out);
    // Read of the file; false when it does not load or is longer than MAX_FILE_BYTES.
    static bool Load(int nLadderId, std::vector<KRankMessage> &out);
};

// One ladder of a server's ladder description.
struct KLadderDescEntry {
    int nId;          // the low 16 bits of the number written
    std::string name; // TCVN3, at most 127 bytes
    std::string unit; // at most 15 bytes
};
// "n #id&name&unit& ..." read within the text: at most n entries, fewer when the text ends; an
// empty result for no text or n below 1.
std::vector<KLadderDescEntry> g_ParseLadderDescription(const char *pText, size_t nLen);
