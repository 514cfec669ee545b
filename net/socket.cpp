/*
 * Connects a socket descriptor to an IPv4 address and ends it by a plain close or a reset, with -1
 * marking an object that owns nothing.
 */
#include "net/socket.h"

#include <arpa/inet.h>
#include <netinet/in.h>
#include <sys/socket.h>
#include <unistd.h>

#include <cstring>

CSocket::~CSocket() {
    try {
        if (m_nSocket != -1)
            AbortiveClose();
    } catch (...) {
    }
}

bool CSocket::Connect_(const char *pHost, uint16_t nPort) {
    if (m_nSocket == -1 || !pHost)
        return false;
    sockaddr_in addr;
    std::memset(&addr, 0, sizeof(addr));
    addr.sin_family = AF_INET;
    addr.sin_port = htons(nPort);
    if (inet_pton(AF_INET, pHost, &addr.sin_addr) != 1)
        return false;
    return connect(m_nSocket, reinterpret_cast<sockaddr *>(&addr), sizeof(addr)) != -1;
}

int CSocket::Detatch() {
    // From here the caller must close fd; the destructor sees -1 and leaves it alone.
    int fd = m_nSocket;
    m_nSocket = -1;
    return fd;
}

void CSocket::Close() {
    if (m_nSocket == -1)
        return;
    close(m_nSocket);
    m_nSocket = -1;
}

void CSocket::SetAbortiveLinger(int fd) {
    linger l;
    l.l_onoff = 1;
    l.l_linger = 0;
    setsockopt(fd, SOL_SOCKET, SO_LINGER, &l, sizeof(l));
}

void CSocket::AbortiveClose() {
    if (m_nSocket == -1)
        return;
    // Must precede the close, which is what acts on the linger setting.
    SetAbortiveLinger(m_nSocket);
    Close();
}
