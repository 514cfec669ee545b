/*
 * Checks how an NPC's sprites turn into draw calls, frames and sounds. The fixture's fake world
 * logs each draw call with its arguments and a copy of its record, so a test loads an NPC with
 * InitMan, changes its state, calls Draw and reads the log back. Clear empties that log between
 * steps, which keeps calls made during setup out of the expectations. The second fixture does the
 * same for DrawCustom previews, which look types up in the global resource list and the template
 * table instead of the test's own list. World, sound and NPC objects are globals, so tests that
 * swap them put them back before ending.
 */
#include <gtest/gtest.h>

#include <new>
#include <string>
#include <vector>

#include "base/file_path.h"
#include "core/world/sound.h"
#include "npc_sprite_fixture.h"
#include "platform/engine/audio_silent.h"
#include "support/files.h"

namespace {

using Calls = std::vector<std::string>;
using Args = std::vector<long long>;

// A body record of a draw as (record, kind, part) with the record's draw-kind byte.
struct Body {
    long long rec, kind, part, type;
    bool operator==(const Body &o) const { return rec == o.rec && kind == o.kind && part == o.part && type == o.type; }
};

// Lets gtest print the four numbers when a comparison of Body vectors fails.
std::ostream &operator<<(std::ostream &os, const Body &b) {
    return os << "{" << b.rec << "," << b.kind << "," << b.part << "," << b.type << "}";
}

class NpcDraw : public NpcSpriteTest {
protected:
    int Frame(int p) const { return Npc[NPC].m_DataRes.m_Parts[p].m_nCurFrame; }
    // Keeps the log's order, which is the draw order. Calls without a record are skipped, since a
    // hidden NPC still produces one such call and its record fields would mean nothing.
    std::vector<Body> Bodies() const {
        std::vector<Body> out;
        for (auto &d : w.world.DrawsNamed("DrawPrimitives_NpcRes"))
            if (d.bRecord)
                out.push_back({d.args[2], d.args[3], d.args[4], d.record.nType});
        return out;
    }
};

// The visible range is 540 across and 700 down from the focus, both inclusive, divided by the
// zoom: zoom 2 gives 270 and 350, zoom 0.5 gives 1080 and 1400. A zoom of zero or below behaves
// like 1, so 540 is still drawn at -3.
TEST_F(NpcDraw, Visibility) {
    struct {
        int dx, dy;
        float zoom;
        bool drawn;
    } cases[] = {
        {540, 0, 1.0f, true},     {541, 0, 1.0f, false},  {-540, 0, 1.0f, true},  {0, 700, 1.0f, true},
        {0, 701, 1.0f, false},    {270, 350, 2.0f, true}, {271, 0, 2.0f, false},  {0, 351, 2.0f, false},
        {1080, 1400, 0.5f, true}, {1081, 0, 0.5f, false}, {540, 700, 0.0f, true}, {541, 0, 0.0f, false},
        {540, 0, -3.0f, true},
    };
    InitMan();
    for (auto &c : cases) {
        g_nMapScale = c.zoom;
        Res().SetPos(NPC, FX + c.dx, FY + c.dy, 5, 0);
        Clear();
        Res().Draw(NPC, 0, 20, 4);
        // A hidden NPC is not silent: it sends exactly one body call with zeroed arguments and no
        // record. Both the count and the text are compared, so an extra shadow or state call
        // counts as drawn.
        const bool hidden = w.world.calls.size() == 1 && w.world.calls[0] == "DrawPrimitives_NpcRes 7 0 0 0 0 0 0 none";
        EXPECT_EQ(!hidden, c.drawn) << c.dx << "," << c.dy << " zoom " << c.zoom;
        EXPECT_EQ(Draws("DrawPrimitives_Shadow").size(), c.drawn ? 1u : 0u);
    }
}

TEST_F(NpcDraw, BadArgumentsDrawNothing) {
    InitMan();
    // Directions run from 0 to 63, so these are the nearest values outside at each end.
    for (int d : {-1, 64})
        Res().Draw(NPC, d, 20, 4);
    Res().Draw(NPC, 0, -1, 4);
    Res().Draw(NPC, 0, 20, -1);
    EXPECT_TRUE(w.world.calls.empty());
    // Without a world Draw has to return early; the pointer is put back before the log is checked.
    g_pGameWorld = nullptr;
    Res().Draw(NPC, 0, 20, 4);
    g_pGameWorld = &w.world;
    EXPECT_TRUE(w.world.calls.empty());
}

// Part 5 has 8 directions of 8 frames. The frame within a direction is 8 x f / c: 8 x 4 / 20 gives
// 1 and 8 x 5 / 20 gives 2. Progress past the end, 12 of 10, is held at the last frame, 7.
TEST_F(NpcDraw, ProgressFramesAndSound) {
    eng::SilentAudioEngine audio;
    g_pSound = &audio;
    // The sound file has to exist in the pak folder before the draw that should play it; its
    // content is only eight zero bytes.
    ASSERT_TRUE(testsupport::WriteFile(pak.dir().file("sound/man/st.wav"), std::vector<uint8_t>(8, 0)));
    InitMan();
    Res().Draw(NPC, 0, 20, 4);
    EXPECT_EQ(Frame(5), 1);
    EXPECT_EQ(audio.calls().size(), 1u) << "the action sound plays while f < c / 4";
    audio.clearCalls();
    // 5 is not below 20 / 4, so this is the first progress value that stays quiet.
    Res().Draw(NPC, 0, 20, 5);
    EXPECT_EQ(Frame(5), 2);
    EXPECT_TRUE(audio.calls().empty());
    Res().Draw(NPC, 0, 10, 12);
    EXPECT_EQ(Frame(5), 7) << "the progress stays inside the direction";

    struct {
        // The 64 directions are rounded to the nearest of 8 and wrap round: (59 + 4) / 8 is 7,
        // while (60 + 4) / 8 is 8, which becomes 0. At progress 0 the frame is therefore the
        // direction times 8.
        int d64, dir;
    } dirs[] = {{60, 0}, {3, 0}, {4, 1}, {59, 7}, {63, 0}};
    for (auto &c : dirs) {
        Res().Draw(NPC, c.d64, 20, 0);
        EXPECT_EQ(Frame(5), c.dir * 8) << c.d64;
    }
    // The engine is a local object, so the global pointer must not outlive it.
    g_pSound = nullptr;
}

// With the flag on, combat actions show fewer distinct frames. Action 8 holds the first frame for
// half of the swing and then the last; actions 9 and 11 step through 0, 2, 4 and 7. Very short
// actions keep what they have, as with two frames giving 0, 1, and action 1 is not reduced at all.
TEST_F(NpcDraw, CombatLevelOfDetail) {
    InitMan();
    g_G1CombatFrameLodActive = true;
    struct {
        int action, P;
        std::vector<int> want;
    } cases[] = {
        {8, 8, {0, 0, 0, 0, 7, 7, 7, 7}},
        {9, 8, {0, 0, 2, 2, 4, 4, 7, 7}},
        {11, 8, {0, 0, 2, 2, 4, 4, 7, 7}},
        {9, 3, {0, 0, 2}},
        {9, 2, {0, 1}},
        {1, 8, {0, 1, 2, 3, 4, 5, 6, 7}},
    };
    for (auto &c : cases) {
        Res().m_ClientAction = c.action;
        // Eight directions of P frames make progress k of P land on frame k, so a difference in
        // the result comes from the reduction alone.
        Res().m_Parts[5].m_nTotalFrame = 8 * c.P;
        std::vector<int> got;
        for (int k = 0; k < c.P; ++k) {
            Res().Draw(NPC, 0, c.P, k);
            got.push_back(Frame(5));
        }
        EXPECT_EQ(got, c.want) << "action " << c.action << " P " << c.P;
    }
    Res().m_ClientAction = 8;
    Res().m_Parts[5].m_nTotalFrame = 64;
    // Same type, action and progress as the case that gave 0 above, but in slot 0, which is left
    // unreduced: 8 x 3 / 8 is 3.
    Npc[0].m_DataRes.Init("MainMan", &list, 1);
    Npc[0].m_DataRes.SetPos(0, FX, FY, 0, 0);
    Npc[0].m_DataRes.m_ClientAction = 8;
    Npc[0].m_DataRes.Draw(0, 0, 8, 3);
    EXPECT_EQ(Npc[0].m_DataRes.m_Parts[5].m_nCurFrame, 3) << "index 0 keeps mode 0";
    g_G1CombatFrameLodActive = false;
    Res().Draw(NPC, 0, 8, 3);
    EXPECT_EQ(Frame(5), 3);
    // Npc is a global array, so slot 0 is emptied again for the tests that follow.
    Npc[0].m_DataRes.Remove(0, 0);
}

// A frame count of 0 selects standing, where the frame advances with world time instead of with
// progress. Direction 16 of 64 becomes direction 2 of 8, whose first frame is 16.
TEST_F(NpcDraw, StandingTurnsAndAdvances) {
    InitMan();
    KSprControl &s = Res().m_Parts[5];
    s.m_nInterval = 8;
    s.SetDirStart();
    w.SetFrame(1001);
    Res().Draw(NPC, 0, 0, 0);
    EXPECT_EQ(Frame(5), 1) << "the direction was current: one frame forward";
    Res().Draw(NPC, 16, 0, 0);
    EXPECT_EQ(Frame(5), 2 * 8) << "a new direction starts at its first frame";
}

TEST_F(NpcDraw, BodyRecordsInSortOrder) {
    InitMan();
    Res().SetArmor(0, 0, -1);
    Res().SetHorse(0);
    Res().SetRideHorse(0);
    Clear();
    Res().Draw(NPC, 0, 20, 4);
    ASSERT_EQ(Draws("DrawPrimitives_Shadow").size(), 1u);
    EXPECT_EQ(Draws("DrawPrimitives_Shadow")[0].args, (Args{7, 0}));
    // Numbering starts at 1 because the shadow holds record 0, and it stays dense: skipped parts
    // leave no gap. The two entries of type 7 are layers, drawn right after or apart from the
    // plain parts of type 0.
    std::vector<Body> want = {{1, 5, 16, 0}, {2, 2, 5, 0},  {3, 3, 8, 0}, {4, 6, 8, 7},
                              {5, 1, 1, 0},  {6, 4, 12, 0}, {7, 7, 12, 7}};
    EXPECT_EQ(Bodies(), want) << "part 4 is skipped while part 16 has a file; -1 entries are skipped";
    auto body = Draws("DrawPrimitives_NpcRes");
    EXPECT_EQ(body[0].args[5], 0) << "the sort position";
    EXPECT_EQ(body[3].record.nColorVariant, 0x20) << "the weapon layer's change colour";
    EXPECT_STREQ(body[3].record.szImage, File("weff", 0, 0).c_str());
    EXPECT_EQ(body[1].record.oPosition.nZ, 5);
    EXPECT_EQ(body[1].record.Color >> 24, 255u);
    // A draw call's records may not reach the shadow's record 0 (the fake copies each at its call).
    EXPECT_STREQ(Draws("DrawPrimitives_Shadow")[0].record.szImage, "\\spr\\man\\shadow0.spr");

    // Taking the second value to -1 leaves part 16 without a file, so part 4 moves into its place
    // at record 3.
    Res().SetArmor(0, -1, -1);
    Clear();
    Res().Draw(NPC, 0, 20, 4);
    EXPECT_EQ(Bodies()[2], (Body{3, 5, 4, 0})) << "part 4 as mantle without part 16";
}

TEST_F(NpcDraw, OrdinaryTypeAndLongOrders) {
    InitMan("Wolf");
    Res().Draw(NPC, 0, 20, 4);
    EXPECT_EQ(Draws("DrawPrimitives_Shadow").size(), 1u);
    EXPECT_EQ(Bodies(), (std::vector<Body>{{1, 2, 5, 0}}));
    EXPECT_STREQ(Draws("DrawPrimitives_NpcRes")[0].record.szImage, "\\spr\\npc\\wolf\\wolf_st.spr");

    Res().Remove(NPC, 0);
    InitMan("ManyMan");
    Res().Draw(NPC, 0, 20, 4);
    auto bodies = Bodies();
    // Record 0 belongs to the shadow, which leaves 28 of the 29 records for body parts; a longer
    // sort order is cut there.
    ASSERT_EQ(bodies.size(), 28u);
    EXPECT_EQ(bodies.back().rec, 28) << "records stop at the last of the 29";
}

TEST_F(NpcDraw, ColoursHeightsAndMarks) {
    w.AddPlayer(FX, FY);
    InitMan();
    KNpc &npc = Npc[NPC];
    npc.m_HelmColor = 90;
    npc.m_ArmorColor = 30;
    // A disguise suppresses the armour colour but not the helm colour; -1 means no disguise.
    npc.m_DisguiseTemplate = 3;
    Res().Draw(NPC, 0, 20, 4);
    for (auto &d : Draws("DrawPrimitives_NpcRes")) {
        if (d.args[4] == 1) {
            EXPECT_EQ(d.record.nColorVariant, 90);
        }
        if (d.args[4] == 5) {
            EXPECT_EQ(d.record.nColorVariant, 0) << "no armour colour under a disguise";
        }
    }
    npc.m_DisguiseTemplate = -1;

    // Riding, no disguise: m = 38. Body state 7 (offset 10), foot 300 (offset 4), head 5.
    Res().SetHorse(0);
    ASSERT_TRUE(Res().SetRideHorse(1));
    std::vector<uint16_t> ids = {7, 300, 5};
    // Unused slots of the 18 are zero, and no state is drawn for them.
    ids.resize(18, 0);
    Res().SetState(NPC, ids.data(), &list);
    Npc[testsupport::NpcWorld::PLAYER_NPC].m_LockedNpc = NPC;
    // A null id list keeps the states already set: 7, 300 and 5 are all still drawn below. Id 232
    // is not among them and shows up once the player's NPC has locked this one.
    Res().SetState(NPC, nullptr, &list);
    Clear();
    Res().Draw(NPC, 0, 20, 4);
    const int plate = npc.GetNpcPatePeopleInfo();
    EXPECT_EQ(plate, 8);
    auto states = Draws("DrawPrimitives_State");
    ASSERT_EQ(states.size(), 4u);
    EXPECT_EQ(states[0].args[1], 7);
    // Base height 5, plus 38 for riding, plus the state's own offset 10.
    EXPECT_EQ(states[0].record.oPosition.nZ, 53);
    EXPECT_EQ(states[0].args[3], 3) << "frame 0 lies in the range 0..2: behind the body";
    EXPECT_EQ(states[1].args[1], 5);
    EXPECT_EQ(states[1].record.oPosition.nZ, 5 + 0 + 38 + plate);
    EXPECT_EQ(states[1].args[3], 1);
    EXPECT_EQ(states[2].args[1], 300);
    EXPECT_EQ(states[2].record.oPosition.nZ, 4) << "foot states: the offset alone";
    EXPECT_EQ(states[2].args[3], 4);
    EXPECT_EQ(states[3].args[1], 232);
    EXPECT_EQ(states[3].args[2], 1) << "the record after the foot states";
    // 5 + 38 + 8 + 48 = 99. Off the horse the 38 disappears, which leaves the 61 checked at the
    // end.
    EXPECT_EQ(states[3].record.oPosition.nZ, 5 + 38 + plate + 48);

    Res().SetRideHorse(0);
    Clear();
    Res().Draw(NPC, 0, 20, 4);
    EXPECT_EQ(Draws("DrawPrimitives_State")[3].record.oPosition.nZ, 5 + 56) << "not riding, plate height 8";
}

TEST_F(NpcDraw, SpecialSpriteIsDrawnThenDropped) {
    InitMan();
    // Position and focus are moved together, so the NPC stays in the middle of the view and is not
    // culled.
    Res().SetPos(NPC, 100, 200, 0, 0);
    w.place.nFocusX = 100;
    w.place.nFocusY = 200;
    KSprControl &s = Res().m_SpecialSpr;
    s.SetSprFile("\\spr\\use_item.spr", 7, 1, 5);
    s.m_dwTimer = 998; // two world frames ago: frame 7 x 2 / 5 = 2
    Clear();
    Res().Draw(NPC, 0, 20, 4);
    auto special = Draws("DrawPrimitives_SpecialSpr");
    ASSERT_EQ(special.size(), 1u);
    EXPECT_EQ(special[0].record.nFrame, 2);
    EXPECT_EQ(special[0].record.oPosition.nX, 82);
    EXPECT_EQ(special[0].record.oPosition.nY, -120);
    // Ten world frames ago: 7 x 10 / 5 is 14, past the last of the 7 frames. The call is still
    // made, without a record, and the file name is emptied so the sprite does not return.
    s.m_dwTimer = 990;
    Clear();
    Res().Draw(NPC, 0, 20, 4);
    EXPECT_EQ(w.world.calls[0], "DrawPrimitives_SpecialSpr 7 0 none") << "the last frame drops it";
    EXPECT_STREQ(s.m_szName, "");
}

TEST_F(NpcDraw, SoundsNeedTheStorageFolder) {
    eng::SilentAudioEngine audio;
    g_pSound = &audio;
    ASSERT_TRUE(testsupport::WriteFile(pak.dir().file("sound/man/st.wav"), std::vector<uint8_t>(8, 0)));
    InitMan();
    Res().GetSoundName();
    EXPECT_STREQ(Res().m_SoundName, "sound/man/st.wav");
    // An empty folder path keeps PlaySound quiet even though the sound name is already resolved;
    // the saved path is restored so the next call can play.
    const std::string folder = m_PreDownloadDirPath;
    m_PreDownloadDirPath.clear();
    Res().PlaySound();
    EXPECT_TRUE(audio.calls().empty());
    m_PreDownloadDirPath = folder;
    Res().PlaySound();
    ASSERT_EQ(audio.calls().size(), 1u);
    audio.clearCalls();
    Res().StopSound();
    ASSERT_EQ(audio.calls().size(), 1u);
    EXPECT_EQ(audio.calls()[0].rfind("stopEffect", 0), 0u) << audio.calls()[0];
    audio.clearCalls();
    // The first stop forgets the playing sound, so a second one sends nothing to the engine.
    Res().StopSound();
    EXPECT_TRUE(audio.calls().empty()) << "nothing left to stop";
    g_pSound = nullptr;
}

TEST_F(NpcDraw, StandDirectionAndActionSprite) {
    InitMan();
    // The result is the direction times 64 divided by the frame count of part 5's row. With 64
    // frames 10 stays 10; with the fallback of 16 it becomes 10 x 64 / 16 = 40. Negative
    // directions give 0.
    EXPECT_EQ(Res().GetNormalNpcStandDir(10), 10 * 64 / 64);
    Res().m_HelmRow = 0;
    EXPECT_EQ(Res().GetNormalNpcStandDir(-3), 0);
    Res().m_HelmRow = 5; // part 5 has no row 5: the default 16
    EXPECT_EQ(Res().GetNormalNpcStandDir(10), 40);
    // Filled beforehand so that the later empty string proves a failed lookup clears the buffer.
    char out[256] = "junk";
    EXPECT_EQ(KNpcRes::GetNormalNpcActionSpr("MainMan", 1, out, sizeof(out), &list), 8);
    EXPECT_STREQ(out, File("helm", 0, 1).c_str());
    EXPECT_EQ(KNpcRes::GetNormalNpcActionSpr("MainMan", 2, out, sizeof(out), &list), 0) << "no file for action 2";
    EXPECT_STREQ(out, "");
    EXPECT_EQ(KNpcRes::GetNormalNpcActionSpr("", 0, out, sizeof(out), &list), 0);
    EXPECT_EQ(KNpcRes::GetNormalNpcActionSpr("Nobody", 0, out, sizeof(out), &list), 0);
}

} // namespace

namespace {

class NpcPreview : public NpcSpriteTest {
protected:
    void SetUp() override {
        NpcSpriteTest::SetUp();
        // The global list keeps the nodes that earlier tests read from their own paks.
        g_NpcResList.~KNpcResList();
        // The global is rebuilt in place, so it is a live object again when the program destroys
        // it at exit. Init has to follow before any preview looks up a type.
        new (&g_NpcResList) KNpcResList();
        ASSERT_EQ(g_NpcResList.Init(), 1);
        // Template row 5 (row 3 + 2) holds the preview type.
        w.SetTemplates({{"Name", "NpcResType"}, {"a", ""}, {"b", ""}, {"c", ""}, {"d", "MainMan"}});
        Clear();
    }
    // The arguments sit one place earlier here than in the body calls that Bodies reads.
    std::vector<Body> Customs() const {
        std::vector<Body> out;
        for (auto &d : w.world.DrawsNamed("DrawPrimitives_Custom"))
            out.push_back({d.args[1], d.args[2], d.args[3], d.record.nType});
        return out;
    }
    // Both ends of the part range are included.
    bool HasPart(int nFirst, int nLast) const {
        for (auto &b : Customs())
            if (b.part >= nFirst && b.part <= nLast)
                return true;
        return false;
    }
};

TEST_F(NpcPreview, TemplatePreview) {
    w.SetFrame(10);
    // A second argument of 0 previews a template: index 3 reads table row 5, since the header is
    // row 1 and index 0 is row 2. Only part 5 is drawn, at alpha 200, and the last argument, 66,
    // becomes its colour.
    Res().DrawCustom(4, 0, 99, 3, 55, 66);
    auto calls = Draws("DrawPrimitives_Custom");
    ASSERT_EQ(calls.size(), 1u);
    EXPECT_EQ(calls[0].args, (Args{4, 0, 2, 5, 0, 0}));
    EXPECT_EQ(calls[0].record.Color >> 24, 200u);
    EXPECT_EQ(calls[0].record.nFrame, 5);
    EXPECT_EQ(calls[0].record.nColorVariant, 66);
    EXPECT_STREQ(calls[0].record.szImage, File("armor", 0, 0).c_str());
    Clear();
    // Index 9 lies past the table and -1 before it; both draw nothing.
    Res().DrawCustom(4, 0, 99, 9, 55, 66);
    Res().DrawCustom(4, 0, 99, -1, 55, 66);
    Res().DrawCustom(4, 0, 99, 0, 55, 66); // row 2 has no type
    EXPECT_TRUE(w.world.draws.empty());

    char out[256];
    EXPECT_EQ(Npc[NPC].GetNormalNpcActionSpr(3, 1, out), 8);
    EXPECT_STREQ(out, File("helm", 0, 1).c_str());
    // Action 2 has no file. KNpcRes reports that as 0, whereas this wrapper falls back to the
    // sprite of action 0.
    EXPECT_EQ(Npc[NPC].GetNormalNpcActionSpr(3, 2, out), 8) << "retried with action 0";
    EXPECT_STREQ(out, File("helm", 0, 0).c_str());
}

TEST_F(NpcPreview, EquipmentPreview) {
    w.SetFrame(40);
    // -3 names neither player body, so nothing is drawn.
    Res().DrawCustom(4, -3, 0, 0, 0, 0);
    EXPECT_TRUE(w.world.draws.empty()) << "only the two player bodies";

    Res().DrawCustom(4, -1, 1, 0, 0, 9);
    // Stops the test if part 5 is missing, as the frame check in the loop would otherwise pass
    // without ever running.
    ASSERT_TRUE(HasPart(5, 5));
    auto calls = Draws("DrawPrimitives_Custom");
    for (auto &d : calls) {
        if (d.args[3] == 5) {
            EXPECT_EQ(d.record.nFrame, 31) << "direction 3 at world frame 40, frame 8 x 40 / 45 + 24";
        }
        // The colour 9 goes to parts 4 to 7, the armour being previewed; parts filled from default
        // rows keep 0.
        EXPECT_EQ(d.record.nColorVariant, d.args[3] >= 4 && d.args[3] <= 7 ? 9 : 0) << "only the previewed kind";
    }
    EXPECT_TRUE(HasPart(8, 8)) << "the weapon's default row 0";
    EXPECT_TRUE(HasPart(1, 1)) << "the helm from its default row 18";
    Clear();
    // Row 43 lies inside 42..45, so parts 0 to 3 and 16 to 19 are left out although the same
    // preview with row 0 shows a helm.
    Res().DrawCustom(4, -1, 1, 43, 0, 0);
    EXPECT_FALSE(HasPart(0, 3)) << "armour rows 42..45 drop the helm";
    EXPECT_FALSE(HasPart(16, 19)) << "and the mantle";
    Clear();
    // Previewing the weapon adds one layer record of type 7, on part 8, the same part as the
    // weapon itself.
    Res().DrawCustom(4, -1, 3, 0, 0, 0);
    std::vector<Body> layers;
    for (auto &b : Customs())
        if (b.type == 7)
            layers.push_back(b);
    ASSERT_EQ(layers.size(), 1u);
    EXPECT_EQ(layers[0].kind, 6);
    EXPECT_EQ(layers[0].part, 8);
}

} // namespace
