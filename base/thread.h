#pragma once

#include <pthread.h>

#include <atomic>

// Joinable thread with a virtual body. The body polls IsRunning() once per pass; Stop() clears
// the run flag and joins. A derived class must stop the thread in its own destructor, before
// its members go, because ~CThread runs after them.
class CThread {
public:
    CThread();
    virtual ~CThread();
    CThread(const CThread &) = delete;
    CThread &operator=(const CThread &) = delete;

    // Ends and joins a thread still held from an earlier Start, then creates a new one.
    // Returns 0 on success, else the creation error (IsRunning() is then false).
    int Start();
    // Joins a held thread once and forgets it. Never call it from the thread itself.
    void Wait();
    // Clears the run flag and joins. Never call it from the thread itself.
    void Stop();
    // Attributes live only inside Start; kept for the callers that ask for their release.
    void Terminate(bool bFlag);

    bool IsRunning() const { return m_bRunning.load(std::memory_order_acquire); }
    bool HasThread() const { return m_bHasHandle; }
    bool IsCurrentThread() const;

protected:
    virtual void Run() = 0;

private:
    static void *ThreadFunction(void *pArg);

    pthread_t m_hThread{};
    bool m_bHasHandle = false;
    std::atomic<bool> m_bRunning{true};
};
