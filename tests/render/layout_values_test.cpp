/*
 * Checks that a layout value is read once per section and key and then served from a cache, and
 * how odd text converts to numbers. The fixture writes a layout file with a Probe section and
 * makes its directory the data root. Each test then creates a reader whose reads() count tells a
 * cache hit from a real read, so the expected counts depend on the order of the calls.
 */
#include <gtest/gtest.h>

#include <cstdio>
#include <string>
#include <vector>

#include "render/layout_values.h"
#include "support/data_root.h"
#include "support/files.h"
#include "support/game_world_layout.h"
#include "support/layout_reader_stub.h"
#include "support/world_scene.h"

namespace {

class LayoutValues : public ::testing::Test {
protected:
    void SetUp() override {
        ASSERT_TRUE(m_World.ok());
        const std::string text = testsupport::GameWorldLayoutText({
            {"Probe", {{"Semicolon", "1;2"}, {"Pair", "0.5, 0.25"}, {"Word", "abc"}, {"Number", "12.5px"}}},
        });
        ASSERT_TRUE(testsupport::WriteFile(m_Dir.file(testsupport::kGameWorldLayoutPath), text));
        testsupport::UseDataRoot(m_Dir.path());
    }
    // Runs before the members are destroyed, so the data root stops pointing at m_Dir while it
    // still exists.
    void TearDown() override { testsupport::ClearDataRoot(); }

    testsupport::WorldScene m_World;
    testsupport::TempDir m_Dir;
};

TEST_F(LayoutValues, ReadOncePerSectionAndKey) {
    testsupport::IniLayoutReader reader;
    for (int i = 0; i < 1000; ++i)
        ASSERT_EQ(CachedLayoutPoint("Render_OriginAnchor", "AnchorPoint"), eng::Vec2(0, 0));
    EXPECT_EQ(reader.reads(), 1);
    // Shares the entry the loop filled, so the count stays at 1; RenderOrigin below needs an entry
    // of its own.
    EXPECT_EQ(RenderOriginAnchor(), eng::Vec2(0, 0));
    EXPECT_EQ(reader.reads(), 1);
    EXPECT_EQ(RenderOrigin(), eng::Vec2(0, 0));
    EXPECT_EQ(reader.reads(), 2);

    // Without a comma the whole point is zero: "1;2" does not give x = 1.
    EXPECT_EQ(CachedLayoutPoint("Probe", "Semicolon"), eng::Vec2(0, 0));
    EXPECT_EQ(CachedLayoutPoint("Probe", "Pair"), eng::Vec2(0.5f, 0.25f));
    // The leading number counts and the "px" is dropped; text with no number and a missing key
    // both give 0.
    EXPECT_EQ(CachedLayoutFloat("Probe", "Number"), 12.5f);
    EXPECT_EQ(CachedLayoutFloat("Probe", "Word"), 0.0f);
    EXPECT_EQ(CachedLayoutFloat("Probe", "Absent"), 0.0f);
    // A null section or key counts as the empty string: one entry for both spellings.
    const int before = reader.reads();
    CachedLayoutFloat(nullptr, "Number");
    CachedLayoutFloat("", "Number");
    EXPECT_EQ(reader.reads(), before + 1);

    // Another reader drops the cached values.
    {
        testsupport::IniLayoutReader other;
        CachedLayoutPoint("Render_OriginAnchor", "AnchorPoint");
        EXPECT_EQ(other.reads(), 1);
    }
    // The first reader is current again but its values went too, so this key costs it a second
    // read: one for the empty section, one here.
    CachedLayoutPoint("Render_OriginAnchor", "AnchorPoint");
    EXPECT_EQ(reader.reads(), before + 2);
}

TEST_F(LayoutValues, ReusedKeyBufferFindsEachKeysOwnValue) {
    testsupport::IniLayoutReader reader;
    // One buffer holding one key, then another, then the first again: each finds its own value.
    const struct {
        const char *key;
        float value;
    } keys[] = {{"Number", 12.5f}, {"Word", 0.0f}, {"Number", 12.5f}};
    char section[16] = "Probe", key[16] = {};
    for (const auto &k : keys) {
        std::snprintf(key, sizeof(key), "%s", k.key);
        // A cache that compared the buffer's address instead of its text would return 12.5 for
        // "Word".
        EXPECT_EQ(CachedLayoutFloat(section, key), k.value) << k.key;
    }
    std::snprintf(key, sizeof(key), "%s", "Pair");
    EXPECT_EQ(CachedLayoutPoint(section, key), eng::Vec2(0.5f, 0.25f));
    std::snprintf(key, sizeof(key), "%s", "Semicolon");
    EXPECT_EQ(CachedLayoutPoint(section, key), eng::Vec2(0, 0));
    // Number, Word, Pair and Semicolon; the second "Number" is a hit.
    EXPECT_EQ(reader.reads(), 4);
}

} // namespace
