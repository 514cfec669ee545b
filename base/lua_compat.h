#pragma once

#include <cstddef>

#include <lua5.1/lua.hpp>

// The Lua 4.0 host interface that the game's script code expects, over Lua 5.1 (the C++ build,
// so that errors unwind through the host's destructors). Scripts see 4.0: its library under its
// global names, 1 and nil for truth, tags instead of metatables, and nothing of 5.1's own
// library tables. No script can start a command, load native code or run bytecode.
// Where 5.1 cannot follow 4.0: numbers become text with 14 significant digits (4.0: 16); the
// "gettable" and "settable" tag methods run for absent keys only; "getglobal" and "setglobal" work
// for undefined globals only; globals (t) changes the globals of new chunks and of its caller.

// 4.0's fixed tags of the basic types.
enum {
    LUA4_TUSERDATA = 0,
    LUA4_TNIL = 1,
    LUA4_TNUMBER = 2,
    LUA4_TSTRING = 3,
    LUA4_TTABLE = 4,
    LUA4_TFUNCTION = 5,
};

// 4.0's error codes, as the host reports them.
enum {
    LUA4_ERRRUN = 1,
    LUA4_ERRFILE = 2,
    LUA4_ERRSYNTAX = 3,
    LUA4_ERRMEM = 4,
    LUA4_ERRERR = 5,
};

// 4.0's lua_open (stacksize): a bare state that guarantees that many free slots; the size is
// kept for lua4_GetStackSpace. Null when the state cannot be made.
lua_State *lua4_Open(int nStackSize);
void lua4_Close(lua_State *L);
// The recorded size minus the top, never below 0; 0 without a state.
int lua4_GetStackSpace(lua_State *L);

// The host's own name for opening the standard libraries (5.1's lualib.h already has
// luaL_openlibs): base, io, string, math and debug, in that order, with 4.0's names and meaning.
// Runs protected; returns 0, or 4.0's error code with the message on the stack.
int lua4_OpenStdLibs(lua_State *L);

// Compiles without running: refuses a precompiled chunk (first byte 0x1B) before the 5.1 loader
// sees it, rewrites the 4.0 source and leaves the function on the stack. 0, or LUA4_ERRSYNTAX /
// LUA4_ERRMEM with the message on the stack.
int lua4_LoadBuffer(lua_State *L, const char *pBuf, size_t nLen, const char *pChunkName);
// The message a refused precompiled chunk gets.
extern const char *const LUA4_PRECOMPILED_MESSAGE;

// Protected call with 4.0's codes (5.1's run-time error 2 is 4.0's 1); 0 on success, else the
// function and its arguments are replaced by one message.
int lua4_Call(lua_State *L, int nArgs, int nResults);
// 4.0's code for a 5.1 status.
int lua4_ErrorCode(int nStatus51);

// lua_settop that never goes below the bottom: a negative index past the stack empties it.
void lua4_SetTop(lua_State *L, int nIndex);
// 4.0's lua_setgcthreshold: collects when the state uses more than nKBytes.
void lua4_SetGCThreshold(lua_State *L, int nKBytes);

// Tags: a registry of one metatable per tag made by newtag.
int lua4_NewTag(lua_State *L);
int lua4_Tag(lua_State *L, int nIndex);
// Pushes user data holding p, with the tag's metatable when the tag is one of newtag's.
void lua4_PushUserTag(lua_State *L, void *p, int nTag);
// The pointer in user data pushed by lua4_PushUserTag; null for anything else.
void *lua4_ToUserData(lua_State *L, int nIndex);
