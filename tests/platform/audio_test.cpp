/*
 * Checks two audio engines through the calls a game makes. The silent engine writes its calls down
 * as text and keeps volumes, live effect ids and the music path, so its tests compare that state
 * after a fixed run of calls. The SDL engine runs on SDL's dummy driver with a WAV file generated
 * in a temporary directory, so no sound card is needed. In both, a started effect gets a nonzero
 * id, by which it is stopped later, and an effects volume above 1 becomes 1.
 */
#include <gtest/gtest.h>

#include <cstdlib>
#include <memory>

#include "platform/engine/audio_sdl.h"
#include "platform/engine/audio_silent.h"
#include "support/files.h"
#include "support/wav.h"

namespace {

TEST(SilentAudio, RecordsEveryCallInOrderWithClampedVolumes) {
    eng::SilentAudioEngine a;
    a.playMusic("music/music002.mp3", false);
    a.setMusicVolume(0.5f);
    a.setEffectsVolume(1.7f);
    unsigned first = a.playEffect("sound/hit.wav", false);
    unsigned second = a.playEffect("sound/hit.wav", true);
    a.stopEffect(first);
    a.pauseMusic();
    a.pauseAllEffects();
    a.resumeMusic();
    a.resumeAllEffects();
    a.stopMusic(true);
    // The log holds values after clamping, so the 1.7 set above reads 1. Flags are written as 0 or
    // 1, and the first effect's id is 1.
    const std::vector<std::string> want = {
        "playMusic music/music002.mp3 0", "setMusicVolume 0.5", "setEffectsVolume 1",
        "playEffect sound/hit.wav 0",     "playEffect sound/hit.wav 1", "stopEffect 1",
        "pauseMusic",                     "pauseAllEffects",    "resumeMusic",
        "resumeAllEffects",               "stopMusic 1",
    };
    EXPECT_EQ(a.calls(), want);
    EXPECT_NE(first, 0u);
    EXPECT_NE(second, 0u);
    EXPECT_NE(first, second);
    // Stopping is what takes an effect off the live list; pausing and resuming all effects in
    // between left the second one on it.
    EXPECT_EQ(a.liveEffects(), std::set<unsigned>{second});
    EXPECT_FLOAT_EQ(a.effectsVolume(), 1.f);
    EXPECT_FLOAT_EQ(a.musicVolume(), 0.5f);
    EXPECT_EQ(a.musicPath(), "");
    a.setMusicVolume(-3.f);
    EXPECT_FLOAT_EQ(a.musicVolume(), 0.f);
}

TEST(SilentAudio, MusicPlaysUntilItEndsOrStops) {
    eng::SilentAudioEngine a;
    EXPECT_FALSE(a.isMusicPlaying());
    a.playMusic("music/music001.mp3", false);
    EXPECT_TRUE(a.isMusicPlaying());
    // Paused music still counts as playing. It takes finishMusic or stopMusic to change that.
    a.pauseMusic();
    EXPECT_TRUE(a.isMusicPlaying());
    a.finishMusic();
    EXPECT_FALSE(a.isMusicPlaying());
    a.playMusic("music/music001.mp3", false);
    a.playMusic("voice/record.m4a", false); // a clip replaces the music
    EXPECT_EQ(a.musicPath(), "voice/record.m4a");
    a.stopMusic(false);
    EXPECT_FALSE(a.isMusicPlaying());
}

TEST(SilentAudio, IsTheProcessDefault) {
    // With the installed engine taken away, instance() must still return one, and that one is
    // silent. This also drops an engine that another test may have set.
    eng::AudioEngine::setInstance(nullptr);
    EXPECT_NE(dynamic_cast<eng::SilentAudioEngine *>(eng::AudioEngine::instance()), nullptr);
}

TEST(SdlAudio, PlaysAGeneratedWavUnderTheDummyDriver) {
    // This must come before the engine is built, because SDL looks at the variable when it opens
    // audio. The 1 replaces a value already set in the environment.
    setenv("SDL_AUDIODRIVER", "dummy", 1);
    testsupport::TempDir dir;
    const std::string wav = dir.file("sound/beep.wav");
    ASSERT_TRUE(testsupport::WriteWav(wav, 22050, 100));
    eng::SdlAudioEngine a;
    ASSERT_TRUE(a.ready());
    a.preloadEffect(wav.c_str());
    unsigned id = a.playEffect(wav.c_str(), false);
    EXPECT_NE(id, 0u);
    // The same file is started again while the first id is still in use, and the two plays must be
    // told apart by their ids.
    unsigned other = a.playEffect(wav.c_str(), true);
    EXPECT_NE(other, 0u);
    EXPECT_NE(other, id);
    a.stopEffect(id);
    a.stopEffect(id);    // stale: nothing
    a.stopEffect(12345); // unknown: nothing
    EXPECT_EQ(a.playEffect(dir.file("sound/none.wav").c_str(), false), 0u);
    EXPECT_FALSE(a.playMusic(dir.file("music/none.mp3").c_str(), false));
    // This file exists but holds 2048 letters, not audio, so the refusal comes from its content
    // and not from a missing path as in the case before.
    ASSERT_TRUE(testsupport::WriteFile(dir.file("record.m4a"), std::string(2048, 'a')));
    EXPECT_FALSE(a.playMusic(dir.file("record.m4a").c_str(), false));
    EXPECT_FALSE(a.isMusicPlaying());
    a.setEffectsVolume(2.f);
    EXPECT_FLOAT_EQ(a.effectsVolume(), 1.f);
}

} // namespace
