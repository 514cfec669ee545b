#pragma once

#include <cstdint>
#include <string>

#include "platform/engine/geometry.h"

// The auction market's filter tables and the texts and numbers its panel derives from them and
// from the server's records. Labels are the system's texts (UTF-8 here, TCVN3 where they are sent);
// the panel stores row numbers and sends the rows' values.
namespace market {

enum {
    CLASS_ROWS = 32,
    SERIES_ROWS = 6,
    LEVEL_ROWS = 11,
    ENHANCE_ROWS = 16,
    ATTRIB_ROWS = 40,
    SEARCH_TEXT_SIZE = 128,
    NAME_TEXT_MAX = 79,
    THROTTLE_MS = 1000,
    LISTING_TIME_TASK = 424,
    PAGE_RECORDS = 10,
};

enum MARKET_FILTER { FILTER_CLASS, FILTER_SERIES, FILTER_LEVEL, FILTER_ENHANCE, FILTER_ATTRIB, FILTER_COUNT };

struct KClassRow {
    const char *pLabel;
    int nGenre, nDetail, nParticular; // -1: any
};
struct KAttribRow {
    const char *pLabel;
    int nMagicId;
};

extern const KClassRow kClassRows[CLASS_ROWS];
extern const KAttribRow kAttribRows[ATTRIB_ROWS];
// A filter's row count and a row's label (UTF-8); null outside the table.
int RowCount(int nFilter);
const char *RowLabel(int nFilter, int nRow);
// The filter text of the panel: "Loại: %s", "Hệ: %s", ... with the row's label (UTF-8).
std::string FilterText(int nFilter, int nRow);

struct KFilters {
    int nRow[FILTER_COUNT] = {};
};
// "%d,%d,%d,%d,%d,%d,%d,%s": the class row's genre, detail and particular, series row - 1, level
// row, enhancement row, attribute id and the typed name in TCVN3; never past out's 128 bytes.
// Rows outside their tables count as row 0.
void SearchText(const KFilters &filters, const std::string &typedName, char (&out)[SEARCH_TEXT_SIZE]);

// "Giá: ..." with " lượng" above 0 and " Xu" at 0 or below (UTF-8).
std::string PriceText(int nPrice);
// The item name's colour by the item's quality.
eng::Color3B ColorByQuality(int nQuality);
// A throttled request is allowed once the clock reached the deadline, across the clock's wrap.
inline bool ThrottleAllows(uint32_t uNow, uint32_t uNextAllowed) {
    return static_cast<int32_t>(uNow - uNextAllowed) >= 0;
}
// Hours shown for the own listing: 0 for none left, else started hours.
inline int ListingHours(int nSeconds) { return nSeconds <= 0 ? 0 : nSeconds / 3600 + 1; }
// Column and row of record i on a grid of nColumns (below 1 counts as 1).
inline void GridPlace(int i, int nColumns, int *pColumn, int *pRow) {
    const int cols = nColumns < 1 ? 1 : nColumns;
    const int cell = i % PAGE_RECORDS;
    *pColumn = cell % cols;
    *pRow = cell / cols;
}

} // namespace market
