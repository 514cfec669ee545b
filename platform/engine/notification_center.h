#pragma once

#include <functional>
#include <string>
#include <vector>

namespace eng {

class Ref;

// Named notifications on the main thread. The engine posts "event_come_to_background" when
// the host pauses; the application posts "event_come_to_foreground".
constexpr const char *kEventComeToBackground = "event_come_to_background";
constexpr const char *kEventComeToForeground = "event_come_to_foreground";

class NotificationCenter {
public:
    using Handler = std::function<void(Ref *object)>;

    static NotificationCenter &instance();

    // One observer per (target, name); adding again replaces the handler.
    void addObserver(const void *target, const std::string &name, Handler handler);
    void removeObserver(const void *target, const std::string &name);
    void removeAllObservers(const void *target);
    // Observers removed during the post are not called after their removal.
    void post(const std::string &name, Ref *object = nullptr);
    size_t observerCount() const;
    void reset();

private:
    NotificationCenter() = default;
    struct Observer {
        const void *target;
        std::string name;
        Handler handler;
        unsigned id;
        bool removed;
    };
    std::vector<Observer> m_observers;
    unsigned m_nextId = 1;
    int m_posting = 0;
    void compact();
};

} // namespace eng
