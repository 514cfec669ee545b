#pragma once

// Item tables on disk, the item pool and the generator, for the item tests.

#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "core/npc/npc.h"
#include "core/npc/npc_set.h"
#include "core/player/item.h"
#include "core/player/item_generator.h"
#include "core/player/item_set.h"
#include "support/core_pools.h"
#include "platform/engine/file_utils.h"
#include "platform/engine/message_box.h"
#include "support/data_root.h"
#include "support/files.h"
#include "support/item_table_writer.h"

namespace coretest {

class ItemFixture : public ::testing::Test {
protected:
    void SetUp() override {
        testsupport::UseDataRoot(m_Dir.path());
        eng::clearMessageBoxes();
        NpcSet.m_nItemDescMode = -1;
    }
    void TearDown() override {
        eng::clearMessageBoxes();
        NpcSet.m_nItemDescMode = -1;
        KNpc::SetAttribRecorder(nullptr);
        testsupport::ClearDataRoot();
    }

    // Writes the fixture and loads the tables and the pool's settings.
    bool Load() {
        EXPECT_TRUE(m_Tables.Write());
        ItemSet.Init();
        return ItemGen.Init() != 0;
    }

    testsupport::TempDir m_Dir;
    testsupport::ItemTableWriter m_Tables{m_Dir.path()};
    Pools m_Pools;
};

// Every attribute handed to the NPC modifier path.
class AttribLog final : public KAttribRecorder {
public:
    AttribLog() { KNpc::SetAttribRecorder(this); }
    ~AttribLog() override { KNpc::SetAttribRecorder(nullptr); }
    void OnModifyAttrib(const KNpc &, const KMagicAttrib &a) override { got.push_back(a); }
    std::vector<int> Types() const {
        std::vector<int> t;
        for (auto &a : got)
            t.push_back(a.nAttribType);
        return t;
    }
    std::vector<KMagicAttrib> got;
};

} // namespace coretest
