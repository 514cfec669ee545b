/*
 * Locks a std::mutex for the lifetime of an Owner, so every way out of the scope unlocks it.
 */
#pragma once

#include <mutex>

// Non-recursive mutex, taken only through an Owner on the stack.
class CCriticalSection {
public:
    class Owner {
    public:
        explicit Owner(CCriticalSection &cs) : m_pCS(&cs) { m_pCS->m_Mutex.lock(); }
        ~Owner() { m_pCS->m_Mutex.unlock(); }
        // A copied Owner would unlock the mutex twice.
        Owner(const Owner &) = delete;
        Owner &operator=(const Owner &) = delete;

    private:
        CCriticalSection *m_pCS;
    };

    CCriticalSection() = default;
    CCriticalSection(const CCriticalSection &) = delete;
    CCriticalSection &operator=(const CCriticalSection &) = delete;

private:
    std::mutex m_Mutex;
};
