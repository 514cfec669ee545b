#pragma once

#include <string>
#include <vector>

namespace testsupport {

// The NPC shop tables under "<root>/settings/": "goods.txt" from goods lines (columns 2..11:
// class, genre, detail, particular, level, series, price, extra, life days, expiry) and
// "buysell.txt" from shop rows of 1-based goods numbers per slot (-1 an empty slot).
bool WriteShopTables(const std::string &root, const std::vector<std::vector<std::string>> &goods,
                     const std::vector<std::vector<int>> &shops);

} // namespace testsupport
