#pragma once

#include "render/sprite_animation.h"

// The sprite player behind the renderer's sprite animations.
iSpriteAnimationFactory &g_KuiShowSpriteFactory();
// Makes it the renderer's factory; every program calls it at start-up (a static initialiser
// would not run where the linker leaves this file out).
void g_RegisterSpriteAnimationFactory();
