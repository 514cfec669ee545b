#include "core/world/script_engine.h"

#include "core/world/stand_in.h"

namespace {

int StandInInit(const char *pFolder, int bLoadAll, int bClear) {
    return g_StandInCall(1, "g_IniScriptEngine %s %d %d", pFolder ? pFolder : "", bLoadAll, bClear);
}

KScriptEngineInit s_pInit = StandInInit;

} // namespace

void g_SetScriptEngineInit(KScriptEngineInit pInit) {
    s_pInit = pInit ? pInit : StandInInit;
}

int g_CoreIniScriptEngine(const char *pFolder, int bLoadAll, int bClear) {
    return s_pInit(pFolder, bLoadAll, bClear);
}
