/*
 * Reads a list of stages with a state for each road, checks scripts against it and runs a road's
 * steps. LoadStages passes the file's text to ParseStages, and the resulting list is searched by
 * name in CheckScriptStages and RoadRunner. Run validates the actions and the order before the
 * first step, then gathers one StageReport per stage. The first stage that does not pass ends the
 * run, but only a required one makes the road fail.
 */
#include "support/road_stages.h"

#include <chrono>
#include <cstdio>
#include <fstream>
#include <sstream>

namespace testsupport {

namespace {

// An unknown word leaves out untouched; ParseStages relies on this when it tries the optional
// third state.
bool ReadState(const std::string &word, StageState &out) {
    if (word == "required")
        out = StageState::Required;
    else if (word == "pending")
        out = StageState::Pending;
    else if (word == "-")
        out = StageState::Absent;
    else
        return false;
    return true;
}

std::string Where(const std::string &file, int line) {
    return file + ":" + std::to_string(line) + ": ";
}

std::string Trim(const std::string &s) {
    // The carriage return counts as blank because LoadStages opens the file in binary mode, where
    // CRLF line ends can come through.
    const size_t a = s.find_first_not_of(" \t\r");
    if (a == std::string::npos)
        return {};
    const size_t b = s.find_last_not_of(" \t\r");
    return s.substr(a, b - a + 1);
}

const char *RoadName(RoadKind road) {
    return road == RoadKind::Core ? "core" : road == RoadKind::Desktop ? "desktop" : "two-player";
}

} // namespace

// The pointer leads into the stages vector, so it holds only until that vector changes.
const StageLine *StageList::Find(const std::string &name) const {
    for (const StageLine &s : stages)
        if (s.name == name)
            return &s;
    return nullptr;
}

bool ParseStages(const std::string &text, const std::string &file, StageList &out, std::string &error) {
    // The list is emptied first; after an error it still holds the stages read before the bad
    // line.
    out = StageList{};
    out.file = file;
    std::istringstream in(text);
    std::string raw;
    int nLine = 0;
    while (std::getline(in, raw)) {
        ++nLine;
        // Without a '#' find gives npos and substr keeps the whole line. A '#' inside the needs
        // text also starts a comment.
        const std::string l = Trim(raw.substr(0, raw.find('#')));
        if (l.empty())
            continue;
        std::istringstream words(l);
        StageLine s;
        std::string core, desktop;
        s.line = nLine;
        if (!(words >> s.name >> core >> desktop)) {
            error = Where(file, nLine) + "a stage needs a name, two states and what it needs";
            return false;
        }
        std::getline(words, s.needs);
        s.needs = Trim(s.needs);
        // A third state word before the needs is the two-player road's.
        const std::string third = s.needs.substr(0, s.needs.find_first_of(" \t"));
        // "login required - pending a server" gives the third state Pending and the needs "a
        // server". Needs text that itself begins with a state word therefore loses that word to
        // the third state.
        if (ReadState(third, s.two))
            s.needs = Trim(s.needs.substr(third.size()));
        if (s.needs.empty()) {
            error = Where(file, nLine) + "stage \"" + s.name + "\" says nothing of what it needs";
            return false;
        }
        // Comparing the address with &core picks the field to fill, so both words share one error
        // message.
        for (const std::string *w : {&core, &desktop}) {
            if (!ReadState(*w, w == &core ? s.core : s.desktop)) {
                error = Where(file, nLine) + "unknown state \"" + *w + "\" (required, pending or -)";
                return false;
            }
        }
        if (const StageLine *first = out.Find(s.name)) {
            error = Where(file, nLine) + "duplicate stage \"" + s.name + "\" (first at line " +
                    std::to_string(first->line) + ")";
            return false;
        }
        out.stages.push_back(std::move(s));
    }
    return true;
}

bool LoadStages(const std::string &path, StageList &out, std::string &error) {
    std::ifstream in(path, std::ios::binary);
    if (!in) {
        error = path + ": cannot be read";
        return false;
    }
    std::ostringstream text;
    text << in.rdbuf();
    return ParseStages(text.str(), path, out, error);
}

bool CheckScriptStages(const StageList &list, RoadKind road, const std::string &script,
                       const std::vector<std::pair<std::string, int>> &stages, std::string &error) {
    // Stops at the first bad stage; the int beside each name is its line in the script, used in
    // the message.
    for (const auto &s : stages) {
        const StageLine *line = list.Find(s.first);
        if (!line) {
            error = Where(script, s.second) + "stage \"" + s.first + "\" is not in " + list.file;
            return false;
        }
        if (line->On(road) == StageState::Absent) {
            error = Where(script, s.second) + "stage \"" + s.first + "\" is not on the " + RoadName(road) +
                    " road in " + list.file;
            return false;
        }
    }
    return true;
}

std::string RoadReport::Summary() const {
    std::string out;
    for (const StageReport &s : stages) {
        char time[32];
        std::snprintf(time, sizeof(time), "%.3f s", s.seconds);
        // A stage that ran gives a line such as "login | pass | 1.250 s | -"; one that was not
        // reached has "-" for its time.
        out += s.name + " | " + s.result + " | " + (s.bRan ? time : "-") + " | " +
               (s.screenshot.empty() ? "-" : s.screenshot) + "\n";
    }
    if (!failure.empty())
        out += "road failed: " + failure + "\n";
    return out;
}

bool RoadReport::WriteSummary(const std::string &path) const {
    std::ofstream out(path, std::ios::binary | std::ios::trunc);
    out << Summary();
    // Flushing before the test brings out errors of buffered writes; a file that could not be
    // opened gives false as well.
    return static_cast<bool>(out.flush());
}

// Catches a step registered under a misspelt name, which Run would otherwise never look up.
bool RoadRunner::CheckActions(std::string &error) const {
    for (const auto &a : m_actions) {
        const StageLine *line = m_list.Find(a.first);
        if (!line) {
            error = "stage \"" + a.first + "\" is not in " + m_list.file;
            return false;
        }
        if (line->On(m_road) == StageState::Absent) {
            error = "stage \"" + a.first + "\" is not on the " + RoadName(m_road) + " road in " + m_list.file;
            return false;
        }
    }
    return true;
}

RoadReport RoadRunner::Run() const {
    using Clock = std::chrono::steady_clock;
    RoadReport report;
    std::string error;
    if (!CheckActions(error)) {
        report.bFailed = true;
        report.failure = error;
        return report;
    }
    std::vector<const StageLine *> order;
    // The whole given order is checked before any step runs, so a bad name fails the road with no
    // stages in the report.
    for (const std::string &name : m_order) {
        const StageLine *line = m_list.Find(name);
        if (!line || line->On(m_road) == StageState::Absent) {
            report.bFailed = true;
            report.failure = "stage \"" + name + "\" is not on the " + RoadName(m_road) + " road in " + m_list.file;
            return report;
        }
        order.push_back(line);
    }
    // With no order given, the list's own order is used; stages absent from this road are skipped
    // in the loop below.
    if (m_order.empty())
        for (const StageLine &line : m_list.stages)
            order.push_back(&line);
    bool bEnded = false;
    for (const StageLine *pLine : order) {
        const StageLine &line = *pLine;
        const StageState state = line.On(m_road);
        if (state == StageState::Absent)
            continue;
        StageReport r;
        r.name = line.name;
        // Later stages are still listed after the road has ended, with bRan left unset by this
        // branch.
        if (bEnded) {
            r.result = "not reached";
            report.stages.push_back(r);
            continue;
        }
        const Clock::time_point start = Clock::now();
        auto it = m_actions.find(line.name);
        // A stage without a step counts as a failed outcome, so it fails the road when required
        // and merely ends it when pending.
        StageOutcome outcome =
            it == m_actions.end() ? StageOutcome::Fail("the road has no step for this stage") : it->second();
        r.bRan = true;
        // A time of 0 or more reported by the step itself wins over the measured one.
        r.seconds =
            outcome.seconds >= 0 ? outcome.seconds : std::chrono::duration<double>(Clock::now() - start).count();
        r.screenshot = outcome.screenshot;
        // A pending stage that passes neither fails nor ends the road; its result asks for the
        // list to be updated.
        if (outcome.bPassed) {
            r.result = state == StageState::Required ? "pass" : "pending: passes, mark it required";
        } else if (state == StageState::Required) {
            r.result = "FAIL: " + outcome.reason;
            report.bFailed = true;
            report.failure = line.name + ": " + outcome.reason;
            bEnded = true;
        } else {
            // The run ends here too, since later stages come after this one, but bFailed stays as
            // it was.
            r.result = "pending: not reached (" + outcome.reason + ")";
            bEnded = true;
        }
        report.stages.push_back(r);
    }
    return report;
}

} // namespace testsupport
