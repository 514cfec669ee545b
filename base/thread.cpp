/*
 * Runs a virtual body on one joinable pthread, with an atomic flag asking the body to end and a
 * handle flag making sure that each created thread is joined once.
 */
#include "base/thread.h"

CThread::CThread() = default;

CThread::~CThread() { Stop(); }

int CThread::Start() {
    m_bRunning.store(false, std::memory_order_release);
    Wait();

    pthread_attr_t attr;
    int err = pthread_attr_init(&attr);
    if (err != 0)
        return err;
    pthread_attr_setdetachstate(&attr, PTHREAD_CREATE_JOINABLE);
    // Set before the thread exists, so the body's first poll cannot read the false stored above
    // and quit at once.
    m_bRunning.store(true, std::memory_order_release);
    err = pthread_create(&m_hThread, &attr, &CThread::ThreadFunction, this);
    pthread_attr_destroy(&attr);
    m_bHasHandle = (err == 0);
    if (err != 0)
        m_bRunning.store(false, std::memory_order_release);
    return err;
}

void *CThread::ThreadFunction(void *pArg) {
    // An exception escaping the thread's entry function would end the whole process through
    // std::terminate.
    try {
        static_cast<CThread *>(pArg)->Run();
    } catch (...) {
    }
    return nullptr;
}

bool CThread::IsCurrentThread() const { return m_bHasHandle && pthread_equal(m_hThread, pthread_self()); }

void CThread::Wait() {
    if (!m_bHasHandle || IsCurrentThread())
        return;
    pthread_join(m_hThread, nullptr);
    m_bHasHandle = false;
}

void CThread::Stop() {
    if (m_bRunning.load(std::memory_order_acquire))
        m_bRunning.store(false, std::memory_order_release);
    Wait();
}

void CThread::Terminate(bool) {}
