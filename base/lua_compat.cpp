/*
 * Gives Lua 5.1 a Lua 4.0 face for a host and its scripts. A state is opened with its stack size
 * and tag table first; the standard libraries then go in through a Lua library chunk that receives
 * 5.1's tables and the C helpers defined here. Source from a buffer, a string or a file passes
 * through one loader, which rewrites it before 5.1 compiles it. Tags are numbers backed by
 * metatables, and the Lua registry holds the state that these parts share.
 */
#include "base/lua_compat.h"

#include <cerrno>
#include <cstdio>
#include <cstring>
#include <string>
#include <vector>

#include "base/lua_rewrite.h"
#include "base/script_file.h"
// kLibrary, kLibrarySize: the 4.0 library, base/lua_compat.lua, embedded by the build.
#include "generated/lua_compat_lua.h"

const char *const LUA4_PRECOMPILED_MESSAGE = "a precompiled chunk cannot be loaded";

namespace {

const char *const kRegStackSize = "lua4.stacksize";
const char *const kRegTags = "lua4.tags";
const char *const kRegLastTag = "lua4.lasttag";
const char *const kRegIoEnv = "lua4.ioenv";
const char *const kTagField = "__tag4";

// 4.0's default stack when the caller gives none.
constexpr int kDefaultStack = 1024;
// 5.1 refuses to grow the C stack beyond this many slots at once.
constexpr int kMaxStack = 8000;

int RegInt(lua_State *L, const char *key) {
    lua_getfield(L, LUA_REGISTRYINDEX, key);
    int v = lua_isnumber(L, -1) ? static_cast<int>(lua_tointeger(L, -1)) : 0;
    lua_pop(L, 1);
    return v;
}

struct OpenArgs {
    int stack;
};

// Runs under lua_cpcall, so a memory error comes back as a status instead of reaching the panic
// function. The last tag starts at LUA4_TFUNCTION (5), so the first tag handed out is 6 and cannot
// collide with a basic type.
int OpenRegistry(lua_State *L) {
    OpenArgs *a = static_cast<OpenArgs *>(lua_touserdata(L, 1));
    lua_pushinteger(L, a->stack);
    lua_setfield(L, LUA_REGISTRYINDEX, kRegStackSize);
    lua_newtable(L);
    lua_setfield(L, LUA_REGISTRYINDEX, kRegTags);
    lua_pushinteger(L, LUA4_TFUNCTION);
    lua_setfield(L, LUA_REGISTRYINDEX, kRegLastTag);
    return 0;
}

// Pushes the metatable of a tag, or nil.
void PushTagMeta(lua_State *L, int tag) {
    lua_getfield(L, LUA_REGISTRYINDEX, kRegTags);
    if (!lua_istable(L, -1)) {
        lua_pop(L, 1);
        lua_pushnil(L);
        return;
    }
    lua_rawgeti(L, -1, tag);
    lua_remove(L, -2);
}

// Calls the script's _ERRORMESSAGE the moment an error is raised, as 4.0 does; the message
// itself goes on unchanged.
int ErrorHandler(lua_State *L) {
    lua_getfield(L, LUA_GLOBALSINDEX, "_ERRORMESSAGE");
    if (lua_isfunction(L, -1)) {
        // The script's handler runs in a protected call of its own: if it fails, its error is
        // dropped and the original message is still the one returned.
        lua_pushvalue(L, 1);
        if (lua_pcall(L, 1, 0, 0) != 0)
            lua_pop(L, 1);
    } else {
        lua_pop(L, 1);
    }
    lua_settop(L, 1);
    return 1;
}

// ---- helpers handed to the library chunk ----

// A number as an integer, truncated; out of range and NaN are clamped instead of overflowing.
lua_Integer ToInteger(lua_Number d) {
    // NaN has to be caught first: it fails both range comparisons below and would reach the cast,
    // which is undefined for it.
    if (!(d == d))
        return 0;
    if (d >= 9.0e15)
        return static_cast<lua_Integer>(9.0e15);
    if (d <= -9.0e15)
        return static_cast<lua_Integer>(-9.0e15);
    return static_cast<lua_Integer>(d);
}

// 4.0's getn: field n when it is a number, else the largest numeric key with a value.
int H_getn(lua_State *L) {
    luaL_checktype(L, 1, LUA_TTABLE);
    lua_getfield(L, 1, "n");
    if (lua_type(L, -1) == LUA_TNUMBER) {
        lua_pushinteger(L, ToInteger(lua_tonumber(L, -1)));
        return 1;
    }
    lua_pop(L, 1);
    // Starting from 0 makes an empty table, or one with only negative number keys, give 0; a table
    // with values at 1, 2 and 10 gives 10, gaps included.
    lua_Number max = 0;
    lua_pushnil(L);
    while (lua_next(L, 1)) {
        if (lua_type(L, -2) == LUA_TNUMBER && !lua_isnil(L, -1)) {
            lua_Number k = lua_tonumber(L, -2);
            if (k > max)
                max = k;
        }
        lua_pop(L, 1);
    }
    lua_pushinteger(L, ToInteger(max));
    return 1;
}

int H_loadstring(lua_State *L) {
    size_t len = 0;
    const char *s = luaL_checklstring(L, 1, &len);
    const char *name = luaL_optstring(L, 2, s);
    std::string chunk(name, strnlen(name, 60));
    if (lua4_LoadBuffer(L, s, len, chunk.c_str()) != 0) {
        // The loader left its message on top; slipping nil beneath it gives the script the pair
        // nil, message.
        lua_pushnil(L);
        lua_insert(L, -2);
        return 2;
    }
    return 1;
}

int H_loadfile(lua_State *L) {
    const char *name = luaL_checkstring(L, 1);
    std::vector<unsigned char> buf;
    std::string canon;
    if (!g_ScriptCanonicalPath(name, canon)) {
        lua_pushnil(L);
        lua_pushfstring(L, "cannot open %s: path outside the data folder", name);
        return 2;
    }
    if (!g_ScriptReadFile(name, buf)) {
        lua_pushnil(L);
        lua_pushfstring(L, "cannot read %s", name);
        return 2;
    }
    if (lua4_LoadBuffer(L, reinterpret_cast<const char *>(buf.data()), buf.size(), name) != 0) {
        lua_pushnil(L);
        lua_insert(L, -2);
        return 2;
    }
    return 1;
}

// Accepts r, w or a followed by at most two characters out of + and b, in either order: "rb+" and
// "r+b" pass, "rt" and an empty mode do not.
bool ValidMode(const char *m) {
    if (!m || (m[0] != 'r' && m[0] != 'w' && m[0] != 'a'))
        return false;
    for (const char *p = m + 1; *p; ++p)
        if (*p != '+' && *p != 'b')
            return false;
    return std::strlen(m) <= 3;
}

// A 5.1 file handle for a confined disk path, made the way the io library makes its own, so that
// the handle's methods, closing and collection all work.
int H_openfile(lua_State *L) {
    size_t len = 0;
    const char *name = luaL_checklstring(L, 1, &len);
    const char *mode = luaL_optstring(L, 2, "r");
    std::string path;
    if (!ValidMode(mode)) {
        lua_pushnil(L);
        lua_pushfstring(L, "invalid mode %s", mode);
        return 2;
    }
    if (!g_ScriptDiskPath(name, len, path)) {
        lua_pushnil(L);
        lua_pushfstring(L, "%s: path outside the data folder", name);
        return 2;
    }
    // The handle exists with a null file before fopen runs, so a Lua error in between loses no
    // open file, and the io library's collector takes a null handle as closed.
    FILE **pf = static_cast<FILE **>(lua_newuserdata(L, sizeof(FILE *)));
    *pf = nullptr;
    luaL_getmetatable(L, LUA_FILEHANDLE);
    lua_setmetatable(L, -2);
    lua_getfield(L, LUA_REGISTRYINDEX, kRegIoEnv);
    lua_setfenv(L, -2);
    *pf = std::fopen(path.c_str(), mode);
    if (!*pf) {
        // Saved at once, because the Lua calls that follow may change errno before the text is
        // built.
        int e = errno;
        lua_pushnil(L);
        lua_pushfstring(L, "%s: %s", name, std::strerror(e));
        return 2;
    }
    return 1;
}

int H_remove(lua_State *L) {
    size_t len = 0;
    const char *name = luaL_checklstring(L, 1, &len);
    std::string path;
    if (!g_ScriptDiskPath(name, len, path) || std::remove(path.c_str()) != 0) {
        lua_pushnil(L);
        lua_pushfstring(L, "cannot remove %s", name);
        return 2;
    }
    lua_pushinteger(L, 1);
    return 1;
}

int H_rename(lua_State *L) {
    size_t la = 0, lb = 0;
    const char *a = luaL_checklstring(L, 1, &la);
    const char *b = luaL_checklstring(L, 2, &lb);
    std::string pa, pb;
    if (!g_ScriptDiskPath(a, la, pa) || !g_ScriptDiskPath(b, lb, pb) || std::rename(pa.c_str(), pb.c_str()) != 0) {
        lua_pushnil(L);
        lua_pushfstring(L, "cannot rename %s", a);
        return 2;
    }
    lua_pushinteger(L, 1);
    return 1;
}

int H_newtag(lua_State *L) {
    lua_pushinteger(L, lua4_NewTag(L));
    return 1;
}

int H_tag(lua_State *L) {
    luaL_checkany(L, 1);
    lua_pushinteger(L, lua4_Tag(L, 1));
    return 1;
}

int H_tagmeta(lua_State *L) {
    PushTagMeta(L, static_cast<int>(luaL_checkinteger(L, 1)));
    return 1;
}

const luaL_Reg kHelpers[] = {
    {"getn", H_getn},         {"loadstring", H_loadstring}, {"loadfile", H_loadfile}, {"openfile", H_openfile},
    {"remove", H_remove},     {"rename", H_rename},         {"newtag", H_newtag},     {"tag", H_tag},
    {"tagmeta", H_tagmeta},   {nullptr, nullptr},
};

// Opens 5.1's libraries against a temporary globals table, then passes that table to the library
// chunk. An error in any step unwinds to the protected call in lua4_OpenStdLibs.
int OpenLibs(lua_State *L) {
    lua_sethook(L, nullptr, 0, 0); // a script hook must not watch the library being built
    lua_settop(L, 0);
    // 5.1's libraries go into a table of their own; the scripts' globals get only 4.0's names.
    lua_pushvalue(L, LUA_GLOBALSINDEX); // 1: the globals
    lua_newtable(L);                    // 2: 5.1's library
    lua_pushvalue(L, 2);
    lua_replace(L, LUA_GLOBALSINDEX);
    const lua_CFunction opens[] = {luaopen_base, luaopen_io, luaopen_string, luaopen_math, luaopen_debug,
                                   luaopen_table, luaopen_os};
    // The openers are called as Lua functions rather than directly, since luaopen_io replaces the
    // environment of the function it runs in.
    for (lua_CFunction f : opens) {
        lua_pushcfunction(L, f);
        lua_call(L, 0, 0);
    }
    // The real globals return before the library chunk is loaded, because a chunk takes the
    // globals table of that moment as its environment.
    lua_pushvalue(L, 1);
    lua_replace(L, LUA_GLOBALSINDEX);
    lua_settop(L, 2);

    // io handles made by the host need the io library's environment (its close function).
    lua_getfield(L, 2, "io");
    lua_getfield(L, -1, "open");
    lua_getfenv(L, -1);
    lua_setfield(L, LUA_REGISTRYINDEX, kRegIoEnv);
    lua_settop(L, 2);

    // Strings have no methods in 4.0.
    lua_pushliteral(L, "");
    lua_pushnil(L);
    // 5.1 keeps one metatable for the string type, so clearing it through one string affects them
    // all; this has to follow luaopen_string, which sets it.
    lua_setmetatable(L, -2);
    lua_pop(L, 1);

    // Loaded straight through 5.1, not through lua4_LoadBuffer, so the library is compiled as 5.1
    // source without any rewriting.
    if (luaL_loadbuffer(L, reinterpret_cast<const char *>(kLibrary), kLibrarySize, "=lua4") != 0)
        lua_error(L);
    // The chunk receives three arguments: 5.1's library table, the table of C helpers and the
    // scripts' globals.
    lua_pushvalue(L, 2);
    lua_newtable(L);
    luaL_register(L, nullptr, kHelpers);
    lua_pushvalue(L, LUA_GLOBALSINDEX);
    lua_call(L, 3, 0);
    lua_settop(L, 0);
    return 0;
}

} // namespace

// Clamps the request, so 0 becomes 1024 and 20000 becomes 8000, and records the clamped size. If
// the registry setup or the stack growth fails, the state is closed again and null returned.
lua_State *lua4_Open(int nStackSize) {
    if (nStackSize <= 0)
        nStackSize = kDefaultStack;
    if (nStackSize > kMaxStack)
        nStackSize = kMaxStack;
    lua_State *L = luaL_newstate();
    if (!L)
        return nullptr;
    OpenArgs a{nStackSize};
    if (lua_cpcall(L, OpenRegistry, &a) != 0 || !lua_checkstack(L, nStackSize)) {
        lua_close(L);
        return nullptr;
    }
    return L;
}

void lua4_Close(lua_State *L) {
    if (L)
        lua_close(L);
}

int lua4_GetStackSpace(lua_State *L) {
    if (!L)
        return 0;
    // Counts against the recorded size, not against 5.1's real stack: with 1024 recorded and 10
    // values in use this gives 1014.
    int n = RegInt(L, kRegStackSize) - lua_gettop(L);
    return n > 0 ? n : 0;
}

int lua4_ErrorCode(int nStatus51) {
    switch (nStatus51) {
    case 0:
        return 0;
    case LUA_ERRSYNTAX:
        return LUA4_ERRSYNTAX;
    case LUA_ERRMEM:
        return LUA4_ERRMEM;
    case LUA_ERRERR:
        return LUA4_ERRERR;
    default:
        return LUA4_ERRRUN;
    }
}

int lua4_OpenStdLibs(lua_State *L) {
    if (!L)
        return LUA4_ERRRUN;
    if (!lua_checkstack(L, 1))
        return LUA4_ERRMEM;
    return lua4_ErrorCode(lua_cpcall(L, OpenLibs, nullptr));
}

int lua4_LoadBuffer(lua_State *L, const char *pBuf, size_t nLen, const char *pChunkName) {
    if (!L)
        return LUA4_ERRSYNTAX;
    if (!lua_checkstack(L, 2))
        return LUA4_ERRMEM;
    const char *name = pChunkName ? pChunkName : "?";
    if (pBuf && nLen > 0 && static_cast<unsigned char>(pBuf[0]) == 0x1B) {
        // 5.1 would take its own bytecode unverified; no path runs bytecode.
        lua_pushfstring(L, "%s: %s", name, LUA4_PRECOMPILED_MESSAGE);
        return LUA4_ERRSYNTAX;
    }
    std::string src, err;
    // A null or empty buffer is rewritten as empty source and compiles to a function that does
    // nothing.
    if (!lua4_RewriteSource(pBuf, pBuf ? nLen : 0, name, src, err)) {
        lua_pushlstring(L, err.data(), err.size());
        return LUA4_ERRSYNTAX;
    }
    // The "@" marks the name as a file name, so 5.1 prints it plain, as in "a.lua:3:", instead of
    // as [string "..."].
    std::string chunk = std::string("@") + name;
    int st = luaL_loadbuffer(L, src.data(), src.size(), chunk.c_str());
    return lua4_ErrorCode(st);
}

int lua4_Call(lua_State *L, int nArgs, int nResults) {
    if (!L)
        return LUA4_ERRRUN;
    if (!lua_checkstack(L, 1))
        return LUA4_ERRMEM;
    int base = lua_gettop(L) - nArgs; // the function's slot
    if (nArgs < 0 || base < 1) {
        // Like every failed call, it leaves one message.
        lua_pushliteral(L, "no function to call");
        return LUA4_ERRRUN;
    }
    lua_pushcfunction(L, ErrorHandler);
    // The handler goes below the function, since lua_pcall consumes everything from the function
    // up. With two arguments and a top of 3 the function is at 1; the insert puts the handler at 1
    // and the function at 2, and the remove afterwards takes the handler from under the results or
    // the message.
    lua_insert(L, base);
    int st = lua_pcall(L, nArgs, nResults, base);
    lua_remove(L, base);
    return lua4_ErrorCode(st);
}

void lua4_SetTop(lua_State *L, int nIndex) {
    if (!L)
        return;
    int top = lua_gettop(L);
    if (nIndex >= 0) {
        if (nIndex > top && !lua_checkstack(L, nIndex - top))
            return;
        lua_settop(L, nIndex);
        return;
    }
    // With 3 values, -1 keeps all 3, -2 leaves 2, and -5 would give -1, which becomes an empty
    // stack.
    int t = top + nIndex + 1;
    lua_settop(L, t > 0 ? t : 0);
}

void lua4_SetGCThreshold(lua_State *L, int nKBytes) {
    // LUA_GCCOUNT reports kilobytes. The limit is not stored, so it acts once per call and leaves
    // the collector's own settings as they were.
    if (L && lua_gc(L, LUA_GCCOUNT, 0) > nKBytes)
        lua_gc(L, LUA_GCCOLLECT, 0);
}

namespace {
// Reserves the number before building the metatable, so a failure midway skips a number instead of
// handing it out twice. The result is written last, which leaves the caller's -1 in place after an
// error.
int NewTagProtected(lua_State *L) {
    int *out = static_cast<int *>(lua_touserdata(L, 1));
    int tag = RegInt(L, kRegLastTag) + 1;
    lua_pushinteger(L, tag);
    lua_setfield(L, LUA_REGISTRYINDEX, kRegLastTag);
    lua_getfield(L, LUA_REGISTRYINDEX, kRegTags);
    lua_newtable(L);
    lua_pushinteger(L, tag);
    lua_setfield(L, -2, kTagField);
    lua_rawseti(L, -2, tag);
    *out = tag;
    return 0;
}
} // namespace

int lua4_NewTag(lua_State *L) {
    if (!L)
        return -1;
    int tag = -1;
    if (lua_cpcall(L, NewTagProtected, &tag) != 0) {
        lua_pop(L, 1);
        return -1;
    }
    return tag;
}

int lua4_Tag(lua_State *L, int nIndex) {
    if (!L || !lua_checkstack(L, 2))
        return LUA4_TNIL;
    switch (lua_type(L, nIndex)) {
    case LUA_TNIL:
    case LUA_TNONE:
        return LUA4_TNIL;
    // 4.0 has no boolean type and uses 1 for truth, so booleans report the number tag.
    case LUA_TNUMBER:
    case LUA_TBOOLEAN:
        return LUA4_TNUMBER;
    case LUA_TSTRING:
        return LUA4_TSTRING;
    case LUA_TFUNCTION:
        return LUA4_TFUNCTION;
    case LUA_TTABLE:
    case LUA_TUSERDATA:
        if (lua_getmetatable(L, nIndex)) {
            lua_getfield(L, -1, kTagField);
            // -1 marks a metatable without a tag number, such as that of an io handle; the value
            // then falls back to its basic tag.
            int tag = lua_isnumber(L, -1) ? static_cast<int>(lua_tointeger(L, -1)) : -1;
            lua_pop(L, 2);
            if (tag >= 0)
                return tag;
        }
        return lua_type(L, nIndex) == LUA_TTABLE ? LUA4_TTABLE : LUA4_TUSERDATA;
    default:
        return LUA4_TUSERDATA;
    }
}

void lua4_PushUserTag(lua_State *L, void *p, int nTag) {
    if (!L || !lua_checkstack(L, 3))
        return;
    // Full user data, because 5.1 keeps a single metatable for all light user data and tags could
    // not differ from value to value.
    void **ud = static_cast<void **>(lua_newuserdata(L, sizeof(void *)));
    *ud = p;
    PushTagMeta(L, nTag);
    if (lua_istable(L, -1))
        lua_setmetatable(L, -2);
    else
        lua_pop(L, 1);
}

void *lua4_ToUserData(lua_State *L, int nIndex) {
    if (!L || lua_type(L, nIndex) != LUA_TUSERDATA || lua_objlen(L, nIndex) != sizeof(void *))
        return nullptr;
    if (lua4_Tag(L, nIndex) == LUA4_TUSERDATA && !lua_getmetatable(L, nIndex))
        return *static_cast<void **>(lua_touserdata(L, nIndex));
    if (lua_getmetatable(L, nIndex)) {
        lua_getfield(L, -1, kTagField);
        bool ours = lua_isnumber(L, -1) != 0;
        lua_pop(L, 2);
        if (!ours)
            return nullptr;
    }
    return *static_cast<void **>(lua_touserdata(L, nIndex));
}
