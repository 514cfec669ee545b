// Overhead nodes: name texts, colours, titles, the name-text cache and the draw calls of a crowd.
#include <gtest/gtest.h>

#include <cstdio>
#include <functional>
#include <string>
#include <vector>

#include "base/code_page.h"
#include "core/player/faction.h"
#include "core/player/player_set.h"
#include "core/player/team.h"
#include "core/world/core_option.h"
#include "render/name_text_cache.h"
#include "render/overhead.h"
#include "render/sprite_helpers.h"
#include "support/player_tables.h"
#include "support/tab_writer.h"
#include "world_fixture.h"

namespace {

using testsupport::LogCapture;

// These ids are row numbers of the title table built in AddFiles. Row 2 reads "Title 2", row 3
// carries the kBodySpr image, and row 4 reads just "T".
constexpr int kTitleText = 2;  // a text title
constexpr int kTitleImage = 3; // an image title in the overhead node
constexpr int kTitleSmall = 4; // a small text title
// At 150 rows this picture is taller than G1_TITLE_SPLIT_ROW, which the split of title 489 needs;
// kBodySpr has only 24 rows.
constexpr const char *kSplitSpr = "title\\split.spr";
constexpr const char *kBodySpr = "title\\body.spr";

// Builds NPC slots with Add, runs the overhead draw on them with Draw, and reads the result back
// from the overhead layer through Overhead and Name. Tests change the fields of the returned KNpc
// directly, and a change shows only after the next Draw. The title option and g_Team[0] are
// global, so SetUp and TearDown keep them from carrying over between tests.
class OverheadNames : public rendertest::WorldFixture {
protected:
    // WorldFixture::SetUp calls this before it opens the pak, so both sprites and the title table
    // must be added here rather than in this class's SetUp.
    void AddFiles() override {
        using testsupport::SolidFrameSprite;
        m_Pak.AddWhole(kSplitSpr, SolidFrameSprite(30, 150, 0, 0, {{{200, 40, 200}, 30, 150, 0, 0}}));
        m_Pak.AddWhole(kBodySpr, SolidFrameSprite(20, 24, 0, 0, {{{40, 200, 200}, 20, 24, 0, 0}}));
        // Rows 1..489: text titles, with images at 3, 465, 466 and 489.
        testsupport::TableRows rows = {{"Name", "Image", "Unused", "Color", "A", "B", "X", "Y"}};
        for (int i = 1; i <= 489; ++i) {
            std::string image;
            if (i == kTitleImage || i == PLAYER_TITLE_BODY_FIRST || i == PLAYER_TITLE_BODY_SECOND)
                image = kBodySpr;
            else if (i == PLAYER_TITLE_SPLIT)
                image = kSplitSpr;
            rows.push_back({i == kTitleSmall ? "T" : "Title " + std::to_string(i), image, "", "", "", "", "0", "0"});
        }
        const std::string text = testsupport::TabText(rows);
        m_Pak.AddFile("settings\\PlayerTitle.txt", std::vector<uint8_t>(text.begin(), text.end()));
    }
    void SetUp() override {
        rendertest::WorldFixture::SetUp();
        // Must follow the base SetUp, since the title table becomes readable only once the pak is
        // open.
        ASSERT_TRUE(PlayerSet.InitTitles());
        m_Npcs.AddPlayer(kX, kY);
        std::snprintf(Npc[kPlayer].m_Name, sizeof(Npc[kPlayer].m_Name), "Me");
        g_Team[0].Release();
    }
    // Also covers tests that a failed ASSERT ended early, before they could undo the option or the
    // team. The overhead nodes go before the base TearDown, whose harness step drops what the test
    // made while the pak is still there.
    void TearDown() override {
        SetCoreOption(CORE_OPTION_HIDE_TITLES, 0);
        g_Team[0].Release();
        m_World.m_pNpcOverheadLayer->removeAllChildren();
        rendertest::WorldFixture::TearDown();
    }

    static constexpr int kPlayer = testsupport::NpcWorld::PLAYER_NPC;
    static constexpr int kX = testsupport::NpcWorld::CENTRE_X * 512 + 100;
    static constexpr int kY = testsupport::NpcWorld::CENTRE_Y * 1024 + 200;

    // Slots stand 10 map units apart along x, so slot 5 is at kX + 50. A name longer than the
    // field is cut by snprintf.
    KNpc &Add(int n, int kind, const char *name) {
        KNpc &npc = m_Npcs.AddNpc(n, kind, 0, kX + 10 * n, kY);
        // Names are TCVN3, as the server sends them.
        std::snprintf(npc.m_Name, sizeof(npc.m_Name), "%s", g_Utf8ToTcvn(name).c_str());
        return npc;
    }
    // Looks the node up by key on each call, so after a removal it gives null instead of a stale
    // pointer.
    eng::Node *Overhead(int n) { return m_World.m_pNpcOverheadLayer->childByTag64(G1NpcOverheadKey(n)); }
    // Null when the node is missing, has no name child, or holds a child of another type there.
    // Tests assert on it before dereferencing where the label's existence is itself in question.
    G1NpcNameLabel *Name(int n) {
        eng::Node *o = Overhead(n);
        return o ? dynamic_cast<G1NpcNameLabel *>(o->childByTag(OVERHEAD_TAG_NAME)) : nullptr;
    }
    // The last argument is the removal flag: false draws or refreshes the node, true takes it
    // away.
    void Draw(int n) { m_World.DrawPrimitives_NpcOther(n, Npc[n].m_Kind, false); }
    static G1Rgb Rgb(const eng::Color3B &c) { return G1Rgb{c.r, c.g, c.b}; }
    // Name height before the change, stored by StillNodeShowsTheNextChange for its "taller" case
    // to compare against.
    float m_fNameY = 0;
};

// ---- names

TEST_F(OverheadNames, NameTextsAndSuffixes) {
    // Three states at once fix the order of the suffixes: frozen, then poisoned, then the one for
    // m_Doing.
    KNpc &a = Add(5, 0, "Sói");
    a.m_FrozenState = 1;
    a.m_PoisonState = 1;
    a.m_Doing = NPC_DOING_BACK_SUFFIX;
    Draw(5);
    ASSERT_NE(Name(5), nullptr);
    EXPECT_EQ(Name(5)->string(), "Sói(Băng)(Độc)(Lui)");
    // string() is compared as UTF-8 while rawText() keeps the TCVN3 bytes, so the same text is
    // checked in both encodings.
    constexpr auto kRaw = g_MakeTcvn("Sói(Băng)(Độc)(Lui)");
    EXPECT_EQ(Name(5)->rawText(), kRaw.str());
    EXPECT_EQ(Overhead(5)->name(), "other_5");

    // A hidden name is replaced as a whole; nothing of the real name may remain in the label.
    Add(6, 1, "Kẻ lạ").m_NameHidden = 1;
    Draw(6);
    EXPECT_EQ(Name(6)->string(), "Người thần bí");

    // The same m_HiddenState has three outcomes: another player's node turns invisible, the
    // client's own player stays visible with a suffix, and a kind 0 NPC also stays visible with
    // that suffix.
    Add(7, 1, "Ẩn").m_HiddenState = 1;
    Draw(7);
    EXPECT_FALSE(Overhead(7)->isVisible());
    Npc[kPlayer].m_HiddenState = 1;
    Draw(kPlayer);
    EXPECT_TRUE(Overhead(kPlayer)->isVisible());
    EXPECT_EQ(Name(kPlayer)->string(), "Me(ẩn)");

    Add(8, 0, "Ma").m_HiddenState = 1;
    Draw(8);
    EXPECT_TRUE(Overhead(8)->isVisible());
    EXPECT_EQ(Name(8)->string(), "Ma(ẩn)");

    // Kind 4 still gets a label, but a plain white one left at the node's origin.
    Add(9, 4, "Cây");
    Draw(9);
    ASSERT_NE(Name(9), nullptr);
    EXPECT_EQ(Name(9)->string(), "Cây");
    EXPECT_EQ(Rgb(Name(9)->color()), (G1Rgb{255, 255, 255}));
    EXPECT_EQ(Name(9)->position().x, 0);
    EXPECT_EQ(Name(9)->position().y, 0);

    // A name field without a terminator is read within its 32 bytes.
    KNpc &full = Add(10, 0, "");
    // All 32 bytes are overwritten, the terminator included. The expected text has 31 letters,
    // because the last byte is kept for the terminator.
    std::memset(full.m_Name, 'A', sizeof(full.m_Name));
    Draw(10);
    EXPECT_EQ(Name(10)->rawText(), std::string(31, 'A'));

    // Removal, and bad calls.
    m_World.DrawPrimitives_NpcOther(5, 0, true);
    EXPECT_EQ(Overhead(5), nullptr);
    // The second removal finds no node and must change nothing. Slots 0 and 1024 are refused as
    // well, which the unchanged child count shows.
    m_World.DrawPrimitives_NpcOther(5, 0, true);
    const size_t n = m_World.m_pNpcOverheadLayer->children().size();
    m_World.DrawPrimitives_NpcOther(0, 0, false);
    m_World.DrawPrimitives_NpcOther(1024, 0, false);
    EXPECT_EQ(m_World.m_pNpcOverheadLayer->children().size(), n);
}

// The node an NPC's draws keep refreshing is the layer's child under its key, whoever else
// empties the layer or puts another node there.
TEST_F(OverheadNames, DrawsFollowTheLayersNodeForTheKey) {
    eng::Node *pLayer = m_World.m_pNpcOverheadLayer;
    // Counts the children under slot 5's key. Overhead alone would not reveal a duplicate, as it
    // returns a single node.
    auto keyed = [&] {
        int n = 0;
        for (eng::Node *c : pLayer->children())
            n += c->tag64() == G1NpcOverheadKey(5);
        return n;
    };
    KNpc &a = Add(5, 0, "Sói");
    Draw(5);
    eng::Node *pFirst = Overhead(5);
    ASSERT_NE(pFirst, nullptr);
    std::snprintf(a.m_Name, sizeof(a.m_Name), "%s", g_Utf8ToTcvn("Gấu").c_str());
    Draw(5);
    EXPECT_EQ(Overhead(5), pFirst);
    EXPECT_EQ(Name(5)->string(), "Gấu");
    EXPECT_EQ(keyed(), 1);

    // The layer is emptied without telling the renderer. A pointer remembered from the earlier
    // draws would now be stale, so the next draw has to build a new node.
    pLayer->removeAllChildren();
    Draw(5);
    ASSERT_NE(Name(5), nullptr);
    EXPECT_EQ(Name(5)->string(), "Gấu");
    EXPECT_EQ(keyed(), 1);

    pLayer->removeChild(Overhead(5));
    // A bare node takes over the key. The draw must adopt it and fill in the name label, not add a
    // second node beside it.
    eng::Node *pOther = eng::Node::create();
    pOther->setTag64(G1NpcOverheadKey(5));
    pLayer->addChild(pOther, G1_OVERHEAD_Z);
    a.m_FrozenState = 1;
    Draw(5);
    EXPECT_EQ(Overhead(5), pOther);
    ASSERT_NE(Name(5), nullptr);
    EXPECT_EQ(Name(5)->string(), "Gấu(Băng)");
    EXPECT_EQ(keyed(), 1);

    m_World.DrawPrimitives_NpcOther(5, 0, true);
    EXPECT_EQ(keyed(), 0);
}

// ---- colours

struct ColourCase {
    // Printed through SCOPED_TRACE, so a failure tells which row of the table it belongs to.
    const char *name;
    G1NameColourInput in;
    G1Rgb want;
};

// A player whose colour comes only from the camp of the deciding character; each case then sets
// the fields meant to override that.
G1NameColourInput Player(int camp) {
    G1NameColourInput in;
    in.nKind = NPC_KIND_PLAYER;
    in.nDecidingCurrentCamp = camp;
    return in;
}

TEST(OverheadColour, ColourFunction) {
    std::vector<ColourCase> cases;
    G1NameColourInput m;
    // push_back stores a copy of the input, so raising m.nRank afterwards leaves the rank 2 case
    // as it was.
    m.nKind = 0;
    m.nRank = 2;
    cases.push_back({"monster rank 2", m, {255, 217, 78}});
    m.nRank = 5;
    cases.push_back({"monster rank 5", m, {0, 0, 0}});
    G1NameColourInput f = Player(1);
    // Camp 1 alone would give 255,168,94, as the next case shows. Getting the camp 3 colour proves
    // that the faction's camp is looked at first.
    f.nFaction = 4;
    f.nFactionCamp = 3;
    cases.push_back({"faction camp 3 over the captain's camp 1", f, {85, 255, 145}});
    cases.push_back({"deciding camp 1", Player(1), {255, 168, 94}});
    cases.push_back({"deciding camp 2", Player(2), {255, 146, 255}});
    G1NameColourInput e = Player(8);
    e.nRelationToPlayer = G1_NPC_RELATION_ENEMY;
    cases.push_back({"camp 8, an enemy", e, {255, 0, 0}});
    // No enemy relation is set here: groups 3 and 4 differ, and that alone turns camp 8 red.
    G1NameColourInput b = Player(8);
    b.nDecidingBattleGroup = 3;
    b.nPlayerBattleGroup = 4;
    cases.push_back({"camp 8, other battle group", b, {255, 0, 0}});
    // Copied from the enemy case, so the enemy relation is still set and bDecidingIsPlayer has to
    // win over it.
    G1NameColourInput own = e;
    own.bDecidingIsPlayer = true;
    cases.push_back({"the player's own, camp 8", own, {85, 255, 145}});
    G1NameColourInput w = Player(4);
    w.nDecidingPkMode = NPC_PK_MODE_GUILD_WAR;
    cases.push_back({"camp 4, guild war", w, {130, 0, 190}});
    // Same input as the purple case plus a guild camp, which replaces purple with the colour of
    // camp 2.
    G1NameColourInput g = w;
    g.nGuildCamp = 2;
    cases.push_back({"guild war, guild camp 2", g, {255, 146, 255}});
    // On a battle map the group picks the colour: 20000 gives that of camp 1, 10001 that of camp
    // 3, and 10002 red.
    for (int bg : {20000, 10001, 10002}) {
        G1NameColourInput bm = Player(4);
        bm.nMapId = BATTLE_MAP_1;
        bm.nCurrentCamp = 4;
        bm.nBattleGroup = bg;
        cases.push_back({"battle map", bm,
                         bg == 20000   ? G1Rgb{255, 168, 94}
                         : bg == 10001 ? G1Rgb{85, 255, 145}
                                       : G1Rgb{255, 0, 0}});
    }
    // Sets guild war and guild camp 2 together with the map. Either of the first two would give
    // another colour, so 255,168,94 can only come from the battle group.
    G1NameColourInput bw = Player(4);
    bw.nMapId = BATTLE_MAP_2;
    bw.nDecidingPkMode = NPC_PK_MODE_GUILD_WAR;
    bw.nGuildCamp = 2;
    bw.nBattleGroup = 20000;
    cases.push_back({"battle map over guild war and guild camp", bw, {255, 168, 94}});
    G1NameColourInput d;
    d.nKind = 3;
    cases.push_back({"dialog NPC", d, {255, 255, 255}});
    for (const ColourCase &c : cases) {
        SCOPED_TRACE(c.name);
        const G1Rgb got = G1NameColour(c.in);
        EXPECT_EQ(got, c.want) << int(got.r) << "," << int(got.g) << "," << int(got.b);
    }
}

TEST_F(OverheadNames, TeamAndGuildDecideTheColour) {
    // A factionless team member takes the captain's current camp when the captain is in view.
    KNpc &cap = Add(20, 1, "Cap");
    cap.m_TeamServerID = 7;
    cap.m_CurrentCamp = 1;
    // Camp 4 on its own would show red, so the camp 1 colour expected below can only have come
    // from the captain.
    KNpc &mem = Add(21, 1, "Mem");
    mem.m_TeamServerID = 7;
    mem.m_CurrentCamp = 4;
    g_Team[0].CreateTeam(static_cast<int>(cap.m_dwID), "Cap", 7);
    Draw(21);
    EXPECT_EQ(Rgb(Name(21)->color()), (G1Rgb{255, 168, 94}));

    // Captain not in view: the member of highest priority decides (menu state 1 beats figure 3).
    g_Team[0].Release();
    // Moving the captain to team 8 leaves slots 21, 22 and 23 in team 7, with no captain among
    // them.
    cap.m_TeamServerID = 8;
    KNpc &open = Add(22, 1, "Open");
    open.m_TeamServerID = 7;
    open.SetMenuState(NPC_MENU_STATE_OPEN_TEAM);
    open.m_CurrentCamp = 2;
    // The runner-up at 54 against 100. Its camp 1 differs from camp 2 of slot 22, so the colour
    // reveals which member was chosen.
    KNpc &boss = Add(23, 1, "Boss");
    boss.m_TeamServerID = 7;
    boss.m_TongId = 99;
    boss.m_TongFigure = 3;
    boss.m_Camp = 1;
    boss.m_CurrentCamp = 1;
    EXPECT_EQ(OverheadTeamPriority(22), 100);
    EXPECT_EQ(OverheadTeamPriority(23), 54);
    // Drawn inside a frame first and then outside one; the two ways of finding the deciding member
    // must agree.
    m_World.frame({}, [&] { Draw(21); });
    EXPECT_EQ(Rgb(Name(21)->color()), (G1Rgb{255, 146, 255}));
    Draw(21); // outside the draw, the one team is scanned
    EXPECT_EQ(Rgb(Name(21)->color()), (G1Rgb{255, 146, 255}));

    // Guild war purple gives way to the guild's camp from its best member.
    KNpc &war = Add(24, 1, "War");
    // No faction, since a faction's camp could otherwise decide the colour before the guild is
    // considered.
    war.m_Faction = -1;
    war.m_PKState = NPC_PK_MODE_GUILD_WAR;
    war.m_TongId = 55;
    war.m_Camp = 0;
    // Shares guild 55 with slot 24. Its camp 2 turns that player's name from 130,0,190 into
    // 255,146,255.
    KNpc &elder = Add(25, 1, "Elder");
    elder.m_TongId = 55;
    elder.m_TongFigure = 3;
    elder.m_Camp = 2;
    m_World.frame({}, [&] { Draw(24); });
    EXPECT_EQ(Rgb(Name(24)->color()), (G1Rgb{255, 146, 255}));

    // A dialog NPC keeps its label's colour.
    Add(26, 3, "Shop");
    Draw(26);
    EXPECT_EQ(Rgb(Name(26)->color()), (G1Rgb{255, 255, 255}));
}

// A node whose NPC stood still for frames is refreshed as soon as anything it shows changes.
TEST_F(OverheadNames, StillNodeShowsTheNextChange) {
    // Already carries team id 7, but g_Team[0] stays empty until the team case creates it, so the
    // other cases run without a team.
    KNpc &cap = Add(30, 1, "Cap");
    cap.m_TeamServerID = 7;
    cap.m_CurrentCamp = 1;
    // change edits the NPC after its node has settled; check then looks at the same node after
    // exactly one more draw.
    struct Case {
        const char *what;
        std::function<void(KNpc &)> change;
        std::function<void(eng::Node *, KNpc &)> check;
    } cases[] = {
        {"rename", [](KNpc &n) { std::snprintf(n.m_Name, sizeof(n.m_Name), "Other"); },
         [this](eng::Node *, KNpc &n) { EXPECT_EQ(Name(n.m_Index)->string(), "Other"); }},
        {"joins the captain's team",
         [](KNpc &n) {
             n.m_TeamServerID = 7;
             g_Team[0].CreateTeam(static_cast<int>(Npc[30].m_dwID), "Cap", 7);
         },
         [this](eng::Node *, KNpc &n) {
             EXPECT_EQ(Rgb(Name(n.m_Index)->color()), (G1Rgb{255, 168, 94}));
         }},
        {"the camp", [](KNpc &n) { n.m_CurrentCamp = 2; },
         [this](eng::Node *, KNpc &n) {
             EXPECT_EQ(Rgb(Name(n.m_Index)->color()), (G1Rgb{255, 146, 255}));
         }},
        {"a guild line",
         [](KNpc &n) {
             n.m_TongId = 3;
             std::snprintf(n.m_TongName, sizeof(n.m_TongName), "Bang");
         },
         [](eng::Node *o, KNpc &) {
             auto *l = dynamic_cast<eng::Label *>(o->childByTag(OVERHEAD_TAG_GUILD));
             ASSERT_NE(l, nullptr);
             EXPECT_EQ(l->string(), "Bang");
         }},
        {"a title", [](KNpc &n) { n.m_TitleId4 = kTitleText; },
         [](eng::Node *o, KNpc &) { EXPECT_NE(o->childByTag(OVERHEAD_TAG_TITLE_4), nullptr); }},
        {"titles hidden", [](KNpc &) { SetCoreOption(CORE_OPTION_HIDE_TITLES, 1); },
         [](eng::Node *o, KNpc &) { EXPECT_EQ(o->childByTag(OVERHEAD_TAG_TITLE_2), nullptr); }},
        {"taller", [](KNpc &n) { n.m_Height += 20; },
         [this](eng::Node *, KNpc &n) { EXPECT_NE(Name(n.m_Index)->position().y, m_fNameY); }},
    };
    int n = 40;
    for (const Case &c : cases) {
        SCOPED_TRACE(c.what);
        // A fresh slot for each case, starting at 41, so no node brings over state from the case
        // before.
        KNpc &p = Add(++n, 1, "Hero");
        p.m_CurrentCamp = 4;
        p.m_TitleId2 = kTitleText;
        // Repeated draws without a change let the node settle. A refresh that skips unchanged
        // nodes must still notice the edit that follows.
        for (int i = 0; i < 4; ++i)
            Draw(n);
        eng::Node *o = Overhead(n);
        ASSERT_NE(o, nullptr);
        // Camp 4 starts red, which differs from the colours the team and camp cases expect, so
        // those cannot pass without a refresh.
        ASSERT_EQ(Rgb(Name(n)->color()), (G1Rgb{255, 0, 0}));
        m_fNameY = Name(n)->position().y;
        c.change(p);
        Draw(n);
        c.check(o, p);
        // The option and the team are global, so they are undone inside the loop or the next case
        // would begin with them set.
        SetCoreOption(CORE_OPTION_HIDE_TITLES, 0);
        g_Team[0].Release();
    }
}

TEST(OverheadPriority, Table) {
    testsupport::NpcWorld world;
    // The rows rank the rules: the menu state gives 100, a guild member with figure 2 and a camp
    // 53, current camp 2 gives 20, own camp 3 gives 10, and a guild member with no figure or camp
    // 1.
    struct Row {
        int menu, tong, figure, camp, current, want;
    } rows[] = {
        {NPC_MENU_STATE_PRIORITY, 0, 0, 0, 0, 100},
        {0, 5, 2, 1, 0, 53},
        {0, 5, 0, 0, 0, 1},
        {0, 0, 0, 0, 2, 20},
        {0, 0, 0, 3, 0, 10},
    };
    for (const Row &r : rows) {
        // Slot 30 is used again for each row, so all five inputs are written even when they are
        // zero.
        KNpc &n = world.AddNpc(30, 1, -1, testsupport::NpcWorld::CENTRE_X * 512 + 100,
                               testsupport::NpcWorld::CENTRE_Y * 1024 + 200);
        n.SetMenuState(r.menu);
        n.m_TongId = r.tong;
        n.m_TongFigure = r.figure;
        n.m_Camp = r.camp;
        n.m_CurrentCamp = r.current;
        EXPECT_EQ(OverheadTeamPriority(30), r.want);
    }
}

// ---- titles

TEST_F(OverheadNames, Titles) {
    KNpc &p = Add(40, 1, "Hero");
    // Titles 465, 466 and the lower part of 489 hang on the body node, which Add does not create.
    // The point is the one Add chose for slot 40: 10 * 40 = 400.
    Body(40, kX + 400, kY, 1);
    p.m_TongId = 3;
    std::snprintf(p.m_TongName, sizeof(p.m_TongName), "Bang");
    p.m_TitleId = kTitleImage;
    p.m_TitleId2 = kTitleText;
    p.m_TitleId3 = kTitleSmall;
    p.m_TitleId4 = kTitleText;
    Draw(40);
    eng::Node *o = Overhead(40);
    ASSERT_NE(o, nullptr);
    ASSERT_NE(o->childByTag(OVERHEAD_TAG_TITLE_1), nullptr);
    EXPECT_EQ(o->childByTag(OVERHEAD_TAG_TITLE_1)->name(), kBodySpr);
    // The first title moves from the overhead node to the body node, so its old child has to go or
    // the title would show twice.
    p.m_TitleId = PLAYER_TITLE_BODY_FIRST;
    Draw(40);
    ASSERT_NE(Node(40), nullptr);
    EXPECT_NE(Node(40)->childByTag(BODY_TAG_TITLE_465), nullptr);
    EXPECT_EQ(o->childByTag(OVERHEAD_TAG_TITLE_1), nullptr);
    eng::Label *second = dynamic_cast<eng::Label *>(o->childByTag(OVERHEAD_TAG_TITLE_2));
    ASSERT_NE(second, nullptr);
    EXPECT_EQ(Rgb(second->color()), (G1Rgb{255, 0, 200}));
    eng::Node *third = o->childByTag(OVERHEAD_TAG_TITLE_3);
    ASSERT_NE(third, nullptr);
    // The third title stands left of the name: its right edge ends 6 units before the name's left
    // edge.
    const eng::Rect nameBox = Name(40)->boundingBox();
    const eng::Rect box3 = third->boundingBox();
    EXPECT_FLOAT_EQ(box3.origin.x + box3.size.width, nameBox.origin.x - 6);
    EXPECT_NE(o->childByTag(OVERHEAD_TAG_TITLE_4), nullptr);
    EXPECT_NE(o->childByTag(OVERHEAD_TAG_GUILD), nullptr);

    // Title 489 with a 150-row image splits into the body part and the upper part.
    p.m_TitleId = PLAYER_TITLE_SPLIT;
    // Both titles change in one draw. 465 leaves the body node because no field names it any more,
    // and the second title's overhead child goes because 466 belongs on the body.
    p.m_TitleId2 = PLAYER_TITLE_BODY_SECOND;
    Draw(40);
    EXPECT_EQ(Node(40)->childByTag(BODY_TAG_TITLE_465), nullptr);
    EXPECT_NE(Node(40)->childByTag(BODY_TAG_TITLE_489_LOWER), nullptr);
    EXPECT_NE(Node(40)->childByTag(BODY_TAG_TITLE_466), nullptr);
    EXPECT_EQ(o->childByTag(OVERHEAD_TAG_TITLE_2), nullptr);
    eng::Node *upper = o->childByTag(OVERHEAD_TAG_TITLE_489_UPPER);
    ASSERT_NE(upper, nullptr);
    EXPECT_EQ(upper->name(), kSplitSpr);
    // The still pictures show rows 104.. below and 0..104 above.
    auto shownRows = [](eng::Node *n) {
        eng::Sprite *s = n && !n->children().empty() ? dynamic_cast<eng::Sprite *>(n->children()[0]) : nullptr;
        return s ? s->textureRect().size.height : -1.0f;
    };
    // The two parts must add up to the whole picture: 150 - 104 = 46 rows below and 104 above,
    // with no row lost or drawn twice.
    EXPECT_EQ(shownRows(Node(40)->childByTag(BODY_TAG_TITLE_489_LOWER)), 150 - G1_TITLE_SPLIT_ROW);
    EXPECT_EQ(shownRows(upper), G1_TITLE_SPLIT_ROW);

    // Core option 10 hides every title.
    SetCoreOption(CORE_OPTION_HIDE_TITLES, 1);
    Draw(40);
    for (int tag : std::vector<int>{OVERHEAD_TAG_TITLE_1, OVERHEAD_TAG_TITLE_3, OVERHEAD_TAG_TITLE_2,
                                    OVERHEAD_TAG_TITLE_4, OVERHEAD_TAG_TITLE_489_UPPER})
        EXPECT_EQ(o->childByTag(tag), nullptr) << tag;
    for (int tag : std::vector<int>{BODY_TAG_TITLE_465, BODY_TAG_TITLE_466, BODY_TAG_TITLE_489_LOWER})
        EXPECT_EQ(Node(40)->childByTag(tag), nullptr) << tag;
}

TEST_F(OverheadNames, UpdateTitleNodeReusesAndRemoves) {
    eng::Node *parent = eng::Node::create();
    eng::Node *a = UpdateTitleNode(&m_World, parent, 5, kTitleImage, 0);
    ASSERT_NE(a, nullptr);
    EXPECT_EQ(a->name(), kBodySpr);
    // The same title under the same tag returns the existing node. A change from image to text
    // needs another node type, so the child is replaced under that tag.
    EXPECT_EQ(UpdateTitleNode(&m_World, parent, 5, kTitleImage, 0), a);
    eng::Label *t = dynamic_cast<eng::Label *>(UpdateTitleNode(&m_World, parent, 5, kTitleText, 0));
    ASSERT_NE(t, nullptr);
    EXPECT_EQ(t->string(), "Title 2");
    // Title 0 removes the child and gives null. Id 100000, far past the table's 489 rows, and a
    // null parent also give null.
    EXPECT_EQ(UpdateTitleNode(&m_World, parent, 5, 0, 0), nullptr);
    EXPECT_EQ(parent->childByTag(5), nullptr);
    EXPECT_EQ(UpdateTitleNode(&m_World, parent, 5, 100000, 0), nullptr);
    EXPECT_EQ(UpdateTitleNode(&m_World, nullptr, 5, kTitleText, 0), nullptr);
    EXPECT_EQ(StackAboveY(nullptr, 12.5f), 12.5f);
    // Has no expectation of its own; passing means that a null label is tolerated.
    SetLabelTextIfChanged(nullptr, "x");
}

// ---- the name cache

TEST_F(OverheadNames, NameCacheSharesTextures) {
    // The counters are shared by the whole process, so the exact counts below need a reset first.
    G1ResetNameText();
    Add(50, 0, "Sói");
    Draw(50);
    Draw(50);
    // Each draw makes one request, but the second finds the text unchanged, hence two requests and
    // one change.
    EXPECT_EQ(G1NameTextStatsShared().requests, 2u);
    EXPECT_EQ(G1NameTextStatsShared().changed, 1u);

    // Taken before the second NPC exists, so an unchanged count shows that no texture was made for
    // the equal name.
    const size_t live = eng::Texture::liveTextures().size();
    Add(51, 0, "Sói");
    Draw(51);
    EXPECT_EQ(Name(51)->texture(), Name(50)->texture());
    EXPECT_EQ(eng::Texture::liveTextures().size(), live);
    EXPECT_EQ(G1NameTextStatsShared().reused, 1u);

    // A new text on a shared texture renders into a new one; the other label keeps the old.
    eng::Texture *shared = Name(50)->texture();
    // A copy of the pixels, to show that slot 51's new text was not rendered over the texture slot
    // 50 still displays. The check for emptiness keeps the later comparison from passing on
    // nothing.
    const std::vector<unsigned char> before = shared->keptPixels();
    ASSERT_FALSE(before.empty());
    std::snprintf(Npc[51].m_Name, sizeof(Npc[51].m_Name), "%s", g_Utf8ToTcvn("Gấu đen lớn").c_str());
    Draw(51);
    EXPECT_NE(Name(51)->texture(), shared);
    EXPECT_EQ(Name(50)->texture(), shared);
    EXPECT_EQ(shared->keptPixels(), before);

    // A label that changed size or stroke makes a new key.
    const std::string key = G1NameTextKey(Name(50), "a", 1);
    Name(50)->setFontSize(15);
    EXPECT_NE(G1NameTextKey(Name(50), "a", 1), key);
    Name(50)->setFontSize(14);
    EXPECT_EQ(G1NameTextKey(Name(50), "a", 1), key);
    Name(50)->enableStroke(eng::Color3B(0, 0, 0), 1);
    EXPECT_NE(G1NameTextKey(Name(50), "a", 1), key);
}

TEST_F(OverheadNames, NameCacheEvictsLeastRecentAndReleasesReplaced) {
    G1ResetNameText();
    G1TextTextureCache &c = G1TextTextureCache::Shared();
    eng::Texture *t = testsupport::SolidTexture(1, 2, 3, 255);
    // The test holds its own reference, so evictions and Clear cannot destroy the texture while it
    // is still in use; the release at the end matches it.
    t->retain();
    const eng::Rect r(0, 0, 8, 8);
    // At most 2048 entries, within 16 MiB.
    for (size_t i = 0; i < 2048; ++i)
        c.Put("n" + std::to_string(i), t, r, 1);
    EXPECT_EQ(c.Count(), 2048u);
    // A lookup also refreshes an entry. Reading n1 and then n0 leaves n2 as the oldest, so the
    // next Put drops n2.
    EXPECT_NE(c.Lookup("n1"), nullptr);
    ASSERT_NE(c.Lookup("n0"), nullptr); // n0 moves to the recent end, n2 is now the oldest
    c.Put("n2048", t, r, 1);
    EXPECT_EQ(c.Count(), 2048u);
    EXPECT_EQ(c.Lookup("n2"), nullptr);
    EXPECT_NE(c.Lookup("n1"), nullptr);
    EXPECT_NE(c.Lookup("n0"), nullptr);
    EXPECT_EQ(c.Recency().back(), "n0");
    // An existing key: the old reference released once, the new one taken.
    const unsigned refs = t->refCount();
    c.Put("n0", t, r, 1);
    EXPECT_EQ(t->refCount(), refs);
    // Refused: null, cost 0, above the budget.
    c.Put("x", nullptr, r, 1);
    c.Put("x", t, r, 0);
    // One byte over the 16777216 budget. It must be refused outright, not accepted after emptying
    // the cache for it.
    c.Put("x", t, r, 16777217);
    EXPECT_EQ(c.Lookup("x"), nullptr);
    // A cost of the whole budget is kept, alone.
    c.Put("whole", t, r, 16777216);
    EXPECT_NE(c.Lookup("whole"), nullptr);
    EXPECT_EQ(c.Count(), 1u);
    // The budget evicts by bytes: two halves fill it exactly, a byte more evicts the older.
    c.Clear();
    c.Put("big1", t, r, 8388608);
    c.Put("big2", t, r, 8388608);
    // This lookup decides what follows: it makes big2 the older half, so the extra byte evicts
    // big2 and leaves 8388608 + 1 bytes.
    EXPECT_NE(c.Lookup("big1"), nullptr);
    EXPECT_EQ(c.TotalBytes(), 16777216u);
    c.Put("big3", t, r, 1);
    EXPECT_EQ(c.Lookup("big2"), nullptr);
    EXPECT_NE(c.Lookup("big1"), nullptr);
    EXPECT_EQ(c.TotalBytes(), 8388609u);
    G1ResetNameText();
    t->release();
}

TEST_F(OverheadNames, NameTextReportAfter128RequestsAnd5000Ms) {
    G1ResetNameText();
    LogCapture log;
    Add(52, 0, "Sói");
    Draw(52); // the window starts
    m_World.clock().advanceMs(5000);
    // 127 draws after the first make 128 requests, and the clock has already moved on 5000 ms.
    // Only the last draw meets both conditions, so the report appears once and the counters start
    // again from zero.
    for (int i = 1; i < 128; ++i)
        Draw(52);
    EXPECT_EQ(log.count("G1NameText: requests=128 changed=1 reused=0"), 1u);
    EXPECT_EQ(G1NameTextStatsShared().requests, 0u);
}

// ---- draw calls of a crowd's names

TEST_F(OverheadNames, CrowdNamesDrawCalls) {
    // Each monster also draws its life bar (two quads over the white texture): with few texts the
    // quads a draw holds end a call; with more texts than units, the units, the white texture
    // taking one of them.
    const int quads = static_cast<int>(G1NpcSpriteBatch::kMaxQuads);
    struct Case {
        int texts;
        bool byUnits;
    } cases[] = {{4, false}, {20, true}};
    for (const Case &k : cases) {
        SCOPED_TRACE(k.texts);
        // Clears the nodes of the previous case, whose names came from a different set of texts.
        m_World.m_pNpcOverheadLayer->removeAllChildren();
        for (int i = 0; i < 100; ++i) {
            char name[16];
            // Names repeat in a cycle, so neighbours differ: 4 texts give Q0 to Q3 over and over,
            // 20 texts give Q0 to Q19.
            std::snprintf(name, sizeof(name), "Q%d", i % k.texts);
            Add(200 + i, 0, name);
        }
        auto paint = [&] {
            for (int i = 0; i < 100; ++i)
                Draw(200 + i);
        };
        // An unmeasured first frame creates the nodes and name textures; the frame that is counted
        // repeats the same draws with them in place.
        m_World.frame({}, paint);
        const int units = static_cast<int>(G1NpcSpriteBatch::Shared()->TextureUnits());
        // Both forms round up. By units, each call has units - 1 left for names: with 16 units,
        // (100 + 14) / 15 = 7 calls. By quads, each of the 100 monsters adds one name quad and two
        // bar quads, 300 in all.
        const int draws = k.byUnits ? (100 + units - 2) / (units - 1) : (300 + quads - 1) / quads;
        EXPECT_EQ(static_cast<int>(m_World.frame({}, paint)), draws);
    }
}

} // namespace
