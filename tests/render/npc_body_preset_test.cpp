// NPC bodies drawn by the core's own composition: the "MainMan" preset through KNpcRes::Draw, and
// its after-images through the paint hook.
#include <set>

#include "core/npc/npc_res.h"
#include "core/npc/npc_res_list.h"
#include "core/world/core_draw.h"
#include "support/npc_draw_preset.h"
#include "support/npc_res_writer.h"
#include "support/player_tables.h"
#include "world_fixture.h"

namespace {

using namespace rendertest;

// Prepares one NPC dressed from the preset. The resource files and sprites are written first, then
// the list is loaded, and only then is the NPC's own resource set up from that list and given its
// position and equipment.
class NpcBodyPreset : public WorldFixture {
protected:
    enum { NPC = 7, FX = 10000, FY = 20000 };

    void AddFiles() override {
        testsupport::AddNpcDrawPreset(m_Res);
        ASSERT_TRUE(m_Res.WriteToDisk(m_Pak.dir().path()));
        // Eight parts, two rows and two actions make 32 sprites, named like helm_0_1.spr.
        for (const char *part : {"helm", "cloak", "armor", "weapon", "horse", "mantle", "weff", "heff"})
            for (int row = 0; row < 2; ++row)
                for (int action = 0; action < 2; ++action)
                    m_Pak.AddWhole("\\spr\\man\\" + std::string(part) + "_" + std::to_string(row) + "_" +
                                       std::to_string(action) + ".spr",
                                   testsupport::PresetSprite(64, 8, 1));
        for (const char *shadow : {"\\spr\\man\\shadow0.spr", "\\spr\\man\\shadow1.spr"})
            m_Pak.AddWhole(shadow, testsupport::PresetSprite(64, 8, 1));
    }
    void SetUp() override {
        WorldFixture::SetUp();
        ASSERT_TRUE(testsupport::WriteMenuStateTable(m_Pak.dir().path()));
        ASSERT_EQ(m_List.Init(), 1);
        // These are globals, so they are set here and do not depend on what another test left
        // behind; the scale is put back in TearDown.
        g_nMapScale = 1.0f;
        g_G1CombatFrameLodActive = false;
        g_SetVisibleSize(256, 256);
        // The focus is the NPC's own position, which keeps it in the middle of what is drawn.
        m_Npcs.place.nFocusX = FX;
        m_Npcs.place.nFocusY = FY;
        m_Npcs.SetFrame(1000);
        SubWorld[0].LookAt(FX, FY, 0);
        KNpc &npc = m_Npcs.AddNpc(NPC, 1, -1, FX, FY);
        npc.m_HorseType = 0;
        ASSERT_TRUE(Res().Init("MainMan", &m_List, 1));
        Res().SetPos(NPC, FX, FY, 0, 0);
        Res().SetArmor(0, 0, -1);
        Res().SetWeapon(1);
        Res().SetHorse(0);
        Res().SetRideHorse(0);
    }
    void TearDown() override {
        Res().Remove(NPC, 1);
        g_nMapScale = 1.0f;
        WorldFixture::TearDown();
    }
    KNpcRes &Res() { return Npc[NPC].m_DataRes; }

    testsupport::NpcResWriter m_Res;
    KNpcResList m_List;
};

TEST_F(NpcBodyPreset, CompositionGivesItsTagsInOneDrawCall) {
    auto paint = [&] {
        m_World.MoveObject(WORLD_NODE_NPC, NPC, 0, false, FX, FY, 0);
        Res().Draw(NPC, 0, 20, 4);
    };
    // The first frame builds the nodes, so the draw calls are counted on a second one that finds
    // them in place.
    m_World.frame({}, paint);
    const uint32_t draws = m_World.frame({}, paint);
    MapContainerNode *node = Node(NPC);
    ASSERT_NE(node, nullptr);
    std::set<int> tags;
    for (eng::Node *c : node->children())
        tags.insert(c->tag());
    // Mantle, armour, weapon and its layer, helm, horse and its layer; the shadow.
    EXPECT_EQ(tags, (std::set<int>{17, 6, 9, 18, 1001, 13, 20, NPC_BODY_TAG_SHADOW}));
    for (eng::Node *c : node->children())
        EXPECT_TRUE(c->isVisible()) << c->tag();
    // All eight tags go out in a single draw call, so no part may need a state of its own that
    // splits the batch.
    EXPECT_EQ(draws, 1u);
}

TEST_F(NpcBodyPreset, AfterImagesAreNodesOfTheirOwn) {
    // With the blur on, each of the two paints captures one after-image, which fills copies 1 and
    // 2.
    Res().SetBlur(1, 1);
    for (int i = 0; i < 2; ++i)
        m_World.frame({}, [&] {
            m_World.MoveObject(WORLD_NODE_NPC, NPC, 0, false, FX, FY, 0);
            Res().Draw(NPC, 0, 20, 4);
        });
    // Switched off before the last paint so that no third image is captured; the two already taken
    // are still drawn.
    Res().SetBlur(0, 1);
    m_World.frame({}, [&] { CoreDrawGameObj(CORE_OBJ_NPC, NPC, FX, FY, 0, 0, CORE_DRAW_BODY, 0); });
    // The after-image draw moves all seven copies; the two captured ones hold parts.
    ASSERT_NE(Node(NPC, 0), nullptr);
    for (int copy = 1; copy <= 2; ++copy) {
        ASSERT_NE(Node(NPC, copy), nullptr) << copy;
        EXPECT_GT(Node(NPC, copy)->children().size(), 0u) << copy;
    }
    // Higher copies may have a node or none. Either is accepted, as long as a node that exists
    // holds no parts.
    for (int copy = 3; copy <= G1_NPC_COPY_MAX; ++copy) {
        if (MapContainerNode *n = Node(NPC, copy)) {
            EXPECT_EQ(n->children().size(), 0u) << copy;
        }
    }
    const size_t nodes = m_World.m_pNpcLayer->children().size();
    // With this flag set the call removes copy 0 alone. The after-images are its siblings in the
    // layer, not its children, so they survive and the layer loses exactly one node.
    m_World.MoveObject(WORLD_NODE_NPC, NPC, 0, true, 0, 0, 0);
    EXPECT_EQ(Node(NPC, 0), nullptr);
    EXPECT_NE(Node(NPC, 1), nullptr);
    EXPECT_NE(Node(NPC, 2), nullptr);
    EXPECT_EQ(m_World.m_pNpcLayer->children().size(), nodes - 1);
}

} // namespace
