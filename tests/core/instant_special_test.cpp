/*
 * Checks how KInstantSpecial looks up effect sprites and sounds and plays interface sounds. It
 * reads its sprite table and sound list on the first request that needs them and does not read
 * them again, so a test has to call Write() before that request. The silent audio engine records
 * the calls it receives, which shows what would have been played.
 */
#include <gtest/gtest.h>

#include <cstring>
#include <memory>
#include <string>

#include "base/file_path.h"
#include "core/npc/instant_special.h"
#include "core/world/core_option.h"
#include "core/world/sound.h"
#include "platform/engine/audio_silent.h"
#include "support/files.h"
#include "support/npc_res_writer.h"
#include "support/sprite_pak.h"

namespace {

using testsupport::NpcResWriter;

// SetUp prepares the tables only in memory; nothing reaches the disk until a test calls Write(),
// which lets a test run with both files missing.
class InstantSpecial : public ::testing::Test {
protected:
    void SetUp() override {
        // The volume must be above zero, because a muted PlayUISound returns before it reads the
        // tables.
        SetCoreOption(CORE_OPTION_EFFECT_VOLUME, 50);
        // The global points at a member of this fixture, so TearDown has to clear it before the
        // object goes away.
        g_pSound = &audio;
        NpcResWriter::Rows rows = {{"Id", "Name", "Spr"}, {"0", "levelup", "\\spr\\skill\\levelup.spr"}};
        for (int i = 1; i < 20; ++i)
            rows.push_back({std::to_string(i), "e", "\\spr\\e" + std::to_string(i) + ".spr"});
        w.Table(NpcResWriter::kEffectTable, rows);
        Sounds("Sound\\UI\\Click.WAV");
    }
    void TearDown() override {
        g_pSound = nullptr;
        SetCoreOption(CORE_OPTION_EFFECT_VOLUME, 0);
    }
    // Mixed case, backslashes and a leading separator are there to exercise the name clean-up.
    // Interface numbers without a line, such as 5, have an empty name.
    void Sounds(const std::string &ui0) {
        w.Ini(NpcResWriter::kSoundList, {{"Game", {{"0", "Sound\\Hit.WAV"}, {"19", "\\x.wav"}}},
                                         {"Ui", {{"0", ui0}, {"1", "\\sound\\a.wav"}, {"9", "Z.wav"}}}});
    }
    // A failed ASSERT leaves only this function; the test that called it runs on.
    void Write() {
        ASSERT_TRUE(w.WriteToDisk(pak.dir().path()));
        // Loose sound files, so that a sound player which resolves names finds them too.
        for (const char *f : {"sound/ui/click.wav", "sound/ui/other.wav", "sound/a.wav", "z.wav"})
            ASSERT_TRUE(testsupport::WriteFile(pak.dir().file(f), std::string("RIFF")));
    }
    // The buffer starts as "junk", so an empty result proves that GetSprName wrote an empty string
    // and did not merely leave the buffer alone.
    std::string Spr(KInstantSpecial &fx, int i, int size = 64) {
        char out[64] = "junk";
        fx.GetSprName(i, out, size);
        return out;
    }
    // The effects the audio engine was asked to play.
    std::vector<std::string> Played() {
        std::vector<std::string> out;
        for (auto &c : audio.calls())
            if (c.rfind("playEffect ", 0) == 0)
                out.push_back(c);
        return out;
    }
    // Only the end of the call is compared, since the path before it depends on the test's data
    // folder.
    static bool EndsWith(const std::string &s, const std::string &tail) {
        return s.size() >= tail.size() && s.compare(s.size() - tail.size(), tail.size(), tail) == 0;
    }

    testsupport::SpritePak pak; // the data root; it also sets the second storage folder
    NpcResWriter w;
    eng::SilentAudioEngine audio;
};

TEST_F(InstantSpecial, SpriteNames) {
    NpcResWriter::Rows rows = {{"Id", "Name", "Spr"},
                               {"0", "levelup", "\\spr\\skill\\levelup.spr"},
                               {"1", "n15", "abcdefghijk.spr"},
                               {"2", "n16", "abcdefghijkl.spr"}};
    // Ids 3 to 18 stay empty so that id 19 is seen to come from its own row: with the header as
    // row 1, id n is on row n + 2, here 21. Id 20 has a row as well but is outside the range.
    for (int i = 3; i < 20; ++i)
        rows.push_back({std::to_string(i), "e", i == 19 ? "last.spr" : ""});
    rows.push_back({"20", "e", "beyond.spr"});
    w.Table(NpcResWriter::kEffectTable, rows);
    Write();
    KInstantSpecial fx;
    EXPECT_FALSE(fx.IsLoaded());
    EXPECT_EQ(Spr(fx, 0), "\\spr\\skill\\levelup.spr");
    EXPECT_TRUE(fx.IsLoaded());
    EXPECT_EQ(Spr(fx, 19), "last.spr") << "row 21";
    EXPECT_EQ(Spr(fx, 20), "");
    EXPECT_EQ(Spr(fx, -1), "");
    EXPECT_EQ(Spr(fx, 1, 16), "abcdefghijk.spr") << "15 characters fit 16 bytes";
    EXPECT_EQ(Spr(fx, 2, 16), "") << "16 characters do not";
    char out[4] = "abc";
    // A null buffer or a size of zero or less must write nothing, not even a terminator, so "abc"
    // survives.
    fx.GetSprName(0, nullptr, 16);
    fx.GetSprName(0, out, 0);
    fx.GetSprName(0, out, -1);
    EXPECT_STREQ(out, "abc");
    // Sound names come back in lower case with forward slashes and no leading separator, whereas
    // sprite names are returned as the table has them.
    EXPECT_STREQ(fx.GetSoundName(0), "sound/hit.wav");
    EXPECT_STREQ(fx.GetSoundName(19), "x.wav");
}

// The range check comes before the loading. The table can therefore still be rewritten after the
// bad index, and the next valid request reads the new text.
TEST_F(InstantSpecial, OutOfRangeIndexLoadsNothing) {
    Write();
    KInstantSpecial fx;
    EXPECT_EQ(Spr(fx, 20), "");
    EXPECT_FALSE(fx.IsLoaded());
    w.Table(NpcResWriter::kEffectTable, {{"Id", "Name", "Spr"}, {"0", "levelup", "\\spr\\rewritten.spr"}});
    Write();
    EXPECT_EQ(Spr(fx, 0), "\\spr\\rewritten.spr");
}

// A failed read counts as the one attempt: files that appear later are not picked up by the same
// object.
TEST_F(InstantSpecial, TablesAreReadAtMostOnce) {
    KInstantSpecial fx;
    EXPECT_EQ(Spr(fx, 0), "") << "both files missing";
    EXPECT_TRUE(fx.IsLoaded());
    Write();
    EXPECT_EQ(Spr(fx, 0), "");
    fx.PlayUISound(0);
    EXPECT_TRUE(Played().empty());
}

TEST_F(InstantSpecial, InterfaceSounds) {
    Write();
    KInstantSpecial fx;
    fx.PlayUISound(0);
    fx.PlayUISound(1);
    auto played = Played();
    ASSERT_EQ(played.size(), 2u);
    EXPECT_TRUE(EndsWith(played[0], "sound/ui/click.wav 0")) << played[0];
    EXPECT_TRUE(EndsWith(played[1], "sound/a.wav 0")) << played[1];
    EXPECT_STREQ(fx.GetUISoundName(9), "z.wav");

    // None of these plays anything.
    audio.clearCalls();
    fx.PlayUISound(10);
    fx.PlayUISound(-1);
    fx.PlayUISound(5); // empty name
    g_pSound = nullptr;
    fx.PlayUISound(0);
    g_pSound = &audio;
    std::string folder = m_PreDownloadDirPath;
    // Without a data folder no sound path can be built. The folder is global, so it is put back
    // right after the check.
    m_PreDownloadDirPath.clear();
    fx.PlayUISound(0);
    m_PreDownloadDirPath = folder;
    EXPECT_TRUE(Played().empty());
}

// The mute check comes before the loading as well. The sound list changes in between, and hearing
// the new name proves that the muted call had not read the old one.
TEST_F(InstantSpecial, MutedEffectsLoadNothing) {
    Write();
    KInstantSpecial fx;
    SetCoreOption(CORE_OPTION_EFFECT_VOLUME, 0);
    fx.PlayUISound(0);
    EXPECT_FALSE(fx.IsLoaded());
    EXPECT_TRUE(Played().empty());
    Sounds("Sound\\UI\\Other.WAV");
    Write();
    SetCoreOption(CORE_OPTION_EFFECT_VOLUME, 50);
    fx.PlayUISound(0);
    auto played = Played();
    ASSERT_EQ(played.size(), 1u);
    EXPECT_TRUE(EndsWith(played[0], "sound/ui/other.wav 0")) << played[0];
}

} // namespace
