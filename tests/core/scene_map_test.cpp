/*
 * Checks how KScenePlaceMapC loads a mini map, keeps its view inside the picture and turns NPCs,
 * the robot's route and flag texts into marker calls. MiniMap packs a small picture and flag
 * settings and installs the robot; MiniMapPaint adds the NPC and player pools. MarkerWorld stands
 * in for the global game world while it lives and records what PaintMap sends, which the tests
 * compare as texts. NPCs, teams and flags are globals shared between tests, so the fixtures reset
 * what they use. The paint tests load, size and focus a map before PaintMap, because marker
 * positions are relative to the view.
 */
#include "core/world/scene_map.h"

#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "base/file_path.h"
#include "base/ini_file.h"
#include "base/sprintf.h"
#include "core/npc/npc.h"
#include "core/player/player.h"
#include "core/player/team.h"
#include "core/world/auto_play.h"
#include "core/world/core_globals.h"
#include "core/world/game_world.h"
#include "platform/engine/texture.h"
#include "support/core_fakes.h"
#include "support/core_pools.h"
#include "support/npc_builder.h"
#include "support/picture_writers.h"
#include "support/recording_texture_cache.h"
#include "support/sprite_pak.h"

namespace {

using testsupport::RecordingTextureCache;
using Kind = RecordingTextureCache::Kind;

// The mini-map markers as the main scene receives them.
struct Marker {
    int kind, tag, order;
    bool shown;
    // Copies of oPosition (x, y) and oEndPos (r, b). They stay 0 when the call carries no
    // primitive.
    int x = 0, y = 0, r = 0, b = 0;
    uint32_t color = 0;
    std::string text;
    // A shown marker without text ends in a blank after the colour, so the expected strings must
    // keep that trailing blank.
    std::string Text() const
    {
        if (!shown)
            return "hide " + std::to_string(tag);
        char s[256];
        t_snprintf(s, sizeof(s), "%d k%d o%d (%d,%d)-(%d,%d) %X %s", tag, kind, order, x, y, r, b, color, text.c_str());
        return s;
    }
};

// Installs itself as g_pGameWorld and puts the former world back when destroyed. That lets a test
// create a second recorder in an inner scope and go on with the outer one afterwards.
class MarkerWorld final : public iGameWorld {
public:
    MarkerWorld() : m_pOld(g_pGameWorld) { g_pGameWorld = this; }
    ~MarkerWorld() { g_pGameWorld = m_pOld; }
    void DrawPrimitives_RolePoint(void *p, int kind, int tag, int order, bool shown) override
    {
        // The tag and the shown flag are recorded even when p is null, so hide calls can be
        // counted as well.
        Marker m{kind, tag, order, shown, 0, 0, 0, 0, 0, {}};
        if (p) {
            const KRUImage &q = *static_cast<KRUImage *>(p);
            m.x = q.oPosition.nX;
            m.y = q.oPosition.nY;
            m.r = q.oEndPos.nX;
            m.b = q.oEndPos.nY;
            m.color = q.Color;
            m.text = q.szImage;
        }
        markers.push_back(m);
    }
    void DrawPrimitives_MiniMap(int x, int y, int l, int t, int r, int b, const char *path, void *) override
    {
        pictures.push_back(std::to_string(x) + " " + std::to_string(y) + " " + std::to_string(l) + "," +
                           std::to_string(t) + "," + std::to_string(r) + "," + std::to_string(b) + " " + path);
    }
    // The shown markers with that tag, as texts.
    std::vector<std::string> Shown(int tag) const
    {
        std::vector<std::string> out;
        for (const Marker &m : markers)
            if (m.tag == tag && m.shown)
                out.push_back(m.Text());
        return out;
    }
    // Counts calls, not distinct tags: a marker hidden twice in one paint gives 2. The route test
    // relies on this to tell a sweep over all route tags from the hide of a single point.
    int Hidden(int tag) const
    {
        int n = 0;
        for (const Marker &m : markers)
            n += m.tag == tag && !m.shown;
        return n;
    }
    std::vector<Marker> markers;
    std::vector<std::string> pictures;

private:
    iGameWorld *m_pOld;
};

// Builds the texture cache key for a picture path: the file name id, a dash and 0. It has to match
// the key the map uses, or the cache lookups in the load test find nothing.
std::string Key(const char *path)
{
    char k[32];
    t_snprintf(k, sizeof(k), "%u-%d", g_FileName2Id(path), 0);
    return k;
}

// Map 21 has one flag in the settings and map 22 has 1001, one more than the list is expected to
// keep.
class MiniMap : public ::testing::Test {
protected:
    void SetUp() override
    {
        ASSERT_TRUE(m_Cache.ok());
        m_Pak.AddFile("maps\\paint24.jpg", testsupport::EncodeJpeg(testsupport::MakeTestPicture(128, 96)));
        // The file exists but holds no JPEG data, so it covers a failed decode, while a folder
        // with no picture at all covers a failed open.
        m_Pak.AddFile("maps\\junk24.jpg", std::vector<uint8_t>(64, 0x5A));
        std::string flags = "[21]\r\n1_Type=1\r\n1_Point=10,20\r\n1_Content=A\r\n\r\n[22]\r\n";
        for (int n = 1; n <= 1001; ++n)
            flags += std::to_string(n) + "_Type=1\r\n" + std::to_string(n) + "_Point=1,1\r\n";
        m_Pak.AddFile("settings\\minimap.ini", std::vector<uint8_t>(flags.begin(), flags.end()));
        ASSERT_TRUE(m_Pak.Open());
        // The flag list is a global, so it is emptied before and after each test; otherwise
        // markers of one test would show up in the counts of the next.
        m_mapFlagMap.clear();
        g_SetAutoPlay(&m_Robot);
    }
    void TearDown() override
    {
        // The robot marks are a member of this fixture, so the global pointer is cleared before
        // they are destroyed.
        g_SetAutoPlay(nullptr);
        m_mapFlagMap.clear();
    }

    // False means that the ini text could not be read. A map that rejects its geometry still gives
    // true, which is why the tests check IsLoaded separately.
    bool Load(KScenePlaceMapC &map, const std::string &mainKeys, const char *folder = "\\maps\\paint")
    {
        KIniFile ini;
        std::string text = "[MAIN]\r\n" + mainKeys;
        if (!ini.LoadFromBuffer(text.data(), text.size()))
            return false;
        map.Load(&ini, 21, folder);
        return true;
    }

    // The view of the acceptance: (64, 96, 164, 176).
    void LoadWithView(KScenePlaceMapC &map, uint32_t flags = 7)
    {
        ASSERT_TRUE(Load(map, "rect=2,3,5,6\r\n"));
        map.SetShowElemsFlag(flags);
        // The size goes before the focus because the focus is held half a view away from the
        // picture's edges: 100 by 80 pixels keep it at least 50 * 16 = 800 and 40 * 32 = 1280
        // units inside.
        map.SetSize(100, 80);
        map.SetFocusPosition(1500, 3000, true);
    }

    RecordingTextureCache m_Cache;
    testsupport::SpritePak m_Pak;
    KAutoPlayMarks m_Robot;
};

TEST_F(MiniMap, LoadsThePictureAndTheGeometry)
{
    KScenePlaceMapC map;
    ASSERT_TRUE(Load(map, "rect=2,3,5,6\r\n"));
    EXPECT_EQ(1, map.IsLoaded());
    EXPECT_STREQ("\\maps\\paint24.jpg", map.GetPicturePath());
    EXPECT_EQ(128, map.GetPictureWidth());
    EXPECT_EQ(96, map.GetPictureHeight());
    auto enc = m_Cache.callsOf(Kind::AddEncoded);
    ASSERT_EQ(1u, enc.size());
    EXPECT_EQ(Key("\\maps\\paint24.jpg"), enc[0].key);
    int l, t, r, b;
    map.GetMapRect(l, t, r, b);
    // The rect is in regions of 512 by 1024 units: 2 * 512 = 1024, 3 * 1024 = 3072, 5 * 512 = 2560
    // and 6 * 1024 = 6144.
    EXPECT_EQ((std::vector<int>{1024, 3072, 2560, 6144}), (std::vector<int>{l, t, r, b}));
    int minX, minY, maxX, maxY;
    map.GetFocusLimits(minX, minY, maxX, maxY);
    EXPECT_EQ(1024, minX);
    EXPECT_EQ(3072, minY);

    // While the main scene shows it the texture stays cached: no new decode.
    eng::Texture *pShown = m_Cache.Find(Key("\\maps\\paint24.jpg").c_str());
    ASSERT_NE(nullptr, pShown);
    // This reference plays the part of the main scene's. With it held, the second Load finds the
    // texture in the cache and the AddEncoded count stays at 1.
    pShown->retain();
    ASSERT_TRUE(Load(map, "rect=2,3,5,6\r\n"));
    EXPECT_EQ(1u, m_Cache.callsOf(Kind::AddEncoded).size());
    EXPECT_EQ(128, map.GetPictureWidth());
    pShown->release();

    // Both a missing and an undecodable picture lead to the common fallback path, and the map
    // still counts as loaded.
    for (const char *folder : {"\\maps\\none", "\\maps\\junk"}) {
        ASSERT_TRUE(Load(map, "rect=2,3,5,6\r\n", folder));
        EXPECT_EQ(1, map.IsLoaded()) << folder;
        EXPECT_STREQ("maps/tongyong.jpg", map.GetPicturePath()) << folder;
        EXPECT_EQ(128, map.GetPictureWidth()) << folder; // the size stays
    }

    // The same object was loaded just before, so the 0 also shows that a rejected rect clears the
    // earlier loaded state.
    ASSERT_TRUE(Load(map, "rect=2000,0,2001,0\r\n"));
    EXPECT_EQ(0, map.IsLoaded());
    // MapLTRegionIndex replaces the left and top of the rect and is taken as it stands, without
    // the scaling to units.
    ASSERT_TRUE(Load(map, "MapLTRegionIndex=7,9\r\nrect=2,3,5,6\r\n"));
    map.GetMapRect(l, t, r, b);
    EXPECT_EQ(7, l);
    EXPECT_EQ(9, t);
    KScenePlaceMapC none;
    none.Load(nullptr, 21, "\\maps\\paint");
    EXPECT_EQ(0, none.IsLoaded());

    // A map that is not loaded still paints its picture but sends no markers, neither shown nor
    // hidden.
    ASSERT_TRUE(Load(map, "rect=-1,0,0,0\r\n"));
    EXPECT_EQ(0, map.IsLoaded());
    MarkerWorld world;
    map.SetShowElemsFlag(7);
    map.PaintMap(10, 20);
    EXPECT_EQ(1u, world.pictures.size());
    EXPECT_TRUE(world.markers.empty());
}

TEST_F(MiniMap, ViewFollowsTheFocusAndTheSize)
{
    KScenePlaceMapC map;
    ASSERT_TRUE(Load(map, "rect=2,3,5,6\r\n"));
    KScenePlaceMapC &m = map;
    m.SetShowElemsFlag(7);
    int gx, gy, minX, minY, maxX, maxY;
    m.GetGrid(gx, gy);
    m.GetFocusLimits(minX, minY, maxX, maxY);
    // With no size set, the focus may go as far as the picture does. At 16 by 32 units per pixel,
    // 128 by 96 pixels reach 1024 + 128 * 16 = 3072 and 3072 + 96 * 32 = 6144.
    EXPECT_EQ((std::vector<int>{-4096, -8192, 3072, 6144}), (std::vector<int>{gx, gy, maxX, maxY}));
    m.SetSize(100, 80);
    m.SetFocusPosition(1500, 3000, true);
    int fx, fy, l, t, r, b;
    m.GetFocus(fx, fy);
    m.GetView(l, t, r, b);
    // The requested focus is too far up and left, so it moves to 1024 + 800 = 1824 and 3072 + 1280
    // = 4352. The view then starts at the picture's corner, pixel (2 * 32, 3 * 32) = (64, 96).
    EXPECT_EQ((std::vector<int>{1824, 4352}), (std::vector<int>{fx, fy}));
    EXPECT_EQ((std::vector<int>{64, 96, 164, 176}), (std::vector<int>{l, t, r, b}));
    m.GetGrid(gx, gy);
    m.GetFocusLimits(minX, minY, maxX, maxY);
    // The upper limits shrink by half a view too: 3072 - 800 = 2272 and 6144 - 1280 = 4864.
    EXPECT_EQ((std::vector<int>{-4096, -4096, 2272, 4864}), (std::vector<int>{gx, gy, maxX, maxY}));

    // Sizes are held to the range 0 to 896 in both directions.
    m.SetSize(1000, 1000);
    EXPECT_EQ(896, m.GetViewWidth());
    EXPECT_EQ(896, m.GetViewHeight());
    m.SetSize(-5, -5);
    EXPECT_EQ(0, m.GetViewWidth());
    EXPECT_EQ(0, m.GetViewHeight());
}

// Adds the pools and a player whose own NPC is number 1, placed inside the view that LoadWithView
// sets up.
class MiniMapPaint : public MiniMap {
protected:
    void SetUp() override
    {
        MiniMap::SetUp();
        NpcSet.Init();
        Player[CLIENT_PLAYER_INDEX].m_nIndex = 1;
        Put(1, 1, 5 * 2, 10); // own: region (3, 4) cell (5, 10)
        Npc[1].m_MapX = 5;
        // Put worked out region (0, 0) from its small pixel values, so the region is overwritten
        // here. The own NPC ends up at pixel (3 * 32 + 5 * 2, 4 * 32 + 10) = (106, 138).
        Npc[1].m_RegionId = 4 << 16 | 3;
    }
    // An NPC at picture pixel (px, py) (px even).
    static void Put(int i, int kind, int px, int py)
    {
        KNpc &n = Npc[i];
        NpcSet.TakeIndex(i);
        n.m_dwID = 100 + i;
        n.m_Kind = uint8_t(kind);
        n.m_RegionIndex = 0;
        // A region covers 32 by 32 pixels, with cells two pixels wide and one high. Pixel (120,
        // 130) gives region (3, 4) and cell (12, 2); an odd px would lose its last pixel.
        n.m_RegionId = (py / 32) << 16 | (px / 32);
        n.m_MapX = (px / 2) % 16;
        n.m_MapY = py % 32;
        n.m_BattleGroup = -1;
    }
    void TearDown() override
    {
        g_Team[0].Release();
        MiniMap::TearDown();
    }
    coretest::Pools m_Pools;
    testsupport::StandInRecorder m_Rec;
};

TEST_F(MiniMapPaint, OwnDotRouteAndTarget)
{
    KScenePlaceMapC map;
    LoadWithView(map);
    MarkerWorld world;
    map.PaintMap(10, 20);
    // Pixel (106, 138) less the view corner (64, 96) plus the paint position (10, 20) gives (52,
    // 62); the dot is 5 pixels wide and high.
    EXPECT_EQ((std::vector<std::string>{"1 k0 o4 (52,62)-(57,67) FFFFFF00 "}), world.Shown(1));
    EXPECT_EQ(1, world.Hidden(KScenePlaceMapC::COORD_TAG));

    // 3 lacks bit 4 and 5 lacks bit 2. Without either of them the picture and the own dot remain,
    // but the route sends no call at all.
    for (uint32_t flags : {3u, 5u}) {
        KScenePlaceMapC only;
        LoadWithView(only, flags);
        MarkerWorld w;
        m_Robot.m_WalkingPos = {{1800, 4000}};
        only.PaintMap(10, 20);
        EXPECT_EQ(1u, w.pictures.size());
        ASSERT_EQ(1u, w.markers.size()) << flags;
        EXPECT_EQ(1, w.markers[0].tag);
    }

    m_Robot.m_WalkingPos = {{1800, 4000}};
    world.markers.clear();
    map.PaintMap(10, 20);
    // 1800 / 16 = 112 and 4000 / 32 = 125 in the picture, so (58, 49) on screen. The dot of 3 by 3
    // pixels is centred there and starts one pixel up and left.
    EXPECT_EQ((std::vector<std::string>{"2000 k0 o0 (57,48)-(60,51) FF00 "}), world.Shown(2000));
    EXPECT_EQ((std::vector<std::string>{"2999 k3 o0 (57,48)-(0,0) FF000000 \\spr\\ui3\\小地图\\地图小旗帜.spr"}),
              world.Shown(2999));
    EXPECT_EQ((std::vector<std::string>{"100000 k2 o5 (82,38)-(0,0) FFFFFF00 (7, 7)"}), world.Shown(100000));
    EXPECT_EQ(1, world.Hidden(2500)); // the count changed: one sweep

    m_Robot.m_WalkingPos.push_back({1850, 4100});
    world.markers.clear();
    map.PaintMap(10, 20);
    EXPECT_EQ(1, world.Hidden(2500));
    EXPECT_EQ(1u, world.Shown(2001).size());
    world.markers.clear();
    map.PaintMap(10, 20);
    EXPECT_EQ(0, world.Hidden(2500)); // same count: no sweep

    m_Robot.m_WalkingPos.push_back({90000, 4000}); // last point off the mini map
    world.markers.clear();
    map.PaintMap(10, 20);
    EXPECT_EQ(2, world.Hidden(2002));  // the sweep and the point itself
    EXPECT_EQ(2, world.Hidden(2999)); // the sweep and the missing target
    EXPECT_EQ(1, world.Hidden(100000));

    // Route dots take tags from 2000 upwards, and 2999 belongs to the target flag. 1200 points
    // would run past it, so the dots have to stop at 2998 while the flag is still drawn once.
    m_Robot.m_WalkingPos.assign(1200, {1800, 4000});
    world.markers.clear();
    map.PaintMap(10, 20);
    for (const Marker &m : world.markers) {
        if (m.shown && m.kind == 0 && m.tag >= 2000 && m.tag < 100000) {
            EXPECT_LT(m.tag, 2999);
        }
    }
    EXPECT_EQ(1u, world.Shown(2999).size());
}

TEST_F(MiniMapPaint, DotColours)
{
    struct Case {
        const char *name;
        int kind;
        int group;      // -1 none
        int relation;   // of the NPC from the own one
        bool team;
        uint32_t color; // 0: hidden
        int order;
    } cases[] = {
        {"fighter", 0, -1, 1, false, 0xFFA530FF, 2},
        {"fighter ally", 0, 1, 4, false, 0xFF9BFF9B, 2},
        {"fighter enemy", 0, 1, 8, false, 0xFFFF9B9B, 2},
        {"dialog", 3, -1, 1, false, 0xFFA530FF, 2},
        {"team member", 1, -1, 1, true, 0xFF00FF00, 3},
        {"player ally", 1, -1, 4, false, 0xFF9BFF9B, 2},
        {"player other", 1, -1, 1, false, 0xFFFF4800, 2},
        {"group ally player", 1, 1, 4, false, 0xFF00FF00, 2},
        {"group enemy player", 1, 1, 8, false, 0xFFFF0000, 2},
    };
    for (const Case &c : cases) {
        KScenePlaceMapC map;
        LoadWithView(map);
        // Both NPCs get the same group, so the group cases differ in the relation alone.
        Npc[1].m_BattleGroup = c.group;
        Put(5, c.kind, 120, 130);
        // Has to follow Put, which sets the battle group back to -1.
        Npc[5].m_BattleGroup = c.group;
        Player[CLIENT_PLAYER_INDEX].m_cTeam.m_nFlag = c.team;
        testsupport::Relate(1, 5, c.relation);
        // Drops the team left by an earlier case. Member id 105 below is the id that Put gives NPC
        // 5.
        g_Team[0].Release();
        if (c.team)
            g_Team[0].CreateTeam(777, "Cap", 1), g_Team[0].AddMember(105, "Five");
        MarkerWorld world;
        map.PaintMap(10, 20);
        char want[64];
        // NPC 5 stands at pixel (120, 130), so its dot starts at 120 - 64 + 10 = 66 and 130 - 96 +
        // 20 = 54.
        t_snprintf(want, sizeof(want), "5 k0 o%d (66,54)-(71,59) %X ", c.order, c.color);
        EXPECT_EQ((std::vector<std::string>{want}), world.Shown(5)) << c.name;
    }

    // The ninth team member in view is an ordinary player.
    KScenePlaceMapC map;
    LoadWithView(map);
    Npc[1].m_BattleGroup = -1;
    Player[CLIENT_PLAYER_INDEX].m_cTeam.m_nFlag = 1;
    NpcSet.Remove(5); // placed by the cases above
    // Captain NPC 2, members NPCs 3..9, and NPC 10 a second NPC with member 3's id: nine dots
    // would be team dots.
    g_Team[0].CreateTeam(102, "Cap", 1);
    for (int i = 3; i <= 9; ++i)
        g_Team[0].AddMember(100 + i, "M");
    for (int i = 2; i <= 10; ++i)
        Put(i, 1, 100 + 2 * i, 130);
    Npc[10].m_dwID = 103;
    MarkerWorld world;
    map.PaintMap(10, 20);
    // The NPC set's used list runs newest first: the first one placed is the ninth.
    for (int i = 2; i <= 10; ++i)
        ASSERT_EQ(1u, world.Shown(i).size());
    // NPCs 10 down to 3 use up the eight team dots, and NPC 2 comes last. Though it is the
    // captain, it gets the colour and order 2 of an unrelated player.
    EXPECT_NE(std::string::npos, world.Shown(3)[0].find("FF00FF00"));
    EXPECT_NE(std::string::npos, world.Shown(2)[0].find("o2"));
    EXPECT_NE(std::string::npos, world.Shown(2)[0].find("FFFF4800"));

    // Hidden: hidden state, camp 7, no region, outside the view; kind 2 gets no call.
    for (int i = 2; i <= 10; ++i)
        NpcSet.Remove(i);
    Put(2, 0, 120, 130);
    Npc[2].m_HiddenState = 1;
    Put(3, 0, 120, 130);
    Npc[3].m_CurrentCamp = 7;
    Put(4, 0, 120, 130);
    Npc[4].m_RegionIndex = -1;
    // 200 lies beyond the view's right edge at 164.
    Put(5, 0, 200, 130);
    Put(6, 2, 120, 130);
    world.markers.clear();
    map.PaintMap(10, 20);
    for (int i = 2; i <= 5; ++i) {
        EXPECT_TRUE(world.Shown(i).empty()) << i;
        EXPECT_EQ(1, world.Hidden(i)) << i;
    }
    EXPECT_TRUE(world.Shown(6).empty());
    EXPECT_EQ(0, world.Hidden(6));
}

TEST_F(MiniMapPaint, FlagMarkers)
{
    KScenePlaceMapC map;
    LoadWithView(map);
    MarkerWorld world;
    // Painted once before a flag is set; the flag positions checked below belong to this view.
    map.PaintMap(10, 20);
    map.SetFlagMap("5,1,77,106,Hello");
    ASSERT_EQ(1u, m_mapFlagMap.size());
    const KFlagMap &f = m_mapFlagMap.front();
    EXPECT_EQ((std::vector<int>{5, 1, 90, 30}), (std::vector<int>{f.nId, f.nType, f.nX, f.nY}));
    EXPECT_STREQ("Hello", f.szContent);
    world.markers.clear();
    map.PaintMap(10, 20);
    EXPECT_EQ((std::vector<std::string>{"3000 k2 o1 (89,50)-(0,0) FFFFFF00 Hello"}), world.Shown(3000));

    // Id 5 is already in the list, so its marker is replaced and the size stays 1. The new x puts
    // it outside the view, and the paint hides tag 3000 instead of showing it.
    map.SetFlagMap("5,1,92,106,Hello");
    ASSERT_EQ(1u, m_mapFlagMap.size());
    world.markers.clear();
    map.PaintMap(10, 20);
    EXPECT_TRUE(world.Shown(3000).empty());
    EXPECT_EQ(1, world.Hidden(3000));

    // Id -1 is never matched against the list: two equal entries are both appended. Id -2 empties
    // the list and hides the tags at once, here 3000 to 3002, without waiting for a paint.
    map.SetFlagMap("-1,1,1,1,A");
    map.SetFlagMap("-1,1,1,1,A");
    EXPECT_EQ(3u, m_mapFlagMap.size());
    world.markers.clear();
    map.SetFlagMap("-2,0,0,0,");
    EXPECT_TRUE(m_mapFlagMap.empty());
    EXPECT_EQ(1, world.Hidden(3002));

    // For type 2 the content is a sprite path. Paths with "..", a leading slash or a drive colon
    // are refused, as is a text with too few fields, so just the first entry is kept.
    map.SetFlagMap("6,2,10,10,spr\\ui\\a.spr");
    map.SetFlagMap("-1,2,10,10,..\\..\\x.spr");
    map.SetFlagMap("-1,2,10,10,/etc/x");
    map.SetFlagMap("-1,2,10,10,\\spr\\c:\\x.spr");
    map.SetFlagMap("7,1,5");
    ASSERT_EQ(1u, m_mapFlagMap.size());
    EXPECT_STREQ("spr\\ui\\a.spr", m_mapFlagMap.front().szContent);
    // The content ends at the first '#'.
    map.SetFlagMap("8,1,1,1,Hi#there");
    EXPECT_STREQ("Hi", m_mapFlagMap.back().szContent);

    map.LoadMap(22);
    EXPECT_EQ(size_t(KScenePlaceMapC::MARKERS_MAX), m_mapFlagMap.size());
    world.markers.clear();
    map.LoadMap(21);
    // Marker tags are 3000 plus the list position, so 3999 is the thousandth marker of map 22.
    EXPECT_EQ(1, world.Hidden(3999)); // the markers before it hidden
    ASSERT_EQ(1u, m_mapFlagMap.size());
    const KFlagMap &g = m_mapFlagMap.front();
    EXPECT_EQ((std::vector<int>{-1, 1, 10, 20}), (std::vector<int>{g.nId, g.nType, g.nX, g.nY}));
    EXPECT_STREQ("A", g.szContent);
}

// A tap always starts the robot, but the server is notified only when task value 239 is 1.
TEST_F(MiniMapPaint, TapToWalk)
{
    testsupport::FakeNetClient net;
    net.connected = true;
    KScenePlaceMapC map;
    struct Case {
        int x, y, task;
        std::vector<std::pair<int, int>> notifies;
    } cases[] = {
        {1000, 2000, 0, {}},
        {1000, 2000, 1, {{18, 131072500}}},
        {-3, 5, 1, {{18, 393215}}},
    };
    for (const Case &c : cases) {
        Player[CLIENT_PLAYER_INDEX].m_cTask.SetSaveVal(239, c.task);
        m_Rec.calls.clear();
        net.notifies.clear();
        map.SetPathFinder(c.x, c.y);
        // The player's own path walk: the robot walks to (x / 2, y), owned by value 1.
        EXPECT_TRUE(m_Rec.Has("AutoRobotMgr::AutoRunTo " + std::to_string(c.x / 2) + " " + std::to_string(c.y) +
                              " 1 1 0 1"));
        EXPECT_EQ(Player[CLIENT_PLAYER_INDEX].m_nAutoPathOwner, 1);
        // Cleared so that the next case has to set the owner itself.
        Player[CLIENT_PLAYER_INDEX].m_nAutoPathOwner = 0;
        EXPECT_EQ(c.notifies, net.notifies);
    }
}

} // namespace
