/*
 * Drives the Lua wrapper and the script cache through calls, stack reads, tables, loading and
 * shutdown, and checks return codes, stack depth and printed text. Wrapper calls and raw Lua calls
 * work on the same lua_State, so they share one stack, and steps that count slots clear it first.
 * RecordArgs and Global form a round trip: the first runs as a Lua function and stores its
 * arguments as text, the second reads that text back. Captures of stdout and stderr must be ended
 * before the same stream is captured again.
 */
#include <gtest/gtest.h>

#include <string>

#include "base/lua_script.h"
#include "base/script_cache.h"
#include "support/script_fixture.h"

namespace {

using testing::internal::CaptureStderr;
using testing::internal::CaptureStdout;
using testing::internal::GetCapturedStderr;
using testing::internal::GetCapturedStdout;

// Numbers pass lua_isstring too and are recorded by value, while nil, functions and userdata fall
// back to their type name. Called with 5 and "t" it leaves "2,5,t".
int RecordArgs(lua_State *L) {
    // Keeps what it got in the global "got": count, then each argument as text.
    std::string s = std::to_string(lua_gettop(L));
    // lua_tostring converts a number in its own slot and pushes nothing, so the loop bound does
    // not move.
    for (int i = 1; i <= lua_gettop(L); ++i)
        s += std::string(",") + (lua_isstring(L, i) ? lua_tostring(L, i) : lua_typename(L, lua_type(L, i)));
    lua_pushstring(L, s.c_str());
    lua_setglobal(L, "got");
    return 0;
}

// Gives "nil" for whatever is neither string nor number, so a table reads the same as an unset
// global. The text is copied before the pop, because Lua only guarantees the pointer while the
// value is on the stack.
std::string Global(KLuaScript &s, const char *name) {
    lua_State *L = s.GetLuaState();
    lua_getglobal(L, name);
    std::string v = lua_isstring(L, -1) ? lua_tostring(L, -1) : "nil";
    lua_pop(L, 1);
    return v;
}

TEST(LuaScript, CallFunctionPushesByLetter) {
    KLuaScript s;
    s.Init();
    s.RegisterFunction("f", RecordArgs);
    // The x is no known letter: it pushes nothing and uses up no argument, so "t" still goes to s
    // and the count is 2.
    ASSERT_EQ(s.CallFunction("f", 0, "dxs", 5, "t"), 1);
    EXPECT_EQ(Global(s, "got"), "2,5,t");
    // N pushes nil without using an argument, so 1.5 belongs to n, 7 to d, and the final 1 is a
    // stack index for v, whose slot holds a function.
    ASSERT_EQ(s.CallFunction("f", 0, "Nndv", 1.5, 7, 1), 1);
    EXPECT_EQ(Global(s, "got"), "4,nil,1.5,7,function");
    // An index past the top pushes nil rather than reading outside the stack.
    ASSERT_EQ(s.CallFunction("f", 0, "v", 50), 1);
    EXPECT_EQ(Global(s, "got"), "1,nil");
    ASSERT_EQ(s.CallFunction("f", 0, "p", &s), 1);
    EXPECT_EQ(Global(s, "got"), "1,userdata");
}

TEST(LuaScript, FailedCallReportsAndCleansUp) {
    KLuaScript s;
    s.Init();
    s.SetScriptName("name");
    lua_State *L = s.GetLuaState();
    lua_pushnumber(L, 1);
    lua_pushnumber(L, 2);
    CaptureStderr();
    EXPECT_EQ(s.CallFunction("missing", 1, ""), 0);
    std::string err = GetCapturedStderr();
    EXPECT_NE(err.find("ScriptError 4:[1] (name) \n'\n"), std::string::npos) << err;
    // Two numbers lay on the stack before the call. The check allows the cleanup to take them too,
    // but the error text must not pile up on top of them.
    EXPECT_LE(lua_gettop(L), 1);
}

TEST(LuaScript, GetValuesFromStack) {
    KLuaScript s;
    s.Init();
    lua_State *L = s.GetLuaState();
    double d = -1;
    const char *str = "untouched";
    lua_pushnumber(L, 1);
    // Two letters need two values and there is one, so the call fails before it writes through
    // either pointer.
    EXPECT_EQ(s.GetValuesFromStack("ns", &d, &str), 0);
    EXPECT_EQ(d, -1);
    EXPECT_STREQ(str, "untouched");
    lua_settop(L, 0);

    struct Case {
        const char *fmt;
        int pushKind; // 0 number 3.7, 1 number 5, 2 string "x", 3 table
        int ok;
        const char *want;
        const char *err;
    } cases[] = {
        {"d", 0, 1, "3", nullptr},        {"n", 0, 1, "3.7", nullptr},         {"s", 1, 1, "5", nullptr},
        {"d", 2, 0, nullptr, "ScriptError 10."}, {"s", 3, 0, nullptr, "ScriptError 11."},
    };
    // Number 3.7 read as d loses its fraction and gives 3, and number 5 read as s becomes "5".
    // Text "x" is no number and a table is no string, so those rows fail, with different error
    // numbers.
    for (const Case &c : cases) {
        lua_settop(L, 0);
        switch (c.pushKind) {
        case 0:
            lua_pushnumber(L, 3.7);
            break;
        case 1:
            lua_pushnumber(L, 5);
            break;
        case 2:
            lua_pushstring(L, "x");
            break;
        default:
            lua_newtable(L);
        }
        int di = 0;
        double dn = 0;
        const char *ds = nullptr;
        CaptureStderr();
        // The pointer type has to match the letter: int for d, double for n, const char pointer
        // for s. Hence three separate calls.
        int ok = c.fmt[0] == 'd' ? s.GetValuesFromStack("d", &di)
                 : c.fmt[0] == 'n' ? s.GetValuesFromStack("n", &dn)
                                   : s.GetValuesFromStack("s", &ds);
        std::string err = GetCapturedStderr();
        EXPECT_EQ(ok, c.ok) << c.fmt << c.pushKind;
        if (c.ok) {
            // For n the text stays empty and the double is compared directly, since std::to_string
            // would give "3.700000".
            std::string got = c.fmt[0] == 'd' ? std::to_string(di) : c.fmt[0] == 's' ? ds : "";
            if (c.fmt[0] == 'n')
                EXPECT_DOUBLE_EQ(dn, 3.7);
            else
                EXPECT_EQ(got, c.want);
        } else {
            EXPECT_NE(err.find(c.err), std::string::npos) << err;
        }
    }
    // Unknown letters count for the start but take neither a slot nor a pointer.
    lua_settop(L, 0);
    lua_pushnumber(L, 9);
    lua_pushnumber(L, 8);
    int di = 0;
    // Two letters over two values start at slot 1. The x does not move on from it, so d reads 9
    // and not the 8 on top.
    EXPECT_EQ(s.GetValuesFromStack("xd", &di), 1);
    EXPECT_EQ(di, 9);
    EXPECT_EQ(s.GetValuesFromStack("d", static_cast<int *>(nullptr)), 0);
    EXPECT_EQ(s.GetValuesFromStack(""), 0);
}

TEST(LuaScript, SafeCallEndNeverGoesBelowTheStack) {
    KLuaScript s;
    s.Init();
    lua_State *L = s.GetLuaState();
    auto fill = [&](int n) {
        lua_settop(L, 0);
        for (int i = 0; i < n; ++i)
            lua_pushnumber(L, i);
    };
    // Values left are values - n + 1, never under 0: 3 values with n 3 leave 1, and 4 with n 2
    // leave 3. An n of 8 on 3 values would give -4 and leaves 0, and n 0 empties the stack.
    struct {
        int values;
        int n; // -1: top, -2: top + 5
        int left;
    } cases[] = {{3, 0, 0}, {3, -1, 1}, {0, -1, 0}, {3, -2, 0}, {4, 2, 3}};
    for (auto &c : cases) {
        fill(c.values);
        // SafeCallBegin reports the current top, so it has to run after fill.
        int n = c.n == -1 ? s.SafeCallBegin() : c.n == -2 ? s.SafeCallBegin() + 5 : c.n;
        s.SafeCallEnd(n);
        EXPECT_EQ(lua_gettop(L), c.left) << c.values << " " << c.n;
    }
}

TEST(LuaScript, TablesGlobalsAndStackSpace) {
    // The constructor alone gives a usable state of the requested size; Init follows further down,
    // and L must stay valid across it.
    KLuaScript s(128);
    lua_State *L = s.GetLuaState();
    EXPECT_EQ(s.GetStackSpace(), 128);
    lua_pushnumber(L, 1);
    lua_pushnumber(L, 2);
    lua_pushnumber(L, 3);
    EXPECT_EQ(s.GetStackSpace(), 125);
    lua_settop(L, 0);
    KLuaScript closed;
    closed.Exit();
    EXPECT_EQ(closed.GetStackSpace(), 0);
    EXPECT_EQ(closed.SafeCallBegin(), 0);
    EXPECT_EQ(closed.RegisterFunction("f", RecordArgs), 0);

    s.Init();
    lua_settop(L, 0);
    lua_pushnumber(L, 1);
    EXPECT_EQ(s.ModifyTable(""), -1);
    EXPECT_EQ(lua_gettop(L), 1);
    int t = s.CreateTable();
    EXPECT_EQ(t, 2);
    EXPECT_EQ(Lua_SetTable_IntFromName(L, t, "a", 5), 1);
    EXPECT_EQ(Lua_SetTable_StringFromId(L, t, 1, "one"), 1);
    // Slot 1 holds a number and slot 40 lies past the top, so both writes are refused with 0.
    EXPECT_EQ(Lua_SetTable_IntFromName(L, 1, "a", 5), 0);
    EXPECT_EQ(Lua_SetTable_IntFromName(L, 40, "a", 5), 0);
    s.SetGlobalName("T");
    s.SetGlobalName(nullptr);
    // SetGlobalName took the table off the stack and the null name changed nothing, so the table
    // comes back at index 2, above the number.
    EXPECT_EQ(s.ModifyTable("T"), 2);
    lua_getfield(L, -1, "a");
    EXPECT_EQ(lua_tonumber(L, -1), 5);
    lua_settop(L, 0);

    // Lua_GetValuesFromStack starts at 1 when the stack is short, and reports nothing.
    lua_pushnumber(L, 4);
    lua_pushstring(L, "z");
    double d = 0;
    const char *str = nullptr;
    EXPECT_EQ(Lua_GetValuesFromStack(L, "ns", &d, &str), 1);
    EXPECT_EQ(d, 4);
    EXPECT_STREQ(str, "z");
    // With the letters swapped, 4 can be read as text but "z" is not a number, so the whole call
    // fails.
    EXPECT_EQ(Lua_GetValuesFromStack(L, "sn", &str, &d), 0);
    lua_settop(L, 0);
    EXPECT_EQ(Lua_GetValuesFromStack(L, "n", &d), 0);
}

// Stop may be repeated, but Resume succeeds only while the script is stopped, so its second call
// gives 0. After Exit there is nothing left to resume.
TEST(LuaScript, StopAndResume) {
    KLuaScript s;
    s.Init();
    s.RegisterFunction("f", RecordArgs);
    EXPECT_EQ(s.Stop(), 1);
    CaptureStderr();
    EXPECT_EQ(s.CallFunction("f", 0, ""), 0);
    EXPECT_NE(GetCapturedStderr().find("ScriptError 20."), std::string::npos);
    EXPECT_EQ(s.Stop(), 1);
    EXPECT_EQ(s.Resume(), 1);
    EXPECT_EQ(s.Resume(), 0);
    EXPECT_EQ(s.CallFunction("f", 0, ""), 1);
    s.Exit();
    EXPECT_EQ(s.Resume(), 0);
}

class LuaScriptLoad : public ::testing::Test {
protected:
    testsupport::ScriptDataDir data;
};

TEST_F(LuaScriptLoad, LoadReportsEachFailure) {
    data.write("\\bad.lua", "x = ");
    data.write("\\boom.lua", "error('boom')");
    // The length is given because the text ends in a zero byte, which the plain constructor would
    // drop.
    data.write("\\bin.lua", std::string("\x1bLua\x51\x00", 6));
    data.write("\\ok.lua", "function main() ran = 1 end");
    KLuaScript s;
    s.Init();
    CaptureStdout();
    CaptureStderr();
    EXPECT_EQ(s.Load("\\missing.lua"), 0);
    EXPECT_EQ(GetCapturedStderr(), "");
    EXPECT_EQ(GetCapturedStdout(), "");

    // Message A stands for a script refused before it runs, as with a syntax error or a
    // precompiled chunk; B for one that compiles and then fails while running.
    struct {
        const char *path;
        const char *out;
        const char *err;
    } cases[] = {
        {"\\bad.lua", "Load Script \\bad.lua 错误A!!\n", "ScriptError 3."},
        {"\\boom.lua", "Load Script \\boom.lua 错误B!!\n", "boom"},
        {"\\bin.lua", "Load Script \\bin.lua 错误A!!\n", "bin.lua: a precompiled chunk cannot be loaded"},
    };
    for (auto &c : cases) {
        // Skips the leading backslash, so the name is "bin.lua", as the expected error text has
        // it.
        s.SetScriptName(c.path + 1);
        CaptureStdout();
        CaptureStderr();
        EXPECT_EQ(s.Load(c.path), 0);
        std::string out = GetCapturedStdout(), err = GetCapturedStderr();
        EXPECT_NE(out.find(c.out), std::string::npos) << out;
        EXPECT_NE(err.find(c.err), std::string::npos) << err;
    }
    lua_settop(s.GetLuaState(), 0);
    EXPECT_EQ(s.Load("\\ok.lua"), 1);
    // Load ran the chunk, which only defines main; ran is set once Execute calls it.
    EXPECT_EQ(s.Execute(), 1);
    EXPECT_EQ(Global(s, "ran"), "1");

    // The literal is split because a hex escape takes as many hex digits as follow, and a, b and c
    // are hex digits.
    std::string bytes("\x1b" "abc", 4);
    CaptureStderr();
    EXPECT_EQ(s.LoadBuffer(reinterpret_cast<const unsigned char *>(bytes.data()), bytes.size()), 0);
    EXPECT_NE(GetCapturedStderr().find("ScriptError 3."), std::string::npos);
}

TEST_F(LuaScriptLoad, ScriptCacheNodes) {
    data.write("\\c.lua", "v = 1");
    data.write("\\d.lua", "v = 2");
    KScriptCache cache;
    cache.Init(1);
    CaptureStdout();
    // A missing file still gives a node, but one with no script, so callers have to test Script
    // and not just the node.
    KCacheNode *missing = cache.NewNode("\\none.lua");
    GetCapturedStdout();
    ASSERT_NE(missing, nullptr);
    EXPECT_EQ(KScriptCache::Script(missing), nullptr);

    KCacheNode *node = cache.GetNode("\\c.lua", nullptr);
    ASSERT_NE(KScriptCache::Script(node), nullptr);
    EXPECT_EQ(Global(*KScriptCache::Script(node), "v"), "1");
    EXPECT_EQ(cache.GetNode("\\c.lua", node), node);

    // Past the limit the oldest unused node is reused for the next script.
    cache.Prepare();
    KCacheNode *reused = cache.NewNode("\\d.lua");
    EXPECT_EQ(Global(*KScriptCache::Script(reused), "v"), "2");
    // The node itself can still be asked after this; it just has no script.
    cache.FreeNode(reused);
    EXPECT_EQ(KScriptCache::Script(reused), nullptr);
}

TEST(LuaScript, TagsAndUserData) {
    KLuaScript s;
    s.Exit();
    s.Init();
    // Fetched after Exit and Init, since Exit drops the earlier state.
    lua_State *L = s.GetLuaState();
    EXPECT_GT(s.GetUserTag(), LUA4_TFUNCTION);
    int x = 0;
    lua4_PushUserTag(L, &x, s.GetUserTag());
    EXPECT_EQ(lua4_Tag(L, -1), s.GetUserTag());
    EXPECT_EQ(lua4_ToUserData(L, -1), &x);
    lua_settop(L, 0);
    lua_pushnumber(L, 1);
    EXPECT_EQ(lua4_ToUserData(L, 1), nullptr);
    lua_settop(L, 0);
}

} // namespace

namespace {

int One(lua_State *L) {
    lua_pushnumber(L, 1);
    return 1;
}

TEST(LuaScript, LifetimeMessages) {
    const TLua_Funcs funcs[] = {{"one", One}};
    KLuaScript s;
    CaptureStdout();
    EXPECT_EQ(s.SetInIt(64, funcs, 1), 1);
    EXPECT_EQ(GetCapturedStdout(), "----脚本分配内存:64----\n");
    EXPECT_EQ(s.GetStackSpace(), 64);
    EXPECT_EQ(s.CallFunction("one", 1, ""), 1);
    EXPECT_EQ(lua_tonumber(s.GetLuaState(), -1), 1);

    // Nothing to run on an empty stack: a failure that leaves one message, never a pop below the bottom.
    lua_settop(s.GetLuaState(), 0);
    CaptureStdout();
    EXPECT_EQ(s.ExecuteCode(), 0);
    EXPECT_EQ(GetCapturedStdout(), "-------------Lua_Execute 错误---------------");
    EXPECT_EQ(lua_gettop(s.GetLuaState()), 0);

    s.Exit();
    EXPECT_EQ(s.IsRunning(), 0);
    CaptureStdout();
    CaptureStderr();
    s.RegisterStandardFunctions();
    EXPECT_EQ(s.ExecuteCode(), 0);
    EXPECT_EQ(s.Execute(), 0);
    std::string err = GetCapturedStderr();
    // RegisterStandardFunctions and ExecuteCode ran without a state, and their messages are
    // compared as one text, so the order of the calls matters.
    EXPECT_EQ(GetCapturedStdout(), "m_LuaState 为空!!!..-------------m_LuaState 为空---------------");
    EXPECT_NE(err.find("ScriptError 20."), std::string::npos);

    std::string longName(300, 'n');
    s.SetScriptName(longName.c_str());
    EXPECT_EQ(std::string(s.GetScriptName()), std::string(255, 'n'));
    CaptureStderr();
    // The name alone fills 255 bytes, so the message cannot fit and is cut.
    s.ScriptError(4, 1);
    EXPECT_EQ(GetCapturedStderr().size(), 199u + 2u); // 199 bytes of the cut text, then "'\n"
    CaptureStdout();
    lua_outoutmsg("out");
    EXPECT_EQ(GetCapturedStdout(), "out'\n");
}

} // namespace
