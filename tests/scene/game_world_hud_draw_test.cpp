// The HUD as drawn: state icons from a real skill table and sprite files, the portrait and PK
// pictures, the life bar's pixels, and values that come from a loopback game server through the
// real handlers.

#include <gtest/gtest.h>

#include <unistd.h>

#include <array>
#include <cmath>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <string>
#include <vector>

#include "core/npc/npc.h"
#include "core/npc/skill_manager.h"
#include "core/npc/state_node.h"
#include "core/player/faction.h"
#include "core/player/player.h"
#include "core/world/core_init.h"
#include "core/world/core_time.h"
#include "core/world/net_client.h"
#include "core/world/sub_world_set.h"
#include "net/net_client_link.h"
#include "platform/engine/label.h"
#include "platform/engine/menu.h"
#include "platform/engine/menu_item.h"
#include "platform/engine/progress_timer.h"
#include "platform/engine/sprite.h"
#include "platform/engine/texture_cache.h"
#include "scene/game_world.h"
#include "support/files.h"
#include "support/picture_writers.h"
#include "support/player_msg_writer.h"
#include "support/scene_harness.h"
#include "support/scene_servers.h"
#include "support/skill_table_writer.h"
#include "support/solid_sprite.h"
#include "support/world_msg_writer.h"

namespace {

using testsupport::SceneHarness;

// The SKILL_ values are ids for the skill table written in SetUp. The rest are layout numbers for
// the icon row: ICON_HEIGHT is the height of the kIcon24 sprite, so reaching TARGET_HEIGHT takes a
// scale of 24 / 12 = 2.
enum {
    SKILL_TIMED = 10,
    SKILL_PASSIVE_STYLE = 11,
    SKILL_FLAT_ICON = 12,
    SKILL_SMALL_ICON_ONLY = 13,
    SKILL_RAGE = 1982,
    SKILL_YIN = 2083,
    ICON_HEIGHT = 12,
    TARGET_HEIGHT = 24,
    STEP_X = 30,
    POSITION_Y = 5,
};

// The three sprites differ in size so a test can tell which was drawn: 12 x 12 for kIcon24, 8 x 8
// for kIcon, and 8 x 0 for kFlatIcon, whose zero height gives nothing to scale.
const char *const kIcon24 = "\\spr\\skill\\s24.spr";
const char *const kIcon = "\\spr\\skill\\s.spr";
const char *const kFlatIcon = "\\spr\\skill\\flat.spr";

// Fills an RGBA buffer of w * h * 4 bytes with one opaque colour and encodes it. The cast to
// size_t comes first so the product is not computed in int.
std::vector<unsigned char> SolidPng(int w, int h, uint8_t r, uint8_t g, uint8_t b) {
    testsupport::Picture pic;
    pic.width = w;
    pic.height = h;
    pic.rgba.resize(static_cast<size_t>(w) * h * 4);
    for (size_t p = 0; p < pic.rgba.size(); p += 4) {
        pic.rgba[p] = r;
        pic.rgba[p + 1] = g;
        pic.rgba[p + 2] = b;
        pic.rgba[p + 3] = 255;
    }
    return testsupport::EncodePng(pic);
}

// One frame of the sprite's full size at offset 0,0, so the colour covers the whole picture.
testsupport::SprWriter Solid(uint16_t w, uint16_t h, std::array<uint8_t, 3> rgb) {
    return testsupport::SolidFrameSprite(w, h, 0, 0, {{rgb, w, h, 0, 0}});
}

// Builds the real scene over files the fixture writes itself. Each test changes the player or its
// states, steps frames, and reads the scene's nodes or pixels.
class GameWorldHudDrawTest : public ::testing::Test {
protected:
    static constexpr int kX = testsupport::NpcWorld::CENTRE_X * 512 + 100;
    static constexpr int kY = testsupport::NpcWorld::CENTRE_Y * 1024 + 200;

    // Order matters here: layout keys, pictures, faction file and skill table must all be in place
    // before Build, because the scene and the global tables read them. The player is added after
    // the scene exists.
    void SetUp() override {
        ASSERT_TRUE(h.ok());
        const std::string F = GameWorld::kLayoutFile;
        // The row step, height and target height use the enum values, so the tests can compare
        // against the same constants.
        testsupport::SetLayoutKey(h.layout, F, "SkillState_Icon", "StepX", std::to_string(STEP_X));
        testsupport::SetLayoutKey(h.layout, F, "SkillState_Icon", "PositionY", std::to_string(POSITION_Y));
        testsupport::SetLayoutKey(h.layout, F, "SkillState_Icon", "TargetHeight", std::to_string(TARGET_HEIGHT));
        testsupport::SetLayoutKey(h.layout, F, "SkillState_Text", "ScaleSourceHeight", "6");
        testsupport::SetLayoutKey(h.layout, F, "Role_Face", "Position", "30,40");
        testsupport::SetLayoutKey(h.layout, F, "Role_Face", "Scale", "0.5");
        testsupport::SetLayoutKey(h.layout, F, "MiniMap_SelectNpc_Show", "Position", "11,22");
        h.pak.AddWhole(kIcon24, Solid(ICON_HEIGHT, ICON_HEIGHT, {200, 10, 10}));
        h.pak.AddWhole(kIcon, Solid(8, 8, {10, 200, 10}));
        h.pak.AddWhole(kFlatIcon, Solid(8, 0, {10, 10, 200}));
        h.pak.AddWhole("\\spr\\uigiaodien\\chandung_007.spr", Solid(20, 30, {90, 40, 10}));
        h.pak.AddWhole("\\spr\\uigiaodien\\chandung_008.spr", Solid(26, 36, {10, 40, 90}));
        h.pak.AddWhole("\\spr\\ui3\\npc\\series2.spr", Solid(16, 16, {70, 70, 10}));
        const std::string root = h.pak.dir().path();
        // These PNGs are written as plain files under the pak's folder, while the .spr pictures
        // above go in through AddWhole.
        for (const char *p : {"spr/uigiaodien/fight.png", "spr/uigiaodien/muder.png"})
            ASSERT_TRUE(testsupport::WriteFile(root + "/" + p, SolidPng(40, 40, 120, 30, 60)));
        // The names are series, then body: 3-1 is series 3 with a female body, 2-0 is series 2
        // with a male one.
        for (const char *p : {"ui/3-1.png", "ui/0-1.png", "ui/2-0.png"})
            ASSERT_TRUE(testsupport::WriteFile(root + "/" + p, SolidPng(16, 16, 30, 30, 160)));
        // Factions 4 and 5 of series 3 and 7 (the file name is the GBK one the core reads).
        ASSERT_TRUE(testsupport::WriteFile(root + "/settings/faction/\xC3\xC5\xC5\xC9\xC9\xE8\xB6\xA8.ini",
                                           std::string("[4]\nSeries=3\n[5]\nSeries=7\n")));
        // Init reads the file just written, so it must come after it. Series 7 for faction 5 is
        // out of range on purpose, for the portrait test.
        ASSERT_EQ(g_Faction.Init(), 1);
        // Each row isolates one rule for showing an icon. Skill 11 has style 1 and is hidden,
        // while SKILL_RAGE has the same style and is shown, so the id counts as well as the style.
        // SKILL_SMALL_ICON_ONLY names a 24 picture that was never added, so its icon has to come
        // from SkillIcon.
        const testsupport::SkillRows rows = {
            {{"SkillId", std::to_string(SKILL_TIMED)},
             {"SkillStyle", "0"},
             {"IsAura", "0"},
             {"SkillIcon", kIcon},
             {"SkillIcon24", kIcon24}},
            {{"SkillId", std::to_string(SKILL_PASSIVE_STYLE)},
             {"SkillStyle", "1"},
             {"SkillIcon", kIcon},
             {"SkillIcon24", kIcon24}},
            {{"SkillId", std::to_string(SKILL_FLAT_ICON)},
             {"SkillStyle", "2"},
             {"SkillIcon", kFlatIcon},
             {"SkillIcon24", ""}},
            {{"SkillId", std::to_string(SKILL_SMALL_ICON_ONLY)},
             {"SkillStyle", "0"},
             {"SkillIcon", kIcon},
             {"SkillIcon24", "\\spr\\skill\\none.spr"}},
            {{"SkillId", std::to_string(SKILL_RAGE)},
             {"SkillStyle", "1"},
             {"SkillIcon", kIcon},
             {"SkillIcon24", kIcon24}},
            {{"SkillId", std::to_string(SKILL_YIN)},
             {"SkillStyle", "3"},
             {"SkillIcon", kIcon},
             {"SkillIcon24", kIcon24}},
        };
        ASSERT_TRUE(testsupport::WriteSkillTable(root, rows));
        // Load needs the table on disk, and the skill manager is initialised after it so that it
        // starts from the new rows.
        ASSERT_TRUE(g_OrdinSkillsSetting.Load("\\settings\\Skills.txt"));
        g_SkillManager.Init();
        ASSERT_NE(h.Build(), nullptr);
        w = SceneHarness::game();
        ASSERT_NE(w, nullptr);
        player = &h.world.AddPlayer(kX, kY);
        std::strcpy(player->m_Name, "Hero");
    }
    // Runs even when an assertion in SetUp failed, hence the check on player. The tables, the task
    // value, the PK mode and the player index are globals that outlive the fixture, so whatever is
    // left here would reach the next test.
    void TearDown() override {
        if (player)
            ClearStates();
        g_OrdinSkillsSetting.Clear();
        g_SkillManager.Init();
        // Without the file the table goes back to its defaults.
        std::remove((h.pak.dir().path() + "/settings/faction/\xC3\xC5\xC5\xC9\xC9\xE8\xB6\xA8.ini").c_str());
        // The file must be gone before this Init, or factions 4 and 5 would keep their test
        // series. The series of 0 checked next shows that the defaults are back.
        g_Faction.Init();
        EXPECT_EQ(g_Faction.GetSeries(4), 0);
        g_SubWorldSet.m_uPingTime = 0;
        KPlayer &p = Player[CLIENT_PLAYER_INDEX];
        p.m_cTask.SetSaveVal(162, 0);
        p.m_cPK.m_nNormalPKState = 0;
        p.m_nIndex = 0;
    }
    // The list holds nodes allocated by AddState, so each one removed is deleted here, through its
    // real type. Needs a non-null player.
    void ClearStates() {
        while (KNode *p = player->m_StateList.RemoveHead())
            delete static_cast<KStateNode *>(p);
    }
    // The list takes the node over and ClearStates frees it. nLeft is in frames, 18 to a second,
    // when positive; nKind goes to m_Keep, where 1 makes the icon read N/A instead of a countdown.
    KStateNode *AddState(int nId, int64_t nLeft, int nKind = 0) {
        auto *s = new KStateNode;
        s->m_SkillId = nId;
        s->m_Level = 1;
        s->m_LeftTime = nLeft;
        s->m_Keep = nKind;
        player->m_StateList.AddTail(s);
        return s;
    }
    // The shown icons in child order: (skill id, x, text).
    struct Shown {
        int id;
        float x;
        std::string text;
    };
    std::vector<Shown> Icons() const {
        std::vector<Shown> out;
        for (eng::Node *c : w->m_pSkillStateLayer->children()) {
            if (!c->isVisible())
                continue;
            auto *l = dynamic_cast<eng::Label *>(c->childByName("skill_text"));
            out.push_back({c->tag(), c->position().x, l ? l->string() : "<none>"});
        }
        return out;
    }
    // For values the HUD updates only at intervals. State icons follow within a single frame, so
    // their tests call h.step() instead.
    void Refresh() { h.StepThroughStatusRefresh(); }

    // The harness is declared first and so destroyed last. The two pointers below own nothing, and
    // player stays null until SetUp has got past Build.
    SceneHarness h;
    GameWorld *w = nullptr;
    KNpc *player = nullptr;
};

TEST_F(GameWorldHudDrawTest, StateIconTexts) {
    // The unit is picked from the frame count and the number is then rounded up, which is why 60s
    // appears before 1m: 1079 / 18 = 59.9 gives 60s, 1080 gives 1m. An hour is 64800 frames and a
    // day 1555200. A left time of 0 hides an ordinary state, but rage and yin still show with the
    // player's m_CurrentRage in place of a time.
    struct Case {
        int id;
        int64_t left;
        int kind;
        const char *text; // null: no icon
    } cases[] = {
        {SKILL_TIMED, 18, 1, "N/A"},        {SKILL_TIMED, 18, 0, "1s"},
        {SKILL_TIMED, 19, 0, "2s"},         {SKILL_TIMED, 1079, 0, "60s"},
        {SKILL_TIMED, 1080, 0, "1m"},       {SKILL_TIMED, 64799, 0, "60m"},
        {SKILL_TIMED, 64800, 0, "1h"},      {SKILL_TIMED, 1555199, 0, "24h"},
        {SKILL_TIMED, 1555200, 0, "1d"},    {SKILL_TIMED, -1, 0, "N/A"},
        {SKILL_TIMED, 0, 0, nullptr},       {SKILL_PASSIVE_STYLE, 100, 0, nullptr},
        {SKILL_FLAT_ICON, 100, 0, nullptr}, {SKILL_SMALL_ICON_ONLY, 100, 0, "6s"},
        {SKILL_RAGE, 0, 0, "7 nộ"},         {SKILL_YIN, 0, 0, "7 âm"},
    };
    player->m_CurrentRage = 7;
    for (const Case &c : cases) {
        // One state at a time, so every visible icon belongs to this case and must stand at x = 0.
        ClearStates();
        AddState(c.id, c.left, c.kind);
        h.step();
        const std::vector<Shown> shown = Icons();
        if (!c.text) {
            EXPECT_TRUE(shown.empty()) << c.id << " " << c.left;
            continue;
        }
        // Fatal, because the lines below index the first element.
        ASSERT_EQ(shown.size(), 1u) << c.id << " " << c.left;
        EXPECT_EQ(shown[0].id, c.id);
        EXPECT_EQ(shown[0].text, c.text) << c.id << " " << c.left;
        EXPECT_FLOAT_EQ(shown[0].x, 0);
    }

    // End times in wall-clock seconds: 50 s from now is 900 frames; a far one stays finite.
    const int64_t wall = g_WallClockSeconds();
    ClearStates();
    // A large negative left time is an end time in wall-clock seconds with its sign turned, unlike
    // -1, which means no time to show.
    AddState(SKILL_TIMED, -(wall + 50));
    h.step();
    ASSERT_EQ(Icons().size(), 1u);
    EXPECT_EQ(Icons()[0].text, "50s");
    ClearStates();
    AddState(SKILL_TIMED, -2000000000LL);
    h.step();
    ASSERT_EQ(Icons().size(), 1u);
    // The remaining frames are capped at the largest 32-bit value: 2147483647 / 1555200 = 1380.8,
    // rounded up to 1381 days.
    EXPECT_EQ(Icons()[0].text, "1381d");
}

TEST_F(GameWorldHudDrawTest, StateIconsInARowScaledToTheTargetHeight) {
    AddState(SKILL_TIMED, 100);
    AddState(SKILL_PASSIVE_STYLE, 100); // skipped: takes no place in the row
    AddState(SKILL_SMALL_ICON_ONLY, 200);
    h.step();
    const std::vector<Shown> shown = Icons();
    ASSERT_EQ(shown.size(), 2u);
    EXPECT_EQ(shown[0].id, SKILL_TIMED);
    EXPECT_FLOAT_EQ(shown[0].x, 0);
    EXPECT_EQ(shown[1].id, SKILL_SMALL_ICON_ONLY);
    // The second visible icon stands one step along, at 30; had the hidden state kept a place, it
    // would be at 60.
    EXPECT_FLOAT_EQ(shown[1].x, STEP_X);
    eng::Node *pFirst = w->m_pSkillStateLayer->childByTag(SKILL_TIMED);
    EXPECT_FLOAT_EQ(pFirst->position().y, POSITION_Y);
    EXPECT_FLOAT_EQ(pFirst->scaleY(), static_cast<float>(TARGET_HEIGHT) / ICON_HEIGHT);
    auto *pText = dynamic_cast<eng::Label *>(pFirst->childByName("skill_text"));
    ASSERT_NE(pText, nullptr);
    // The text is scaled by the icon's own height over ScaleSourceHeight, 12 / 6 = 2, not by the
    // target height.
    EXPECT_FLOAT_EQ(pText->scaleY(), static_cast<float>(ICON_HEIGHT) / 6);
    EXPECT_EQ(pText->color().g, 255);
    EXPECT_EQ(pText->color().r, 0);

    // States that end hide their icons; the nodes stay for the next time.
    ClearStates();
    h.step();
    EXPECT_TRUE(Icons().empty());
    EXPECT_NE(w->m_pSkillStateLayer->childByTag(SKILL_TIMED), nullptr);
    // Without a player NPC every icon is hidden.
    AddState(SKILL_TIMED, 100);
    // Index 0 means no player NPC. The state added above is still in the list, and TearDown frees
    // it through the fixture's own pointer.
    Player[CLIENT_PLAYER_INDEX].m_nIndex = 0;
    h.step();
    EXPECT_TRUE(Icons().empty());
}

TEST_F(GameWorldHudDrawTest, PortraitFollowsTheTaskValue) {
    eng::Node *pFrame = w->m_pRoleStateLayer->childByTag(GW_ROLE_FRAME);
    ASSERT_NE(pFrame, nullptr);
    KPlayer &p = Player[CLIENT_PLAYER_INDEX];
    // Task value 162 picks the portrait by number: 7 leads to chandung_007.spr, which is 20 x 30.
    // The different size of 008 lets the test see the change.
    p.m_cTask.SetSaveVal(162, 7);
    Refresh();
    auto *pFace = dynamic_cast<eng::Sprite *>(pFrame->childByTag(GW_ROLE_FACE));
    ASSERT_NE(pFace, nullptr);
    EXPECT_EQ(pFace->zOrder(), 1);
    EXPECT_FLOAT_EQ(pFace->scaleX(), 0.5f);
    EXPECT_EQ(pFace->position(), eng::Vec2(30, 40));
    ASSERT_NE(pFace->texture(), nullptr);
    EXPECT_FLOAT_EQ(pFace->texture()->contentSize().width, 20);
    EXPECT_FLOAT_EQ(pFace->texture()->contentSize().height, 30);

    p.m_cTask.SetSaveVal(162, 8);
    Refresh();
    // The same sprite node is kept and given a new picture. The content height of 36 shows that
    // the sprite took the new size too, not just the new texture.
    EXPECT_EQ(pFrame->childByTag(GW_ROLE_FACE), pFace);
    EXPECT_FLOAT_EQ(pFace->texture()->contentSize().width, 26);
    EXPECT_FLOAT_EQ(pFace->contentSize().height, 36);

    // No picture for 9 and none for 0: the last one stays.
    for (int v : {9, 0}) {
        p.m_cTask.SetSaveVal(162, v);
        Refresh();
        EXPECT_EQ(pFrame->childByTag(GW_ROLE_FACE), pFace);
        EXPECT_FLOAT_EQ(pFace->texture()->contentSize().width, 26) << v;
    }
}

// Compares node pointers to see whether the images were rebuilt, and texture pointers to see which
// picture they carry. The latter works because the cache returns one texture per path.
TEST_F(GameWorldHudDrawTest, PkPictureOnlyWhenTheModeChanges) {
    auto *pItem = dynamic_cast<eng::MenuItemSprite *>(w->m_pToolsMenu->childByName("pk"));
    ASSERT_NE(pItem, nullptr);
    eng::Node *pBefore = pItem->normalImage();
    KPlayer &p = Player[CLIENT_PLAYER_INDEX];
    Refresh(); // mode 0 equals the starting mark: nothing drawn anew
    EXPECT_EQ(pItem->normalImage(), pBefore);
    // Every step is a change of mode. Mode 0 comes last because only then does it differ from the
    // mark and get its picture drawn; modes 2 and 3 share one.
    struct Case {
        int mode;
        const char *picture;
    } cases[] = {{2, "spr/uigiaodien/muder.png"},
                 {1, "spr/uigiaodien/fight.png"},
                 {3, "spr/uigiaodien/muder.png"},
                 {0, "spr/uigiaodien/practise.png"}};
    for (const Case &c : cases) {
        p.m_cPK.m_nNormalPKState = c.mode;
        Refresh();
        eng::Texture *want = eng::TextureCache::instance().addImage(c.picture);
        ASSERT_NE(want, nullptr) << c.picture;
        auto *pNormal = dynamic_cast<eng::Sprite *>(pItem->normalImage());
        auto *pSelected = dynamic_cast<eng::Sprite *>(pItem->selectedImage());
        ASSERT_NE(pNormal, nullptr);
        ASSERT_NE(pSelected, nullptr);
        EXPECT_EQ(pNormal->texture(), want) << c.mode;
        EXPECT_EQ(pSelected->texture(), want) << c.mode;
        // The same mode again draws nothing anew.
        Refresh();
        EXPECT_EQ(pItem->normalImage(), pNormal) << c.mode;
    }
}

// Reads the screen twice, with the bar empty and at half, so the unfilled half can be compared
// with the real background and not with an assumed colour.
TEST_F(GameWorldHudDrawTest, LifeBarFillsTheLeftHalfAtHalfLife) {
    const testsupport::HudAsset *pAsset = testsupport::FindHudAsset("spr/uigiaodien/statelife.png");
    ASSERT_NE(pAsset, nullptr);
    // The life text lies over the bar; the bar alone is compared.
    w->m_pLifeText->setVisible(false);
    eng::ProgressTimer *pBar = w->m_pLifeBar;
    ASSERT_NE(pBar, nullptr);
    player->m_CurrentLifeMax = 100;
    player->m_CurrentLife = 0;
    Refresh();
    h.step();
    // The bar's corners in world space, rounded to whole pixels, give the rectangle to read.
    const eng::Vec2 a = pBar->convertToWorldSpace(eng::Vec2(0, 0));
    const eng::Vec2 b = pBar->convertToWorldSpace(eng::Vec2(pBar->contentSize().width, pBar->contentSize().height));
    const int x0 = static_cast<int>(std::lround(a.x)), y0 = static_cast<int>(std::lround(a.y));
    const int x1 = static_cast<int>(std::lround(b.x)), y1 = static_cast<int>(std::lround(b.y));
    // These minimums keep the inset rectangles below from having no pixels: a width of 9 still
    // leaves 2 columns on the left.
    ASSERT_GT(x1 - x0, 8);
    ASSERT_GT(y1 - y0, 2);
    // Both halves stay clear of the edges and the middle, where rounding could mix colours. For a
    // bar from 0 to 100, xm is 50, the left half reads columns 1 to 48 and the right half 51 to
    // 98.
    const int xm = (x0 + x1) / 2;
    // What lies below the bar, as the empty bar leaves it.
    const std::vector<testsupport::Pixel> below = h.engine.readPixels(xm + 1, y0 + 1, x1 - xm - 2, y1 - y0 - 2);

    player->m_CurrentLife = 50;
    Refresh();
    h.step();
    EXPECT_FLOAT_EQ(pBar->percentage(), 50);
    std::string why;
    const testsupport::Pixel solid{pAsset->rgb[0], pAsset->rgb[1], pAsset->rgb[2], 255};
    EXPECT_TRUE(h.engine.expectRect(x0 + 1, y0 + 1, xm - x0 - 2, y1 - y0 - 2, solid, 2, "hud_life_left", &why, false))
        << why;
    const std::vector<testsupport::Pixel> right = h.engine.readPixels(xm + 1, y0 + 1, x1 - xm - 2, y1 - y0 - 2);
    ASSERT_EQ(right.size(), below.size());
    size_t nDiffer = 0;
    // Counts pixels where any channel moved by more than 2, the same tolerance as the left half
    // has. Alpha is not compared.
    for (size_t i = 0; i < right.size(); ++i)
        nDiffer += std::abs(right[i].r - below[i].r) > 2 || std::abs(right[i].g - below[i].g) > 2 ||
                   std::abs(right[i].b - below[i].b) > 2;
    EXPECT_EQ(nDiffer, 0u);
}

TEST_F(GameWorldHudDrawTest, SelectedPlayerIconsBySeriesFactionAndSex) {
    // The icon is named by series and sex. An NPC series of 9 is out of range, so the faction's is
    // used: faction 4 gives 3, while faction 5 gives 7, which falls back to 0. In the second case
    // m_Female is 0 but template -2 still makes the body female.
    struct Case {
        int kind, series, faction, female, templ;
        const char *icon; // null: hidden
    } cases[] = {
        {1, 9, 4, 1, 0, "ui/3-1.png"},  // the faction's series
        {1, 9, 5, 0, -2, "ui/0-1.png"}, // a faction series above 4 counts as 0; female body
        {1, 2, 4, 0, -1, "ui/2-0.png"}, // the NPC's own series first
        {0, 2, -1, 0, 0, nullptr},      // a monster: its sprite (checked below)
        {3, 2, -1, 0, 0, nullptr},      // other kinds: no icon
    };
    int nIndex = 20;
    // A new index for each case makes every selection a fresh one. The case without an icon
    // follows one with an icon, so the scene has to hide it actively.
    for (const Case &c : cases) {
        KNpc &t = h.world.AddNpc(++nIndex, c.kind, 0, kX + 40, kY + 40);
        std::snprintf(t.m_Name, sizeof t.m_Name, "T%d", nIndex);
        t.m_Series = c.series;
        t.m_Faction = c.faction;
        t.m_Female = c.female;
        t.m_TemplateIndex = c.templ;
        t.m_Doing = do_stand;
        player->m_SelectedNpc = nIndex;
        Refresh();
        ASSERT_TRUE(w->m_pSelNpcButton->isVisible()) << nIndex;
        auto *pIcon = dynamic_cast<eng::Sprite *>(w->m_pSelNpcButton->childByTag(GW_SELNPC_PORTRAIT));
        ASSERT_NE(pIcon, nullptr);
        if (c.icon) {
            EXPECT_TRUE(pIcon->isVisible()) << c.icon;
            EXPECT_EQ(pIcon->texture(), eng::TextureCache::instance().addImage(c.icon)) << c.icon;
        } else if (c.kind == 0) {
            EXPECT_TRUE(pIcon->isVisible());
            ASSERT_NE(pIcon->texture(), nullptr);
            // A width of 16 matches series2.spr, the picture for the monster's series of 2.
            EXPECT_FLOAT_EQ(pIcon->texture()->contentSize().width, 16);
        } else {
            EXPECT_FALSE(pIcon->isVisible()) << c.kind;
        }
    }
}

// The server's answers through the real facade and handlers, pumped by the scene's own update.
class GameWorldHudServerTest : public GameWorldHudDrawTest {
protected:
    // A failed assertion in the base SetUp returns only from that function, so the check is needed
    // before going on with a half-built scene. The real facade and the net client must be in place
    // before connecting.
    void SetUp() override {
        GameWorldHudDrawTest::SetUp();
        if (HasFatalFailure())
            return;
        h.UseRealFacade();
        g_InstallNetClient();
        ASSERT_TRUE(net.ConnectGame());
    }
    // Undoes SetUp in reverse: the net client goes first, while the connections in net still
    // exist, and the base fixture is cleaned up last.
    void TearDown() override {
        g_SetNetClient(nullptr);
        h.UseRecordingFacade();
        GameWorldHudDrawTest::TearDown();
    }
    // Frames without time passing until done() holds; false after the bound.
    template <class F> bool StepUntil(F done, int nFrames = 400) {
        for (int i = 0; i < nFrames; ++i) {
            h.step(1, 0);
            if (done())
                return true;
            usleep(2000);
        }
        return false;
    }
    testsupport::SceneConnections net;
};

TEST_F(GameWorldHudServerTest, PingFromTheServer) {
    g_SubWorldSet.m_uPingTime = 0;
    // The message carries a time 250 ms in the past. As no time passes in the stepped frames, the
    // difference stays exactly 250. The ping was zeroed first, so a non-zero value can only come
    // from this message.
    net.game.sendFrame(testsupport::WritePing(IR_GetCurrentTime() - 250));
    ASSERT_TRUE(StepUntil([&] { return g_SubWorldSet.m_uPingTime != 0; }));
    h.StepThroughStatusRefresh(0);
    EXPECT_EQ(w->m_pNetLabel->string(), "250ms");
    EXPECT_EQ(w->m_pNetLabel->color().r, 255);
    EXPECT_EQ(w->m_pNetLabel->color().g, 255);
    EXPECT_EQ(w->m_pNetLabel->color().b, 0);
}

TEST_F(GameWorldHudServerTest, DeathOfTheSelectedMonsterDropsIt) {
    KNpc &m = h.world.AddNpc(7, 0, 0, kX + 50, kY + 50);
    std::strcpy(m.m_Name, "Wolf");
    m.m_Series = 2;
    m.m_Doing = do_stand;
    m.m_CurrentLife = m.m_CurrentLifeMax = 100;
    // Selection goes by index, while the message sent later names the monster by its m_dwID.
    player->m_SelectedNpc = 7;
    Refresh();
    eng::Node *pPanel = w->m_pSelNpcButton;
    ASSERT_TRUE(pPanel->isVisible());
    EXPECT_EQ(pPanel->name(), "Wolf");
    EXPECT_EQ(pPanel->position(), eng::Vec2(11, 22));
    auto *pIcon = dynamic_cast<eng::Sprite *>(pPanel->childByTag(GW_SELNPC_PORTRAIT));
    ASSERT_NE(pIcon, nullptr);
    EXPECT_FLOAT_EQ(pIcon->texture()->contentSize().width, 16); // "\spr\ui3\npc\series2.spr"
    w->m_pControlLayer->addChild(eng::Node::create(), 0, 1);

    net.game.sendFrame(testsupport::NpcIdMsg(89, m.m_dwID));
    // Waits only for the handler to mark the monster dead. Clearing the selection is the HUD's
    // work, so time has to pass in the frames that follow.
    ASSERT_TRUE(StepUntil([&] { return m.m_Doing == do_death; }));
    // Within five frames the HUD refresh drops it.
    h.step(5);
    EXPECT_EQ(player->m_SelectedNpc, 0);
    EXPECT_FALSE(pPanel->isVisible());
    EXPECT_EQ(w->m_pControlLayer->childByTag(1), nullptr);
}

} // namespace
