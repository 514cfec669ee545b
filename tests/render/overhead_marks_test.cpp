// Life bars, icons, badges, the stall sign, chat bubbles, emotes and damage numbers over heads.
#include <gtest/gtest.h>

#include <cmath>
#include <cstdio>
#include <cstring>
#include <functional>
#include <map>
#include <string>

#include "base/code_page.h"
#include "core/npc/fly_char.h"
#include "core/player/player.h"
#include "core/world/core_option.h"
#include "core/world/core_time.h"
#include "platform/engine/label.h"
#include "platform/engine/layer.h"
#include "platform/engine/rich_text.h"
#include "platform/engine/scale9_sprite.h"
#include "platform/engine/sprite.h"
#include "render/chat_rich_text.h"
#include "render/damage_text.h"
#include "render/overhead.h"
#include "render/overhead_marks.h"
#include "support/picture_writers.h"
#include "world_fixture.h"

namespace {

// Values of the layout that a case changes; the rest come from the fixture's file.
class OverrideLayout final : public iLayoutReader {
public:
    // Installs itself as the layout reader for its lifetime and keeps the reader it replaced.
    // m_Values is declared before m_pPrev and so is filled first, which means the map is ready
    // once lookups can arrive. The keys have the form "section/key", such as
    // "Npc_NormalLife/Size".
    explicit OverrideLayout(std::map<std::string, std::string> values)
        : m_Values(std::move(values)), m_pPrev(g_SetLayoutReader(this)) {}
    // Puts back the replaced reader. Overrides nest as long as they end in the reverse order of
    // their creation, which scopes give by themselves.
    ~OverrideLayout() { g_SetLayoutReader(m_pPrev); }
    // The file name takes no part in the match, so an entry applies to its section and key in
    // whatever layout file is asked for. A key not in the map goes to the previous reader, which
    // may itself be another override.
    double Float(const char *f, const char *s, const char *k) override {
        auto it = m_Values.find(std::string(s) + "/" + k);
        return it != m_Values.end() ? std::strtod(it->second.c_str(), nullptr) : m_pPrev->Float(f, s, k);
    }
    eng::Vec2 Point(const char *f, const char *s, const char *k) override {
        auto it = m_Values.find(std::string(s) + "/" + k);
        if (it == m_Values.end())
            return m_pPrev->Point(f, s, k);
        float x = 0, y = 0;
        // Expects "x,y" as in "7,0". A part that does not parse keeps the 0 set above.
        std::sscanf(it->second.c_str(), "%f,%f", &x, &y);
        return eng::Vec2(x, y);
    }

private:
    std::map<std::string, std::string> m_Values;
    iLayoutReader *m_pPrev;
};

// Stands in for the chat text builder while it lives, so that a case can count how often a
// bubble's text is built and see the string handed over. The destructor restores the previous
// builder.
class CountingChat final : public iChatRichTextBuilder {
public:
    CountingChat() : m_pPrev(g_SetChatRichTextBuilder(this)) {}
    ~CountingChat() { g_SetChatRichTextBuilder(m_pPrev); }
    void Append(eng::RichText *r, const std::string &text, const eng::Color3B &c, const std::string &font,
                float size) override {
        ++calls;
        last = text;
        // Still adds a real element, because the bubble cases measure the height and the row count
        // of the laid-out text.
        r->pushBackElement(eng::RichElementText::create(0, c, 255, text, font, size));
    }
    int calls = 0;
    std::string last;

private:
    iChatRichTextBuilder *m_pPrev;
};

// The frame length that FrameSeconds reports to the flying texts. It is a file-level variable
// because the source is installed as a plain function, which can carry no state of its own.
float s_fFrameSeconds = 0;
float FrameSeconds() {
    return s_fFrameSeconds;
}

// These paths start with a backslash, as the drawing code names its pictures. AddFiles passes them
// with + 1 to drop that backslash for the pak, while the name() checks compare the whole string.
constexpr const char *kSeries2 = "\\spr\\ui3\\npc\\series2.spr";
constexpr const char *kRide = "\\spr\\ui3\\npc\\actionicon_ridehorse.spr";
constexpr const char *kSit = "\\spr\\ui3\\npc\\actionicon_sit.spr";
constexpr const char *kFortune3 = "\\spr\\ui3\\fortunerank\\rank_03.spr";
constexpr const char *kRebirth1 = "\\spr\\ui3\\npc\\fill_flash_1.spr";
constexpr const char *kEmote4 = "\\spr\\ui3\\emote\\04.spr";

// The fixture for the cases below: it adds pictures to the world, stands the own player in it and
// gives short access to the nodes drawn for an NPC. Cases change global state (Player, Npc,
// l_Time, core options), so whatever a new case touches must also be put back in TearDown.
class OverheadMarks : public rendertest::WorldFixture {
protected:
    // Each picture has its own width (6, 8, 10, 14, 9 and 16), so a case can tell from contentSize
    // which one a node shows.
    void AddFiles() override {
        using testsupport::SolidFrameSprite;
        // Lower-case names, as the pak stores them.
        m_Pak.AddWhole(kSeries2 + 1, SolidFrameSprite(6, 6, 0, 0, {{{10, 20, 230}, 6, 6, 0, 0}}));
        m_Pak.AddWhole(kRide + 1, SolidFrameSprite(8, 8, 0, 0, {{{200, 100, 0}, 8, 8, 0, 0}}));
        m_Pak.AddWhole(kSit + 1, SolidFrameSprite(10, 10, 0, 0, {{{0, 100, 200}, 10, 10, 0, 0}}));
        m_Pak.AddWhole(kFortune3 + 1, SolidFrameSprite(14, 12, 0, 0, {{{90, 90, 0}, 14, 12, 0, 0}}));
        m_Pak.AddWhole(kRebirth1 + 1, SolidFrameSprite(9, 9, 0, 0, {{{0, 90, 90}, 9, 9, 0, 0}}));
        m_Pak.AddWhole(kEmote4 + 1, SolidFrameSprite(16, 16, 0, 0, {{{200, 0, 200}, 16, 16, 0, 0}}));
    }
    void SetUp() override {
        // The base set-up comes first, since the rest writes into the pak's directory and adds the
        // player to the NPC world.
        rendertest::WorldFixture::SetUp();
        // The second value is the side of a square picture in pixels. The sides differ, so these
        // pictures too can be told apart by size.
        for (const auto &f : {std::make_pair("ui/chatbg.png", 30), std::make_pair("ui/topserver1.png", 11),
                              std::make_pair("ui/topserver2.png", 12), std::make_pair("ui/topserver3.png", 13),
                              std::make_pair("ui/shoptag.png", 24)}) {
            testsupport::Picture pic;
            pic.width = pic.height = f.second;
            // Four bytes a pixel, all 200, so the alpha is 200 as well and the picture is slightly
            // see-through.
            pic.rgba.assign(static_cast<size_t>(4 * f.second * f.second), 200);
            ASSERT_TRUE(testsupport::WriteFile(m_Pak.dir().file(f.first), testsupport::EncodePng(pic)));
        }
        m_Npcs.AddPlayer(kX, kY);
        std::snprintf(Npc[kPlayer].m_Name, sizeof(Npc[kPlayer].m_Name), "Me");
        g_SetFlyCharFrameSource(FrameSeconds);
        // With a frame of zero length the flying texts do not rise until a case sets its own
        // value.
        s_fFrameSeconds = 0;
    }
    // Returns the globals to neutral values so that the next case does not inherit a feud, a PK
    // mode, a clock or a hidden title. The layers are emptied before the base fixture is torn
    // down, while the world that owns them is still usable.
    void TearDown() override {
        g_SetFlyCharFrameSource(nullptr);
        SetCoreOption(CORE_OPTION_HIDE_TITLES, 0);
        KPlayerPK &pk = Player[CLIENT_PLAYER_INDEX].m_cPK;
        pk.m_nEnmityState = pk.m_nExerciseState = 0;
        pk.m_dwEnmityID = pk.m_dwExerciseID = 0;
        pk.m_nNormalPKState = 0;
        Player[CLIENT_PLAYER_INDEX].m_nIndex = 0;
        l_Time = 0;
        m_World.m_pNpcOverheadLayer->removeAllChildren();
        m_World.m_pDamageLayer->removeAllChildren();
        rendertest::WorldFixture::TearDown();
    }

    static constexpr int kPlayer = testsupport::NpcWorld::PLAYER_NPC;
    // The player stands at this point, and Add places NPC n 10 * n to the right of it, so NPC 11
    // is at kX + 110.
    static constexpr int kX = testsupport::NpcWorld::CENTRE_X * 512 + 100;
    static constexpr int kY = testsupport::NpcWorld::CENTRE_Y * 1024 + 200;

    // Creates NPC n with a name and a life out of 100. The returned reference is the NPC itself,
    // so a case can go on changing fields before or between draws.
    KNpc &Add(int n, int kind, int life = 100) {
        KNpc &npc = m_Npcs.AddNpc(n, kind, 0, kX + 10 * n, kY);
        std::snprintf(npc.m_Name, sizeof(npc.m_Name), "N%d", n);
        SetLife(npc, life);
        return npc;
    }
    // The maximum is fixed at 100, so the life given is also the percentage: 24 means 24%. Values
    // below 0 or above 100 are stored as they are, which lets a case check how the bar limits
    // them.
    static void SetLife(KNpc &npc, int life) {
        npc.m_ServerLifeMax = -1;
        npc.m_CurrentLifeMax = 100;
        npc.m_CurrentLife = life;
    }
    // Null until the NPC has been drawn with something to show.
    eng::Node *Overhead(int n) { return m_World.m_pNpcOverheadLayer->childByTag64(G1NpcOverheadKey(n)); }
    // Gives null both when the NPC has no overhead node and when the node lacks that child, so
    // checks for null work before the first draw too.
    eng::Node *Child(int n, int tag) {
        eng::Node *o = Overhead(n);
        return o ? o->childByTag(tag) : nullptr;
    }
    // The cast also gives null if the child under the tag is not a colour layer, so the ASSERT_NE
    // checks on it cover the node's type as well.
    eng::ColorLayer *Fill(int n) { return dynamic_cast<eng::ColorLayer *>(Child(n, OVERHEAD_TAG_LIFE_FILL)); }
    // Runs one frame's overhead drawing for the NPC, using the kind it has at that moment. Nodes
    // are kept between calls, which is why many cases draw, change a field and draw again.
    void Draw(int n) { m_World.DrawPrimitives_NpcOther(n, Npc[n].m_Kind, false); }
    // The parent of the NPC's damage labels. It is separate from the overhead node and lives in
    // another layer.
    eng::Node *Damage(int n) { return m_World.m_pDamageLayer->childByTag64(G1NpcDamageKey(n)); }
    static eng::Color3B C(int r, int g, int b) {
        return eng::Color3B(static_cast<uint8_t>(r), static_cast<uint8_t>(g), static_cast<uint8_t>(b));
    }
};

// ---- life bars

TEST_F(OverheadMarks, MonsterBarsByLife) {
    // The colour changes at 50 and at 25: 50 is green, 49 and 25 are yellow, 24 is red. The width
    // is the full width times the life, limited to 0..100%: 24% of 40 is 9.6, 150 gives 40 and -5
    // gives 0. Rank 2 takes a full width of 60, so 40% is 24, and adds a percentage label.
    struct Case {
        int life, rank;
        eng::Color3B colour;
        float width, full;
        const char *label;
    } cases[] = {
        {50, 0, C(0, 255, 0), 20, 40, nullptr},      {25, 0, C(255, 255, 0), 10, 40, nullptr},
        {24, 0, C(255, 0, 0), 9.6f, 40, nullptr},    {150, 0, C(0, 255, 0), 40, 40, nullptr},
        {-5, 0, C(255, 0, 0), 0, 40, nullptr},       {40, 2, C(255, 255, 0), 24, 60, "40%"},
        {49, 0, C(255, 255, 0), 19.6f, 40, nullptr}, {100, 0, C(0, 255, 0), 40, 40, nullptr},
        {0, 0, C(255, 0, 0), 0, 40, nullptr},        {101, 2, C(0, 255, 0), 60, 60, "100%"},
    };
    // Incremented before use, so the rows become NPCs 11 to 20. The checks after the loop rely on
    // this: 11 is the row with life 50 and 12 the row with life 25.
    int n = 10;
    for (const Case &c : cases) {
        SCOPED_TRACE(c.life);
        KNpc &npc = Add(++n, 0, c.life);
        npc.m_RankId = static_cast<uint8_t>(c.rank);
        Draw(n);
        ASSERT_NE(Fill(n), nullptr);
        EXPECT_EQ(Fill(n)->color(), c.colour);
        EXPECT_FLOAT_EQ(Fill(n)->contentSize().width, c.width);
        EXPECT_EQ(Child(n, OVERHEAD_TAG_LIFE_BACK)->contentSize().width, c.full);
        // The percentage of a ranked monster sits under the same tag as a player's top-ten badge.
        auto *label = dynamic_cast<eng::Label *>(Child(n, OVERHEAD_TAG_TOP_TEN));
        if (c.label) {
            ASSERT_NE(label, nullptr);
            EXPECT_EQ(label->string(), c.label);
            EXPECT_EQ(label->color(), C(255, 0, 0));
        } else {
            EXPECT_EQ(label, nullptr);
        }
    }
    // The background is sized once; the fill follows the life.
    SetLife(Npc[11], 75);
    // With rank 2 the full width is 60, so a life of 75 gives a fill of 45. The background keeps
    // the 40 it got at rank 0, and the fill is then longer than it.
    Npc[11].m_RankId = 2;
    Draw(11);
    EXPECT_EQ(Child(11, OVERHEAD_TAG_LIFE_BACK)->contentSize().width, 40);
    EXPECT_FLOAT_EQ(Fill(11)->contentSize().width, 45);

    // Pixels: the fill colour inside the bar, grey past it.
    eng::Node *o = Overhead(12);
    // The other NPCs' marks are hidden and this node is moved to a fixed spot, so that nothing
    // else covers the pixels read below. Its name is removed for the same reason. There is no
    // further Draw, which could move the node back.
    for (eng::Node *c : m_World.m_pNpcOverheadLayer->children())
        c->setVisible(c == o);
    o->setPosition(100, 100);
    o->removeChildByTag(OVERHEAD_TAG_NAME);
    m_World.harness().step();
    const eng::Vec2 at = Fill(12)->position();
    const int x = 100 + static_cast<int>(at.x), y = 100 + static_cast<int>(at.y) + 1;
    // NPC 12 has 25% of 40, a fill 10 wide. Two pixels in is yellow fill, and 30 pixels in is past
    // the fill but still on the 40 wide background.
    const testsupport::Pixel in = m_World.harness().readPixels(x + 2, y, 1, 1)[0];
    const testsupport::Pixel past = m_World.harness().readPixels(x + 30, y, 1, 1)[0];
    EXPECT_TRUE(rendertest::SameColour(in, testsupport::Pixel{255, 255, 0, 255})) << int(in.r) << "," << int(in.g);
    EXPECT_TRUE(rendertest::SameColour(past, testsupport::Pixel{128, 128, 128, 255})) << int(past.r);
}

TEST_F(OverheadMarks, MonsterBarZeroWidthGivesNoFill) {
    // A full width of 0 leaves nothing to scale the life by. The fill must still exist and have
    // width 0, as a NaN here would spread into the node's geometry.
    OverrideLayout layout(std::map<std::string, std::string>{{"Npc_NormalLife/Size", "0,4"}});
    Add(11, 0, 50);
    Draw(11);
    ASSERT_NE(Fill(11), nullptr);
    EXPECT_EQ(Fill(11)->contentSize().width, 0);
    EXPECT_FALSE(std::isnan(Fill(11)->contentSize().width));
}

TEST_F(OverheadMarks, PlayerBarColours) {
    // A player's bar takes its width from the percentage divided by this value: 80 / 2 = 40 in
    // each row below.
    OverrideLayout layout(std::map<std::string, std::string>{{"Npc_PlayerLife/PercentDivisor", "2"}});
    KPlayerPK &pk = Player[CLIENT_PLAYER_INDEX].m_cPK;
    KNpc &other = Add(20, 1, 80);
    // The same id as the feud's m_dwEnmityID below, which makes this NPC the feud target.
    other.m_dwID = 777;
    SetLife(Npc[kPlayer], 80);
    // Which rule wins: a feud in state 2 colours both the own bar and the target's blue, ahead of
    // the PK mode. Without it the mode decides: 1 is orange, 2 red and 3 purple. In the last row
    // the own index is 0, so the feud is not applied although the ids match, and the NPC shows the
    // orange of its own mode 1.
    struct Case {
        const char *name;
        int npc, ownMode, otherMode, enmity, index;
        eng::Color3B colour;
    } cases[] = {
        {"own PK 1", kPlayer, 1, 0, 0, kPlayer, C(255, 150, 0)},
        {"own feud", kPlayer, 1, 0, 2, kPlayer, C(0, 165, 255)},
        {"feud target", 20, 1, 0, 2, kPlayer, C(0, 165, 255)},
        {"other PK 3", 20, 0, 3, 0, kPlayer, C(178, 74, 255)},
        {"feud announced", kPlayer, 2, 0, 0, kPlayer, C(255, 0, 0)},
        {"index 0", 20, 0, 1, 2, 0, C(255, 150, 0)},
    };
    for (const Case &c : cases) {
        SCOPED_TRACE(c.name);
        // The own player's mode is read from Player, the other player's from its NPC record, so
        // each row sets both.
        pk.m_nNormalPKState = c.ownMode;
        other.m_PKState = static_cast<uint8_t>(c.otherMode);
        pk.m_nEnmityState = c.enmity;
        pk.m_dwEnmityID = 777;
        Player[CLIENT_PLAYER_INDEX].m_nIndex = c.index;
        Draw(c.npc);
        ASSERT_NE(Fill(c.npc), nullptr);
        EXPECT_EQ(Fill(c.npc)->color(), c.colour);
        EXPECT_FLOAT_EQ(Fill(c.npc)->contentSize().width, 40);
    }
    // Lies on top of the first override and hides its value until the end of the case. A divisor
    // of 0 must give an empty bar, not a division by zero.
    OverrideLayout zero(std::map<std::string, std::string>{{"Npc_PlayerLife/PercentDivisor", "0"}});
    Draw(20);
    EXPECT_EQ(Fill(20)->contentSize().width, 0);
}

// After frames of standing still, the next change of what a node shows is drawn at once.
TEST_F(OverheadMarks, StillNodeShowsTheNextChange) {
    // Needed by the row with a line said: it records the text that the bubble was built from.
    CountingChat chat;
    KNpc &target = Add(30, 1, 80);
    target.m_dwID = 778;
    // Each row changes one input of the drawing after the node has been still: the NPC's own
    // fields, the global feud state, the chat text or the layout. If drawing skips work for
    // unchanged nodes, a new input must be part of what it compares, and it deserves a row here.
    struct Case {
        const char *what;
        int kind;
        std::function<void(KNpc &)> change;
        std::function<void(int)> check;
    } cases[] = {
        {"a monster's life", 0, [](KNpc &n) { SetLife(n, 20); },
         [this](int n) {
             EXPECT_FLOAT_EQ(Fill(n)->contentSize().width, 8);
             EXPECT_EQ(Fill(n)->color(), C(255, 0, 0));
         }},
        {"a player's life", 1, [](KNpc &n) { SetLife(n, 30); },
         [this](int n) { EXPECT_FLOAT_EQ(Fill(n)->contentSize().width, 30); }},
        {"the own feud", 1,
         [](KNpc &n) {
             KPlayerPK &pk = Player[CLIENT_PLAYER_INDEX].m_cPK;
             pk.m_nEnmityState = PLAYER_ENMITY_FIGHTING;
             pk.m_dwEnmityID = n.m_dwID;
             Player[CLIENT_PLAYER_INDEX].m_nIndex = kPlayer;
         },
         [this](int n) { EXPECT_EQ(Fill(n)->color(), C(0, 165, 255)); }},
        {"a line said", 0,
         [](KNpc &n) {
             std::snprintf(n.m_ChatText, sizeof(n.m_ChatText), "hi");
             n.m_ChatLength = 2;
         },
         [&chat, this](int n) {
             EXPECT_NE(Child(n, OVERHEAD_TAG_BUBBLE), nullptr);
             EXPECT_EQ(chat.last, "hi");
         }},
        {"the layout", 0, [](KNpc &) {},
         [this](int n) { EXPECT_EQ(Child(n, OVERHEAD_TAG_LIFE_BACK)->position().x, -20 + 7); }},
    };
    int n = 40;
    for (const Case &c : cases) {
        SCOPED_TRACE(c.what);
        KNpc &npc = Add(++n, c.kind, 60);
        // Distinct ids, so the feud row matches its own NPC alone and not the ones drawn before
        // it.
        npc.m_dwID = static_cast<uint32_t>(900 + n);
        // Several equal frames let the node settle, so the draw after the change is the one under
        // test.
        for (int i = 0; i < 4; ++i)
            Draw(n);
        ASSERT_NE(Fill(n), nullptr);
        c.change(npc);
        if (std::strcmp(c.what, "the layout") == 0) {
            // The override has to be alive during the draw, so this draw happens inside its scope.
            // The check afterwards reads the stored position and is not affected by the layout
            // being restored.
            OverrideLayout layout(std::map<std::string, std::string>{{"Npc_NormalLife/Offset", "7,0"}});
            Draw(n);
        } else {
            Draw(n);
        }
        c.check(n);
        // Ends the feud before the next row, whose bar would otherwise depend on it.
        KPlayerPK &pk = Player[CLIENT_PLAYER_INDEX].m_cPK;
        pk.m_nEnmityState = 0;
        pk.m_dwEnmityID = 0;
    }
}

TEST_F(OverheadMarks, SeriesAndActionIcons) {
    Add(11, 0).m_Series = 2;
    Draw(11);
    auto *icon = dynamic_cast<eng::Sprite *>(Child(11, OVERHEAD_TAG_ACTION));
    ASSERT_NE(icon, nullptr);
    EXPECT_EQ(icon->contentSize().width, 6);
    // No such file: no icon, and the miss is remembered rather than looked up every frame.
    {
        testsupport::LogCapture log;
        // The fixture adds no picture for series 9. Two NPCs drawn three times each ask for it,
        // yet one log line is expected, so the miss is remembered for all NPCs and not per node.
        Add(12, 0).m_Series = 9;
        Add(13, 0).m_Series = 9;
        for (int f = 0; f < 3; ++f)
            Draw(12), Draw(13);
        EXPECT_EQ(Child(12, OVERHEAD_TAG_ACTION), nullptr);
        EXPECT_EQ(Child(13, OVERHEAD_TAG_ACTION), nullptr);
        EXPECT_EQ(log.count("Image missing"), 1u);
    }

    // A player's icon shows riding or sitting. Riding comes first, and while either holds an
    // existing icon stays as it is: after dismounting while seated it is still the riding picture,
    // 8 wide and not 10. It goes once neither holds, so the next one is made afresh.
    KNpc &rider = Add(20, 1);
    rider.m_CurrentCamp = NPC_CAMP_DISGUISED;
    rider.m_RideHorse = 1;
    rider.m_HorseType = 0;
    Draw(20);
    ASSERT_NE(Child(20, OVERHEAD_TAG_ACTION), nullptr);
    eng::Node *ride = Child(20, OVERHEAD_TAG_ACTION);
    EXPECT_EQ(ride->contentSize().width, 8);
    rider.m_Doing = NPC_DOING_SIT;
    Draw(20);
    EXPECT_EQ(Child(20, OVERHEAD_TAG_ACTION), ride);
    rider.m_RideHorse = 0;
    Draw(20);
    ASSERT_EQ(Child(20, OVERHEAD_TAG_ACTION), ride);
    EXPECT_EQ(ride->contentSize().width, 8); // not re-textured
    rider.m_Doing = 0;
    Draw(20);
    EXPECT_EQ(Child(20, OVERHEAD_TAG_ACTION), nullptr);
}

// ---- damage numbers

TEST_F(OverheadMarks, DamageNumbersThroughPaintFlyChar) {
    KNpc &npc = Add(11, 0);
    s_fFrameSeconds = 1.0f; // 4.5 a frame
    npc.AddFlyChar(1, 120);
    npc.PaintFlyChar();
    ASSERT_NE(Damage(11), nullptr);
    ASSERT_EQ(Damage(11)->children().size(), 1u);
    auto *first = dynamic_cast<eng::Label *>(Damage(11)->children()[0]);
    ASSERT_NE(first, nullptr);
    EXPECT_EQ(first->color(), C(255, 255, 0));
    EXPECT_FLOAT_EQ(first->scale(), 1.5f);
    // The first paint shows the text before it has risen, so this is the starting height.
    const float y0 = first->position().y;
    const float fFirstWidth = first->contentSize().width;
    npc.PaintFlyChar();
    EXPECT_FLOAT_EQ(first->position().y, y0 + 4); // trunc(4.5)

    // A younger text of the same NPC gets its own label; the experience text stands 150 lower.
    npc.AddFlyChar(2, 50);
    npc.PaintFlyChar();
    ASSERT_EQ(Damage(11)->children().size(), 2u);
    eng::Label *second = nullptr;
    for (eng::Node *c : Damage(11)->children())
        if (c != first)
            second = dynamic_cast<eng::Label *>(c);
    ASSERT_NE(second, nullptr);
    // The label's user data points to the flying text it shows. The test uses this to follow the
    // record's rise and colours; the pointer may be used only while the label is shown.
    const KFlyChar *r1 = static_cast<const KFlyChar *>(first->userData());
    const KFlyChar *r2 = static_cast<const KFlyChar *>(second->userData());
    // Painting draws the text and then advances its rise, so the height on screen belongs to the
    // stored rise less 4.5. Drawn at rises of 9 and 0, the two labels are 9 - (0 - 150) = 159
    // apart.
    EXPECT_FLOAT_EQ(first->position().y - second->position().y,
                    std::trunc(r1->m_fRise - 4.5f) - (std::trunc(r2->m_fRise - 4.5f) - 150));
    EXPECT_EQ(second->string().rfind("Kinh nghiệm", 0), 0u) << second->string();

    // Rising past 50 turns the kind-1 number to its own colour; reaching 100 drops its label only.
    const eng::Color3B own = C(r1->m_btRed, r1->m_btGreen, r1->m_btBlue);
    // Guards against a loop that never meets the range from 50 to 100, in which case the colour
    // checks would pass without having run.
    bool bSawNormal = false;
    // Ends when the first label is dropped. At 4.5 a frame that takes about 20 frames, and the
    // limit of 40 stops the loop if it never happens. The size is tested before the body, so r1 is
    // not read once its label is gone.
    for (int i = 0; i < 40 && Damage(11)->children().size() == 2; ++i) {
        const float rise = r1->m_fRise; // the record lives while its label does
        npc.PaintFlyChar();
        if (rise >= 50 && rise < 100) {
            bSawNormal = true;
            EXPECT_EQ(first->color(), own);
            EXPECT_FLOAT_EQ(first->scale(), 1.0f);
        }
    }
    EXPECT_TRUE(bSawNormal);
    ASSERT_NE(Damage(11), nullptr);
    ASSERT_EQ(Damage(11)->children().size(), 1u);
    EXPECT_EQ(Damage(11)->children()[0], second);

    // The next number takes the label the risen one left, drawn anew with its own text and colour.
    npc.AddFlyChar(0, 9876543);
    npc.PaintFlyChar();
    ASSERT_EQ(Damage(11)->children().size(), 2u);
    // The reused label is attached again as the newest child, behind the experience text.
    auto *third = dynamic_cast<eng::Label *>(Damage(11)->children()[1]);
    ASSERT_NE(third, nullptr);
    EXPECT_EQ(third, first);
    EXPECT_EQ(third->string(), "9876543");
    // The label object is the same, so its text, size, colour and scale could all be left over
    // from "120". Each is checked for that reason.
    EXPECT_GT(third->contentSize().width, fFirstWidth);
    EXPECT_EQ(third->color(), C(255, 0, 0));
    EXPECT_FLOAT_EQ(third->scale(), 1.0f);
    EXPECT_NE(third->userData(), static_cast<const void *>(r2));

    // Clearing the texts removes the NPC's whole damage node, not just its labels.
    npc.ClearFlyChar();
    EXPECT_EQ(Damage(11), nullptr);
}

TEST_F(OverheadMarks, DamageCallsThatChangeNothing) {
    KFlyChar rec;
    std::snprintf(rec.m_szText, sizeof(rec.m_szText), "-7");
    // Removing a label that does not exist leaves an empty parent node behind but no label.
    m_World.DrawPrimitives_NpcBlood(11, 0, &rec, kX, kY, 0, true); // no label yet
    ASSERT_NE(Damage(11), nullptr);
    EXPECT_TRUE(Damage(11)->children().empty());
    const size_t n = m_World.m_pDamageLayer->children().size();
    // A null record, NPC index 0 and index 1024 are each ignored: the layer gets no new node. The
    // size is compared, not looked up by key, so a node under an unexpected key would show too.
    m_World.DrawPrimitives_NpcBlood(12, 0, nullptr, kX, kY, 0, false);
    m_World.DrawPrimitives_NpcBlood(0, 0, &rec, kX, kY, 0, false);
    m_World.DrawPrimitives_NpcBlood(1024, 0, &rec, kX, kY, 0, false);
    EXPECT_EQ(m_World.m_pDamageLayer->children().size(), n);
    // Another caller's tag is used as given; an unknown kind takes the record's colour.
    rec.m_btKind = 9;
    rec.m_btRed = 1;
    m_World.DrawPrimitives_NpcBlood(11, 5, &rec, kX, kY, 10, false);
    auto *l = dynamic_cast<eng::Label *>(Damage(11)->childByTag(5));
    ASSERT_NE(l, nullptr);
    EXPECT_EQ(l->color(), C(1, 0, 0));
    m_World.DrawPrimitives_NpcBlood(11, 5, &rec, kX, kY, 10, true);
    EXPECT_EQ(Damage(11)->childByTag(5), nullptr);
}

// ---- bubbles

TEST_F(OverheadMarks, ChatBubbleRebuildsOnNewTextAndGrowsUpward) {
    CountingChat chat;
    KNpc &npc = Add(11, 0);
    // The NPC holds its line in TCVN3, while the builder must receive UTF-8. The text's stringKey
    // keeps the original bytes, and these decide whether a later frame has to rebuild.
    std::snprintf(npc.m_ChatText, sizeof(npc.m_ChatText), "%s", g_Utf8ToTcvn("Chào").c_str());
    npc.m_ChatLength = static_cast<int>(std::strlen(npc.m_ChatText));
    Draw(11);
    Draw(11);
    EXPECT_EQ(chat.calls, 1);
    EXPECT_EQ(chat.last, "Chào");
    auto *bubble = dynamic_cast<eng::Scale9Sprite *>(Child(11, OVERHEAD_TAG_BUBBLE));
    ASSERT_NE(bubble, nullptr);
    auto *text = dynamic_cast<eng::RichText *>(bubble->childByTag(OVERHEAD_TAG_BUBBLE_TEXT));
    ASSERT_NE(text, nullptr);
    EXPECT_EQ(text->stringKey(), npc.m_ChatText);
    const float h1 = bubble->contentSize().height, y1 = bubble->position().y;
    EXPECT_EQ(bubble->position().x, 32);
    EXPECT_EQ(bubble->anchorPoint().x, 0.75f);

    // Emptied first because strcat appends at the terminator. Forty times four characters make
    // 160, long enough to wrap and still below the limit of 255.
    std::memset(npc.m_ChatText, 0, sizeof(npc.m_ChatText));
    for (int i = 0; i < 40; ++i)
        std::strcat(npc.m_ChatText, "abc ");
    npc.m_ChatLength = static_cast<int>(std::strlen(npc.m_ChatText));
    Draw(11);
    // One more build for the new text, in the same bubble and text nodes: the pointers taken
    // before remain in use.
    EXPECT_EQ(chat.calls, 2);
    const float h2 = bubble->contentSize().height;
    EXPECT_GT(h2, h1);
    EXPECT_GT(text->rowCount(), 1);
    // In the frame of the rebuild the position still counts from the old height, so the bubble is
    // off by the difference of the truncated heights for that one frame.
    EXPECT_FLOAT_EQ(bubble->position().y - y1, std::trunc(h2) - std::trunc(h1));
    // The next frame measures from the new height, so the bubble stays.
    Draw(11);
    EXPECT_FLOAT_EQ(bubble->position().y, y1);

    // The length decides whether there is a bubble; the characters are still in m_ChatText here.
    npc.m_ChatLength = 0;
    Draw(11);
    EXPECT_EQ(Child(11, OVERHEAD_TAG_BUBBLE), nullptr);
}

TEST_F(OverheadMarks, ChatBubbleSectionsByKind) {
    CountingChat chat;
    struct Case {
        int n, kind;
        float textX, bubbleX, anchorX;
    } cases[] = {{11, 0, 31, 32, 0.75f}, {20, 1, 11, 12, 0.5f}, {30, 2, 21, 22, 0.25f}};
    for (const Case &c : cases) {
        SCOPED_TRACE(c.kind);
        KNpc &npc = Add(c.n, c.kind);
        std::memset(npc.m_ChatText, 'x', sizeof(npc.m_ChatText)); // no terminator: read within 255
        // A length above the buffer's limit must not be believed: the key is cut to 255
        // characters.
        npc.m_ChatLength = 300;
        Draw(c.n);
        auto *bubble = Child(c.n, OVERHEAD_TAG_BUBBLE);
        ASSERT_NE(bubble, nullptr);
        auto *text = dynamic_cast<eng::RichText *>(bubble->childByTag(OVERHEAD_TAG_BUBBLE_TEXT));
        ASSERT_NE(text, nullptr);
        EXPECT_EQ(text->stringKey().size(), 255u);
        EXPECT_EQ(text->position().x, c.textX);
        EXPECT_EQ(bubble->position().x, c.bubbleX);
        EXPECT_EQ(bubble->anchorPoint().x, c.anchorX);
    }
}

// ---- badges, stall and emote

TEST_F(OverheadMarks, TopTenBadgePictures) {
    struct Case {
        int rank;
        const char *picture;
    } cases[] = {{10, "ui/topserver1.png"}, {11, "ui/topserver2.png"}, {50, "ui/topserver3.png"}, {51, nullptr}};
    // Gives NPCs 21 to 24; the check after the loop uses 22, the row with rank 11.
    int n = 20;
    for (const Case &c : cases) {
        SCOPED_TRACE(c.rank);
        Add(++n, 1).m_TopTenRank = c.rank;
        Draw(n);
        eng::Node *badge = Child(n, OVERHEAD_TAG_TOP_TEN);
        if (!c.picture) {
            EXPECT_EQ(badge, nullptr);
            continue;
        }
        ASSERT_NE(badge, nullptr);
        EXPECT_EQ(badge->name(), c.picture);
    }
    // An existing badge keeps its picture and number.
    Npc[22].m_TopTenRank = 12;
    // Rank 5 would give a new badge the first picture. The one already made at rank 11 keeps the
    // second picture and the label "11", since a badge is filled in when it is created.
    Npc[22].m_TopTenRank = 5;
    Draw(22);
    eng::Node *badge = Child(22, OVERHEAD_TAG_TOP_TEN);
    ASSERT_NE(badge, nullptr);
    EXPECT_EQ(badge->name(), "ui/topserver2.png");
    ASSERT_EQ(badge->children().size(), 1u);
    EXPECT_EQ(static_cast<eng::Label *>(badge->children()[0])->string(), "11");
}

TEST_F(OverheadMarks, FortuneRebirthStallAndEmote) {
    KNpc &p = Add(20, 1);
    p.m_FortuneRank = 3;
    p.m_TransLife = 1;
    p.m_TopTenRank = 1;
    Draw(20);
    eng::Node *fortune = Child(20, OVERHEAD_TAG_FORTUNE);
    ASSERT_NE(fortune, nullptr);
    EXPECT_EQ(fortune->name(), kFortune3);
    ASSERT_NE(Child(20, OVERHEAD_TAG_TRANSLIFE), nullptr);
    // The rebirth badge stands left of the running x, which the fortune badge moved by its width.
    const float before = Child(20, OVERHEAD_TAG_TRANSLIFE)->position().x;
    p.m_FortuneRank = 0;
    Draw(20);
    EXPECT_EQ(Child(20, OVERHEAD_TAG_FORTUNE), nullptr);
    // Without the fortune badge, 14 wide, the rebirth badge moves right by those 14.
    EXPECT_FLOAT_EQ(Child(20, OVERHEAD_TAG_TRANSLIFE)->position().x - before, 14);
    p.m_FortuneRank = 3;
    // Hiding titles removes the fortune and rebirth badges even though the ranks are still set.
    // The top-ten badge is not a title in this sense and stays.
    SetCoreOption(CORE_OPTION_HIDE_TITLES, 1);
    Draw(20);
    EXPECT_EQ(Child(20, OVERHEAD_TAG_FORTUNE), nullptr);
    EXPECT_EQ(Child(20, OVERHEAD_TAG_TRANSLIFE), nullptr);
    EXPECT_NE(Child(20, OVERHEAD_TAG_TOP_TEN), nullptr);
    SetCoreOption(CORE_OPTION_HIDE_TITLES, 0);

    // The stall name is TCVN3 and shows as UTF-8.
    std::snprintf(p.m_StallName, sizeof(p.m_StallName), "%s", g_Utf8ToTcvn("Cửa hàng").c_str());
    Draw(20);
    ASSERT_NE(Child(20, OVERHEAD_TAG_STALL), nullptr);
    auto *label = dynamic_cast<eng::Label *>(Child(20, OVERHEAD_TAG_STALL_NAME));
    ASSERT_NE(label, nullptr);
    EXPECT_EQ(label->string(), "Cửa hàng");
    std::memset(p.m_StallName, 'S', sizeof(p.m_StallName)); // no terminator
    Draw(20);
    // At most 31 bytes are read from the unterminated name, and the existing label takes the new
    // text without being made again.
    EXPECT_EQ(label->string(), std::string(31, 'S'));
    // An empty name means no stall, and the sign and its label go together.
    p.m_StallName[0] = 0;
    Draw(20);
    EXPECT_EQ(Child(20, OVERHEAD_TAG_STALL), nullptr);
    EXPECT_EQ(Child(20, OVERHEAD_TAG_STALL_NAME), nullptr);

    p.m_ChatMark = 4;
    p.m_ChatMarkEnd = 5000;
    // The end is exclusive: the emote shows at 4999 and is gone at 5000.
    l_Time = 4999;
    Draw(20);
    ASSERT_NE(Child(20, OVERHEAD_TAG_EMOTE), nullptr);
    EXPECT_EQ(Child(20, OVERHEAD_TAG_EMOTE)->name(), kEmote4);
    l_Time = 5000;
    Draw(20);
    EXPECT_EQ(Child(20, OVERHEAD_TAG_EMOTE), nullptr);
    // Compared unsigned: an end past the wrap is still ahead of a clock near it.
    p.m_ChatMarkEnd = 0xFFFFFFF0u;
    // Read as signed, the end would be -16 and already past. Only m_ChatMarkEnd was set again, so
    // the emote's return also shows that its expiry left m_ChatMark in place.
    l_Time = 0x7FFFFFFFu;
    Draw(20);
    EXPECT_NE(Child(20, OVERHEAD_TAG_EMOTE), nullptr);
}

} // namespace

namespace {

// Names, bars and fills of 200 NPCs over 7 name texts and the white texture: 600 quads, as many
// a draw as the batch holds; 100 damage labels, one texture each: as many a draw as it binds.
TEST_F(OverheadMarks, CrowdOverheadAndDamageDrawCalls) {
    constexpr int kFirst = 200, kCount = 200, kTexts = 100;
    // The labels point to these records, so the array is declared outside paint, stays put over
    // both frames and is released by the loop at the end.
    KFlyChar texts[kTexts];
    for (int i = 0; i < kCount; ++i) {
        // A grid of 20 by 10 NPCs one unit apart keeps the crowd close to the player. The first
        // hundred are monsters and also carry the damage labels; the rest are players.
        KNpc &n = m_Npcs.AddNpc(kFirst + i, i < kTexts ? 0 : 1, 0, kX + (i % 20) - 10, kY + (i / 20) - 5);
        std::snprintf(n.m_Name, sizeof(n.m_Name), "Q%d", i % 7);
        // No series icon, which would add a quad and a texture to the count.
        n.m_Series = -1;
        SetLife(n, 60);
    }
    for (int i = 0; i < kTexts; ++i) {
        std::snprintf(texts[i].m_szText, sizeof(texts[i].m_szText), "-%d", 100 + i);
        texts[i].m_btRed = 255;
    }
    auto paint = [&] {
        for (int i = 0; i < kCount; ++i)
            Draw(kFirst + i);
        for (int i = 0; i < kTexts; ++i) {
            int x = 0, y = 0;
            Npc[kFirst + i].GetMpsPos(&x, &y);
            m_World.DrawPrimitives_NpcBlood(kFirst + i, 0, &texts[i], x, y, 0, false);
        }
    };
    // The first frame creates the nodes and labels; the second is the one counted, when everything
    // already exists.
    m_World.frame({}, paint);
    const unsigned units = G1NpcSpriteBatch::Shared()->TextureUnits();
    constexpr unsigned kQuads = 3 * kCount, kPerDraw = G1NpcSpriteBatch::kMaxQuads;
    // Both terms are divisions rounded up. With 16 texture units, for example, 100 labels need
    // (100 + 15) / 16 = 7 draws.
    EXPECT_EQ(m_World.frame({}, paint), (kQuads + kPerDraw - 1) / kPerDraw + (kTexts + units - 1) / units);
    // Drops the labels before texts leaves scope. TearDown would come too late, since it runs
    // after this function has returned.
    for (int i = 0; i < kTexts; ++i)
        m_World.DrawPrimitives_NpcBlood(kFirst + i, G1_DAMAGE_TAG_ALL, nullptr, 0, 0, 0, true);
}

} // namespace
