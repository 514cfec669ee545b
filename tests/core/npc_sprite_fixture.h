#pragma once

// The composed preset in the NPC test world: NPC slot 7 at the scene focus (10000, 20000),
// visible size 960 x 640, zoom 1, the recording main scene.

#include <gtest/gtest.h>

#include <string>
#include <utility>
#include <vector>

#include "base/image_store.h"
#include "core/npc/npc.h"
#include "core/npc/npc_res.h"
#include "core/npc/npc_res_list.h"
#include "core/world/game_world.h"
#include "support/npc_draw_preset.h"
#include "support/npc_world.h"
#include "support/player_tables.h"
#include "support/sprite_pak.h"

class NpcSpriteTest : public ::testing::Test {
protected:
    enum { NPC = 7, FX = 10000, FY = 20000 };
    using DrawCall = testsupport::FakeGameWorld::DrawCall;

    void SetUp() override {
        m_ImageStore.Init();
        testsupport::AddNpcDrawPreset(rw);
        ASSERT_TRUE(rw.WriteToDisk(pak.dir().path()));
        pak.AddWhole("\\spr\\use_item.spr", testsupport::PresetSprite(7, 1, 100));
        AddSprites();
        ASSERT_TRUE(pak.Open());
        ASSERT_TRUE(testsupport::WriteMenuStateTable(pak.dir().path()));
        ASSERT_EQ(list.Init(), 1);
        g_nMapScale = 1.0f;
        g_G1CombatFrameLodActive = false;
        w.place.nFocusX = FX;
        w.place.nFocusY = FY;
        w.SetFrame(1000);
        Npc[NPC].Remove();
        Npc[NPC].m_Index = NPC;
    }
    void TearDown() override {
        g_NpcResList.MenuStateGraph() = KPlayerMenuStateGraph();
        g_nMapScale = 1.0f;
        g_G1CombatFrameLodActive = false;
        pak.Close();
        m_ImageStore.Free();
    }
    // Sprites whose headers the tests read.
    virtual void AddSprites() {}
    // The menu-state table with these marks (state, sprite; other states none), loaded into
    // the process's graphics, where the marks come from.
    void LoadMenuStates(const std::vector<std::pair<int, std::string>> &marks) {
        testsupport::TableRows rows = {{"State", "Spr"}};
        for (int s = 1; s <= 8; ++s)
            rows.push_back({std::to_string(s), ""});
        for (auto &m : marks)
            rows[static_cast<size_t>(m.first)][1] = m.second;
        ASSERT_TRUE(testsupport::WriteTable(pak.dir().path(), testsupport::kMenuStateFile, rows));
        ASSERT_TRUE(g_NpcResList.MenuStateGraph().Init());
    }

    KNpcRes &Res() { return Npc[NPC].m_DataRes; }
    // "MainMan" at the focus, height 5.
    void InitMan(const char *pType = "MainMan") {
        ASSERT_TRUE(Res().Init(pType, &list, 1));
        Res().SetPos(NPC, FX, FY, 5, 0);
        w.world.calls.clear();
        w.world.draws.clear();
    }
    std::string Part(int p) const { return Npc[NPC].m_DataRes.m_Parts[p].m_szName; }
    std::string Layer(int p) const { return Npc[NPC].m_DataRes.m_PartLayers[p].m_szName; }
    static std::string File(const char *part, int row, int action) {
        return "\\spr\\man\\" + std::string(part) + "_" + std::to_string(row) + "_" + std::to_string(action) + ".spr";
    }
    std::vector<DrawCall> Draws(const std::string &name) const { return w.world.DrawsNamed(name); }
    void Clear() {
        w.world.calls.clear();
        w.world.draws.clear();
    }

    testsupport::NpcWorld w;
    testsupport::SpritePak pak; // the data root, after the world's
    testsupport::NpcResWriter rw;
    KNpcResList list;
};
