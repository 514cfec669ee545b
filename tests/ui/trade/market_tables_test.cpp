/*
 * Checks the market panel's table functions by direct calls, without opening a window. Filter rows
 * go in as a KFilters and come out as search text, labels and captions, while prices, qualities,
 * seconds, clock values and record indices are passed as plain numbers. The tests share no state,
 * so their order does not matter.
 */
#include <gtest/gtest.h>

#include <string>

#include "base/code_page.h"
#include "ui/trade/market_tables.h"

namespace {

using namespace market;

KFilters Rows(int nClass, int nSeries, int nLevel, int nEnhance, int nAttrib) {
    KFilters f;
    f.nRow[FILTER_CLASS] = nClass;
    f.nRow[FILTER_SERIES] = nSeries;
    f.nRow[FILTER_LEVEL] = nLevel;
    f.nRow[FILTER_ENHANCE] = nEnhance;
    f.nRow[FILTER_ATTRIB] = nAttrib;
    return f;
}

// The text is seven numbers, each followed by a comma, then the name in TCVN. The class row
// supplies the first three; series, level, enhancement and attribute follow. The series number is
// the row less one: row 5 gives 4 and row 0 gives -1.
TEST(MarketTables, SearchTextsFromTheFilterRows) {
    struct {
        KFilters f;
        const char *pName;
        std::string text;
    } const cases[] = {
        {Rows(0, 0, 0, 0, 0), "", "-1,-1,-1,-1,0,0,0,"},
        {Rows(2, 0, 0, 0, 0), "", "0,0,0,-1,0,0,0,"},        // "Kiếm"
        {Rows(0, 5, 0, 0, 0), "", "-1,-1,-1,4,0,0,0,"},      // "Thổ"
        {Rows(0, 0, 0, 0, 25), "", "-1,-1,-1,-1,0,0,126,"},  // the second "STVL ngoại"
        {Rows(0, 0, 0, 0, 22), "", "-1,-1,-1,-1,0,0,121,"},
        {Rows(28, 0, 10, 15, 0), "Ngọc", "1,-1,-1,-1,10,15,0," + utf2tcvn("Ngọc", 1)},
        // Rows outside their tables count as "Toàn bộ".
        {Rows(32, -1, 11, 16, 40), "", "-1,-1,-1,-1,0,0,0,"},
    };
    for (const auto &c : cases) {
        char text[SEARCH_TEXT_SIZE];
        SearchText(c.f, c.pName, text);
        EXPECT_EQ(std::string(text), c.text) << c.text;
    }
    // A long name keeps 79 characters and the text its buffer.
    char text[SEARCH_TEXT_SIZE];
    SearchText(Rows(0, 0, 0, 0, 0), std::string(200, 'x'), text);
    EXPECT_EQ(std::string(text), "-1,-1,-1,-1,0,0,0," + std::string(79, 'x'));
    SearchText(Rows(31, 5, 10, 15, 39), std::string(200, 'x'), text);
    EXPECT_LT(std::string(text).size(), sizeof text);
}

TEST(MarketTables, LabelsAndFilterTexts) {
    EXPECT_STREQ(RowLabel(FILTER_CLASS, 28), "Dược phẩm");
    // Rows 22 and 25 share a label but search with the codes 121 and 126, so a label cannot
    // identify a row.
    EXPECT_STREQ(RowLabel(FILTER_ATTRIB, 22), RowLabel(FILTER_ATTRIB, 25));
    EXPECT_STREQ(RowLabel(FILTER_ENHANCE, 15), "+15");
    EXPECT_EQ(RowLabel(FILTER_LEVEL, 11), nullptr);
    EXPECT_EQ(RowLabel(FILTER_SERIES, -1), nullptr);
    EXPECT_EQ(FilterText(FILTER_CLASS, 0), "Loại: Toàn bộ");
    EXPECT_EQ(FilterText(FILTER_SERIES, 3), "Hệ: Thủy");
    EXPECT_EQ(FilterText(FILTER_LEVEL, 10), "Cấp: 10");
    EXPECT_EQ(FilterText(FILTER_ENHANCE, 1), "Cường: +1");
    EXPECT_EQ(FilterText(FILTER_ATTRIB, 39), "Thuộc tính: Cộng kĩ năng");
}

TEST(MarketTables, PricesColoursHoursAndPlaces) {
    struct {
        int nPrice;
        const char *pText;
    } const prices[] = {{9999, "Giá: 9999 lượng"},
                        {10000, "Giá: 1 vạn lượng"},
                        {123456, "Giá: 12 vạn 3456 lượng"},
                        {-50000, "Giá: 5 vạn Xu"},
                        {0, "Giá: 0 Xu"},
                        {-2147483647 - 1, "Giá: 214748 vạn 3648 Xu"}};
    // Amounts split at 10000, and a zero remainder is left out. The smallest int has no positive
    // counterpart in int, so its magnitude 2147483648 needs another type to give 214748 and 3648.
    for (const auto &p : prices)
        EXPECT_EQ(PriceText(p.nPrice), p.pText) << p.nPrice;
    EXPECT_EQ(ColorByQuality(1), eng::Color3B(100, 100, 255));
    EXPECT_EQ(ColorByQuality(5), eng::Color3B(255, 217, 78));
    EXPECT_EQ(ColorByQuality(1000), eng::Color3B(255, 255, 0));
    EXPECT_EQ(ColorByQuality(7), eng::Color3B(255, 255, 255));
    // A begun hour counts as a whole one, and an exact 3600 seconds already reads as 2.
    for (auto [nSeconds, nHours] : {std::pair{3600, 2}, {1, 1}, {0, 0}, {-5, 0}})
        EXPECT_EQ(ListingHours(nSeconds), nHours) << nSeconds;
    // The throttle across the clock's wrap.
    // The deadline starts at the clock of the panel's creation: the first request goes.
    EXPECT_TRUE(ThrottleAllows(0xFFFFFF00u, 0xFFFFFF00u));
    const uint32_t next = 0xFFFFFF00u + THROTTLE_MS;
    // The clock wraps 256 ms after the start, so 1200 ms later it reads 944 and 300 ms later it
    // reads 44.
    EXPECT_TRUE(ThrottleAllows(0xFFFFFF00u + 1200, next));
    EXPECT_FALSE(ThrottleAllows(0xFFFFFF00u + 300, next));
    // A missing column count places every record in one column.
    int c = -1, r = -1;
    // Places restart with each page of ten: 13 leaves 3, which is column 3 % 2 = 1 and row 3 / 2 =
    // 1.
    GridPlace(13, 2, &c, &r);
    EXPECT_EQ(c, 1);
    EXPECT_EQ(r, 1);
    GridPlace(4, 0, &c, &r);
    EXPECT_EQ(c, 0);
    EXPECT_EQ(r, 4);
}

} // namespace
