/*
 * Sends one command over a new Unix stream socket and collects the reply. The command method
 * checks its arguments, connects, sends the whole line, then calls ReadLine with a buffer that
 * carries bytes received past one line over to the next call. A failure sets the error text and
 * returns false, and status lines gathered before it stay in the answer.
 */
#include "desktop/control_client.h"

#include <cerrno>
#include <chrono>
#include <cstring>
#include <poll.h>
#include <sys/socket.h>
#include <sys/un.h>
#include <unistd.h>

namespace {

// Closes the descriptor on every return path of the command. Copying is deleted because two owners
// would close the same number twice.
class Fd {
public:
    explicit Fd(int fd) : m_fd(fd) {}
    ~Fd() {
        if (m_fd >= 0)
            ::close(m_fd);
    }
    Fd(const Fd &) = delete;
    Fd &operator=(const Fd &) = delete;
    int get() const { return m_fd; }

private:
    int m_fd;
};

// Reads one line (without its "\n") into *line; 0 ok, 1 closed before any byte, -1 failed.
int ReadLine(int fd, std::string &pending, std::string *line, std::string *error) {
    // Set once per line, so bytes trickling in do not extend the wait. A status answer gets a new
    // limit for each of its lines.
    auto deadline = std::chrono::steady_clock::now() + std::chrono::milliseconds(ControlClient::kReadTimeoutMs);
    for (;;) {
        // The buffer is searched before the socket is read, since one receive may have brought
        // several lines.
        size_t nl = pending.find('\n');
        if (nl != std::string::npos) {
            // Checked here as well as below: with 1000 bytes pending, the next 512 can bring both
            // the excess and the newline.
            if (nl > ControlClient::kMaxLineBytes) {
                *error = "control answer line above 1 KiB";
                return -1;
            }
            *line = pending.substr(0, nl);
            if (!line->empty() && line->back() == '\r')
                line->pop_back();
            pending.erase(0, nl + 1);
            return 0;
        }
        if (pending.size() > ControlClient::kMaxLineBytes) {
            *error = "control answer line above 1 KiB";
            return -1;
        }
        int left = static_cast<int>(
            std::chrono::duration_cast<std::chrono::milliseconds>(deadline - std::chrono::steady_clock::now()).count());
        if (left <= 0) {
            *error = "no control answer within 5 s";
            return -1;
        }
        pollfd p{fd, POLLIN, 0};
        int r = ::poll(&p, 1, left);
        if (r < 0 && errno == EINTR)
            continue;
        if (r <= 0)
            continue; // the deadline check above ends it
        char buf[512];
        ssize_t n = ::recv(fd, buf, sizeof(buf), 0);
        if (n < 0 && (errno == EINTR || errno == EAGAIN))
            continue;
        if (n < 0) {
            *error = std::string("control socket: ") + std::strerror(errno);
            return -1;
        }
        if (n == 0) {
            // Clearing the buffer after an unterminated last line makes the next call report the
            // close with 1.
            if (pending.empty())
                return 1;
            *line = pending; // a last line without its newline
            pending.clear();
            return 0;
        }
        pending.append(buf, static_cast<size_t>(n));
    }
}

} // namespace

bool ControlClient::command(const std::string &cmd, std::vector<std::string> *answer, std::string *error) const {
    answer->clear();
    sockaddr_un addr{};
    addr.sun_family = AF_UNIX;
    // A path that fills sun_path is refused too, because the terminating zero needs a byte. The
    // copy below leaves that zero to the cleared structure.
    if (m_path.empty() || m_path.size() >= sizeof(addr.sun_path)) {
        *error = m_path.empty() ? "no control socket (--control)" : "control socket path too long";
        return false;
    }
    // A newline inside the command would reach the server as two lines.
    if (cmd.empty() || cmd.size() > kMaxLineBytes || cmd.find('\n') != std::string::npos) {
        *error = "bad control command";
        return false;
    }
    std::memcpy(addr.sun_path, m_path.c_str(), m_path.size());
    Fd fd(::socket(AF_UNIX, SOCK_STREAM | SOCK_CLOEXEC, 0));
    if (fd.get() < 0 || ::connect(fd.get(), reinterpret_cast<sockaddr *>(&addr), sizeof(addr)) != 0) {
        *error = "control socket " + m_path + " refused: " + std::strerror(errno);
        return false;
    }
    std::string out = cmd + "\n";
    size_t sent = 0;
    while (sent < out.size()) {
        // A send may take only part of the line, so the loop goes on from the count sent.
        // MSG_NOSIGNAL turns a closed peer into an error return instead of a SIGPIPE that would
        // end the process.
        ssize_t n = ::send(fd.get(), out.data() + sent, out.size() - sent, MSG_NOSIGNAL);
        if (n < 0 && errno == EINTR)
            continue;
        if (n <= 0) {
            *error = std::string("control socket: ") + std::strerror(errno);
            return false;
        }
        sent += static_cast<size_t>(n);
    }
    bool status = cmd == "status" || cmd.rfind("status ", 0) == 0;
    std::string pending, line;
    for (;;) {
        int r = ReadLine(fd.get(), pending, &line, error);
        if (r < 0)
            return false;
        if (r == 1) {
            // For status a close counts as the end of the list, even when no line came.
            if (status)
                return true;
            *error = "control socket closed without an answer";
            return false;
        }
        if (!status) {
            answer->push_back(line);
            return true;
        }
        if (line == "end")
            return true;
        // Tested after "end", so exactly 100000 lines followed by "end" still succeed.
        if (answer->size() >= kMaxStatusLines) {
            *error = "control status above 100000 lines";
            return false;
        }
        answer->push_back(line);
    }
}
