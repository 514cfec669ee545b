// Any server parameters through the pool over a fixed table set: no finding, the parameter
// text stays terminated inside its buffer, and the pool is empty again after each item.
#include <fuzzer/FuzzedDataProvider.h>

#include <cstdlib>
#include <cstring>

#include "core/player/item.h"
#include "core/player/item_generator.h"
#include "core/player/item_set.h"
#include "platform/engine/file_utils.h"
#include "platform/engine/message_box.h"
#include "support/data_root.h"
#include "support/files.h"
#include "support/item_table_writer.h"

namespace {

// Puts one item per input through its whole life: added from eight drawn numbers and an optional
// block, inspected, described, priced and removed. Start writes tables with extreme and blank
// cells and loads them once, and it must finish before the first Add. As every input removes its
// item, each one begins with an empty pool.
void Start() {
    static bool s_bDone = false;
    if (s_bDone)
        return;
    s_bDone = true;
    static testsupport::TempDir *dir = new testsupport::TempDir();
    testsupport::UseDataRoot(dir->path());
    testsupport::ItemTableWriter w(dir->path());
    w.Records("MeleeWeapon.txt", 30).Records("Horse.txt", 12).Records("Mask.txt", 4);
    // Overrides one generated row so that the loader meets the smallest and largest int as well as
    // empty cells.
    w.Row("MeleeWeapon.txt", 26,
          {{13, "28"},
           {14, "10"},
           {15, "5"},
           {16, "31"},
           {17, "-2147483648"},
           {18, "2147483647"},
           {19, ""},
           {20, ""},
           {21, ""}});
    w.Records("GoldEquip.txt", 3).Row("GoldEquip.txt", 1, {{46, "1"}, {47, "-5"}, {56, "2147483647"}, {57, "3"}});
    w.Records("potion.txt", 2).Records("General.txt", 3).Row("General.txt", 2, {{2, "6"}, {3, "1"}});
    w.GoldMagicLine(2, {{5, "85"}, {6, "1"}}).GoldMagicLine(4, {{5, "126"}, {10, "9"}});
    if (!w.Write())
        std::abort();
    Item = new KItem[MAX_ITEM]();
    ItemSet.Init();
    if (!ItemGen.Init())
        std::abort();
    eng::clearMessageBoxes();
}

} // namespace

extern "C" int LLVMFuzzerTestOneInput(const uint8_t *data, size_t size) {
    Start();
    FuzzedDataProvider in(data, size);
    int v[8];
    // Half the inputs are folded afterwards into -2 to 29. The cast to unsigned keeps the
    // remainder from being negative: -1 becomes 4294967295, then 31, then 29.
    for (int &x : v)
        x = in.ConsumeIntegral<int>();
    // Mostly small values, so that the tables are hit as well as refused.
    if (in.ConsumeBool())
        for (int &x : v)
            x = static_cast<int>(static_cast<unsigned>(x) % 32u) - 2;
    int block[16];
    const bool bBlock = in.ConsumeBool();
    // Filled even when no block is passed, so that this choice does not shift the later draws.
    for (int &x : block)
        x = in.ConsumeIntegral<int>();
    const size_t nText = in.ConsumeIntegralInRange<size_t>(0, 600);

    // The pool is empty here, so Add has to return a usable slot whatever the parameters are,
    // including those that match no table row.
    const int i = ItemSet.Add(v[0], v[1], v[2], v[3], v[4], v[5], v[6], bBlock ? block : nullptr, 0, v[7]);
    if (i <= 0 || i >= MAX_ITEM)
        std::abort();
    const KItem &item = Item[i];
    // memchr stops at the end of each array, where strlen would run on past a missing terminator.
    if (!std::memchr(item.m_szName, 0, sizeof(item.m_szName)) ||
        !std::memchr(item.m_szIntro, 0, sizeof(item.m_szIntro)) ||
        !std::memchr(item.m_szImageName, 0, sizeof(item.m_szImageName)) ||
        !std::memchr(item.m_szScript, 0, sizeof(item.m_szScript)))
        std::abort();
    // The extra last byte is a guard that must still be 'x' afterwards. With nText 0 the buffer is
    // nothing but the guard, and no terminator is asked for.
    char *text = new char[nText + 1];
    std::memset(text, 'x', nText + 1);
    if (nText)
        text[0] = 0;
    item.GetPropString(text, nText);
    if (text[nText] != 'x' || (nText && !std::memchr(text, 0, nText)))
        std::abort();
    delete[] text;
    item.GetRepairPrice();
    item.GetSellPrice(v[0]);
    item.GetQuality();
    ItemSet.Remove(i);
    if (ItemSet.GetUsedCount() != 0)
        std::abort();
    return 0;
}
