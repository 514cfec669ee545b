/*
 * Runs short Lua 4.0 scripts through KLuaScript and compares what they leave in the global R, then
 * tests the source rewriter on its own. For each script, Run writes the text into a data folder,
 * loads it in a new KLuaScript, and ReadR turns R into a string that shows its type. The cases
 * cover syntax, library functions, blocked commands, file paths and precompiled chunks; the
 * rewriter test checks refusals and line counts.
 */
#include <gtest/gtest.h>

#include <string>

#include "base/lua_rewrite.h"
#include "base/lua_script.h"
#include "support/files.h"
#include "support/script_fixture.h"

namespace {

// What the global R holds after a script ran: "nil", a number as %.14g, or 's:' + text.
std::string ReadR(KLuaScript &s) {
    lua_State *L = s.GetLuaState();
    // The stack height is restored at the end, so the reading leaves nothing on the script's
    // stack. Types are compared with lua_type because lua_isnumber also accepts numeric strings: 1
    // .. 2 .. 3 must show as "s:123", not "123".
    int top = lua_gettop(L);
    lua_getglobal(L, "R");
    std::string out;
    if (lua_isnil(L, -1))
        out = "nil";
    else if (lua_type(L, -1) == LUA_TNUMBER) {
        char b[64];
        snprintf(b, sizeof b, "%.14g", lua_tonumber(L, -1));
        out = b;
    } else if (lua_type(L, -1) == LUA_TSTRING)
        out = std::string("s:") + lua_tostring(L, -1);
    else
        out = std::string("type:") + lua_typename(L, lua_type(L, -1));
    lua_settop(L, top);
    return out;
}

struct Case {
    const char *src;
    const char *r;
};

class Dialect : public ::testing::Test {
protected:
    testsupport::ScriptDataDir data;

    // Each call gets a new script state, so globals don't pass from one case to the next, but
    // files in the data folder do. Printed output is captured because a failed load reports its
    // reason there, and that text becomes part of the result.
    std::string Run(const std::string &src) {
        data.write("\\t\\case.lua", src);
        KLuaScript s;
        s.Init();
        s.SetScriptName("\\t\\case.lua");
        testing::internal::CaptureStdout();
        int ok = s.Load("\\t\\case.lua");
        std::string printed = testing::internal::GetCapturedStdout();
        if (!ok)
            return "load failed: " + printed;
        return ReadR(s);
    }
};

TEST_F(Dialect, ScriptsSeeLua40) {
    // Comparisons give 1 or nil, so 5 + (1 < 2) is 6, and t[1] = (2 < 1) stores nothing. %x takes
    // the value at the moment the function is created: x = 5, then x = 6, still gives 5. true is
    // an ordinary name, nil until assigned. Angles are in degrees, so atan2(1, 1) gives 45. For
    // tremove(t, 2) on {1, 2, 3}, the removed 2, then 1, 3, the new size 2 and the type of the
    // empty third slot join to "2132nil".
    const Case cases[] = {
        {"local x = 5  f = function() return %x end  x = 6  R = f()", "5"},
        {"x = 5  function g() return %x end  x = 6  R = g()", "5"},
        {"y = 1  t = {k = 10}  function t:m(a) return %y + a + self.k end  y = 2  R = t:m(100)", "111"},
        {"function mk(v) return function() return %v end end  R = mk(7)()", "7"},
        {"local a = 2  R = (function(n) return n * %a end)(21)", "42"},
        {"local a = 3  t = {f = function() return %a end}  R = t.f()", "3"},
        {"t = {a = 1, b = 2}  R = 0  for k, v in t do R = R + v end", "3"},
        {"R = 1 < 2", "1"},
        {"R = 2 < 1", "nil"},
        {"R = not nil", "1"},
        {"R = not 1", "nil"},
        {"R = 5 + (1 < 2)", "6"},
        {"R = \"x\" .. (1 == 1)", "s:x1"},
        {"R = type(1 < 2)", "s:number"},
        {"t = {}  t[1] = (2 < 1)  R = getn(t)", "0"},
        {"function f() return 2 > 1 end  R = (f() == 1)", "1"},
        {"R = (1 < 2) and 5", "5"},
        {"R = (2 < 1) or 7", "7"},
        {"R = (2 < 1) and 5", "nil"},
        {"R = not 1 == nil", "1"},
        {"if not (1 > 2) then R = 'y' else R = 'n' end", "s:y"},
        {"R = 0  while R < 3 do R = R + 1 end", "3"},
        {"R = 2 ^ 3 ^ 2", "512"},
        {"R = -2 ^ 2", "-4"},
        {"R = 1 .. 2 .. 3", "s:123"},
        {"R = 1 --[[ a 4.0 line comment\nR = 2", "2"},
        {"R = \"%x for k in t do --[[\"", "s:%x for k in t do --[["},
        {"R = [[a[[b]]c]]", "s:a[[b]]c"},
        {"R = [[\nline\r\nnext]]", "s:line\r\nnext"},
        {"R = strsub(\"hello\", 2, 3)", "s:el"},
        {"R = strfind(\"abc\", \"b\")", "2"},
        {"R = format(\"%d-%s\", 3, \"x\")", "s:3-x"},
        {"t = {}  tinsert(t, \"a\")  R = getn(t) .. t[1]", "s:1a"},
        {"t = {1, 2, 3}  tinsert(t, 1, 0)  R = t[1] .. t[4] .. getn(t)", "s:034"},
        // In the middle: the later entries move up by one, the earlier ones stay.
        {"t = {1, 2, 3, 4}  tinsert(t, 3, 9)  R = t[1] .. t[2] .. t[3] .. t[4] .. t[5] .. getn(t)", "s:129345"},
        {"t = {1, 2}  tinsert(t, 3, 9)  R = t[1] .. t[2] .. t[3] .. getn(t)", "s:1293"},
        {"t = {1, 2, 3}  R = tremove(t, 2) .. t[1] .. t[2] .. getn(t) .. type(t[3])", "s:2132nil"},
        {"t = {1, 2, 3}  R = tremove(t, 1) .. t[1] .. getn(t)", "s:122"},
        {"t = {n = 5}  R = getn(t)", "5"},
        {"t = {}  t[1e300] = 1  R = getn(t) > 0", "1"},
        {"t = {n = 0 / 0}  R = getn(t)", "0"},
        {"t = {3, 1, 2}  sort(t)  R = t[1] .. t[2] .. t[3]", "s:123"},
        {"t = {3, 1, 2}  sort(t, function(a, b) return a > b end)  R = t[1] .. t[3]", "s:31"},
        {"R = foreachi({5, 6}, function(i, v) if v == 6 then return i end end)", "2"},
        {"R = floor(sin(90) + 0.5)", "1"},
        {"R = floor(atan2(1, 1) + 0.5)", "45"},
        {"R = mod(7, 3)", "1"},
        {"R = true", "nil"},
        {"true = 3  R = true", "3"},
        {"t = {true = 4}  R = t.true", "4"},
        {"R = strbyte(\"A\")", "65"},
        {"R = gsub(\"abc\", \"b\", function(c) end)", "s:ac"},
        {"R = tag({})", "4"},
        {"R = tag(nil) .. tag(1) .. tag('') .. tag(print)", "s:1235"},
        {"t = newtag()  x = settag({}, t)  R = (tag(x) == t)", "1"},
        {"tg = newtag()  settagmethod(tg, 'add', function(a, b) return 99 end)  R = settag({}, tg) + 1", "99"},
        {"settagmethod(tag(nil), 'getglobal', function(n) return n .. '!' end)  R = undefinedname", "s:undefinedname!"},
        {"R = call(function(a, b) return a + b end, {2, 3})", "5"},
        {"R = call(function() error('x') end, {}, 'x', nil)", "nil"},
        {"R = dostring('return 8')", "8"},
        {"R = dostring('x = 1')", "1"},
        {"R = dostring('x = ')", "nil"},
        {"R = type(string) .. type(table) .. type(os) .. type(io) .. type(pcall)", "s:nilnilnilnilnil"},
        {"R = type(loadstring) .. type(require) .. type(package) .. type(loadlib)", "s:nilnilnilnil"},
        {"R = strlen(\"a\\r\\nb\")", "4"},
        {"f = function(...) return arg.n end  R = f(1, 2, 3)", "3"},
        {"R = getglobal('PI') > 3", "1"},
    };
    for (const Case &c : cases)
        EXPECT_EQ(Run(c.src), c.r) << c.src;
}

TEST_F(Dialect, LibraryCorners) {
    // The order of the file cases matters: one writes "ab" to o.txt and reads "b" from offset 1,
    // the next appends "c" and reads "abc", and a later one renames and removes the file. A field
    // n sets the size, so sort on {5, 6, n = 1} has one entry to order. With "p", call packs the
    // results into a table: the function returns one value, so n is 1, although two arguments went
    // in.
    const Case cases[] = {
        {"t = {}  R = tremove(t)", "nil"},
        {"t = {5, 6, n = 1}  sort(t)  R = getn(t) .. t[1] .. t[2]", "s:156"},
        {"R = strbyte(\"A\", 5)", "nil"},
        {"R = strsub(\"hello\", -3)", "s:llo"},
        {"R = call(function(...) return arg.n end, {1, 2, n = 2}, \"p\").n", "1"},
        {"tg = newtag()  settagmethod(tg, 'lt', function(a, b) return 1 end)  R = settag({}, tg) < settag({}, tg)",
         "1"},
        {"tg = newtag()  f = function() end  settagmethod(tg, 'index', f)  R = (gettagmethod(tg, 'index') == f)",
         "1"},
        {"a = newtag()  b = newtag()  settagmethod(a, 'add', function() return 7 end)  copytagmethods(b, a)  "
         "R = settag({}, b) + 1",
         "7"},
        {"g = globals()  R = (g.globals == globals)", "1"},
        {"collectgarbage()  local k, t = gcinfo()  R = (k > 0 and t >= k)", "1"},
        {"function f(a) local n, v = getlocal(1, 1) return n .. v end  R = f(5)", "s:a5"},
        {"R = getlocal(50, 1)", "nil"},
        {"R = getinfo(1).currentline", "1"},
        {"n = 0  setlinehook(function(l) n = n + 1 end)\nx = 1\nsetlinehook(nil)  R = (n > 0)", "1"},
        {"R = setlocale(\"C\")", "nil"},
        {"R = type(date(\"%Y\")) .. type(clock()) .. type(tmpname())", "s:stringnumberstring"},
        {"R = 1  exit(1)  R = 2", "load failed"},
        {"f = openfile(\"o.txt\", \"w\")  write(f, \"ab\")  closefile(f)  f = openfile(\"o.txt\", \"r\")  "
         "seek(f, \"set\", 1)  R = read(f, \"*a\")  closefile(f)",
         "s:b"},
        {"appendto(\"o.txt\")  write(\"c\")  flush()  writeto()  readfrom(\"o.txt\")  R = read(\"*l\")  readfrom()",
         "s:abc"},
        {"R = openfile(\"o.txt\", \"rx\")", "nil"},
        {"R = rename(\"o.txt\", \"p.txt\") .. remove(\"p.txt\")", "s:11"},
        {"R = random(1, 1) + max(1, 2) + min(4, 3) + abs(-1)", "7"},
    };
    for (const Case &c : cases) {
        std::string got = Run(c.src);
        // exit makes the load fail, and captured output follows the prefix, so only the start is
        // compared.
        if (std::string(c.r) == "load failed")
            EXPECT_EQ(got.rfind("load failed", 0), 0u) << c.src;
        else
            EXPECT_EQ(got, c.r) << c.src;
    }
}

TEST_F(Dialect, CommandsRunNothing) {
    std::string marker = data.root() + "/marker";
    // execute must return without an error, as R = 1 runs after it, yet create no file in the data
    // folder or the working directory.
    EXPECT_EQ(Run("execute(\"touch " + marker + "\")  R = 1"), "1");
    EXPECT_FALSE(testsupport::FileExists(marker));
    EXPECT_FALSE(testsupport::FileExists("marker"));
    // None of 5.1's ways to start a command or load native code is reachable.
    EXPECT_EQ(Run("R = 1  if os or io or package or loadlib or require or getfenv then R = 2 end"), "1");
    // Strings have no methods: indexing one is a run-time error.
    EXPECT_NE(Run("R = (\"\").rep").find("错误B"), std::string::npos);
}

TEST_F(Dialect, PathsStayInTheDataFolder) {
    testsupport::TempDir outside;
    std::string secret = outside.file("secret.txt");
    testsupport::WriteFile(secret, "secret");
    data.write("\\x.lua", "R = 5");
    // x.lua does exist in the data root, so nil means the ".." was refused, not dropped from the
    // path.
    EXPECT_EQ(Run("R = dofile(\"../x.lua\")"), "nil");
    EXPECT_EQ(Run("R = readfrom(\"" + secret + "\")"), "nil");
    EXPECT_EQ(Run("R = openfile(\"c:\\\\x.lua\", \"r\")"), "nil");
    // x.lua sets the global R itself. A leading backslash, a leading slash and no separator all
    // name the data root.
    EXPECT_EQ(Run("dofile(\"\\\\x.lua\")"), "5");
    EXPECT_EQ(Run("R = dofile(\"/x.lua\")"), "1"); // a chunk without results gives 1
    EXPECT_EQ(Run("dofile(\"x.lua\")"), "5");
    // Writing and reading back inside the data folder works.
    EXPECT_EQ(Run("writeto(\"out.txt\") write(\"hi\") writeto()  readfrom(\"out.txt\") R = read() readfrom()"),
              "s:hi");
    EXPECT_EQ(testsupport::ReadText(data.root() + "/out.txt"), "hi");
    // The leading slash must not hide the ".." after it; the file has to survive the attempt.
    EXPECT_EQ(Run("R = remove(\"/../out.txt\")"), "nil");
    EXPECT_TRUE(testsupport::FileExists(data.root() + "/out.txt"));
}

TEST_F(Dialect, PrecompiledChunksAreRefused) {
    EXPECT_EQ(Run("R = dostring(strchar(27) .. \"Lua\")"), "nil");
    EXPECT_EQ(Run("R = 1 f = dostring(strchar(27) .. \"LuaQ\") if f then R = 2 end"), "1");
    // Byte 27 followed by "Lua" opens a precompiled chunk, and "Q" is 0x51, the version byte of
    // Lua 5.1. dofile must refuse it just as dostring does.
    data.write("\\bin.lua", std::string("\x1bLuaQ", 5));
    EXPECT_EQ(Run("R = dofile(\"bin.lua\")"), "nil");
}

TEST(Rewrite, KeepsLinesAndRefusesWhat40Refuses) {
    // "%" is valid only in front of a name, as an upvalue, and "#" is no operator, so both 5.1
    // forms fail. A backslash before a line break continues a string; an unclosed one is refused.
    struct R {
        const char *src;
        bool ok;
    } cases[] = {
        {"x = 1 % 2", false},  {"x = #t", false},         {"x = 'abc", false},   {"x = [[abc", false},
        {"x = %", false},      {"f(", false},         {"x = 1", true},
        {"x = \"\\\n\"", true}, {"a.b.c = 1", true},      {"local a, b = 1", true},
    };
    for (const R &c : cases) {
        std::string out, err;
        bool ok = lua4_RewriteSource(c.src, std::string(c.src).size(), "t", out, err);
        EXPECT_EQ(ok, c.ok) << c.src << " -> " << out << " / " << err;
    }
    std::string nul("x = 1\0 y = 2", 12), out, err;
    EXPECT_FALSE(lua4_RewriteSource(nul.data(), nul.size(), "t", out, err));
    EXPECT_EQ(err, "t:1: unexpected symbol");
    // Line breaks survive every rewrite, so messages point at the source line.
    std::string src = "a = 1 < 2\nfunction f() return %a end\nfor k, v in t do\nend\nb = [[x\ny]]\n";
    ASSERT_TRUE(lua4_RewriteSource(src.data(), src.size(), "t", out, err)) << err;
    auto lines = [](const std::string &t) {
        size_t n = 0;
        for (char c : t)
            n += c == '\n';
        return n;
    };
    // The source has six line breaks, one of them inside the long string.
    EXPECT_EQ(lines(out), lines(src));
    // Deep nesting fails cleanly.
    std::string deep(5000, '(');
    // 5000 open parentheses must lead to a false result and not to an exhausted call stack.
    EXPECT_FALSE(lua4_RewriteSource(deep.data(), deep.size(), "t", out, err));
}

} // namespace
