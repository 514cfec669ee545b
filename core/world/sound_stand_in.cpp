/*
 * Weak fallback definitions: each non-empty effect name is reported through g_StandInCall, engine
 * or not, then played unresolved and unthrottled.
 */
#include "core/world/sound_stand_in.h"

#include "core/world/stand_in.h"

__attribute__((weak)) eng::AudioEngine *g_pSound = nullptr;

__attribute__((weak)) unsigned g_PlayEffect(const char *pName, bool bLoop, bool bAllowRepeat) {
    if (!pName || !*pName)
        return 0;
    g_StandInCall(0, "g_PlayEffect %s %d %d", pName, bLoop ? 1 : 0, bAllowRepeat ? 1 : 0);
    return g_pSound ? g_pSound->playEffect(pName, bLoop) : 0;
}
