/*
 * Logs each message box and stores it in two lists behind one mutex, one for each taker, so that
 * emptying one list leaves the other whole.
 */
#include "platform/engine/message_box.h"

#include <mutex>

#include "platform/host/log.h"

namespace eng {
namespace {

struct Queue {
    std::mutex lock;
    std::vector<MessageBoxEntry> boxes;
    std::vector<MessageBoxEntry> toShow;
};

Queue &Boxes() {
    static Queue q;
    return q;
}

std::string Bounded(const char *s) {
    std::string out(s ? s : "");
    // Null has become an empty string by now; longer text is cut to one below the log line limit.
    if (out.size() > host::kLogLineMax - 1)
        out.resize(host::kLogLineMax - 1);
    return out;
}

// Empties one of the queue's lists under its lock.
std::vector<MessageBoxEntry> Take(std::vector<MessageBoxEntry> Queue::*list) {
    Queue &q = Boxes();
    std::lock_guard<std::mutex> g(q.lock);
    std::vector<MessageBoxEntry> out;
    // The swap keeps the lock short and leaves the list empty.
    out.swap(q.*list);
    return out;
}

} // namespace

void messageBox(const char *text, const char *title) {
    MessageBoxEntry e{Bounded(text), Bounded(title)};
    host::log(host::LogLevel::Info, "MessageBox", "%s: %s", e.title.c_str(), e.text.c_str());
    Queue &q = Boxes();
    std::lock_guard<std::mutex> g(q.lock);
    // One lock covers both pushes, so both lists have the same order; the copy must come before
    // the move.
    q.toShow.push_back(e);
    q.boxes.push_back(std::move(e));
}

std::vector<MessageBoxEntry> takeMessageBoxes() {
    return Take(&Queue::boxes);
}

std::vector<MessageBoxEntry> takeMessageBoxesToShow() {
    return Take(&Queue::toShow);
}

void clearMessageBoxes() {
    takeMessageBoxes();
    takeMessageBoxesToShow();
}

} // namespace eng
