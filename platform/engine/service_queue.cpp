#include "platform/engine/service_queue.h"

#include <deque>
#include <mutex>
#include <utility>

namespace eng {
namespace {

struct Task {
    std::function<void()> fn;
    const void *owner;
};

// Never destroyed: services shut down by static destructors at process end still cancel here.
std::mutex &QueueMutex() {
    static std::mutex *m = new std::mutex;
    return *m;
}

std::deque<Task> &Queue() {
    static std::deque<Task> *q = new std::deque<Task>;
    return *q;
}

thread_local bool t_inFrame = false;

} // namespace

void postServiceTask(std::function<void()> task, const void *owner) {
    if (!task)
        return;
    std::lock_guard<std::mutex> g(QueueMutex());
    Queue().push_back(Task{std::move(task), owner});
}

int runDueServiceTasks() {
    {
        // Most frames have nothing due; a deque allocates even when empty.
        std::lock_guard<std::mutex> g(QueueMutex());
        if (Queue().empty())
            return 0;
    }
    std::deque<Task> due;
    {
        std::lock_guard<std::mutex> g(QueueMutex());
        due.swap(Queue());
    }
    int ran = 0;
    bool outer = t_inFrame;
    t_inFrame = true;
    while (!due.empty()) {
        Task t = std::move(due.front());
        due.pop_front();
        t.fn();
        ++ran;
    }
    t_inFrame = outer;
    return ran;
}

void cancelServiceTasks(const void *owner) {
    std::deque<Task> dropped;
    {
        std::lock_guard<std::mutex> g(QueueMutex());
        auto &q = Queue();
        for (auto it = q.begin(); it != q.end();) {
            if (it->owner == owner) {
                dropped.push_back(std::move(*it));
                it = q.erase(it);
            } else {
                ++it;
            }
        }
    }
    // destroyed outside the lock: a task's captures may post or cancel in their destructors
}

void clearServiceTasks() {
    std::deque<Task> dropped;
    std::lock_guard<std::mutex> g(QueueMutex());
    dropped.swap(Queue());
}

bool inServiceFrame() {
    return t_inFrame;
}

} // namespace eng
