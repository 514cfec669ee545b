/*
 * Holds the auction market's filter tables and turns row numbers into labels and into the
 * comma-separated search text; it also formats prices and picks name colours. RowCount bounds the
 * lookups: RowLabel rejects a row outside its table, while SearchText goes through Row, which
 * replaces such a row with row 0. The tables are constant and no state is kept, so results depend
 * on the arguments alone.
 */
#include "ui/trade/market_tables.h"

#include <cstdlib>
#include <cstring>

#include "base/code_page.h"
#include "base/sprintf.h"

namespace market {

// Row 0 must stay the unrestricted row, because Row falls back to it. A -1 in nParticular covers a
// whole group: row 1 (0, 0, -1) spans rows 2 to 8, which differ only in that number.
const KClassRow kClassRows[CLASS_ROWS] = {
    {"Toàn bộ", -1, -1, -1},  {"Cận chiến", 0, 0, -1}, {"Kiếm", 0, 0, 0},       {"Đao", 0, 0, 1},
    {"Côn", 0, 0, 2},         {"Thương", 0, 0, 3},     {"Chùy", 0, 0, 4},       {"Song Đao", 0, 0, 5},
    {"Hộ thủ", 0, 0, 6},      {"Phi tiêu", 0, 1, 0},   {"Phi Đao", 0, 1, 1},    {"Tụ tiễn", 0, 1, 2},
    {"Y phục", 0, 2, -1},     {"Đỉnh mão", 0, 7, -1},  {"Hộ uyển", 0, 8, -1},   {"Giày", 0, 5, -1},
    {"Yêu đới", 0, 6, -1},    {"Hạng liên", 0, 4, -1}, {"Ngọc bội", 0, 9, -1},  {"Nhẫn", 0, 3, -1},
    {"Ngựa", 0, 10, -1},      {"Mặt nạ", 0, 11, -1},   {"Phi phong", 0, 12, -1}, {"Quan ấn", 0, 13, -1},
    {"Trang sức", 0, 14, -1}, {"Mão quan", 0, 15, -1}, {"Phúc quan", 0, 16, -1}, {"Mật tịch", 0, 17, -1},
    {"Dược phẩm", 1, -1, -1}, {"Nhiệm vụ", 4, -1, -1}, {"Phù chú", 5, -1, -1},   {"Đạo cụ", 6, -1, -1},
};

// The id, not the row number, is sent, and the ids follow no order, so a label and its id must
// move together.
const KAttribRow kAttribRows[ATTRIB_ROWS] = {
    {"Toàn bộ", 0},           {"Sinh lực", 85},        {"Nội lực", 89},         {"Thể lực", 93},
    {"Phục hồi SL", 88},      {"Phục hồi NL", 92},     {"Phục hồi TL", 96},     {"Hút sinh lực", 136},
    {"Hút nội lực", 137},     {"Sức mạnh", 97},        {"Thân pháp", 98},       {"Sinh khí", 99},
    {"Nội công", 100},        {"Phòng thủ", 104},      {"Kháng độc", 101},      {"Kháng băng", 105},
    {"Kháng hỏa", 102},       {"Kháng lôi", 103},      {"Kháng tất cả", 114},   {"Tốc độ chạy", 111},
    {"Tốc độ đánh", 115},     {"Phản đòn cận", 117},   {"STVL ngoại", 121},     {"Băng sát ngoại", 123},
    {"Độc sát ngoại", 125},   {"STVL ngoại", 126},     {"Chuyển hóa", 134},     {"May mắn", 135},
    {"Bỏ qua né tránh", 58},  {"Độ chính xác", 56},    {"STVL nội", 168},       {"Băng sát nội", 169},
    {"Hỏa sát nội", 170},     {"Lôi sát nội", 171},    {"Độc sát nội", 172},    {"Giảm chậm", 106},
    {"Giảm trúng độc", 108},  {"Giảm choáng", 110},    {"Giảm thương", 113},    {"Cộng kĩ năng", 139},
};

namespace {

const char *const kSeries[SERIES_ROWS] = {"Toàn bộ", "Kim", "Mộc", "Thủy", "Hỏa", "Thổ"};
const char *const kLevels[LEVEL_ROWS] = {"Toàn bộ", "1", "2", "3", "4", "5", "6", "7", "8", "9", "10"};
const char *const kEnhance[ENHANCE_ROWS] = {"Toàn bộ", "+1", "+2",  "+3",  "+4",  "+5",  "+6",  "+7",
                                            "+8",      "+9", "+10", "+11", "+12", "+13", "+14", "+15"};
// Indexed by MARKET_FILTER, so the order must match that enum.
const char *const kFormats[FILTER_COUNT] = {"Loại: ", "Hệ: ", "Cấp: ", "Cường: ", "Thuộc tính: "};

int Row(const KFilters &f, int nFilter) {
    const int n = f.nRow[nFilter];
    return n >= 0 && n < RowCount(nFilter) ? n : 0;
}

} // namespace

int RowCount(int nFilter) {
    switch (nFilter) {
    case FILTER_CLASS:
        return CLASS_ROWS;
    case FILTER_SERIES:
        return SERIES_ROWS;
    case FILTER_LEVEL:
        return LEVEL_ROWS;
    case FILTER_ENHANCE:
        return ENHANCE_ROWS;
    case FILTER_ATTRIB:
        return ATTRIB_ROWS;
    default:
        return 0;
    }
}

const char *RowLabel(int nFilter, int nRow) {
    // An unknown filter has a row count of 0 and is rejected here too, so only FILTER_ATTRIB
    // reaches the default case below. A new filter needs a case in both switches.
    if (nRow < 0 || nRow >= RowCount(nFilter))
        return nullptr;
    switch (nFilter) {
    case FILTER_CLASS:
        return kClassRows[nRow].pLabel;
    case FILTER_SERIES:
        return kSeries[nRow];
    case FILTER_LEVEL:
        return kLevels[nRow];
    case FILTER_ENHANCE:
        return kEnhance[nRow];
    default:
        return kAttribRows[nRow].pLabel;
    }
}

std::string FilterText(int nFilter, int nRow) {
    const char *pLabel = RowLabel(nFilter, nRow);
    // A label that is not null also proves nFilter valid, so kFormats needs no check of its own.
    if (!pLabel)
        return "";
    return std::string(kFormats[nFilter]) + pLabel;
}

void SearchText(const KFilters &filters, const std::string &typedName, char (&out)[SEARCH_TEXT_SIZE]) {
    const KClassRow &c = kClassRows[Row(filters, FILTER_CLASS)];
    // At most 79 typed characters; TCVN3 has one byte for each.
    std::string name = utf2tcvn(typedName, 1);
    if (name.size() > NAME_TEXT_MAX)
        name.resize(NAME_TEXT_MAX);
    // Only the series is shifted by one, so its row 0 is sent as -1, while level and enhancement
    // send 0 there. Class row 3, series row 2, level row 5, enhancement row 0, attribute row 1 and
    // the name abc give "0,0,1,1,5,0,85,abc". The name comes last, so a comma typed in it cannot
    // shift the numbers.
    t_snprintf(out, sizeof out, "%d,%d,%d,%d,%d,%d,%d,%s", c.nGenre, c.nDetail, c.nParticular,
               Row(filters, FILTER_SERIES) - 1, Row(filters, FILTER_LEVEL), Row(filters, FILTER_ENHANCE),
               kAttribRows[Row(filters, FILTER_ATTRIB)].nMagicId, name.c_str());
}

std::string PriceText(int nPrice) {
    // Widened before taking the absolute value, since the lowest int has no positive counterpart
    // in 32 bits.
    const int64_t a = std::llabs(static_cast<int64_t>(nPrice));
    std::string s = "Giá: ";
    if (a <= 9999)
        s += std::to_string(a);
    else if (a % 10000 == 0)
        s += std::to_string(a / 10000) + " vạn";
    else
        s += std::to_string(a / 10000) + " vạn " + std::to_string(a % 10000);
    // The sign only chooses the unit: 25000 reads "Giá: 2 vạn 5000 lượng" and -30000 reads "Giá: 3
    // vạn Xu".
    s += nPrice > 0 ? " lượng" : " Xu";
    return s;
}

eng::Color3B ColorByQuality(int nQuality) {
    switch (nQuality) {
    case 1:
        return eng::Color3B(100, 100, 255);
    case 2:
        return eng::Color3B(255, 0, 66);
    case 3:
        return eng::Color3B(204, 51, 255);
    case 4:
    case 5:
        return eng::Color3B(255, 217, 78);
    case 1000:
        return eng::Color3B(255, 255, 0);
    default:
        return eng::Color3B(255, 255, 255);
    }
}

} // namespace market
