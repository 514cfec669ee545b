#pragma once

#include <string>
#include <vector>

namespace testsupport {

// "<root>/settings/goods.txt" from goods lines (columns 2..11: class, genre, detail, particular,
// level, series, price, extra, life days, expiry), under its header row.
bool WriteGoodsTable(const std::string &root, const std::vector<std::vector<std::string>> &lines);
// The NPC shop tables: the goods lines, and "buysell.txt" with one row per shop of 1-based goods
// numbers per slot (-1 an empty slot).
bool WriteShopTables(const std::string &root, const std::vector<std::vector<std::string>> &goods,
                     const std::vector<std::vector<int>> &shops);

} // namespace testsupport
