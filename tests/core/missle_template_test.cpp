/*
 * Checks how rows of the missile table become templates and how a template is copied into a live
 * missile. The helpers build the table as text, load it into the global settings and run the
 * start-up step, then hand out a reference into the global template array. A later read resets
 * that array, so results have to be checked before the next one. The fixture clears templates,
 * options and the random source after each test, because all of them are shared by the whole
 * program.
 */
#include <gtest/gtest.h>

#include <cstring>
#include <string>
#include <vector>

#include "base/image_store.h"
#include "base/random.h"
#include "base/tab_file.h"
#include "core/npc/missle.h"
#include "core/world/core_init.h"
#include "core/world/core_option.h"
#include "support/sprite_pak.h"
#include "support/tab_writer.h"

namespace {

using Rows = std::vector<std::vector<std::string>>;

// Index -1 marks a template that no row has filled, the same value a freshly built KMissle has.
void ResetTemplates() {
    for (auto &t : g_MisslesLib)
        t.ResetToFresh(), t.m_nIndex = -1;
}

// Reads the table through the start-up step and gives template nId.
const KMissle &ReadThroughStartUp(const Rows &rows, int nId) {
    // Templates of an earlier read would otherwise stay in the array and hide a row that was not
    // read.
    ResetTemplates();
    const std::string text = testsupport::TabText(rows);
    g_MisslesSetting.LoadFromBuffer(text.data(), text.size());
    InitMissleSetting();
    return g_MisslesLib[nId];
}

// Builds a header and one row with id 5, adding one column for each pair. Every call fills the
// same template 5, so an earlier reference from here then shows the new values.
const KMissle &ReadOne(const std::vector<std::pair<std::string, std::string>> &cells) {
    Rows rows{{"MissleId"}, {"5"}};
    for (auto &c : cells) {
        rows[0].push_back(c.first);
        rows[1].push_back(c.second);
    }
    return ReadThroughStartUp(rows, 5);
}

// Gives frames, directions and interval as one string, so a single comparison covers the record:
// "8,16,1" is 8 frames, 16 directions, interval 1.
std::string Record(const KMissleStateSprite &r) {
    return std::to_string(r.nTotalFrame) + "," + std::to_string(r.nDir) + "," + std::to_string(r.nInterval);
}

class MissleTemplate : public ::testing::Test {
protected:
    void TearDown() override {
        ResetTemplates();
        for (int i = 0; i < 18; ++i)
            SetCoreOption(i, 0);
        g_SetRandSource(nullptr);
    }
};

TEST_F(MissleTemplate, DefaultsOfABareRow) {
    const KMissle &t = ReadOne({});
    EXPECT_EQ(t.m_nIndex, 5);
    EXPECT_EQ(t.m_nRedLum, 255);
    EXPECT_EQ(t.m_nGreenLum, 255);
    EXPECT_EQ(t.m_nBlueLum, 255);
    EXPECT_EQ(t.m_wLightRadius, 50);
    EXPECT_EQ(t.m_nHeight, 0);
    EXPECT_EQ(t.m_nLifeTime, 0);
    EXPECT_EQ(t.m_nMoveKind, 0);
    EXPECT_EQ(t.m_bColFollowTarget, 0);
    EXPECT_EQ(t.m_nDmgInterval, 0);
    // Both record sets have to be empty in every state, since a bare row names no animation and no
    // sound.
    for (int s = 0; s < MISSLE_STATUS_COUNT; ++s) {
        EXPECT_STREQ(t.m_MissleRes.m_StateRes[s].szFile, "");
        EXPECT_STREQ(t.m_MissleRes.m_StateRes[s].szSound, "");
        EXPECT_EQ(Record(t.m_MissleRes.m_StateRes[s]), "0,0,0");
        EXPECT_EQ(Record(t.m_MissleRes.m_StateResB[s]), "0,0,0");
    }
    KMissle fresh;
    EXPECT_EQ(fresh.m_nIndex, -1);
    EXPECT_EQ(fresh.m_nSeries, -1);
    // A new object starts with 1 here, while reading a row that lacks the column turns it into 0,
    // as checked above.
    EXPECT_EQ(fresh.m_bColFollowTarget, 1);
    EXPECT_TRUE(fresh.m_MissleRes.m_SpecialList.IsEmpty());
    EXPECT_EQ(fresh.GetInfoFromTabFile(nullptr, 2), 0);
    EXPECT_EQ(fresh.GetInfoFromTabFile(&g_MisslesSetting, 0), 0);
    EXPECT_EQ(fresh.m_nIndex, -1) << "a row below 1 reads nothing";
}

TEST_F(MissleTemplate, Columns) {
    const KMissle &t = ReadOne({{"MissleHeight", "3"}, {"DmgInterval", "9"}, {"LightRadius", "0"}, {"Speed", "40"},
                                {"Zspeed", "7"}, {"Zacc", "2"}, {"LoopPlay", "1"}, {"SubStart", "2"}, {"SubStop", "6"}});
    // The height cell is scaled by 1024, so 3 becomes 3072. The explicit light radius 0 has to
    // stay 0 and not fall back to the default of 50.
    EXPECT_EQ(t.m_nHeight, 3072);
    EXPECT_EQ(t.m_nDmgInterval, 9);
    EXPECT_EQ(t.m_wLightRadius, 0);
    EXPECT_EQ(t.m_nSpeed, 40);
    EXPECT_EQ(t.m_nZSpeed, 7);
    EXPECT_EQ(t.m_nZAcc, 2);
    EXPECT_EQ(t.m_MissleRes.m_bLoopPlay, 1);
    EXPECT_EQ(t.m_MissleRes.m_nSubStart, 2);
    EXPECT_EQ(t.m_MissleRes.m_nSubStop, 6);
}

TEST_F(MissleTemplate, StateRecords) {
    const std::string gbk = "\xBC\xBC\xC4\xDC\\fly.spr";
    struct Case {
        const char *info;
        // Missing numbers are filled in one by one: "8" keeps its frame count and gets 16
        // directions and interval 1, while text that is no number gives 100 frames. An empty cell
        // ends at zeros here, where the test opens no pak.
        const char *want;
    } cases[] = {{"8,2,3", "8,2,3"}, {"8", "8,16,1"}, {"x", "100,16,1"}, {"", "0,0,0"}};
    for (const Case &c : cases) {
        const KMissle &t = ReadOne({{"AnimFile2", gbk}, {"AnimFileInfo2", c.info}});
        EXPECT_EQ(Record(t.m_MissleRes.m_StateRes[MISSLE_STATUS_FLY]), c.want) << c.info;
        EXPECT_EQ(std::string(t.m_MissleRes.m_StateRes[MISSLE_STATUS_FLY].szFile), gbk) << "kept byte for byte";
    }
    // No animation and no info: the numbers stay.
    EXPECT_EQ(Record(ReadOne({}).m_MissleRes.m_StateRes[MISSLE_STATUS_FLY]), "0,0,0");
    // Set B and the other states have their own columns.
    const KMissle &b = ReadOne({{"AnimFileB4", "b.spr"}, {"AnimFileInfoB4", "4,1,2"}, {"AnimFile1", "w.spr"}});
    // These checks come before the next ReadOne, which fills the same template again.
    EXPECT_STREQ(b.m_MissleRes.m_StateResB[MISSLE_STATUS_COLLISION].szFile, "b.spr");
    EXPECT_EQ(Record(b.m_MissleRes.m_StateResB[MISSLE_STATUS_COLLISION]), "4,1,2");
    EXPECT_STREQ(b.m_MissleRes.m_StateRes[MISSLE_STATUS_WAIT].szFile, "w.spr");
    // Names over 127 bytes are cut at 127.
    const KMissle &l = ReadOne({{"AnimFile3", std::string(200, 'a')}});
    EXPECT_EQ(std::strlen(l.m_MissleRes.m_StateRes[MISSLE_STATUS_VANISH].szFile), 127u);
}

TEST_F(MissleTemplate, SoundNames) {
    // Unlike sprite names, sound names are rewritten: backslashes become slashes, letters become
    // lower case, one leading slash goes and the text is converted to UTF-8. A result that grows
    // too long gives an empty name, not a cut one.
    struct Case {
        std::string cell, want;
    } cases[] = {
        {"\\Sound\\Skill\\Hit.WAV", "sound/skill/hit.wav"},
        {"\xBC\xBC\xC4\xDC.wav", "\xE6\x8A\x80\xE8\x83\xBD.wav"},
        {"//a.wav", "/a.wav"}, // one leading "/" is dropped
        {std::string(126, '\xBC') + "", ""}, // 63 characters give 189 bytes: silent
    };
    for (auto &c : cases) {
        // Column numbers are one above the state index, so SndFile3 belongs to the vanish state
        // and SndFile1 to the wait state.
        const KMissle &t = ReadOne({{"SndFile3", c.cell}, {"SndFile1", c.cell}});
        EXPECT_EQ(std::string(t.m_MissleRes.m_StateRes[MISSLE_STATUS_VANISH].szSound), c.want);
        EXPECT_EQ(std::string(t.m_MissleRes.m_StateRes[MISSLE_STATUS_WAIT].szSound), c.want);
    }
}

TEST_F(MissleTemplate, NumbersFromTheSpriteHeader) {
    testsupport::SpritePak pak;
    // The info column is left out, so the numbers have to come from the sprite: 12 frames and 4
    // directions as written, with the 250 ms interval turned into 4 and the 40 ms one into 1.
    for (int ms : {250, 40}) {
        testsupport::SprWriter w;
        w.width = w.height = 1;
        w.palette = {{1, 2, 3}};
        w.directions = 4;
        w.interval = static_cast<uint16_t>(ms);
        for (int i = 0; i < 12; ++i)
            w.AddFrame(1, 1, 0, 0, {{0, 255}});
        pak.AddWhole("spr\\m" + std::to_string(ms) + ".spr", w);
    }
    ASSERT_TRUE(pak.Open());
    EXPECT_EQ(Record(ReadOne({{"AnimFile2", "spr\\m250.spr"}}).m_MissleRes.m_StateRes[1]), "12,4,4");
    EXPECT_EQ(Record(ReadOne({{"AnimFile2", "spr\\m40.spr"}}).m_MissleRes.m_StateRes[1]), "12,4,1");
    // The image store is global, so it is emptied before the local pak goes out of scope.
    m_ImageStore.Free();
}

TEST_F(MissleTemplate, CopyChoosesTheRecordSet) {
    // Template 7 may choose between sets A and B, template 8 may not, and template 1 supplies the
    // sprites once the same-skills option is on.
    Rows rows{{"MissleId", "MultiShow", "AnimFile2", "AnimFileB2", "AnimFile3", "MissleHeight"},
              {"7", "1", "a.spr", "b.spr", "va.spr", "2"},
              {"1", "0", "one.spr", "oneB.spr", "", "0"},
              {"8", "0", "a.spr", "b.spr", "", "0"}};
    ReadThroughStartUp(rows, 7);
    KMissle live;
    // The system generator: g_Random(2) gives 1 for a draw above half its range, else 0.
    static int s_Next = 2000000000;
    // The lambda captures nothing and reads the static s_Next, so the next draw can be changed
    // without setting the source again.
    g_SetRandSource([] { return s_Next; });
    // This assignment copies from left to right: the template stays as it is and live is filled
    // from it. The chosen set always lands in m_StateRes, so b.spr is found there after a draw of
    // 1.
    g_MisslesLib[7] = live;
    EXPECT_STREQ(live.m_MissleRes.m_StateRes[1].szFile, "b.spr");
    s_Next = 0;
    g_MisslesLib[7] = live;
    EXPECT_STREQ(live.m_MissleRes.m_StateRes[1].szFile, "a.spr");
    s_Next = 2000000000;
    g_MisslesLib[8] = live; // MultiShow 0
    EXPECT_STREQ(live.m_MissleRes.m_StateRes[1].szFile, "a.spr");

    // Option 4: an animated state takes template 1's record; the others are empty.
    SetCoreOption(CORE_OPTION_SAME_SKILLS, 1);
    s_Next = 0;
    g_MisslesLib[7] = live;
    EXPECT_STREQ(live.m_MissleRes.m_StateRes[1].szFile, "one.spr");
    EXPECT_STREQ(live.m_MissleRes.m_StateRes[0].szFile, "");
    EXPECT_STREQ(live.m_MissleRes.m_StateRes[2].szFile, "") << "template 1 does not animate the vanish";
    SetCoreOption(CORE_OPTION_SAME_SKILLS, 0);

    // A reused record starts its bookkeeping again.
    live.m_nHitOnceList[3] = 9;
    live.m_nDamageStack[5] = 9;
    live.m_nDamageStackPos = 5;
    live.m_nCurrentLife = 40;
    live.m_nHitCount = 2;
    live.m_nMoveCounter = 3;
    live.m_nStickNpc = 4;
    live.m_MissleRes.m_bVanished = 1;
    g_MisslesLib[7] = live;
    EXPECT_EQ(live.m_nHitOnceList[3], 0);
    EXPECT_EQ(live.m_nDamageStack[5], 0);
    EXPECT_EQ(live.m_nDamageStackPos, 0);
    EXPECT_EQ(live.m_nCurrentLife, 0);
    EXPECT_EQ(live.m_nHitCount, 0);
    EXPECT_EQ(live.m_nMoveCounter, 0);
    EXPECT_EQ(live.m_nStickNpc, 0);
    EXPECT_EQ(live.m_MissleRes.m_bVanished, 0);
    // Height 2 is 2048 in fine units, and the map height is that value divided by 1024.
    EXPECT_EQ(live.m_nHeight, 2048);
    EXPECT_EQ(live.m_nMapZ, 2);
}

TEST_F(MissleTemplate, LastTemplateId) {
    // 649 is the highest id a row can use; 650 is already refused, and so is 0 at the low end.
    const KMissle &t = ReadThroughStartUp({{"MissleId", "LifeTime"}, {"649", "33"}}, 649);
    EXPECT_EQ(t.m_nIndex, 649);
    EXPECT_TRUE(g_IsValidMissleTemplate(649));
    EXPECT_FALSE(g_IsValidMissleTemplate(650));
    EXPECT_FALSE(g_IsValidMissleTemplate(0));
    KMissle live;
    g_MisslesLib[649] = live;
    live.m_nTemplateId = 649;
    EXPECT_EQ(live.m_nLifeTime, 33);
}

} // namespace
