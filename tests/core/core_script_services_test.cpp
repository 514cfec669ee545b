// The game script functions against the core's own records, through the services the core
// start-up registers.
#include <gtest/gtest.h>

#include <cstring>
#include <string>
#include <vector>

#include "base/code_page.h"
#include "base/game_script_funs.h"
#include "base/lua_script.h"
#include "base/script_services.h"
#include "core/npc/npc.h"
#include "core/player/player.h"
#include "core/world/client_callback.h"
#include "core/world/core_init.h"
#include "core/world/core_script_services.h"
#include "core/world/sub_world.h"
#include "support/core_pools.h"
#include "support/core_fakes.h"
#include "support/data_root.h"
#include "support/files.h"
#include "support/tab_writer.h"

namespace {

// Copies what the notifications carry: their records live only during the call.
class NotifyRecorder final : public IClientCallback {
public:
    // The constructor makes this object the process-wide receiver and the destructor clears the
    // pointer again, so no notification reaches a recorder that is gone.
    NotifyRecorder() { l_pDataChangedNotifyFunc = this; }
    ~NotifyRecorder() { l_pDataChangedNotifyFunc = nullptr; }
    void CoreDataChanged(unsigned int uId, uintptr_t p1, intptr_t) override {
        std::string text;
        // Only the two task notifications have their contents copied. The index title is taken by
        // its byte count, which is also printed at the end, so a test sees both the text and the
        // length. Other ids are recorded with empty text.
        if (uId == CORE_NOTIFY_TASK_INDEX) {
            const KTaskIndex *r = reinterpret_cast<const KTaskIndex *>(p1);
            text = std::to_string(r->nTaskId) + " " + std::to_string(r->nValue) + " " +
                   std::string(r->szTitle, r->nTitleLen) + " " + std::to_string(r->nTitleLen);
        } else if (uId == CORE_NOTIFY_TASK_TRACK) {
            // Here p1 is the text itself rather than a record, and the copy ends at its
            // terminating zero.
            text = reinterpret_cast<const char *>(p1);
        }
        seen.push_back(std::to_string(uId) + ":" + text);
    }
    std::vector<std::string> seen;
};

// Each test gets fresh pools, fakes and a fresh Lua script. The member order matters: rec is
// declared before net and place, which keep its address.
class CoreScriptServices : public ::testing::Test {
protected:
    void SetUp() override {
        // The data root is set before the map list is written, and the services are registered
        // before any script function runs. Map 9 is the only map with a name here.
        testsupport::UseDataRoot(m_Dir.path());
        ASSERT_TRUE(testsupport::WriteFile(m_Dir.file("settings/MapList.ini"), "[List]\n9=town\n9_name=Town\n"));
        g_SetScriptServices(&g_CoreScriptServices);
        // The first row is the column heading, so template 0 is "first" and template 1 is
        // "second".
        std::string table = testsupport::TabText({{"Name"}, {"first"}, {"second"}});
        ASSERT_TRUE(g_NpcSetting.LoadFromBuffer(table.data(), table.size()));
        ASSERT_TRUE(script.Init());
        script.RegisterFunctions(GameScriptFuns, g_GetGameScriptFunNum());
    }
    void TearDown() override {
        script.Exit();
        g_NpcSetting.Clear();
        g_SetScriptServices(nullptr);
        testsupport::ClearDataRoot();
    }

    // Runs a chunk and gives the global R as text ("nil" for none).
    std::string Run(const std::string &code) {
        // Turning R into text inside the chunk lets numbers and nil come back the same way. R is a
        // global of one script state, so a chunk that leaves it unset sees the value of the
        // previous run.
        std::string chunk = code + "\nR = tostring(R)";
        EXPECT_TRUE(script.LoadBuffer(reinterpret_cast<const unsigned char *>(chunk.data()), chunk.size())) << code;
        EXPECT_TRUE(script.ExecuteCode()) << code;
        lua_State *L = script.GetLuaState();
        lua_getglobal(L, "R");
        std::string r = lua_isstring(L, -1) ? lua_tostring(L, -1) : "?";
        // Empties the Lua stack so that results do not pile up over repeated runs.
        lua_settop(L, 0);
        return r;
    }

    testsupport::TempDir m_Dir;
    coretest::Pools pools;
    testsupport::StandInRecorder rec;
    testsupport::FakeNetClient net{&rec};
    testsupport::FakeScenePlace place{&rec};
    NotifyRecorder notes;
    KLuaScript script;
};

TEST_F(CoreScriptServices, ReadThePlayerAndItsNpc) {
    KPlayer &me = Player[CLIENT_PLAYER_INDEX];
    me.m_nIndex = 5;
    // The digits of 123456789 in threes are 123, 456 and 789; the GetSpecTask case expects the
    // middle group. Tasks that were never set, and the index -1, read as 0.
    me.m_cTask.SetSaveVal(3, 123456789);
    Npc[5].m_Level = 12;
    Npc[5].m_SubWorldIndex = 0;
    // The script gets coarser units than the map position: 100 comes back as 3 and -40 as -1.
    coretest::PlaceNpcAt(Npc[5], 100, -40);
    SubWorld[0].m_nMapID = 9;
    me.m_cFaction.m_nCurFaction = 4;

    struct {
        const char *code;
        const char *result;
    } cases[] = {
        {"R = GetLevel()", "12"},
        {"local a, b, c = GetWorldPos()  R = a .. ',' .. b .. ',' .. c", "9,3,-1"},
        {"R = GetTask(3) .. ',' .. GetTask(4) .. ',' .. GetTask(-1)", "123456789,0,0"},
        {"R = GetSpecTask(3, 3, 2)", "456"},
        {"R = GetNpcTempName(0) .. ',' .. GetNpcTempName(1) .. ',' .. GetNpcTempName(7) .. '.'", "first,second,."},
        {"R = GetFactionNo()", "4"},
        {"R = GetFaction() .. '.'", "."},
        {"R = GetWorldName() .. '.'", "Town."},
        {"R = GetWorldName(8) .. '.'", "."},
    };
    for (auto &c : cases)
        EXPECT_EQ(Run(c.code), c.result) << c.code;
    // No current faction after joining one: the newcomer text, as the player keeps it.
    me.m_cFaction.m_nCurFaction = -1;
    me.m_cFaction.m_nAddTimes = 1;
    EXPECT_EQ(Run("R = GetFaction()"), utf2tcvn("Mới nhập giang hồ ", 0));

    // Outside sub world 0 the map id is 0; without a player NPC there is no name to ask for.
    Npc[5].m_SubWorldIndex = 1;
    EXPECT_EQ(Run("local a, b, c = GetWorldPos()  R = a"), "0");
    // GetWorldName then gives no value at all, which Run shows as "nil", while GetLevel still
    // answers the number 0.
    me.m_nIndex = 0;
    EXPECT_EQ(Run("R = GetWorldName()"), "nil");
    EXPECT_EQ(Run("R = GetLevel()"), "0");
}

TEST_F(CoreScriptServices, ReachTheNotificationsTheServerAndThePathFinder) {
    // The title starts with 10 bytes, "a<enter=>b", so the cut at 31 keeps 21 of the 40 x.
    // Replacing the 8-byte tag by one line break then leaves 31 - 7 = 24 bytes.
    Run("NewTask_AddIndex('a<enter=>b' .. strrep('x', 40), 7, 8)  NewTask_TaskTrack('go')");
    ASSERT_EQ(notes.seen.size(), 2u);
    // Cut to 31 bytes, then encoded: the tag became one line break.
    EXPECT_EQ(notes.seen[0], "47:7 8 a\nb" + std::string(21, 'x') + " 24");
    EXPECT_EQ(notes.seen[1], "49:go");

    rec.calls.clear();
    // Requests without an argument send 0. NewTask_TaskNews and NewTask_GetTaskInfo share command
    // 25 and differ only in the value they pass.
    Run("NewTask_GetTaskIndex()  NewTask_TaskNews(5)  NewTask_GetTaskInfo(6)  NewTask_GetTaskTrack()");
    g_CoreScriptServices.SetPathFinder(300, 400);
    EXPECT_EQ(rec.calls, (std::vector<std::string>{"SendClientCmdNotify 24 0", "SendClientCmdNotify 25 5",
                                                   "SendClientCmdNotify 25 6", "SendClientCmdNotify 26 0",
                                                   "KScenePlaceC::SetPathFinder 300 400"}));
}

} // namespace
