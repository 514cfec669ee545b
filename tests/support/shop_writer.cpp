/*
 * Writes the goods and shop tables as tab text under the root's settings folder. The shop table is
 * written only if the goods table succeeded.
 */
#include "support/shop_writer.h"

#include "support/files.h"
#include "support/tab_writer.h"

namespace testsupport {

bool WriteGoodsTable(const std::string &root, const std::vector<std::vector<std::string>> &lines) {
    std::vector<std::vector<std::string>> g = {
        {"name", "class", "genre", "detail", "particular", "level", "series", "price", "extra", "life", "expire"}};
    for (const auto &line : lines) {
        // The first cell is a fixed "g", so the caller's cells start in the second column, under
        // "class".
        g.push_back({"g"});
        g.back().insert(g.back().end(), line.begin(), line.end());
    }
    return WriteFile(root + "/settings/goods.txt", TabText(g));
}

bool WriteShopTables(const std::string &root, const std::vector<std::vector<std::string>> &goods,
                     const std::vector<std::vector<int>> &shops) {
    // The widest shop sets the slot count, which is at least 1, and shorter rows are filled up
    // with -1: shops {3} and {5, 6} become 3, -1 and 5, 6.
    size_t nSlots = 1;
    for (const auto &row : shops)
        nSlots = row.size() > nSlots ? row.size() : nSlots;
    std::vector<std::vector<std::string>> s(1, std::vector<std::string>{"shop"});
    for (size_t k = 0; k < nSlots; ++k)
        s[0].push_back("s" + std::to_string(k + 1));
    for (size_t j = 0; j < shops.size(); ++j) {
        s.push_back({"shop" + std::to_string(j)});
        for (size_t k = 0; k < nSlots; ++k)
            s.back().push_back(std::to_string(k < shops[j].size() ? shops[j][k] : -1));
    }
    return WriteGoodsTable(root, goods) && WriteFile(root + "/settings/buysell.txt", TabText(s));
}

} // namespace testsupport
