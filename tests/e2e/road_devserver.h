#pragma once

// The development server as the road tests run it: its own process on ephemeral ports, its
// ready line, its control socket and its event record.

#include <poll.h>
#include <sys/socket.h>
#include <sys/un.h>
#include <unistd.h>

#include <chrono>
#include <cstdlib>
#include <cstring>
#include <map>
#include <sstream>
#include <string>
#include <vector>

#include "support/files.h"
#include "support/run_process.h"

namespace roadtest {

// One line of the record: "name arg key=value ...". A value runs to the next " key=" or the end,
// so names with spaces read whole.
struct Event {
    std::string name;
    std::string arg; // the bare words after the name
    std::map<std::string, std::string> fields;
    std::string line;
    std::string Field(const std::string &key) const {
        auto it = fields.find(key);
        return it == fields.end() ? std::string() : it->second;
    }
    long long Number(const std::string &key, long long fallback = -1) const {
        const std::string v = Field(key);
        char *end = nullptr;
        const long long n = v.empty() ? fallback : std::strtoll(v.c_str(), &end, 10);
        return end && *end == 0 ? n : fallback;
    }
};

inline bool IsKeyChar(char c) {
    return (c >= 'a' && c <= 'z') || c == '-' || c == '_';
}

// False for a line that is no event: empty, or not starting with a lower-case word.
inline bool ParseEvent(const std::string &line, Event &out) {
    out = Event{};
    out.line = line;
    size_t i = 0;
    while (i < line.size() && IsKeyChar(line[i]))
        ++i;
    if (i == 0 || (i < line.size() && line[i] != ' '))
        return false;
    out.name = line.substr(0, i);
    // Split at each " key=" start.
    std::vector<size_t> starts;
    for (size_t p = i; p < line.size(); ++p) {
        if (line[p] != ' ')
            continue;
        size_t k = p + 1;
        while (k < line.size() && IsKeyChar(line[k]))
            ++k;
        if (k > p + 1 && k < line.size() && line[k] == '=')
            starts.push_back(p);
    }
    const size_t firstField = starts.empty() ? line.size() : starts.front();
    if (firstField > i + 1)
        out.arg = line.substr(i + 1, firstField - i - 1);
    for (size_t s = 0; s < starts.size(); ++s) {
        const size_t from = starts[s] + 1;
        const size_t to = s + 1 < starts.size() ? starts[s + 1] : line.size();
        const std::string part = line.substr(from, to - from);
        const size_t eq = part.find('=');
        out.fields[part.substr(0, eq)] = part.substr(eq + 1);
    }
    return true;
}

class Devserver {
public:
    static constexpr int kReadyMs = 10000;
    static constexpr size_t kAnswerMax = 1024;

    // Starts `program --world W --run RUN --account-port 0 extra...` with its output in logDir,
    // and waits for the ready line.
    bool Start(const std::string &program, const std::string &world, const std::string &run, const std::string &logDir,
               const std::vector<std::string> &extra, std::string &error) {
        m_run = run;
        m_log = logDir + "/devserver.log";
        testsupport::ProcessSpec spec;
        spec.program = program;
        spec.args = {"--world", world, "--run", run, "--account-port", "0"};
        spec.args.insert(spec.args.end(), extra.begin(), extra.end());
        // Gathering fuzz seeds from a played road (one road at a time): the frames the devserver
        // sends go to the folder ROAD_RECORD_SEEDS names.
        if (const char *pSeeds = std::getenv("ROAD_RECORD_SEEDS"); pSeeds && *pSeeds) {
            spec.args.push_back("--record-seeds");
            spec.args.push_back(pSeeds);
        }
        spec.stdoutPath = m_log;
        if (!m_process.Start(spec, error))
            return false;
        std::string line;
        if (!testsupport::WaitForLine(m_log, "ready ", kReadyMs, line, &m_process)) {
            error = m_process.Running() ? "no ready line within 10 s" : "the devserver ended early (" + Exit() + ")";
            error += "; its log:\n" + Tail(testsupport::ReadText(m_log), 40);
            return false;
        }
        Event ready;
        if (!ParseEvent(line, ready) || ready.Number("account") <= 0 || ready.Number("game") <= 0 ||
            ready.Field("settings").empty()) {
            error = "ready line does not parse: " + line;
            return false;
        }
        accountPort = static_cast<uint16_t>(ready.Number("account"));
        gamePort = static_cast<uint16_t>(ready.Number("game"));
        settings = ready.Field("settings");
        return true;
    }

    // One command on the control socket and its answer (without the last '\n'), at most 1 KiB,
    // within the bound: one line, or for `status` the record's lines and then "end".
    bool Control(const std::string &command, std::string &answer, std::string &error, int timeoutMs = 3000) {
        answer.clear();
        const int fd = socket(AF_UNIX, SOCK_STREAM | SOCK_CLOEXEC, 0);
        if (fd < 0) {
            error = "control socket: " + std::string(std::strerror(errno));
            return false;
        }
        sockaddr_un addr{};
        addr.sun_family = AF_UNIX;
        const std::string path = m_run + "/control.sock";
        if (path.size() >= sizeof(addr.sun_path)) {
            close(fd);
            error = "control socket path too long: " + path;
            return false;
        }
        std::memcpy(addr.sun_path, path.c_str(), path.size() + 1);
        if (connect(fd, reinterpret_cast<sockaddr *>(&addr), sizeof(addr)) != 0) {
            error = "the control socket refused \"" + command + "\": " + std::strerror(errno);
            close(fd);
            return false;
        }
        const std::string line = command + "\n";
        if (send(fd, line.data(), line.size(), MSG_NOSIGNAL) != static_cast<ssize_t>(line.size())) {
            error = "control send failed";
            close(fd);
            return false;
        }
        const bool bRecord = command == "status";
        const auto complete = [&] {
            if (!bRecord)
                return answer.find('\n') != std::string::npos;
            return answer == "end\n" || (answer.size() >= 5 && answer.compare(answer.size() - 5, 5, "\nend\n") == 0);
        };
        const auto end = std::chrono::steady_clock::now() + std::chrono::milliseconds(timeoutMs);
        bool bDone = false;
        while (!bDone) {
            const int left = static_cast<int>(
                std::chrono::duration_cast<std::chrono::milliseconds>(end - std::chrono::steady_clock::now()).count());
            pollfd p{fd, POLLIN, 0};
            if (left <= 0 || poll(&p, 1, left) <= 0) {
                error = "no control answer to \"" + command + "\" in time";
                break;
            }
            char buf[256];
            const ssize_t n = recv(fd, buf, sizeof(buf), 0);
            if (n <= 0) {
                error = "the control connection closed before the answer to \"" + command + "\"";
                break;
            }
            answer.append(buf, static_cast<size_t>(n));
            if (answer.size() > kAnswerMax) {
                error = "control answer to \"" + command + "\" above 1 KiB";
                break;
            }
            bDone = complete();
        }
        close(fd);
        if (!bDone)
            return false;
        answer.pop_back();
        if (!bRecord)
            answer = answer.substr(0, answer.find('\n'));
        return true;
    }

    // Takes the record's new lines through `status`. A line that does not parse, or an answer
    // above 1 KiB, fails the read (and every later one).
    bool Refresh(std::string &error) {
        if (!m_recordError.empty()) {
            error = m_recordError;
            return false;
        }
        std::string answer;
        if (!Control("status", answer, error)) {
            m_recordError = error;
            return false;
        }
        std::istringstream in(answer);
        std::string line;
        while (std::getline(in, line)) {
            if (line == "end")
                break;
            Event e;
            if (!ParseEvent(line, e)) {
                error = m_recordError = "record line does not parse: " + line;
                return false;
            }
            m_events.push_back(std::move(e));
        }
        return true;
    }
    const std::vector<Event> &Events() const { return m_events; }
    // Events of that name (and, when given, whose line contains the text) from index from on.
    std::vector<Event> Named(const std::string &name, const std::string &text = {}, size_t from = 0) const {
        std::vector<Event> out;
        for (size_t i = from; i < m_events.size(); ++i)
            if (m_events[i].name == name && (text.empty() || m_events[i].line.find(text) != std::string::npos))
                out.push_back(m_events[i]);
        return out;
    }
    // Index of the last event of that name (and text), or -1.
    int LastIndex(const std::string &name, const std::string &text = {}) const {
        for (int i = static_cast<int>(m_events.size()) - 1; i >= 0; --i)
            if (m_events[i].name == name && (text.empty() || m_events[i].line.find(text) != std::string::npos))
                return i;
        return -1;
    }

    // `quit`, at most 5 s for the process to end, then its group killed. Nothing of it is left.
    void Quit() {
        if (!m_process.Started())
            return;
        std::string answer, error;
        if (m_process.Running() && Control("quit", answer, error))
            m_process.Wait(5000);
        m_process.Stop();
    }

    bool Running() { return m_process.Running(); }
    std::string Exit() {
        m_process.Running();
        return testsupport::DescribeExit(m_process.Exit());
    }
    const std::string &LogPath() const { return m_log; }
    std::string EventsPath() const { return m_run + "/events.txt"; }

    static std::string Tail(const std::string &text, size_t lines) {
        size_t pos = text.size();
        for (size_t n = 0; n <= lines && pos > 0; ++n)
            pos = text.rfind('\n', pos - 1);
        return pos == std::string::npos || pos == 0 ? text : text.substr(pos + 1);
    }

    uint16_t accountPort = 0;
    uint16_t gamePort = 0;
    std::string settings;

private:
    testsupport::ChildProcess m_process;
    std::string m_run;
    std::string m_log;
    std::vector<Event> m_events;
    std::string m_recordError;
};

} // namespace roadtest
