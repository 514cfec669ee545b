/*
 * Checks two calculations behind scene painting that need no open map: the area to paint at a
 * given zoom, and the light colour for a minute of the day.
 */
#include <gtest/gtest.h>

#include "core/world/environment_light.h"
#include "core/world/scene_place.h"

namespace {

TEST(ScenePaintRect, WidenedBelowScaleOne)
{
    const RECT rep{9380, 19180, 10620, 20940}; // SetRepresentAreaSize(960, 640), focus (10000, 20000)
    struct Case {
        // Below 1 each side moves out by size * (1 - scale) / 2. At 0.5 the width of 1240 adds 310
        // left and right, and the height of 1760 adds 440 above and below.
        float scale;
        RECT want;
    } cases[] = {{0.5f, {9070, 18740, 10930, 21380}},
                 {0.75f, {9225, 18960, 10775, 21160}},
                 {1.0f, rep},
                 {1.5f, rep}};
    for (const Case &c : cases) {
        RECT r = KScenePlaceC::PaintRect(rep, c.scale);
        EXPECT_EQ(c.want.left, r.left) << c.scale;
        EXPECT_EQ(c.want.top, r.top) << c.scale;
        EXPECT_EQ(c.want.right, r.right) << c.scale;
        EXPECT_EQ(c.want.bottom, r.bottom) << c.scale;
    }
}

TEST(ScenePaintLight, DayColours)
{
    EnvironmentLight light;
    struct Case {
        int t;
        uint32_t want;
    } cases[] = {{0, 0xFF181818}, {59, 0xFF181818}, {120, 0xFF181820}, {200, 0xFF181828},
                 {700, 0xFF585858}, {960, 0xFF3C3834}, {1200, 0xFF242120}, {1439, 0xFF181818},
                 {-1, 0xFF000000}, {1440, 0xFF000000}};
    for (const Case &c : cases)
        EXPECT_EQ(c.want, light.GetEnvironmentLight(c.t)) << c.t;
    EXPECT_EQ(0xFF000000u, EnvironmentLight::ChaZhiColor(KLColor{1, 2, 3}, KLColor{4, 5, 6}, 1.5f));

    KScenePlaceC place;
    place.SetCurrentTime(150000);
    EXPECT_EQ(60, place.GetCurrentTime());
    // This fixed colour replaces the day table, which gives 0xFF585858 at minute 700.
    place.SetEnvironmentLight(4, 1, 2, 3);
    EXPECT_EQ(0xFF010203u, place.GetEnvironmentLight().GetEnvironmentLight(700));
}

} // namespace
