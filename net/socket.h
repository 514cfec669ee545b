#pragma once

#include <cstdint>

// Owner of one socket descriptor; destruction resets the connection unless detached.
class CSocket {
public:
    CSocket() = default;
    explicit CSocket(int fd) : m_nSocket(fd) {}
    ~CSocket();
    CSocket(const CSocket &) = delete;
    CSocket &operator=(const CSocket &) = delete;

    // Dotted IPv4 only, no name resolution; port in host order. False when the text is not an
    // address or connect returned -1 (a non-blocking connect in progress also gives -1).
    bool Connect_(const char *pHost, uint16_t nPort);
    int Detatch();
    void Close();
    // Linger on with time 0, so the close sends a reset.
    void AbortiveClose();
    int Get() const { return m_nSocket; }

    static void SetAbortiveLinger(int fd);

private:
    int m_nSocket = -1;
};
