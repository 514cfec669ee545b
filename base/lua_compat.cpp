#include "base/lua_compat.h"

#include <cerrno>
#include <cstdio>
#include <cstring>
#include <string>
#include <vector>

#include "base/lua_rewrite.h"
#include "base/script_file.h"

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
    FILE **pf = static_cast<FILE **>(lua_newuserdata(L, sizeof(FILE *)));
    *pf = nullptr;
    luaL_getmetatable(L, LUA_FILEHANDLE);
    lua_setmetatable(L, -2);
    lua_getfield(L, LUA_REGISTRYINDEX, kRegIoEnv);
    lua_setfenv(L, -2);
    *pf = std::fopen(path.c_str(), mode);
    if (!*pf) {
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

// The 4.0 library over the 5.1 one. `L51` holds 5.1's functions and tables, out of the scripts'
// reach; `H` the host's helpers; `G` the globals. Definitions use rawset so that no script tag
// method runs while the library is built.
const char kLibrary[] = R"LUA(
local L51, H, G = ...
local rawset, rawget, type, tostring, tonumber, next, pcall, error, select, unpack =
    L51.rawset, L51.rawget, L51.type, L51.tostring, L51.tonumber, L51.next, L51.pcall, L51.error,
    L51.select, L51.unpack
local setmetatable, getmetatable, getfenv, setfenv = L51.setmetatable, L51.getmetatable, L51.getfenv, L51.setfenv
local string, table, math, io, os, debug = L51.string, L51.table, L51.math, L51.io, L51.os, L51.debug
local sfind, sformat = string.find, string.format
local getn = H.getn
local function def(name, v) rawset(G, name, v) end
local function truth(v) if v then return 1 end return nil end
local function toint(x) if x >= 0 then return math.floor(x) end return math.ceil(x) end
local function argerror(n, fname, what) error(sformat("bad argument #%d to `%s' (%s expected)", n, fname, what), 3) end
local function packn(...) return {n = select("#", ...), ...} end
local function errmsg(m)
    local h = rawget(getfenv(0), "_ERRORMESSAGE")
    if type(h) == "function" then pcall(h, m) end
end

-------- base
def("_VERSION", "Lua 4.0")
def("type", type)
def("tostring", tostring)
def("tonumber", tonumber)
def("print", L51.print)
def("next", next)
def("rawget", rawget)
def("rawset", rawset)
def("error", function(m) error(m, 2) end)
def("assert", function(v, m)
    if not v then error("assertion failed!  " .. (m ~= nil and tostring(m) or ""), 2) end
end)
def("getglobal", function(n) return getfenv(0)[n] end)
def("setglobal", function(n, v) getfenv(0)[n] = v end)
def("globals", function(t)
    local old = getfenv(0)
    if t ~= nil then
        if type(t) ~= "table" then argerror(1, "globals", "table") end
        setfenv(0, t)
        pcall(setfenv, 2, t)
    end
    return old
end)
def("collectgarbage", function(limit)
    limit = tonumber(limit) or 0
    if limit <= 0 or L51.collectgarbage("count") >= limit then L51.collectgarbage("collect") end
end)
def("gcinfo", function()
    local c = math.floor(L51.collectgarbage("count"))
    return c, c * 2
end)
def("_ALERT", function(m) io.stderr:write(tostring(m)) end)
def("_ERRORMESSAGE", function(m)
    local a = rawget(getfenv(0), "_ALERT")
    if type(a) == "function" then a("error: " .. tostring(m) .. "\n") end
end)
local function finish(ok, ...)
    if not ok then errmsg((...)) return nil end
    if select("#", ...) == 0 then return 1 end
    return ...
end
def("dofile", function(name)
    if name == nil then return nil end
    if type(name) ~= "string" then argerror(1, "dofile", "string") end
    local f, m = H.loadfile(name)
    if not f then errmsg(m) return nil end
    return finish(pcall(f))
end)
def("dostring", function(s, chunkname)
    if type(s) ~= "string" and type(s) ~= "number" then argerror(1, "dostring", "string") end
    local f, m = H.loadstring(tostring(s), chunkname)
    if not f then errmsg(m) return nil end
    return finish(pcall(f))
end)
def("call", function(f, args, mode, ...)
    if type(args) ~= "table" then argerror(2, "call", "table") end
    local n = getn(args)
    mode = type(mode) == "string" and mode or ""
    local pack = sfind(mode, "p", 1, true)
    local r
    if sfind(mode, "x", 1, true) then
        local hashandler, handler = select("#", ...) > 0, ...
        r = packn(pcall(f, unpack(args, 1, n)))
        if not r[1] then
            if hashandler then
                if handler ~= nil then pcall(handler, r[2]) end
            else
                errmsg(r[2])
            end
            return nil
        end
        r = packn(unpack(r, 2, r.n))
    else
        r = packn(f(unpack(args, 1, n)))
    end
    if pack then return r end
    return unpack(r, 1, r.n)
end)
def("getn", getn)
def("tinsert", function(t, ...)
    if type(t) ~= "table" then argerror(1, "tinsert", "table") end
    local nargs = select("#", ...)
    local n = getn(t)
    local pos, v
    if nargs < 2 then
        pos, v = n + 1, ...
    else
        pos = tonumber((...))
        if not pos then argerror(2, "tinsert", "number") end
        pos = toint(pos)
        v = select(nargs, ...)
    end
    rawset(t, "n", n + 1)
    while n >= pos do
        rawset(t, n + 1, rawget(t, n))
        n = n - 1
    end
    rawset(t, pos, v)
end)
def("tremove", function(t, pos)
    if type(t) ~= "table" then argerror(1, "tremove", "table") end
    local n = getn(t)
    pos = pos ~= nil and tonumber(pos) or n
    if not pos then argerror(2, "tremove", "number") end
    pos = toint(pos)
    if n <= 0 then return end
    local v = rawget(t, pos)
    while pos < n do
        rawset(t, pos, rawget(t, pos + 1))
        pos = pos + 1
    end
    rawset(t, "n", n - 1)
    rawset(t, n, nil)
    return v
end)
def("sort", function(t, comp)
    if type(t) ~= "table" then argerror(1, "sort", "table") end
    local n = getn(t)
    local a = {}
    for i = 1, n do a[i] = rawget(t, i) end
    if comp ~= nil then
        table.sort(a, function(x, y) return comp(x, y) ~= nil end)
    else
        table.sort(a)
    end
    for i = 1, n do rawset(t, i, a[i]) end
end)
def("foreach", function(t, f)
    if type(t) ~= "table" then argerror(1, "foreach", "table") end
    local k, v = next(t)
    while k ~= nil do
        local r = f(k, v)
        if r ~= nil then return r end
        k, v = next(t, k)
    end
end)
def("foreachi", function(t, f)
    if type(t) ~= "table" then argerror(1, "foreachi", "table") end
    for i = 1, getn(t) do
        local r = f(i, rawget(t, i))
        if r ~= nil then return r end
    end
end)

-- tags: one metatable per tag; the events become metamethods
local eventmap = {gettable = "__index", index = "__index", settable = "__newindex", add = "__add",
    sub = "__sub", mul = "__mul", div = "__div", pow = "__pow", unm = "__unm", concat = "__concat",
    lt = "__lt", ["function"] = "__call", gc = "__gc"}
local stored = {}
def("newtag", H.newtag)
def("tag", H.tag)
def("settag", function(t, tg)
    if type(t) ~= "table" then argerror(1, "settag", "table") end
    tg = tonumber(tg)
    if tg == 4 then setmetatable(t, nil) return t end
    local mt = tg and H.tagmeta(tg)
    if not mt then error("invalid tag for settag", 2) end
    setmetatable(t, mt)
    return t
end)
local function settagmethod(tg, event, f)
    tg = tonumber(tg)
    if not tg then argerror(1, "settagmethod", "number") end
    local ev = tostring(event)
    local list = stored[tg] or {}
    stored[tg] = list
    local old = list[ev]
    list[ev] = f
    if ev == "getglobal" or ev == "setglobal" then
        if tg == 1 then
            local gmt = getmetatable(G) or {}
            if ev == "getglobal" then
                gmt.__index = f and function(_, k) return f(k, nil) end or nil
            else
                gmt.__newindex = f and function(t, k, v) f(k, nil, v) end or nil
            end
            setmetatable(G, gmt)
        end
        return old
    end
    local mt, mm = H.tagmeta(tg), eventmap[ev]
    if mt and mm then
        if f == nil then
            rawset(mt, mm, nil)
        elseif ev == "lt" then
            rawset(mt, mm, function(a, b) return f(a, b) ~= nil end)
        else
            rawset(mt, mm, f)
        end
    end
    return old
end
def("settagmethod", settagmethod)
def("gettagmethod", function(tg, event)
    local list = stored[tonumber(tg)]
    return list and list[tostring(event)]
end)
def("copytagmethods", function(to, from)
    local list = stored[tonumber(from)]
    if list then
        for ev, f in next, list do settagmethod(to, ev, f) end
    end
    return to
end)

-------- io
local iotype = io.type
local stdin, stdout, stderr = io.stdin, io.stdout, io.stderr
def("_STDIN", stdin)
def("_STDOUT", stdout)
def("_STDERR", stderr)
def("_INPUT", stdin)
def("_OUTPUT", stdout)
local function redirect(field, std, mode)
    return function(name)
        local g = getfenv(0)
        if name == nil then
            local cur = g[field]
            if cur ~= std and iotype(cur) == "file" then cur:close() end
            g[field] = std
            return 1
        end
        local f, m = H.openfile(tostring(name), mode)
        if not f then return nil, m end
        g[field] = f
        return f
    end
end
def("readfrom", redirect("_INPUT", stdin, "r"))
def("writeto", redirect("_OUTPUT", stdout, "w"))
def("appendto", redirect("_OUTPUT", stdout, "a"))
def("openfile", function(name, mode) return H.openfile(tostring(name), mode) end)
def("closefile", function(f)
    if iotype(f) ~= "file" then return nil end
    return truth(f:close())
end)
def("read", function(...)
    local f, first = ..., 2
    if iotype(f) == nil then f, first = getfenv(0)._INPUT, 1 end
    if iotype(f) ~= "file" then return nil end
    if select("#", ...) < first then return f:read("*l") end
    return f:read(select(first, ...))
end)
def("write", function(...)
    local f, first = ..., 2
    if iotype(f) == nil then f, first = getfenv(0)._OUTPUT, 1 end
    if iotype(f) ~= "file" then return nil end
    local ok, m = f:write(select(first, ...))
    if ok then return 1 end
    return nil, m
end)
def("seek", function(f, whence, offset)
    if iotype(f) ~= "file" then return nil end
    return f:seek(whence, offset)
end)
def("flush", function(f)
    f = f or getfenv(0)._OUTPUT
    if iotype(f) ~= "file" then return nil end
    return truth(f:flush())
end)
def("remove", function(name) return H.remove(tostring(name)) end)
def("rename", function(a, b) return H.rename(tostring(a), tostring(b)) end)
local tmpcount = 0
def("tmpname", function()
    tmpcount = tmpcount + 1
    return sformat("lua4tmp_%d_%d", os.time(), tmpcount)
end)
def("getenv", os.getenv)
def("date", os.date)
def("clock", os.clock)
def("exit", function() error("exit is not available to scripts", 2) end)
def("execute", function() end)
def("setlocale", function(loc, cat)
    if loc == nil then return os.setlocale(nil, cat) end
    return nil
end)

-------- string
def("strlen", string.len)
def("strsub", string.sub)
def("strlower", string.lower)
def("strupper", string.upper)
def("strchar", string.char)
def("strrep", string.rep)
def("format", string.format)
def("strbyte", function(s, i) return (string.byte(s, i or 1)) end)
def("strfind", string.find)
def("gsub", function(s, pat, repl, n)
    if type(repl) == "function" then
        local f = repl
        repl = function(...)
            local r = f(...)
            if type(r) == "string" or type(r) == "number" then return r end
            return ""
        end
    end
    return string.gsub(s, pat, repl, n)
end)

-------- math (angles in degrees, as 4.0's library works by default)
local rad = math.pi / 180
def("abs", math.abs)
def("ceil", math.ceil)
def("floor", math.floor)
def("mod", math.fmod)
def("sqrt", math.sqrt)
def("min", math.min)
def("max", math.max)
def("log", math.log)
def("log10", math.log10)
def("exp", math.exp)
def("deg", math.deg)
def("rad", math.rad)
def("frexp", math.frexp)
def("ldexp", math.ldexp)
def("random", math.random)
def("randomseed", math.randomseed)
def("PI", math.pi)
def("sin", function(x) return math.sin(x * rad) end)
def("cos", function(x) return math.cos(x * rad) end)
def("tan", function(x) return math.tan(x * rad) end)
def("asin", function(x) return math.asin(x) / rad end)
def("acos", function(x) return math.acos(x) / rad end)
def("atan", function(x) return math.atan(x) / rad end)
def("atan2", function(y, x) return math.atan2(y, x) / rad end)

-------- debug (frames of C functions and of this library stay closed)
local dgetinfo, dgetlocal, dsetlocal, dsethook = debug.getinfo, debug.getlocal, debug.setlocal, debug.sethook
local function openframe(level)
    if type(level) ~= "number" or level < 1 then return false end
    local info = dgetinfo(level + 2, "S")
    return info ~= nil and info.what ~= "C" and info.source ~= "=lua4"
end
def("getinfo", function(f, what)
    if type(f) == "number" then
        if f < 0 then return nil end
        f = f + 1
    end
    if what ~= nil then return dgetinfo(f, what) end
    return dgetinfo(f)
end)
def("getlocal", function(level, n)
    if not openframe(level) then return nil end
    return dgetlocal(level + 1, n)
end)
def("setlocal", function(level, n, v)
    if not openframe(level) then return nil end
    return dsetlocal(level + 1, n, v)
end)
local callhook, linehook
local function install()
    if not callhook and not linehook then dsethook() return end
    dsethook(function(ev, line)
        if ev == "line" then
            if linehook then linehook(line) end
        elseif callhook then
            callhook(ev == "tail return" and "return" or ev)
        end
    end, (callhook and "cr" or "") .. (linehook and "l" or ""))
end
def("setcallhook", function(f) local old = callhook callhook = f install() return old end)
def("setlinehook", function(f) local old = linehook linehook = f install() return old end)
)LUA";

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
    for (lua_CFunction f : opens) {
        lua_pushcfunction(L, f);
        lua_call(L, 0, 0);
    }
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
    lua_setmetatable(L, -2);
    lua_pop(L, 1);

    if (luaL_loadbuffer(L, kLibrary, sizeof(kLibrary) - 1, "=lua4") != 0)
        lua_error(L);
    lua_pushvalue(L, 2);
    lua_newtable(L);
    luaL_register(L, nullptr, kHelpers);
    lua_pushvalue(L, LUA_GLOBALSINDEX);
    lua_call(L, 3, 0);
    lua_settop(L, 0);
    return 0;
}

} // namespace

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
    if (!lua4_RewriteSource(pBuf, pBuf ? nLen : 0, name, src, err)) {
        lua_pushlstring(L, err.data(), err.size());
        return LUA4_ERRSYNTAX;
    }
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
    int t = top + nIndex + 1;
    lua_settop(L, t > 0 ? t : 0);
}

void lua4_SetGCThreshold(lua_State *L, int nKBytes) {
    if (L && lua_gc(L, LUA_GCCOUNT, 0) > nKBytes)
        lua_gc(L, LUA_GCCOLLECT, 0);
}

namespace {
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
