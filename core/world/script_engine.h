#pragma once

// Loading of the interface scripts at core start-up (g_IniScriptEngine of the client
// script set). The script host registers its loader; until then a stand-in answers.
using KScriptEngineInit = int (*)(const char *pFolder, int bLoadAll, int bClear);

// Null puts the stand-in back.
void g_SetScriptEngineInit(KScriptEngineInit pInit);
int g_CoreIniScriptEngine(const char *pFolder, int bLoadAll, int bClear);
