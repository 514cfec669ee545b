/*
 * Casts skills built from table rows and reads the results back out of the global missile pool. A
 * test loads its rows, fetches a skill with Get, calls Cast or one of the missile events, then
 * compares positions and fields in slot order. Those slot numbers hold because the fixture empties
 * the pool, so M(1) is the first missile made after a ClearMissles. The pools, the templates, the
 * manual-range record and the log sink are shared global state, so a test that changes them midway
 * has to reset them before its next case. The tests go from layouts and start frames through
 * refused casts, filled fields and events to manual ranges.
 */
#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "base/random.h"
#include "core/npc/magic_name.h"
#include "core/npc/skill_list.h"
#include "platform/host/log.h"
#include "skill_cast_fixture.h"

namespace skillcast {
namespace {

using Layouts = SkillCastTest;

// One cast and the missiles it must leave. N goes to ChildSkillNum and P1 and P2 to Param1 and
// Param2, whose meaning depends on the form. An x of -2 means that y is a direction from 0 to 63
// instead of a map coordinate. The shots are listed in the order of creation.
struct LayoutCase {
    int form, N, P1, P2;
    int x, y;
    std::vector<Shot> shots;
    // Left out of most rows, so the caster stands at 1000 unless a case moves it toward the map
    // edge.
    int npcX = 1000;
};

// Builds the points row by row, x running fastest, because Shots returns missiles in slot order
// and the comparison is order sensitive. A dir of -1 matches whatever direction the missile has.
std::vector<Shot> Grid(std::vector<int> xs, std::vector<int> ys, int dir) {
    std::vector<Shot> out;
    for (int y : ys)
        for (int x : xs)
            out.push_back({x, y, dir});
    return out;
}

// Form 0 lays a row across the aim. Aimed straight down from (1000, 1000) with spacing 10 and
// three missiles, it starts at 1000 + 30 / 2 = 1015 and goes on to 1005 and 995. With P2 0 the row
// lies at the target and flies along itself, direction 16; with P2 5 it lies at the caster and
// flies at the target, direction 0. It needs a target point, so a bare direction lays nothing.
TEST_F(Layouts, PointsAndDirectionsByForm) {
    // Form 2 fans out around the aim, P1 directions apart and P2 away from the caster. The first
    // direction is the aim less P1 times N / 2 in whole numbers: 10 - 4 x 1 = 6 for three missiles
    // and 10 - 4 x 2 = 2 for four. Four missiles are therefore the same fan with one more in
    // front, which is why the lists are joined.
    const std::vector<Shot> spread3 = {{944, 1083, 6}, {916, 1055, 10}, {901, 1019, 14}};
    std::vector<Shot> spread4 = {{980, 1098, 2}};
    spread4.insert(spread4.end(), spread3.begin(), spread3.end());
    // Form 4 with an odd N is an N x N square, but an even N gives a diamond. For N 4 and spacing
    // 10 the points lie at most N / 2 = 2 steps from the target, counting steps in x plus steps in
    // y, so the rows hold 1, 3, 5, 3 and 1 missiles.
    const std::vector<Shot> disc4 = {{1200, 980, 48},  {1190, 990, 48},  {1200, 990, 48},  {1210, 990, 48},
                                     {1180, 1000, 48}, {1190, 1000, 48}, {1200, 1000, 48}, {1210, 1000, 48},
                                     {1220, 1000, 48}, {1190, 1010, 48}, {1200, 1010, 48}, {1210, 1010, 48},
                                     {1200, 1020, 48}};
    // Zones use the cell size 32 as spacing and begin at the centre less N x 16: 952 for N 3, 936
    // for N 4. P1 1 also cuts the square to a circle of radius 64, so (968, 936), about 71 away,
    // is dropped. An even N stops at 1032 and has no column or row at 1064, which makes the shape
    // lopsided. A single missile goes on the centre itself.
    const std::vector<Shot> zone4 = {{1000, 936, 48},  {968, 968, 48},  {1000, 968, 48},  {1032, 968, 48},
                                     {936, 1000, 48},  {968, 1000, 48}, {1000, 1000, 48}, {1032, 1000, 48},
                                     {968, 1032, 48},  {1000, 1032, 48}, {1032, 1032, 48}};
    // Form 1 steps P1 away from the caster, so 1000 gives 960, 920 and 880 toward direction 16.
    // Aimed at the caster's own point it falls back to the facing, 48. Started from x 50, only the
    // missile at 10 is laid, since the next point would be -30. Form 3 turns by 64 / 4 = 16 for
    // each missile and circles the caster with P1 0, the target with P1 1.
    const LayoutCase cases[] = {
        {1, 3, 40, 0, -2, 16, {{960, 1000, 16}, {920, 1000, 16}, {880, 1000, 16}}},
        {1, 3, 40, 0, 1000, 1200, {{1000, 1040, 0}, {1000, 1080, 0}, {1000, 1120, 0}}},
        {1, 3, 40, 0, 1000, 1000, {{1040, 1000, 48}, {1080, 1000, 48}, {1120, 1000, 48}}},
        {2, 3, 4, 100, -2, 10, spread3},
        {2, 4, 4, 100, -2, 10, spread4},
        {3, 4, 0, 100, 1000, 1500, {{1000, 1100, 0}, {900, 1000, 16}, {1000, 900, 32}, {1100, 1000, 48}}},
        {3, 4, 1, 100, 1000, 1500, {{1000, 1600, 0}, {900, 1500, 16}, {1000, 1400, 32}, {1100, 1500, 48}}},
        {4, 3, 10, 0, 1200, 1000, Grid({1190, 1200, 1210}, {990, 1000, 1010}, 48)},
        {4, 4, 10, 0, 1200, 1000, disc4},
        {5, 3, 0, 0, 1200, 1000, Grid({952, 984, 1016}, {952, 984, 1016}, 48)},
        {6, 3, 0, 0, 1200, 1000, Grid({1152, 1184, 1216}, {952, 984, 1016}, 48)},
        {5, 4, 1, 0, 1200, 1000, zone4},
        {5, 1, 0, 0, 1200, 1000, {{1000, 1000, 48}}},
        {0, 3, 10, 0, 1000, 1100, {{1015, 1100, 16}, {1005, 1100, 16}, {995, 1100, 16}}},
        {0, 3, 10, 5, 1000, 1100, {{1015, 1000, 0}, {1005, 1000, 0}, {995, 1000, 0}}},
        {0, 3, 10, 0, -2, 16, {}},
        {1, 3, 40, 0, -2, 16, {{10, 1000, 16}}, 50},
        {8, 3, 10, 10, 1200, 1000, {}},
    };
    // Case i becomes skill 100 + i, and all rows go in with one Load, so the index printed by a
    // failure also gives the skill id.
    std::vector<SkillRow> rows;
    for (size_t i = 0; i < sizeof(cases) / sizeof(cases[0]); ++i) {
        const LayoutCase &c = cases[i];
        rows.push_back(Skill(100 + int(i), {{"MisslesForm", std::to_string(c.form)},
                                            {"ChildSkillNum", std::to_string(c.N)},
                                            {"Param1", std::to_string(c.P1)},
                                            {"Param2", std::to_string(c.P2)}}));
    }
    ASSERT_EQ(Load(rows), 1);
    for (size_t i = 0; i < sizeof(cases) / sizeof(cases[0]); ++i) {
        const LayoutCase &c = cases[i];
        // Emptying the pool makes slots count from 1 again, so that slot order is creation order
        // for this case alone.
        ClearMissles();
        MoveNpc(Npc[1], c.npcX, 1000);
        const KSkill *s = Get(100 + int(i));
        ASSERT_NE(s, nullptr);
        // Cast reports 1 even when the form lays nothing, as in the cases with an empty list, so
        // the return value alone does not prove that a missile exists.
        EXPECT_EQ(s->Cast(1, c.x, c.y, 0, 0), 1) << i;
        EXPECT_EQ(Shots(), c.shots) << "case " << i << ": form " << c.form << " N " << c.N;
        for (int n : Live()) {
            EXPECT_EQ(M(n).m_nSkillId, 100 + int(i));
            EXPECT_EQ(M(n).m_nDir, M(n).m_nShowDir);
        }
    }
}

// Checks the flight vector, held in units of 1024 to the whole, and the launch point. Template 7
// flies straight, while skills 11 to 13 use template 8, which the test turns into a thrown
// missile.
TEST_F(Layouts, HeadingsAndStartPoints) {
    ASSERT_EQ(Load({Skill(10, {{"MisslesForm", "1"}, {"ChildSkillNum", "3"}, {"Param1", "40"}}),
                    Skill(11, {{"MisslesForm", "1"}, {"ChildSkillNum", "1"}, {"Param1", "40"}, {"ChildSkillId", "8"}}),
                    Skill(12, {{"MisslesForm", "2"}, {"ChildSkillNum", "1"}, {"Param2", "100"}, {"ChildSkillId", "8"}}),
                    Skill(13, {{"MisslesForm", "4"}, {"ChildSkillId", "8"}})}),
              1);
    // Aimed line: the unit vector and the launch point.
    ASSERT_EQ(Get(10)->Cast(1, 1000, 1200, 0, 0), 1);
    // Straight down from (1000, 1000) is the vector (0, 1024). The launch point of each missile is
    // the caster's place, not the missile's own first point on the line.
    for (int n : Live()) {
        EXPECT_EQ(M(n).m_nXFactor, 0);
        EXPECT_EQ(M(n).m_nYFactor, 1024);
        EXPECT_EQ(M(n).m_nLaunchX, 1000);
        EXPECT_EQ(M(n).m_nLaunchY, 1000);
    }
    // A thrown missile (move kind 7) of the aimed line: T = 200 / 10, vertical speed 4 x 19 / 2.
    ClearMissles();
    // These settings must follow ClearMissles, which resets each template; set before it they
    // would be lost.
    T(8).m_nMoveKind = 7;
    T(8).m_nSpeed = 10;
    T(8).m_nZAcc = 4;
    ASSERT_EQ(Get(11)->Cast(1, 1200, 1000, 0, 0), 1);
    ASSERT_EQ(Live().size(), 1u);
    EXPECT_EQ(M(1).m_nZSpeed, 38);
    EXPECT_EQ(M(1).m_nXFactor, 1024);
    // The spread sets the heading for every move kind; the disc only for 1, 5 and 100.
    ClearMissles();
    // The reset above also cleared speed and acceleration, and only the move kind is set again,
    // because these two casts check headings and not the vertical speed.
    T(8).m_nMoveKind = 7;
    ASSERT_EQ(Get(12)->Cast(1, -2, 16, 0, 0), 1);
    ASSERT_EQ(Live().size(), 1u);
    EXPECT_EQ(M(1).m_nXFactor, -1024);
    EXPECT_EQ(M(1).m_nYFactor, 0);
    // No clearing comes before this cast, so its missile takes slot 2. The heading stays (0, 0)
    // for move kind 7, and the launch point is the target, where the disc is centred.
    ASSERT_EQ(Get(13)->Cast(1, 1000, 1200, 0, 0), 1);
    ASSERT_EQ(Live().size(), 2u);
    EXPECT_EQ(M(2).m_nXFactor, 0);
    EXPECT_EQ(M(2).m_nYFactor, 0);
    EXPECT_EQ(M(2).m_nLaunchX, 1000);
    EXPECT_EQ(M(2).m_nLaunchY, 1200);
}

// With BaseSkill 0 the child id names a skill instead of a missile template. Skill 20 is cast once
// at each of the nine zone points, and the missiles carry its id while NPC 1 stays the launcher.
TEST_F(Layouts, ChildSkillAtEachZonePoint) {
    ASSERT_EQ(Load({Skill(10, {{"BaseSkill", "0"}, {"MisslesForm", "5"}, {"ChildSkillNum", "3"}, {"ChildSkillId", "20"},
                               {"ChildSkillLevel", "1"}}),
                    Skill(20)}),
              1);
    ASSERT_EQ(Get(10)->Cast(1, 1200, 1000, 0, 0), 1);
    // The -1 leaves directions out of the comparison, so only the nine places and their order
    // count.
    EXPECT_EQ(Shots(), Grid({952, 984, 1016}, {952, 984, 1016}, -1));
    for (int n : Live()) {
        EXPECT_EQ(M(n).m_nSkillId, 20);
        EXPECT_EQ(M(n).m_nLauncher, 1);
    }
}

// Asks for far more points than the pool has slots. The layout must stop quietly when no slot is
// left, and the cast still counts as done.
TEST_F(Layouts, FullPoolEndsTheLayout) {
    ASSERT_EQ(Load({Skill(10, {{"ChildSkillNum", "1000"}, {"Param1", "1"}})}), 1);
    EXPECT_EQ(Get(10)->Cast(1, 1200, 1000, 0, 0), 1);
    // Slot 0 is never handed out, because 0 is the answer for no free slot, so 499 live missiles
    // are a full pool.
    EXPECT_EQ(Live().size(), 499u);
    EXPECT_EQ(MissleSet.FindFree(), 0);
}

// Directions run from 0 to 63, starting straight down and turning through left at 16, up at 32 and
// right at 48; (100, 100) lies halfway between right and down, at 56. The distance of 3000000 has
// a square of 9 x 10^12, too large for 32 bits, and must still give 48.
TEST_F(Layouts, DirectionOfTheAim) {
    ASSERT_EQ(Load({Skill(10)}), 1);
    struct {
        int dx, dy, dir;
    } cases[] = {{0, 100, 0},    {-100, 0, 16}, {0, -100, 32}, {100, 0, 48},
                 {100, 100, 56}, {-100, 100, 8}, {0, 0, 63},   {3000000, 0, 48}};
    for (auto &c : cases) {
        ClearMissles();
        ASSERT_EQ(Get(10)->Cast(1, 1000 + c.dx, 1000 + c.dy, 0, 0), 1);
        ASSERT_EQ(Live().size(), 1u) << c.dx << "," << c.dy;
        EXPECT_EQ(M(1).m_nDir, c.dir) << c.dx << "," << c.dy << " (no direction reduces -1 to 63)";
    }
}

// Server-sent points and table values at the ends of their ranges stay defined (the sanitizer
// build checks every product).
TEST_F(Layouts, ExtremePointsAndValues) {
    // Used for both parameters of forms 0 to 7: three steps of 1000000000 already pass the 32-bit
    // maximum of 2147483647.
    const std::string big = "1000000000";
    std::vector<SkillRow> rows;
    for (int form = 0; form <= 7; ++form)
        rows.push_back(Skill(100 + form, {{"MisslesForm", std::to_string(form)}, {"ChildSkillNum", "3"},
                                          {"Param1", big}, {"Param2", big}, {"WaitTime", "2147483647"},
                                          {"MslsGenerate", "5"}, {"MslsGenerateData", "2147483647"}}));
    // The ninth skill throws template 8 along a line, so that flight time and vertical speed are
    // worked out from extreme values too.
    rows.push_back(Skill(108, {{"MisslesForm", "1"}, {"ChildSkillId", "8"}}));
    ASSERT_EQ(Load(rows), 1);
    T(8).m_nMoveKind = 7;
    T(8).m_nSpeed = 1;
    T(8).m_nZAcc = 2147483647;
    const int kMax = 2147483647, kMin = -kMax - 1;
    const int points[][2] = {{kMax, kMax}, {kMax, 0}, {0, kMax}, {-2, kMin}, {-2, kMax}, {kMin + 1, 5}, {1, kMin + 1}};
    // Swallows log text for the loop, since negative target points are logged. The sink is global
    // and has to be put back after the loop.
    host::setLogSink([](host::LogLevel, const std::string &, const std::string &) {});
    for (int id = 100; id <= 108; ++id) {
        for (auto &p : points) {
            ClearMissles();
            // Repeated for each point because ClearMissles has just reset template 8.
            T(8).m_nMoveKind = 7;
            T(8).m_nSpeed = 1;
            T(8).m_nZAcc = 2147483647;
            // The result is not checked, as a point may be refused or lie outside the region. What
            // matters is that the arithmetic stays defined and that a missile which was laid has
            // no negative coordinate.
            Get(id)->Cast(1, p[0], p[1], kMax, 0);
            int x = p[0], y = p[1];
            Get(id)->CanCastSkill(1, x, y);
            for (const Shot &s : Shots()) {
                EXPECT_GE(s.x, 0);
                EXPECT_GE(s.y, 0);
            }
        }
    }
    host::setLogSink(nullptr);
}

// An x of -50 is neither the target mode (-1) nor the direction mode (-2), so the pair is taken as
// a map point and mentioned once at Debug level.
TEST_F(Layouts, NegativeTargetPointIsUsedAndLogged) {
    ASSERT_EQ(Load({Skill(10, {{"MisslesForm", "5"}})}), 1);
    std::vector<std::string> lines;
    host::setLogSink([&](host::LogLevel level, const std::string &, const std::string &text) {
        if (level == host::LogLevel::Debug)
            lines.push_back(text);
    });
    EXPECT_EQ(Get(10)->Cast(1, -50, 900, 0, 0), 1);
    // The sink writes into a local vector through a reference, so it is taken off before the first
    // ASSERT, which could leave the test while the sink still pointed at that vector.
    host::setLogSink(nullptr);
    EXPECT_EQ(Live().size(), 1u) << "the zone at the caster is still laid";
    ASSERT_EQ(lines.size(), 1u);
    EXPECT_NE(lines[0].find("(-50, 900)"), std::string::npos) << lines[0];
}

// Start frame of missile i for each generate kind, with wait 2, data 3 and five missiles. Kind 1
// adds the data once: 2 + 3 = 5. Kind 2 adds it per missile: 2 + 3 x 3 = 11. Kind 5 grows with the
// distance from the middle missile, index 2: missile 0 gives 2 + 2 x 3 = 8 and missile 2 gives 2.
// Kinds 0 and 9 leave the bare wait.
TEST(SkillGenerateTime, StartFramesByKind) {
    KSkill s;
    s.m_nWaitTime = 2;
    s.m_nMissleGenerateData = 3;
    s.m_nChildSkillNum = 5;
    struct {
        int kind, i, lo, hi;
    } cases[] = {{1, 7, 5, 5}, {2, 3, 11, 11}, {3, 1, 4, 6}, {4, 9, 2, 4}, {5, 0, 8, 8},
                 {5, 2, 2, 2}, {0, 3, 2, 2},   {9, 3, 2, 2}};
    for (auto &c : cases) {
        s.m_eMissleGenerateStyle = c.kind;
        // Kinds 3 and 4 draw random numbers, so each case is asked forty times and held to its
        // bounds. Kind 4 stays within 2 + 0 and 2 + 2.
        for (int k = 0; k < 40; ++k) {
            const int t = s.GetMissleGenerateTime(c.i);
            EXPECT_GE(t, c.lo) << c.kind;
            EXPECT_LE(t, c.hi) << c.kind;
        }
    }
    s.m_eMissleGenerateStyle = 5;
    // A lone missile is its own middle, so kind 5 adds nothing to the wait.
    s.m_nChildSkillNum = 1;
    EXPECT_EQ(s.GetMissleGenerateTime(0), 2);
    s.m_eMissleGenerateStyle = 4;
    s.m_nMissleGenerateData = 0;
    EXPECT_EQ(s.GetMissleGenerateTime(0), 2) << "no random range";
}

using CastChecks = SkillCastTest;

// The last argument of Cast tells what the launcher index means: 0 an NPC, 2 a missile; 1 is
// refused here. With x -1 the y is the slot of a target NPC. Each refusal has to come before
// anything is laid, which the empty pool confirms.
TEST_F(CastChecks, RefusedLaunchersAndTargets) {
    ASSERT_EQ(Load({Skill(10), Skill(11, {{"SkillStyle", "2"}}), Skill(12, {{"SkillStyle", "3"}})}), 1);
    const KSkill *s = Get(10);
    // NPC 2 is moved to another sub world than the caster's, while NPC 3 stays in the same one as
    // a valid target.
    PutNpc(2, 1200, 1000).m_SubWorldIndex = 1;
    PutNpc(3, 1300, 1000);
    EXPECT_EQ(s->Cast(-1, 1200, 1000, 0, 0), 0);
    EXPECT_EQ(s->Cast(1, 1200, 1000, 0, 1), 0);
    // 1024 is one past the last NPC slot, and is also refused as a target below.
    EXPECT_EQ(s->Cast(1024, 1200, 1000, 0, 0), 0);
    EXPECT_EQ(s->Cast(500, 1200, 1000, 0, 2), 0);
    EXPECT_EQ(s->Cast(5, 1200, 1000, 0, 2), 0) << "a free missile slot";
    EXPECT_EQ(s->Cast(1, -1, 2, 0, 0), 0) << "target in another sub world";
    EXPECT_EQ(s->Cast(1, -1, -5, 0, 0), 0) << "checked before the slot is read";
    EXPECT_EQ(s->Cast(1, -1, 1024, 0, 0), 0);
    EXPECT_EQ(s->Cast(1, -1, 4, 0, 0), 0) << "an empty slot";
    EXPECT_EQ(s->Cast(1, -3, -4, 0, 0), 0);
    EXPECT_TRUE(Live().empty());
    // Styles 2 and 3 are accepted and return 1, yet lay no missile of their own.
    EXPECT_EQ(Get(11)->Cast(1, 1200, 1000, 0, 0), 1);
    EXPECT_EQ(Get(12)->Cast(1, 1200, 1000, 0, 0), 1);
    EXPECT_TRUE(Live().empty());
    // Target mode: the target NPC's position, the target recorded with its id.
    EXPECT_EQ(s->Cast(1, -1, 3, -7, 0), 1);
    ASSERT_EQ(Shots(), std::vector<Shot>({{1300, 1000, 48}}));
    EXPECT_EQ(M(1).m_nTargetNpc, 3);
    EXPECT_EQ(M(1).m_dwTargetNpcId, 1003u);
    EXPECT_EQ(M(1).m_nStartLifeTime, 0) << "a negative delay counts as 0";
}

// A start event casts a second skill at the same target right after the skill's own missiles are
// laid, so the skill's own missile has the lower slot. Skill 22 names itself as its start skill
// and would never end without the nesting limit.
TEST_F(CastChecks, StartEventSkills) {
    ASSERT_EQ(Load({Skill(10, {{"StartEvent", "1"}, {"StartSkillId", "21"}, {"EventSkillLevel", "1"}}), Skill(21),
                    Skill(22, {{"StartEvent", "1"}, {"StartSkillId", "22"}, {"EventSkillLevel", "1"}}),
                    Skill(23, {{"StartEvent", "1"}, {"StartSkillId", "2501"}, {"EventSkillLevel", "1"}}),
                    Skill(24, {{"SkillStyle", "3"}, {"StartEvent", "1"}, {"StartSkillId", "21"},
                               {"EventSkillLevel", "1"}})}),
              1);
    EXPECT_EQ(Get(10)->Cast(1, 1200, 1000, 0, 0), 1);
    ASSERT_EQ(Shots(), std::vector<Shot>({{1200, 1000, 48}, {1200, 1000, 48}}));
    EXPECT_EQ(M(1).m_nSkillId, 10);
    EXPECT_EQ(M(2).m_nSkillId, 21);

    ClearMissles();
    EXPECT_EQ(Get(22)->Cast(1, 1200, 1000, 0, 0), 1);
    EXPECT_EQ(Live().size(), 9u) << "the outermost cast and eight nested ones";

    ClearMissles();
    // The start skill runs after the layout, so its failure turns the result into 0 but leaves the
    // one missile already made.
    EXPECT_EQ(Get(23)->Cast(1, 1200, 1000, 0, 0), 0) << "a start skill that cannot be had";
    EXPECT_EQ(Live().size(), 1u);

    // A passive skill learned through the list is cast on its owner: only its start skill plays.
    ClearMissles();
    // Adding the passive skill is enough to cast it; the test makes no Cast call. It targets its
    // owner, so the start skill's missile lands at (1000, 1000) with NPC 1 recorded as the target.
    EXPECT_GT(Npc[1].m_SkillList.Add(24, 1, 0, 0, 0), 0);
    ASSERT_EQ(Shots(), std::vector<Shot>({{1000, 1000, -1}}));
    EXPECT_EQ(M(1).m_nSkillId, 21);
    EXPECT_EQ(M(1).m_nTargetNpc, 1);
}

using MissleFill = SkillCastTest;

// Follows each value into the missile from its source: template, table cell, skill setting,
// launcher or sub world. The pool is not cleared between the first casts, so skills 10, 10 again,
// 11, 12 and 13 fill slots 1 to 5.
TEST_F(MissleFill, AttributesAndStates) {
    auto Settings = [](SkillRow row, std::vector<std::pair<std::string, std::string>> s) {
        return WithSettings(std::move(row), s);
    };
    ASSERT_EQ(Load({Settings(Skill(10), {{"missle_speed_v", "20"}}),
                    Settings(Skill(11, {{"IsMelee", "1"}}), {{"missle_lifetime_v", "30"}}),
                    Settings(Skill(12), {{"missle_range", "5,6,7"},
                                         {"missle_height_v", "10"},
                                         {"missle_dmginterval", "9"},
                                         {"missle_movekind_v", "3"},
                                         {"missle_missrate", "11"},
                                         {"missle_hitcount", "12"},
                                         {"missle_zspeed", "13"},
                                         {"missle_target_missle", "14"},
                                         {"missle_radius_v", "99"}}),
                    Skill(13, {{"StopWhenMove", "1"}, {"ClientSend", "1"}, {"IsPhysical", "1"}, {"Series", "3"},
                               {"ByMissle", "1"}, {"HeelAtParent", "1"}, {"IsUseAR", "1"}, {"DoHurt", "0"},
                               {"TargetEnemy", "1"}, {"TargetSelf", "1"}, {"NeedShadow", "1"}, {"MaxShadowNum", "4"},
                               {"FlyEvent", "1"}, {"FlyEventTime", "6"}, {"CollideEvent", "1"}}),
                    Skill(14, {{"MisslesForm", "1"}, {"ChildSkillNum", "3"}, {"Param1", "10"}, {"WaitTime", "4"},
                               {"MslsGenerate", "2"}, {"MslsGenerateData", "3"}})}),
              1);
    // Gives the template values that differ from the skills' settings, so a result shows its
    // source: a speed of 20 comes from skill 10's setting and 8 from here.
    KMissle &tpl = T(7);
    tpl.m_nSpeed = 8;
    tpl.m_nLifeTime = 50;
    tpl.m_nHeight = 2048;
    g_CopyMissleName(tpl.m_MissleRes.m_StateRes[MISSLE_STATUS_WAIT].szFile, "wait.spr");
    KNpc &launcher = Npc[1];
    launcher.m_MissleCollisionChance = 100;
    launcher.m_PKState = 2;
    SubWorld[0].m_nMapFlags = 77;

    ASSERT_EQ(Get(10)->Cast(1, 1200, 1000, 0, 0), 1);
    EXPECT_EQ(M(1).m_nSpeed, 20);
    EXPECT_EQ(M(1).m_bColVanish, 1) << "the collision value passed through the launcher";
    EXPECT_EQ(M(1).m_nHeight, 2048) << "the template's height";
    EXPECT_EQ(M(1).m_nTemplateId, 7);
    EXPECT_EQ(M(1).m_nIndex, 1);
    EXPECT_EQ(M(1).m_RegionNode.m_nIndex, 1);
    EXPECT_EQ(M(1).m_nSkillLevel, 1);
    EXPECT_EQ(M(1).m_nLauncher, 1);
    EXPECT_EQ(M(1).m_dwLauncherId, 1001u);
    EXPECT_EQ(M(1).m_nLauncherPkState, 2);
    EXPECT_EQ(M(1).m_nMapFlags, 77);
    EXPECT_EQ(M(1).m_nParentMissle, 0);
    EXPECT_EQ(M(1).m_nTargetNpc, 0);
    // The resources start empty and the wait state's effect is made once, at the missile.
    EXPECT_EQ(M(1).m_eMissleStatus, MISSLE_STATUS_WAIT);
    ASSERT_EQ(M(1).m_MissleRes.m_SpecialList.GetNodeCount(), 1L);
    const KSkillSpecial *pWait = static_cast<KSkillSpecialNode *>(M(1).m_MissleRes.m_SpecialList.GetHead())->m_pSkillSpecial;
    EXPECT_EQ(pWait->m_nKey, 1);
    EXPECT_EQ(pWait->m_nStatus, int(MISSLE_STATUS_WAIT));

    // Slowing halves the set speed, 20 to 10. The melee skill cast next keeps the template's 8
    // even though the launcher is still slowed.
    launcher.m_SlowMissle = 1;
    ASSERT_EQ(Get(10)->Cast(1, 1200, 1000, 0, 0), 1);
    EXPECT_EQ(M(2).m_nSpeed, 10);
    ASSERT_EQ(Get(11)->Cast(1, 1200, 1000, 0, 0), 1);
    EXPECT_EQ(M(3).m_nLifeTime, 30);
    EXPECT_EQ(M(3).m_nSpeed, 8) << "a melee skill leaves the speed";

    ASSERT_EQ(Get(12)->Cast(1, 1200, 1000, 0, 0), 1);
    const KMissle &a = M(4);
    // The three numbers of missle_range go to the collision range, the range-damage flag and the
    // damage range, in that order. The height is scaled by 1024, so a setting of 10 is stored as
    // 10240.
    EXPECT_EQ(a.m_nCollidRange, 5);
    EXPECT_EQ(a.m_bIsRangeDmg, 6);
    EXPECT_EQ(a.m_nDmgRange, 7);
    EXPECT_EQ(a.m_nHeight, 10240);
    EXPECT_EQ(a.m_nDmgInterval, int64_t(9));
    EXPECT_EQ(a.m_nMoveKind, 3);
    EXPECT_EQ(a.m_nMissRate, 11);
    EXPECT_EQ(a.m_nHitCount, 12);
    EXPECT_EQ(a.m_nZSpeed, 13);
    EXPECT_EQ(a.m_nTargetMissle, 14);

    ASSERT_EQ(Get(13)->Cast(1, 1200, 1000, 0, 0), 1);
    const KMissle &b = M(5);
    EXPECT_EQ(b.m_nStopWhenMove, 1);
    EXPECT_EQ(b.m_nLauncherStartX, 1000);
    EXPECT_EQ(b.m_nLauncherStartY, 1000);
    EXPECT_EQ(b.m_bClientSend, 1);
    EXPECT_EQ(b.m_bIsPhysical, 1);
    EXPECT_EQ(b.m_nSeries, 3);
    EXPECT_EQ(b.m_bByMissle, 1);
    EXPECT_EQ(b.m_bHeelAtParent, 1);
    EXPECT_EQ(b.m_bUseAttackRating, 1);
    EXPECT_EQ(b.m_bDoHurt, 0);
    // The target flags of the table are folded into one value; 10 stands for enemy and self
    // together.
    EXPECT_EQ(b.m_nTargetRelation, 10);
    EXPECT_EQ(b.m_bNeedShadow, 1);
    EXPECT_EQ(b.m_nMaxShadowNum, 4);
    EXPECT_EQ(b.m_bFlyEvent, 1);
    EXPECT_EQ(b.m_nFlyEventTime, 6);
    EXPECT_EQ(b.m_bCollideEvent, 1);
    EXPECT_EQ(b.m_bVanishEvent, 0);
    EXPECT_EQ(b.m_nRangeRadius, 0);

    ClearMissles();
    // ClearMissles has wiped the template, so the lifetime is set again for the last cast.
    T(7).m_nLifeTime = 50;
    ASSERT_EQ(Get(14)->Cast(1, -2, 16, 2, 0), 1);
    ASSERT_EQ(Live().size(), 3u);
    // The cast's delay of 2 and the skill's wait of 4 make 6, and generate kind 2 adds 3 per
    // missile: 6, 9, 12. The start frame is added to the lifetime too, so that waiting does not
    // shorten the flight.
    const int starts[] = {6, 9, 12};
    for (int i = 0; i < 3; ++i) {
        EXPECT_EQ(M(i + 1).m_nStartLifeTime, starts[i]);
        EXPECT_EQ(M(i + 1).m_nLifeTime, 50 + starts[i]);
    }
}

// A bad template, launcher or missile index must leave the slot untouched. The speed of 123 is a
// marker that any write from a template would replace.
TEST_F(MissleFill, TemplateOutOfRangeWritesNothing) {
    ASSERT_EQ(Load({Skill(10)}), 1);
    const int n = MissleSet.Add(0, 500, 500);
    ASSERT_EQ(n, 1);
    M(n).m_nSpeed = 123;
    for (int nTemplate : {0, 650, -1}) {
        Get(10)->CreateMissle(1, nTemplate, n);
        EXPECT_EQ(M(n).m_nSpeed, 123) << nTemplate;
        EXPECT_EQ(M(n).m_nTemplateId, 0) << nTemplate;
    }
    Get(10)->CreateMissle(0, 7, n);
    Get(10)->CreateMissle(1024, 7, n);
    Get(10)->CreateMissle(1, 7, 0);
    EXPECT_EQ(M(n).m_nTemplateId, 0);
    // 649 is the highest template accepted, so together with the refused 0 and 650 both ends of
    // the range are pinned.
    Get(10)->CreateMissle(1, 649, n);
    EXPECT_EQ(M(n).m_nTemplateId, 649);
}

// Missile events fired by hand on a missile A that no cast produced. Skill 30 has a different
// skill for each event, 40 casts from the missile itself, and 41 and 42 name event skills that
// must not play.
class MissleEventsTest : public SkillCastTest {
protected:
    void SetUp() override {
        SkillCastTest::SetUp();
        ASSERT_EQ(Load({Skill(30, {{"FlyEvent", "1"}, {"FlySkillId", "31"}, {"CollideEvent", "1"},
                                   {"CollidSkillId", "32"}, {"VanishedEvent", "1"}, {"VanishedSkillId", "33"},
                                   {"EventSkillLevel", "1"}}),
                        Skill(40, {{"FlyEvent", "1"}, {"FlySkillId", "31"}, {"EventSkillLevel", "1"}, {"ByMissle", "1"}}),
                        Skill(41, {{"FlyEvent", "1"}, {"FlySkillId", "34"}, {"EventSkillLevel", "1"}}),
                        Skill(42, {{"FlyEvent", "1"}, {"FlySkillId", "31"}, {"EventSkillLevel", "0"}}), Skill(31),
                        Skill(32), Skill(33), Skill(34, {{"SkillStyle", "1"}})}),
                  1);
        // A takes slot 1 at (1100, 1000), away from the caster, so the position of an event's
        // missile tells whether it came from the NPC or from A. The launcher id must be 1001, the
        // id of NPC 1, since events compare it with the slot's current owner.
        m_nA = MissleSet.Add(0, 1100, 1000);
        ASSERT_EQ(m_nA, 1);
        M(m_nA).m_nLauncher = 1;
        M(m_nA).m_dwLauncherId = 1001;
        M(m_nA).m_nDir = 48;
    }
    KMissle *A() { return &Missle[m_nA]; }
    int m_nA = 0;
};

TEST_F(MissleEventsTest, EventsCastTheirSkills) {
    EXPECT_EQ(Get(30)->FlyEvent(A()), 1);
    // Without ByMissle the event skill is cast by the launcher and lands at the launcher's place,
    // (1000, 1000); the direction is left open. No parent missile is recorded.
    ASSERT_EQ(Shots(), std::vector<Shot>({{1100, 1000, 48}, {1000, 1000, -1}}));
    EXPECT_EQ(M(2).m_nSkillId, 31);
    EXPECT_EQ(M(2).m_nLauncher, 1);
    EXPECT_EQ(M(2).m_nParentMissle, 0);
    EXPECT_EQ(Get(30)->Collidsion(A()), 1);
    EXPECT_EQ(M(3).m_nSkillId, 32);
    EXPECT_EQ(Get(30)->Vanish(A()), 1);
    EXPECT_EQ(M(4).m_nSkillId, 33);

    // Skill 40 has ByMissle set: the new missile starts at A and records A as its parent, while
    // NPC 1 remains the launcher.
    EXPECT_EQ(Get(40)->FlyEvent(A()), 1);
    int x = 0, y = 0;
    M(5).GetMpsPos(&x, &y);
    EXPECT_EQ(x, 1100);
    EXPECT_EQ(y, 1000);
    EXPECT_EQ(M(5).m_nSkillId, 31);
    EXPECT_EQ(M(5).m_nLauncher, 1);
    EXPECT_EQ(M(5).m_nParentMissle, m_nA);
}

// Each refusal changes one thing, and what was changed on A or NPC 1 is put back before the next
// check, so it has a single cause. At the end only A is alive.
TEST_F(MissleEventsTest, EventsThatDoNothing) {
    EXPECT_EQ(Get(41)->FlyEvent(A()), 0) << "an event skill of style 1";
    EXPECT_EQ(Get(42)->FlyEvent(A()), 0) << "event level 0";
    EXPECT_EQ(Get(40)->Collidsion(A()), 0) << "no collide event";
    KMissle zero;
    zero.m_nIndex = 0;
    EXPECT_EQ(Get(30)->FlyEvent(&zero), 0);
    M(m_nA).m_dwLauncherId = 999;
    EXPECT_EQ(Get(30)->FlyEvent(A()), 0) << "the launcher's slot holds another NPC";
    M(m_nA).m_dwLauncherId = 1001;
    Npc[1].m_RegionIndex = -1;
    EXPECT_EQ(Get(30)->FlyEvent(A()), 0) << "the launcher outside the window";
    Npc[1].m_RegionIndex = 0;
    M(m_nA).m_nLauncher = 1024;
    EXPECT_EQ(Get(30)->FlyEvent(A()), 0);
    M(m_nA).m_nLauncher = -3;
    EXPECT_EQ(Get(30)->FlyEvent(A()), 0);
    EXPECT_EQ(Live().size(), 1u);

    KManualRange r = {1, 2, 3};
    KManualRangeScope scope(&r);
    // The event drops the active manual range even when it gets no missile at all, so a record set
    // by an earlier cast cannot leak into later ones.
    EXPECT_EQ(Get(30)->FlyEvent(nullptr), 0);
    EXPECT_EQ(g_GetManualRange(), nullptr);
}

// An event's missiles inherit the range circle of the missile that set it off. The record is
// global only during the event and is gone afterwards.
TEST_F(MissleEventsTest, MissleRangeCarriesOver) {
    M(m_nA).m_nRangeCenterX = 900;
    M(m_nA).m_nRangeCenterY = 950;
    M(m_nA).m_nRangeRadius = 300;
    EXPECT_EQ(Get(30)->FlyEvent(A()), 1);
    EXPECT_EQ(M(2).m_nRangeCenterX, 900);
    EXPECT_EQ(M(2).m_nRangeCenterY, 950);
    EXPECT_EQ(M(2).m_nRangeRadius, 300);
    EXPECT_EQ(g_GetManualRange(), nullptr);
}

using ManualRange = SkillCastTest;

// A range circle around the caster is recorded only when every condition holds. Skills 11 and 320
// qualify; 12 is not a listed id, 19 is an aura, 32 has no radius and 41 does not aim at enemies.
// Clearing the flag or using an NPC other than the player's also leaves the circle at zero.
TEST_F(ManualRange, RecordOnlyForItsSkills) {
    auto Ranged = [](int nId, std::vector<std::pair<std::string, std::string>> more = {}) {
        std::vector<std::pair<std::string, std::string>> cells = {{"TargetEnemy", "1"}, {"AttackRadius", "300"}};
        cells.insert(cells.end(), more.begin(), more.end());
        return Skill(nId, cells);
    };
    ASSERT_EQ(Load({Ranged(11), Ranged(320), Ranged(12), Ranged(19, {{"IsAura", "1"}}),
                    Ranged(32, {{"AttackRadius", "0"}}), Ranged(41, {{"TargetEnemy", "0"}})}),
              1);
    Player[CLIENT_PLAYER_INDEX].m_nIndex = 1;
    PutNpc(2, 1500, 1000);
    struct {
        int nSkill, nNpc, bFlag, x, y, r;
    } cases[] = {{11, 1, 1, 1000, 1000, 300}, {320, 1, 1, 1000, 1000, 300}, {12, 1, 1, 0, 0, 0},
                 {11, 1, 0, 0, 0, 0},         {11, 2, 1, 0, 0, 0},          {19, 1, 1, 0, 0, 0},
                 {32, 1, 1, 0, 0, 0},         {41, 1, 1, 0, 0, 0}};
    for (auto &c : cases) {
        ClearMissles();
        KNpc &npc = Npc[c.nNpc];
        npc.m_SkillList.Clear();
        ASSERT_GT(npc.m_SkillList.Add(c.nSkill, 1, 0, 0, 0), 0);
        npc.m_ActiveSkill = c.nSkill;
        // The cast itself succeeds in each case. The circle is centred on the caster at 1000, not
        // on the target at 1200, and the record is dropped once the call returns.
        EXPECT_EQ(Get(c.nSkill)->CastWithManualRange(c.nNpc, 1200, 1000, c.bFlag), 1);
        ASSERT_EQ(Live().size(), 1u) << c.nSkill;
        EXPECT_EQ(M(1).m_nRangeCenterX, c.x) << c.nSkill << " npc " << c.nNpc;
        EXPECT_EQ(M(1).m_nRangeCenterY, c.y) << c.nSkill;
        EXPECT_EQ(M(1).m_nRangeRadius, c.r) << c.nSkill;
        EXPECT_EQ(g_GetManualRange(), nullptr);
    }
}

using BuffRemoval = SkillCastTest;

// Taking off a cast-on-removal attribute casts skill |value 1| on the NPC itself at its level of
// skill |value 3|.
TEST_F(BuffRemoval, CastsOnlyWhenTakenOffAndLearned) {
    ASSERT_EQ(Load({Skill(100), Skill(101)}), 1);
    KNpc &npc = Npc[1];
    // PutNpc does not fill this index, and the skill cast by the attribute is expected to have NPC
    // 1 as its launcher.
    npc.m_Index = 1;
    npc.m_SkillList.Clear();
    ASSERT_GT(npc.m_SkillList.Add(101, 1, 0, 0, 0), 0);
    const int nAttrib = g_String2MagicID("cast_when_buff_removed");
    struct {
        int v1, v3;
        bool cast;
    } cases[] = {{100, 101, false}, {-100, 102, false}, {-2501, 101, false}, {-100, -101, true}};
    for (auto &c : cases) {
        ClearMissles();
        KMagicAttrib a{nAttrib, {c.v1, 0, c.v3}, 0};
        npc.ModifyAttrib(&a);
        const std::vector<int> live = Live();
        ASSERT_EQ(live.size(), c.cast ? 1u : 0u) << c.v1 << " " << c.v3;
        if (c.cast) {
            EXPECT_EQ(M(live[0]).m_nSkillId, 100);
            EXPECT_EQ(M(live[0]).m_nLauncher, 1);
        }
    }
}

// The manual-range ids as listed, ranges inclusive; every id of 0..2600 is checked against them,
// so both sides of each range end are.
TEST(ManualRangeIds, EveryIdAgainstTheList) {
    struct Range {
        int lo, hi;
    } const kListed[] = {
        {11, 11},     {19, 19},     {32, 32},     {41, 41},     {58, 58},     {71, 71},     {72, 72},     {74, 74},
        {88, 88},     {90, 90},     {91, 91},     {108, 108},   {111, 111},   {112, 112},   {125, 125},   {128, 128},
        {142, 142},   {143, 143},   {148, 148},   {165, 165},   {176, 176},   {182, 182},   {183, 183},   {215, 215},
        {227, 227},   {249, 249},   {250, 250},   {267, 267},   {268, 268},   {271, 271},   {302, 302},   {304, 304},
        {318, 325},   {328, 328},   {332, 332},   {336, 336},   {337, 337},   {339, 339},   {341, 341},   {342, 342},
        {344, 344},   {346, 346},   {348, 353},   {355, 355},   {357, 359},   {361, 361},   {362, 362},   {365, 365},
        {368, 368},   {372, 372},   {375, 375},   {380, 382},   {390, 390},   {391, 391},   {394, 394},   {407, 407},
        {408, 408},   {1355, 1355}, {1360, 1362}, {1364, 1364}, {1368, 1368}, {1380, 1380}, {1382, 1382}, {1656, 1658},
        {1661, 1661}, {1933, 1933}, {1987, 1987}, {1989, 1989}, {2091, 2091}, {2110, 2110}, {2230, 2230}, {2231, 2231},
        {2233, 2233}, {2234, 2234},
    };
    int nListed = 0;
    for (int id = 0; id <= 2600; ++id) {
        bool bListed = false;
        for (const Range &r : kListed)
            bListed = bListed || (id >= r.lo && id <= r.hi);
        // Counts ids and not table rows, so the total of 94 also catches a range that was widened
        // or narrowed by mistake.
        nListed += bListed;
        EXPECT_EQ(g_IsManualRangeSkill(id), bListed) << id;
    }
    EXPECT_EQ(nListed, 94);
    EXPECT_FALSE(g_IsManualRangeSkill(-11));
    // The flag is bit 30, which keeps the combined number positive as an int; the mask gives the
    // plain id back.
    EXPECT_EQ(11 | SKILL_MANUAL_RANGE_FLAG, 0x4000000B);
    EXPECT_EQ((11 | SKILL_MANUAL_RANGE_FLAG) & SKILL_ID_MASK, 11);
}

// Each scope puts back the record it found when it was made, so scopes must end in the reverse
// order of their creation.
TEST(ManualRangeScopes, NestedScopesRestore) {
    KManualRange a = {1, 2, 3}, b = {4, 5, 6};
    EXPECT_EQ(g_GetManualRange(), nullptr);
    {
        KManualRangeScope outer(&a);
        {
            KManualRangeScope inner(&b);
            EXPECT_EQ(g_GetManualRange(), &b);
            // A scope over null hides the outer record. When the block ends, this one first
            // restores b, then inner restores a.
            KManualRangeScope none(nullptr);
            EXPECT_EQ(g_GetManualRange(), nullptr);
        }
        EXPECT_EQ(g_GetManualRange(), &a);
    }
    EXPECT_EQ(g_GetManualRange(), nullptr);
}

} // namespace
} // namespace skillcast
