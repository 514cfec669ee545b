/*
 * Sets up scenes, layers and coloured rectangles, and keeps a layer's touch registration in step
 * with its running state. Setters store touch settings at any time, but the dispatcher is told
 * only while the layer runs; onEnter picks up whatever was stored before. A coloured layer draws
 * from its node colour, opacity and content size, so later changes to these show in the next draw.
 */
#include "platform/engine/layer.h"

#include "platform/engine/defaults.h"
#include "platform/engine/director.h"
#include "platform/engine/draw_stats.h"
#include "platform/engine/gl_state.h"
#include "platform/engine/shader.h"
#include "platform/engine/sprite.h"
#include "platform/engine/touch_dispatcher.h"

namespace eng {
namespace {

// The visible size is read once, at construction. Because the constructors call this, the virtual
// setters do not reach overrides in subclasses.
void ApplyKind(Node *n, const defaults::NodeKindDefaults &k) {
    n->setAnchorPoint(Vec2(k.anchorX, k.anchorY));
    n->setIgnoreAnchorPointForPosition(k.ignoreAnchor);
    if (k.visibleSize)
        n->setContentSize(Director::instance().visibleSize());
}

} // namespace

Scene::Scene() {
    ApplyKind(this, defaults::kScene);
}
Scene *Scene::create() {
    return createObject<Scene>();
}
bool Scene::init() {
    return true;
}

Layer::Layer() {
    ApplyKind(this, defaults::kLayer);
}
Layer *Layer::create() {
    return createObject<Layer>();
}
bool Layer::init() {
    return true;
}

Layer::~Layer() {
    // Registered layers are retained by the dispatcher, so this only drops a stale entry.
    TouchDispatcher::instance().removeDelegate(this);
}

void Layer::onEnter() {
    if (m_touchEnabled)
        registerWithTouchDispatcher();
    Node::onEnter();
}

void Layer::onExit() {
    if (m_touchEnabled)
        TouchDispatcher::instance().removeDelegate(this);
    Node::onExit();
}

void Layer::registerWithTouchDispatcher() {
    TouchDispatcher &d = TouchDispatcher::instance();
    if (m_touchMode == TouchMode::AllAtOnce)
        d.addStandardDelegate(this, m_touchPriority);
    else
        d.addTargetedDelegate(this, m_touchPriority, true);
}

// Mode and priority are handed over only at registration, so a running layer is removed and added
// again. Otherwise the new value waits for onEnter.
void Layer::reRegister() {
    if (!m_touchEnabled || !isRunning())
        return;
    TouchDispatcher::instance().removeDelegate(this);
    registerWithTouchDispatcher();
}

// The early return keeps a repeated call from registering a running layer twice.
void Layer::setTouchEnabled(bool on) {
    if (on == m_touchEnabled)
        return;
    m_touchEnabled = on;
    if (!isRunning())
        return;
    if (on)
        registerWithTouchDispatcher();
    else
        TouchDispatcher::instance().removeDelegate(this);
}

void Layer::setTouchMode(TouchMode mode) {
    if (mode == m_touchMode)
        return;
    m_touchMode = mode;
    reRegister();
}

void Layer::setTouchPriority(int priority) {
    if (priority == m_touchPriority)
        return;
    m_touchPriority = priority;
    reRegister();
}

ColorLayer *ColorLayer::create(const Color4B &color) {
    ColorLayer *l = new ColorLayer();
    l->initWithColor(color);
    l->autorelease();
    return l;
}

ColorLayer *ColorLayer::create(const Color4B &color, float width, float height) {
    ColorLayer *l = new ColorLayer();
    l->initWithColor(color, width, height);
    l->autorelease();
    return l;
}

// The size is taken now and passed on as a fixed one, so this code does not follow later changes
// of the visible size.
bool ColorLayer::initWithColor(const Color4B &color) {
    Size vs = Director::instance().visibleSize();
    return initWithColor(color, vs.width, vs.height);
}

bool ColorLayer::initWithColor(const Color4B &color, float width, float height) {
    m_blend = defaults::kBlendNormal;
    setShaderProgram(ShaderCache::instance().program(ShaderCache::kPositionColor));
    setColor(Color3B(color.r, color.g, color.b));
    setOpacity(color.a);
    setContentSize(Size(width, height));
    return true;
}

void ColorLayer::draw() {
    ShaderProgram *p = m_program;
    if (!p || !p->program())
        return;
    struct V {
        float x, y, z;
        Color4B c;
    };
    // Rebuilt for each draw, with the alpha taken from the node's opacity rather than from the
    // colour first given.
    Color4B c(m_color.r, m_color.g, m_color.b, m_opacity);
    float w = m_contentSize.width, h = m_contentSize.height;
    // A sink that accepts the quad takes over the drawing; without one, or when it refuses, the
    // code below draws directly.
    if (QuadSink sink = quadSink()) {
        SpriteQuad q;
        q.tl = {0, h, 0, c, 0.5f, 0.5f}, q.bl = {0, 0, 0, c, 0.5f, 0.5f};
        q.tr = {w, h, 0, c, 0.5f, 0.5f}, q.br = {w, 0, 0, c, 0.5f, 0.5f};
        if (sink(this, &q, 1, nullptr, m_blend))
            return;
    }
    // Strip order: top left, bottom left, top right, bottom right, giving two triangles that share
    // the diagonal from bottom left to top right.
    V v[4] = {{0, h, 0, c}, {0, 0, 0, c}, {w, h, 0, c}, {w, 0, 0, c}};
    p->use();
    p->setUniformsForBuiltins();
    glstate::blendFunc(m_blend.src, m_blend.dst);
    glstate::enableVertexAttribs(glstate::kAttribPosition | glstate::kAttribColor);
    glVertexAttribPointer(glstate::kLocPosition, 3, GL_FLOAT, GL_FALSE, sizeof(V), &v[0].x);
    // GL_TRUE scales the colour bytes to 0..1, so 255 arrives as 1.0.
    glVertexAttribPointer(glstate::kLocColor, 4, GL_UNSIGNED_BYTE, GL_TRUE, sizeof(V), &v[0].c);
    glDrawArrays(GL_TRIANGLE_STRIP, 0, 4);
    addDrawCalls(1);
}

} // namespace eng
