/*
 * Checks the parts a player is built from: faction, meridians, saved task values, titles, PK with
 * feud and duel, the partner record and the menu-state sprites. Each test writes the table or ini
 * it needs into a temporary data root, runs the matching init and then reads the global player and
 * NPC pools. What the code announces is caught by a callback, and what it applies to the NPC by an
 * attribute recorder. Because this state is global, the fixture links player and NPC before each
 * test and puts the tables back afterwards, and within a test later checks build on earlier calls.
 */
#include <gtest/gtest.h>

#include <cstring>
#include <string>
#include <vector>

#include "base/code_page.h"
#include "core/npc/magic_name.h"
#include "core/npc/npc.h"
#include "core/npc/npc_set.h"
#include "core/player/faction.h"
#include "core/player/meridian.h"
#include "core/player/player.h"
#include "core/player/player_menu_state_graph.h"
#include "core/player/player_set.h"
#include "core/world/client_callback.h"
#include "support/core_fakes.h"
#include "support/core_pools.h"
#include "support/data_root.h"
#include "support/files.h"
#include "support/player_tables.h"

namespace {

using Bytes = std::vector<unsigned char>;
using Texts = std::vector<std::string>;

// Takes the global callback slot for its lifetime. The destructor empties the slot instead of
// restoring an earlier callback, so two of these must not overlap.
class Notes final : public IClientCallback {
public:
    Notes() { l_pDataChangedNotifyFunc = this; }
    ~Notes() { l_pDataChangedNotifyFunc = nullptr; }
    // For a system message p1 is the address of a record. The text is converted and copied during
    // the call, so nothing here depends on that record living on.
    void CoreDataChanged(unsigned int uId, uintptr_t p1, intptr_t) override {
        ids.push_back(static_cast<int>(uId));
        if (uId == CORE_NOTIFY_SYSTEM_MESSAGE && p1) {
            const auto *m = reinterpret_cast<const KSystemMessage *>(p1);
            texts.push_back(tcvn2utf8(m->szMessage, 0));
            // The four control bytes are ORed into one number, so a 0 proves that each of them was
            // 0.
            controls.push_back(m->eType | m->byConfirmType | m->byPriority | m->byParamSize);
        }
    }
    int Count(int nId) const {
        int n = 0;
        // The comparison yields 0 or 1, which is added to the sum.
        for (int i : ids)
            n += i == nId;
        return n;
    }
    std::vector<int> ids;
    Texts texts;
    std::vector<int> controls;
};

// Records what reaches the player's NPC through ModifyAttrib.
class Applied final : public KAttribRecorder {
public:
    // The recorder is one static slot and the destructor empties it. A second Applied created
    // inside the life of a first would therefore leave the first one deaf.
    Applied() { KNpc::SetAttribRecorder(this); }
    ~Applied() override { KNpc::SetAttribRecorder(nullptr); }
    // Keeps just the first value, in call order, so a test sees which points were applied, in what
    // order and with which sign.
    void OnModifyAttrib(const KNpc &, const KMagicAttrib &a) override {
        got.push_back(std::to_string(a.nValue[0]));
    }
    std::vector<std::string> got;
};

class PlayerParts : public ::testing::Test {
protected:
    // The members are built before this body runs, so the pools are ready here. Player and NPC 5
    // must point at each other: the player finds its NPC by m_nIndex, and the NPC names its player
    // in m_PlayerIndex.
    PlayerParts() {
        testsupport::UseDataRoot(m_Dir.path());
        Me().SetPlayerIndex(CLIENT_PLAYER_INDEX);
        Me().m_nIndex = 5;
        Npc[5].m_Kind = 1;
        Npc[5].m_PlayerIndex = CLIENT_PLAYER_INDEX;
    }
    ~PlayerParts() override {
        // The root has to go first. The folder still exists at this point, and the two inits below
        // would otherwise load the test's own tables again.
        testsupport::ClearDataRoot();
        g_Faction.Init(); // back to the defaults
        MERIDIANSET.INIT();
    }
    KPlayer &Me() { return Player[CLIENT_PLAYER_INDEX]; }
    // Meridian m's points 0..15 with value1 = 100 m + p.
    void WriteMeridians(const std::vector<std::pair<int, int>> &extra = {}) {
        // The first row holds the column names; the points follow as rows of their own.
        testsupport::TableRows rows = {{"Meridian", "Point", "Name", "Value", "Attrib", "U", "V1", "V2", "V3", "W1",
                                        "W2", "W3", "Desc"}};
        // The value names its point: meridian 2, point 0 gives 200, and meridian 0, point 15 gives
        // 15. A recorded number therefore tells which point was applied.
        for (int m = 0; m < 12; ++m)
            for (int p = 0; p < 16; ++p)
                rows.push_back({std::to_string(m), std::to_string(p), "n", "1", "lifemax_v", "",
                                std::to_string(100 * m + p), "0", "0", "1", "2", "3", "d"});
        for (auto &e : extra)
            rows.push_back({std::to_string(e.first), std::to_string(e.second), "bad", "1", "lifemax_v", "", "-999"});
        ASSERT_TRUE(testsupport::WriteTable(m_Dir.path(), testsupport::kMeridianFile, rows));
        ASSERT_EQ(MERIDIANSET.INIT(), 1);
    }

    testsupport::TempDir m_Dir;
    coretest::Pools m_Pools;
    Notes m_Notes;
};

TEST_F(PlayerParts, Factions) {
    EXPECT_EQ(g_Faction.Init(), 0) << "no ini: the defaults";
    for (int i = 0; i < MAX_FACTION; ++i) {
        EXPECT_EQ(g_Faction.Get(i)->m_nId, i);
        EXPECT_EQ(g_Faction.GetCamp(i), 1);
        EXPECT_EQ(g_Faction.GetSeries(i), 0);
    }
    // Faction numbers outside the table answer -1, which differs from the default camp 1 and
    // series 0.
    EXPECT_EQ(g_Faction.GetCamp(14), -1);
    EXPECT_EQ(g_Faction.GetCamp(-1), -1);
    EXPECT_EQ(g_Faction.GetSeries(14), -1);

    // Section 3 sets camp and series, section 5 carries texts longer than their fields, and the
    // other factions have no section.
    const std::string longName(40, 'N');
    ASSERT_TRUE(testsupport::WriteIni(m_Dir.path(), testsupport::kFactionFile,
                                      {{"3", {{"Name", "Test3"}, {"Camp", "2"}, {"Series", "4"}}},
                                       {"5", {{"Name", longName}, {"ShowName", std::string(80, 'S')}}}}));
    ASSERT_EQ(g_Faction.Init(), 1);
    EXPECT_STREQ(g_Faction.Get(3)->m_szName, "Test3");
    EXPECT_EQ(g_Faction.GetCamp(3), 2);
    EXPECT_EQ(g_Faction.GetSeries(3), 4);
    // Faction 4 has no section in the ini, so it keeps the defaults after a successful load.
    EXPECT_EQ(g_Faction.GetCamp(4), 1);
    EXPECT_EQ(g_Faction.GetSeries(4), 0);
    EXPECT_EQ(std::strlen(g_Faction.Get(5)->m_szShowName), 63u) << "cut to the field";

    char buf[64];
    Me().m_cFaction.m_nCurFaction = 5;
    // Filled with 'x' so that a missing terminator would show up in the compared text.
    char small[16];
    std::memset(small, 'x', sizeof(small));
    Me().GetFaction(small, sizeof(small));
    EXPECT_EQ(std::string(small), std::string(15, 'N')) << "15 bytes and a terminator";
    Me().m_cFaction.m_nCurFaction = 3;
    Me().GetFaction(buf, sizeof(buf));
    EXPECT_STREQ(buf, "Test3");
    EXPECT_EQ(Me().GetFactionNo(), 3);

    // Without a faction the text depends on m_nAddTimes: 1 gives the newcomer text, whose trailing
    // space counts, and 0 gives an empty string. The faction number is -1 from then on.
    Me().m_cFaction.LeaveFaction();
    Me().m_cFaction.m_nAddTimes = 1;
    Me().GetFaction(buf, sizeof(buf));
    EXPECT_EQ(tcvn2utf8(buf, 0), "Mới nhập giang hồ ");
    Me().m_cFaction.m_nAddTimes = 0;
    Me().GetFaction(buf, sizeof(buf));
    EXPECT_STREQ(buf, "");
    EXPECT_EQ(Me().GetFactionNo(), -1);
}

TEST_F(PlayerParts, MeridianTable) {
    // One good row with texts that are too long, then three odd ones: meridian 12 is past the last
    // (0 to 11), point 16 is past the last (0 to 15), and the third names an unknown attribute.
    ASSERT_TRUE(testsupport::WriteTable(m_Dir.path(), testsupport::kMeridianFile,
                                        {{"Meridian", "Point", "Name", "Value", "Attrib", "U", "V1", "V2", "V3", "W1",
                                          "W2", "W3", "Desc"},
                                         {"0", "3", std::string(40, 'a'), "7", "lifemax_v", "", "1", "2", "3", "4",
                                          "5", "6", std::string(100, 'd')},
                                         {"12", "0", "x", "1", "lifemax_v", "", "9", "9", "9"},
                                         {"0", "16", "y", "1", "lifemax_v", "", "9", "9", "9"},
                                         {"1", "0", "z", "1", "no_such_attribute", "", "9", "9", "9"}}));
    ASSERT_EQ(MERIDIANSET.INIT(), 1);
    const KMERIDIANPOINT *p = MERIDIANSET.GetPoint(0, 3);
    ASSERT_TRUE(p);
    // 40 characters are cut to 31 plus a terminator; the description below goes from 100 to 79 in
    // the same way.
    EXPECT_EQ(std::strlen(p->szName), 31u);
    EXPECT_EQ(p->nValue, 7);
    EXPECT_EQ(p->sAttrib.nAttribType, g_String2MagicID("lifemax_v"));
    EXPECT_EQ((std::vector<int>{p->sAttrib.nValue[0], p->sAttrib.nValue[1], p->sAttrib.nValue[2]}),
              (std::vector<int>{1, 2, 3}));
    EXPECT_EQ((std::vector<int>{p->nValue2[0], p->nValue2[1], p->nValue2[2]}), (std::vector<int>{4, 5, 6}));
    EXPECT_EQ(std::strlen(p->szDesc), 79u);
    // The skipped row carried 9 in V1. A 0 here shows that it was dropped and not moved onto the
    // nearest valid point.
    EXPECT_EQ(MERIDIANSET.GetPoint(0, 15)->sAttrib.nValue[0], 0) << "row (0, 16) skipped";
    EXPECT_EQ(MERIDIANSET.GetPoint(1, 0)->sAttrib.nAttribType, -1) << "an unknown attribute name";

    KMERIDIANMAP map;
    // The pattern makes untouched memory visible: point 0 has no row, so its 0 must have been
    // copied in.
    std::memset(&map, 0x55, sizeof(map));
    MERIDIANSET.GETMERIDIANMAP(&map, 0);
    EXPECT_EQ(map.Point[3].nValue, 7);
    EXPECT_EQ(map.Point[0].nValue, 0);
    std::memset(&map, 0x55, sizeof(map));
    // Meridian 12 does not exist, so the buffer must keep its 0x55 bytes. The call with a null
    // buffer has to return without writing.
    MERIDIANSET.GETMERIDIANMAP(&map, 12);
    MERIDIANSET.GETMERIDIANMAP(nullptr, 0);
    EXPECT_EQ(map.Point[3].nValue, 0x55555555);

    // A table with nothing but its header counts as a failed load, and the points of the previous
    // load must be gone: (0, 3) falls from 7 to 0.
    ASSERT_TRUE(testsupport::WriteTable(m_Dir.path(), testsupport::kMeridianFile, {{"Meridian", "Point"}}));
    EXPECT_EQ(MERIDIANSET.INIT(), 0) << "one row";
    EXPECT_EQ(MERIDIANSET.GetPoint(0, 3)->nValue, 0);
    std::remove(m_Dir.file(testsupport::kMeridianFile).c_str());
    EXPECT_EQ(MERIDIANSET.INIT(), 0);
}

TEST_F(PlayerParts, MeridianLevels) {
    WriteMeridians();
    // Levels are held to 0..16 and level n covers points 0 to n-1. Raising applies the points from
    // the old level up to the new one less 1: 3 to 20 becomes 3 to 16 and applies points 3 to 15.
    // Lowering 5 to 3 applies points 3 and 4 negated, again in ascending order. For meridian 2, -2
    // to 1 becomes 0 to 1, which is point 0 with value 200.
    struct {
        int m, from, to;
        std::vector<std::string> want;
    } cases[] = {
        {0, 5, 3, {"-3", "-4"}},
        {0, 3, 20, {"3", "4", "5", "6", "7", "8", "9", "10", "11", "12", "13", "14", "15"}},
        {0, 16, 20, {}},
        {0, 20, 3, {"-3", "-4", "-5", "-6", "-7", "-8", "-9", "-10", "-11", "-12", "-13", "-14", "-15"}},
        {0, 0, -2, {}},
        {2, -2, 1, {"200"}},
        {12, 0, 5, {}},
        {-1, 0, 5, {}},
        {0, 4, 4, {}},
    };
    for (auto &c : cases) {
        Applied a;
        MERIDIANSET.LEVELCHANGE(CLIENT_PLAYER_INDEX, c.m, c.from, c.to);
        EXPECT_EQ(a.got, c.want) << c.m << ": " << c.from << " -> " << c.to;
    }
    // Created after the loop on purpose: each Applied in the loop empties the recorder slot when
    // it ends, which would have cut off an earlier one.
    Applied a;
    MERIDIANSET.LEVELCHANGE(0, 0, 0, 5);
    Me().m_nIndex = 0;
    MERIDIANSET.LEVELCHANGE(CLIENT_PLAYER_INDEX, 0, 0, 5);
    EXPECT_TRUE(a.got.empty()) << "player 0, or no NPC";

    Me().m_nIndex = 5;
    // Task 213 holds the level of meridian 0 and task 215 that of meridian 2.
    Me().m_cTask.SetSaveVal(213, 2);
    Me().m_cTask.SetSaveVal(215, 1);
    // Storing such a task can itself apply points, so those records are dropped before UPDATEDATA
    // is measured.
    a.got.clear();
    // Applies the stored levels from the ground up: level 2 gives values 0 and 1 of meridian 0,
    // level 1 gives 200 of meridian 2.
    MERIDIANSET.UPDATEDATA(CLIENT_PLAYER_INDEX);
    EXPECT_EQ(a.got, (std::vector<std::string>{"0", "1", "200"}));

    a.got.clear();
    // Storing the task is enough here. The step from the old value 2 to the new value 4 applies
    // just points 2 and 3.
    Me().m_cTask.SetSaveVal(213, 4);
    EXPECT_EQ(a.got, (std::vector<std::string>{"2", "3"})) << "a stored level 2 raised to 4";
}

TEST_F(PlayerParts, TaskValues) {
    testsupport::FakeNetClient net;
    // The changed flag is raised while in game; the end of this test covers the other case.
    net.inGame = true;
    KPlayerTask &t = Me().m_cTask;
    t.SetSaveVal(300, 7);
    EXPECT_EQ(t.GetSaveVal(300), 7);
    EXPECT_EQ(Me().m_btTaskChanged, 1);
    // Taken while task 300 is held, so n - 1 below means that its entry is really gone and not
    // kept with a 0.
    const size_t n = t.Count();
    t.SetSaveVal(300, 0);
    EXPECT_EQ(t.GetSaveVal(300), 0);
    EXPECT_EQ(t.Count(), n - 1) << "0 erases";
    // A negative id is ignored: it reads as 0 and adds no entry.
    t.SetSaveVal(-1, 5);
    EXPECT_EQ(t.GetSaveVal(-1), 0);
    EXPECT_EQ(t.Count(), n - 1);

    Me().m_btTaskChanged = 0;
    // The first store of 4 raises the flag. It is lowered again so that the repeat can be judged
    // alone.
    t.SetSaveVal(301, 4);
    Me().m_btTaskChanged = 0;
    t.SetSaveVal(301, 4);
    EXPECT_EQ(Me().m_btTaskChanged, 0) << "the same value again";
    // Outside the game the value is still stored, but the changed flag stays down.
    net.inGame = false;
    t.SetSaveVal(302, 1);
    EXPECT_EQ(t.GetSaveVal(302), 1);
    EXPECT_EQ(Me().m_btTaskChanged, 0) << "not in game";

    m_Notes.ids.clear();
    // Two of these three neighbouring ids are announced. The total of 2 below also shows that no
    // other notification came along.
    t.SetSaveVal(2030, 9);
    t.SetSaveVal(2029, 9);
    t.SetSaveVal(2031, 9);
    EXPECT_EQ(m_Notes.Count(CORE_NOTIFY_TASK_VALUE), 2);
    EXPECT_EQ(m_Notes.ids.size(), 2u);
}

TEST_F(PlayerParts, Titles) {
    ASSERT_TRUE(testsupport::WriteDefaultPlayerTables(m_Dir.path()));
    ASSERT_TRUE(PlayerSet.InitTitles());
    Me().m_nIndex = 5;
    // A fixed clock, so that expiry can be tested to the second.
    struct Clock {
        static long long Now() { return 1000000; }
    };
    // The time source is global. The old one is kept and put back at the end of the test, or later
    // tests would run at 1000000.
    KWallSecondsSource old = g_SetWallSecondsSource(&Clock::Now);

    // Titles 0 and 4 have no usable name and get the text for "undetermined".
    EXPECT_EQ(tcvn2utf8(Me().GetTitleName(0).m_szName, 0), "Không xác định");
    EXPECT_EQ(tcvn2utf8(Me().GetTitleName(4).m_szName, 0), "Không xác định");
    EXPECT_STREQ(Me().GetTitleName(1).m_szName, "First");

    KPlayerTask &t = Me().m_cTask;
    // For title 2, task 192 holds the index and task 172 the expiry time.
    t.SetSaveVal(192, 2);
    t.SetSaveVal(172, -1);
    EXPECT_EQ(Me().GetTitleIndex(2), 2);
    // Title numbers out of range read as 0, the same as not held.
    EXPECT_EQ(Me().GetTitleIndex(20), 0);
    EXPECT_EQ(Me().GetTitleIndex(-1), 0);
    EXPECT_EQ(Me().GetTitleTime(2), -1);
    EXPECT_TRUE(Me().IsTitleExist(2)) << "-1 never expires";
    // 999999 lies one second before the clock, so the title is over; 1000060 lies a minute ahead,
    // so it still counts.
    t.SetSaveVal(172, 1000000 - 1);
    EXPECT_FALSE(Me().IsTitleExist(2));
    t.SetSaveVal(172, 1000000 + 60);
    EXPECT_TRUE(Me().IsTitleExist(2));
    EXPECT_FALSE(Me().IsTitleExist(3)) << "not held";
    EXPECT_FALSE(Me().IsTitleExist(4));
    EXPECT_EQ(Me().GetTitleTime(4), 0);

    Me().m_nTitle = 1;
    // A temporary title of 0 leaves the shown title alone, while 2 also becomes the shown title.
    Me().SetTempTitle(0);
    EXPECT_EQ(Me().m_nTempTitle, 0);
    EXPECT_EQ(Me().m_nTitle, 1);
    Me().SetTempTitle(2);
    EXPECT_EQ(Me().m_nTempTitle, 2);
    EXPECT_EQ(Me().m_nTitle, 2);
    // Title 9 is refused and the current one stays.
    Me().SetTitle(9);
    EXPECT_EQ(Me().m_nTitle, 2);
    // Storing task 210 switches the title at once, and task 211 does so for the temporary one; no
    // setter is called here.
    t.SetSaveVal(210, 3);
    EXPECT_EQ(Me().m_nTitle, 3);
    EXPECT_EQ(Me().GetActiveTitle(), 3);
    t.SetSaveVal(211, 1);
    EXPECT_EQ(Me().m_nTempTitle, 1);
    g_SetWallSecondsSource(old);
}

TEST_F(PlayerParts, PkValueAndModes) {
    KPlayerPK &pk = Me().m_cPK;
    // Four calls give three messages. That fits a comparison made before the value is held to
    // 0..10: 10 on a stored 10 is silent, while 15 on it is announced again as 10.
    pk.SetPKValue(15);
    EXPECT_EQ(pk.GetPKValue(), 10);
    pk.SetPKValue(10);
    pk.SetPKValue(15);
    pk.SetPKValue(-3);
    EXPECT_EQ(pk.GetPKValue(), 0);
    EXPECT_EQ(m_Notes.texts, (Texts{"Trị số PK hiện tại là 10", "Trị số PK hiện tại là 10", "Trị số PK hiện tại là 0"}));
    EXPECT_EQ(m_Notes.controls, (std::vector<int>{0, 0, 0}));

    m_Notes.texts.clear();
    pk.SetNormalPkState(2, 1);
    EXPECT_EQ(Npc[5].m_PKState, 2);
    EXPECT_EQ(pk.GetNormalPKState(), 2);
    // State 7 is unknown and gets the training text. The last call passes 0 as its second argument
    // and adds no message, so five calls leave four texts.
    pk.SetNormalPkState(7, 1);
    pk.SetNormalPkState(1, 1);
    pk.SetNormalPkState(3, 1);
    pk.SetNormalPkState(0, 0);
    EXPECT_EQ(m_Notes.texts, (Texts{"Trạng thái PK ở dạng thức giết người", "Trạng thái PK ở dạng luyện công",
                                    "Trạng thái PK ở dạng chiến đấu", "Trạng thái PK ở dạng thức bang chiến"}));

    testsupport::FakeNetClient net;
    // The request puts the state right behind the message byte 0x71.
    pk.ApplySetNormalPkState(2);
    ASSERT_EQ(net.packets.size(), 1u);
    EXPECT_EQ(net.packets[0], (Bytes{0x71, 0x02}));

    // Feud requests.
    net.packets.clear();
    m_Notes.texts.clear();
    // The set must be reset before slot 40 is taken, because the request looks its target up there
    // by server id.
    NpcSet.Init();
    ASSERT_TRUE(NpcSet.TakeIndex(40));
    Npc[40].m_dwID = 0x01020304;
    Npc[40].m_Kind = 1;
    Npc[5].m_FightMode = 1;
    pk.ApplyEnmityPK(0x01020304);
    ASSERT_EQ(net.packets.size(), 1u);
    // The id follows the message byte with its lowest byte first: 0x01020304 is sent as 04 03 02
    // 01.
    EXPECT_EQ(net.packets[0], (Bytes{0x72, 0x04, 0x03, 0x02, 0x01}));
    Npc[40].m_Kind = 0;
    pk.ApplyEnmityPK(0x01020304);
    EXPECT_EQ(net.packets.size(), 1u) << "a monster";
    Npc[5].m_FightMode = 0;
    pk.ApplyEnmityPK(0x01020304);
    // The fight mode is still 0 here, yet the text is the one for a running feud, so that check
    // comes before the fight mode.
    pk.m_nEnmityState = 2;
    pk.ApplyEnmityPK(0x01020304);
    EXPECT_EQ(net.packets.size(), 1u);
    EXPECT_EQ(m_Notes.texts, (Texts{"Bạn hiện giờ đang ở trong trạng thái phi chiến đấu!",
                                    "Bạn đang cùng với người khác giết thù!"}));
}

TEST_F(PlayerParts, FeudAndDuel) {
    KPlayerPK &pk = Me().m_cPK;
    // State 1 is a countdown: m_nEnmityState stays 0 while the time is set to 90, which the
    // message calls 5 seconds (18 counts each).
    pk.SetEnmityPKState(1, 9, "Ab", 0);
    EXPECT_EQ(pk.m_nEnmityState, 0);
    EXPECT_EQ(pk.m_nEnmityTime, 90);
    EXPECT_EQ(pk.m_dwEnmityID, 9u);
    EXPECT_EQ(m_Notes.texts, (Texts{"Ab cùng với Bạn tiến hành cừu sát", "Sau 5 giây bắt đầu tiến hành cừu sát"}));

    m_Notes.texts.clear();
    // Id 0 and a null name keep the opponent given at the countdown. State 0 then clears both, and
    // repeating it is silent, so three calls leave two texts.
    pk.SetEnmityPKState(2, 0, nullptr, 0);
    EXPECT_EQ(pk.m_nEnmityState, 2);
    EXPECT_EQ(pk.m_nEnmityTime, 0);
    EXPECT_EQ(pk.m_dwEnmityID, 9u);
    EXPECT_STREQ(pk.m_szEnmityName, "Ab");
    pk.SetEnmityPKState(0, 0, nullptr, 0);
    EXPECT_EQ(pk.m_nEnmityState, 0);
    EXPECT_EQ(pk.m_dwEnmityID, 0u);
    EXPECT_STREQ(pk.m_szEnmityName, "");
    pk.SetEnmityPKState(0, 0, nullptr, 0);
    EXPECT_EQ(m_Notes.texts, (Texts{"Bắt đầu tiến hành cừu sát", "Trạng thái cừu sát kết thúc"}));

    // Names from the server keep at most 31 characters.
    const std::string longName(40, 'Z');
    m_Notes.texts.clear();
    pk.SetEnmityPKState(1, 3, longName.c_str(), 0);
    EXPECT_EQ(std::string(pk.m_szEnmityName), std::string(31, 'Z'));
    ASSERT_FALSE(m_Notes.texts.empty());
    // The message is built from the name already cut: 31 letters, then the space before the
    // sentence.
    EXPECT_EQ(m_Notes.texts[0].substr(0, 32), std::string(31, 'Z') + " ");
    // A non-zero id replaces the stored one, unlike the 0 above.
    pk.SetEnmityPKState(2, 4, longName.c_str(), 0);
    EXPECT_EQ(pk.m_dwEnmityID, 4u);

    m_Notes.texts.clear();
    Npc[5].m_PKState = 2;
    pk.m_nNormalPKState = 2;
    // The feud from above is still running. Starting a duel ends it first, which gives the text,
    // and sets the player's own PK state to 0. The null name becomes an empty string.
    pk.SetExercisePKState(1, 5, nullptr);
    EXPECT_EQ(m_Notes.texts, Texts{"Trạng thái cừu sát kết thúc"});
    EXPECT_EQ(pk.m_nExerciseState, 1);
    EXPECT_EQ(pk.m_dwExerciseID, 5u);
    EXPECT_STREQ(pk.m_szExerciseName, "");
    EXPECT_EQ(pk.m_nNormalPKState, 0);
    EXPECT_EQ(Npc[5].m_PKState, 2) << "the NPC's byte stays";
    pk.SetExercisePKState(1, 6, longName.c_str());
    EXPECT_EQ(std::strlen(pk.m_szExerciseName), 31u);
    // Ending the duel clears the id even though the message still names opponent 6.
    pk.SetExercisePKState(0, 6, "x");
    EXPECT_EQ(pk.m_nExerciseState, 0);
    EXPECT_EQ(pk.m_dwExerciseID, 0u);

    pk.m_nPKValue = 4;
    pk.m_nEnmityState = 2;
    // Init ends the feud but leaves the PK value at 4.
    pk.Init();
    EXPECT_EQ(pk.m_nEnmityState, 0);
    EXPECT_EQ(pk.GetPKValue(), 4);
}

TEST_F(PlayerParts, PartnerRecord) {
    KPlayerPartner &p = Me().m_cPartner;
    p.Init(CLIENT_PLAYER_INDEX);
    // One leading byte and 52 bytes of record. Byte i holds i + 100, at most 152, so a shift by
    // one would be seen.
    uint8_t msg[53];
    for (int i = 0; i < 53; ++i)
        msg[i] = static_cast<uint8_t>(i + 100);
    p.s2cPartnerInfo(msg, 40);
    EXPECT_EQ(p.m_Record[0], 0) << "a short message changes nothing";
    p.s2cPartnerInfo(msg, sizeof(msg));
    // The record starts at byte 1 of the message: 101 is msg[1], and 152 in the last place is
    // msg[52].
    EXPECT_EQ(p.m_Record[0], 101);
    EXPECT_EQ(p.m_Record[51], 152);
    p.Clear();
    EXPECT_EQ(p.m_Record[51], 0);
}

TEST_F(PlayerParts, MenuStateSprites) {
    KPlayerMenuStateGraph graph;
    EXPECT_FALSE(graph.Init()) << "no table";
    testsupport::TableRows rows = {{"State", "Spr"}};
    for (int i = 1; i <= 9; ++i)
        rows.push_back({std::to_string(i), "spr\\state" + std::to_string(i) + ".spr"});
    // Row 0 is the header, so row 3 is state 3. Its 100 characters are later read back as 79 plus
    // a terminator.
    rows[3][1] = std::string(100, 'x');
    ASSERT_TRUE(testsupport::WriteTable(m_Dir.path(), testsupport::kMenuStateFile, rows));
    ASSERT_TRUE(graph.Init());
    char buf[MENU_STATE_SPR_SIZE];
    graph.GetStateSpr(1, buf);
    EXPECT_STREQ(buf, "spr\\state1.spr");
    graph.GetStateSpr(8, buf);
    EXPECT_STREQ(buf, "spr\\state8.spr");
    graph.GetStateSpr(3, buf);
    EXPECT_EQ(std::strlen(buf), 79u);
    graph.GetStateSpr(0, buf);
    EXPECT_STREQ(buf, "");
    // The old text shows that the buffer is emptied and not just left alone: state 9 has a row in
    // the table, yet it is outside the range served.
    std::strcpy(buf, "old");
    graph.GetStateSpr(9, buf);
    EXPECT_STREQ(buf, "");
    // A null buffer has to be accepted.
    graph.GetStateSpr(-1, nullptr);
}

} // namespace
