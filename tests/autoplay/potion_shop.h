#pragma once

// Shop 0 of the client's shop tables with goods 1..nColumn + 1 in its row, column nColumn being
// a stack of small life potions (genre 1, detail nColumn) at 10 a piece; loaded into BuySell.

#include <string>
#include <vector>

#include "core/player/buy_sell.h"
#include "core/player/item.h"
#include "support/shop_writer.h"

inline bool LoadPotionShop(const std::string &root, int nColumn) {
    std::vector<std::vector<std::string>> goods(nColumn + 1, std::vector<std::string>{"0", "1", "0"});
    std::vector<int> row;
    for (int k = 0; k <= nColumn; ++k)
        row.push_back(k + 1);
    if (!testsupport::WriteShopTables(root, goods, {row}) || !BuySell.Init() || !BuySell.GetItem(nColumn))
        return false;
    KItem &g = *BuySell.GetItem(nColumn);
    g.m_btClass = 0, g.m_wGenre = 1, g.m_nDetailType = nColumn, g.m_nParticularType = 0;
    g.m_btLevel = 1, g.m_btWidth = g.m_btHeight = 1, g.m_nMaxStack = 100, g.m_nShopPrice = 10, g.m_nPrice = 0;
    return true;
}
