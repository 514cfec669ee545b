#include <gtest/gtest.h>

#include <vector>

#include "support/crowded_town.h"
#include "support/engine_harness.h"

namespace {

// The mini map shows the town's picture (the sample world's green ground and brown roads), not
// a white box: the picture is on the map's image, placed where the layout puts it.
TEST(CrowdedTown, MiniMapShowsTheTownsPicture) {
    testsupport::CrowdedTown t(testsupport::CrowdedTown::kWalksOnly);
    ASSERT_TRUE(t.ok()) << t.why();
    t.warm();
    const eng::Vec2 at = t.game()->m_pMiniMapLayer->position();
    // Inside the picture's 129 x 128, clear of its edges and of the markers' corner.
    const int x = static_cast<int>(at.x) + 8, y = static_cast<int>(at.y) + 8, w = 100, h = 100;
    const std::vector<testsupport::Pixel> px = t.h.engine.readPixels(x, y, w, h);
    ASSERT_EQ(px.size(), static_cast<size_t>(w * h));
    size_t nWhite = 0, nGreen = 0;
    for (const testsupport::Pixel &p : px) {
        nWhite += p.r > 230 && p.g > 230 && p.b > 230;
        nGreen += p.g > p.r + 20 && p.g > p.b + 20;
    }
    EXPECT_LT(nWhite, px.size() / 20);
    EXPECT_GT(nGreen, px.size() / 2);
    if (nGreen <= px.size() / 2)
        t.h.engine.writeFramePng(testsupport::TestOutputDir() + "/town.png");
}

} // namespace
