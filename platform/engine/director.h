#pragma once

#include <cstdint>
#include <functional>
#include <vector>

#include "platform/engine/geometry.h"

namespace eng {

class Node;
class Scene;

enum class ResolutionPolicy { ExactFit, FixedWidth };

// A step of the frame that a later subsystem fills in (main-thread tasks, the scheduler).
class FrameStep {
public:
    virtual ~FrameStep() = default;
    virtual void runStep(float dt) = 0;
};

// Runs scenes under a design resolution, one frame per mainLoop() call. Main thread only.
//
// Frame order: 1. main-thread tasks (main_thread.h); 2. unless paused, the scheduler (actions,
// per-frame updates, steps and timers);
// 3. a pending scene switch (old onExit, new onEnter); 4. reset the draw-call counter, clear,
// visit the running scene, then the overlay; 5. drain the autorelease pool; 6. act on a
// texture-release request; 7. the after-frame observers. While stopped a call returns at once.
class Director {
public:
    static Director &instance();

    // ---- GL view. Frame: the host surface in pixels. Visible size and window size: design units.
    void setFrameSize(float width, float height);
    const Size &frameSize() const { return m_frame; }
    // False until the host's first renderer start gave the frame size.
    bool hasGLView() const { return m_frame.width > 0 && m_frame.height > 0; }
    // A design size with a side <= 0 is ignored.
    void setDesignResolution(float width, float height, ResolutionPolicy policy);
    const Size &designSize() const { return m_design; }
    const Size &visibleSize() const { return m_visible; }
    const Vec2 &visibleOrigin() const { return m_origin; }
    const Size &winSize() const { return m_visible; }
    float scaleX() const { return m_scaleX; }
    float scaleY() const { return m_scaleY; }
    // Host pixels from the top left -> view coordinates (top left, y down, design units).
    Vec2 frameToView(const Vec2 &pixels) const;
    // Host pixels from the top left -> engine coordinates.
    Vec2 frameToEngine(const Vec2 &pixels) const;

    // ---- scenes. A replaced scene is released at the end of the frame that switched.
    void runWithScene(Scene *scene);
    void replaceScene(Scene *scene);
    void pushScene(Scene *scene);
    void popScene();
    Scene *runningScene() const { return m_running; }
    Scene *nextScene() const { return m_next; }

    // The host loop ends after the current frame.
    void end() { m_ended = true; }
    bool isEnded() const { return m_ended; }

    // ---- animation
    void setAnimationInterval(double seconds);
    double animationInterval() const { return m_interval; }
    void stopAnimation() { m_animating = false; }
    void startAnimation();
    bool isAnimating() const { return m_animating; }
    void pause() { m_paused = true; }
    void resume();
    bool isPaused() const { return m_paused; }
    // Seconds since the previous frame; 0 on the first frame and the first after a start or resume.
    float frameTime() const { return m_dt; }
    // The same interval rounded once to whole microseconds: what timers and actions add.
    int64_t frameMicros() const { return m_dtMicros; }
    uint64_t frameCount() const { return m_frames; }
    // Monotonic seconds; tests inject a manual clock. Null restores the steady clock.
    void setClock(std::function<double()> clock);
    double now() const;

    void mainLoop();

    // ---- GL
    // Blend on, depth test off, the 2D projection; again after a GL context re-creation.
    void setGLDefaults();
    void setProjection2D();
    void setClearColor(const Color4B &color) { m_clear = color; }
    // On-screen statistics: none are drawn by this engine; the switch is kept.
    void setDisplayStats(bool on) { m_displayStats = on; }
    bool isDisplayStats() const { return m_displayStats; }

    // ---- hooks
    // Extra steps run after the built-in ones of steps 1 and 2 (tests observe the order with them).
    void setMainThreadTasks(FrameStep *step) { m_tasks = step; }
    void setScheduler(FrameStep *step) { m_scheduler = step; }
    // (frame interval in s, work time of the frame in ms) after every drawn frame.
    using AfterFrameObserver = std::function<void(float intervalSeconds, float workMs)>;
    int addAfterFrameObserver(AfterFrameObserver observer);
    void removeAfterFrameObserver(int id);
    // Visited after the running scene (the message-box overlay). Retained.
    void setOverlay(Node *overlay);
    Node *overlay() const { return m_overlay; }

    // Per-frame update() of nodes, through the Scheduler.
    void scheduleUpdate(Node *node);
    void unscheduleUpdate(Node *node);

    // Ends every scene and drops all state (engine reset).
    void reset();

private:
    Director();
    void applyResolution();
    void switchScene();

    Size m_frame, m_design, m_visible;
    Vec2 m_origin;
    float m_scaleX = 1, m_scaleY = 1;
    ResolutionPolicy m_policy = ResolutionPolicy::ExactFit;
    bool m_hasDesign = false;

    Scene *m_running = nullptr;
    Scene *m_next = nullptr;
    bool m_keepOld = false;
    std::vector<Scene *> m_stack;
    bool m_ended = false;

    double m_interval;
    bool m_animating = true;
    bool m_paused = false;
    bool m_restartDelta = true;
    double m_last = 0;
    float m_dt = 0;
    int64_t m_dtMicros = 0;
    uint64_t m_frames = 0;
    std::function<double()> m_clock;
    bool m_glReady = false;
    Color4B m_clear{0, 0, 0, 255};
    bool m_displayStats = false;

    FrameStep *m_tasks = nullptr;
    FrameStep *m_scheduler = nullptr;
    struct Observer {
        int id;
        AfterFrameObserver fn;
    };
    std::vector<Observer> m_afterFrame;
    int m_nextObserver = 1;
    Node *m_overlay = nullptr;
};

// Frees every engine singleton's state: director, texture and shader caches, notification
// centre, GL state cache, matrix stack, message boxes and the autorelease pool.
void resetEngine();

} // namespace eng
