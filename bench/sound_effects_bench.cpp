// g_PlayEffect over 32 remembered effects of the length table, with the clock stepped 2 s
// per call, against one map search of the same names and the same backend's play call.
// Pairs named *_ours and *_ref are compared by scripts/test --bench.
#include <benchmark/benchmark.h>

#include <string>
#include <unordered_map>
#include <vector>

#include "core/world/core_time.h"
#include "core/world/sound.h"
#include "platform/engine/file_utils.h"
#include "support/data_root.h"
#include "support/files.h"

namespace {

// Counts plays; keeps no log.
class CountingAudio : public eng::AudioEngine {
public:
    void preloadEffect(const char *) override {}
    // Returns the running count as the sound id, so the first play gives 1 and the count tells
    // afterwards whether anything reached the backend.
    unsigned playEffect(const char *, bool) override { return ++m_nPlays; }
    void stopEffect(unsigned) override {}
    void stopAllEffects() override {}
    void pauseAllEffects() override {}
    void resumeAllEffects() override {}
    void setEffectsVolume(float) override {}
    float effectsVolume() const override { return 1.f; }
    bool playMusic(const char *, bool) override { return true; }
    void stopMusic(bool) override {}
    void pauseMusic() override {}
    void resumeMusic() override {}
    bool isMusicPlaying() override { return false; }
    void setMusicVolume(float) override {}
    float musicVolume() const override { return 1.f; }
    unsigned m_nPlays = 0;
};

int64_t s_NowMs = 0;
// Splits milliseconds into whole seconds and the remaining microseconds: 12,345 ms becomes 12 and
// 345,000.
KTimeOfDay Clock() {
    return {s_NowMs / 1000, (s_NowMs % 1000) * 1000};
}

// Takes every eleventh entry to spread the names over the table. The last index read is 31 * 11 =
// 341, so the table must hold at least 342 entries.
std::vector<std::string> Names() {
    int n = 0;
    const KSoundLength *t = g_GetSoundLengthTable(n);
    std::vector<std::string> names;
    for (int i = 0; i < 32; ++i)
        names.push_back(t[i * 11].pName);
    return names;
}

void BM_PlayEffectRemembered_ours(benchmark::State &state) {
    testsupport::TempDir dir;
    testsupport::UseDataRoot(dir.path());
    std::vector<std::string> names = Names();
    // Each name gets a small 8-byte file under the temporary data root, so a lookup there finds
    // something.
    for (auto &n : names)
        testsupport::WriteFile(dir.file(n), std::vector<unsigned char>(8, 1));
    CountingAudio audio;
    g_pSound = &audio;
    g_SetTimeOfDaySource(Clock);
    // Starts from an empty sound state, after the backend and the clock are in place.
    g_ResetSoundState();
    size_t i = 0;
    for (auto _ : state) {
        // Each name comes round again after 32 calls, which is 64 seconds on this clock.
        s_NowMs += 2000;
        benchmark::DoNotOptimize(g_PlayEffect(names[i].c_str(), false, true));
        // Wraps 31 to 0; the mask works because 32 is a power of two.
        i = (i + 1) & 31;
    }
    // Without a single play the loop would have timed only an early return, so the result is
    // rejected.
    if (audio.m_nPlays == 0)
        state.SkipWithError("nothing played");
    // The globals must let go of the local audio object and the test clock before this function
    // returns.
    g_ResetSoundState();
    g_SetTimeOfDaySource(nullptr);
    g_pSound = nullptr;
    testsupport::ClearDataRoot();
}
BENCHMARK(BM_PlayEffectRemembered_ours);

void BM_PlayEffectRemembered_ref(benchmark::State &state) {
    std::vector<std::string> names = Names();
    std::unordered_map<std::string, std::string> paths;
    for (auto &n : names)
        paths[n] = "/data/audio/" + n;
    CountingAudio audio;
    size_t i = 0;
    for (auto _ : state) {
        // Every name was inserted above, so the iterator is used without an end check.
        auto it = paths.find(names[i]);
        benchmark::DoNotOptimize(audio.playEffect(it->second.c_str(), false));
        i = (i + 1) & 31;
    }
}
BENCHMARK(BM_PlayEffectRemembered_ref);

} // namespace
