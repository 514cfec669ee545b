#pragma once

#include "platform/engine/audio_engine.h"

// The sound entry points until the sound cache is linked in. Both are weak definitions, so
// the real ones replace them without a change here.
// The engine's audio engine; null until the application sets it when the game becomes ready.
extern eng::AudioEngine *g_pSound;
// Plays an effect; the audio engine's effect id, or 0 when nothing played. The stand-in
// names the call to the stand-in observer and plays the name as given.
unsigned g_PlayEffect(const char *pName, bool bLoop, bool bAllowRepeat);
