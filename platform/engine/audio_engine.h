#pragma once

#include <memory>

namespace eng {

// Music and sound effects. One instance for the process (the game keeps a pointer to it from
// game-ready on); silent and recording unless the desktop installs the SDL backend.
// Effect ids are unsigned and start at 1; 0 means failure. Volumes are clamped to 0..1.
class AudioEngine {
public:
    // The process-wide engine; a silent one is made on first use.
    static AudioEngine *instance();
    // Replaces the process-wide engine (desktop start-up, tests); null restores a silent one.
    static void setInstance(std::unique_ptr<AudioEngine> engine);

    virtual ~AudioEngine() = default;

    virtual void preloadEffect(const char *path) = 0;
    virtual unsigned playEffect(const char *path, bool loop) = 0;
    // A stale or unknown id does nothing.
    virtual void stopEffect(unsigned id) = 0;
    virtual void stopAllEffects() = 0;
    virtual void pauseAllEffects() = 0;
    virtual void resumeAllEffects() = 0;
    virtual void setEffectsVolume(float volume) = 0;
    virtual float effectsVolume() const = 0;

    // Music replaces music that plays. False (and a log line) when the file cannot play.
    virtual bool playMusic(const char *path, bool loop) = 0;
    // releaseData frees the loaded music.
    virtual void stopMusic(bool releaseData) = 0;
    virtual void pauseMusic() = 0;
    virtual void resumeMusic() = 0;
    // From play until the music ends or is stopped; pausing does not end it.
    virtual bool isMusicPlaying() = 0;
    virtual void setMusicVolume(float volume) = 0;
    virtual float musicVolume() const = 0;

    static float clampVolume(float v) { return v != v || v < 0.f ? 0.f : (v > 1.f ? 1.f : v); }
};

} // namespace eng
