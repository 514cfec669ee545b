#pragma once

#include <cstddef>
#include <cstdint>
#include <string>

#include "base/pack_file.h"
#include "platform/engine/audio_engine.h"

// The engine's audio engine; null until the application sets it when the game becomes ready.
extern eng::AudioEngine *g_pSound;

// Length in milliseconds of a known effect, keyed by its exact name (case-sensitive, "/").
struct KSoundLength {
    const char *pName;
    int nLength;
};
// The effect-length table, sorted by the bytes of its names.
const KSoundLength *g_GetSoundLengthTable(int &nCount);
// -1 when the name is not in the table.
int g_GetSoundLength(const char *pName);

// Plays an effect; the audio engine's effect id, or 0 when nothing played. Repeats of a
// known effect within its length are held back (with bAllowRepeat up to four plays).
unsigned g_PlayEffect(const char *pName, bool bLoop, bool bAllowRepeat);
// 1 when the audio engine was asked to play the music.
int g_PlayBackgroundMusic(const char *pName, bool bLoop);
// Warms an effect up: loose files through the audio engine, pak sounds by extracting
// them on the preload worker. Main thread only.
void g_PreloadEffect(const char *pName);

// The sound in the paks under the prefix ("sound\" or "music\"): its pak path and element.
bool ResolveSoundPakPath(const char *pName, const char *pPrefix, std::string &sPakPath, XPackElemFileRef &ref);
// The playable file of a sound: the extracted cache copy of a pak sound, else (with
// bAllowDisk) a loose file inside the prefix's folder. Empty when there is none. The
// preload worker passes bAllowDisk false: it never searches the engine's folders.
std::string ResolveCachedSoundPath(const char *pName, const char *pPrefix, bool bAllowDisk = true);

// FNV-1a 32 continued from nHash.
constexpr uint32_t SOUND_HASH_BASIS = 2166136261u;
uint32_t g_SoundHash(uint32_t nHash, const void *pData, size_t nLen);

// The app's end: stops the preload worker, then forgets the remembered paths, the throttle
// stamps, the preloaded keys and the budget, which belong to the paks and the cache of the app
// that ends (a later start in the same process may find other ones).
void g_ResetSoundState();
// Tests: the preload budget used so far.
void g_GetSoundPreloadBudget(int &nCount, int64_t &nBytes);
bool g_IsSoundPreloaded(const std::string &sKey);
