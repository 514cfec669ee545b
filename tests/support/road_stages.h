#pragma once

// The stage list of the road tests (tools/road/stages.txt) and the runner of one road's stages.
// A line: stage name, state on the core road, state on the desktop road, optionally the state on
// the two-player road (absent when left out), what the stage needs. A state is "required",
// "pending" or "-" (not on that road), so a text of needs cannot start with one; "#" starts a
// comment.

#include <functional>
#include <map>
#include <string>
#include <utility>
#include <vector>

namespace testsupport {

enum class StageState { Required, Pending, Absent };
enum class RoadKind { Core, Desktop, TwoPlayers };

struct StageLine {
    std::string name;
    StageState core = StageState::Absent;
    StageState desktop = StageState::Absent;
    StageState two = StageState::Absent;
    std::string needs;
    int line = 0;
    StageState On(RoadKind road) const {
        return road == RoadKind::Core ? core : road == RoadKind::Desktop ? desktop : two;
    }
};

struct StageList {
    std::string file; // as errors name it
    std::vector<StageLine> stages;
    const StageLine *Find(const std::string &name) const;
};

// False, with "file:line: reason", on a line without three fields and a text, an unknown state
// or a duplicate name.
bool ParseStages(const std::string &text, const std::string &file, StageList &out, std::string &error);
bool LoadStages(const std::string &path, StageList &out, std::string &error);

// The stages a player script names, each with its line: false, with "script:line: reason", for
// one the list lacks or one that is not on the road.
bool CheckScriptStages(const StageList &list, RoadKind road, const std::string &script,
                       const std::vector<std::pair<std::string, int>> &stages, std::string &error);

// What one stage's run gives: passed, or failed with a reason; the screenshot it left, if any.
struct StageOutcome {
    bool bPassed = false;
    std::string reason;
    std::string screenshot;
    double seconds = -1; // the stage's own time when it ran elsewhere (a client); else measured
    static StageOutcome Pass(std::string shot = {}) { return {true, {}, std::move(shot)}; }
    static StageOutcome Fail(std::string why, std::string shot = {}) {
        return {false, std::move(why), std::move(shot)};
    }
};

struct StageReport {
    std::string name;
    std::string result; // "pass", "FAIL: reason", "pending: not reached (reason)", "not reached", ...
    double seconds = 0;
    std::string screenshot;
    bool bRan = false;
};

struct RoadReport {
    bool bFailed = false; // a required stage failed, or the road could not start
    std::string failure;  // the first required failure or set-up error
    std::vector<StageReport> stages;
    // One line per stage of the road: "name | result | 1.234 s | screenshot".
    std::string Summary() const;
    bool WriteSummary(const std::string &path) const;
};

// Runs a road's stages in file order, each through its action, with the rules:
// - a required stage that fails fails the road; later stages are not run ("not reached");
// - a pending stage that fails ends the road without failing it: "pending: not reached", then
//   "not reached" for every later stage;
// - a pending stage that passes reads "pending: passes, mark it required";
// - a stage of the road without an action fails as it would when run.
class RoadRunner {
public:
    using Action = std::function<StageOutcome()>;
    RoadRunner(const StageList &list, RoadKind road) : m_list(list), m_road(road) {}

    void Add(const std::string &stage, Action action) { m_actions[stage] = std::move(action); }
    // A player script's own order: only these stages run, in this order (each must be on the road).
    void SetOrder(std::vector<std::string> order) { m_order = std::move(order); }
    // A name the list lacks, or a stage not on this road: an error before anything runs.
    bool CheckActions(std::string &error) const;
    RoadReport Run() const;

private:
    const StageList &m_list;
    RoadKind m_road;
    std::map<std::string, Action> m_actions;
    std::vector<std::string> m_order;
};

} // namespace testsupport
