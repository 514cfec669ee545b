#pragma once

#include <cstdint>

// The ladder records the ladder messages hand to the ranking panel; valid only during the
// notification.
#pragma pack(push, 1)
struct KRankIndex {
    uint8_t bValueAppened; // both 1 from the ladder list
    uint8_t bSortFlag;
    uint16_t usIndexId; // the ladder id's low 16 bits
};
#pragma pack(pop)
static_assert(sizeof(KRankIndex) == 4, "two bytes, then the ladder id");

enum { RANK_MESSAGE_TEXT = 1024 };

struct KRankMessage {
    char szMsg[RANK_MESSAGE_TEXT]; // the entry text (TCVN3), terminated
    uint16_t usMsgLen;
    uint16_t cSortFlag; // the kind
    int nValueAppend;
};
