#pragma once

// The map drawing's world scene: frame = design = 512 x 512, map scale 1, view origin (512, 512)
// so that region (1, 1) fills the screen, solid sprites and pictures in a pak, and the layout
// with tile size 512 and anchors (0, 0).

#include <gtest/gtest.h>

#include <array>
#include <cstring>
#include <string>
#include <vector>

#include "base/get_ini_data.h"
#include "base/image_store.h"
#include "core/world/core_option.h"
#include "core/world/sub_world.h"
#include "platform/engine/director.h"
#include "platform/engine/sprite.h"
#include "platform/engine/texture_cache.h"
#include "render/map_draw.h"
#include "render_fixture.h"
#include "support/core_pools.h"
#include "support/files.h"
#include "support/game_world_layout.h"
#include "support/layout_reader_stub.h"
#include "support/map_draw_layout.h"
#include "support/picture_writers.h"
#include "support/solid_sprite.h"
#include "support/sprite_pak.h"

namespace rendertest {

using Rgb = std::array<uint8_t, 3>;

// One solid w x h frame per colour, on a canvas of the same size with no reference point.
inline testsupport::SprWriter SolidTiles(const std::vector<Rgb> &colours, uint16_t w, uint16_t h) {
    std::vector<testsupport::SolidFrame> frames;
    for (const Rgb &c : colours)
        frames.push_back({c, w, h, 0, 0});
    return testsupport::SolidFrameSprite(w, h, 0, 0, frames);
}

inline testsupport::Picture SolidPicture(int w, int h, Rgb c) {
    testsupport::Picture p;
    p.width = w, p.height = h;
    p.rgba.resize(static_cast<size_t>(w) * h * 4);
    for (size_t i = 0; i < p.rgba.size(); i += 4)
        p.rgba[i] = c[0], p.rgba[i + 1] = c[1], p.rgba[i + 2] = c[2], p.rgba[i + 3] = 255;
    return p;
}

template <class T> inline void SetPath(T &image, const char *path) {
    std::memset(image.szImage, 0, sizeof(image.szImage));
    std::strncpy(image.szImage, path, sizeof(image.szImage) - 1);
}

class MapDrawTest : public ::testing::Test {
protected:
    static constexpr int kDefaultSize = 512;
    // Tile colours: frames 0..3 of "spr\\tile.spr" (64 x 32).
    static constexpr Rgb kTile[4] = {{{230, 40, 40}}, {{40, 220, 60}}, {{50, 70, 240}}, {{240, 220, 30}}};
    // Frames 0 and 1 of "spr\\b64.spr" (64 x 64).
    static constexpr Rgb kBuilding[2] = {{{200, 60, 60}}, {{60, 60, 200}}};

    explicit MapDrawTest(int size = kDefaultSize) : m_nSize(size), m_World(0, size) {}

    // Sprites and pictures a test adds before the pak opens.
    virtual void AddFiles(testsupport::SpritePak &) {}

    void SetUp() override {
        ASSERT_TRUE(m_World.ok());
        m_Pak.AddWhole("spr\\tile.spr", SolidTiles({kTile[0], kTile[1], kTile[2], kTile[3]}, 64, 32));
        m_Pak.AddWhole("spr\\b64.spr", SolidTiles({kBuilding[0], kBuilding[1]}, 64, 64));
        AddFiles(m_Pak);
        ASSERT_TRUE(m_Pak.Open());
        WriteLayout();
        m_ImageStore.Init();
        _getinidata.ClearFrameInfo();
        SubWorld[0].m_nViewOriginX = 512;
        SubWorld[0].m_nViewOriginY = 512;
        g_nMapScale = 1.0f;
        SetCoreOption(CORE_OPTION_HIDE_SCENERY, 0);
        eng::Director::instance().setClearColor(eng::Color4B(0, 0, 0, 255));
    }
    void TearDown() override {
        SetCoreOption(CORE_OPTION_HIDE_SCENERY, 0);
        m_World.harness().step(); // drops what the test made before the pak goes
        m_ImageStore.Init();
        _getinidata.ClearFrameInfo();
    }

    void WriteLayout() {
        ASSERT_TRUE(testsupport::WriteFile(m_Pak.dir().file(testsupport::kGameWorldLayoutPath),
                                           testsupport::GameWorldLayoutText(testsupport::MapDrawLayoutSections())));
    }
    // Reopens the pak with what was added since (the frame caches forget their misses).
    void Reopen() {
        ASSERT_TRUE(m_Pak.Open());
        WriteLayout();
        m_ImageStore.Init();
        _getinidata.ClearFrameInfo();
    }

    // The pixel at column x of row y from the top.
    Pixel At(int x, int y) { return m_World.harness().pixel(x, m_nSize - 1 - y); }

    static Pixel P(Rgb c) { return Pixel{c[0], c[1], c[2], 255}; }

    // A scenery request of frame f of "spr\\b64.spr" at map point 1 (x, y); point 2 = point 1.
    static KRUImage4 Request(int f, int x, int y, const char *path = "spr\\b64.spr") {
        KRUImage4 r;
        SetPath(r, path);
        r.nFrame = static_cast<int16_t>(f);
        r.oPosition = {x, y, 0};
        r.oEndPos = {x, y, 0};
        r.oSecondPos = {x, y, 0};
        r.oThirdPos = {x, y, 0};
        r.nPoints = 0;
        return r;
    }

    static KRUGroundImage Piece(int frame, int x, int y, const char *path = "spr\\tile.spr") {
        KRUGroundImage g;
        SetPath(g, path);
        g.pszName = g.szImage;
        g.nFrame = static_cast<int16_t>(frame);
        g.oPosition = {x, y, 0};
        g.nPoints = 0;
        return g;
    }

    const int m_nSize;
    coretest::Pools m_Pools;
    testsupport::WorldScene m_World;
    testsupport::SpritePak m_Pak;
    testsupport::IniLayoutReader m_Layout;
};

} // namespace rendertest
