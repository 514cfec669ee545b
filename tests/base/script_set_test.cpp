/*
 * Exercises the client script pool: a list file names scripts, each .lua among them is loaded into
 * the next slot of g_ScriptSet, and g_ScriptMap leads from a path's id to its slot. The tests feed
 * it from a temporary directory or a pak, then call functions in the loaded scripts or look at the
 * slots. Pool, map and counter are globals, so what one test leaves behind would reach the next.
 */
#include <gtest/gtest.h>

#include <cstdint>
#include <string>
#include <vector>

#include "base/file_path.h"
#include "base/pak_archive.h"
#include "base/pak_file.h"
#include "base/pak_list.h"
#include "base/script_set.h"
#include "platform/engine/message_box.h"
#include "support/ini_writer.h"
#include "support/pak_writer.h"
#include "support/script_fixture.h"
#include "support/script_services_recorder.h"

namespace {

// Gives each test its own data directory and an empty message box queue, which matters where
// exactly one box is expected. TearDown resets the counter as well as the scripts, because one
// test sets it to the limit, where loads are refused.
class ScriptSet : public ::testing::Test {
protected:
    testsupport::ScriptDataDir data;
    testsupport::ScriptServicesRecorder game;

    void SetUp() override { eng::clearMessageBoxes(); }
    void TearDown() override {
        nCurrentScriptNum = 0;
        ClearAllScript();
    }
};

TEST_F(ScriptSet, LoadsTheListedScripts) {
    data.write("\\ui\\script.txt", "Path\tNote\n\\Ui\\A.LUA\tfirst\n\\ui\\readme.txt\n\\ui\\a.lua\n");
    data.write("\\ui\\a.lua", "function f(n) return n * 2 end");
    // Rows that do not name a .lua file are not counted, which covers both the heading and
    // readme.txt. A.LUA and a.lua share one id but take slots 0 and 1, and the map keeps the later
    // one.
    EXPECT_EQ(g_IniScriptEngine("\\Ui", 0, 1), 2);
    EXPECT_EQ(g_GetScript("\\ui\\a.lua"), &g_ScriptSet[1]);
    size_t mapped = g_ScriptMap.size();
    EXPECT_EQ(g_GetScript(0x1234u), nullptr);
    // Looking up an unknown id must not add an entry to the map.
    EXPECT_EQ(g_ScriptMap.size(), mapped);

    EXPECT_EQ(g_ExecuteClientScript("\\ui\\a.lua", "f", 21, 1, 0), 42);
    // A script that is not loaded answers 1 in place of a function result.
    EXPECT_EQ(g_ExecuteClientScript("\\ui\\none.lua", "f", 21, 1, 0), 1);

    UnLoadScript(g_CheckFileExist("\\ui\\a.lua"));
    EXPECT_EQ(g_GetScript("\\ui\\a.lua"), nullptr);
    // The return value is the slot number plus one: the reload takes slot 2 and gives 3, which
    // leaves 0 free to mean failure.
    EXPECT_EQ(ReLoadScript("\\UI\\A.lua"), 3);
    EXPECT_EQ(g_GetScript("\\ui\\a.lua"), &g_ScriptSet[2]);
    EXPECT_EQ(ReLoadScript(""), 0);
}

std::vector<uint8_t> Bytes(const std::string &s) {
    return std::vector<uint8_t>(s.begin(), s.end());
}

// The list and the scripts come out of a real pak opened by the pak list; the disk holds only the
// package list and a stale copy of one script that the pak hides.
TEST_F(ScriptSet, LoadsTheListedScriptsFromAPak) {
    testsupport::PakWriter w;
    w.AddPath("\\ui\\script.txt", Bytes("Path\n\\Ui\\A.LUA\n\\ui\\readme.txt\n\\ui\\a.lua\n"));
    w.AddPath("\\ui\\a.lua", Bytes("Include(\"\\\\ui\\\\lib.lua\")\nfunction f(n) return Twice(n) + 1 end"),
              testsupport::PakWriter::Nrv2b);
    w.AddPath("\\ui\\lib.lua", Bytes("function Twice(n) return n * 2 end"));
    // ESC followed by Lua is the signature that opens a precompiled chunk.
    w.AddPath("\\ui\\b.lua", Bytes("\x1bLua"));
    ASSERT_TRUE(w.WriteTo(data.root() + "/data/p.pak"));
    data.write("\\data\\package.ini", testsupport::IniText({{"Package", {{"Path", "//"}, {"0", "p.pak"}}}}));
    data.write("\\ui\\a.lua", "function f(n) return 0 end");
    g_SetPakArchiveOpener(nullptr);
    g_SetPakFileMode(1);
    ASSERT_EQ(g_pcPakList.Open("data\\package.ini"), 1);

    EXPECT_EQ(g_IniScriptEngine("\\Ui", 0, 1), 2);
    EXPECT_EQ(g_GetScript("\\ui\\a.lua"), &g_ScriptSet[1]);
    // Twice(20) + 1 = 41 needs both the packed script and its include; the copy on disk would give
    // 0.
    EXPECT_EQ(g_ExecuteClientScript("\\ui\\a.lua", "f", 20, 1, 0), 41);
    // A precompiled chunk in a pak is refused like one on disk.
    testing::internal::CaptureStdout();
    testing::internal::CaptureStderr();
    EXPECT_EQ(LoadClientScript("\\ui\\b.lua"), 0);
    std::string out = testing::internal::GetCapturedStdout();
    testing::internal::GetCapturedStderr();
    EXPECT_NE(out.find("错误A"), std::string::npos) << out;
    g_pcPakList.Close();
}

TEST_F(ScriptSet, LongPathsShowTheMessageBox) {
    // 4 + 300 + 4 = 308 characters, refused for the length alone, since no such file is written.
    std::string path = "\\ui\\" + std::string(300, 'p') + ".lua";
    EXPECT_EQ(LoadClientScript(path.c_str()), 0);
    auto boxes = eng::takeMessageBoxes();
    ASSERT_EQ(boxes.size(), 1u);
    EXPECT_EQ(boxes[0].text, "path is to long ");
    EXPECT_EQ(boxes[0].title, "script");
}

TEST_F(ScriptSet, EveryLoadGetsAFreshState) {
    data.write("\\ui\\script.txt", "\\ui\\a.lua\n\\ui\\a.lua\n");
    data.write("\\ui\\a.lua", "Secret = 1");
    data.write("\\ui\\b.lua", "function f() return Secret end");
    EXPECT_EQ(g_IniScriptEngine("\\Ui", 0, 1), 2);
    data.write("\\ui\\script.txt", "\\ui\\b.lua\n");
    // A new run clears the pool first, so b.lua gets slot 0, where a.lua had set Secret. A reused
    // state would make f return 1 instead of nil.
    EXPECT_EQ(g_IniScriptEngine("\\Ui", 0, 1), 1);
    KLuaScript *b = g_GetScript("\\ui\\b.lua");
    ASSERT_EQ(b, &g_ScriptSet[0]);
    ASSERT_EQ(b->CallFunction("f", 1, ""), 1);
    EXPECT_TRUE(lua_isnil(b->GetLuaState(), -1));
    // The unmapped duplicate's state was closed by the clear.
    EXPECT_EQ(g_ScriptSet[1].GetLuaState(), nullptr);
}

TEST_F(ScriptSet, TheDiskWalkFindsScripts) {
    data.write("\\ui\\script.txt", "\\ui\\broken.lua\n\\ui\\good.lua\n");
    data.write("\\ui\\broken.lua", "x = ");
    data.write("\\ui\\good.lua", "y = 1");
    data.write("\\ui\\sub\\deep.lua", "z = 1");
    testing::internal::CaptureStdout();
    testing::internal::CaptureStderr();
    int first = g_IniScriptEngine("\\Ui", 0, 1);
    // The walk is on the disk, whose names keep their case.
    int second = g_IniScriptEngine("\\ui", 1, 1); // the walk's good and deep, then good from the list
    // Both captures end before the checks, as gtest would otherwise print its failures into the
    // captured text.
    std::string out = testing::internal::GetCapturedStdout();
    testing::internal::GetCapturedStderr();
    EXPECT_EQ(first, 1);
    EXPECT_EQ(second, 3);
    EXPECT_NE(out.find("-----加载broken.lua文件出错------"), std::string::npos) << out;
    // The list does not name deep.lua, so only the walk can have loaded it.
    EXPECT_NE(g_GetScript("\\ui\\sub\\deep.lua"), nullptr);
}

TEST_F(ScriptSet, FailedLoadsStayFree) {
    data.write("\\ui\\script.txt", "\\ui\\broken.lua\n\\ui\\good.lua\n");
    data.write("\\ui\\broken.lua", "x = ");
    data.write("\\ui\\good.lua", "y = 1");
    testing::internal::CaptureStdout();
    testing::internal::CaptureStderr();
    int n = g_IniScriptEngine("\\Ui", 0, 1);
    testing::internal::GetCapturedStdout();
    testing::internal::GetCapturedStderr();
    EXPECT_EQ(n, 1);
    // broken.lua came first but gave its slot back, so good.lua sits in slot 0.
    EXPECT_EQ(g_GetScript("\\ui\\good.lua"), &g_ScriptSet[0]);
    EXPECT_EQ(g_ScriptSet[1].GetLuaState(), nullptr);
}

TEST_F(ScriptSet, PoolRefusesPastItsEnd) {
    // Raising the counter stands in for filling the pool; the refused load must not map the path
    // either.
    nCurrentScriptNum = MAX_CLIENT_SCRIPT;
    data.write("\\ui\\a.lua", "x = 1");
    EXPECT_EQ(LoadClientScript("\\ui\\a.lua"), 0);
    EXPECT_EQ(g_GetScript("\\ui\\a.lua"), nullptr);
}

} // namespace
