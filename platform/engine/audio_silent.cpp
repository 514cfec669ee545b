/*
 * Stands in for real sound: each playback call appends a text line to the call list and updates
 * flags, ids and volumes that callers can read back. The engine shared by the program lives in a
 * function static behind a mutex, and the first request creates this silent one unless another has
 * been installed. The mutex guards only that pointer, not the calls made on the engine.
 */
#include "platform/engine/audio_silent.h"

#include <cstdio>
#include <mutex>

#include "platform/host/log.h"

namespace eng {
namespace {

std::mutex &InstanceMutex() {
    static std::mutex m;
    return m;
}

std::unique_ptr<AudioEngine> &Instance() {
    static std::unique_ptr<AudioEngine> s;
    return s;
}

std::string Str(const char *s) { return s ? s : ""; }

std::string Vol(float v) {
    char buf[32];
    std::snprintf(buf, sizeof(buf), "%g", static_cast<double>(v));
    return buf;
}

} // namespace

AudioEngine *AudioEngine::instance() {
    std::lock_guard<std::mutex> g(InstanceMutex());
    if (!Instance())
        Instance().reset(new SilentAudioEngine());
    return Instance().get();
}

void AudioEngine::setInstance(std::unique_ptr<AudioEngine> engine) {
    // Declared before the lock, so destroyed after it: the previous engine's destructor runs with
    // the mutex free and may call instance() without a deadlock. A null engine makes the next
    // instance() build a silent one.
    std::unique_ptr<AudioEngine> old;
    std::lock_guard<std::mutex> g(InstanceMutex());
    old.swap(Instance());
    Instance() = std::move(engine);
}

void SilentAudioEngine::preloadEffect(const char *path) { record("preloadEffect " + Str(path)); }

unsigned SilentAudioEngine::playEffect(const char *path, bool loop) {
    record("playEffect " + Str(path) + (loop ? " 1" : " 0"));
    if (!path || !*path) {
        host::log(host::LogLevel::Warn, "Audio", "playEffect without a file");
        return 0;
    }
    unsigned id = m_nextId++;
    // Zero means failure to the caller, so when the counter wraps from the largest unsigned to 0
    // it restarts at 1.
    if (m_nextId == 0)
        m_nextId = 1;
    m_liveEffects.insert(id);
    return id;
}

void SilentAudioEngine::stopEffect(unsigned id) {
    record("stopEffect " + std::to_string(id));
    m_liveEffects.erase(id);
}

void SilentAudioEngine::stopAllEffects() {
    record("stopAllEffects");
    m_liveEffects.clear();
}

void SilentAudioEngine::pauseAllEffects() {
    record("pauseAllEffects");
    m_effectsPaused = true;
}

void SilentAudioEngine::resumeAllEffects() {
    record("resumeAllEffects");
    m_effectsPaused = false;
}

void SilentAudioEngine::setEffectsVolume(float volume) {
    // Clamped before recording, so the call list shows the volume in force, not the one asked for.
    m_effectsVolume = clampVolume(volume);
    record("setEffectsVolume " + Vol(m_effectsVolume));
}

bool SilentAudioEngine::playMusic(const char *path, bool loop) {
    record("playMusic " + Str(path) + (loop ? " 1" : " 0"));
    if (!path || !*path) {
        host::log(host::LogLevel::Warn, "Audio", "playMusic without a file");
        return false;
    }
    m_musicPath = path;
    m_musicPlaying = true;
    m_musicPaused = false;
    return true;
}

void SilentAudioEngine::stopMusic(bool releaseData) {
    record(std::string("stopMusic ") + (releaseData ? "1" : "0"));
    m_musicPlaying = false;
    m_musicPaused = false;
    if (releaseData)
        m_musicPath.clear();
}

void SilentAudioEngine::pauseMusic() {
    record("pauseMusic");
    if (m_musicPlaying)
        m_musicPaused = true;
}

void SilentAudioEngine::resumeMusic() {
    record("resumeMusic");
    m_musicPaused = false;
}

void SilentAudioEngine::setMusicVolume(float volume) {
    m_musicVolume = clampVolume(volume);
    record("setMusicVolume " + Vol(m_musicVolume));
}

// Records nothing and keeps m_musicPath, unlike stopMusic(true).
void SilentAudioEngine::finishMusic() {
    m_musicPlaying = false;
    m_musicPaused = false;
}

} // namespace eng
