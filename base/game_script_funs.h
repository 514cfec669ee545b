#pragma once

#include "base/lua_script.h"

// The native functions of the client scripts: player level, faction and task values, bit and byte
// helpers, map and position, clock and calendar, NPC template names, task-panel notifications.
// They reach the game through iScriptServices (base/script_services.h).

// Handed to the task panel with notification 47.
struct KTaskIndex {
    int nTaskId;
    int nValue;
    char szTitle[32];
    int nTitleLen; // after encoding
};

// Handed to the task panel with notification 48.
struct KTaskInfo {
    int nTaskId;
    char szText[512];
    int nTextLen; // after encoding
};

extern TLua_Funcs GameScriptFuns[];
int g_GetGameScriptFunNum();
