/*
 * Defines the running scene pointer and the map scale, both shared.
 */
#include "core/world/game_world.h"

iGameWorld *g_pGameWorld = nullptr;
float g_nMapScale = 1.0f;
