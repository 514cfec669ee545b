// Stand-in for the game server until its world lands: listens on 127.0.0.1, accepts and closes.
#include "tools/devserver/game_server.h"

#include <arpa/inet.h>
#include <netinet/in.h>
#include <poll.h>
#include <sys/socket.h>
#include <unistd.h>

#include <atomic>
#include <cerrno>
#include <cstring>
#include <thread>

#include "tools/devserver/conn_budget.h"

namespace devserver {

// State shared between the caller and the accept thread. Only the stop flag is atomic; listenFd is
// set before the thread starts and closed after it ends.
struct GameServer::Impl {
    GameOptions options;
    int listenFd = -1;
    uint16_t port = 0;
    std::atomic<bool> stop{false};
    std::thread thread;
};

GameServer::GameServer(const world::WorldDesc &, AccountStore &, TicketStore &, EventLog &, const GameOptions &options)
    : m_impl(new Impl) {
    m_impl->options = options;
}

GameServer::~GameServer() {
    Stop();
}

// Binding and listening happen on the caller's thread, so a port that is taken is reported here
// through pError; the accept loop starts only once the socket is ready.
bool GameServer::Start(std::string *pError) {
    const int fd = socket(AF_INET, SOCK_STREAM | SOCK_CLOEXEC, 0);
    sockaddr_in a;
    std::memset(&a, 0, sizeof(a));
    a.sin_family = AF_INET;
    a.sin_addr.s_addr = htonl(INADDR_LOOPBACK);
    // A port of 0 lets the system pick a free one, which is why getsockname reads the address back
    // and Port() reports that value.
    a.sin_port = htons(m_impl->options.port);
    socklen_t len = sizeof(a);
    if (fd == -1 || bind(fd, reinterpret_cast<sockaddr *>(&a), sizeof(a)) != 0 || listen(fd, 16) != 0 ||
        getsockname(fd, reinterpret_cast<sockaddr *>(&a), &len) != 0) {
        if (pError)
            *pError = "game port " + std::to_string(m_impl->options.port) + ": " + std::strerror(errno);
        if (fd != -1)
            close(fd);
        return false;
    }
    m_impl->listenFd = fd;
    m_impl->port = ntohs(a.sin_port);
    m_impl->thread = std::thread([this] {
        while (!m_impl->stop.load()) {
            pollfd p{m_impl->listenFd, POLLIN, 0};
            // The 50 ms timeout bounds how long the thread takes to notice the stop flag.
            if (poll(&p, 1, 50) <= 0)
                continue;
            const int c = accept4(m_impl->listenFd, nullptr, nullptr, SOCK_CLOEXEC);
            if (c != -1)
                close(c);
        }
    });
    return true;
}

uint16_t GameServer::Port() const {
    return m_impl->port;
}

// The thread is joined before the socket closes because it polls listenFd until then. A second
// call finds no joinable thread and listenFd at -1, so the destructor may follow an explicit Stop.
void GameServer::Stop() {
    m_impl->stop.store(true);
    if (m_impl->thread.joinable())
        m_impl->thread.join();
    if (m_impl->listenFd != -1) {
        close(m_impl->listenFd);
        m_impl->listenFd = -1;
    }
}

void GameServer::EndAccount(const std::string &) {}

std::string GameServer::Control(const std::string &line) {
    // rfind at position 0 is a prefix test: "say hello" answers ok, a bare "say" does not.
    if (line == "drop" || line == "close" || line == "switch" || line.rfind("say ", 0) == 0)
        return "ok";
    return "error unknown command";
}

int GameServer::Connections() const {
    return 0;
}

} // namespace devserver
