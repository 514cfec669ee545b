/*
 * Signalled state is a flag under a mutex, and the condition variable only tells waiters to look
 * at the flag again. CreateEvent builds both objects; until it succeeds, Set, Reset and Wait
 * return false without touching them. Set raises the flag and wakes the waiters, and Wait consumes
 * it when the event is automatic-reset.
 */
#include "base/event.h"

#include <ctime>

CEvent::CEvent(bool bManualReset, bool bInitialState) : m_bManualReset(bManualReset), m_bSignaled(bInitialState) {}

CEvent::~CEvent() {
    if (m_bCondMade)
        pthread_cond_destroy(&m_Cond);
    if (m_bMutexMade)
        pthread_mutex_destroy(&m_Mutex);
}

// May be called again after a failure: each made-flag skips the object that already exists, so
// neither is initialised twice.
bool CEvent::CreateEvent() {
    if (!m_bMutexMade)
        m_bMutexMade = pthread_mutex_init(&m_Mutex, nullptr) == 0;
    if (m_bMutexMade && !m_bCondMade) {
        pthread_condattr_t attr;
        if (pthread_condattr_init(&attr) == 0) {
            // The deadline is built from the monotonic clock, so a clock change cannot shift it.
            if (pthread_condattr_setclock(&attr, CLOCK_MONOTONIC) == 0)
                m_bCondMade = pthread_cond_init(&m_Cond, &attr) == 0;
            pthread_condattr_destroy(&attr);
        }
    }
    return EnsureInitialized();
}

bool CEvent::Set() {
    if (!EnsureInitialized())
        return false;
    pthread_mutex_lock(&m_Mutex);
    m_bSignaled = true;
    // Wakes all waiters even for automatic reset: the first to get the mutex clears the flag, the
    // others find it false and wait on.
    pthread_cond_broadcast(&m_Cond);
    pthread_mutex_unlock(&m_Mutex);
    return true;
}

bool CEvent::Reset() {
    if (!EnsureInitialized())
        return false;
    pthread_mutex_lock(&m_Mutex);
    m_bSignaled = false;
    pthread_mutex_unlock(&m_Mutex);
    return true;
}

timespec CEvent::Deadline(const KClockTime &now, int nMs) {
    timespec ts;
    ts.tv_sec = static_cast<time_t>(now.tv_sec + nMs / 1000);
    // With tv_usec 600000 and nMs 1500 this is 500000000 + 600000000 = 1100000000, carried to one
    // more second and 100000000. Both parts are below a second, so one carry is enough.
    long ns = static_cast<long>(nMs % 1000) * 1000000L + static_cast<long>(now.tv_usec) * 1000L;
    if (ns > 999999999L) {
        ts.tv_sec += 1;
        ns -= 1000000000L;
    }
    ts.tv_nsec = ns;
    return ts;
}

bool CEvent::Wait(int nMs) {
    if (!EnsureInitialized())
        return false;
    pthread_mutex_lock(&m_Mutex);
    timespec deadline{};
    if (nMs != -1) {
        // The condition waits on CLOCK_MONOTONIC itself, not on a replaceable source.
        timespec ts;
        clock_gettime(CLOCK_MONOTONIC, &ts);
        deadline = Deadline(KClockTime{static_cast<int64_t>(ts.tv_sec), static_cast<int64_t>(ts.tv_nsec / 1000)}, nMs);
    }
    // The loop is needed because a condition variable can wake without a signal. The deadline is
    // absolute, so such wakes do not lengthen the wait.
    while (!m_bSignaled) {
        int rc = nMs == -1 ? pthread_cond_wait(&m_Cond, &m_Mutex) : pthread_cond_timedwait(&m_Cond, &m_Mutex, &deadline);
        if (rc != 0) {
            pthread_mutex_unlock(&m_Mutex);
            return false;
        }
    }
    if (!m_bManualReset)
        m_bSignaled = false;
    pthread_mutex_unlock(&m_Mutex);
    return true;
}
