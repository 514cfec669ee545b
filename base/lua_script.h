#pragma once

#include <cstdarg>
#include <cstddef>

#include "base/lua_compat.h"

// One entry of a native-function table.
struct TLua_Funcs {
    const char *name;
    lua_CFunction func;
};

// Abstract script with do-nothing defaults.
class KScript {
public:
    KScript() {}
    virtual ~KScript() {}
    virtual int Init() { return 1; }
    virtual void Exit() {}
    virtual int Load(const char *) { return 1; }
    virtual int Compile(char *) { return 1; }
    virtual int Execute() { return 1; }
    virtual int CallFunction(const char *, int, char *, ...) { return 1; }
    virtual int RegisterFunction(const char *, lua_CFunction) { return 1; }
};

// One interpreter state running the game's Lua 4.0 scripts.
class KLuaScript : public KScript {
public:
    KLuaScript();
    explicit KLuaScript(int nStackSize);
    // Closed until Init: pools of scripts open a state only for the entries they use.
    struct NoState {};
    explicit KLuaScript(NoState);
    ~KLuaScript() override;
    KLuaScript(const KLuaScript &) = delete;
    KLuaScript &operator=(const KLuaScript &) = delete;

    int Init() override;
    void Exit() override;
    int Load(const char *pPath) override;
    int Compile(char *) override { return 1; }
    int Execute() override;
    using KScript::CallFunction;
    int RegisterFunction(const char *pName, lua_CFunction pFunc) override;
    // Letters: 'N' nil, 'd' int, 'n' double, 's' text, 'f' native function, 'p' pointer as user
    // data, 'v' copy of a stack index; any other letter pushes nothing and takes nothing.
    virtual int CallFunction(const char *pName, int nResults, const char *pFormat, ...);
    virtual void SetScriptName(const char *pName);

    int SetInIt(int nStackSize, const TLua_Funcs *pFuncs, int nCount);
    int RegisterFunctions(const TLua_Funcs *pFuncs, int nCount);
    void RegisterStandardFunctions();
    int LoadBuffer(const unsigned char *pBuffer, size_t nLen);
    int ExecuteCode();
    int CallFunctionS(const char *pName, int nResults, const char *pFormat, va_list vl);
    // 'n' double*, 'd' int*, 's' const char** (valid while the value stays on the stack).
    int GetValuesFromStack(const char *pFormat, ...);
    int SafeCallBegin();
    void SafeCallEnd(int n);
    int Stop();
    int Resume();
    int CreateTable();
    int ModifyTable(const char *pName);
    void SetGlobalName(const char *pName);
    int GetStackSpace();
    void ScriptError(int nError);
    void ScriptError(int nError, int nInterpreterError);

    lua_State *GetLuaState() const { return m_LuaState; }
    const char *GetScriptName() const { return m_szScriptName; }
    int IsRunning() const { return m_bRunning; }
    int GetUserTag() const { return m_UserTag; }

protected:
    int m_bRunning;
    char m_szScriptName[256];
    int m_UserTag;
    lua_State *m_LuaState;

    void OpenState(int nStackSize);
};

// Table helpers: the table at an absolute stack index gets key and value; 0 when the value there
// is not a table.
int Lua_SetTable_IntFromName(lua_State *L, int nIndex, const char *pKey, int nValue);
int Lua_SetTable_DoubleFromName(lua_State *L, int nIndex, const char *pKey, double dValue);
int Lua_SetTable_StringFromName(lua_State *L, int nIndex, const char *pKey, const char *pValue);
int Lua_SetTable_CFunFromName(lua_State *L, int nIndex, const char *pKey, lua_CFunction pFunc);
int Lua_SetTable_IntFromId(lua_State *L, int nIndex, int nKey, int nValue);
int Lua_SetTable_DoubleFromId(lua_State *L, int nIndex, int nKey, double dValue);
int Lua_SetTable_StringFromId(lua_State *L, int nIndex, int nKey, const char *pValue);
int Lua_SetTable_CFunFromId(lua_State *L, int nIndex, int nKey, lua_CFunction pFunc);
// 'n' double*, 's' const char**; reports nothing.
int Lua_GetValuesFromStack(lua_State *L, const char *pFormat, ...);

// "%s'\n" to standard error / standard output.
void lua_outerrmsg(const char *pMsg);
void lua_outoutmsg(const char *pMsg);
int lua_setdebugout(...);

// A number read by a native function as a signed 32-bit integer, truncated (out of range and NaN
// clamp instead of overflowing).
int g_LuaToInt(lua_State *L, int nIndex);
// printf to standard output, flushed, for the host's own messages.
void g_ScriptPrintf(const char *pFormat, ...) __attribute__((format(printf, 1, 2)));
