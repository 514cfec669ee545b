/*
 * Runs NPC display code against a recording world and compares the logged draw calls and the NPC's
 * fields with worked-out values. The fixture composes an NPC slot, and the tests then change its
 * fields, call Paint, PaintFlyChar, AddFlyChar or SetChatInfo, and read back what was drawn or
 * stored. Clear drops the calls logged so far, so it must come just before the call whose output
 * is compared. Frame time comes from a file-level variable, which makes the rise of floating texts
 * repeatable. Options, hooks and the text list outlive a single step, so later expectations in a
 * test often depend on earlier ones.
 */
#include <gtest/gtest.h>

#include <cstring>
#include <string>
#include <vector>

#include "core/npc/fly_char.h"
#include "core/npc/instant_special.h"
#include "core/npc/npc_set.h"
#include "core/world/core_option.h"
#include "core/world/core_time.h"
#include "npc_sprite_fixture.h"

namespace {

using Calls = std::vector<std::string>;
using Args = std::vector<long long>;

// File-level because the frame source is installed as a plain function pointer, which cannot carry
// the fixture. It keeps its value between tests, hence the reset in SetUp.
float s_FrameSeconds = 0;
float FrameSeconds() {
    return s_FrameSeconds;
}

class NpcDisplay : public NpcSpriteTest {
protected:
    void SetUp() override {
        NpcSpriteTest::SetUp();
        g_SetFlyCharFrameSource(FrameSeconds);
        s_FrameSeconds = 0;
    }
    void TearDown() override {
        // Options and the two hooks below are set through free functions, not held in the fixture,
        // so a value left here would reach the next test.
        for (int i = 0; i < CORE_OPTION_COUNT; ++i)
            SetCoreOption(i, 0);
        g_SetFlyCharFrameSource(nullptr);
        // A test may register a KInstantSpecial that is local to its body. That object is already
        // destroyed when TearDown runs, so the pointer must be dropped before other code can use
        // it.
        g_SetNpcInstantSpecial(nullptr);
        Npc[NPC].ClearFlyChar();
        NpcSpriteTest::TearDown();
    }
    KNpc &N() { return Npc[NPC]; }
    // A composed NPC slot at the focus: a player kind when bPlayer.
    KNpc &Placed(int nIndex, bool bPlayer) {
        KNpc &n = Npc[nIndex];
        n.Remove();
        n.m_Index = nIndex;
        n.m_Kind = bPlayer ? 1 : 0;
        // EXPECT_TRUE rather than ASSERT_TRUE, because a fatal gtest assertion needs a function
        // returning void and this one returns a reference.
        EXPECT_TRUE(n.m_DataRes.Init("MainMan", &list, 1));
        n.m_DataRes.SetPos(nIndex, FX, FY, 0, 0);
        return n;
    }
    std::vector<std::string> Texts() const {
        std::vector<std::string> out;
        for (KNode *p = Npc[NPC].m_FlyCharList.GetHead(); p; p = p->GetNext())
            out.push_back(static_cast<KFlyChar *>(p)->m_szText);
        return out;
    }
    // Heights in list order, oldest text first, so back() is the newest one. Calling back() needs
    // at least one text in the list.
    std::vector<float> Rises() const {
        std::vector<float> out;
        for (KNode *p = Npc[NPC].m_FlyCharList.GetHead(); p; p = p->GetNext())
            out.push_back(static_cast<KFlyChar *>(p)->m_fRise);
        return out;
    }
    // Null when the list is empty, so callers add a text before they dereference it.
    KFlyChar *Head() { return static_cast<KFlyChar *>(N().m_FlyCharList.GetHead()); }
    // A hidden NPC may still log DrawPrimitives_NpcRes, but without a record ("none"). Checking
    // the name alone would count that as a drawn body, so bRecord decides.
    bool DrawnBody() const {
        for (auto &d : w.world.draws)
            if (d.name == "DrawPrimitives_NpcRes" && d.bRecord)
                return true;
        return false;
    }
};

// Directions wrap at 64, and a paint moves m_PaintDir by half the shorter way, truncated toward
// zero. From 10 to 60 the way is -14, so the steps are -7 to 3, -3 to 0, -2 to 62 and -1 to 61.
// The last difference of 1 halves to 0, so the direction rests at 61.
TEST_F(NpcDisplay, PaintTurnsHalfTheRest) {
    KNpc &n = Placed(NPC, false);
    n.m_PaintDir = 10;
    n.m_Dir = 60;
    std::vector<int> dirs;
    for (int i = 0; i < 5; ++i) {
        n.Paint();
        dirs.push_back(n.m_PaintDir);
    }
    EXPECT_EQ(dirs, (std::vector<int>{3, 0, 62, 61, 61}));
    // Exact opposites are a tie and keep the sign of the plain difference: 0 to 32 adds 16, 32 to
    // 0 subtracts 16, and both give 16. From 63 to 1 the way is +2, so one step wraps to 0.
    struct {
        int from, to, want;
    } cases[] = {{0, 32, 16}, {32, 0, 16}, {5, 5, 5}, {63, 1, 0}};
    for (auto &c : cases) {
        n.m_PaintDir = c.from;
        n.m_Dir = c.to;
        n.Paint();
        EXPECT_EQ(n.m_PaintDir, c.want) << c.from << " -> " << c.to;
    }
    EXPECT_TRUE(DrawnBody());
}

TEST_F(NpcDisplay, HiddenNpcsAndOptions) {
    w.AddPlayer(FX, FY);
    KNpc &me = Placed(testsupport::NpcWorld::PLAYER_NPC, true);
    KNpc &other = Placed(NPC, true);
    KNpc &monster = Placed(8, false);

    other.m_HiddenState = 1;
    Clear();
    other.Paint();
    EXPECT_EQ(w.world.calls, Calls{"MoveObject 4 7 0 1 0 0 0"});
    other.m_HiddenState = 0;
    // Camp 7 gives the same result as the hidden state for another player: the object is still
    // moved, but no body is drawn.
    other.m_CurrentCamp = 7;
    Clear();
    other.Paint();
    EXPECT_EQ(w.world.calls, Calls{"MoveObject 4 7 0 1 0 0 0"});
    other.m_CurrentCamp = 4;

    me.m_HiddenState = 1;
    Clear();
    me.Paint();
    ASSERT_TRUE(DrawnBody()) << "the own character is drawn while hidden";
    // The top byte of Color is alpha, so 128 draws the hidden own character about half
    // transparent.
    EXPECT_EQ(Draws("DrawPrimitives_NpcRes")[0].record.Color >> 24, 128u);
    me.m_HiddenState = 0;

    const std::string hidden7 = "DrawPrimitives_NpcRes 7 0 0 0 0 0 0 none";
    SetCoreOption(CORE_OPTION_HIDE_PLAYERS, 1);
    Clear();
    other.Paint();
    EXPECT_EQ(w.world.calls, Calls{hidden7});
    Clear();
    me.Paint();
    monster.Paint();
    EXPECT_TRUE(DrawnBody());
    SetCoreOption(CORE_OPTION_HIDE_PLAYERS, 0);
    SetCoreOption(CORE_OPTION_HIDE_NPCS, 1);
    Clear();
    monster.Paint();
    EXPECT_EQ(w.world.calls, Calls{"DrawPrimitives_NpcRes 8 0 0 0 0 0 0 none"});
    SetCoreOption(CORE_OPTION_HIDE_NPCS, 0);

    // The option limits how far into g_ShownPlayers an entry counts: 25 admits entry 1 but not
    // entry 2, and 10 admits entry 0 but not entry 1. With 9, below one full ten, even entry 9 is
    // drawn.
    struct {
        int option, entry;
        bool drawn;
    } shown[] = {{25, 1, true}, {25, 2, false}, {200, 9, true}, {9, 9, true}, {10, 0, true}, {10, 1, false}};
    for (auto &c : shown) {
        // Wiping the table leaves the NPC in a single entry, so the result depends on that entry's
        // position alone.
        std::memset(g_ShownPlayers, 0, sizeof(g_ShownPlayers));
        g_ShownPlayers[c.entry].nIndex = NPC;
        SetCoreOption(CORE_OPTION_SHOWN_PLAYERS, c.option);
        Clear();
        other.Paint();
        EXPECT_EQ(DrawnBody(), c.drawn) << c.option << " entry " << c.entry;
    }
}

TEST_F(NpcDisplay, MenuMarkOverTheHead) {
    LoadMenuStates({{3, "\\spr\\use_item.spr"}});
    KNpc &n = Placed(NPC, false);
    n.SetMenuState(3);
    Clear();
    n.Paint();
    auto menu = Draws("DrawPrimitives_MenuState");
    ASSERT_EQ(menu.size(), 1u);
    EXPECT_EQ(menu[0].record.oPosition.nZ, n.GetNpcPateMenuState() + 40);
    EXPECT_EQ(n.m_MenuMarkShown, 1);
    // Clearing the state does not reset m_MenuMarkShown. The next paint sees the flag, sends one
    // RemoveMenuByIdx and clears it, so the paint after that sends nothing.
    n.SetMenuState(0);
    Clear();
    n.Paint();
    EXPECT_EQ(Draws("RemoveMenuByIdx").size(), 1u);
    EXPECT_EQ(n.m_MenuMarkShown, 0);
    Clear();
    n.Paint();
    EXPECT_TRUE(Draws("RemoveMenuByIdx").empty());
    Clear();
    EXPECT_TRUE(n.PaintOther());
    EXPECT_EQ(w.world.calls, Calls{"DrawPrimitives_NpcOther 7 0 0"});
}

TEST_F(NpcDisplay, FloatingTextKinds) {
    // Zero is dropped for kind 0 but shown for kind 1. Unknown kinds still add a node, with empty
    // text and black colour. The largest value is cut to fit 31 bytes: the prefix with its sign
    // takes 15 in UTF-8, which leaves 16 of the 19 digits.
    struct {
        int kind;
        long long value;
        const char *text; // null: no text
        int r, g, b;
    } cases[] = {
        {0, 50, "50", 255, 0, 0},
        {0, 0, nullptr, 0, 0, 0},
        {1, 0, "0", 255, 0, 0},
        {2, 1500, "Kinh nghiệm +1500", 0, 255, 0},
        {2, -5, "Kinh nghiệm -5", 0, 255, 0},
        {2, 9223372036854775807LL, "Kinh nghiệm +9223372036854775", 0, 255, 0},
        {3, 7, "Đánh không trúng", 255, 0, 0},
        {3, -1, nullptr, 0, 0, 0},
        {4, 1, nullptr, 0, 0, 0},
        {5, 7, "Điểm luyện +7", 255, 255, 255},
        {9, 1, "", 0, 0, 0},
        {-3, 1, "", 0, 0, 0},
    };
    for (auto &c : cases) {
        N().ClearFlyChar();
        // Kind 3 with -1 and kind 4 load a sprite here instead of adding a text, so it is released
        // before the next case.
        N().m_DataRes.m_SpecialSpr.Release();
        N().AddFlyChar(c.kind, c.value);
        if (!c.text) {
            EXPECT_TRUE(N().m_FlyCharList.IsEmpty()) << c.kind << " " << c.value;
            continue;
        }
        ASSERT_EQ(N().m_FlyCharList.GetNodeCount(), 1) << c.kind;
        const KFlyChar *p = Head();
        EXPECT_STREQ(p->m_szText, c.text) << c.kind << " " << c.value;
        EXPECT_LE(std::strlen(p->m_szText), 31u);
        EXPECT_EQ((std::vector<int>{p->m_btRed, p->m_btGreen, p->m_btBlue}), (std::vector<int>{c.r, c.g, c.b}));
    }
    N().ClearFlyChar();
    N().AddFlyChar(3, -1);
    EXPECT_STREQ(N().m_DataRes.m_SpecialSpr.m_szName, "\\spr\\skill\\others\\shengguanqindun.spr");
    EXPECT_EQ(N().m_DataRes.m_SpecialSpr.m_nTotalFrame, 15);
    EXPECT_EQ(N().m_DataRes.m_SpecialSpr.m_nInterval, 2);
    N().m_DataRes.m_SpecialSpr.Release();
    N().AddFlyChar(4, 0);
    EXPECT_STREQ(N().m_DataRes.m_SpecialSpr.m_szName, "\\spr\\use_item.spr");
    EXPECT_EQ(N().m_DataRes.m_SpecialSpr.m_nInterval, 5);
}

TEST_F(NpcDisplay, FloatingTextsRiseAndLeave) {
    KNpc &n = N();
    for (int i = 1; i <= 3; ++i)
        n.AddFlyChar(1, i);
    // Neighbouring texts stand 18 apart: adding one lifts the older ones by 18, and the newest
    // starts at 18.
    EXPECT_EQ(Rises(), (std::vector<float>{54, 36, 18}));

    // Growth is 18 per second, with the frame time held between 0 and 0.25 s. So 0.1 s gives 1.8,
    // a negative time gives 0, and a full second gives the same 4.5 as 0.25 s.
    struct {
        float seconds, grow;
    } times[] = {{0.1f, 1.8f}, {0.0f, 0.0f}, {-1.0f, 0.0f}, {1.0f, 4.5f}, {0.25f, 4.5f}};
    for (auto &t : times) {
        s_FrameSeconds = t.seconds;
        const float before = Rises().back();
        n.PaintFlyChar();
        EXPECT_NEAR(Rises().back() - before, t.grow, 1e-4) << t.seconds;
    }
    EXPECT_EQ(n.m_FlyCharShown, 1);

    n.ClearFlyChar();
    n.AddFlyChar(2, 5);
    Head()->m_fRise = 20;
    Clear();
    n.PaintFlyChar();
    auto blood = Draws("DrawPrimitives_NpcBlood");
    ASSERT_EQ(blood.size(), 1u);
    // This is 20 - 150. The frame time is still 0.25 s from the loop, yet no growth shows here, so
    // the height passed is the one from before this frame's rise.
    EXPECT_EQ(blood[0].args[5], -130) << "experience texts stand 150 lower";
    EXPECT_EQ(blood[0].args[6], 0);
    EXPECT_EQ(blood[0].text, Head()->m_szText);

    // A text at 100 is removed by the paint, and argument 6 is then 1 instead of 0.
    Head()->m_fRise = 100;
    Clear();
    n.PaintFlyChar();
    blood = Draws("DrawPrimitives_NpcBlood");
    ASSERT_EQ(blood.size(), 1u);
    EXPECT_EQ(blood[0].args[1], 0);
    EXPECT_EQ(blood[0].args[2], 1) << "its own removal call names the text";
    EXPECT_EQ(blood[0].args[6], 1);
    EXPECT_TRUE(n.m_FlyCharList.IsEmpty());
    Clear();
    // The list is empty but m_FlyCharShown is still set, so the first paint sends a single call
    // with -1 in argument 1 and clears the flag. The second finds nothing to do.
    n.PaintFlyChar();
    n.PaintFlyChar();
    EXPECT_EQ(w.world.calls, Calls{"DrawPrimitives_NpcBlood 7 -1 0 0 0 0 1"}) << "one drop of all";
    EXPECT_EQ(n.m_FlyCharShown, 0);
}

TEST_F(NpcDisplay, TextsOfAnNpcThatIsNotPainted) {
    KNpc &n = N();
    n.AddFlyChar(1, 1);
    n.PaintFlyChar(); // shown once
    Clear();
    // Without painting, AddFlyChar itself must keep the list bounded. Five texts reach 5 * 18 =
    // 90; a sixth would push the oldest to 108, so it is dropped.
    for (int i = 0; i < 40; ++i)
        n.AddFlyChar(1, i);
    EXPECT_LE(n.m_FlyCharList.GetNodeCount(), 5);
    EXPECT_EQ(Rises(), (std::vector<float>{90, 72, 54, 36, 18}));
    auto removals = Draws("DrawPrimitives_NpcBlood");
    ASSERT_EQ(removals.size(), 1u) << "only the shown text had a drawing to drop";
    EXPECT_EQ(removals[0].args[6], 1);
}

TEST_F(NpcDisplay, ChatBubbleAndMark) {
    KNpc &n = N();
    IR_UpdateTime();
    const uint32_t now = IR_GetCurrentTime();
    std::strcpy(n.m_ChatText, "old");
    n.m_ChatLength = 3;
    // The literal is split because a hex escape takes in as many hex digits as follow, so "\x0712"
    // would be one escape. The leading byte 7 marks the rest as a number for m_ChatMark, not
    // bubble text.
    EXPECT_TRUE(n.SetChatInfo("\x07"
                              "12",
                              3));
    EXPECT_EQ(n.m_ChatMark, 12);
    EXPECT_EQ(n.m_ChatMarkEnd, now + 10000);
    EXPECT_STREQ(n.m_ChatText, "old") << "the bubble is unchanged";
    EXPECT_TRUE(n.SetChatInfo("\x07"
                              "7x9",
                              4));
    EXPECT_EQ(n.m_ChatMark, 7) << "the number stops at a non-digit";
    // The length counts the leading byte, so 2 leaves one digit and the mark is 3, not 345.
    EXPECT_TRUE(n.SetChatInfo("\x07"
                              "345",
                              2));
    EXPECT_EQ(n.m_ChatMark, 3) << "and at the length";

    // Byte 9 is stripped and needs text after it, while byte 10 becomes a space and a line break.
    // A negative number, one too large for 32 bits and empty input are refused.
    struct {
        std::string text;
        bool ok;
        std::string bubble;
    } cases[] = {
        {"\x07-3", false, ""},
        {"\x07"
         "99999999999",
         false, ""},
        {"\x09", false, ""},
        {"\x09"
         "abc",
         true, "abc"},
        {"\x0A"
         "abc",
         true, " \nabc"},
        {"hello", true, "hello"},
        {"", false, ""},
    };
    for (auto &c : cases) {
        std::strcpy(n.m_ChatText, "old");
        EXPECT_EQ(n.SetChatInfo(c.text.data(), static_cast<int>(c.text.size())), c.ok) << c.text;
        if (c.ok) {
            EXPECT_EQ(std::string(n.m_ChatText, n.m_ChatLength), c.bubble) << c.text;
        }
    }
    EXPECT_EQ(n.m_ChatTime, now);

    std::string longText(300, 'a');
    EXPECT_TRUE(n.SetChatInfo(longText.data(), 300));
    EXPECT_EQ(n.m_ChatLength, 254);
    // There is no terminator, and q lies just past the given length, so reading by anything but
    // the length would show up in the result.
    char unterminated[4] = {'x', 'y', 'z', 'q'};
    EXPECT_TRUE(n.SetChatInfo(unterminated, 3));
    EXPECT_EQ(std::string(n.m_ChatText, n.m_ChatLength), "xyz");
}

TEST_F(NpcDisplay, NamePlateHeights) {
    KNpc &n = N();
    n.m_Kind = 0;
    n.m_Stature = 100;
    n.m_PlateScale = 1.5f;
    n.m_Height = 10;
    n.m_PlateClass = 2;
    EXPECT_EQ(n.GetNpcPate(), 190);

    n.m_Kind = 1;
    n.m_Height = 0;
    n.m_PlateScale = 1.0f;
    n.m_PlateClass = 0;
    n.m_Doing = do_stand;
    // For kind 1 the height is 84 although m_Stature is still 100.
    EXPECT_EQ(n.GetNpcPate(), 84);
    n.m_Doing = do_sit;
    // Sitting lowers the plate by 27 late in the action: frame 9 of 10 gives 57, while frame 7
    // still gives 84.
    n.m_ActionFrames = 10;
    n.m_CurrentFrame = 9;
    EXPECT_EQ(n.GetNpcPate(), 57);
    n.m_CurrentFrame = 7;
    EXPECT_EQ(n.GetNpcPate(), 84);
    n.m_ActionFrames = 0;
    EXPECT_EQ(n.GetNpcPate(), 84) << "no correction without frames";
    n.m_Doing = do_stand;
    n.m_RideHorse = 1;
    n.m_HorseType = 0;
    // Riding adds 38 to the standing height, and camp 7 below cancels that again.
    EXPECT_EQ(n.GetNpcPate(), 122);
    n.m_CurrentCamp = 7;
    EXPECT_EQ(n.GetNpcPate(), 84);
    EXPECT_EQ(n.GetNpcPatePeopleInfo(), 0);
    n.m_CurrentCamp = 4;
    n.m_RideHorse = 0;

    n.m_TitleId = 3;
    std::strcpy(n.m_TongName, "Guild");
    n.m_CurrentLifeMax = 100;
    EXPECT_EQ(n.GetNpcPatePeopleInfo(), 34);
    // Life alone accounts for 3 of the 34, so the parts behind the other flags make up 31. A
    // disguise gives 16 even with the flags at 0.
    NpcSet.m_nShowFlags = 2; // life only
    EXPECT_EQ(n.GetNpcPatePeopleInfo(), 3);
    NpcSet.m_nShowFlags = 0;
    EXPECT_EQ(n.GetNpcPatePeopleInfo(), 0);
    n.m_DisguiseTemplate = 2;
    EXPECT_EQ(n.GetNpcPatePeopleInfo(), 16);
    n.m_DisguiseTemplate = -1;
    NpcSet.m_nShowFlags = 7;

    n.m_TitleId = 0;
    n.m_TongName[0] = 0;
    EXPECT_EQ(n.GetNpcPateMenuState(), 84 + 3 + 5);
    n.m_TitleId = 1;
    EXPECT_EQ(n.GetNpcPateMenuState(), 84 + 3 + 5 + 13);
    NpcSet.m_nShowFlags = 2;
    EXPECT_EQ(n.GetNpcPateMenuState(), 84 + 3);
    NpcSet.m_nShowFlags = 7;
    n.m_DisguiseTemplate = 1;
    n.m_Stature = 50;
    // A disguise makes kind 1 use m_Stature, here 50, in place of 84.
    EXPECT_EQ(n.GetNpcPate(), 50);
}

TEST_F(NpcDisplay, InstantEffectsRidingAndLookups) {
    KInstantSpecial effects;
    g_SetNpcInstantSpecial(&effects);
    KNpc &n = Placed(NPC, false);
    n.SetInstantSpr(25);
    EXPECT_STREQ(n.m_DataRes.m_SpecialSpr.m_szName, "");
    n.SetInstantSpr(1);
    EXPECT_STREQ(n.m_DataRes.m_SpecialSpr.m_szName, "\\spr\\skill\\revive.spr");

    n.m_CurrentLife = 50;
    n.m_CurrentLifeMax = 200;
    n.m_CurrentMana = n.m_CurrentManaMax + 7; // a recalculation's close brings it back
    n.SwitchRideHorse(1);
    EXPECT_EQ(n.m_RideHorse, 0) << "no horse item: nothing changes";
    EXPECT_EQ(n.m_CurrentLife, 50);
    EXPECT_EQ(n.m_CurrentMana, n.m_CurrentManaMax);

    char out[256] = "junk";
    w.SetTemplates({{"Name", "Kind", "Camp", "NpcResType"}, {"monster", "0", "1", ""}, {"man", "0", "1", "MainMan"}});
    // Row numbers count from the first row after the header, so 0 is "monster" with an empty type
    // and 5 lies past the two rows.
    EXPECT_EQ(n.GetNormalNpcActionSpr(-1, 0, out), 0);
    EXPECT_EQ(n.GetNormalNpcActionSpr(0, 0, out), 0) << "no type in the row";
    EXPECT_EQ(n.GetNormalNpcActionSpr(5, 0, out), 0) << "no row";
}

TEST_F(NpcDisplay, SearchAroundTheRegion) {
    KNpc &me = w.AddNpc(NPC, 0, 0, 5 * 512 + 100, 7 * 1024 + 200);
    const KRegion &centre = w.World().m_Region[me.m_RegionIndex];
    const int neighbour = centre.m_nConRegion[3];
    ASSERT_GE(neighbour, 0);
    const KRegion &r = w.World().m_Region[neighbour];
    // Placed 10 units inside the neighbouring region's origin, so finding it needs a search beyond
    // the NPC's own region.
    KNpc &far = w.AddNpc(9, 0, 0, r.m_nRegionX + 10, r.m_nRegionY + 10);
    ASSERT_EQ(far.m_RegionIndex, neighbour);
    EXPECT_EQ(me.SearchAroundID(far.m_dwID), 9);
    EXPECT_EQ(me.SearchAroundID(me.m_dwID), NPC);
    // The search takes an id and returns an NPC index, with 0 for not found. A region index of -1
    // also gives 0, even for an id that was found before.
    EXPECT_EQ(me.SearchAroundID(424242), 0);
    me.m_RegionIndex = -1;
    EXPECT_EQ(me.SearchAroundID(far.m_dwID), 0);
}

} // namespace
