// The desktop road: the desktop client, headless on Mesa, driven by a player script against the
// development server on the sample world. Each run is its own CTest test with its own server and
// run folder; the player's stage lines become the summary under the stage list's rules.

#include <gtest/gtest.h>
#include <signal.h>

#include <algorithm>
#include <chrono>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <filesystem>
#include <fstream>
#include <iostream>
#include <map>
#include <memory>
#include <sstream>
#include <string>
#include <thread>
#include <utility>
#include <vector>

#include "road_devserver.h"
#include "support/files.h"
#include "support/road_stages.h"
#include "support/run_process.h"

using roadtest::Devserver;
using testsupport::StageOutcome;
namespace fs = std::filesystem;

namespace {

constexpr int kClientMs = 130000;
constexpr size_t kLogTailLines = 200;
constexpr int kRecordSettleMs = 200;
// The stage of the second run over a folder: nothing is downloaded again.
constexpr const char *kRestartStage = "restart";
// What the client logs when the sample world lacks a picture, a sprite or a start-up asset.
constexpr const char *kMissingMarks[] = {"Image missing", "cannot read picture", "missing asset"};
// The client's folders sit under this one, as a phone's package folder holds dots (and a desktop
// install folder may hold a blank): nothing may depend on the folder the client is installed in.
constexpr const char *kInstallFolder = "com.example.game files";

std::string Env(const char *name) {
    const char *v = std::getenv(name);
    return v ? v : "";
}

std::string Trim(const std::string &s) {
    const size_t a = s.find_first_not_of(" \t\r");
    if (a == std::string::npos)
        return {};
    return s.substr(a, s.find_last_not_of(" \t\r") - a + 1);
}

// The stages a script names, with their lines.
std::vector<std::pair<std::string, int>> ScriptStages(const std::string &text) {
    std::vector<std::pair<std::string, int>> out;
    std::istringstream in(text);
    std::string line;
    int n = 0;
    while (std::getline(in, line)) {
        ++n;
        std::istringstream words(Trim(line));
        std::string op, name;
        if (words >> op >> name && op == "stage")
            out.push_back({name, n});
    }
    return out;
}

// What the player printed of each stage: "road: stage S passed in T s, FILE" and
// "road: stage S line L failed: reason". Any other "road:" line before a stage is the script's
// own error.
struct PlayerRun {
    std::map<std::string, StageOutcome> stages;
    std::string scriptError;
};

// "NN-stage" as the player names its pictures.
std::string Stem(int number, const std::string &stage) {
    char nn[16];
    std::snprintf(nn, sizeof(nn), "%02d-", number);
    return nn + stage;
}

PlayerRun ReadPlayer(const std::string &out, double runSeconds) {
    PlayerRun run;
    std::istringstream in(out);
    std::string line;
    const std::string head = "road: stage ";
    int number = 0;
    double passed = 0;
    while (std::getline(in, line)) {
        if (line.compare(0, head.size(), head) != 0) {
            if (line.rfind("road: ", 0) == 0 && line != "road: script passed" && run.stages.empty())
                run.scriptError = line.substr(6);
            continue;
        }
        const std::string rest = line.substr(head.size());
        const size_t sp = rest.find(' ');
        const std::string name = rest.substr(0, sp);
        const std::string tail = sp == std::string::npos ? std::string() : rest.substr(sp + 1);
        ++number;
        if (tail.rfind("passed in ", 0) == 0) {
            const size_t comma = tail.find(", ");
            std::string shot = comma == std::string::npos ? std::string() : tail.substr(comma + 2);
            if (shot == "no screenshot")
                shot.clear();
            StageOutcome o = StageOutcome::Pass(shot.substr(shot.find_last_of('/') + 1));
            o.seconds = std::atof(tail.c_str() + std::strlen("passed in "));
            passed += o.seconds;
            run.stages[name] = o;
        } else {
            // The failed stage's time: the run's, less the stages that passed before it.
            StageOutcome o = StageOutcome::Fail(tail, Stem(number, name) + "-fail.png");
            o.seconds = std::max(0.0, runSeconds - passed);
            run.stages[name] = o;
        }
    }
    return run;
}

struct DesktopRun {
    std::string script;     // under tools/road
    std::string artifacts;  // the test's name
    std::string firstPass;  // a script played first over the same writable folder ("" none)
    std::string firstUntil; // the first pass stops before this stage
    std::string size{};     // the client's frame, "WxH" ("" its default, 1280x720)
    int clientMs = kClientMs;
};

// The first line of a client log that names something the world lacks, or "".
std::string MissingLine(const std::string &log) {
    std::istringstream in(log);
    std::string line;
    while (std::getline(in, line))
        for (const char *mark : kMissingMarks)
            if (line.find(mark) != std::string::npos)
                return line;
    return std::string();
}

// The desktop client headless over an install folder, its output to outPath and its log to
// logPath (made empty first); reader names its own cursor in the server's record ("" shared).
testsupport::ProcessSpec ClientSpec(const std::string &client, const std::string &install, const std::string &settings,
                                    const std::string &run, const std::string &script, const std::string &outPath,
                                    const std::string &logPath, const std::string &size,
                                    const std::string &reader = {}) {
    testsupport::ProcessSpec spec;
    spec.program = client;
    spec.args = {"--headless", "--realtime",
                 "--assets",   install + "/assets",
                 "--writable", install + "/writable",
                 "--keystore", install + "/keystore",
                 "--settings", settings,
                 "--shots",    install + "/shots",
                 "--play",     script,
                 "--control",  run + "/control.sock"};
    if (!size.empty())
        spec.args.insert(spec.args.end(), {"--size", size});
    if (!reader.empty())
        spec.args.insert(spec.args.end(), {"--reader", reader});
    spec.stdoutPath = outPath;
    spec.stderrPath = logPath;
    testsupport::WriteFile(spec.stderrPath, std::string());
    return spec;
}

// The client's output, copied to the artefacts.
std::string SaveOutput(const testsupport::ProcessSpec &spec, const std::string &artifact) {
    const std::string out = testsupport::ReadText(spec.stdoutPath);
    testsupport::WriteFile(artifact, out);
    return out;
}

// The package's assets copied into an install folder: the client reads them from its own folder.
bool CopyAssets(const std::string &world, const std::string &install, std::string &error) {
    std::error_code ec;
    fs::create_directories(install, ec);
    fs::copy(world + "/assets", install + "/assets", fs::copy_options::recursive, ec);
    if (ec)
        error = "cannot copy the assets into " + install + ": " + ec.message();
    return !ec;
}

// Where a road leaves its artefacts: CTest's folder for the test, else one in its temporary folder.
std::string ArtifactsDir(const testsupport::TempDir &tmp) {
    const std::string dir = Env("ROAD_ARTIFACTS");
    return dir.empty() ? tmp.file("artifacts") : dir;
}

// A player script's stages, each on that road in the list.
bool ReadScriptStages(const testsupport::StageList &list, testsupport::RoadKind road, const std::string &path,
                      std::vector<std::pair<std::string, int>> &stages, std::string &error) {
    stages = ScriptStages(testsupport::ReadText(path));
    if (stages.empty()) {
        error = path + ": no stage";
        return false;
    }
    return testsupport::CheckScriptStages(list, road, path, stages, error);
}

// The programs and the world a road runs, as CTest names them.
struct RoadPrograms {
    std::string devserver = Env("ROAD_DEVSERVER"), world = Env("ROAD_WORLD"), client = Env("ROAD_CLIENT");
    bool Missing(std::string &error) const {
        if (!devserver.empty() && !world.empty() && !client.empty())
            return false;
        error = "ROAD_DEVSERVER, ROAD_WORLD and ROAD_CLIENT name the programs and the world (CTest sets them)";
        return true;
    }
};

// What every road keeps: its temporary folder, its devserver and its artefacts.
class Road {
public:
    virtual ~Road() { m_server.Quit(); }

protected:
    // The clients' picture folders, each with the artefacts' folder it is copied to.
    virtual std::vector<std::pair<std::string, std::string>> Pictures() const = 0;

    std::string Artifacts() const { return ArtifactsDir(m_tmp); }

    // A road that could not start: its report, saved.
    testsupport::RoadReport Failed(const std::string &why) {
        testsupport::RoadReport report;
        report.bFailed = true;
        report.failure = why;
        Save(report);
        return report;
    }

    void Save(const testsupport::RoadReport &report) {
        m_server.Quit();
        const std::string dir = Artifacts();
        testsupport::WriteFile(dir + "/events.txt", testsupport::ReadText(m_server.EventsPath()));
        testsupport::WriteFile(dir + "/devserver.log", testsupport::ReadText(m_server.LogPath()));
        // The pictures join the artefacts.
        for (const auto &shots : Pictures()) {
            std::error_code ec;
            fs::copy(shots.first, dir + "/" + shots.second,
                     fs::copy_options::recursive | fs::copy_options::overwrite_existing, ec);
        }
        report.WriteSummary(dir + "/summary.txt");
    }

    testsupport::TempDir m_tmp;
    Devserver m_server;
};

class DesktopRoad : public Road {
public:
    explicit DesktopRoad(DesktopRun run) : m_run(std::move(run)) {}

    testsupport::RoadReport Play() {
        testsupport::RoadReport report;
        const auto fail = [this](const std::string &why) { return Failed(why); };
        testsupport::StageList list;
        std::string error;
        if (!testsupport::LoadStages(ROAD_STAGES_FILE, list, error))
            return fail(error);
        const std::string scriptPath = std::string(ROAD_PLAYER_DIR) + "/" + m_run.script;
        std::vector<std::pair<std::string, int>> stages;
        if (!ReadScriptStages(list, testsupport::RoadKind::Desktop, scriptPath, stages, error))
            return fail(error);
        const RoadPrograms programs;
        if (programs.Missing(error))
            return fail(error);
        const std::string &world = programs.world, &client = programs.client;
        const std::string run = m_tmp.path() + "/run";
        if (!m_server.Start(programs.devserver, world, run, m_tmp.path(), {}, error))
            return fail(error);
        if (!CopyAssets(world, Install(), error))
            return fail(error);
        // The paks come from the devserver's content server, through the updater.

        size_t firstEvents = 0;
        if (!m_run.firstPass.empty()) {
            // The first pass: the same writable folder, its stages up to firstUntil.
            std::string first = testsupport::ReadText(std::string(ROAD_PLAYER_DIR) + "/" + m_run.firstPass);
            const size_t cut = first.find("\nstage " + m_run.firstUntil + "\n");
            if (cut != std::string::npos)
                first = first.substr(0, cut + 1);
            testsupport::WriteFile(m_tmp.file("first.play"), first);
            testsupport::ProcessExit e;
            const std::string out = RunClient(client, run, m_tmp.file("first.play"), "first", kClientMs / 2, e);
            testsupport::WriteFile(Artifacts() + "/first-pass.txt", out + "(" + testsupport::DescribeExit(e) + ")\n");
            firstEvents = testsupport::ReadText(m_server.EventsPath()).size();
        }

        testsupport::ProcessExit exit;
        const auto start = std::chrono::steady_clock::now();
        const std::string out = RunClient(client, run, scriptPath, "client", m_run.clientMs, exit);
        PlayerRun player =
            ReadPlayer(out, std::chrono::duration<double>(std::chrono::steady_clock::now() - start).count());
        if (!player.scriptError.empty())
            return fail(player.scriptError);

        testsupport::RoadRunner runner(list, testsupport::RoadKind::Desktop);
        std::vector<std::string> order;
        for (const auto &s : stages) {
            order.push_back(s.first);
            auto it = player.stages.find(s.first);
            StageOutcome outcome =
                it != player.stages.end() ? it->second : StageOutcome::Fail("the player did not reach it");
            const std::string fetched = s.first == kRestartStage && outcome.bPassed && !m_run.firstPass.empty()
                                            ? PakFetchedSince(firstEvents)
                                            : std::string();
            if (!fetched.empty())
                outcome = StageOutcome::Fail("the updater fetched " + fetched + " again", outcome.screenshot);
            runner.Add(s.first, [outcome] { return outcome; });
        }
        runner.SetOrder(order);
        report = runner.Run();
        if (exit.nSignal || exit.bTimedOut) {
            report.bFailed = true;
            report.failure = "the client " + testsupport::DescribeExit(exit) + "; its last log lines:\n" +
                             Devserver::Tail(testsupport::ReadText(Artifacts() + "/client.log"), kLogTailLines);
        }
        // Every picture, sprite and start-up asset the scenes ask for is in the sample world.
        for (const char *log : {"/first.log", "/client.log"}) {
            const std::string missing = MissingLine(testsupport::ReadText(Artifacts() + log));
            if (!missing.empty() && !report.bFailed) {
                report.bFailed = true;
                report.failure = std::string("the client log names what the world lacks: ") + missing;
            }
        }
        Save(report);
        return report;
    }

private:
    // The first pak the content server answered after that many bytes of the record, or "".
    std::string PakFetchedSince(size_t from) {
        // The devserver adds the content requests to its record within a control slice.
        std::this_thread::sleep_for(std::chrono::milliseconds(kRecordSettleMs));
        const std::string events = testsupport::ReadText(m_server.EventsPath());
        const std::string mark = "content GET /cdn/zr1/";
        const size_t at = from < events.size() ? events.find(mark, from) : std::string::npos;
        if (at == std::string::npos)
            return std::string();
        const size_t b = at + mark.size();
        return events.substr(b, events.find('\n', b) - b);
    }

    std::string Install() const { return m_tmp.path() + "/" + kInstallFolder; }

    // The client as a process, its output and log in the artefacts; the player's lines back.
    std::string RunClient(const std::string &client, const std::string &run, const std::string &script,
                          const std::string &name, int timeoutMs, testsupport::ProcessExit &exit) {
        const testsupport::ProcessSpec spec =
            ClientSpec(client, Install(), m_server.settings, run, script, m_tmp.file(name + ".out"),
                       Artifacts() + "/" + name + ".log", m_run.size);
        exit = testsupport::RunProcess(spec, timeoutMs);
        return SaveOutput(spec, Artifacts() + "/" + name + ".out");
    }

    std::vector<std::pair<std::string, std::string>> Pictures() const override {
        return {{Install() + "/shots", "shots"}};
    }

    DesktopRun m_run;
};

// Two desktop clients against one devserver, each over its own install folder and account, each
// playing its own script; the scripts meet through waits on each other's events in the record.
// A stage passes when both players passed it.
struct TwoPlayerRun {
    std::string artifacts;
    std::vector<std::string> players; // a script tools/road/two-PLAYER.play each, and the record's reader
    int clientMs = kClientMs;
    // The player killed (SIGKILL to its group) once the record holds a line starting with killOn,
    // and the stage it dies in: that stage is the other players' to pass, as its own script
    // cannot finish it.
    std::string killed, killOn, killStage;
};

class TwoPlayerRoad : public Road {
public:
    explicit TwoPlayerRoad(TwoPlayerRun run) : m_run(std::move(run)) {}

    testsupport::RoadReport Play() {
        testsupport::RoadReport report;
        const auto fail = [this](const std::string &why) { return Failed(why); };
        testsupport::StageList list;
        std::string error;
        if (!testsupport::LoadStages(ROAD_STAGES_FILE, list, error))
            return fail(error);
        std::vector<std::string> scripts;
        std::vector<std::pair<std::string, int>> stages;
        for (const std::string &player : m_run.players) {
            scripts.push_back(std::string(ROAD_PLAYER_DIR) + "/two-" + player + ".play");
            std::vector<std::pair<std::string, int>> named;
            if (!ReadScriptStages(list, testsupport::RoadKind::TwoPlayers, scripts.back(), named, error))
                return fail(error);
            std::vector<std::string> a, b;
            for (const auto &x : named)
                a.push_back(x.first);
            for (const auto &x : stages)
                b.push_back(x.first);
            if (!stages.empty() && a != b)
                return fail(scripts.back() + ": not the stages of " + scripts.front() + ", in its order");
            stages = named;
        }
        const RoadPrograms programs;
        if (programs.Missing(error))
            return fail(error);
        const std::string run = m_tmp.path() + "/run";
        if (!m_server.Start(programs.devserver, programs.world, run, m_tmp.path(), {}, error))
            return fail(error);
        // Both at once, each its own process over its own folder.
        std::vector<std::unique_ptr<testsupport::ChildProcess>> clients;
        std::vector<testsupport::ProcessSpec> specs;
        for (size_t i = 0; i < m_run.players.size(); ++i) {
            const std::string &player = m_run.players[i];
            if (!CopyAssets(programs.world, Install(player), error))
                return fail(error);
            specs.push_back(ClientSpec(programs.client, Install(player), m_server.settings, run, scripts[i],
                                       m_tmp.file(player + ".out"), Artifacts() + "/" + player + ".log", {}, player));
            clients.push_back(std::make_unique<testsupport::ChildProcess>());
            if (!clients.back()->Start(specs.back(), error))
                return fail(player + ": " + error);
        }
        const auto start = std::chrono::steady_clock::now();
        const auto deadline = start + std::chrono::milliseconds(m_run.clientMs);
        const auto msLeft = [&deadline] {
            return std::max<int>(0, static_cast<int>(std::chrono::duration_cast<std::chrono::milliseconds>(
                                                         deadline - std::chrono::steady_clock::now())
                                                         .count()));
        };
        const size_t killed = static_cast<size_t>(
            std::find(m_run.players.begin(), m_run.players.end(), m_run.killed) - m_run.players.begin());
        bool bKilled = false;
        if (killed < clients.size()) {
            std::string line;
            if (testsupport::WaitForLine(m_server.EventsPath(), m_run.killOn, msLeft(), line, clients[killed].get())) {
                ::kill(-clients[killed]->pid(), SIGKILL);
                bKilled = true;
            }
        }
        std::vector<PlayerRun> played;
        std::string ended;
        for (size_t i = 0; i < clients.size(); ++i) {
            if (!clients[i]->Wait(msLeft()))
                clients[i]->Stop();
            const testsupport::ProcessExit &e = clients[i]->Exit();
            const std::string &player = m_run.players[i];
            const bool bKilledHere = bKilled && i == killed;
            if ((e.nSignal || !e.bExited) && ended.empty() && !bKilledHere)
                ended = player + " " + (e.bExited ? testsupport::DescribeExit(e) : "timed out, stopped") +
                        "; its last log lines:\n" +
                        Devserver::Tail(testsupport::ReadText(Artifacts() + "/" + player + ".log"), kLogTailLines);
            played.push_back(ReadPlayer(SaveOutput(specs[i], Artifacts() + "/" + player + ".out"),
                                        std::chrono::duration<double>(std::chrono::steady_clock::now() - start).count()));
            if (!played.back().scriptError.empty())
                return fail(player + ": " + played.back().scriptError);
            if (bKilledHere)
                played.back().stages.emplace(m_run.killStage, StageOutcome::Pass());
        }

        testsupport::RoadRunner runner(list, testsupport::RoadKind::TwoPlayers);
        std::vector<std::string> order;
        for (const auto &s : stages) {
            order.push_back(s.first);
            StageOutcome both = StageOutcome::Pass();
            both.seconds = 0;
            for (size_t i = 0; i < played.size(); ++i) {
                auto it = played[i].stages.find(s.first);
                const StageOutcome o =
                    it != played[i].stages.end() ? it->second : StageOutcome::Fail("the player did not reach it");
                const std::string shot = o.screenshot.empty() ? std::string() : m_run.players[i] + "/" + o.screenshot;
                if (i == 0)
                    both.screenshot = shot;
                both.seconds = std::max(both.seconds, o.seconds);
                if (!o.bPassed && both.bPassed) {
                    both.bPassed = false;
                    both.reason = m_run.players[i] + ": " + o.reason;
                    both.screenshot = shot;
                }
            }
            runner.Add(s.first, [both] { return both; });
        }
        runner.SetOrder(order);
        report = runner.Run();
        if (!ended.empty()) {
            report.bFailed = true;
            report.failure = "the client " + ended;
        }
        for (const std::string &player : m_run.players) {
            const std::string missing = MissingLine(testsupport::ReadText(Artifacts() + "/" + player + ".log"));
            if (!missing.empty() && !report.bFailed) {
                report.bFailed = true;
                report.failure = player + "'s log names what the world lacks: " + missing;
            }
        }
        Save(report);
        return report;
    }

private:
    std::string Install(const std::string &player) const { return m_tmp.path() + "/" + player + "/" + kInstallFolder; }

    std::vector<std::pair<std::string, std::string>> Pictures() const override {
        std::vector<std::pair<std::string, std::string>> out;
        for (const std::string &player : m_run.players)
            out.push_back({Install(player) + "/shots", player});
        return out;
    }

    TwoPlayerRun m_run;
};

TEST(RoadDesktop, LaunchToLogout) {
    // A whole session with a round of automatic play: twice the budget, as the 1080 road has.
    DesktopRoad road({"road.play", "road_desktop", "", "", "", 2 * kClientMs});
    const testsupport::RoadReport report = road.Play();
    std::cout << report.Summary();
    EXPECT_FALSE(report.bFailed) << report.failure;
}

// Every start-up scene and the world's entry in a 1920 x 1080 frame: the layouts hold at the larger
// screen too (the fight is left to the 1280 x 720 road). Its frames take longer to draw in
// software, so it has a longer budget.
TEST(RoadDesktop, CreateAt1080) {
    DesktopRoad road({"create.play", "road_desktop_create_1080", "", "", "1920x1080", 2 * kClientMs});
    const testsupport::RoadReport report = road.Play();
    std::cout << report.Summary();
    EXPECT_FALSE(report.bFailed) << report.failure;
}

TEST(RoadDesktop, RestartOverTheSameFolder) {
    DesktopRoad road({"restart.play", "road_desktop_restart", "road.play", "world"});
    const testsupport::RoadReport report = road.Play();
    std::cout << report.Summary();
    EXPECT_FALSE(report.bFailed) << report.failure;
}

TEST(RoadDesktop, CreateOnAFreshFolder) {
    DesktopRoad road({"create.play", "road_desktop_create", "", ""});
    const testsupport::RoadReport report = road.Play();
    std::cout << report.Summary();
    EXPECT_FALSE(report.bFailed) << report.failure;
}

// Two players meet in the sample world and play what needs two.
TEST(RoadDesktop, TwoPlayers) {
    // Last, a second trade: beta is killed in it, and alpha's side of the drop decides the stage.
    TwoPlayerRoad road({"road_two_players", {"alpha", "beta"}, kClientMs, "beta", "trade-offer role=Tuyết", "drop"});
    const testsupport::RoadReport report = road.Play();
    std::cout << report.Summary();
    EXPECT_FALSE(report.bFailed) << report.failure;
}

} // namespace
