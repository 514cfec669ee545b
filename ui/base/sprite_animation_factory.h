#pragma once

#include "render/sprite_animation.h"

// The sprite player behind the renderer's sprite animations; registered at start-up.
iSpriteAnimationFactory &g_KuiShowSpriteFactory();
