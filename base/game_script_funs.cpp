/*
 * Implements the native functions that client scripts call and lists them by script name in one
 * table. Each function reads its arguments from the Lua stack, asks iScriptServices or the C
 * library for data, pushes results and returns how many it pushed. A missing or unusable argument
 * mostly ends the call with no results instead of a Lua error. The task-panel functions work the
 * other way: they fill a record or send a request through the services and give the script nothing
 * back.
 */
#include "base/game_script_funs.h"

#include <cstring>
#include <ctime>
#include <vector>

#include "base/encode_text.h"
#include "base/ini_file.h"
#include "base/script_file.h"
#include "base/script_services.h"

namespace {

// Index 0 does not count as an NPC, so the usable range is 1 to 1023.
constexpr int kMaxNpc = 1024;

int Args(lua_State *L) {
    return lua_gettop(L);
}
int Int(lua_State *L, int i) {
    return g_LuaToInt(L, i);
}
bool ValidNpc(int n) {
    return n >= 1 && n < kMaxNpc;
}

// Copies at most nMax bytes of a string argument, terminated; the length copied.
int CopyArg(lua_State *L, int i, char *pOut, int nMax) {
    // pOut needs nMax + 1 bytes, since the terminator is written after the copied part. An
    // argument that is no string or number yields an empty text.
    size_t len = 0;
    const char *s = lua_tolstring(L, i, &len);
    int n = static_cast<int>(len > static_cast<size_t>(nMax) ? nMax : len);
    if (s)
        std::memcpy(pOut, s, n);
    else
        n = 0;
    pOut[n] = 0;
    // A Lua string may hold zero bytes; the length returned stops at the first of them, as C code
    // reading pOut would.
    return static_cast<int>(strnlen(pOut, n));
}

int LuaIncludeFile(lua_State *L) {
    if (Args(L) < 1 || lua_type(L, 1) != LUA_TSTRING)
        return 0;
    char path[256];
    CopyArg(L, 1, path, 255);
    std::vector<unsigned char> buf;
    if (!g_ScriptReadFile(path, buf))
        return 0;
    // The stack height is saved because a failed load or run may leave an error message behind.
    // Resetting to it drops the message, so the script goes on and gets no sign of the failure.
    int top = lua_gettop(L);
    if (lua4_LoadBuffer(L, reinterpret_cast<const char *>(buf.data()), buf.size(), path) == 0)
        lua_pcall(L, 0, 0, 0);
    lua_settop(L, top);
    return 0;
}

// Without a valid player NPC the level is 0, so a script still gets a number.
int LuaGetPlayerLevel(lua_State *L) {
    iScriptServices &s = g_GetScriptServices();
    int npc = s.GetPlayerNpcIndex();
    lua_pushnumber(L, ValidNpc(npc) ? s.GetNpcLevel(npc) : 0);
    return 1;
}

int LuaGetPlayerFaction(lua_State *L) {
    char buf[32] = {0};
    g_GetScriptServices().GetPlayerFaction(buf, sizeof(buf));
    // The last byte is forced to zero so that lua_pushstring finds an end whatever the service
    // wrote.
    buf[sizeof(buf) - 1] = 0;
    lua_pushstring(L, buf);
    return 1;
}

int LuaGetPlayerFactionNo(lua_State *L) {
    lua_pushnumber(L, g_GetScriptServices().GetPlayerFactionNo());
    return 1;
}

int LuaGetTaskValue(lua_State *L) {
    if (Args(L) < 1)
        return 0;
    lua_pushnumber(L, g_GetScriptServices().GetPlayerTaskValue(Int(L, 1)));
    return 1;
}

// The second argument names the task whose value is fetched. The first and third go to
// ZEF_StringGetValue unchanged, on either side of that value.
int LuaGetSpecTaskValue(lua_State *L) {
    if (Args(L) < 3)
        return 0;
    int value = g_GetScriptServices().GetPlayerTaskValue(Int(L, 2));
    lua_pushnumber(L, ZEF_StringGetValue(Int(L, 1), value, Int(L, 3)));
    return 1;
}

int LuaGetWorldPos(lua_State *L) {
    iScriptServices &s = g_GetScriptServices();
    int npc = s.GetPlayerNpcIndex();
    int map = 0, x = 0, y = 0;
    if (ValidNpc(npc)) {
        // The map id is filled in for sub world 0 and stays 0 for others, while the position is
        // read in both cases.
        if (s.GetNpcSubWorld(npc) == 0)
            map = s.GetSubWorldMapId(0);
        s.GetNpcMpsPos(npc, &x, &y);
    }
    lua_pushnumber(L, map);
    // Positions are divided by 32 with the fraction dropped: 3250 gives 101. Three values are
    // pushed even without a player NPC, all of them 0.
    lua_pushnumber(L, x / 32);
    lua_pushnumber(L, y / 32);
    return 3;
}

int LuaGetWorldName(lua_State *L) {
    iScriptServices &s = g_GetScriptServices();
    char name[80] = {0};
    unsigned map;
    // A map id given by the script works without a player; without an argument the map comes from
    // the player's sub world, and no valid NPC means no result.
    if (Args(L) >= 1) {
        map = static_cast<unsigned>(Int(L, 1));
    } else {
        int npc = s.GetPlayerNpcIndex();
        if (!ValidNpc(npc))
            return 0;
        map = static_cast<unsigned>(s.GetSubWorldMapId(s.GetNpcSubWorld(npc)));
    }
    s.GetWorldNameFromID(map, name, sizeof(name));
    name[sizeof(name) - 1] = 0;
    lua_pushstring(L, name);
    return 1;
}

int LuaGetNpcTempName(lua_State *L) {
    if (Args(L) < 1)
        return 0;
    char name[32] = {0};
    // The script's number is shifted by two before the lookup, so 5 asks for entry 7. A failed
    // lookup gives an empty name.
    if (!g_GetScriptServices().GetNpcSettingString(Int(L, 1) + 2, "Name", name, sizeof(name)))
        name[0] = 0;
    name[sizeof(name) - 1] = 0;
    lua_pushstring(L, name);
    return 1;
}

int LuaGetBit(lua_State *L) {
    if (Args(L) < 2)
        return 0;
    int v = Int(L, 1), n = Int(L, 2);
    // Positions count from 1: GetBit(5, 3) shifts 5 right by 2 and returns 1. Position 32 answers
    // 0 here, although SetBit accepts it.
    lua_pushnumber(L, n >= 1 && n <= 31 ? (v >> (n - 1)) & 1 : 0);
    return 1;
}

int LuaSetBit(lua_State *L) {
    if (Args(L) < 2)
        return 0;
    int v = Int(L, 1), n = Int(L, 2);
    // The flag is read by position only: the bit is always set.
    if (n >= 1 && n <= 32)
        v = static_cast<int>(static_cast<uint32_t>(v) | (1u << (n - 1)));
    lua_pushnumber(L, v);
    return 1;
}

int LuaGetByte(lua_State *L) {
    if (Args(L) < 2)
        return 0;
    int v = Int(L, 1), n = Int(L, 2);
    int r = 0;
    if (n >= 1 && n <= 4) {
        // Byte 1 is the lowest: GetByte(0x12345678, 2) gives 0x56. Byte 4 is shifted down as a
        // signed number, so for the value -1 bytes 1 to 3 give 255 and byte 4 gives -1.
        int shift = 8 * (n - 1);
        int masked = static_cast<int>(static_cast<uint32_t>(v) & (0xFFu << shift));
        r = masked >> shift;
    }
    lua_pushnumber(L, r);
    return 1;
}

int LuaSetByte(lua_State *L) {
    if (Args(L) < 3)
        return 0;
    int v = Int(L, 1), n = Int(L, 2), b = Int(L, 3);
    if (n >= 1 && n <= 4) {
        int shift = 8 * (n - 1);
        // Clears the chosen byte, then puts in the low eight bits of b: SetByte(0x12345678, 1,
        // 0x1FF) gives 0x123456FF.
        uint32_t u = (static_cast<uint32_t>(v) & ~(0xFFu << shift)) | ((static_cast<uint32_t>(b) & 0xFFu) << shift);
        v = static_cast<int>(u);
    }
    lua_pushnumber(L, v);
    return 1;
}

int LuaGetSourceTime(lua_State *L) {
    // The whole value: a Lua number holds it exactly, also after 2038.
    lua_pushnumber(L, static_cast<lua_Number>(std::time(nullptr)));
    return 1;
}

int LuaGetTime(lua_State *L) {
    time_t now = std::time(nullptr);
    struct tm t;
    if (!localtime_r(&now, &t))
        return 0;
    // The order is part of the script interface: year, month, day, hour, minute, second, weekday
    // from Sunday = 0, and day of the year from 0.
    const int v[8] = {t.tm_year + 1900, t.tm_mon + 1, t.tm_mday, t.tm_hour, t.tm_min, t.tm_sec, t.tm_wday, t.tm_yday};
    for (int x : v)
        lua_pushnumber(L, x);
    return 8;
}

// mon counts from 0 as in struct tm, so 1 is February. By the century rule 1900 has 28 days there
// and 2000 has 29.
int MonthDays(int mon, int year) {
    static const int days[12] = {31, 28, 31, 30, 31, 30, 31, 31, 30, 31, 30, 31};
    if (mon == 1) {
        bool leap = (year % 4 == 0 && year % 100 != 0) || year % 400 == 0;
        return leap ? 29 : 28;
    }
    return days[mon];
}

int PushFormatted(lua_State *L, const char *fmt, const struct tm &t) {
    char buf[256];
    size_t n = std::strftime(buf, sizeof(buf), fmt, &t);
    // strftime returns 0 when the text does not fit in 256 bytes and also when it is empty; either
    // way the script gets no value.
    if (n == 0)
        return 0;
    lua_pushlstring(L, buf, n);
    return 1;
}

int LuaGetTimeDate(lua_State *L) {
    if (Args(L) < 2 || !lua_isstring(L, 1))
        return 0;
    double d = lua_tonumber(L, 2);
    // Written as a negated range test so that NaN fails too. The limit has to come before the
    // cast, because converting a double outside time_t's range is undefined.
    if (!(d > -1e15 && d < 1e15))
        return 0;
    time_t secs = static_cast<time_t>(d);
    struct tm t;
    if (!gmtime_r(&secs, &t))
        return 0;
    // UTC+7 by hand, as the servers' calendar does it.
    t.tm_hour += 7;
    // At most 23 + 7 = 30 hours, so one day of carry is enough. Sunday 31 December 2023, 20:00 UTC
    // becomes hour 3, weekday 1, then day 32 rolls over to 1 January 2024 with day of the year 0.
    if (t.tm_hour > 23) {
        t.tm_hour -= 24;
        t.tm_wday = t.tm_wday == 6 ? 0 : t.tm_wday + 1;
        ++t.tm_yday;
        ++t.tm_mday;
        if (t.tm_mday > MonthDays(t.tm_mon, t.tm_year + 1900)) {
            t.tm_mday = 1;
            if (++t.tm_mon > 11) {
                t.tm_mon = 0;
                t.tm_yday = 0;
                ++t.tm_year;
            }
        }
    }
    return PushFormatted(L, lua_tostring(L, 1), t);
}

int LuaGetLocalDate(lua_State *L) {
    if (Args(L) < 1 || !lua_isstring(L, 1))
        return 0;
    time_t now = std::time(nullptr);
    struct tm t;
    if (!localtime_r(&now, &t))
        return 0;
    return PushFormatted(L, lua_tostring(L, 1), t);
}

int LuaGetCurrentTime(lua_State *L) {
    if (Args(L) < 6)
        return 0;
    struct tm t;
    std::memset(&t, 0, sizeof(t));
    t.tm_year = Int(L, 1) - 1900;
    t.tm_mon = Int(L, 2) - 1;
    t.tm_mday = Int(L, 3);
    t.tm_hour = Int(L, 4);
    t.tm_min = Int(L, 5);
    t.tm_sec = Int(L, 6);
    // The fields are read as local standard time, since the memset left tm_isdst at 0. mktime
    // carries fields that are out of range, so month 13 becomes January of the next year, and
    // returns -1 for a time it cannot express.
    lua_pushnumber(L, static_cast<lua_Number>(std::mktime(&t)));
    return 1;
}

int LuaNewTask_AddIndex(lua_State *L) {
    if (Args(L) < 3 || lua_type(L, 1) != LUA_TSTRING)
        return 0;
    KTaskIndex rec;
    std::memset(&rec, 0, sizeof(rec));
    int len = CopyArg(L, 1, rec.szTitle, sizeof(rec.szTitle) - 1);
    // The stored length is the one TEncodeText returns, which may differ from the copied length.
    rec.nTitleLen = TEncodeText(rec.szTitle, len);
    rec.nTaskId = Int(L, 2);
    rec.nValue = Int(L, 3);
    // rec lives on this stack frame, so the receiver must copy what it needs before the call
    // returns.
    g_GetScriptServices().CoreDataChanged(script_ids::CORE_NOTIFY_TASK_INDEX, reinterpret_cast<uintptr_t>(&rec), 0);
    return 0;
}

int LuaNewTask_TaskTextOut(lua_State *L) {
    if (Args(L) < 2 || lua_type(L, 2) != LUA_TSTRING)
        return 0;
    KTaskInfo rec;
    std::memset(&rec, 0, sizeof(rec));
    rec.nTaskId = Int(L, 1);
    int len = CopyArg(L, 2, rec.szText, sizeof(rec.szText) - 1);
    rec.nTextLen = TEncodeText(rec.szText, len);
    g_GetScriptServices().CoreDataChanged(script_ids::CORE_NOTIFY_TASK_INFO, reinterpret_cast<uintptr_t>(&rec), 0);
    return 0;
}

// Only sends the request; the script gets no value from this call. The same holds for the other
// query functions below.
int LuaNewTask_GetTaskIndex(lua_State *) {
    g_GetScriptServices().SendClientCmdNotify(script_ids::CLIENT_NOTIFY_QUERY_TASK_INDEX, 0);
    return 0;
}

int NewTask_GetTaskInfo(lua_State *L) {
    if (Args(L) < 1)
        return 0;
    g_GetScriptServices().SendClientCmdNotify(script_ids::CLIENT_NOTIFY_QUERY_TASK_INFO, Int(L, 1));
    return 0;
}

int LuaNewTask_TaskTrack(lua_State *L) {
    if (Args(L) < 1 || lua_type(L, 1) != LUA_TSTRING)
        return 0;
    // Passes Lua's own string pointer, which holds while the argument stays on the stack, so it
    // must not be kept beyond the call.
    g_GetScriptServices().CoreDataChanged(script_ids::CORE_NOTIFY_TASK_TRACK,
                                          reinterpret_cast<uintptr_t>(lua_tostring(L, 1)), 0);
    return 0;
}

int LuaNewTask_GetTaskTrack(lua_State *) {
    g_GetScriptServices().SendClientCmdNotify(script_ids::CLIENT_NOTIFY_QUERY_TASK_TRACK, 0);
    return 0;
}

} // namespace

// These names are what scripts call, so renaming one breaks the scripts that use it.
// NewTask_TaskNews and NewTask_GetTaskInfo run the same function.
TLua_Funcs GameScriptFuns[] = {
    {"Include", LuaIncludeFile},
    {"GetLevel", LuaGetPlayerLevel},
    {"GetFaction", LuaGetPlayerFaction},
    {"GetFactionNo", LuaGetPlayerFactionNo},
    {"GetTask", LuaGetTaskValue},
    {"GetSpecTask", LuaGetSpecTaskValue},
    {"GetWorldPos", LuaGetWorldPos},
    {"GetWorldName", LuaGetWorldName},
    {"GetNpcTempName", LuaGetNpcTempName},
    {"GetBit", LuaGetBit},
    {"GetByte", LuaGetByte},
    {"SetBit", LuaSetBit},
    {"SetByte", LuaSetByte},
    {"GetSourceTime", LuaGetSourceTime},
    {"GetTime", LuaGetTime},
    {"GetTimeDate", LuaGetTimeDate},
    {"GetLocalDate", LuaGetLocalDate},
    {"GetCurrentTime", LuaGetCurrentTime},
    {"NewTask_AddIndex", LuaNewTask_AddIndex},
    {"NewTask_TaskTextOut", LuaNewTask_TaskTextOut},
    {"NewTask_GetTaskIndex", LuaNewTask_GetTaskIndex},
    {"NewTask_TaskNews", NewTask_GetTaskInfo},
    {"NewTask_GetTaskInfo", NewTask_GetTaskInfo},
    {"NewTask_TaskTrack", LuaNewTask_TaskTrack},
    {"NewTask_GetTaskTrack", LuaNewTask_GetTaskTrack},
};

int g_GetGameScriptFunNum() {
    // Must stay in the file that defines the array: the header declares it without a size, and
    // sizeof would not compile there.
    return static_cast<int>(sizeof(GameScriptFuns) / sizeof(GameScriptFuns[0]));
}
