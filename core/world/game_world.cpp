#include "core/world/game_world.h"

iGameWorld *g_pGameWorld = nullptr;
