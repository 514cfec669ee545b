// The chest's rate scan: any bytes give at most 22 rates, each a non-empty run of digits, ','
// and '.' followed by its '%', taken from inside the text and after its first blank line.
#include <cstddef>
#include <cstdint>
#include <cstdlib>
#include <cstring>
#include <memory>
#include <string>

#include "ui/items/treasure_chest.h"

extern "C" int LLVMFuzzerTestOneInput(const uint8_t *data, size_t size) {
    // A copy of exactly the input, so reading past it is caught.
    std::unique_ptr<char[]> text(new char[size ? size : 1]);
    if (size)
        std::memcpy(text.get(), data, size);
    std::string rates[KuiTreasureChest::SLOTS];
    const int n = KuiTreasureChest::ParseRewardRates(text.get(), size, rates);
    if (n < 0 || n > KuiTreasureChest::SLOTS)
        std::abort();
    const std::string all(text.get(), size);
    const size_t blank = all.find("\n\n");
    const size_t start = blank == std::string::npos ? 0 : blank + 2;
    for (int i = 0; i < KuiTreasureChest::SLOTS; ++i) {
        const std::string &r = rates[i];
        if (i >= n) {
            if (!r.empty())
                std::abort();
            continue;
        }
        if (r.size() < 2 || r.back() != '%')
            std::abort();
        for (size_t k = 0; k + 1 < r.size(); ++k)
            if (!((r[k] >= '0' && r[k] <= '9') || r[k] == ',' || r[k] == '.'))
                std::abort();
        if (all.find(r, start) == std::string::npos)
            std::abort();
    }
    return 0;
}
