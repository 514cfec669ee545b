/*
 * Wraps one Lua state for the game's scripts: opening and closing it, registering C functions,
 * compiling and running chunks, calling script functions by name and moving values across the Lua
 * stack. Load reads a file, LoadBuffer leaves the compiled chunk on the stack and ExecuteCode
 * calls it; afterwards CallFunction can reach the globals the chunk defined. The state pointer and
 * the running flag gate the work: loading needs only the state, calling needs both. Failures come
 * back as return values with a printed message in many cases, and global reads and writes go
 * through protected calls. The free helpers at the end work on a bare lua_State, so C functions
 * called from scripts can use them too.
 */
#include "base/lua_script.h"

#include <cmath>
#include <cstdio>
#include <cstring>
#include <vector>

#include "base/script_file.h"
#include "base/sprintf.h"
#include "base/str_base.h"

namespace {

constexpr int kDefaultStack = 128;

// Global reads and writes can run a script's tag methods; they run protected.
int GetGlobalP(lua_State *L) {
    // The name is the only argument; lua_gettable replaces it with the value, which becomes the
    // single result.
    lua_gettable(L, LUA_GLOBALSINDEX);
    return 1;
}

int SetGlobalP(lua_State *L) {
    // 1: value, 2: name
    lua_pushvalue(L, 2);
    // lua_settable wants the key below the value, the reverse of the argument order, so both are
    // copied in turn.
    lua_pushvalue(L, 1);
    lua_settable(L, LUA_GLOBALSINDEX);
    return 0;
}

// Pushes the global, nil when reading it failed. False when nothing could be pushed.
bool PushGlobal(lua_State *L, const char *name) {
    // Exactly one value is left on the stack on success: the global, or nil put in place of the
    // error message. Callers count on that when they work out indexes.
    if (!lua_checkstack(L, 3))
        return false;
    lua_pushcfunction(L, GetGlobalP);
    lua_pushstring(L, name);
    if (lua_pcall(L, 1, 1, 0) != 0) {
        lua_pop(L, 1);
        lua_pushnil(L);
    }
    return true;
}

// lua_cpcall hands over just one pointer, so the list and its length travel together in this
// struct.
struct RegisterArgs {
    const TLua_Funcs *funcs;
    int count;
};

int RegisterP(lua_State *L) {
    RegisterArgs *a = static_cast<RegisterArgs *>(lua_touserdata(L, 1));
    for (int i = 0; i < a->count; ++i) {
        // Entries without a name are skipped, so a list may have gaps. If a name occurs twice, the
        // later entry wins.
        if (!a->funcs[i].name)
            continue;
        lua_pushstring(L, a->funcs[i].name);
        lua_pushcfunction(L, a->funcs[i].func);
        // A raw write keeps tag methods on the globals table from running during registration.
        lua_rawset(L, LUA_GLOBALSINDEX);
    }
    return 0;
}

// Accepts absolute positions from 1 to the top only; negative and pseudo indexes are refused.
bool ValidIndex(lua_State *L, int idx) { return idx >= 1 && idx <= lua_gettop(L); }

} // namespace

void g_ScriptPrintf(const char *pFormat, ...) {
    va_list vl;
    va_start(vl, pFormat);
    std::vprintf(pFormat, vl);
    va_end(vl);
    std::fflush(stdout);
}

void lua_outerrmsg(const char *pMsg) {
    std::fprintf(stderr, "%s'\n", pMsg ? pMsg : "");
    std::fflush(stderr);
}

void lua_outoutmsg(const char *pMsg) {
    std::fprintf(stdout, "%s'\n", pMsg ? pMsg : "");
    std::fflush(stdout);
}

int lua_setdebugout(...) { return 1; }

// Converts by truncating toward zero and clamping: 2.9 gives 2, -2.9 gives -2, 3e9 gives
// 2147483647. The limits are checked before the cast because casting an out-of-range double to int
// is undefined in C++.
int g_LuaToInt(lua_State *L, int nIndex) {
    double d = lua_tonumber(L, nIndex);
    // NaN is the one value that differs from itself; it would slip through both range checks
    // below.
    if (!(d == d))
        return 0;
    if (d >= 2147483647.0)
        return 2147483647;
    if (d <= -2147483648.0)
        return static_cast<int>(-2147483647 - 1);
    return static_cast<int>(d);
}

KLuaScript::KLuaScript() : KLuaScript(kDefaultStack) {}

// The delegated constructor sets the members first, so OpenState may fail and still leave an
// object that can be destroyed or given a state later.
KLuaScript::KLuaScript(int nStackSize) : KLuaScript(NoState{}) { OpenState(nStackSize); }

// Leaves the object without a state and not running; Init or SetInIt opens one afterwards.
KLuaScript::KLuaScript(NoState) : m_bRunning(0), m_UserTag(LUA4_TUSERDATA), m_LuaState(nullptr) {
    m_szScriptName[0] = 0;
}

KLuaScript::~KLuaScript() { Exit(); }

void KLuaScript::OpenState(int nStackSize) {
    m_LuaState = lua4_Open(nStackSize);
    if (!m_LuaState) {
        ScriptError(1);
        m_bRunning = 0;
        return;
    }
    // The name is cleared only on success, so a failed opening still reports the name set before.
    m_szScriptName[0] = 0;
    m_bRunning = 1;
}

// Opens a state only when there is none, and only then makes a new user tag; with an existing
// state it just registers the standard functions. A return of 1 means a state exists, since a
// library failure is only printed.
int KLuaScript::Init() {
    if (!m_LuaState) {
        OpenState(0);
        if (!m_LuaState)
            return 0;
        // 4.0 gave 'p' user data tag 1; here the tag made now, which the interpreter accepts.
        int tag = lua4_NewTag(m_LuaState);
        m_UserTag = tag > 0 ? tag : LUA4_TUSERDATA;
    }
    RegisterStandardFunctions();
    return 1;
}

// May be called repeatedly: the pointer is cleared after closing, so the destructor does not close
// the state twice.
void KLuaScript::Exit() {
    if (m_LuaState) {
        lua4_Close(m_LuaState);
        m_LuaState = nullptr;
    }
    m_bRunning = 0;
}

// Starts over with a fresh state: the old one is closed first, and all its globals go with it.
// Unlike OpenState, it keeps the script name.
int KLuaScript::SetInIt(int nStackSize, const TLua_Funcs *pFuncs, int nCount) {
    Exit();
    m_LuaState = lua4_Open(nStackSize);
    g_ScriptPrintf("----脚本分配内存:%u----\n", static_cast<unsigned>(nStackSize));
    if (!m_LuaState) {
        ScriptError(1);
        m_bRunning = 0;
        return 0;
    }
    m_bRunning = 1;
    RegisterStandardFunctions();
    RegisterFunctions(pFuncs, nCount);
    return 1;
}

// Names too long for the buffer are cut, with the last byte kept for the terminator. The name
// serves as chunk name in LoadBuffer and appears in ScriptError messages.
void KLuaScript::SetScriptName(const char *pName) {
    if (!pName) {
        m_szScriptName[0] = 0;
        return;
    }
    size_t n = strnlen(pName, sizeof(m_szScriptName) - 1);
    std::memcpy(m_szScriptName, pName, n);
    m_szScriptName[n] = 0;
}

void KLuaScript::RegisterStandardFunctions() {
    if (!m_LuaState) {
        g_ScriptPrintf("m_LuaState 为空!!!..");
        return;
    }
    int top = lua_gettop(m_LuaState);
    if (lua4_OpenStdLibs(m_LuaState) != 0) {
        for (int i = 0; i < 3; ++i)
            g_ScriptPrintf("----注册脚本基本库错误----");
    }
    // Drops whatever opening the libraries left on the stack, error message included.
    lua_settop(m_LuaState, top);
}

int KLuaScript::RegisterFunction(const char *pName, lua_CFunction pFunc) {
    if (!m_LuaState)
        return 0;
    TLua_Funcs one = {pName, pFunc};
    return RegisterFunctions(&one, 1);
}

// An empty list counts as success. An error raised while registering is taken off the stack and
// does not change the result, so 0 means only that there is no state.
int KLuaScript::RegisterFunctions(const TLua_Funcs *pFuncs, int nCount) {
    if (!m_LuaState)
        return 0;
    if (!pFuncs || nCount <= 0)
        return 1;
    RegisterArgs a = {pFuncs, nCount};
    if (lua_cpcall(m_LuaState, RegisterP, &a) != 0)
        lua_pop(m_LuaState, 1);
    return 1;
}

int KLuaScript::Load(const char *pPath) {
    std::vector<unsigned char> buf;
    if (!pPath || !g_ScriptReadFile(pPath, buf))
        return 0;
    // Growing the buffer can throw; the catch turns any exception from here on into a printed
    // message and a 0.
    try {
        // The file layer hands out size + 4 bytes, terminated.
        buf.resize(buf.size() + 4, 0);
        // The four added zero bytes are not part of the chunk: a 100-byte file gives a 104-byte
        // buffer and a length of 100.
        if (!LoadBuffer(buf.data(), buf.size() - 4)) {
            g_ScriptPrintf("Load Script %s 错误A!!\n", pPath);
            return 0;
        }
        if (!ExecuteCode()) {
            g_ScriptPrintf("Load Script %s 错误B!!\n", pPath);
            return 0;
        }
    } catch (...) {
        g_ScriptPrintf("Load Script %s 出现异常,请检查!!\n", pPath);
        return 0;
    }
    return 1;
}

// On success the compiled chunk stays on top of the stack, where ExecuteCode expects it. On
// failure the stack returns to its former height. A null buffer is compiled as an empty chunk.
int KLuaScript::LoadBuffer(const unsigned char *pBuffer, size_t nLen) {
    if (!m_LuaState) {
        ScriptError(3);
        return 0;
    }
    const char *name = m_szScriptName[0] ? m_szScriptName : "?";
    int top = lua_gettop(m_LuaState);
    int code = lua4_LoadBuffer(m_LuaState, reinterpret_cast<const char *>(pBuffer), pBuffer ? nLen : 0, name);
    if (code != 0) {
        // The compiler's own message names the script and the line (or the precompiled chunk).
        if (lua_gettop(m_LuaState) > top && lua_isstring(m_LuaState, -1))
            lua_outerrmsg(lua_tostring(m_LuaState, -1));
        lua_settop(m_LuaState, top);
        ScriptError(3);
        return 0;
    }
    return 1;
}

int KLuaScript::ExecuteCode() {
    if (!m_bRunning || !m_LuaState) {
        ScriptError(20);
        g_ScriptPrintf("-------------m_LuaState 为空---------------");
        return 0;
    }
    // Calls the chunk on top of the stack without arguments. LUA_MULTRET keeps everything the
    // chunk returns on the stack, and it stays there for the caller to take or drop.
    int code = lua4_Call(m_LuaState, 0, LUA_MULTRET);
    if (code != 0) {
        lua_pop(m_LuaState, 1);
        g_ScriptPrintf("-------------Lua_Execute 错误---------------");
        return 0;
    }
    return 1;
}

int KLuaScript::Execute() {
    if (m_bRunning && m_LuaState)
        return CallFunction("main", 0, "");
    return 0;
}

int KLuaScript::CallFunction(const char *pName, int nResults, const char *pFormat, ...) {
    va_list vl;
    va_start(vl, pFormat);
    int r = CallFunctionS(pName, nResults, pFormat, vl);
    va_end(vl);
    return r;
}

// Each known format letter takes one variadic argument and pushes one Lua value, so letters and
// arguments must match in order and type. A negative nResults keeps all results; they are left on
// the stack for GetValuesFromStack.
int KLuaScript::CallFunctionS(const char *pName, int nResults, const char *pFormat, va_list vl) {
    if (!m_bRunning || !m_LuaState) {
        ScriptError(20);
        return 0;
    }
    lua_State *L = m_LuaState;
    size_t letters = pFormat ? std::strlen(pFormat) : 0;
    // One slot per letter, plus room for the function and the three slots PushGlobal asks for.
    if (!lua_checkstack(L, static_cast<int>(letters) + 4)) {
        ScriptError(4, LUA4_ERRMEM);
        return 0;
    }
    if (!PushGlobal(L, pName ? pName : "")) {
        ScriptError(4, LUA4_ERRMEM);
        return 0;
    }
    int args = 0;
    for (size_t i = 0; i < letters; ++i) {
        switch (pFormat[i]) {
        case 'N':
            lua_pushnil(L);
            break;
        case 'd':
            lua_pushnumber(L, va_arg(vl, int));
            break;
        case 'n':
            lua_pushnumber(L, va_arg(vl, double));
            break;
        case 's':
            lua_pushstring(L, va_arg(vl, const char *));
            break;
        case 'f':
            lua_pushcfunction(L, va_arg(vl, lua_CFunction));
            break;
        case 'p':
            // The pointer is pushed with the tag held in m_UserTag, which Init replaces when it
            // opens the state itself.
            lua4_PushUserTag(L, va_arg(vl, void *), m_UserTag);
            break;
        case 'v': {
            // The index is resolved now, with the function and earlier arguments already pushed.
            // With format "dv", index -1 copies the number just pushed and -2 the function itself,
            // so positive indexes are easier to get right. An index outside the stack gives nil,
            // which keeps the argument count.
            int idx = va_arg(vl, int);
            int top = lua_gettop(L);
            if ((idx > 0 && idx <= top) || (idx < 0 && -idx <= top) || idx == LUA_GLOBALSINDEX ||
                idx == LUA_REGISTRYINDEX)
                lua_pushvalue(L, idx);
            else
                lua_pushnil(L);
            break;
        }
        default:
            // Goes on with the next letter, skipping the count below: an unknown letter pushes
            // nothing and uses up no argument.
            continue;
        }
        ++args;
    }
    int code = lua4_Call(L, args, nResults < 0 ? LUA_MULTRET : nResults);
    if (code != 0) {
        int top = lua_gettop(L);
        if (top > 1)
            lua4_SetTop(L, -top);
        ScriptError(4, code);
        return 0;
    }
    return 1;
}

// Reads the topmost values without popping them, the first letter matching the deepest. Values
// stored before a failure stay stored.
int KLuaScript::GetValuesFromStack(const char *pFormat, ...) {
    if (!m_LuaState || !pFormat || !*pFormat)
        return 0;
    lua_State *L = m_LuaState;
    int len = static_cast<int>(std::strlen(pFormat));
    int top = lua_gettop(L);
    if (top < len)
        return 0;
    // With 5 values and format "nds", reading starts at 5 - 3 + 1 = 3, so n takes 3, d takes 4 and
    // s takes 5.
    int idx = top - len + 1;
    va_list vl;
    va_start(vl, pFormat);
    int ok = 1;
    // One value into its place: a missing place or a value of the wrong type stops the reading.
    auto take = [&](auto *p, auto is, auto to, int nError) {
        if (!p)
            return 0;
        if (!is(L, idx)) {
            ScriptError(nError);
            return 0;
        }
        *p = to(L, idx++);
        return 1;
    };
    auto toString = [](lua_State *S, int i) { return lua_tostring(S, i); };
    for (int i = 0; i < len && ok; ++i) {
        switch (pFormat[i]) {
        case 'n':
            ok = take(va_arg(vl, double *), lua_isnumber, lua_tonumber, 10);
            break;
        case 'd':
            ok = take(va_arg(vl, int *), lua_isnumber, g_LuaToInt, 10);
            break;
        case 's':
            // The text belongs to Lua: the pointer holds only while the string is still
            // referenced, so copy it before popping. lua_tostring also turns a number on the stack
            // into a string in place.
            ok = take(va_arg(vl, const char **), lua_isstring, toString, 11);
            break;
        default:
            break;
        }
    }
    va_end(vl);
    return ok;
}

// Gives the stack height to be handed to SafeCallEnd after the calls made in between.
int KLuaScript::SafeCallBegin() { return m_LuaState ? lua_gettop(m_LuaState) : 0; }

void KLuaScript::SafeCallEnd(int n) {
    if (!m_LuaState)
        return;
    // A mark of 0, taken on an empty stack, empties the stack again.
    if (n <= 0)
        lua_settop(m_LuaState, 0);
    else
        lua4_SetTop(m_LuaState, -n);
}

// Only clears the flag: the state and its globals stay, but ExecuteCode and the call methods
// refuse to work until Resume. Stopping twice returns 1, whereas Resume on a running script
// returns 0.
int KLuaScript::Stop() {
    if (!m_bRunning)
        return 1;
    if (!m_LuaState)
        return 0;
    m_bRunning = 0;
    return 1;
}

int KLuaScript::Resume() {
    if (m_bRunning)
        return 0;
    if (!m_LuaState)
        return 0;
    m_bRunning = 1;
    return 1;
}

// Returns the absolute index of the new table, ready for the Lua_SetTable helpers, or -1. The
// table stays on the stack until SetGlobalName stores it or the caller pops it.
int KLuaScript::CreateTable() {
    if (!m_LuaState || !lua_checkstack(m_LuaState, 1))
        return -1;
    int before = lua_gettop(m_LuaState);
    lua_newtable(m_LuaState);
    int after = lua_gettop(m_LuaState);
    return after == before + 1 ? after : -1;
}

// Puts an existing global on the stack and returns its index. The type is not checked: a missing
// global gives the index of a nil, which the Lua_SetTable helpers then turn down.
int KLuaScript::ModifyTable(const char *pName) {
    if (!m_LuaState || !pName || !*pName)
        return -1;
    int before = lua_gettop(m_LuaState);
    if (!PushGlobal(m_LuaState, pName))
        return -1;
    int after = lua_gettop(m_LuaState);
    return after == before + 1 ? after : -1;
}

// Takes the value on top of the stack and stores it under the name. Once past the checks the value
// is gone from the stack even if the write fails; when a check fails it stays.
void KLuaScript::SetGlobalName(const char *pName) {
    if (!m_LuaState || !pName || lua_gettop(m_LuaState) < 1 || !lua_checkstack(m_LuaState, 3))
        return;
    lua_State *L = m_LuaState;
    lua_pushcfunction(L, SetGlobalP);
    // Moves the function below the value, so that value and then name become arguments 1 and 2 of
    // SetGlobalP.
    lua_insert(L, -2);
    lua_pushstring(L, pName);
    if (lua_pcall(L, 2, 0, 0) != 0)
        lua_pop(L, 1);
}

int KLuaScript::GetStackSpace() { return lua4_GetStackSpace(m_LuaState); }

void KLuaScript::ScriptError(int nError) {
    char buf[200];
    t_snprintf(buf, sizeof(buf), "ScriptError %d. (%s) \n", nError, m_szScriptName);
    lua_outerrmsg(buf);
}

void KLuaScript::ScriptError(int nError, int nInterpreterError) {
    char buf[200];
    t_snprintf(buf, sizeof(buf), "ScriptError %d:[%d] (%s) \n", nError, nInterpreterError, m_szScriptName);
    lua_outerrmsg(buf);
}

// ---- free helpers ----

namespace {
// The callbacks push key and value, which would shift a negative index; that is why only absolute
// ones pass. The raw write pops both, runs no tag methods and leaves the table where it was.
template <typename PushKey, typename PushValue>
int SetTableField(lua_State *L, int nIndex, PushKey key, PushValue value) {
    if (!L || !ValidIndex(L, nIndex) || !lua_istable(L, nIndex) || !lua_checkstack(L, 2))
        return 0;
    key();
    value();
    lua_rawset(L, nIndex);
    return 1;
}
} // namespace

int Lua_SetTable_IntFromName(lua_State *L, int nIndex, const char *pKey, int nValue) {
    return SetTableField(
        L, nIndex, [&] { lua_pushstring(L, pKey ? pKey : ""); }, [&] { lua_pushnumber(L, nValue); });
}
int Lua_SetTable_DoubleFromName(lua_State *L, int nIndex, const char *pKey, double dValue) {
    return SetTableField(
        L, nIndex, [&] { lua_pushstring(L, pKey ? pKey : ""); }, [&] { lua_pushnumber(L, dValue); });
}
// Lua 5.1 pushes a null string as nil, so a null pValue removes the field.
int Lua_SetTable_StringFromName(lua_State *L, int nIndex, const char *pKey, const char *pValue) {
    return SetTableField(
        L, nIndex, [&] { lua_pushstring(L, pKey ? pKey : ""); }, [&] { lua_pushstring(L, pValue); });
}
int Lua_SetTable_CFunFromName(lua_State *L, int nIndex, const char *pKey, lua_CFunction pFunc) {
    return SetTableField(
        L, nIndex, [&] { lua_pushstring(L, pKey ? pKey : ""); }, [&] { lua_pushcfunction(L, pFunc); });
}
// The id becomes a numeric key, so nKey 3 is t[3] in the script, not t["3"].
int Lua_SetTable_IntFromId(lua_State *L, int nIndex, int nKey, int nValue) {
    return SetTableField(
        L, nIndex, [&] { lua_pushnumber(L, nKey); }, [&] { lua_pushnumber(L, nValue); });
}
int Lua_SetTable_DoubleFromId(lua_State *L, int nIndex, int nKey, double dValue) {
    return SetTableField(
        L, nIndex, [&] { lua_pushnumber(L, nKey); }, [&] { lua_pushnumber(L, dValue); });
}
int Lua_SetTable_StringFromId(lua_State *L, int nIndex, int nKey, const char *pValue) {
    return SetTableField(
        L, nIndex, [&] { lua_pushnumber(L, nKey); }, [&] { lua_pushstring(L, pValue); });
}
int Lua_SetTable_CFunFromId(lua_State *L, int nIndex, int nKey, lua_CFunction pFunc) {
    return SetTableField(
        L, nIndex, [&] { lua_pushnumber(L, nKey); }, [&] { lua_pushcfunction(L, pFunc); });
}

// Handles only the letters n and s, and prints no error when it stops. Any other letter takes no
// pointer and does not move the reading position, though it counts in the length.
int Lua_GetValuesFromStack(lua_State *L, const char *pFormat, ...) {
    if (!L || !pFormat || !*pFormat)
        return 0;
    int top = lua_gettop(L);
    if (top < 1)
        return 0;
    int len = static_cast<int>(std::strlen(pFormat));
    // A stack shorter than the format is read from the bottom instead of being refused: with 2
    // values and "nns", the first two are stored if they are numbers, then index 3 is invalid and
    // the result is 0.
    int idx = top < len ? 1 : top - len + 1;
    va_list vl;
    va_start(vl, pFormat);
    int ok = 1;
    for (int i = 0; i < len && ok; ++i) {
        if (pFormat[i] == 'n') {
            double *p = va_arg(vl, double *);
            if (!p || !ValidIndex(L, idx) || !lua_isnumber(L, idx))
                ok = 0;
            else
                *p = lua_tonumber(L, idx++);
        } else if (pFormat[i] == 's') {
            const char **p = va_arg(vl, const char **);
            if (!p || !ValidIndex(L, idx) || !lua_isstring(L, idx))
                ok = 0;
            else
                *p = lua_tostring(L, idx++);
        }
    }
    va_end(vl);
    return ok;
}
