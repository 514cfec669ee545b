/*
 * Checks the core option store and the series tables. Options are written and read back through
 * SetCoreOption and GetCoreOption, including limits and bad indexes; the series tables are
 * compared with fixed values and with their inverses.
 */
#include <gtest/gtest.h>

#include "core/world/core_init.h"
#include "core/world/core_option.h"

namespace {

TEST(CoreOption, ClampsAndIgnoresBadIndexes) {
    struct {
        int index, value, want;
    } cases[] = {{CORE_OPTION_FRAME_RATE, 5, 10},  {CORE_OPTION_FRAME_RATE, 9, 10},
                 {CORE_OPTION_FRAME_RATE, 10, 10}, {CORE_OPTION_FRAME_RATE, 25, 25},
                 {CORE_OPTION_FRAME_RATE, 40, 40}, {CORE_OPTION_FRAME_RATE, 41, 40},
                 {CORE_OPTION_FRAME_RATE, 70, 40}, {CORE_OPTION_ANIMATED_BUILDINGS, 1, 0},
                 {CORE_OPTION_HIDE_PLAYERS, 7, 7}, {CORE_OPTION_MUSIC_VOLUME, -5, -5}};
    for (auto &c : cases) {
        SetCoreOption(c.index, c.value);
        EXPECT_EQ(GetCoreOption(c.index), c.want) << c.index << " " << c.value;
    }

    // Each slot gets its own value, so a write with a bad index that lands in another option shows
    // up.
    for (int i = 0; i < CORE_OPTION_COUNT; ++i)
        SetCoreOption(i, 100 + i);
    SetCoreOption(18, 5);
    SetCoreOption(-1, 5);
    SetCoreOption(1 << 20, 5);
    for (int i = 0; i < CORE_OPTION_COUNT; ++i) {
        int want = i == CORE_OPTION_FRAME_RATE ? 40 : i == CORE_OPTION_ANIMATED_BUILDINGS ? 0 : 100 + i;
        EXPECT_EQ(GetCoreOption(i), want) << i;
    }
    EXPECT_EQ(GetCoreOption(18), 0);
    EXPECT_EQ(GetCoreOption(-1), 0);
    // The options outlive this test, so they are lowered again; the frame rate ends at its lower
    // limit of 10, not at 0.
    for (int i = 0; i < CORE_OPTION_COUNT; ++i)
        SetCoreOption(i, 0);
}

TEST(CoreSeries, TablesAndTheirInverses) {
    g_InitSeries();
    const int accrue[5] = {2, 3, 1, 4, 0}, accrued[5] = {4, 2, 0, 1, 3};
    const int conquer[5] = {1, 4, 3, 0, 2}, conquered[5] = {3, 0, 4, 2, 1};
    for (int s = 0; s < SERIES_COUNT; ++s) {
        EXPECT_EQ(g_nAccrueSeries[s], accrue[s]);
        EXPECT_EQ(g_nAccruedSeries[s], accrued[s]);
        EXPECT_EQ(g_nConquerSeries[s], conquer[s]);
        EXPECT_EQ(g_nConqueredSeries[s], conquered[s]);
        // Each pair must undo itself: g_nAccrueSeries[0] is 2 and g_nAccruedSeries[2] is 0.
        EXPECT_EQ(g_nAccruedSeries[g_nAccrueSeries[s]], s);
        EXPECT_EQ(g_nConqueredSeries[g_nConquerSeries[s]], s);
    }
}

} // namespace
