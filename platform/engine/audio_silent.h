#pragma once

#include <set>
#include <string>
#include <vector>

#include "platform/engine/audio_engine.h"

namespace eng {

// The audio engine of tests and headless runs: plays nothing, records every call in order
// ("playEffect sound/a.wav 0", "setMusicVolume 1", ...) and keeps the state a real one would.
class SilentAudioEngine : public AudioEngine {
public:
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
    bool isMusicPlaying() override { return m_musicPlaying; }
    void setMusicVolume(float volume) override;
    float musicVolume() const override { return m_musicVolume; }

    // Tests: the music reaches its end.
    void finishMusic();

    const std::vector<std::string> &calls() const { return m_calls; }
    void clearCalls() { m_calls.clear(); }
    const std::string &musicPath() const { return m_musicPath; }
    bool musicPaused() const { return m_musicPaused; }
    bool effectsPaused() const { return m_effectsPaused; }
    const std::set<unsigned> &liveEffects() const { return m_liveEffects; }

private:
    void record(const std::string &call) { m_calls.push_back(call); }

    std::vector<std::string> m_calls;
    std::string m_musicPath;
    bool m_musicPlaying = false;
    bool m_musicPaused = false;
    bool m_effectsPaused = false;
    float m_musicVolume = 1.f;
    float m_effectsVolume = 1.f;
    unsigned m_nextId = 1;
    std::set<unsigned> m_liveEffects;
};

} // namespace eng
