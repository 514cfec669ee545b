#pragma once

#include <string>
#include <vector>

// The devserver's control channel as the scripted player uses it: a Unix socket, one command
// line per connection, answer lines back. "status" (or "status READER") answers with lines up to
// a line "end" (not kept) or the close; any other command with one line. Every read is bounded in
// time, and a line above 1 KiB fails the command.
class ControlClient {
public:
    static constexpr size_t kMaxLineBytes = 1024;
    static constexpr int kReadTimeoutMs = 5000;
    static constexpr size_t kMaxStatusLines = 100000;

    explicit ControlClient(std::string socketPath) : m_path(std::move(socketPath)) {}

    bool configured() const { return !m_path.empty(); }
    const std::string &path() const { return m_path; }
    // False with *error on a refused connection, a timeout, a long line or a missing answer.
    bool command(const std::string &line, std::vector<std::string> *answer, std::string *error) const;

private:
    std::string m_path;
};
