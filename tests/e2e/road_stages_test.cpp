#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "support/files.h"
#include "support/road_stages.h"

using testsupport::RoadKind;
using testsupport::RoadReport;
using testsupport::RoadRunner;
using testsupport::StageList;
using testsupport::StageOutcome;
using testsupport::StageState;

namespace {

// A parse error is recorded but does not stop the caller, since gtest's ASSERT macros cannot be
// used in a function that returns a value. The tests that index into the list therefore assert its
// size first.
StageList Parse(const std::string &text) {
    StageList list;
    std::string error;
    EXPECT_TRUE(testsupport::ParseStages(text, "stages.txt", list, error)) << error;
    return list;
}

// Name and result are joined so that one vector comparison checks order, wording and missing or
// extra stages together.
std::vector<std::string> Results(const RoadReport &r) {
    std::vector<std::string> out;
    for (const auto &s : r.stages)
        out.push_back(s.name + " " + s.result);
    return out;
}

TEST(RoadStages, ParsesStatesNeedsAndComments) {
    // The columns are name, core state, desktop state and needs. The needs text keeps its inner
    // spaces, but the trailing comment and the blanks before it are cut.
    StageList list = Parse("# stage core desktop needs\n"
                           "\n"
                           "launch  -         pending   application start-up   # trailing\n"
                           "login   required  pending   account login\n");
    ASSERT_EQ(list.stages.size(), 2u);
    EXPECT_EQ(list.stages[0].name, "launch");
    EXPECT_EQ(list.stages[0].core, StageState::Absent);
    EXPECT_EQ(list.stages[0].desktop, StageState::Pending);
    EXPECT_EQ(list.stages[0].needs, "application start-up");
    EXPECT_EQ(list.stages[0].line, 3);
    EXPECT_EQ(list.stages[1].core, StageState::Required);
    // Comparing addresses shows that Find gives the element inside the list and not a copy, so the
    // pointer must not outlive the list.
    EXPECT_EQ(list.Find("login"), &list.stages[1]);
    EXPECT_EQ(list.Find("logout"), nullptr);
    EXPECT_EQ(list.stages[1].two, StageState::Absent);
}

// The two-player road's state is a third state word; without one, the stage is not on that road.
TEST(RoadStages, TheTwoPlayerStateIsAnOptionalThirdColumn) {
    StageList list = Parse("meet  -  -  required  both in the world\n"
                           "chat  required  required  chat messages\n"
                           "team  -  -  pending\tteams\n");
    ASSERT_EQ(list.stages.size(), 3u);
    EXPECT_EQ(list.stages[0].On(RoadKind::TwoPlayers), StageState::Required);
    EXPECT_EQ(list.stages[0].On(RoadKind::Desktop), StageState::Absent);
    EXPECT_EQ(list.stages[0].needs, "both in the world");
    EXPECT_EQ(list.stages[1].On(RoadKind::TwoPlayers), StageState::Absent);
    // The fourth word here is "chat", which is no state, so it starts the needs text instead of
    // being refused as an unknown state.
    EXPECT_EQ(list.stages[1].needs, "chat messages");
    EXPECT_EQ(list.stages[2].two, StageState::Pending);
    EXPECT_EQ(list.stages[2].needs, "teams");
    std::string error;
    // The number beside each name is its line in the script, and it comes back in the error as
    // "a.play:3".
    EXPECT_FALSE(testsupport::CheckScriptStages(list, RoadKind::TwoPlayers, "a.play", {{"chat", 3}}, error));
    EXPECT_EQ(error, "a.play:3: stage \"chat\" is not on the two-player road in stages.txt");
    StageList bad;
    // "required" is taken as the third state and not as the needs text, which leaves the needs
    // empty.
    EXPECT_FALSE(testsupport::ParseStages("meet - - required\n", "stages.txt", bad, error));
    EXPECT_EQ(error, "stages.txt:1: stage \"meet\" says nothing of what it needs");
}

TEST(RoadStages, BadFilesNameTheFileAndLine) {
    struct Case {
        const char *text;
        const char *error;
    } cases[] = {
        {"a required pending x\nb maybe - y\n", "stages.txt:2: unknown state \"maybe\" (required, pending or -)"},
        {"a required pending x\n# c\na - pending y\n", "stages.txt:3: duplicate stage \"a\" (first at line 1)"},
        {"a required\n", "stages.txt:1: a stage needs a name, two states and what it needs"},
        {"a required pending   # nothing\n", "stages.txt:1: stage \"a\" says nothing of what it needs"},
    };
    for (const Case &c : cases) {
        StageList list;
        std::string error;
        EXPECT_FALSE(testsupport::ParseStages(c.text, "stages.txt", list, error)) << c.text;
        EXPECT_EQ(error, c.error);
    }
}

// The rules of a road, on a small file and a stub road whose stages pass or fail as told.
TEST(RoadStages, RunsInFileOrderWithTheRules) {
    // In "pending fails", b breaks and ends the road, so even the required c is not reached, yet
    // bFails stays false. In "pending passes", a gets a reminder instead of a plain pass and the
    // road goes on to c.
    struct Case {
        const char *what;
        const char *file;
        std::vector<std::string> failing;
        bool bFails;
        std::vector<std::string> results;
    } cases[] = {
        {"required passes", "a required - x\nb required - y\n", {}, false, {"a pass", "b pass"}},
        {"required fails",
         "a required - x\nb required - y\nc pending - z\n",
         {"b"},
         true,
         {"a pass", "b FAIL: b broke", "c not reached"}},
        {"pending fails",
         "a required - x\nb pending - y\nc required - z\nd pending - w\n",
         {"b"},
         false,
         {"a pass", "b pending: not reached (b broke)", "c not reached", "d not reached"}},
        {"pending passes",
         "a pending - x\nb - pending y\nc required - z\n",
         {},
         false,
         {"a pending: passes, mark it required", "c pass"}},
    };
    for (const Case &c : cases) {
        StageList list = Parse(c.file);
        RoadRunner road(list, RoadKind::Core);
        std::vector<std::string> ran;
        for (const auto &s : list.stages) {
            // A stage that is "-" on the core road gets no step and no result line, which is why b
            // is missing from the last case's results.
            if (s.core == StageState::Absent)
                continue;
            const std::string name = s.name;
            const bool bFail = std::find(c.failing.begin(), c.failing.end(), name) != c.failing.end();
            // The name is copied because the callback runs later, inside Run. The reference to ran
            // is good because Run is called in the same loop pass.
            road.Add(name, [&ran, name, bFail] {
                ran.push_back(name);
                return bFail ? StageOutcome::Fail(name + " broke") : StageOutcome::Pass(name + ".png");
            });
        }
        const RoadReport r = road.Run();
        EXPECT_EQ(r.bFailed, c.bFails) << c.what;
        EXPECT_EQ(Results(r), c.results) << c.what;
        // Nothing after the first failure ran.
        for (const auto &s : r.stages)
            EXPECT_EQ(s.bRan, std::find(ran.begin(), ran.end(), s.name) != ran.end()) << c.what << " " << s.name;
    }
}

TEST(RoadStages, SummaryHasOneLinePerStage) {
    // c is not on the core road, so the summary has two lines and not three.
    StageList list = Parse("a required - x\nb pending - y\nc - pending z\n");
    RoadRunner road(list, RoadKind::Core);
    road.Add("a", [] { return StageOutcome::Pass("01-a.png"); });
    road.Add("b", [] { return StageOutcome::Fail("no answer"); });
    const RoadReport r = road.Run();
    testsupport::TempDir dir;
    ASSERT_TRUE(r.WriteSummary(dir.file("summary.txt")));
    const std::string text = testsupport::ReadText(dir.file("summary.txt"));
    ASSERT_EQ(std::count(text.begin(), text.end(), '\n'), 2) << text;
    // rfind with position 0 only matches at the very start. The line is checked in two pieces
    // because the figure before " s" is not fixed.
    EXPECT_EQ(text.rfind("a | pass | ", 0), 0u) << text;
    EXPECT_NE(text.find(" s | 01-a.png\n"), std::string::npos) << text;
    // The leading newline pins b to the start of its own line, after a.
    EXPECT_NE(text.find("\nb | pending: not reached (no answer) | "), std::string::npos) << text;
}

TEST(RoadStages, UnknownStagesFailBeforeAnythingRuns) {
    StageList list = Parse("a required pending x\nb - pending y\n");
    std::string error;
    // b is only pending on the desktop road, and that is enough for a script to name it.
    EXPECT_TRUE(testsupport::CheckScriptStages(list, RoadKind::Desktop, "road.play", {{"a", 2}, {"b", 9}}, error));
    EXPECT_FALSE(testsupport::CheckScriptStages(list, RoadKind::Desktop, "road.play", {{"a", 2}, {"fly", 7}}, error));
    EXPECT_EQ(error, "road.play:7: stage \"fly\" is not in stages.txt");
    // b is in the list but "-" on the core road, which gives a different message from a name the
    // list lacks.
    EXPECT_FALSE(testsupport::CheckScriptStages(list, RoadKind::Core, "road.play", {{"b", 4}}, error));
    EXPECT_EQ(error, "road.play:4: stage \"b\" is not on the core road in stages.txt");

    // A road step for a stage the file lacks: nothing runs.
    RoadRunner road(list, RoadKind::Core);
    // Step a is valid and comes first, so it would run if names were only checked as they are
    // reached. The flag staying false shows the check covers all steps beforehand.
    bool bRan = false;
    road.Add("a", [&] {
        bRan = true;
        return StageOutcome::Pass();
    });
    road.Add("fly", [] { return StageOutcome::Pass(); });
    const RoadReport r = road.Run();
    EXPECT_TRUE(r.bFailed);
    EXPECT_FALSE(bRan);
    EXPECT_EQ(r.failure, "stage \"fly\" is not in stages.txt");
}

// A player script runs its own stages in its own order.
TEST(RoadStages, ScriptOrder) {
    // The order set below is the reverse of the file's. b is on the desktop road too, but has no
    // step and is not in the order, so the report does not mention it.
    StageList list = Parse("a - pending x\nb - pending y\nc - required z\n");
    RoadRunner road(list, RoadKind::Desktop);
    road.Add("c", [] { return StageOutcome::Pass(); });
    road.Add("a", [] { return StageOutcome::Fail("late"); });
    road.SetOrder({"c", "a"});
    const RoadReport r = road.Run();
    EXPECT_FALSE(r.bFailed);
    EXPECT_EQ(Results(r), (std::vector<std::string>{"c pass", "a pending: not reached (late)"}));
    // A second SetOrder on the same runner replaces the first. "zz" is neither in the list nor
    // among the steps, so the run fails.
    road.SetOrder({"c", "zz"});
    EXPECT_TRUE(road.Run().bFailed);
}

// The project's own list: every stage of both roads required.
TEST(RoadStages, TheProjectListParses) {
    StageList list;
    std::string error;
    ASSERT_TRUE(testsupport::LoadStages(ROAD_STAGES_FILE, list, error)) << error;
    ASSERT_FALSE(list.stages.empty());
    int nCore = 0;
    std::vector<std::string> desktopRequired, twoRequired, order;
    for (const auto &s : list.stages) {
        // Every stage is on the desktop road or on the two-player road.
        EXPECT_EQ(s.desktop == StageState::Absent, s.two != StageState::Absent) << s.name;
        if (s.desktop == StageState::Required)
            desktopRequired.push_back(s.name);
        if (s.two == StageState::Required)
            twoRequired.push_back(s.name);
        if (s.two == StageState::Absent)
            order.push_back(s.name);
        EXPECT_NE(s.core, StageState::Pending) << s.name;
        nCore += s.core == StageState::Required ? 1 : 0;
    }
    EXPECT_EQ(nCore, 13);
    EXPECT_EQ(desktopRequired,
              (std::vector<std::string>{"launch", "splash", "update",    "start",  "servers", "login", "select",
                                        "world",  "npc",    "walk",      "skill",  "pickup",  "auto",  "chat",
                                        "shop",   "drawn",  "reconnect", "logout", "restart", "create"}));
    EXPECT_EQ(twoRequired,
              (std::vector<std::string>{"meet", "private", "team", "trade", "stall", "friend", "guild", "drop"}));
    ASSERT_FALSE(order.empty());
    EXPECT_EQ(order.front(), "launch");
    EXPECT_EQ(order.back(), "create");
}

} // namespace
