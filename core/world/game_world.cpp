#include "core/world/game_world.h"

iGameWorld *g_pGameWorld = nullptr;
bool g_G1CombatFrameLodActive = false;
float g_nMapScale = 1.0f;
