/*
 * Runs one background thread that takes sound names from a queue and resolves each through
 * ResolveCachedSoundPath. The free functions at the end share one worker, built on first use.
 * Names queued before the start wait until the thread runs.
 */
#include "core/world/sound_preload.h"

#include <chrono>
#include <condition_variable>
#include <deque>
#include <mutex>
#include <set>
#include <string>
#include <thread>

#include "base/thread.h"
#include "core/world/sound.h"

namespace {

class KSoundPreloadWorker : public CThread {
public:
    // A process that ends without the core teardown still joins the worker here, before the
    // queue and its condition go; nothing else is called.
    ~KSoundPreloadWorker() override { Halt(); }

    bool Begin() {
        if (m_bRunning)
            return true;
        {
            std::lock_guard<std::mutex> lock(m_Mutex);
            m_bStop = false;
        }
        if (Start() != 0)
            return false;
        m_bRunning = true;
        return true;
    }

    void Halt() {
        {
            // Set under the lock, so the worker cannot miss the wake between testing the flag and
            // starting to wait.
            std::lock_guard<std::mutex> lock(m_Mutex);
            m_bStop = true;
        }
        m_Cond.notify_all();
        // Waits without holding the lock, which the worker needs to see the flag and leave.
        Wait();
        std::lock_guard<std::mutex> lock(m_Mutex);
        m_bStop = false;
        m_Queue.clear();
        m_Queued.clear();
        m_bRunning = false;
    }

    bool Queue(const char *pName) {
        {
            std::lock_guard<std::mutex> lock(m_Mutex);
            // A name stays in this set after the worker has taken it, so repeats are refused until
            // Halt clears the set.
            if (!m_Queued.insert(pName).second)
                return false;
            m_Queue.emplace_back(pName);
        }
        m_Cond.notify_one();
        return true;
    }

    bool m_bRunning = false; // main thread only

protected:
    void Run() override {
        for (;;) {
            std::string name;
            {
                std::unique_lock<std::mutex> lock(m_Mutex);
                while (m_Queue.empty() && !m_bStop)
                    m_Cond.wait(lock);
                // Stop wins over waiting names: with three queued, none of them is started.
                if (m_bStop)
                    return;
                name = std::move(m_Queue.front());
                m_Queue.pop_front();
            }
            // The lock is released by now, so Queue need not wait for an extraction.
            ResolveCachedSoundPath(name.c_str(), "sound\\", false);
            std::this_thread::sleep_for(std::chrono::milliseconds(20));
        }
    }

private:
    std::mutex m_Mutex;
    std::condition_variable m_Cond;
    std::deque<std::string> m_Queue;
    std::set<std::string> m_Queued;
    bool m_bStop = false;
};

KSoundPreloadWorker &Worker() {
    static KSoundPreloadWorker s_Worker;
    return s_Worker;
}

} // namespace

bool g_IsSoundPreloadRunning() {
    return Worker().m_bRunning;
}

void g_StopSoundPreload() {
    Worker().Halt();
}

bool g_StartSoundPreload() {
    return Worker().Begin();
}

bool g_QueueSoundPreload(const char *pName) {
    return pName && pName[0] && Worker().Queue(pName);
}
