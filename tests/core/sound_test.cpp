/*
 * Checks the sound length table, the hash behind cache names, the throttle on repeated effects and
 * the way a sound name becomes a playable path. Resolving looks in the paks, extracts a hit once
 * into the cache folder and otherwise falls back to files on disk. The tests work out the expected
 * cache name on their own from the pak entry and the pak file's stat, then compare paths,
 * contents, pak reads and engine calls. An empty path stands for a sound that cannot be played.
 */
#include <fcntl.h>
#include <gtest/gtest.h>
#include <signal.h>
#include <sys/stat.h>
#include <unistd.h>

#include <cstring>
#include <map>
#include <string>
#include <vector>

#include "sound_fixture.h"
#include "support/child.h"

namespace {

using namespace soundtest;

// Hashes the characters without the terminating zero.
uint32_t Fnv(const std::string &s) {
    return g_SoundHash(SOUND_HASH_BASIS, s.data(), s.size());
}

// Adds the low n bytes of v to a running hash, lowest byte first, whatever the byte order of the
// machine: 0x11223344 with n = 4 feeds 44 33 22 11. Higher bytes are dropped, and n may be at most
// 8.
uint32_t Le(uint32_t h, uint64_t v, int n) {
    unsigned char b[8];
    for (int i = 0; i < n; ++i)
        b[i] = static_cast<unsigned char>(v >> (8 * i));
    return g_SoundHash(h, b, size_t(n));
}

// The hash runs over one "name, tab, length, newline" line per row in table order, so a changed
// name, length or order shows up even if the count and the sum still agree.
TEST(SoundLengthTable, RowsAndChecks) {
    int n = 0;
    const KSoundLength *t = g_GetSoundLengthTable(n);
    ASSERT_EQ(n, 367);
    int64_t sum = 0;
    uint32_t h = SOUND_HASH_BASIS;
    std::map<std::string, int> groups;
    for (int i = 0; i < n; ++i) {
        std::string name = t[i].pName;
        if (i > 0) {
            // Strictly ascending byte order also rules out duplicate names.
            EXPECT_LT(std::strcmp(t[i - 1].pName, t[i].pName), 0) << name;
        }
        sum += t[i].nLength;
        std::string line = name + "\t" + std::to_string(t[i].nLength) + "\n";
        h = g_SoundHash(h, line.data(), line.size());
        // The folder keeps its last slash, and a subfolder is a group of its own: rows under
        // "sound/skill/mingjiao/" do not count for "sound/skill/".
        std::string folder = name.substr(0, name.rfind('/') + 1);
        groups[folder]++;
        // The prefix is 13 characters long. These rows are also in the "sound/" group, which is
        // why both letters are subtracted from it below.
        if (name.compare(0, 13, "sound/sound_a") == 0)
            groups["a"]++;
        if (name.compare(0, 13, "sound/sound_e") == 0)
            groups["e"]++;
    }
    EXPECT_EQ(sum, 386734);
    EXPECT_EQ(h, 0xec38d53cu);
    EXPECT_EQ(groups["a"], 94);
    EXPECT_EQ(groups["e"], 108);
    // The checked groups cover the whole table: 94 + 108 + 70 + 7 + 82 + 6 = 367.
    EXPECT_EQ(groups["sound/"] - groups["a"] - groups["e"], 70);
    EXPECT_EQ(groups["sound/select/"], 7);
    EXPECT_EQ(groups["sound/skill/"], 82);
    EXPECT_EQ(groups["sound/skill/mingjiao/"], 6);
    EXPECT_STREQ(t[0].pName, "sound/select/sound_hf.wav");
    EXPECT_STREQ(t[n - 1].pName, "sound/sound_p103_pst.wav");

    // The lookup takes the key exactly as stored: a capital letter or a backslash gives -1, the
    // same as a name without a row.
    const std::pair<const char *, int> known[] = {
        {"sound/sound_a001_at.wav", 1464},
        {"sound/sound_e186_wlk.wav", 2179},
        {"sound/sound_e188_st.wav", 1422},
        {"sound/sound_i002.wav", 134},
        {"sound/skill/firework02.wav", 5243},
        {"sound/skill/亢龙无悔.wav", 1280},
        {"sound/skill/mingjiao/mj_thpt_f.wav", 351},
        {"sound/sound_a004_at.wav", -1},
        {"Sound/sound_a001_at.wav", -1},
        {"sound\\sound_a001_at.wav", -1},
    };
    for (auto &k : known)
        EXPECT_EQ(g_GetSoundLength(k.first), k.second) << k.first;
}

TEST(SoundHash, Vectors) {
    EXPECT_EQ(Fnv("a"), 0xe40c292cu);
    uint32_t h = Fnv("sound\\x.wav");
    // The fields follow the order used in Expected: four 4-byte values, then the pak size in 4
    // bytes, the seconds in 8 and the nanoseconds in 4. Another order or width would rename each
    // cache file.
    for (uint32_t v : {0x11223344u, 0u, 5u, 1234u})
        h = Le(h, v, 4);
    EXPECT_EQ(h, 0x18d0f8d3u);
    h = Le(Le(Le(h, 4096, 4), 1700000000ull, 8), 0, 4);
    EXPECT_EQ(h, 0xbaf9af0cu);
}

class SoundEffects : public SoundFixture {};

// The table length of a sound is its window, 1464 ms for sound_a001_at. Without repeat one play
// fits into a window, with repeat four do, and a sound that has no row is not held at all. At 1464
// ms the window is over and a new one starts, so the call at 1465 is held again.
TEST_F(SoundEffects, Throttle) {
    Asset("sound/sound_a001_at.wav", 10);
    Asset("sound/other.wav", 10);
    struct Call {
        int64_t at;
        bool repeat;
    };
    struct Case {
        const char *what;
        const char *name;
        std::vector<Call> calls;
        std::string plays; // one digit per call: 1 played, 0 held
    } cases[] = {
        {"no repeat within the length", "sound/sound_a001_at.wav", {{0, false}, {100, false}}, "10"},
        {"repeats", "sound/sound_a001_at.wav", {{0, true}, {1, true}, {2, true}, {3, true}, {4, true}}, "11110"},
        {"the window restarts", "sound/sound_a001_at.wav", {{0, false}, {1464, false}, {1465, false}}, "110"},
        {"wrap, 1463 ms", "sound/sound_a001_at.wav", {{0xFFFFFF00ll, false}, {0x1000004B7ll, false}}, "10"},
        {"wrap, 1464 ms", "sound/sound_a001_at.wav", {{0xFFFFFF00ll, false}, {0x1000004B8ll, false}}, "11"},
        {"not a table key", "sound\\sound_a001_at.wav", {{0, false}, {1, false}}, "11"},
        {"outside the table", "sound/other.wav", std::vector<Call>(10, Call{0, false}), "1111111111"},
    };
    for (auto &c : cases) {
        // Each case needs a fresh state, since most reuse the same sound and the clock jumps back
        // to 0 between them.
        g_ResetSoundState();
        std::string got;
        for (auto &call : c.calls) {
            NowMs() = call.at;
            got += g_PlayEffect(c.name, false, call.repeat) ? '1' : '0';
        }
        EXPECT_EQ(got, c.plays) << c.what;
    }
    m_Audio.clearCalls();
    g_ResetSoundState();
    g_pSound = nullptr;
    EXPECT_EQ(g_PlayEffect("sound/other.wav", false, false), 0u);
    g_pSound = &m_Audio;
    EXPECT_TRUE(m_Audio.calls().empty());
    EXPECT_NE(g_PlayEffect("sound/other.wav", true, false), 0u) << "the stamp without an engine is not held";
    EXPECT_EQ(g_PlayEffect(nullptr, false, false), 0u);
    EXPECT_EQ(g_PlayEffect("", false, false), 0u);
    // The calls that returned 0 left nothing with the engine; the single entry is the looped play,
    // marked by the 1 at the end.
    EXPECT_EQ(m_Audio.calls(), std::vector<std::string>{"playEffect " + m_Assets.file("sound/other.wav") + " 1"});
}

class SoundResolve : public SoundFixture {
protected:
    // The base set-up installs the test paks and has to come first; the sounds must be in the
    // writer before OpenPaks. The file y.wav exists only on disk, so it tests the fallback.
    void SetUp() override {
        SoundFixture::SetUp();
        AddSound("sound\\x.wav", 1234);
        AddSound("music\\m.mp3", 300, 9);
        AddSound("sound\\v1.0\\x", 20);
        AddSound("sound\\A.WAV", 21);
        AddSound("sound\\b.abcdefghij", 22);
        AddSound("sound\\empty.wav", 0);
        Asset("sound/y.wav", 50);
        ASSERT_EQ(OpenPaks(), 1);
    }
    // The cache file name the formula gives for a pak path, from the pak file's own stat.
    std::string Expected(const std::string &pakPath, const std::string &ext) {
        std::string path;
        XPackElemFileRef ref;
        EXPECT_TRUE(ResolveSoundPakPath(pakPath.c_str(), "sound\\", path, ref) ||
                    ResolveSoundPakPath(pakPath.c_str(), "music\\", path, ref));
        struct stat st {};
        EXPECT_EQ(::stat(m_Dir.file("data/sound.pak").c_str(), &st), 0);
        uint32_t h = Fnv(pakPath);
        for (uint32_t v : {ref.uId, uint32_t(ref.nPackIndex), uint32_t(ref.nElemIndex), uint32_t(ref.nSize)})
            h = Le(h, v, 4);
        h = Le(Le(Le(h, uint64_t(st.st_size), 4), uint64_t(st.st_mtim.tv_sec), 8), uint64_t(st.st_mtim.tv_nsec), 4);
        char name[80];
        std::snprintf(name, sizeof(name), "%08x_%d_%d_%d%s", h, ref.nPackIndex, ref.nElemIndex, ref.nSize, ext.c_str());
        return name;
    }
};

// Six spellings, with a leading slash, "assets/", "data/" or a backslash, must reduce to one pak
// path. A spelling that did not would show up as a second cache file or a second read.
TEST_F(SoundResolve, PakSoundsExtractOnce) {
    std::string want = CacheDir() + Expected("sound\\x.wav", ".wav");
    for (const char *name : {"sound/x.wav", "/sound/x.wav", "assets/sound/x.wav", "data/sound/x.wav",
                             "assets/data/sound/x.wav", "\\sound\\x.wav"})
        EXPECT_EQ(ResolveCachedSoundPath(name, "sound\\"), want) << name;
    EXPECT_EQ(CacheFiles(), std::vector<std::string>{Expected("sound\\x.wav", ".wav")});
    EXPECT_EQ(testsupport::ReadFile(want), Bytes(1234));
    int nReads = TestPaks::ReadCalls();
    EXPECT_EQ(nReads, 1) << "every form after the first found the cache file";
    EXPECT_NE(g_PlayEffect("sound/x.wav", false, false), 0u);
    EXPECT_EQ(TestPaks::ReadCalls(), nReads);
    EXPECT_EQ(m_Audio.calls(), std::vector<std::string>{"playEffect " + want + " 0"});

    // The engine's full path of a pak music, through the package-assets folder.
    std::string full = eng::FileUtils::instance().fullPath("music/m.mp3");
    // The package-assets folder has to be taken off the full path before the pak lookup, or the
    // music would not be found there.
    EXPECT_EQ(g_PlayBackgroundMusic(full.c_str(), true), 1);
    EXPECT_EQ(m_Audio.calls().back(), "playMusic " + CacheDir() + Expected("music\\m.mp3", ".mp3") + " 1");
}

TEST_F(SoundResolve, NamesAndFolders) {
    // The prefix is the folder a name must lie in: m.mp3 is in the pak but gives nothing under
    // "sound\\". An element of zero length gives nothing either.
    struct {
        const char *name;
        const char *prefix;
        std::string want;
    } cases[] = {
        {"sound/y.wav", "sound\\", m_Assets.file("sound/y.wav")},
        {"music/m.mp3", "sound\\", ""},
        {"sound/../x.wav", "sound\\", ""},
        {"sound/a:b.wav", "sound\\", ""},
        {"/etc/passwd", "sound\\", ""},
        {"../../x.wav", "sound\\", ""},
        {"sound/../../etc/passwd", "sound\\", ""},
        {"sound/empty.wav", "sound\\", ""},
        {"sound/missing.wav", "sound\\", ""},
        {"", "sound\\", ""},
    };
    for (auto &c : cases) {
        // Names with ".." or a colon must be turned down before any pak search, so an unchanged
        // find count is checked as well as the empty result.
        int nFinds = TestPaks::FindCalls();
        EXPECT_EQ(ResolveCachedSoundPath(c.name, c.prefix), c.want) << c.name;
        if (std::strstr(c.name, "..") || std::strchr(c.name, ':')) {
            EXPECT_EQ(TestPaks::FindCalls(), nFinds) << c.name << " reached the paks";
        }
    }
    m_Audio.clearCalls();
    // The same refusals must hold through the play calls: they return 0 and the engine hears of
    // none of them.
    for (const char *name : {"/etc/passwd", "../../x.wav", "sound/../../etc/passwd", "music/m.mp3"})
        EXPECT_EQ(g_PlayEffect(name, false, false), 0u) << name;
    EXPECT_EQ(g_PlayBackgroundMusic("/etc/passwd", false), 0);
    EXPECT_EQ(g_PlayBackgroundMusic(nullptr, false), 0);
    EXPECT_TRUE(m_Audio.calls().empty());

    // A copy in the writable folder plays from there; outside the folders nothing does.
    ASSERT_TRUE(testsupport::WriteFile(m_Dir.file("sound/w.wav"), Bytes(5)));
    EXPECT_EQ(ResolveCachedSoundPath(m_Dir.file("sound/w.wav").c_str(), "sound\\"), m_Dir.file("sound/w.wav"));
    ASSERT_TRUE(testsupport::WriteFile(m_Dir.file("other/w.wav"), Bytes(5)));
    EXPECT_EQ(ResolveCachedSoundPath(m_Dir.file("other/w.wav").c_str(), "sound\\"), "");

    // A long name is not in the paks: only the checked fallback can find it.
    std::string longName = "sound/" + std::string(200, 'z') + "/" + std::string(60, 'y') + ".wav";
    // The name has 271 characters. The unchanged find count below shows that the paks are not even
    // searched for it.
    Asset(longName, 4);
    int nFinds = TestPaks::FindCalls();
    EXPECT_EQ(ResolveCachedSoundPath(longName.c_str(), "sound\\"), m_Assets.file(longName));
    EXPECT_EQ(TestPaks::FindCalls(), nFinds);
    // This path has 310 characters, so it also takes the long-name way, but it lies outside the
    // folders and gives nothing.
    std::string longOutside = std::string(300, '/') + "etc/passwd";
    EXPECT_EQ(ResolveCachedSoundPath(longOutside.c_str(), "sound\\"), "");

    // A miss is looked up again.
    EXPECT_EQ(ResolveCachedSoundPath("sound/late.wav", "sound\\"), "");
    Asset("sound/late.wav", 3);
    EXPECT_EQ(ResolveCachedSoundPath("sound/late.wav", "sound\\"), m_Assets.file("sound/late.wav"));
}

// Only a dot in the last path part starts an extension, so "v1.0/x" has none. The extension is
// written in lower case while the hash keeps "A.WAV" as spelled, and one of ten letters is left
// out of the name.
TEST_F(SoundResolve, Extensions) {
    EXPECT_EQ(ResolveCachedSoundPath("sound/v1.0/x", "sound\\"), CacheDir() + Expected("sound\\v1.0\\x", ""));
    EXPECT_EQ(ResolveCachedSoundPath("sound/A.WAV", "sound\\"), CacheDir() + Expected("sound\\A.WAV", ".wav"));
    EXPECT_EQ(ResolveCachedSoundPath("sound/b.abcdefghij", "sound\\"),
              CacheDir() + Expected("sound\\b.abcdefghij", ""));
}

TEST_F(SoundResolve, StaleAndLeftOverFiles) {
    std::string want = CacheDir() + Expected("sound\\x.wav", ".wav");
    // The cache file has 1000 bytes where the entry has 1234, so it does not count as a hit. The
    // leftover beside it has the right size but a temporary name, and its other seed would show if
    // it were used.
    ASSERT_TRUE(testsupport::WriteFile(want, Bytes(1000, 77)));
    ASSERT_TRUE(testsupport::WriteFile(want + ".tmp.123", Bytes(1234, 77)));
    EXPECT_EQ(ResolveCachedSoundPath("sound/x.wav", "sound\\"), want);
    EXPECT_EQ(testsupport::ReadFile(want), Bytes(1234)) << "a cut file is rewritten";
    EXPECT_EQ(TestPaks::ReadCalls(), 1);

    // A file of the right size is taken as it is.
    std::string other = CacheDir() + Expected("music\\m.mp3", ".mp3");
    // Only the size is compared, not the contents: the pak holds seed 9, yet the 300 bytes of seed
    // 55 stay and no read is added.
    ASSERT_TRUE(testsupport::WriteFile(other, Bytes(300, 55)));
    EXPECT_EQ(ResolveCachedSoundPath("music/m.mp3", "music\\"), other);
    EXPECT_EQ(TestPaks::ReadCalls(), 1);
    EXPECT_EQ(testsupport::ReadFile(other), Bytes(300, 55));
}

// Path, entry and pak size stay the same here, so the modification time alone has to change the
// hash and with it the name.
TEST_F(SoundResolve, PakChangeGivesANewName) {
    std::string first = ResolveCachedSoundPath("sound/x.wav", "sound\\");
    ASSERT_FALSE(first.empty());
    struct stat before {
    }, after{};
    ASSERT_EQ(::stat(m_Dir.file("data/sound.pak").c_str(), &before), 0);
    // The test opener writes the same bytes again when the list reopens the pak.
    g_pcPakList.Close();
    ASSERT_EQ(OpenPaks(), 1);
    ASSERT_EQ(::stat(m_Dir.file("data/sound.pak").c_str(), &after), 0);
    ASSERT_EQ(before.st_size, after.st_size);
    // Seconds and nanoseconds are joined into one number. If the file system gave both writes the
    // same time, the test stops here, as the names could not differ.
    ASSERT_NE(before.st_mtim.tv_nsec + before.st_mtim.tv_sec * 1000000000ll,
              after.st_mtim.tv_nsec + after.st_mtim.tv_sec * 1000000000ll);
    g_ResetSoundState();
    std::string second = ResolveCachedSoundPath("sound/x.wav", "sound\\");
    EXPECT_NE(second, first);
    EXPECT_EQ(second, CacheDir() + Expected("sound\\x.wav", ".wav"));
    // One read for each state of the pak: the file under the first name does not serve the second.
    EXPECT_EQ(TestPaks::ReadCalls(), 2);
    EXPECT_EQ(testsupport::ReadFile(second), Bytes(1234));
}

TEST_F(SoundResolve, UnreadableElementAndCacheFolder) {
    // SetUp has already opened its own pak, so the list is closed and the test paks are installed
    // again before other elements are added.
    g_pcPakList.Close();
    TestPaks::Install();
    AddSound("sound\\x.wav", 1234);
    Pak().AddPath("sound\\cut.wav", Bytes(4000), testsupport::PakWriter::Nrv2b);
    size_t nCut = 2;
    // With the stored length cut to 10 the element can no longer be unpacked to 4000 bytes. The
    // result is an empty path, and not even a partial file may remain in the cache folder.
    Pak().Entry(nCut).storedLen = 10;
    ASSERT_EQ(OpenPaks(), 1);
    EXPECT_EQ(ResolveCachedSoundPath("sound/cut.wav", "sound\\"), "");
    EXPECT_TRUE(CacheFiles().empty());
    int nReads = TestPaks::ReadCalls();
    EXPECT_EQ(ResolveCachedSoundPath("sound/cut.wav", "sound\\"), "");
    EXPECT_GT(TestPaks::ReadCalls(), nReads) << "a failed read is not remembered";

    eng::FileUtils::instance().removeDirectory(CacheDir());
    // A plain file now has the name of the cache folder, so the folder cannot be made. Resolving
    // and playing fail, and the file keeps its 3 bytes.
    ASSERT_TRUE(testsupport::WriteFile(m_Dir.file("audio-cache-v2"), Bytes(3)));
    EXPECT_EQ(ResolveCachedSoundPath("sound/x.wav", "sound\\"), "");
    EXPECT_EQ(g_PlayEffect("sound/x.wav", false, false), 0u);
    EXPECT_EQ(testsupport::ReadFile(m_Dir.file("audio-cache-v2")), Bytes(3));
    ::unlink(m_Dir.file("audio-cache-v2").c_str());

    // Without a writable path there is no place for the cache. The blocking file was unlinked
    // first, so a folder found at the old place would be newly made.
    eng::FileUtils::instance().setWritablePath("");
    EXPECT_EQ(ResolveCachedSoundPath("sound/x.wav", "sound\\"), "");
    EXPECT_FALSE(eng::FileUtils::instance().isDirectoryExist(CacheDir()));
}

TEST_F(SoundResolve, InterruptedWriteLeavesNoCacheFile) {
    std::string want = CacheDir() + Expected("sound\\x.wav", ".wav");
    // The child is meant to die inside the write. It reaches _exit(3) only if it survives, so
    // bExited being false shows that the write really was cut off.
    auto result = testsupport::RunInChild([](int) {
        testsupport::DieInsideNextFileWrite(-1);
        ResolveCachedSoundPath("sound/x.wav", "sound\\");
        _exit(3);
    });
    EXPECT_FALSE(result.bExited);
    // The final name must not exist after a cut write; the parent can then extract the sound as if
    // nothing had happened.
    EXPECT_FALSE(eng::FileUtils::instance().isFileExist(want));
    EXPECT_EQ(ResolveCachedSoundPath("sound/x.wav", "sound\\"), want);
    EXPECT_EQ(testsupport::ReadFile(want), Bytes(1234));
    // The killed child's temporary may stay; a whole write leaves none of its own.
    int nTemps = 0;
    for (auto &f : CacheFiles())
        nTemps += f.find(".tmp") != std::string::npos;
    EXPECT_LE(nTemps, 1);
    // Another sound is extracted so that a write happens, and the number of temporaries must stay
    // what it was.
    ResolveCachedSoundPath("sound/A.WAV", "sound\\");
    int nAfter = 0;
    for (auto &f : CacheFiles())
        nAfter += f.find(".tmp") != std::string::npos;
    EXPECT_EQ(nAfter, nTemps);
}

} // namespace
