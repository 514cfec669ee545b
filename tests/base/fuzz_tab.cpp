// Tab reader: index building, then reads of cells in every form.
#include <cstddef>
#include <cstdint>
#include <string>

#include "base/tab_file.h"

extern "C" int LLVMFuzzerTestOneInput(const uint8_t *data, size_t size) {
    KTabFile tab;
    if (!tab.LoadFromBuffer(data, size))
        return 0;
    const int w = tab.GetWidth(), h = tab.GetHeight();
    // A small generator seeded by the input picks the cells, out-of-range ones included.
    uint32_t seed = 2166136261u;
    // The seed depends on the input bytes alone, so the same input picks the same cells again and
    // a failure can be replayed.
    for (size_t i = 0; i < size; ++i)
        seed = (seed ^ data[i]) * 16777619u;
    auto next = [&seed]() {
        // The low eight bits are dropped because, in a multiply-and-add generator that wraps at 32
        // bits, they repeat after short periods.
        seed = seed * 1103515245u + 12345u;
        return seed >> 8;
    };
    char buf[300], col[4];
    int n = 0, arr[15];
    float f = 0;
    double d = 0;
    uint64_t u = 0;
    for (int k = 0; k < 64; ++k) {
        // Odd rounds shift the range down by one. With a height of 3, even rounds pick rows 0 to 4
        // and odd rounds pick -1 to 3, so both ends are overrun.
        int r = static_cast<int>(next() % static_cast<uint32_t>(h + 2)) - (k & 1);
        int c = static_cast<int>(next() % static_cast<uint32_t>(w + 2)) - (k & 1);
        // The size varies from 1, which has room for the terminator alone, up to the full 300.
        tab.GetString(r, c, "d", buf, static_cast<int>(next() % sizeof(buf)) + 1);
        // Cell text serves as the row and column name below, so lookups by name can hit as well as
        // miss.
        std::string name = buf;
        tab.GetInteger(r, c, 1, &n);
        tab.GetFloat(r, c, 1, &f);
        tab.GetInt2(r, c, arr);
        tab.GetInt3(r, c, arr);
        tab.GetInt15(r, c, arr);
        tab.GetValue(r, c, buf, sizeof(buf));
        KTabFile::Col2Str(c, col);
        tab.GetString(r, col, "d", buf, sizeof(buf), 0);
        tab.GetInteger(r, col, 0, &n, 0);
        tab.GetDword(r, col, 0, &u, 0);
        tab.GetString(r, name.c_str(), "d", buf, sizeof(buf), 1);
        tab.GetString(name.c_str(), name.c_str(), "d", buf, sizeof(buf));
        tab.GetString(name.c_str(), c, "d", buf, sizeof(buf));
        tab.GetInteger(name.c_str(), name.c_str(), 0, &n);
        tab.GetFloat(r, name.c_str(), 0, &f);
        tab.GetDouble(r, name.c_str(), 0, &d);
        tab.GetIntegerDW(r, name.c_str(), 0, &u);
        tab.GetInt15s(r, name.c_str(), arr);
        tab.FindRow(name.c_str());
        tab.FindColumn(name.c_str());
    }
    return 0;
}
