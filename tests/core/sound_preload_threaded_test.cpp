/*
 * Checks that pak sounds are extracted to the cache by a background worker, within a budget of
 * sounds and bytes. A test fills and opens the pak and asks for preloads; the worker writes the
 * cache files while the test thread polls the folder. The budget is charged when a name is
 * accepted, so totals can be checked at once, but anything about files has to wait for them.
 */
#include <gtest/gtest.h>

#include <chrono>
#include <string>
#include <thread>
#include <vector>

#include "core/world/core_init.h"
#include "core/world/sound_preload.h"
#include "sound_fixture.h"
#include "support/thread_refusal.h"

namespace {

using namespace soundtest;

std::string Name(int i) {
    char b[32];
    std::snprintf(b, sizeof(b), "sound/p%02d.wav", i);
    return b;
}

// Pak paths use a backslash; index 5 is the slash right after "sound", so "sound/p07.wav" becomes
// "sound\p07.wav".
std::string PakName(int i) {
    std::string s = Name(i);
    s[5] = '\\';
    return s;
}

class SoundPreload : public SoundFixture {
protected:
    int Count() {
        int n = 0;
        int64_t bytes = 0;
        g_GetSoundPreloadBudget(n, bytes);
        return n;
    }
    int64_t BudgetBytes() {
        int n = 0;
        int64_t bytes = 0;
        g_GetSoundPreloadBudget(n, bytes);
        return bytes;
    }
    // Until n whole cache files are there: the worker has taken and extracted n names.
    void WaitForFiles(size_t n) {
        for (int i = 0; i < 2000; ++i) {
            size_t nWhole = 0;
            for (auto &f : CacheFiles())
                nWhole += f.find(".tmp") == std::string::npos;
            if (nWhole >= n)
                return;
            std::this_thread::sleep_for(std::chrono::milliseconds(5));
        }
        FAIL() << "the worker did not extract " << n << " files";
    }
};

// The limit for one sound is 256 KiB, and the refused 300 KiB sound uses up no budget. Of the 33
// small sounds 32 are accepted, 2 MiB together, and the last one is not even marked as preloaded.
TEST_F(SoundPreload, SizeCountAndBudget) {
    AddSound("sound\\big.wav", 300 * 1024);
    for (int i = 0; i < 33; ++i)
        AddSound(PakName(i), 64 * 1024, uint8_t(i));
    ASSERT_EQ(OpenPaks(), 1);

    g_PreloadEffect("sound/big.wav");
    EXPECT_FALSE(g_IsSoundPreloadRunning()) << "a sound over 256 KiB starts nothing";
    EXPECT_EQ(Count(), 0);
    EXPECT_FALSE(g_IsSoundPreloaded("pak:sound/big.wav"));

    for (int i = 0; i < 33; ++i)
        g_PreloadEffect(Name(i).c_str());
    EXPECT_TRUE(g_IsSoundPreloadRunning());
    EXPECT_EQ(Count(), 32);
    EXPECT_EQ(BudgetBytes(), 32 * 64 * 1024);
    EXPECT_TRUE(g_IsSoundPreloaded("pak:" + Name(31)));
    EXPECT_FALSE(g_IsSoundPreloaded("pak:" + Name(32)));
    WaitForFiles(32); // each counted sound was queued and extracted
}

// Eight sounds of exactly 256 KiB are each accepted and fill 2 MiB, so a ninth of a single byte is
// refused although the count is far below 32.
TEST_F(SoundPreload, BudgetInBytes) {
    for (int i = 0; i < 8; ++i)
        AddSound(PakName(i), 256 * 1024, uint8_t(i));
    AddSound("sound\\one.wav", 1);
    ASSERT_EQ(OpenPaks(), 1);
    for (int i = 0; i < 8; ++i)
        g_PreloadEffect(Name(i).c_str());
    g_PreloadEffect("sound/one.wav");
    EXPECT_EQ(Count(), 8);
    EXPECT_FALSE(g_IsSoundPreloaded("pak:sound/one.wav"));
}

TEST_F(SoundPreload, KeysAndDiskSounds) {
    AddSound("sound\\a.wav", 100);
    AddSound("SOUND\\A.WAV", 100);
    ASSERT_EQ(OpenPaks(), 1);
    g_PreloadEffect("sound/a.wav");
    g_PreloadEffect("sound/a.wav");
    EXPECT_EQ(Count(), 1) << "queued once";
    g_PreloadEffect("SOUND\\A.WAV");
    EXPECT_EQ(Count(), 1) << "the same key";

    std::string full = Asset("sound/disk.wav", 1024);
    m_Audio.clearCalls();
    g_PreloadEffect("sound/disk.wav");
    // A sound on disk needs no extraction: its full path goes straight to the engine, yet its 1024
    // bytes are charged on top of the 100 from the pak.
    EXPECT_EQ(m_Audio.calls(), std::vector<std::string>{"preloadEffect " + full});
    EXPECT_EQ(BudgetBytes(), 100 + 1024);
    EXPECT_TRUE(g_IsSoundPreloaded("pak:sound/disk.wav"));

    m_Audio.clearCalls();
    Asset("music/m.mp3", 10);
    // Names outside the sound folder and the empty file below must neither reach the engine nor
    // change the budget.
    for (const char *bad : {"music/m.mp3", "sound/../music/m.mp3", "/etc/passwd", ""})
        g_PreloadEffect(bad);
    Asset("sound/empty.wav", 0);
    g_PreloadEffect("sound/empty.wav");
    EXPECT_TRUE(m_Audio.calls().empty());
    EXPECT_EQ(BudgetBytes(), 100 + 1024);

    g_pSound = nullptr;
    g_PreloadEffect("sound/other.wav");
    EXPECT_FALSE(g_IsSoundPreloaded("pak:sound/other.wav"));
}

TEST_F(SoundPreload, WorkerExtractsThenPlaysFromTheCache) {
    AddSound("sound\\x.wav", 1234);
    ASSERT_EQ(OpenPaks(), 1);
    {
        // While threads are refused the request must leave no trace, neither count nor key;
        // otherwise the same name asked for after this block would pass as already queued.
        testsupport::RefuseThreads refusal(11);
        g_PreloadEffect("sound/x.wav");
        EXPECT_FALSE(g_IsSoundPreloadRunning());
        EXPECT_EQ(Count(), 0);
        EXPECT_FALSE(g_IsSoundPreloaded("pak:sound/x.wav"));
    }
    g_PreloadEffect("sound/x.wav");
    EXPECT_TRUE(g_IsSoundPreloadRunning());
    EXPECT_EQ(Count(), 1);
    WaitForFiles(1);
    // The worker's extraction is the one pak read; playing must add none, because it finds the
    // cache file.
    int nReads = TestPaks::ReadCalls();
    EXPECT_EQ(nReads, 1);
    m_Audio.clearCalls();
    EXPECT_NE(g_PlayEffect("sound/x.wav", false, false), 0u);
    EXPECT_EQ(TestPaks::ReadCalls(), nReads);
    ASSERT_EQ(m_Audio.calls().size(), 1u);
    EXPECT_EQ(m_Audio.calls()[0].rfind("playEffect " + CacheDir(), 0), 0u) << m_Audio.calls()[0];
}

TEST_F(SoundPreload, TeardownJoinsTheWaitingWorker) {
    AddSound("sound\\x.wav", 10);
    AddSound("sound\\y.wav", 10);
    ASSERT_EQ(OpenPaks(), 1);
    g_PreloadEffect("sound/x.wav");
    // Waiting for the only queued file leaves the worker with nothing to do when g_ReleaseCore has
    // to end it.
    WaitForFiles(1);
    ASSERT_TRUE(g_IsSoundPreloadRunning());
    g_ReleaseCore();
    EXPECT_FALSE(g_IsSoundPreloadRunning());
    EXPECT_EQ(Count(), 1) << "the budget stays";
    g_PreloadEffect("sound/x.wav");
    EXPECT_FALSE(g_IsSoundPreloadRunning()) << "a known key starts nothing";
    g_PreloadEffect("sound/y.wav");
    EXPECT_TRUE(g_IsSoundPreloadRunning());
    WaitForFiles(2);
}

// Both threads may want the same file at the same moment, and each name must still end as one
// whole file. The sizes run from 3000 to 3323 bytes, so mixed-up contents would show.
TEST_F(SoundPreload, MainThreadAndWorkerExtractTogether) {
    for (int i = 0; i < 20; ++i)
        AddSound(PakName(i), 3000 + size_t(i) * 17, uint8_t(i));
    ASSERT_EQ(OpenPaks(), 1);
    for (int i = 0; i < 20; ++i)
        g_PreloadEffect(Name(i).c_str());
    std::vector<std::string> played(20);
    for (int i = 0; i < 20; ++i) {
        played[size_t(i)] = ResolveCachedSoundPath(Name(i).c_str(), "sound\\");
        EXPECT_NE(g_PlayEffect(Name(i).c_str(), false, false), 0u);
    }
    WaitForFiles(20);
    // The worker is stopped before the folder is listed, so that no temporary file of a write in
    // progress is counted.
    g_StopSoundPreload();
    std::vector<std::string> files = CacheFiles();
    EXPECT_EQ(files.size(), 20u) << "no temporary file is left";
    for (int i = 0; i < 20; ++i) {
        EXPECT_EQ(testsupport::ReadFile(played[size_t(i)]), Bytes(3000 + size_t(i) * 17, uint8_t(i))) << i;
        EXPECT_EQ(ResolveCachedSoundPath(Name(i).c_str(), "sound\\"), played[size_t(i)]);
    }
}

} // namespace
