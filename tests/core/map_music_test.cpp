/*
 * Drives KMapMusic with tables written to disk and compares the calls that reach a recording audio
 * backend. Init reads the tables, Start enters a map, and repeated Play calls pass map id, time in
 * seconds and a fight flag. A Play that changes nothing must record nothing, so many checks expect
 * an empty string. Each look at Calls clears the record, which makes the order of the steps in a
 * test matter.
 */
#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "base/random.h"
#include "core/world/map_music.h"
#include "sound_fixture.h"
#include "support/tab_writer.h"

namespace {

using namespace soundtest;
using Rows = std::vector<std::vector<std::string>>;

// Columns of one row: map id, then four windows of file, volume, start, end, unused.
std::vector<std::string> Row(const std::string &map, const std::vector<std::vector<std::string>> &windows) {
    // The blank cell pushed after each window makes it five columns wide, so window k starts at
    // column 1 + 5k: the second file name is in column 6.
    std::vector<std::string> r{map};
    for (auto &w : windows) {
        r.insert(r.end(), w.begin(), w.end());
        r.push_back("");
    }
    return r;
}

// Map 5 has a day and a night of music by time, map 7 a single window, and map 9 no row but a
// fight stage of its own.
class MapMusicTest : public SoundFixture {
protected:
    void SetUp() override {
        SoundFixture::SetUp();
        for (const char *f : {"a", "b", "d", "f1", "f2", "s", "g1", "g2", "g4"})
            Asset(std::string("music/") + f + ".mp3", 10);
        // Map 5's windows split a cycle of 172800 seconds in two halves of 86400. Map 7's last
        // three windows start at 1 and end at 0, so no time falls in them. The capital in A.mp3
        // tests lower-casing.
        Rows rows = {
            Row("MapId", std::vector<std::vector<std::string>>(4, {"File", "Volume", "Start", "End"})),
            Row("5", {{"music/A.mp3", "80", "0", "86399"}, {"music/b.mp3", "80", "86400", "172799"}}),
            Row("7", {{"music/d.mp3", "", "100", "200"}, {"", "", "1", "0"}, {"", "", "1", "0"}, {"", "", "1", "0"}}),
        };
        WriteMusicSet(rows);
        // Stage1 announces five pieces but has no Music002, so its list ends after g2 and g4 is
        // not reached.
        WriteFightSet({{"Stage", {{"StageNum", "2"}}},
                       {"Stage0",
                        {{"MapNum", "1"},
                         {"Map000", "5"},
                         {"MusicNum", "2"},
                         {"Music000", "music/f1.mp3"},
                         {"Music001", "music/F2.mp3"}}},
                       {"Stage1",
                        {{"MapNum", "1"},
                         {"Map000", "9"},
                         {"MusicNum", "5"},
                         {"Music000", "music/g1.mp3"},
                         {"Music001", "music/g2.mp3"},
                         {"Music003", "music/g4.mp3"}}}});
    }
    void WriteMusicSet(const Rows &rows) {
        ASSERT_TRUE(testsupport::WriteFile(m_Dir.file("settings/music/MusicSet.txt"), testsupport::TabText(rows)));
    }
    void WriteFightSet(const std::vector<testsupport::IniSection> &sections) {
        ASSERT_TRUE(
            testsupport::WriteFile(m_Dir.file("settings/music/MusicFightSet.ini"), testsupport::IniText(sections)));
    }
    std::string M(const std::string &f) const { return m_Assets.path() + "/music/" + f + ".mp3"; }
    std::string Play(const std::string &f) const { return "playMusic " + M(f) + " 0"; }
    // The calls recorded since the last look, joined by ";".
    std::string Calls() {
        std::string out;
        for (auto &c : m_Audio.calls())
            out += c + ";";
        m_Audio.clearCalls();
        return out;
    }
    KMapMusic m_Music;
};

TEST_F(MapMusicTest, LoadsTablesAndStages) {
    // Before Init a stage's map slot holds -1; after it, an unlisted stage holds 0, as checked
    // below for stage 2.
    EXPECT_EQ(m_Music.m_sStage[0].nMapId[0], -1);
    m_Music.Init();
    EXPECT_EQ(m_Music.m_nGameVolume, 1);
    EXPECT_EQ(m_Music.m_nWeatherVolume, 1);
    ASSERT_EQ(m_Music.m_nRowNum, 2);
    EXPECT_STREQ(m_Music.m_pRows[0].sWindow[0].szFile, M("a").c_str()) << "lower-cased and full-pathed";
    EXPECT_EQ(m_Music.m_pRows[0].sWindow[0].nVolume, 80);
    EXPECT_EQ(m_Music.m_pRows[0].sWindow[2].szFile[0], 0);
    // Map 5's row has only two windows; the missing third one gets an empty file and an end of
    // 172799.
    EXPECT_EQ(m_Music.m_pRows[0].sWindow[2].nEnd, 172799);
    // A blank volume cell reads as 100.
    EXPECT_EQ(m_Music.m_pRows[1].sWindow[0].nVolume, 100);
    EXPECT_EQ(m_Music.m_bFightSetLoaded, 1);
    EXPECT_EQ(m_Music.m_sStage[0].nMusicNum, 2);
    EXPECT_STREQ(m_Music.m_sStage[0].szMusic[1], M("f2").c_str());
    EXPECT_EQ(m_Music.m_sStage[1].nMusicNum, 2) << "an empty name ends the list";
    EXPECT_EQ(m_Music.m_sStage[2].nMapId[0], 0);
    m_Music.SetGameVolume(-3);
    EXPECT_EQ(m_Music.m_nGameVolume, 0);
}

TEST_F(MapMusicTest, CountsAreCut) {
    // Index 63 is the last map slot looked at, while Map064 lies beyond it. MusicNum asks for 20
    // pieces and the stage must keep 16.
    std::vector<std::pair<std::string, std::string>> many{
        {"MapNum", "100"}, {"MusicNum", "20"}, {"Map063", "5"}, {"Map064", "6"}};
    for (int k = 0; k < 20; ++k) {
        char key[16];
        std::snprintf(key, sizeof(key), "Music%03d", k);
        many.emplace_back(key, "music/a.mp3");
    }
    std::vector<testsupport::IniSection> sections{{"Stage", {{"StageNum", "40"}}}};
    // Only stage 31 gets the oversized counts; the others carry a negative one. decltype(many)
    // gives both arms of the conditional the same type.
    for (int i = 0; i < 40; ++i)
        sections.push_back(
            {"Stage" + std::to_string(i), i == 31 ? many : decltype(many){{"MapNum", "-4"}, {"Map000", "3"}}});
    WriteFightSet(sections);
    m_Music.Init();
    EXPECT_EQ(m_Music.m_sStage[31].nMapId[63], 5);
    EXPECT_EQ(m_Music.m_sStage[31].nMusicNum, 16);
    EXPECT_EQ(m_Music.m_sStage[0].nMapId[0], 0) << "a negative count reads as 0";
}

TEST_F(MapMusicTest, MissingOrEmptyTables) {
    // A header without data rows counts as an empty table, and then the fight file is not read
    // either, although it exists.
    WriteMusicSet({{"MapId", "File0"}});
    m_Music.Init();
    EXPECT_EQ(m_Music.m_nRowNum, 0);
    EXPECT_EQ(m_Music.m_bFightSetLoaded, 0) << "no fight file read";
    m_Music.Start(5, 0, 0);
    EXPECT_EQ(Calls(), "");

    ::unlink(m_Dir.file("settings/music/MusicSet.txt").c_str());
    m_Music.Init();
    EXPECT_EQ(m_Music.m_nRowNum, 0);
    m_Music.Start(5, 0, 0);
    EXPECT_EQ(Calls(), "");

    // Writes both tables again, so that in the next step only the fight file is missing.
    SetUp();
    ::unlink(m_Dir.file("settings/music/MusicFightSet.ini").c_str());
    m_Music.Init();
    EXPECT_EQ(m_Music.m_nRowNum, 2);
    EXPECT_EQ(m_Music.m_bFightSetLoaded, 0);
    EXPECT_EQ(m_Music.m_sStage[0].nMusicNum, 0);
}

// One long run in which each step starts from the state the previous one left, so steps cannot be
// moved or dropped alone.
TEST_F(MapMusicTest, Sequence) {
    m_Music.Init();
    g_RandomSeed(1);
    const std::string stop = "stopMusic 0;";
    m_Music.Start(5, 0, 0);
    EXPECT_EQ(Calls(), stop + Play("a") + ";");
    // Time 1 is still in window 0 and the piece is still playing, so repeated calls stay silent.
    m_Music.Play(5, 1, 0);
    m_Music.Play(5, 1, 0);
    EXPECT_EQ(Calls(), "");
    m_Music.Play(5, 86400, 0);
    EXPECT_EQ(Calls(), stop + Play("b") + ";");
    // Once the piece has ended, the next Play in the same window starts it again.
    m_Audio.finishMusic();
    m_Music.Play(5, 86401, 0);
    EXPECT_EQ(Calls(), stop + Play("b") + ";");
    // 172805 mod 172800 is 5, which wraps back to window 0.
    m_Music.Play(5, 172805, 0);
    EXPECT_EQ(Calls(), stop + Play("a") + ";");
    m_Music.Play(5, 0xFFFFFFFFu, 0); // 4294967295 mod 172800 = 23295: still window 0
    EXPECT_EQ(Calls(), "");
    m_Music.Play(7, 5000, 0);
    EXPECT_EQ(Calls(), stop + Play("d") + ";") << "outside every window: window 0";

    // Fight on map 5.
    m_Music.Play(5, 10, 1);
    std::string pick = Calls();
    EXPECT_TRUE(pick == stop + Play("f1") + ";" || pick == stop + Play("f2") + ";") << pick;
    m_Music.Play(5, 10, 1);
    EXPECT_EQ(Calls(), "");
    m_Audio.finishMusic();
    m_Music.Play(5, 10, 1);
    pick = Calls();
    EXPECT_TRUE(pick == stop + Play("f1") + ";" || pick == stop + Play("f2") + ";") << pick;

    // Fight on a map no stage lists keeps what plays, and then stays silent.
    m_Music.Play(8, 10, 1);
    EXPECT_EQ(Calls(), "");
    EXPECT_TRUE(m_Audio.isMusicPlaying());
    m_Audio.finishMusic();
    m_Music.Play(8, 10, 1);
    m_Music.Play(8, 11, 1);
    EXPECT_EQ(Calls(), "");

    // Leaving the fight re-selects by time; a map without a row then keeps silence too.
    m_Music.Play(5, 86400 + 5, 0);
    EXPECT_EQ(Calls(), stop + Play("b") + ";");
    m_Music.Play(8, 10, 0);
    EXPECT_EQ(Calls(), "");
    m_Audio.finishMusic();
    m_Music.Play(8, 10, 0);
    EXPECT_EQ(Calls(), "") << "no other map's row is used";

    // Script music holds until it ends, then the map music resumes.
    m_Music.Play(5, 1, 0);
    EXPECT_EQ(Calls(), stop + Play("a") + ";");
    m_Music.ScriptPlay("music/s.mp3");
    EXPECT_EQ(Calls(), stop + "playMusic " + M("s") + " 0;");
    m_Music.Play(5, 1, 0);
    EXPECT_EQ(Calls(), "");
    m_Audio.finishMusic();
    m_Music.Play(5, 1, 0);
    // The end of the script piece records one stop of its own, and starting the map piece records
    // the usual second one.
    EXPECT_EQ(Calls(), stop + stop + Play("a") + ";");

    // Map ids 0 and -1 must record nothing; the check after Stop would show a call made here.
    for (int m : {0, -1})
        m_Music.Play(m, 1, 0);
    m_Audio.finishMusic();
    m_Music.Stop();
    EXPECT_EQ(Calls(), "stopMusic 1;");
    m_Music.Play(5, 1, 0);
    EXPECT_EQ(Calls(), "") << "stopped";

    // With no backend set, the three calls must return without using it.
    g_pSound = nullptr;
    m_Music.Start(5, 1, 0);
    m_Music.ScriptPlay("music/s.mp3");
    m_Music.Stop();
    g_pSound = &m_Audio;
    EXPECT_EQ(Calls(), "");
}

TEST_F(MapMusicTest, FightMusicAlreadyPlayingGoesOn) {
    m_Music.Init();
    m_Music.Start(9, 0, 0); // no row
    EXPECT_EQ(Calls(), "");
    m_Music.Play(9, 0, 1);
    std::string pick = Calls();
    EXPECT_TRUE(pick == "stopMusic 0;" + Play("g1") + ";" || pick == "stopMusic 0;" + Play("g2") + ";") << pick;
    m_Music.Play(5, 0, 1); // stage 0 does not hold the piece
    EXPECT_NE(Calls(), "");
    // Remembers which of stage 0's pieces was picked, to prove below that it was not picked anew.
    int nPiece = m_Music.m_nCurPiece;
    // Map 9 has no row, so leaving the fight there lets stage 0's piece play on.
    m_Music.Play(9, 0, 0);
    m_Music.Play(5, 0, 1); // back to stage 0 with its own piece current
    EXPECT_EQ(Calls(), "");
    EXPECT_EQ(m_Music.m_nCurPiece, nPiece);
}

} // namespace
