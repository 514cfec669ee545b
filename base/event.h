#pragma once

#include <pthread.h>

#include "base/clock.h"

// Manual- or automatic-reset event on a mutex and a monotonic condition variable.
// Inert until CreateEvent succeeds; create it before a second thread touches it.
class CEvent {
public:
    CEvent(bool bManualReset, bool bInitialState);
    ~CEvent();
    CEvent(const CEvent &) = delete;
    CEvent &operator=(const CEvent &) = delete;

    bool CreateEvent();
    bool EnsureInitialized() const { return m_bMutexMade && m_bCondMade; }
    bool Set();
    bool Reset();
    // ms = -1 waits without limit. True when signalled; an automatic-reset event is then cleared.
    bool Wait(int nMs);

    // The absolute deadline ms after now, nanoseconds carried into seconds.
    static timespec Deadline(const KClockTime &now, int nMs);

private:
    bool m_bManualReset;
    bool m_bSignaled;
    bool m_bMutexMade = false;
    pthread_mutex_t m_Mutex;
    bool m_bCondMade = false;
    pthread_cond_t m_Cond;
};
