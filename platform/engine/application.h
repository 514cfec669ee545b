#pragma once

namespace eng {

// The game's application object; one per process. The host calls the hooks.
class Application {
public:
    Application();
    virtual ~Application();
    Application(const Application &) = delete;
    Application &operator=(const Application &) = delete;

    static Application *instance();

    // Sets up the first scene; false aborts the start.
    virtual bool onLaunch() = 0;
    virtual void onEnterBackground() {}
    virtual void onEnterForeground() {}

    // Calls the launch hook; 0 on success.
    int run();
};

// Host pause: the enter-background hook, then "event_come_to_background" is posted.
void hostEnterBackground();
// Host resume: the enter-foreground hook (the application posts its own notification).
void hostEnterForeground();

} // namespace eng
