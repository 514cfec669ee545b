#pragma once

#include <cstdint>
#include <map>

#include "base/lua_script.h"

// The client scripts: a fixed pool of scripts filled from the list "script.txt" of a folder, each
// with the game script functions, and a map from a script's path id to its pool entry.

constexpr int MAX_CLIENT_SCRIPT = 5000;

// A pool entry; its state opens when the entry is first loaded.
class KClientScript : public KLuaScript {
public:
    KClientScript() : KLuaScript(KLuaScript::NoState()) {}
};

using KLuaScriptRateMap = std::map<uint32_t, KLuaScript *>;

extern KClientScript g_ScriptSet[MAX_CLIENT_SCRIPT];
extern int nCurrentScriptNum;
extern KLuaScriptRateMap g_ScriptMap;

// A script's id is g_CheckFileExist of its path as loaded (lower case, backslashes kept).

int g_IniScriptEngine(const char *pFolder, int bLoadAll, int bClear);
int LoadScriptList(const char *pFolder, int bLoadAll);
int LoadClientScript(const char *pPath);
void LoadScriptInDirectory(const char *pFolder, const char *pSubFolder);
KLuaScript *g_GetScript(uint32_t nId);
KLuaScript *g_GetScript(const char *pPath);
void UnLoadScript(uint32_t nId);
int ReLoadScript(const char *pPath);
int ReLoadAllScript();
void ClearAllScript();

// The player's script execution: with the globals "PlayerIndex" and "SubWorld" set, calls the
// function with one number and reads one result: a number, a string turned into a number, or 1.
// 1 as well when the script is not loaded.
int g_ExecuteClientScript(const char *pLowerPath, const char *pFunction, int nArg, int nPlayerIndex, int nSubWorld);
