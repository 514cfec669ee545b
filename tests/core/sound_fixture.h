/*
 * Gives the sound tests temporary folders, a pak, a silent engine and a clock that moves only when
 * a test sets it. A test adds its sounds to the pak first and opens the paks afterwards, because
 * the test opener writes the pak file when the list opens it. Sounds then come from that pak or
 * from the assets folder, and the listing of the cache folder shows what was extracted.
 */
#pragma once

#include <dirent.h>
#include <gtest/gtest.h>
#include <sys/stat.h>

#include <algorithm>

#include <string>
#include <vector>

#include "base/pak_list.h"
#include "base/thread.h"
#include "core/world/core_time.h"
#include "core/world/sound.h"
#include "platform/engine/audio_silent.h"
#include "platform/engine/file_utils.h"
#include "support/data_root.h"
#include "support/files.h"
#include "support/ini_writer.h"
#include "support/test_paks.h"

namespace soundtest {

using testsupport::TestPaks;

// The static of an inline function is one object for the whole program, so a time set in a test is
// the time InjectedClock reports.
inline int64_t &NowMs() {
    static int64_t s_Now = 0;
    return s_Now;
}

// Splits the milliseconds into seconds and microseconds: 1464 becomes {1, 464000}.
inline KTimeOfDay InjectedClock() {
    return {NowMs() / 1000, (NowMs() % 1000) * 1000};
}

// Values are cut to 8 bits, so the pattern repeats after 256 bytes; another seed changes each byte
// of it.
inline std::vector<unsigned char> Bytes(size_t n, unsigned char seed = 1) {
    std::vector<unsigned char> v(n);
    for (size_t i = 0; i < n; ++i)
        v[i] = static_cast<unsigned char>(seed + i * 7);
    return v;
}

// A writable folder with the pak "data/sound.pak", a package-assets folder, the silent
// audio engine as g_pSound and an injected wall clock.
class SoundFixture : public ::testing::Test {
protected:
    void SetUp() override {
        testsupport::UseDataRoot(m_Dir.path());
        eng::FileUtils::instance().setAssetsPath(m_Assets.path() + "/");
        TestPaks::Install();
        g_ResetSoundState();
        g_pSound = &m_Audio;
        NowMs() = 0;
        g_SetTimeOfDaySource(InjectedClock);
    }
    void TearDown() override {
        g_ResetSoundState();
        g_pSound = nullptr;
        g_pcPakList.Close();
        TestPaks::Uninstall();
        g_SetTimeOfDaySource(nullptr);
        testsupport::ClearDataRoot();
    }

    testsupport::PakWriter &Pak() { return TestPaks::Writer("data/sound.pak"); }
    void AddSound(const std::string &pakPath, size_t n, unsigned char seed = 1) {
        Pak().AddPath(pakPath, Bytes(n, seed));
    }
    int OpenPaks() {
        EXPECT_TRUE(testsupport::WriteFile(m_Dir.file("data/package.ini"),
                                           testsupport::IniText({{"Package", {{"Path", "//"}, {"0", "sound.pak"}}}})));
        return g_pcPakList.Open("data\\package.ini");
    }
    // UnreadableElementAndCacheFolder spells this folder name out itself, so the two must change
    // together.
    std::string CacheDir() const { return m_Dir.path() + "/audio-cache-v2/"; }
    std::string Asset(const std::string &name, size_t n) {
        EXPECT_TRUE(testsupport::WriteFile(m_Assets.file(name), Bytes(n)));
        return m_Assets.file(name);
    }
    // Names in the cache folder, sorted.
    std::vector<std::string> CacheFiles() const {
        // A folder that does not exist yet gives an empty list, not a failure.
        std::vector<std::string> out;
        if (DIR *d = ::opendir(CacheDir().c_str())) {
            while (dirent *e = ::readdir(d))
                if (e->d_name[0] != '.' || (std::string(e->d_name) != "." && std::string(e->d_name) != ".."))
                    out.push_back(e->d_name);
            ::closedir(d);
        }
        std::sort(out.begin(), out.end());
        return out;
    }

    testsupport::TempDir m_Dir;
    testsupport::TempDir m_Assets;
    eng::SilentAudioEngine m_Audio;
};

} // namespace soundtest
