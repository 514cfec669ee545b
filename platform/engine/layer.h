#pragma once

#include "platform/engine/defaults.h"
#include "platform/engine/node.h"
#include "platform/engine/touch.h"

namespace eng {

// Scene, layer and colour layer: anchor (0.5, 0.5), anchor ignored for position, and the
// visible size as content size unless a size is given.
class Scene : public Node {
public:
    static Scene *create();
    Scene();
    bool init() override;
};

enum class TouchMode { AllAtOnce, OneByOne };

// Touch: while touch is on and the layer runs, it is registered with the TouchDispatcher through
// registerWithTouchDispatcher(), which it calls in onEnter before its children enter (children
// register after their parent) and when touch goes on while it runs. It unregisters in onExit and
// when touch goes off. A new priority or mode of a running layer registers it again.
// The default registration: an all-at-once handler in AllAtOnce mode (the default), a swallowing
// targeted handler in OneByOne mode, both at touchPriority() (default 0).
class Layer : public Node, public TouchDelegate {
public:
    static Layer *create();
    Layer();
    ~Layer() override;
    bool init() override;
    void onEnter() override;
    void onExit() override;

    virtual void registerWithTouchDispatcher();
    void setTouchEnabled(bool on);
    bool isTouchEnabled() const { return m_touchEnabled; }
    void setTouchMode(TouchMode mode);
    TouchMode touchMode() const { return m_touchMode; }
    void setTouchPriority(int priority);
    int touchPriority() const { return m_touchPriority; }

private:
    void reRegister();
    bool m_touchEnabled = false;
    TouchMode m_touchMode = TouchMode::AllAtOnce;
    int m_touchPriority = defaults::kTouchPriority;
};

// A filled rectangle over its content size; colour, opacity and size can change at any time.
class ColorLayer : public Layer {
public:
    static ColorLayer *create(const Color4B &color);
    static ColorLayer *create(const Color4B &color, float width, float height);

    bool init() override { return initWithColor(Color4B(0, 0, 0, 0)); }
    bool initWithColor(const Color4B &color);
    bool initWithColor(const Color4B &color, float width, float height);

    void changeWidthAndHeight(float width, float height) { setContentSize(Size(width, height)); }
    void setBlendFunc(const BlendFunc &blend) { m_blend = blend; }
    const BlendFunc &blendFunc() const { return m_blend; }
    void draw() override;

private:
    BlendFunc m_blend;
};

} // namespace eng
