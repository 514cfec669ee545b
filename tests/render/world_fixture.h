#pragma once

// The world-scene harness with the NPC test world, solid sprites in a pak and the layout file:
// frame = design = 256 x 256, view origin (0, 0), so map point (x, y) at height 0 is screen point
// (x, y / 2) and engine point (x, 256 - y / 2).

#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "base/get_ini_data.h"
#include "base/image_store.h"
#include "core/npc/npc.h"
#include "core/player/player.h"
#include "core/world/ru_image.h"
#include "core/world/sub_world.h"
#include "platform/engine/sprite.h"
#include "platform/engine/texture.h"
#include "render/crowd_labels.h"
#include "render/map_node.h"
#include "render/sprite_frame_cache.h"
#include "render/visual_batch.h"
#include "render/world_keys.h"
#include "render_fixture.h"
#include "support/files.h"
#include "support/game_world_layout.h"
#include "support/layout_reader_stub.h"
#include "support/npc_crowd.h"
#include "support/npc_world.h"
#include "support/solid_sprite.h"
#include "support/sprite_pak.h"

namespace rendertest {

// Frames of "spr\\frames.spr" (16 x 16), one colour each.
constexpr int kFrameCount = 8;
constexpr float kUseItemScale = 1.5f;
constexpr float kDefaultScale = 0.75f;

class WorldFixture : public ::testing::Test {
protected:
    void SetUp() override {
        ASSERT_TRUE(m_World.ok());
        using testsupport::SolidFrameSprite;
        m_Pak.AddWhole("spr\\red.spr", SolidFrameSprite(16, 8, 0, 0, {{{255, 0, 0}, 16, 8, 0, 0}}));
        m_Pak.AddWhole("spr\\blue8.spr", SolidFrameSprite(8, 8, 0, 0, {{{0, 0, 255}, 8, 8, 0, 0}}));
        m_Pak.AddWhole("spr\\white.spr", SolidFrameSprite(20, 20, 0, 0, {{{255, 255, 255}, 20, 20, 0, 0}}));
        m_Pak.AddWhole("spr\\p1.spr", SolidFrameSprite(20, 20, 0, 0, {{{250, 30, 30}, 20, 20, 0, 0}}));
        m_Pak.AddWhole("spr\\p2.spr", SolidFrameSprite(20, 20, 0, 0, {{{30, 250, 30}, 20, 20, 0, 0}}));
        m_Pak.AddWhole("spr\\p3.spr", SolidFrameSprite(20, 20, 0, 0, {{{30, 30, 250}, 20, 20, 0, 0}}));
        m_Pak.AddWhole("\\spr\\use_item.spr", SolidFrameSprite(8, 8, 0, 0, {{{200, 200, 0}, 8, 8, 0, 0}}));
        std::vector<testsupport::SolidFrame> frames;
        for (int i = 0; i < kFrameCount; ++i)
            frames.push_back({{static_cast<uint8_t>(20 + 25 * i), 100, 50}, 16, 16, 0, 0});
        m_Pak.AddWhole("spr\\frames.spr", SolidFrameSprite(16, 16, 0, 0, frames));
        AddFiles();
        ASSERT_TRUE(m_Pak.Open());
        ASSERT_TRUE(testsupport::WriteFile(
            m_Pak.dir().file(testsupport::kGameWorldLayoutPath),
            testsupport::GameWorldLayoutText({{"UseItemSprite", {{"UseItemScale", "1.5"}, {"DefaultScale", "0.75"}}},
                                              {"GameWorld.AutoLayout.PositionExpr.6959.0", {{"N0", "3"}, {"N1", "4"}}},
                                              {"GameWorld.AutoLayout.Anchor.4219.0", {{"AnchorPoint", "0,0"}}}})));
        m_ImageStore.Init();
        _getinidata.ClearFrameInfo();
        View0();
    }
    void TearDown() override {
        m_World.harness().step(); // drops what the test made before the pak goes
        m_ImageStore.Init();
        _getinidata.ClearFrameInfo();
    }

    // More files of the pak, before it opens.
    virtual void AddFiles() {}

    static void View0() {
        SubWorld[0].m_nViewOriginX = 0;
        SubWorld[0].m_nViewOriginY = 0;
    }

    static KRUImage Req(const char *path, int x, int y, int frame = 0) {
        KRUImage r;
        std::snprintf(r.szImage, sizeof(r.szImage), "%s", path);
        r.oPosition.nX = x;
        r.oPosition.nY = y;
        r.nFrame = static_cast<int16_t>(frame);
        return r;
    }

    // NPC slot n with its body node at map (x, y).
    KNpc &Body(int n, int x, int y, int kind = 0) {
        KNpc &npc = m_Npcs.AddNpc(n, kind, 0, x, y);
        m_World.MoveObject(WORLD_NODE_NPC, n, 0, false, x, y, 0);
        return npc;
    }
    MapContainerNode *Node(int n, int copy = 0) { return m_World.NpcNode(n, copy); }
    static eng::Sprite *Child(eng::Node *node, int tag) {
        return node ? dynamic_cast<eng::Sprite *>(node->childByTag(tag)) : nullptr;
    }

    testsupport::NpcWorld m_Npcs; // first: its pools and engine reset come before the scene
    testsupport::WorldScene m_World;
    testsupport::SpritePak m_Pak;
    testsupport::IniLayoutReader m_Layout;
};

} // namespace rendertest
