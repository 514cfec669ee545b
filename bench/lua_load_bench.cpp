// Compiling a script through the 4.0 dialect rewrite against compiling the same text as plain 5.1.
#include <benchmark/benchmark.h>

#include <string>

#include "base/lua_compat.h"

namespace {

std::string Source() {
    std::string s;
    for (int i = 0; i < 200; ++i) {
        s += "function f" + std::to_string(i) + "(a, b)\n";
        s += "    local t = {n = 0; a, b, \"x\" .. a}\n";
        s += "    if a < b and not (b == 3) then return a + b * 2 elseif a == b then return nil end\n";
        s += "    while a < 10 do a = a + 1 end  -- a comment\n";
        s += "    return t[1], strsub(\"hello\", 1, 2)\n";
        s += "end\n";
    }
    return s;
}

void BM_LoadScript_ours(benchmark::State &state) {
    std::string src = Source();
    lua_State *L = lua4_Open(128);
    for (auto _ : state) {
        int r = lua4_LoadBuffer(L, src.data(), src.size(), "bench");
        benchmark::DoNotOptimize(r);
        // Each load leaves a chunk or an error message on the stack, which would grow with every
        // iteration if not emptied.
        lua_settop(L, 0);
    }
    lua4_Close(L);
}

void BM_LoadScript_ref(benchmark::State &state) {
    std::string src = Source();
    lua_State *L = lua4_Open(128);
    for (auto _ : state) {
        int r = luaL_loadbuffer(L, src.data(), src.size(), "bench");
        benchmark::DoNotOptimize(r);
        lua_settop(L, 0);
    }
    lua4_Close(L);
}

BENCHMARK(BM_LoadScript_ours);
BENCHMARK(BM_LoadScript_ref);

} // namespace
