/*
 * Plays effects and music through SDL_mixer. The constructor opens the device and sets m_open
 * last; without it, playback calls do nothing or report failure, though volumes are still
 * remembered. Effects are loaded once per path and kept until the destructor, while one music
 * track is held at a time. Each mixer channel remembers the id of the effect last started on it,
 * which is how stopEffect() finds its sound.
 */
#include "platform/engine/audio_sdl.h"

#include <SDL.h>
#include <SDL_mixer.h>
#include <cstring>
#include <strings.h>

#include "platform/host/log.h"

namespace eng {
namespace {

const char *const kTag = "Audio";

// Adding 0.5 rounds to the nearest step: 0.7 of 128 is 89.6 and becomes 90, where plain truncation
// would give 89.
int ToMix(float v) { return static_cast<int>(AudioEngine::clampVolume(v) * MIX_MAX_VOLUME + 0.5f); }

bool EndsWith(const char *s, const char *suffix) {
    size_t n = std::strlen(s), m = std::strlen(suffix);
    // The length test comes first, so the pointer never lands before the start of a short string.
    return n >= m && strcasecmp(s + n - m, suffix) == 0;
}

} // namespace

SdlAudioEngine::SdlAudioEngine() {
    if (!SDL_WasInit(SDL_INIT_AUDIO)) {
        if (SDL_InitSubSystem(SDL_INIT_AUDIO) != 0) {
            host::log(host::LogLevel::Error, kTag, "SDL audio: %s", SDL_GetError());
            return;
        }
        m_initedSdl = true;
    }
    Mix_Init(MIX_INIT_MP3);
    if (Mix_OpenAudio(44100, MIX_DEFAULT_FORMAT, 2, 1024) != 0) {
        host::log(host::LogLevel::Error, kTag, "cannot open audio: %s", Mix_GetError());
        return;
    }
    Mix_AllocateChannels(kChannels);
    m_open = true;
}

SdlAudioEngine::~SdlAudioEngine() {
    if (m_open) {
        // Playback is halted before the music and chunks are freed, and both are freed while the
        // device is still open.
        Mix_HaltChannel(-1);
        Mix_HaltMusic();
        if (m_music)
            Mix_FreeMusic(m_music);
        for (auto &c : m_chunks)
            Mix_FreeChunk(c.second);
        Mix_CloseAudio();
    }
    Mix_Quit();
    // The audio subsystem is shut down only if this object started it.
    if (m_initedSdl)
        SDL_QuitSubSystem(SDL_INIT_AUDIO);
}

Mix_Chunk *SdlAudioEngine::chunk(const char *path) {
    if (!m_open || !path || !*path)
        return nullptr;
    auto it = m_chunks.find(path);
    if (it != m_chunks.end())
        return it->second;
    Mix_Chunk *c = Mix_LoadWAV(path);
    // Failures are not cached, so a later call for the same path tries the file again.
    if (!c) {
        host::log(host::LogLevel::Warn, kTag, "cannot load effect %s: %s", path, Mix_GetError());
        return nullptr;
    }
    m_chunks[path] = c;
    return c;
}

void SdlAudioEngine::preloadEffect(const char *path) { chunk(path); }

unsigned SdlAudioEngine::playEffect(const char *path, bool loop) {
    Mix_Chunk *c = chunk(path);
    if (!c)
        return 0;
    // Channel -1 asks for the first free one; the call returns -1 when all are busy.
    int ch = Mix_PlayChannel(-1, c, loop ? -1 : 0);
    if (ch < 0 || ch >= kChannels) {
        host::log(host::LogLevel::Warn, kTag, "no channel for %s: %s", path, Mix_GetError());
        return 0;
    }
    Mix_Volume(ch, ToMix(m_effectsVolume));
    unsigned id = m_nextId++;
    // Id 0 means failure, so the counter skips it when it wraps around.
    if (m_nextId == 0)
        m_nextId = 1;
    // Overwrites the id of the effect that used this channel before. If effect 5 ended on channel
    // 2 and effect 9 took it, stopEffect(5) finds no match and effect 9 plays on.
    m_channelId[ch] = id;
    return id;
}

void SdlAudioEngine::stopEffect(unsigned id) {
    if (!m_open || id == 0)
        return;
    for (int ch = 0; ch < kChannels; ++ch) {
        if (m_channelId[ch] == id) {
            m_channelId[ch] = 0;
            // An effect that ended by itself keeps its id here until the channel is reused, so
            // there may be nothing to halt.
            if (Mix_Playing(ch))
                Mix_HaltChannel(ch);
            return;
        }
    }
}

void SdlAudioEngine::stopAllEffects() {
    if (!m_open)
        return;
    Mix_HaltChannel(-1);
    for (unsigned &id : m_channelId)
        id = 0;
}

void SdlAudioEngine::pauseAllEffects() {
    if (m_open)
        Mix_Pause(-1);
}

void SdlAudioEngine::resumeAllEffects() {
    if (m_open)
        Mix_Resume(-1);
}

void SdlAudioEngine::setEffectsVolume(float volume) {
    m_effectsVolume = clampVolume(volume);
    if (m_open)
        Mix_Volume(-1, ToMix(m_effectsVolume));
}

bool SdlAudioEngine::playMusic(const char *path, bool loop) {
    if (!m_open || !path || !*path)
        return false;
    if (EndsWith(path, ".m4a")) {
        // voice clips are AAC, which no decoder here reads
        host::log(host::LogLevel::Warn, kTag, "cannot play %s: no AAC decoder", path);
        return false;
    }
    Mix_Music *m = Mix_LoadMUS(path);
    if (!m) {
        host::log(host::LogLevel::Warn, kTag, "cannot load music %s: %s", path, Mix_GetError());
        return false;
    }
    // The old track goes only after the new one has loaded, so an unreadable file leaves the
    // current music playing.
    stopMusic(true);
    m_music = m;
    Mix_VolumeMusic(ToMix(m_musicVolume));
    // Music counts plays, so 1 means once; for the channels in playEffect() the number counts
    // extra repeats, so once is 0 there.
    if (Mix_PlayMusic(m_music, loop ? -1 : 1) != 0) {
        host::log(host::LogLevel::Warn, kTag, "cannot play music %s: %s", path, Mix_GetError());
        stopMusic(true);
        return false;
    }
    return true;
}

void SdlAudioEngine::stopMusic(bool releaseData) {
    if (!m_open)
        return;
    Mix_HaltMusic();
    // Without releaseData the track stays loaded until a later releasing stop, the next successful
    // load or the destructor frees it.
    if (releaseData && m_music) {
        Mix_FreeMusic(m_music);
        m_music = nullptr;
    }
}

void SdlAudioEngine::pauseMusic() {
    if (m_open)
        Mix_PauseMusic();
}

void SdlAudioEngine::resumeMusic() {
    if (m_open)
        Mix_ResumeMusic();
}

bool SdlAudioEngine::isMusicPlaying() {
    // the mixer counts paused music as playing, until it ends or is halted
    return m_open && m_music && Mix_PlayingMusic();
}

void SdlAudioEngine::setMusicVolume(float volume) {
    m_musicVolume = clampVolume(volume);
    if (m_open)
        Mix_VolumeMusic(ToMix(m_musicVolume));
}

} // namespace eng
