-- The Lua 4.0 library over the 5.1 one, run once per state by the compatibility layer.
-- `L51` holds 5.1's functions and tables, out of the scripts' reach; `H` the host's helpers;
-- `G` the globals. Definitions use rawset so that no script tag method runs while the library
-- is built.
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
