#pragma once

#include <string>

#include "platform/engine/geometry.h"

class iCoreShell;

// Process values that every scene and panel of the game layer shares. The start-up and the
// start scene set them; null and empty until then.

// The core's facade; "the facade exists" means this is not null.
extern iCoreShell *g_pCoreShell;
// The core has been started.
extern bool g_bInitCore;
// The director's visible size and origin, taken once at launch.
extern eng::Size visibleSize;
extern eng::Vec2 origin;

// The own character's name as the server sends it (TCVN3), empty without one.
std::string g_ClientPlayerName();
