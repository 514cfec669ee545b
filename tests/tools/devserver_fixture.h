#pragma once

// A sample world built in code for the devserver's tests, and raw loopback sockets for what
// the client's own connection never sends.

#include <arpa/inet.h>
#include <netinet/in.h>
#include <poll.h>
#include <sys/socket.h>
#include <unistd.h>

#include <chrono>
#include <cstring>
#include <string>
#include <vector>

#include "support/login_client.h"
#include "tools/mkworld/world_desc.h"

namespace devtest {

using Bytes = std::vector<uint8_t>;

inline world::RoleDesc Role(const char *name, int sex, int series, int level) {
    world::RoleDesc r;
    r.name = name;
    r.sex = sex;
    r.series = series;
    r.level = level;
    r.time = 1700000000;
    return r;
}

inline world::AccountDesc Account(const char *name, uint32_t result, std::vector<world::RoleDesc> roles = {}) {
    world::AccountDesc a;
    a.name = name;
    a.digest = testsupport::LoginClient::Digest(name); // the password is the account's name
    a.result = result;
    a.roles = std::move(roles);
    return a;
}

// The accounts of the sample world.
inline world::WorldDesc SampleWorld() {
    world::WorldDesc w;
    w.mapFolder = "test";
    w.mapName = "Làng Thử";
    w.accounts.push_back(Account("tester", 1, {Role("Kiếm Khách", 0, 0, 5), Role("Lan Anh", 1, 2, 3)}));
    w.accounts.push_back(Account("newbie", 1));
    w.accounts.push_back(Account("locked", 11));
    w.accounts.push_back(Account("expired", 5));
    w.newRole.nativePlaces = {53, 20, 121};
    return w;
}

// A plain TCP connection to 127.0.0.1:port; -1 when it fails.
inline int ConnectRaw(uint16_t port) {
    const int fd = socket(AF_INET, SOCK_STREAM | SOCK_CLOEXEC, 0);
    sockaddr_in a;
    std::memset(&a, 0, sizeof(a));
    a.sin_family = AF_INET;
    a.sin_addr.s_addr = htonl(INADDR_LOOPBACK);
    a.sin_port = htons(port);
    if (fd == -1 || connect(fd, reinterpret_cast<sockaddr *>(&a), sizeof(a)) != 0) {
        if (fd != -1)
            close(fd);
        return -1;
    }
    return fd;
}

// Reads up to n bytes within ms; fewer when the peer closed or the time ran out. *pClosed
// tells a close by the peer.
inline Bytes ReadRaw(int fd, size_t n, int ms, bool *pClosed = nullptr) {
    Bytes out;
    if (pClosed)
        *pClosed = false;
    const auto end = std::chrono::steady_clock::now() + std::chrono::milliseconds(ms);
    while (out.size() < n && std::chrono::steady_clock::now() < end) {
        pollfd p{fd, POLLIN, 0};
        if (poll(&p, 1, 20) <= 0)
            continue;
        uint8_t buf[512];
        const size_t want = n - out.size() < sizeof(buf) ? n - out.size() : sizeof(buf);
        const ssize_t r = recv(fd, buf, want, 0);
        if (r <= 0) {
            if (pClosed)
                *pClosed = true;
            break;
        }
        out.insert(out.end(), buf, buf + r);
    }
    return out;
}

} // namespace devtest
