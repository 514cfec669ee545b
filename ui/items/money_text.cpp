/*
 * Formats money amounts as TCVN3 text, with values above 10000 split into ten-thousands and a
 * remainder, and hands out the unit strings.
 */
#include "ui/items/money_text.h"

#include "base/code_page.h"
#include "base/sprintf.h"

namespace {
constexpr auto kTenThousand = g_MakeTcvn("vạn");
constexpr auto kSilver = g_MakeTcvn("lượng");
constexpr auto kCoin = g_MakeTcvn("Xu");
constexpr auto kBoundCoin = g_MakeTcvn("Xu khóa");
static_assert(kTenThousand.exact() && kSilver.exact() && kBoundCoin.exact(), "TCVN3 units");
} // namespace

std::string MoneyText(int nValue, const char *pUnit) {
    const char *unit = pUnit ? pUnit : "";
    char text[128];
    // Exactly 10000 stays whole, and so do negative amounts: -20000 is not split.
    if (nValue <= 10000) {
        t_snprintf(text, sizeof(text), "%d %s", nValue, unit);
        return text;
    }
    // 12345 gives q 1 and r 2345; 20000 gives r 0, so only q is printed.
    const int q = nValue / 10000, r = nValue % 10000;
    if (r != 0)
        t_snprintf(text, sizeof(text), "%d %s %d %s", q, kTenThousand.c_str(), r, unit);
    else
        t_snprintf(text, sizeof(text), "%d %s %s", q, kTenThousand.c_str(), unit);
    return text;
}

const char *MoneyUnitSilver() {
    return kSilver.c_str();
}
const char *MoneyUnitCoin() {
    return kCoin.c_str();
}
const char *MoneyUnitBoundCoin() {
    return kBoundCoin.c_str();
}
