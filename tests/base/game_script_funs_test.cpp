/*
 * Runs the game script functions from Lua source and compares what they return, or what they send
 * to the game, with fixed values. Each test gets a fresh script state with the whole function
 * table registered. The recorder supplies the data the functions read, such as level, faction and
 * world names, and keeps the notifications they send, so its fields are set before the script
 * runs. Scripts report through the global R, whose text Eval returns.
 */
#include <gtest/gtest.h>

#include <cstdlib>
#include <string>

#include "base/game_script_funs.h"
#include "base/script_set.h"
#include "support/script_fixture.h"
#include "support/script_services_recorder.h"

namespace {

class GameFuns : public ::testing::Test {
protected:
    testsupport::ScriptDataDir data;
    testsupport::ScriptServicesRecorder game;
    KLuaScript s;

    void SetUp() override {
        // The zone is fixed before any script runs, so time results do not depend on the machine;
        // tzset makes the C library take up the new value.
        setenv("TZ", "UTC", 1);
        tzset();
        s.Init();
        s.RegisterFunctions(GameScriptFuns, g_GetGameScriptFunNum());
    }

    // The text of R after running the source ("nil" when R is nil).
    std::string Eval(const std::string &src) {
        lua_State *L = s.GetLuaState();
        // R is cleared so that a value left by an earlier run cannot pass for this one. Other
        // globals stay, since the state is shared within a test.
        lua_settop(L, 0);
        lua_pushnil(L);
        lua_setglobal(L, "R");
        if (lua4_LoadBuffer(L, src.data(), src.size(), "t") != 0 || lua4_Call(L, 0, 0) != 0) {
            std::string e = lua_tostring(L, -1);
            lua_settop(L, 0);
            return "error: " + e;
        }
        lua_getglobal(L, "R");
        // Numbers are compared as text, and the text is copied before the stack is cleared because
        // Lua may then free its own string.
        std::string r = lua_isnil(L, -1) ? "nil" : lua_tostring(L, -1);
        lua_settop(L, 0);
        return r;
    }
};

TEST_F(GameFuns, TableHasTwentyFiveEntriesInOrder) {
    ASSERT_EQ(g_GetGameScriptFunNum(), 25);
    EXPECT_STREQ(GameScriptFuns[0].name, "Include");
    EXPECT_STREQ(GameScriptFuns[12].name, "SetByte");
    EXPECT_STREQ(GameScriptFuns[24].name, "NewTask_GetTaskTrack");
    EXPECT_EQ(GameScriptFuns[21].func, GameScriptFuns[22].func);
}

TEST_F(GameFuns, BitsBytesAndValues) {
    game.tasks[9] = 123456789;
    game.level = 42;
    game.faction = "emei";
    game.factionNo = 3;
    // GetNpcTempName(5) reads this name back cut to 31 characters.
    game.npcNames[7] = std::string(40, 'n');
    // Bytes and bits count from 1 at the low end: 22136 is 0x5678, so byte 2 is 0x56, or 86.
    // Setting byte 4 of 0 to 255 gives 0xFF000000, which is -16777216 as a signed number.
    // Positions past the end leave the value as it was, as in SetBit(9, 33, 1).
    struct {
        const char *expr;
        const char *want;
    } cases[] = {
        {"GetByte(-1, 4)", "-1"},
        {"GetByte(22136, 2)", "86"},
        {"GetByte(5, 5)", "0"},
        {"SetByte(0, 4, 255)", "-16777216"},
        {"SetByte(7, 0, 1)", "7"},
        {"GetBit(5, 1)", "1"},
        {"GetBit(-1, 32)", "0"},
        {"GetBit(-1, 31)", "1"},
        {"SetBit(0, 32, 0)", "-2147483648"},
        {"SetBit(9, 33, 1)", "9"},
        {"GetSpecTask(3, 9, 2)", "456"},
        {"GetSpecTask(3, 9, 4)", "123456789"},
        {"GetSpecTask(3, 9)", "nil"},
        {"GetTask(9)", "123456789"},
        {"GetTask(10)", "0"},
        {"GetTask()", "nil"},
        {"GetLevel()", "42"},
        {"GetFaction()", "emei"},
        {"GetFactionNo()", "3"},
        {"strlen(GetNpcTempName(5))", "31"},
        {"GetNpcTempName(6)", ""},
        {"GetNpcTempName()", "nil"},
        {"GetTimeDate(\"%H\", 1700000000)", "05"},
        {"GetTimeDate(\"%Y-%m-%d\", 1704042000)", "2024-01-01"},
        {"GetTimeDate(\"%Y-%m-%d\", 1709139600)", "2024-02-29"},
        {"GetTimeDate(\"%Y-%m-%d\", 1677603600)", "2023-03-01"},
        {"GetTimeDate(\"%j %w\", 1704042000)", "001 1"},
        {"GetTimeDate(\"%H\")", "nil"},
        {"GetTimeDate(\"%H\", 1e300)", "nil"},
        {"GetTimeDate(\"\", 5)", "nil"},
        {"GetCurrentTime(2024, 1, 1, 0, 0, 0)", "1704067200"},
        {"GetCurrentTime(2040, 1, 1, 0, 0, 0)", "2208988800"},
        {"GetCurrentTime(2024, 1, 1)", "nil"},
    };
    // GetTimeDate prints seven hours ahead of UTC: 1704042000 is 17:00 on 31 December 2023 in UTC
    // and prints as 2024-01-01. GetCurrentTime applies no shift, and its 2040 case lies beyond a
    // signed 32-bit number.
    for (auto &c : cases)
        EXPECT_EQ(Eval(std::string("R = ") + c.expr), c.want) << c.expr;
    // The real clock is read here, so ranges are checked instead of fixed values.
    EXPECT_EQ(Eval("local y, m, d, h, mi, sec, wd, yd = GetTime() R = (y > 2000 and m >= 1 and m <= 12 and wd <= 6 "
                   "and yd <= 365 and 1 or 0)"),
              "1");
    // lua_tostring gives no text for a Lua boolean, so the comparison has to yield the number 1.
    EXPECT_EQ(Eval("R = GetSourceTime() > 1700000000"), "1");
}

TEST_F(GameFuns, WorldPositionAndNames) {
    game.mapId = 11;
    game.mpsX = 100;
    game.mpsY = -40;
    game.worldNames[11] = "Town";
    game.worldNames[3] = "Cave";
    // With a divisor that takes 100 to 3, -40 becoming -1 means the quotient is cut toward zero;
    // rounding down would give -2.
    EXPECT_EQ(Eval("local m, x, y = GetWorldPos() R = m .. ',' .. x .. ',' .. y"), "11,3,-1");
    game.subWorld = 1;
    // With subWorld at 1 the map id reads 0, while the position is still reported.
    EXPECT_EQ(Eval("local m, x, y = GetWorldPos() R = m .. ',' .. x .. ',' .. y"), "0,3,-1");
    EXPECT_EQ(Eval("R = GetWorldName(3)"), "Cave");
    game.subWorld = 0;
    EXPECT_EQ(Eval("R = GetWorldName()"), "Town");
    game.npcIndex = 0;
    EXPECT_EQ(Eval("R = GetWorldName()"), "nil");
}

TEST_F(GameFuns, TaskNotifications) {
    std::string title(40, 'T');
    EXPECT_EQ(Eval("NewTask_AddIndex('" + title + "', 7, 8)"), "nil");
    // The count is asserted first because the lines below index into the list.
    ASSERT_EQ(game.notifications.size(), 1u);
    EXPECT_EQ(game.notifications[0].id, 47u);
    EXPECT_EQ(game.notifications[0].index.nTaskId, 7);
    EXPECT_EQ(game.notifications[0].index.nValue, 8);
    EXPECT_EQ(std::string(game.notifications[0].index.szTitle), std::string(31, 'T'));
    EXPECT_EQ(game.notifications[0].index.nTitleLen, 31);

    Eval("NewTask_TaskTextOut(5, '" + std::string(600, 'x') + "')");
    Eval("NewTask_TaskTrack('x')");
    Eval("NewTask_AddIndex('a', 1)"); // too few arguments: nothing
    Eval("NewTask_TaskTrack(5)");     // not a text: nothing
    // One entry from above plus two new ones: the calls with a missing or wrong argument add
    // nothing.
    ASSERT_EQ(game.notifications.size(), 3u);
    EXPECT_EQ(game.notifications[1].id, 48u);
    EXPECT_EQ(game.notifications[1].info.nTaskId, 5);
    EXPECT_EQ(game.notifications[1].info.nTextLen, 511);
    EXPECT_EQ(game.notifications[2].id, 49u);
    EXPECT_EQ(game.notifications[2].text, "x");

    Eval("NewTask_GetTaskIndex() NewTask_TaskNews(5) NewTask_GetTaskInfo(5) NewTask_GetTaskTrack() "
         "NewTask_GetTaskInfo()");
    // NewTask_TaskNews and NewTask_GetTaskInfo send the same pair for task 5, and the last call,
    // which has no argument, sends nothing.
    std::vector<std::pair<int, int>> want = {{24, 0}, {25, 5}, {25, 5}, {26, 0}};
    EXPECT_EQ(game.clientNotifies, want);
}

TEST_F(GameFuns, IncludeRunsInTheCallersState) {
    data.write("\\ui\\lib.lua", "libvalue = 5");
    data.write("\\ui\\bad.lua", "libvalue = ");
    EXPECT_EQ(Eval("Include('\\\\ui\\\\lib.lua') R = libvalue"), "5");
    // A file that does not compile, a path with "..", and a missing argument each leave libvalue
    // at 1 and let the calling script run on to set R.
    EXPECT_EQ(Eval("libvalue = 1 Include('\\\\ui\\\\bad.lua') Include('../x.lua') Include() R = libvalue"), "1");
}

} // namespace
