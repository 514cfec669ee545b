/*
 * Drives the sprite state of one NPC slot through its setters and checks which sprite names end up
 * in its part, layer, state, target and menu controllers. Expected names come from File(part, row,
 * action), so a wrong row or action shows up as a wrong string. Drawing and removal go to a
 * recording world, and scene placement goes to a second recorder, w.rec. Tests clear these
 * recorders just before the step they measure. InitMan has to run before setters that need a type,
 * because without one they return false.
 */
#include <gtest/gtest.h>

#include <cstring>
#include <string>
#include <vector>

#include "core/npc/npc_set.h"
#include "npc_sprite_fixture.h"

namespace {

using Calls = std::vector<std::string>;

class NpcSprite : public NpcSpriteTest {
protected:
    // SetUp calls this after the preset is written and before pak.Open(), so sprites that tests
    // need must be added here. The numbers are frames, directions and interval: i50 is read back
    // below as 16 frames in 2 directions.
    void AddSprites() override {
        pak.AddWhole("\\spr\\fx\\i50.spr", testsupport::PresetSprite(16, 2, 50));
        pak.AddWhole("\\spr\\fx\\i2000.spr", testsupport::PresetSprite(4, 1, 2000));
        pak.AddWhole("\\spr\\fx\\d0.spr", testsupport::PresetSprite(0, 0, 0));
        pak.AddWhole("\\spr\\menu\\m3.spr", testsupport::PresetSprite(4, 1, 100));
        pak.AddWhole("\\spr\\menu\\m4.spr", testsupport::PresetSprite(4, 1, 100));
        pak.AddWhole("\\spr\\menu\\m5.spr", testsupport::PresetSprite(4, 1, 100));
    }
    // Ids come out in slot order with 0 for a free slot, so a comparison checks both which states
    // are held and where they sit.
    std::vector<int> StateIds() const {
        std::vector<int> ids;
        for (auto &s : Npc[NPC].m_DataRes.m_States)
            ids.push_back(static_cast<int>(s.m_nID));
        return ids;
    }
    // SetState gets a bare pointer without a count, so the list is padded with zeros to the 18
    // slots. An empty list therefore means "no states" and clears them, unlike a null pointer,
    // which leaves them as they were.
    void SetStates(std::vector<uint16_t> ids) {
        ids.resize(18, 0);
        Res().SetState(NPC, ids.data(), &list);
    }
};

TEST_F(NpcSprite, InitLoadsActionZeroRowZero) {
    InitMan();
    KNpcRes &r = Res();
    // Client action 14 is the starting action and reads files of action 0. That is why
    // SetAction(14) right after Init counts as no change.
    EXPECT_EQ(r.m_ClientAction, 14);
    EXPECT_EQ(r.m_NormalNpc, 0);
    EXPECT_EQ(r.m_HorseRow, -1);
    EXPECT_EQ(r.m_MantleRow, -1);
    EXPECT_EQ(r.m_HelmExtra, -1);
    EXPECT_EQ(Part(0), "") << "the type has no part 0";
    EXPECT_EQ(Part(1), File("helm", 0, 0));
    EXPECT_EQ(Part(4), File("cloak", 0, 0));
    EXPECT_EQ(Part(5), File("armor", 0, 0));
    EXPECT_EQ(Part(8), File("weapon", 0, 0));
    EXPECT_EQ(Layer(8), File("weff", 0, 0));
    EXPECT_EQ(r.m_PartLayers[8].m_dwChangeColor, 0x20u) << "weapon layers take the row's change colour";
    EXPECT_EQ(Part(12), File("horse", 0, 0));
    EXPECT_EQ(Layer(12), File("heff", 0, 0));
    EXPECT_EQ(Part(16), File("mantle", 0, 0));
    EXPECT_EQ(Layer(16), "") << "mantle parts load no layer";
    EXPECT_EQ(r.m_Parts[5].m_nTotalFrame, 64);
    EXPECT_EQ(r.m_Parts[5].m_nTotalDir, 8);
    // Part 4 reads its frame data from its sprite; with none in the store: 16, 8, 1.
    EXPECT_EQ(r.m_Parts[4].m_nTotalFrame, 16);
    EXPECT_EQ(r.m_Parts[4].m_nTotalDir, 8);
    EXPECT_EQ(r.m_Parts[4].m_nInterval, 1);
    EXPECT_STREQ(r.m_Shadow.m_szName, "\\spr\\man\\shadow0.spr");
    EXPECT_EQ(r.m_Shadow.m_nCgXpos, 160);
    EXPECT_EQ(r.m_Shadow.m_nCgYpos, 190);
    // The draw records must be filled in before the first draw. The top byte of Color is the
    // alpha, 255 for fully opaque.
    for (auto &img : r.m_DrawImages) {
        EXPECT_EQ(img.Color >> 24, 255u);
        EXPECT_EQ(img.nPoints, 1);
        EXPECT_EQ(img.bRenderFlag, 1);
        EXPECT_EQ(img.nISPosition, -1);
        EXPECT_EQ(img.nColorVariant, 0);
    }
}

// A failed Init leaves the sprite state without a type. The setters then return false even for row
// 0, which is valid for "MainMan", and Draw sends nothing.
TEST_F(NpcSprite, UnknownTypeFailsEverything) {
    EXPECT_FALSE(Res().Init("Nobody", &list, 1));
    EXPECT_FALSE(Res().Init("", &list, 1));
    EXPECT_FALSE(Res().SetAction(1));
    EXPECT_FALSE(Res().SetArmor(0, -1, -1));
    EXPECT_FALSE(Res().SetHelm(0, 0));
    EXPECT_FALSE(Res().SetWeapon(0));
    EXPECT_FALSE(Res().SetHorse(0));
    EXPECT_FALSE(Res().SetRideHorse(0));
    Clear();
    Res().Draw(NPC, 0, 20, 4);
    EXPECT_TRUE(w.world.draws.empty());
}

TEST_F(NpcSprite, SettersReloadOnlyOnChange) {
    InitMan();
    KNpcRes &r = Res();
    // The timer is taken at frame 1000 and the world moves on to 1500, so a reload that restarts
    // the timer would show as a different value.
    const unsigned int start = r.m_Parts[5].m_dwTimer;
    w.SetFrame(1500);
    EXPECT_TRUE(r.SetAction(14));
    EXPECT_EQ(r.m_Parts[5].m_dwTimer, start) << "the current action changes nothing";
    EXPECT_FALSE(r.SetAction(-1));
    EXPECT_TRUE(r.SetAction(4)); // walk
    // Client actions map onto fewer file actions: 4 becomes 1, and so does 3 in WholeFigureArmour.
    // File names carry the mapped number, not the client action.
    EXPECT_EQ(r.m_ResAction, 1);
    EXPECT_EQ(Part(5), File("armor", 0, 1));

    EXPECT_TRUE(r.SetArmor(1, -1, -1));
    EXPECT_EQ(r.m_ReloadPending, 1);
    EXPECT_EQ(Part(4), File("cloak", 1, 1));
    EXPECT_EQ(Part(5), File("armor", 1, 1));
    // While the reload is pending, unchanged rows still reload.
    for (int p : {1, 8, 12})
        r.m_Parts[p].Release();
    // Row 0 is already the current helm row. The name was emptied by Release() above, so finding
    // it again proves that a reload took place.
    EXPECT_TRUE(r.SetHelm(0, -1));
    EXPECT_TRUE(r.SetHorse(-1));
    EXPECT_TRUE(r.SetWeapon(0));
    EXPECT_EQ(Part(1), File("helm", 0, 1));
    EXPECT_EQ(Part(8), File("weapon", 0, 1));
    EXPECT_EQ(Part(12), "") << "horse row -1 lies outside the grid: the controller is reset";
    EXPECT_EQ(r.m_ReloadPending, 1);
    // SetRideHorse ends the sequence that SetArmor opened. The flag stays 1 through helm, horse
    // and weapon, so a full change of equipment has to call it last.
    EXPECT_TRUE(r.SetRideHorse(0));
    EXPECT_EQ(r.m_ReloadPending, 0);
    r.m_Parts[1].Release();
    EXPECT_TRUE(r.SetHelm(0, -1));
    EXPECT_EQ(Part(1), "") << "no reload once nothing is pending";

    EXPECT_FALSE(r.SetRideHorse(1)) << "no horse";
    EXPECT_EQ(r.m_Riding, 0);
    // Row -1 is refused for armour, helm and weapon, while SetHorse accepted it above as "no
    // horse". A row that is too large is a different case: the call succeeds and the controller is
    // left empty.
    EXPECT_FALSE(r.SetArmor(-1, -1, -1));
    EXPECT_FALSE(r.SetHelm(-1, 0));
    EXPECT_FALSE(r.SetWeapon(-1));
    EXPECT_TRUE(r.SetWeapon(5));
    EXPECT_EQ(Part(8), "") << "a row outside the grid resets the controller";
}

TEST_F(NpcSprite, MantlesAndHelmHiding) {
    // Rows 39 and 41 are normal mantles, and 38 and 42 lie just outside on either side.
    struct {
        int row;
        bool normal;
    } mantles[] = {{38, false}, {39, true}, {41, true}, {42, false}};
    for (auto &c : mantles)
        EXPECT_EQ(KNpcRes::IsNormalMantle(c.row), c.normal) << c.row;

    InitMan();
    KNpcRes &r = Res();
    // The second argument is the mantle row. A normal mantle such as 40 gives part 4 its own row,
    // and with 38 the part falls back to the armour row, here 1.
    r.SetArmor(1, 40, -1);
    EXPECT_EQ(Part(4), File("cloak", 40, 0));
    r.SetArmor(1, 38, -1);
    EXPECT_EQ(Part(4), File("cloak", 1, 0));

    // Hiding depends on the pair of helm and armour rows, 28 with 22 and 21 with 47. It also
    // depends on the second helm argument: with 1 instead of 0, helm 28 is loaded again.
    r.SetArmor(22, -1, 0);
    r.SetHelm(28, 0);
    EXPECT_EQ(Part(1), "") << "helm 28 with armour 22 hides part 1";
    r.SetHelm(28, 1);
    EXPECT_EQ(Part(1), File("helm", 28, 0));
    r.SetArmor(47, -1, 0);
    r.SetHelm(21, 0);
    EXPECT_EQ(Part(1), "");
}

TEST_F(NpcSprite, WholeFigureArmour) {
    InitMan();
    KNpcRes &r = Res();
    r.SetArmor(2, 0, -1);
    r.SetHorse(0);
    EXPECT_EQ(Part(16), File("mantle", 0, 0));
    r.SetAction(3); // walk: part 5 row 2 has interval 3 there
    // The whole-figure sprite replaces the separate parts once the pending reload ends here. Helm,
    // weapon and mantle are emptied and part 5 alone carries the figure.
    r.SetRideHorse(0);
    EXPECT_TRUE(r.IsTotalRes(2));
    EXPECT_EQ(Part(1), "");
    EXPECT_EQ(Part(8), "");
    EXPECT_EQ(Part(16), "");
    EXPECT_EQ(Part(5), File("armor", 2, 1));
    Clear();
    r.Draw(NPC, 0, 20, 4);
    // The shadow call is still made for whole-figure armour, but with an empty image name, so the
    // test looks at the name and not at the number of calls.
    auto shadow = Draws("DrawPrimitives_Shadow");
    ASSERT_EQ(shadow.size(), 1u);
    EXPECT_STREQ(shadow[0].record.szImage, "") << "no shadow under whole-figure armour";

    EXPECT_TRUE(r.SetRideHorse(1));
    EXPECT_FALSE(r.IsTotalRes(2)) << "not while riding";
    EXPECT_EQ(Part(1), File("helm", 0, 1));
    r.SetRideHorse(0);
    r.SetAction(7);
    EXPECT_FALSE(r.IsTotalRes(2)) << "not for client action 7";
    EXPECT_FALSE(r.IsTotalRes(1));
}

TEST_F(NpcSprite, StateSlots) {
    InitMan();
    KNpcRes &r = Res();
    SetStates({5, 300});
    EXPECT_EQ(r.m_States[0].m_nID, 5u);
    // The state type picks a group of six slots. Type 2 starts at slot 2 x 6 = 12, while id 5 goes
    // to slot 0 and id 7, further down, to slot 6.
    EXPECT_EQ(r.m_States[12].m_nID, 300u);
    EXPECT_STREQ(r.m_States[12].m_SprContrul.m_szName, "\\spr\\state\\s300.spr");
    EXPECT_EQ(r.m_States[12].m_nType, 2);
    EXPECT_EQ(r.m_States[12].m_nOffset, 4);
    Clear();
    SetStates({300});
    // State 5 is missing from the new list, so its sprite is removed from the world by id. State
    // 300 is in both lists and causes no call.
    EXPECT_EQ(w.world.calls, Calls{"RemoveSpriteByIdx 7 5"});
    EXPECT_EQ(r.m_States[0].m_nID, 0u);
    EXPECT_EQ(r.m_States[12].m_nID, 300u);
    SetStates({});
    EXPECT_EQ(r.m_States[12].m_nID, 0u);

    // Six "Foot" slots: the seventh id waits for a free one.
    SetStates({300, 301, 302, 303, 304, 305, 306});
    std::vector<int> want(18, 0);
    for (int i = 0; i < 6; ++i)
        want[12 + i] = 300 + i;
    EXPECT_EQ(StateIds(), want);
    // States 301 to 305 keep slots 13 to 17 and the late 306 takes slot 12, freed by 300. Slots
    // are not closed up, so order in the array says nothing about age.
    SetStates({301, 302, 303, 304, 305, 306});
    want[12] = 306;
    EXPECT_EQ(StateIds(), want);

    SetStates({513, 9, 7, 7});
    want.assign(18, 0);
    want[6] = 7;
    EXPECT_EQ(StateIds(), want) << "513 and an id without a file are skipped; a repeat takes one slot";
    EXPECT_EQ(r.m_States[6].m_nOffset, 10);
    EXPECT_EQ(r.m_States[6].m_nBackEnd, 2);

    r.SetState(NPC, nullptr, &list);
    EXPECT_EQ(StateIds(), want) << "no list keeps the states";
}

TEST_F(NpcSprite, TargetMark) {
    w.AddPlayer(FX, FY);
    InitMan();
    KNpcRes &r = Res();
    Npc[testsupport::NpcWorld::PLAYER_NPC].m_LockedNpc = NPC;
    Npc[NPC].m_dwID = 4242;
    Player[CLIENT_PLAYER_INDEX].m_cPK.m_dwExerciseID = 4242; // a sparring partner is an enemy
    ASSERT_EQ(NpcSet.GetRelation(testsupport::NpcWorld::PLAYER_NPC, NPC), relation_enemy);
    // A null state list skips the state slots, yet the target mark is still worked out from the
    // player's lock and the relation: 233 for an enemy, 232 without a relation.
    r.SetState(NPC, nullptr, &list);
    EXPECT_EQ(r.m_TargetMark.m_nID, 233u);
    EXPECT_EQ(r.m_TargetNpc, NPC);
    Player[CLIENT_PLAYER_INDEX].m_cPK.m_dwExerciseID = 0;
    Npc[NPC].m_ClientOnly = 1; // no relation
    r.SetState(NPC, nullptr, &list);
    EXPECT_EQ(r.m_TargetMark.m_nID, 232u);
    EXPECT_STREQ(r.m_TargetMark.m_SprContrul.m_szName, "\\spr\\state\\s232.spr");
    Clear();
    Npc[testsupport::NpcWorld::PLAYER_NPC].m_LockedNpc = 0;
    r.SetState(NPC, nullptr, &list);
    EXPECT_EQ(r.m_TargetMark.m_nID, 0u);
    EXPECT_EQ(w.world.calls, Calls{"RemoveSpriteByIdx 7 232"});
}

TEST_F(NpcSprite, SpecialSprite) {
    InitMan();
    KNpcRes &r = Res();
    r.SetSpecialSpr("\\spr\\fx\\i50.spr");
    EXPECT_EQ(r.m_SpecialSpr.m_nTotalFrame, 16);
    EXPECT_EQ(r.m_SpecialSpr.m_nTotalDir, 2);
    // 16 frames in 2 directions give 8 per direction. The file's interval of 50 is raised to 100,
    // so the result is 100 x 8 / 50 = 16, not 8.
    EXPECT_EQ(r.m_SpecialSpr.m_nInterval, 16) << "interval 100 x 8 frames / 50";
    r.SetSpecialSpr("\\spr\\fx\\i2000.spr");
    // The file's interval of 2000 is cut to 1000, giving 1000 x 4 / 50 = 80.
    EXPECT_EQ(r.m_SpecialSpr.m_nInterval, 1000 * 4 / 50);
    r.SetSpecialSpr("");
    EXPECT_STREQ(r.m_SpecialSpr.m_szName, "");
    // A header of zeros counts as one frame in one direction, and its interval is raised to 100,
    // which gives 2.
    r.SetSpecialSpr("\\spr\\fx\\d0.spr");
    EXPECT_EQ(r.m_SpecialSpr.m_nTotalDir, 1);
    EXPECT_EQ(r.m_SpecialSpr.m_nTotalFrame, 1);
    EXPECT_EQ(r.m_SpecialSpr.m_nInterval, 100 / 50);
    Clear();
    r.ClearSpecialSpr(NPC);
    r.ClearSpecialSpr(0);
    // One call is expected from the two clears, since NPC index 0 sends nothing.
    EXPECT_EQ(w.world.calls, Calls{"DrawPrimitives_SpecialSpr 7 0 none"});
    EXPECT_STREQ(r.m_SpecialSpr.m_szName, "");
}

TEST_F(NpcSprite, MenuStateMark) {
    // This fills graphics shared by the whole process, which is why TearDown puts an empty graph
    // back.
    LoadMenuStates({{3, "\\spr\\menu\\m3.spr"}, {4, "\\spr\\menu\\m4.spr"}, {5, "\\spr\\menu\\m5.spr"}});
    KNpcRes &r = Res();
    Clear();
    EXPECT_EQ(r.DrawMenuState(100, NPC), 100) << "no type";
    EXPECT_EQ(w.world.calls, Calls{"RemoveMenuByIdx 7 0"});

    InitMan();
    r.SetMenuState(3);
    EXPECT_STREQ(r.m_MenuStateSpr.m_szName, "\\spr\\menu\\m3.spr") << "the loaded graphics give the mark";
    r.SetMenuState(0);
    EXPECT_STREQ(r.m_MenuStateSpr.m_szName, "") << "state 0 has no mark";
    r.SetMenuState(3);
    r.SetMenuState(5);
    EXPECT_EQ(r.m_PrevMenuState, 3);
    EXPECT_EQ(r.GetMenuState(), 5);
    EXPECT_STREQ(r.m_MenuStateSpr.m_szName, "\\spr\\menu\\m5.spr");
    EXPECT_EQ(r.m_MenuStateSpr.m_nInterval, 100 * 4 / 50);
    r.SetMenuState(9);
    r.SetMenuState(-1);
    EXPECT_EQ(r.GetMenuState(), 5) << "states outside 0..8 are ignored";
    EXPECT_EQ(r.m_PrevMenuState, 3);
    EXPECT_STREQ(r.m_MenuStateSpr.m_szName, "\\spr\\menu\\m5.spr");
    // Sleep shows state 4 over the current mark, and waking brings back the mark of state 5, which
    // was set before.
    r.SetSleepState(1);
    EXPECT_EQ(r.GetMenuState(), 4);
    EXPECT_STREQ(r.m_MenuStateSpr.m_szName, "\\spr\\menu\\m4.spr");
    r.SetSleepState(0);
    EXPECT_STREQ(r.m_MenuStateSpr.m_szName, "\\spr\\menu\\m5.spr");

    Clear();
    // The return value is the height for whatever is drawn next: 100 + 40 = 140. State 6 below has
    // no sprite but still takes up the 40, whereas an NPC without a type gets its 100 back
    // unchanged.
    EXPECT_EQ(r.DrawMenuState(100, NPC), 140);
    auto menu = Draws("DrawPrimitives_MenuState");
    ASSERT_EQ(menu.size(), 1u);
    EXPECT_EQ(menu[0].args, (std::vector<long long>{7, 0, 0, 3, 0, 0, 0}));
    EXPECT_EQ(menu[0].record.oPosition.nZ, 140);
    EXPECT_EQ(menu[0].record.oPosition.nX, FX);
    EXPECT_STREQ(menu[0].record.szImage, "\\spr\\menu\\m5.spr");

    r.SetMenuState(6); // no sprite for 6
    Clear();
    EXPECT_EQ(r.DrawMenuState(100, NPC), 140);
    EXPECT_TRUE(w.world.draws.empty()) << "record 0 is never sent without a mark";
}

TEST_F(NpcSprite, PositionAndRemoval) {
    InitMan();
    KNpcRes &r = Res();
    w.rec.calls.clear();
    // The last argument 1 also moves the scene focus, and does so before the object is moved. With
    // 0 the object moves alone.
    r.SetPos(NPC, 300, 400, 6, 1);
    r.SetPos(NPC, 310, 400, 6, 0);
    EXPECT_EQ(w.rec.calls,
              (Calls{"KScenePlaceC::SetFocusPosition 300 400 6 0", "KScenePlaceC::MoveObject 5 7 300 400 6 14",
                     "KScenePlaceC::MoveObject 5 7 310 400 6 14"}));
    EXPECT_NE(r.m_SceneLeaf, 0u);
    Clear();
    w.rec.calls.clear();
    r.Remove(NPC, 1);
    EXPECT_EQ(r.m_SceneLeaf, 0u);
    EXPECT_TRUE(w.rec.Has("KScenePlaceC::RemoveObject 5 7"));
    Calls want = {"MoveObject 4 7 0 1 0 0 0"};
    // With 1 as its second argument Remove reports indexes 0 to 7, eight calls in order. With 0 it
    // reports index 0 alone.
    for (int i = 1; i <= 7; ++i)
        want.push_back("MoveObject 4 7 " + std::to_string(i) + " 1 0 0 0");
    EXPECT_EQ(w.world.calls, want);
    Clear();
    r.Remove(NPC, 0);
    EXPECT_EQ(w.world.calls, Calls{"MoveObject 4 7 0 1 0 0 0"});
}

} // namespace
