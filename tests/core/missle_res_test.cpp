/*
 * Checks how a missile's resources turn flight state into a drawn sprite frame, a sound or a
 * removed effect. SetFly fills in one sprite sheet, Drawn runs a single draw against a fake game
 * world and gives back the recorded frame, and the cases compare that number with the expected
 * one. The last test goes through a launched missile instead, so facing and leaving the scene tree
 * are covered too. The game world pointer, core options and sound settings are globals, so a test
 * that changes them puts them back.
 */
#include <gtest/gtest.h>

#include <cstring>
#include <string>
#include <vector>

#include "base/file_path.h"
#include "core/npc/missle.h"
#include "core/npc/missle_res.h"
#include "core/world/core_option.h"
#include "core/world/sound.h"
#include "platform/engine/audio_silent.h"
#include "support/core_fakes.h"
#include "support/missile_world.h"

namespace {

using testsupport::FakeGameWorld;

// The fields are filled by position in the tests: Fly{64, 16, 1, 1} is 64 frames in 16 directions
// at interval 1, looping, with no sub loop.
struct Fly {
    int nFrames, nDirs, nInterval;
    int bLoop = 0, bSubLoop = 0, nSubStart = 0, nSubStop = 0;
};

// Only the flight state gets a file and numbers; the other states of r stay as they were. The loop
// settings belong to the whole resource, not to one state.
void SetFly(KMissleRes &r, const Fly &f) {
    KMissleStateSprite &s = r.m_StateRes[MISSLE_STATUS_FLY];
    std::strcpy(s.szFile, "fly.spr");
    s.nTotalFrame = f.nFrames;
    s.nDir = f.nDirs;
    s.nInterval = f.nInterval;
    r.m_bLoopPlay = f.bLoop;
    r.m_nSubLoop = f.bSubLoop;
    r.m_nSubStart = f.nSubStart;
    r.m_nSubStop = f.nSubStop;
}

// The frame drawn for (dir, lifeFrames, curFrame), -1 when nothing is drawn.
int Drawn(const Fly &f, int nDir, int nLife, int nCur) {
    // A fresh world for each call means that entry 0, if there is one, comes from this draw alone.
    FakeGameWorld world;
    KMissleRes r;
    r.m_nMissleIndex = 9;
    SetFly(r, f);
    r.Draw(MISSLE_STATUS_FLY, 10, 20, 3, nDir, nLife, nCur);
    if (world.missiles.empty())
        return -1;
    EXPECT_EQ(world.missiles[0].nIndex, 9);
    EXPECT_EQ(world.missiles[0].sName, "fly.spr");
    EXPECT_EQ(world.missiles[0].x, 10);
    EXPECT_EQ(world.missiles[0].z, 3);
    return world.missiles[0].nFrame;
}

TEST(MissleRes, NewRequests) {
    KMissleRes r;
    for (const KRUImage &img : r.m_DrawImage) {
        EXPECT_EQ(img.Color >> 24, 255u);
        EXPECT_EQ(img.nType, 4);
        EXPECT_EQ(img.nPoints, 1);
        EXPECT_EQ(img.bRenderFlag, 1);
        EXPECT_EQ(img.uImage, 0u);
        EXPECT_EQ(img.nISPosition, -1);
        EXPECT_STREQ(img.szImage, "");
    }
}

TEST(MissleRes, FrameOfTheFlight) {
    // 64 frames in 16 directions leave 4 frames for each. The 64 facings round to the nearest
    // sixteenth: 5 / 4 goes to group 1, frame 4; 6 / 4 goes to group 2, frame 8; 62 / 4 rounds up
    // to 16, which wraps to group 0.
    const Fly dirs{64, 16, 1, 1};
    EXPECT_EQ(Drawn(dirs, 5, 0, 0), 4);
    EXPECT_EQ(Drawn(dirs, 6, 0, 0), 8);
    EXPECT_EQ(Drawn(dirs, 62, 0, 0), 0);

    // Without looping the 4 frames are spread over the life of 20, 5 counts each: count 5 is the
    // first on frame 1, 19 is still on frame 3, and from 20 on nothing is drawn.
    const Fly spread{4, 1, 1};
    struct Case {
        int nCur, want;
    } spreadCases[] = {{0, 0}, {4, 0}, {5, 1}, {9, 1}, {19, 3}, {20, -1}, {21, -1}};
    for (const Case &c : spreadCases)
        EXPECT_EQ(Drawn(spread, 0, 20, c.nCur), c.want) << c.nCur;

    // The sub loop runs once through 0 to 5 and then repeats 2 to 5. The stop value 6 is
    // exclusive, so count 6 is back at frame 2 and count 7 at frame 3.
    const Fly sub{8, 1, 1, 1, 1, 2, 6};
    Case subCases[] = {{0, 0}, {1, 1}, {2, 2}, {3, 3}, {4, 4}, {5, 5}, {6, 2}, {7, 3}};
    for (const Case &c : subCases)
        EXPECT_EQ(Drawn(sub, 0, 0, c.nCur), c.want) << c.nCur;

    // Count 9 at interval 2 is step 4, which wraps to frame 0 of 4.
    EXPECT_EQ(Drawn(Fly{4, 1, 2, 1}, 0, 0, 9), 0);
    EXPECT_EQ(Drawn(Fly{8, 1, 1, 1, 1, -2, 2}, 0, 0, 2), -1) << "a negative frame is never drawn";
    EXPECT_EQ(Drawn(Fly{4, 1, 0, 1}, 0, 0, 3), 0) << "interval 0: a zero quotient";
    EXPECT_EQ(Drawn(Fly{4, 1, -1, 1}, 0, 0, 3), -1) << "a negative interval gives a negative frame";
    EXPECT_EQ(Drawn(Fly{4, 1, 1}, 0, 0, -1), -1);
    EXPECT_EQ(Drawn(Fly{4, 200, 1, 1}, 0, 0, 0), -1) << "more directions than frames: P = 0";
}

TEST(MissleRes, NothingToDraw) {
    FakeGameWorld world;
    KMissleRes r;
    SetFly(r, Fly{0, 1, 1});
    EXPECT_EQ(r.Draw(MISSLE_STATUS_FLY, 0, 0, 0, 0, 0, 0), 1);
    SetFly(r, Fly{4, 0, 1});
    EXPECT_EQ(r.Draw(MISSLE_STATUS_FLY, 0, 0, 0, 0, 0, 0), 1);
    // The sprite itself is valid now, but SetFly gave it to the flight state, so the wait state
    // still has nothing to draw.
    SetFly(r, Fly{4, 1, 1});
    EXPECT_EQ(r.Draw(MISSLE_STATUS_WAIT, 0, 0, 0, 0, 0, 0), 1);
    EXPECT_TRUE(world.missiles.empty());
    g_pGameWorld = nullptr;
    EXPECT_EQ(r.Draw(MISSLE_STATUS_FLY, 0, 0, 0, 0, 0, 0), 1) << "without the main scene";
    // The pointer goes back to the fake so that the check below and later code find a world again.
    g_pGameWorld = &world;
    EXPECT_TRUE(world.missiles.empty());
}

TEST(MissleRes, SoundNeedsEveryCondition) {
    eng::SilentAudioEngine audio;
    testsupport::MissleSounds().clear();
    g_SetMissleSoundPlayer(testsupport::RecordMissleSound);
    KMissleRes r;
    std::strcpy(r.m_StateRes[2].szSound, "v.wav");
    // Each condition is one bit, so the loop walks through all 16 combinations and only 15, with
    // every bit set, may play. Set 7, for example, has volume, name and sound engine but no path,
    // and stays silent.
    enum { VOLUME = 1, NAME = 2, SOUND = 4, PATH = 8, ALL = 15 };
    for (int set = 0; set <= ALL; ++set) {
        SetCoreOption(CORE_OPTION_EFFECT_VOLUME, set & VOLUME ? 1 : 0);
        g_pSound = set & SOUND ? &audio : nullptr;
        m_PreDownloadDirPath = set & PATH ? "/tmp/" : "";
        testsupport::MissleSounds().clear();
        // Only state 2 was given a sound name, so asking for state 1 is the case without a name.
        r.PlaySound(set & NAME ? 2 : 1, 0, 0, 1);
        EXPECT_EQ(testsupport::MissleSounds().size(), set == ALL ? 1u : 0u) << set;
    }
    // The list is emptied before each play and the last pass is the full set, so its one sound is
    // still there.
    EXPECT_EQ(testsupport::MissleSounds()[0], "v.wav 1 1");
    r.PlaySound(7, 0, 0, 0);
    SetCoreOption(CORE_OPTION_EFFECT_VOLUME, 0);
    g_pSound = nullptr;
    m_PreDownloadDirPath.clear();
    g_SetMissleSoundPlayer(nullptr);
}

TEST(MissleRes, ClearRemovesTheEffects) {
    FakeGameWorld world;
    KMissleRes r;
    for (int k = 0; k < 2; ++k) {
        auto *n = new KSkillSpecialNode;
        n->m_pSkillSpecial = new KSkillSpecial;
        n->m_pSkillSpecial->m_nKey = 4;
        r.m_SpecialList.AddTail(n);
    }
    // One draw request, one state record and the vanished flag are marked, to tell what Clear
    // resets from what it keeps: the request is emptied, while the record and the flag survive.
    std::strcpy(r.m_DrawImage[1].szImage, "x.spr");
    r.m_DrawImage[1].uImage = 7;
    std::strcpy(r.m_StateRes[1].szFile, "keep.spr");
    r.m_bVanished = 1;
    r.Clear();
    EXPECT_TRUE(r.m_SpecialList.IsEmpty());
    ASSERT_EQ(world.effects.size(), 2u);
    EXPECT_EQ(world.effects[0].nRemove, 1);
    EXPECT_STREQ(r.m_DrawImage[1].szImage, "");
    EXPECT_EQ(r.m_DrawImage[1].uImage, 0u);
    EXPECT_STREQ(r.m_StateRes[1].szFile, "keep.spr");
    EXPECT_EQ(r.m_bVanished, 1);
    // A name of 300 characters is cut to 127, while the short sound name arrives whole.
    r.LoadResource(0, std::string(300, 'a').c_str(), "s.wav");
    EXPECT_EQ(std::strlen(r.m_StateRes[0].szFile), 127u);
    EXPECT_STREQ(r.m_StateRes[0].szSound, "s.wav");
}

// Painting a missile: its facing, and a vanished missile without effects leaving the tree.
TEST(MisslePaint, FacingAndLeavingTheTree) {
    testsupport::MissileWorld w;
    w.PlaceNpc(1, testsupport::MissileWorld::MapX(0, 5), testsupport::MissileWorld::MapY(0, 5));
    w.SetTemplate(1, {{"MissleHeight", "10"}, {"LifeTime", "20"}, {"MoveKind", "1"}, {"AnimFile2", "f.spr"},
                      {"AnimFileInfo2", "64,16,1"}, {"LoopPlay", "1"}});
    testsupport::MissileLaunch l;
    l.x = testsupport::MissileWorld::MapX(0, 5);
    l.y = testsupport::MissileWorld::MapY(0, 5);
    // With the 64 frame, 16 direction sheet, facing 5 gives group 1 and so frame 4. Later the
    // flight vector along +x is direction 48, group 12, and 12 * 4 is frame 48.
    l.nDir = 5;
    KMissle &m = *w.Launch(l);
    m.DoFly();
    m.Paint();
    ASSERT_EQ(w.world.missiles.size(), 1u);
    EXPECT_EQ(w.world.missiles[0].nFrame, 4) << "facing m_nShowDir 5";
    m.m_nZAcc = 1;
    m.m_nXFactor = 1024; // +x, direction 48
    m.m_nYFactor = 0;
    m.Paint();
    EXPECT_EQ(w.world.missiles[1].nFrame, 48) << "with Zacc the flight vector faces";
    m.m_nZAcc = 0;

    m.DoVanish();
    // The records are emptied after DoVanish, so what is found below was caused by Paint alone.
    // The template has no vanish animation, so no effect keeps the missile in the tree.
    w.rec.calls.clear();
    w.world.calls.clear();
    w.world.missiles.clear();
    m.Paint();
    EXPECT_TRUE(w.world.missiles.empty()) << "a vanishing missile is not drawn";
    EXPECT_EQ(w.rec.Named("KScenePlaceC::RemoveObject"),
              std::vector<std::string>{"KScenePlaceC::RemoveObject 7 " + std::to_string(m.m_nIndex)});
    EXPECT_EQ(w.world.calls, std::vector<std::string>{"MoveObject 3 " + std::to_string(m.m_nIndex) + " 0 1 0 0 0"});
}

} // namespace
