// Any bytes as each of the four item tables: no finding, and every loaded text terminated.
#include <cstdint>
#include <cstdlib>
#include <cstring>

#include "base/tab_file.h"
#include "core/player/item_tables.h"

namespace {

// Parses the input once as a tab file and loads it into four table types in turn, each with its
// own Check instance. Input that the parser refuses ends the run.
void Terminated(const char *p, size_t nCap) {
    if (!std::memchr(p, 0, nCap))
        std::abort();
}

// A failed load must leave no records behind.
template <typename T, typename F> void Check(KTabFile &tab, F texts) {
    T table;
    if (!table.LoadFromTab(&tab)) {
        if (table.NumOfRecords() != 0)
            std::abort();
        return;
    }
    const int n = table.NumOfRecords();
    // The first row is the heading, so 4 rows give 3 records.
    if (n != tab.GetHeight() - 1)
        std::abort();
    for (int i = 0; i < n; ++i) {
        // Loads each record a second time, over the values already there, before its texts are
        // examined.
        if (!table.LoadRecord(i, &tab))
            std::abort();
        texts(*table.GetRecord(i));
    }
    // Both indices just outside the table and a null file have to be refused.
    if (table.LoadRecord(-1, &tab) || table.LoadRecord(n, &tab) || table.LoadRecord(0, nullptr))
        std::abort();
    if (table.GetRecord(n) || table.GetRecord(-1))
        std::abort();
}

// A template, so the record types only need to share these field names.
template <typename R> void CommonTexts(const R &r) {
    Terminated(r.szName, sizeof(r.szName));
    Terminated(r.szImageName, sizeof(r.szImageName));
    Terminated(r.szIntro, sizeof(r.szIntro));
}

} // namespace

extern "C" int LLVMFuzzerTestOneInput(const uint8_t *data, size_t size) {
    KTabFile tab;
    if (!tab.LoadFromBuffer(data, size))
        return 0;
    Check<KBPT_Equipment>(tab, [](const KBASICPROP_EQUIPMENT &r) { CommonTexts(r); });
    Check<KBPT_Equipment_Gold>(tab, [](const KBASICPROP_EQUIPMENT_GOLD &r) { CommonTexts(r); });
    Check<KBPT_Medicine>(tab, [](const KBASICPROP_MEDICINE &r) { CommonTexts(r); });
    Check<KBPT_Other>(tab, [](const KBASICPROP_OTHER &r) {
        CommonTexts(r);
        Terminated(r.szScript, sizeof(r.szScript));
    });
    return 0;
}
