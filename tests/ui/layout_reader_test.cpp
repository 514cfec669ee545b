/*
 * Checks that the renderer's cached layout lookups read spr/uigiaodien/game_world.ini with the
 * value rules of KuiLayout, and that they fall back to zeros when the file is missing. Cached
 * files outlive a single test, so the tests call KuiLayout::Reload before and after their work.
 */
#include <gtest/gtest.h>

#include "render/layout_values.h"
#include "support/game_test.h"
#include "support/layout_kit.h"
#include "support/log_capture.h"
#include "ui/base/layout.h"

namespace {

using testsupport::GameTest;

class RendererLayoutReader : public GameTest {
public:
    void SetUp() override {
        GameTest::SetUp();
        KuiLayout::Reload();
        // Semicolon has no comma and so is no pair, which reads as (0, 0). Number is read up to
        // the "x" and gives 3.5.
        ASSERT_TRUE(WriteLayouts({{"spr/uigiaodien/game_world.ini",
                                   {{"Render_OriginAnchor", {{"AnchorPoint", "0.5,0"}}},
                                    {"Probe", {{"Semicolon", "1;2"}, {"Pair", "0.5, 0.25"}, {"Number", "3.5x"}}}}}}));
    }
    void TearDown() override {
        KuiLayout::Reload();
        GameTest::TearDown();
    }
};

// The UI base's layout reader is the renderer's from the start, with its value rules.
TEST_F(RendererLayoutReader, KuiLayoutServesTheCachedValues) {
    ASSERT_NE(g_GetLayoutReader(), nullptr);
    EXPECT_EQ(RenderOriginAnchor(), eng::Vec2(0.5f, 0));
    EXPECT_EQ(CachedLayoutPoint("Probe", "Semicolon"), eng::Vec2(0, 0));
    EXPECT_EQ(CachedLayoutPoint("Probe", "Pair"), eng::Vec2(0.5f, 0.25f));
    EXPECT_EQ(CachedLayoutFloat("Probe", "Number"), 3.5f);
    EXPECT_EQ(RenderOrigin(), eng::Vec2(0, 0));
}

TEST_F(GameTest, MissingGameWorldLayoutReadsDefaultsWithOneLine) {
    // Forgets any earlier read of the file; a remembered failure would log nothing below.
    KuiLayout::Reload();
    testsupport::LogCapture log;
    EXPECT_EQ(RenderOriginAnchor(), eng::Vec2(0, 0));
    EXPECT_EQ(RenderOrigin(), eng::Vec2(0, 0));
    EXPECT_EQ(CachedLayoutFloat("Any", "Number"), 0.0f);
    // Three lookups but one line: the failed read is remembered and not tried again.
    EXPECT_EQ(log.count("spr/uigiaodien/game_world.ini cannot be read"), 1u);
    KuiLayout::Reload();
}

} // namespace
