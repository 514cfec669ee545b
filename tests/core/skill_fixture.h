#pragma once

#include <gtest/gtest.h>

#include <string>

#include "core/npc/skill_manager.h"
#include "core/world/core_init.h"
#include "support/script_fixture.h"
#include "support/skill_table_writer.h"
#include "support/tab_writer.h"

// A data folder with a skill table loaded into the start-up's table and the registry set up
// over it; everything is emptied again afterwards.
class SkillTableTest : public ::testing::Test {
protected:
    void TearDown() override {
        g_OrdinSkillsSetting.Clear();
        g_SkillManager.Init();
    }

    // Writes and loads the table and runs Init; its result.
    int Load(const testsupport::SkillRows &rows) {
        EXPECT_TRUE(testsupport::WriteSkillTable(m_Data.root(), rows));
        EXPECT_TRUE(g_OrdinSkillsSetting.Load("\\settings\\Skills.txt"));
        return g_SkillManager.Init();
    }
    void Script(const std::string &gamePath, const std::string &text) {
        EXPECT_TRUE(testsupport::WriteLevelScript(m_Data.root(), gamePath, text));
    }

    // Level settings "LvlSetting%d" / "LvlData%d" from 1 on, appended to a row.
    static testsupport::SkillRow WithSettings(testsupport::SkillRow row,
                                              const std::vector<std::pair<std::string, std::string>> &settings) {
        for (size_t i = 0; i < settings.size(); ++i) {
            row.push_back({"LvlSetting" + std::to_string(i + 1), settings[i].first});
            row.push_back({"LvlData" + std::to_string(i + 1), settings[i].second});
        }
        return row;
    }

    testsupport::ScriptDataDir m_Data;
};
