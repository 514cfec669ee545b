/*
 * Fills a fixed pool of Lua script entries from a folder's list, and on request from a directory
 * walk, then finds, reloads and runs them by path id. Each load takes the entry at
 * nCurrentScriptNum, opens a new state, registers the game functions, loads the file and only then
 * maps the id. The map says which entry answers for a path, while the pool keeps every opened
 * state until a clear.
 */
#include "base/script_set.h"

#include <cstdlib>
#include <cstring>
#include <dirent.h>
#include <string>
#include <sys/stat.h>
#include <unistd.h>
#include <vector>

#include "base/file_path.h"
#include "base/game_script_funs.h"
#include "base/script_file.h"
#include "base/sprintf.h"
#include "base/tab_file.h"
#include "platform/engine/message_box.h"

KClientScript g_ScriptSet[MAX_CLIENT_SCRIPT];
int nCurrentScriptNum = 0;
KLuaScriptRateMap g_ScriptMap;

namespace {

// Entries handed out since the last clear, mapped or not: a clear closes all of them.
int s_nHandedOut = 0;

// Only the bytes A to Z change, whatever the locale, so one path gives the same text, and with it
// the same id, everywhere.
void Lower(std::string &s) {
    for (char &c : s)
        if (c >= 'A' && c <= 'Z')
            c = static_cast<char>(c - 'A' + 'a');
}

std::string Upper(std::string s) {
    for (char &c : s)
        if (c >= 'a' && c <= 'z')
            c = static_cast<char>(c - 'a' + 'A');
    return s;
}

} // namespace

void ClearAllScript() {
    for (auto &kv : g_ScriptMap)
        if (kv.second)
            kv.second->Exit();
    // The map alone is not enough: a reload or a second load of a path leaves the earlier entry
    // open but unmapped. Mapped entries get Exit a second time here. nCurrentScriptNum is not
    // touched, so refilling from entry 0 needs it zeroed too, as g_IniScriptEngine does.
    for (int i = 0; i < s_nHandedOut && i < MAX_CLIENT_SCRIPT; ++i)
        g_ScriptSet[i].Exit();
    s_nHandedOut = 0;
    g_ScriptMap.clear();
}

int g_IniScriptEngine(const char *pFolder, int bLoadAll, int bClear) {
    if (bClear) {
        nCurrentScriptNum = 0;
        ClearAllScript();
    }
    return LoadScriptList(pFolder, bLoadAll);
}

int LoadClientScript(const char *pPath) {
    if (!pPath)
        return 0;
    if (std::strlen(pPath) > 255)
        eng::messageBox("path is to long ", "script");
    if (nCurrentScriptNum > MAX_CLIENT_SCRIPT - 1)
        return 0;
    KClientScript &s = g_ScriptSet[nCurrentScriptNum];
    // Raised before the load, so the next clear also covers an entry whose load fails. Loading
    // into entry 7 sets it to 8, and a retry in the same entry leaves it at 8.
    if (nCurrentScriptNum >= s_nHandedOut)
        s_nHandedOut = nCurrentScriptNum + 1;
    // A fresh state every time: nothing of an earlier script may survive in the entry.
    s.Exit();
    if (!s.Init())
        return 0;
    s.RegisterFunctions(GameScriptFuns, g_GetGameScriptFunNum());
    s.SetScriptName(pPath);
    // On failure the count stays as it was, so the next load takes this same entry.
    if (!s.Load(pPath)) {
        s.Exit();
        return 0;
    }
    // Loading a path again uses a second entry and points the id at the newer one.
    g_ScriptMap[g_CheckFileExist(pPath)] = &s;
    ++nCurrentScriptNum;
    return 1;
}

void LoadScriptInDirectory(const char *pFolder, const char *pSubFolder) {
    if (!pFolder || !pSubFolder)
        return;
    std::string dir = std::string(pFolder) + "/" + pSubFolder;
    for (char &c : dir)
        if (c == '\\')
            c = '/';
    DIR *d = opendir(dir.c_str());
    if (!d)
        return;
    std::string root;
    g_ScriptDataRoot(root);
    while (dirent *e = readdir(d)) {
        std::string name = e->d_name;
        if (name == "." || name == "..")
            continue;
        std::string full = dir + "/" + name;
        struct stat st;
        // lstat does not follow links, so a linked directory is not entered and a cycle of links
        // cannot keep the recursion going.
        if (lstat(full.c_str(), &st) != 0)
            continue;
        if (S_ISDIR(st.st_mode)) {
            LoadScriptInDirectory(dir.c_str(), name.c_str());
            continue;
        }
        if (name.size() < 4 || Upper(name.substr(name.size() - 4)) != ".LUA")
            continue;
        // The path relative to the data root, with backslashes, lower case.
        std::string rel = dir.compare(0, root.size(), root) == 0 ? dir.substr(root.size()) : dir;
        for (char &c : rel)
            if (c == '/')
                c = '\\';
        if (rel.compare(0, 2, ".\\") == 0)
            rel.erase(0, 2);
        rel += "\\" + name;
        Lower(rel);
        if (nCurrentScriptNum >= MAX_CLIENT_SCRIPT || !LoadClientScript(rel.c_str()))
            g_ScriptPrintf("-----加载%s文件出错------\n", name.c_str());
    }
    closedir(d);
}

int LoadScriptList(const char *pFolder, int bLoadAll) {
    if (!pFolder)
        return nCurrentScriptNum;
    g_SetFilePath("\\");
    std::string root;
    bool bRoot = g_ScriptDataRoot(root);
    // The walk comes before the list, so for a path that both load, the list's entry is the one
    // left in the map.
    if (bLoadAll && bRoot) {
        std::string canon;
        if (g_ScriptCanonicalPath(pFolder, canon))
            LoadScriptInDirectory(root.c_str(), canon.c_str());
    }
    char list[300];
    t_snprintf(list, sizeof(list), "%s\\%s", pFolder, "script.txt");
    std::vector<unsigned char> buf;
    KTabFile tab;
    if (g_ScriptReadFile(list, buf) && tab.LoadFromBuffer(buf.data(), buf.size())) {
        char row[KPATH_BUF_LEN];
        for (int r = 1; r <= tab.GetHeight(); ++r) {
            if (!tab.GetString(r, 1, "", row, sizeof(row)))
                continue;
            std::string path = row;
            if (Upper(path).find(".LUA") == std::string::npos)
                continue;
            Lower(path);
            LoadClientScript(path.c_str());
        }
    }
    tab.Clear();
    if (bRoot && chdir(root.c_str()) != 0) {
        // The working folder only matters to relative disk paths, which the scripts do not use.
    }
    // This is the running total of the pool, not the number of scripts this call added.
    return nCurrentScriptNum;
}

KLuaScript *g_GetScript(uint32_t nId) {
    auto it = g_ScriptMap.find(nId);
    return it == g_ScriptMap.end() ? nullptr : it->second;
}

KLuaScript *g_GetScript(const char *pPath) {
    return pPath ? g_GetScript(g_CheckFileExist(pPath)) : nullptr;
}

// Drops the id only. The state stays open in its pool entry, so a pointer fetched earlier still
// works until ClearAllScript.
void UnLoadScript(uint32_t nId) {
    g_ScriptMap.erase(nId);
}

int ReLoadScript(const char *pPath) {
    if (!pPath || !*pPath)
        return 0;
    // Ids are taken from lower-case paths, so the lookup and the load both use this lowered copy,
    // which holds at most 263 characters.
    char copy[264];
    size_t n = strnlen(pPath, sizeof(copy) - 1);
    std::memcpy(copy, pPath, n);
    copy[n] = 0;
    for (size_t i = 0; i < n; ++i)
        if (copy[i] >= 'A' && copy[i] <= 'Z')
            copy[i] = static_cast<char>(copy[i] - 'A' + 'a');
    // The old id goes first, so after a failed reload the path finds no script. A successful one
    // takes the next pool entry and raises the count by one.
    UnLoadScript(g_CheckFileExist(copy));
    LoadClientScript(copy);
    return nCurrentScriptNum;
}

int ReLoadAllScript() {
    ClearAllScript();
    return g_IniScriptEngine("\\Ui", 1, 1);
}

int g_ExecuteClientScript(const char *pLowerPath, const char *pFunction, int nArg, int nPlayerIndex, int nSubWorld) {
    KLuaScript *s = g_GetScript(pLowerPath);
    if (!s || !s->GetLuaState() || !pFunction)
        return 1;
    lua_State *L = s->GetLuaState();
    // Remembers the stack top so that lua_settop below can drop the result and any leftovers,
    // whether or not the call succeeded. Without it, repeated calls would pile values up on the
    // script's stack.
    int top = s->SafeCallBegin();
    lua_pushnumber(L, nPlayerIndex);
    s->SetGlobalName("PlayerIndex");
    lua_pushnumber(L, nSubWorld);
    s->SetGlobalName("SubWorld");
    int result = 1;
    if (s->CallFunction(pFunction, 1, "d", nArg)) {
        if (lua_type(L, -1) == LUA_TNUMBER || lua_type(L, -1) == LUA_TSTRING) {
            const char *txt = lua_tostring(L, -1);
            result = lua_type(L, -1) == LUA_TNUMBER ? g_LuaToInt(L, -1) : std::atoi(txt ? txt : "");
        }
    }
    lua_settop(L, top);
    return result;
}
