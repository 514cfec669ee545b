#pragma once

#include <map>
#include <string>

#include "platform/engine/audio_engine.h"

struct Mix_Chunk;
typedef struct _Mix_Music Mix_Music;

namespace eng {

// The desktop's audio through SDL2_mixer: WAV effects as chunks cached by path, music streamed
// (MP3 through the mixer's decoder), 32 channels. Main thread only.
class SdlAudioEngine : public AudioEngine {
public:
    static constexpr int kChannels = 32;

    SdlAudioEngine();
    ~SdlAudioEngine() override;

    // False when the audio device could not be opened; every call then fails quietly.
    bool ready() const { return m_open; }

    void preloadEffect(const char *path) override;
    unsigned playEffect(const char *path, bool loop) override;
    void stopEffect(unsigned id) override;
    void stopAllEffects() override;
    void pauseAllEffects() override;
    void resumeAllEffects() override;
    void setEffectsVolume(float volume) override;
    float effectsVolume() const override { return m_effectsVolume; }

    bool playMusic(const char *path, bool loop) override;
    void stopMusic(bool releaseData) override;
    void pauseMusic() override;
    void resumeMusic() override;
    bool isMusicPlaying() override;
    void setMusicVolume(float volume) override;
    float musicVolume() const override { return m_musicVolume; }

private:
    Mix_Chunk *chunk(const char *path);

    bool m_open = false;
    bool m_initedSdl = false;
    std::map<std::string, Mix_Chunk *> m_chunks;
    // the id of the sound each channel plays, so a stale id never stops a newer sound
    unsigned m_channelId[kChannels] = {};
    unsigned m_nextId = 1;
    Mix_Music *m_music = nullptr;
    float m_musicVolume = 1.f;
    float m_effectsVolume = 1.f;
};

} // namespace eng
