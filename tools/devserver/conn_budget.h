#pragma once

// The devserver's one cap on open connections, account and game alike.

#include <mutex>

namespace devserver {

class ConnectionBudget {
public:
    static constexpr int kMaxConnections = 16;

    // False when every slot is taken: the new connection is closed at accept.
    bool Take() {
        std::lock_guard<std::mutex> lock(m_mutex);
        if (m_open >= kMaxConnections)
            return false;
        ++m_open;
        return true;
    }
    void Give() {
        std::lock_guard<std::mutex> lock(m_mutex);
        if (m_open > 0)
            --m_open;
    }

private:
    std::mutex m_mutex;
    int m_open = 0;
};

} // namespace devserver
