/*
 * Runs the game frame by frame: mainLoop measures the elapsed time, steps the scheduler, carries
 * out a requested scene switch, draws, and then drops what the frame let go. Scene calls record
 * their request in m_next and m_keepOld; switchScene acts on it between updating and drawing, so a
 * scene is not torn down inside its own update. The director holds a reference on the running
 * scene, the pending one, the stacked ones and the overlay. Frame and design size meet in
 * applyResolution, whose scales serve touch conversion and whose visible size sets the projection.
 */
#include "platform/engine/director.h"

#include <GLES2/gl2.h>
#include <algorithm>
#include <chrono>
#include <cmath>

#include "platform/engine/action_manager.h"
#include "platform/engine/animation.h"
#include "platform/engine/defaults.h"
#include "platform/engine/draw_stats.h"
#include "platform/engine/font.h"
#include "platform/engine/gl_state.h"
#include "platform/engine/image.h"
#include "platform/engine/layer.h"
#include "platform/engine/main_thread.h"
#include "platform/engine/matrix.h"
#include "platform/engine/message_box.h"
#include "platform/engine/notification_center.h"
#include "platform/engine/scheduler.h"
#include "platform/engine/shader.h"
#include "platform/engine/sprite_frame.h"
#include "platform/engine/texture_cache.h"
#include "platform/engine/touch_dispatcher.h"

namespace eng {

Director &Director::instance() {
    static Director s;
    return s;
}

Director::Director() : m_interval(defaults::kAnimationInterval) {}

// ---- GL view

void Director::setFrameSize(float width, float height) {
    m_frame = Size(width, height);
    applyResolution();
}

void Director::setDesignResolution(float width, float height, ResolutionPolicy policy) {
    if (width <= 0 || height <= 0)
        return;
    m_design = Size(width, height);
    m_policy = policy;
    m_hasDesign = true;
    applyResolution();
}

// ExactFit stretches each axis on its own and shows the whole design; FixedWidth scales both axes
// by the width and lets the visible height follow. A 1920x1080 frame with a 960x640 design gives
// scales 2 and 1.6875 with 960x640 visible under ExactFit, but scale 2 with 960x540 visible under
// FixedWidth. Until both sizes are known, one design unit is one pixel.
void Director::applyResolution() {
    m_origin = Vec2();
    if (!m_hasDesign || m_frame.width <= 0 || m_frame.height <= 0) {
        m_visible = m_frame;
        m_scaleX = m_scaleY = 1;
    } else if (m_policy == ResolutionPolicy::ExactFit) {
        m_scaleX = m_frame.width / m_design.width;
        m_scaleY = m_frame.height / m_design.height;
        m_visible = m_design;
    } else {
        float s = m_frame.width / m_design.width;
        m_scaleX = m_scaleY = s;
        m_visible = Size(m_design.width, m_frame.height / s);
    }
    // Sizes may arrive before the first frame has set up GL; setGLDefaults then sets the
    // projection from the values stored here.
    if (m_glReady)
        setProjection2D();
}

Vec2 Director::frameToView(const Vec2 &px) const {
    return Vec2(px.x / m_scaleX, px.y / m_scaleY);
}

// The y axis turns over here. With scale 2 and a visible height of 540, pixel (200, 100) is (100,
// 50) in the view and (100, 490) in engine coordinates.
Vec2 Director::frameToEngine(const Vec2 &px) const {
    Vec2 v = frameToView(px);
    return Vec2(v.x + m_origin.x, m_visible.height - v.y + m_origin.y);
}

// ---- scenes

void Director::runWithScene(Scene *scene) {
    replaceScene(scene);
}

void Director::replaceScene(Scene *scene) {
    if (!scene)
        return;
    // Retained before the earlier pending scene is let go, so asking twice for the same scene in
    // one frame does not free it.
    scene->retain();
    if (m_next)
        m_next->autorelease(); // never entered; goes at frame end
    m_next = scene;
    m_keepOld = false;
}

void Director::pushScene(Scene *scene) {
    replaceScene(scene);
    m_keepOld = true;
}

// With nothing stacked, popping ends the host loop instead. Otherwise the running scene is dropped
// at the next switch, since m_keepOld is cleared.
void Director::popScene() {
    if (m_stack.empty()) {
        end();
        return;
    }
    Scene *s = m_stack.back();
    m_stack.pop_back();
    if (m_next)
        m_next->autorelease();
    m_next = s; // the stack's reference moves to m_next
    m_keepOld = false;
}

void Director::switchScene() {
    Scene *old = m_running;
    if (old) {
        if (old->isRunning())
            old->onExit();
        // A pushed-over scene has left the screen but is not cleaned up, and its reference moves
        // to the stack until popScene brings it back.
        if (m_keepOld) {
            m_stack.push_back(old);
        } else {
            old->cleanup();
            old->autorelease(); // dies when the pool drains, outside every update
        }
    }
    // The request is cleared before onEnter, so a scene that asks for another one while entering
    // keeps that request for the next frame.
    m_running = m_next;
    m_next = nullptr;
    m_keepOld = false;
    m_running->onEnter();
}

// ---- animation

void Director::setAnimationInterval(double seconds) {
    if (seconds > 0)
        m_interval = seconds;
}

void Director::startAnimation() {
    // m_last stands still while the loop is stopped, so without this the first frame back would
    // count the whole stop as elapsed time.
    if (!m_animating)
        m_restartDelta = true;
    m_animating = true;
}

void Director::resume() {
    if (m_paused)
        m_restartDelta = true;
    m_paused = false;
}

void Director::setClock(std::function<double()> clock) {
    m_clock = std::move(clock);
}

double Director::now() const {
    if (m_clock)
        return m_clock();
    using namespace std::chrono;
    return duration<double>(steady_clock::now().time_since_epoch()).count();
}

void Director::scheduleUpdate(Node *node) {
    Scheduler::instance().scheduleUpdate(node);
}

void Director::unscheduleUpdate(Node *node) {
    Scheduler::instance().unscheduleUpdate(node);
}

void Director::mainLoop() {
    if (!m_animating)
        return;
    // A frame of 0.0166667 s becomes 16667 microseconds, and m_dt is derived from that integer so
    // both agree. A clock that steps back counts as 0.
    double start = now();
    // Rounded once here; everything downstream adds these integers.
    m_dtMicros = m_restartDelta ? 0 : std::llround(std::max(0.0, start - m_last) * 1e6);
    m_dt = static_cast<float>(m_dtMicros / 1e6);
    m_restartDelta = false;
    m_last = start;
    if (!m_glReady)
        setGLDefaults();

    Scheduler &sched = Scheduler::instance();
    sched.beginFrame();
    runMainThreadTasks();
    if (m_tasks)
        m_tasks->runStep(m_dt);
    if (!m_paused) {
        sched.update(m_dtMicros);
        if (m_scheduler)
            m_scheduler->runStep(m_dt);
    }
    if (m_next)
        switchScene();

    resetDrawCalls();
    glClearColor(m_clear.r / 255.0f, m_clear.g / 255.0f, m_clear.b / 255.0f, m_clear.a / 255.0f);
    glClear(GL_COLOR_BUFFER_BIT | GL_STENCIL_BUFFER_BIT);
    MatrixStack::instance().loadIdentity();
    if (m_running)
        m_running->visit();
    if (m_overlay)
        m_overlay->visit();
    glstate::flushPending();

    // The pool goes first, so references held by dying objects, a replaced scene among them, are
    // gone when the texture request is acted on.
    drainAutoreleasePool();
    actOnTextureReleaseRequest();
    ++m_frames;

    float workMs = static_cast<float>((now() - start) * 1000.0);
    // Because of the copy, an observer removed by an earlier one in this loop is still called for
    // this frame.
    std::vector<Observer> observers = m_afterFrame; // observers may remove themselves
    for (const Observer &o : observers)
        o.fn(m_dt, workMs);
}

// ---- GL

void Director::setProjection2D() {
    // Draws still pending belong to the old viewport and projection, so they are issued before
    // either changes.
    glstate::flushPending();
    glViewport(0, 0, static_cast<GLsizei>(m_frame.width), static_cast<GLsizei>(m_frame.height));
    MatrixStack::instance().setProjection(Mat4::ortho(m_origin.x, m_origin.x + m_visible.width, m_origin.y,
                                                      m_origin.y + m_visible.height, -defaults::kDepthRange,
                                                      defaults::kDepthRange));
}

void Director::setGLDefaults() {
    m_glReady = true;
    GLint maxSize = 0;
    glGetIntegerv(GL_MAX_TEXTURE_SIZE, &maxSize);
    setMaxTextureSize(maxSize);
    glEnable(GL_BLEND);
    glDisable(GL_DEPTH_TEST);
    // After a context re-creation the remembered GL state no longer describes the context, so it
    // is dropped before the blend function is set through it.
    glstate::invalidateAll();
    glstate::blendFunc(defaults::kBlendNormal.src, defaults::kBlendNormal.dst);
    setProjection2D();
}

// ---- hooks

int Director::addAfterFrameObserver(AfterFrameObserver observer) {
    int id = m_nextObserver++;
    m_afterFrame.push_back(Observer{id, std::move(observer)});
    return id;
}

void Director::removeAfterFrameObserver(int id) {
    m_afterFrame.erase(
        std::remove_if(m_afterFrame.begin(), m_afterFrame.end(), [id](const Observer &o) { return o.id == id; }),
        m_afterFrame.end());
}

void Director::setOverlay(Node *overlay) {
    // Retained before the old one is released, so setting the current overlay again exits and
    // re-enters it without freeing it.
    if (overlay)
        overlay->retain();
    if (m_overlay) {
        if (m_overlay->isRunning())
            m_overlay->onExit();
        m_overlay->release();
    }
    m_overlay = overlay;
    if (m_overlay && !m_overlay->isRunning())
        m_overlay->onEnter();
}

void Director::reset() {
    setOverlay(nullptr);
    if (m_running) {
        if (m_running->isRunning())
            m_running->onExit();
        m_running->cleanup();
        m_running->release();
        m_running = nullptr;
    }
    if (m_next) {
        m_next->release();
        m_next = nullptr;
    }
    // Stacked scenes already had onExit when they were pushed over, so only cleanup and the
    // release remain.
    for (Scene *s : m_stack) {
        s->cleanup();
        s->release();
    }
    m_stack.clear();
    Scheduler::instance().reset();
    ActionManager::instance().reset();
    m_afterFrame.clear();
    m_tasks = nullptr;
    m_scheduler = nullptr;
    m_frame = m_design = m_visible = Size();
    m_origin = Vec2();
    m_scaleX = m_scaleY = 1;
    m_hasDesign = false;
    m_ended = false;
    m_interval = defaults::kAnimationInterval;
    m_animating = true;
    m_paused = false;
    m_restartDelta = true;
    m_dt = 0;
    m_dtMicros = 0;
    m_frames = 0;
    m_clock = nullptr;
    m_glReady = false;
    m_clear = Color4B(0, 0, 0, 255);
    m_displayStats = false;
}

// Nodes go first, then the caches they draw from. The pool is drained between the stages so that
// references waiting in it are dropped before the next cache is emptied.
void resetEngine() {
    Director::instance().reset();
    TouchDispatcher::instance().reset();
    ActionManager::instance().reset();
    Scheduler::instance().reset();
    clearServiceTasks();
    drainAutoreleasePool();
    AnimationCache::instance().removeAllAnimations();
    SpriteFrameCache::instance().removeAllSpriteFrames();
    drainAutoreleasePool();
    TextureCache::instance().removeAllTextures();
    drainAutoreleasePool();
    ShaderCache::instance().purge();
    NotificationCenter::instance().reset();
    takeTextureReleaseRequest();
    setUnusedSpriteFramesHook(nullptr);
    clearMessageBoxes();
    FontLibrary::instance().reset();
    MatrixStack::instance().reset();
    glstate::invalidateAll();
    resetDrawCalls();
}

} // namespace eng
