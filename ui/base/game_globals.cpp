#include "ui/base/game_globals.h"

iCoreShell *g_pCoreShell = nullptr;
bool g_bInitCore = false;
eng::Size visibleSize;
eng::Vec2 origin;
