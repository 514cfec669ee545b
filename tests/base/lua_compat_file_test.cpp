#include <gtest/gtest.h>

#include <fstream>
#include <sstream>
#include <string>

#include <lua5.1/lua.hpp>

// The 4.0 library is Lua source of its own: it must compile as Lua 5.1 before the build embeds
// it, and the compile check must catch a broken file.
namespace {

std::string ReadLibrary() {
    std::ifstream in(std::string(TESTS_SOURCE_DIR) + "/../base/lua_compat.lua", std::ios::binary);
    std::ostringstream s;
    s << in.rdbuf();
    return s.str();
}

// Empty when the text compiles, else the compiler's message.
std::string CompileError(const std::string &text) {
    lua_State *L = luaL_newstate();
    std::string error;
    if (luaL_loadbuffer(L, text.data(), text.size(), "=lua_compat.lua") != 0)
        error = lua_tostring(L, -1);
    lua_close(L);
    return error;
}

TEST(LuaCompatFile, CompilesAsLua) {
    const std::string text = ReadLibrary();
    ASSERT_GT(text.size(), 1000u) << "base/lua_compat.lua not found";
    EXPECT_EQ(CompileError(text), "");
    // One stray keyword is enough to fail.
    EXPECT_NE(CompileError(text + "\nend\n"), "");
    EXPECT_NE(CompileError("local x = = 1\n" + text), "");
}

} // namespace
