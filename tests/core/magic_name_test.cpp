/*
 * Checks the attribute name table in both directions: name to id, with -1 for no match, and id to
 * name.
 */
#include "core/npc/magic_name.h"

#include <gtest/gtest.h>

#include <cstring>
#include <set>
#include <string>

TEST(MagicName, LooksUpBothWays) {
    EXPECT_EQ(g_String2MagicID("lifemax_v"), 85);
    EXPECT_EQ(g_String2MagicID("normal_end"), 323);
    EXPECT_EQ(g_String2MagicID("fastjump_p"), 316);
    // Near misses in case, trailing space or length must not match.
    for (const char *bad : {"LIFEMAX_V", "", "lifemax_v ", "lifemax"})
        EXPECT_EQ(g_String2MagicID(bad), -1) << bad;
    EXPECT_EQ(g_String2MagicID(nullptr), -1);
    // Ids outside the table fall back to the name of id 323.
    EXPECT_STREQ(g_MagicID2String(-1), "normal_end");
    EXPECT_STREQ(g_MagicID2String(323), "normal_end");
    EXPECT_STREQ(g_MagicID2String(400), "normal_end");
    EXPECT_STREQ(g_MagicID2String(0), "skill_begin");
    EXPECT_STREQ(g_MagicID2String(322), "missle_exp_end");
}

TEST(MagicName, EveryNameIsUniqueAndRoundTrips) {
    std::set<std::string> seen;
    for (int i = 0; i < kMagicAttribNameCount; ++i) {
        const char *p = g_sMATable[i];
        ASSERT_NE(p, nullptr);
        EXPECT_LT(std::strlen(p), 100u);
        EXPECT_TRUE(seen.insert(p).second) << p;
        EXPECT_EQ(g_String2MagicID(p), i) << p;
        // Names from kMagicAttribCount upward are checked by name lookup only.
        if (i < kMagicAttribCount) {
            EXPECT_STREQ(g_MagicID2String(i), p);
        }
    }
}
