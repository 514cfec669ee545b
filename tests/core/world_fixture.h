#pragma once

// The sub world with its pools, a recording scene place, a writable folder holding the map
// data and a 960 x 640 screen.

#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "core/player/player.h"
#include "core/world/sub_world.h"
#include "support/core_pools.h"
#include "platform/engine/director.h"
#include "platform/engine/file_utils.h"
#include "support/data_root.h"
#include "support/core_fakes.h"
#include "support/files.h"
#include "support/map_writer.h"

namespace coretest {

class WorldTest : public ::testing::Test {
protected:
    enum { PLAYER_NPC = 100, MAP_ID = 5, WORLD_ID = 77 };

    WorldTest() : m_Place(&m_Rec) {
        testsupport::UseDataRoot(m_Dir.path());
        eng::Director::instance().reset();
        eng::Director::instance().setFrameSize(960, 640);
        Player[CLIENT_PLAYER_INDEX].m_nIndex = PLAYER_NPC;
        testsupport::WriteMapList(m_Dir.path(), {{5, "test", "Test Town"}, {6, "other", ""}});
    }
    ~WorldTest() override { eng::Director::instance().reset(); }

    KSubWorld &World() { return SubWorld[0]; }
    static int Id(int rx, int ry) { return g_MakeRegionId(rx, ry); }
    int Slot(int rx, int ry) { return World().FindRegion(Id(rx, ry)); }
    // The window centred on (5, 7) of map 5, the player at (2660, 7368).
    void LoadCentre(int rx = 5, int ry = 7, int nMapId = MAP_ID) {
        World().LoadMapC(nMapId, WORLD_ID, Id(rx, ry), rx * 512 + 100, ry * 1024 + 200, false);
    }
    // The recorded calls with that name.
    std::vector<std::string> Named(const std::string &name) const { return m_Rec.Named(name); }

    Pools m_Pools;
    testsupport::TempDir m_Dir;
    testsupport::StandInRecorder m_Rec;
    testsupport::FakeScenePlace m_Place;
};

} // namespace coretest
