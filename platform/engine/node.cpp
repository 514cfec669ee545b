#include "platform/engine/node.h"

#include <algorithm>
#include <cmath>
#include <typeinfo>

#include "platform/engine/action_manager.h"
#include "platform/engine/defaults.h"
#include "platform/engine/director.h"
#include "platform/engine/matrix.h"
#include "platform/engine/shader.h"

namespace eng {
namespace {

unsigned g_arrival = 0;

constexpr float kDegToRad = 3.14159265358979323846f / 180.0f;

// Children held while their parent enters, leaves, lets go of or visits them, nested calls above
// the outer ones'; its room stays, so a steady frame allocates nothing here.
std::vector<Node *> &HeldChildren() {
    static thread_local std::vector<Node *> s_Held;
    return s_Held;
}

// f on each of the children as they were when the walk began: f may change the list.
template <class F> void WalkHeld(const std::vector<Node *> &children, F f) {
    std::vector<Node *> &held = HeldChildren();
    const size_t base = held.size();
    held.insert(held.end(), children.begin(), children.end());
    const size_t end = held.size();
    for (size_t k = base; k < end; ++k)
        f(held[k]);
    held.resize(base);
}

} // namespace

Node::Node()
    : m_anchor(defaults::kNode.anchorX, defaults::kNode.anchorY), m_ignoreAnchor(defaults::kNode.ignoreAnchor),
      m_opacity(defaults::kOpacity), m_z(defaults::kZOrder), m_tag(defaults::kTag), m_tag64(defaults::kTag64) {}

Node::~Node() {
    // Actions retain their target, so only steps can still refer to this node.
    Scheduler::instance().unscheduleAll(this);
    for (Node *c : m_children) {
        // Someone else may still hold the child, so its back pointer must not outlive the parent.
        c->m_parent = nullptr;
        c->release();
    }
    if (m_program)
        m_program->release();
}

void Node::setShaderProgram(ShaderProgram *program) {
    // Retain comes first: setting the program already held must not free it in between.
    if (program)
        program->retain();
    if (m_program)
        m_program->release();
    m_program = program;
}

Node *Node::create() {
    return createObject<Node>();
}

bool Node::init() {
    return true;
}

void Node::onEnter() {
    m_running = true;
    // Children added from an onEnter must not be entered twice; walk a copy.
    WalkHeld(m_children, [](Node *c) {
        if (!c->m_running)
            c->onEnter();
    });
}

void Node::onExit() {
    m_running = false;
    WalkHeld(m_children, [](Node *c) {
        if (c->m_running)
            c->onExit();
    });
}

void Node::update(float) {}
void Node::draw() {}

void Node::cleanup() {
    stopAllActions();
    unscheduleAllSelectors();
    WalkHeld(m_children, [](Node *c) { c->cleanup(); });
}

void Node::scheduleUpdate() {
    Scheduler::instance().scheduleUpdate(this);
}

void Node::unscheduleUpdate() {
    Scheduler::instance().unscheduleUpdate(this);
}

bool Node::isUpdateScheduled() const {
    return Scheduler::instance().isUpdateScheduled(this);
}

void Node::unscheduleAllSelectors() {
    Scheduler::instance().unscheduleAll(this);
}

Action *Node::runAction(Action *action) {
    ActionManager::instance().addAction(action, this);
    return action;
}

void Node::stopAllActions() {
    ActionManager::instance().removeAllActionsFromTarget(this);
}

void Node::stopAction(Action *action) {
    ActionManager::instance().removeAction(action);
}

void Node::stopActionByTag(int tag) {
    ActionManager::instance().removeActionByTag(tag, this);
}

Action *Node::actionByTag(int tag) const {
    return ActionManager::instance().actionByTag(tag, this);
}

unsigned Node::numberOfRunningActions() const {
    return ActionManager::instance().runningActionsInTarget(this);
}

// ---- children

void Node::insertChild(Node *child, int z) {
    // Takes no reference: addChild has just retained the child, and reorderChild keeps the one the
    // parent has.
    m_reorderDirty = true;
    child->m_z = z;
    child->m_arrival = ++g_arrival;
    m_children.push_back(child);
}

void Node::addChild(Node *child) {
    addChild(child, child ? child->m_z : 0, child ? child->m_tag : -1);
}
void Node::addChild(Node *child, int z) {
    addChild(child, z, child ? child->m_tag : -1);
}

void Node::addChild(Node *child, int z, const std::string &name) {
    if (!child)
        return;
    child->m_name = name;
    addChild(child, z, child->m_tag);
}

// The other overloads end here, so an override sees their adds too. A child that already has a
// parent is silently refused and must be removed there first. Tag, parent and list entry are set
// before onEnter, which may read them.
void Node::addChild(Node *child, int z, int tag) {
    if (!child || child->m_parent || child == this)
        return;
    child->retain();
    child->m_tag = tag;
    child->m_parent = this;
    insertChild(child, z);
    if (m_running)
        child->onEnter();
}

// Looks at direct children only; among duplicates the first in the present list order wins, which
// a sort may change.
Node *Node::childByTag(int tag) const {
    for (Node *c : m_children)
        if (c->m_tag == tag)
            return c;
    return nullptr;
}

Node *Node::childByTag64(int64_t tag) const {
    for (Node *c : m_children)
        if (c->m_tag64 == tag)
            return c;
    return nullptr;
}

Node *Node::childByName(const std::string &name) const {
    for (Node *c : m_children)
        if (c->m_name == name)
            return c;
    return nullptr;
}

// The parent's reference may be the last one, so the node may be gone on return.
void Node::removeFromParent(bool cleanup) {
    if (m_parent)
        m_parent->removeChild(this, cleanup);
}

void Node::removeChild(Node *child, bool cleanup) {
    auto it = std::find(m_children.begin(), m_children.end(), child);
    if (it == m_children.end())
        return;
    // onExit may remove the child itself (game code does); hold it until done.
    child->retain();
    if (child->m_running)
        child->onExit();
    if (cleanup)
        child->cleanup();
    // Searched again, because onExit or cleanup may have changed the list and made the iterator
    // invalid. If the child is already out, the parent's reference has been released and only the
    // hold is left to drop.
    it = std::find(m_children.begin(), m_children.end(), child);
    if (it != m_children.end()) {
        m_children.erase(it);
        child->m_parent = nullptr;
        child->release();
    }
    child->release();
}

void Node::removeChildByTag(int tag, bool cleanup) {
    if (Node *c = childByTag(tag))
        removeChild(c, cleanup);
}

void Node::removeChildByName(const std::string &name, bool cleanup) {
    if (Node *c = childByName(name))
        removeChild(c, cleanup);
}

void Node::removeAllChildren(bool cleanup) {
    std::vector<Node *> &held = HeldChildren();
    const size_t base = held.size();
    // The parent's references move over with the pointers, so no retain is needed. With the list
    // cleared, a removeChild called from onExit finds nothing and does not release a second time.
    held.insert(held.end(), m_children.begin(), m_children.end());
    m_children.clear(); // keeps its room for the children of the next frame
    const size_t end = held.size();
    // Read by index, since a nested call may grow the vector and move its storage. With 3 entries
    // held outside and 2 children here, this call owns 3 and 4; a nested one starts at 5 and
    // shrinks back to 5.
    for (size_t k = base; k < end; ++k) {
        Node *c = held[k];
        if (c->m_running)
            c->onExit();
        if (cleanup)
            c->cleanup();
        c->m_parent = nullptr;
        c->release();
    }
    held.resize(base);
}

void Node::reorderChild(Node *child, int z) {
    auto it = std::find(m_children.begin(), m_children.end(), child);
    if (it == m_children.end())
        return;
    // To the end of the list, so that the stable sort puts it last among equal z.
    m_children.erase(it);
    insertChild(child, z);
}

// Without a parent the value waits for addChild(child), which passes it on.
void Node::setZOrder(int z) {
    if (m_parent)
        m_parent->reorderChild(this, z);
    else
        m_z = z;
}

// Equal z keeps list order: z values 0, 1, 0 become 0, 0, 1 with the two zeros in the order they
// were added.
void Node::sortAllChildren() {
    if (!m_reorderDirty)
        return;
    const auto byZ = [](const Node *a, const Node *b) { return a->m_z < b->m_z; };
    // Children added in order need no sort, and a stable sort takes a buffer each time.
    if (!std::is_sorted(m_children.begin(), m_children.end(), byZ))
        std::stable_sort(m_children.begin(), m_children.end(), byZ);
    m_reorderDirty = false;
}

// ---- geometry

void Node::setPosition(float x, float y) {
    m_position = Vec2(x, y);
}
void Node::setAnchorPoint(const Vec2 &anchor) {
    m_anchor = anchor;
}
void Node::setIgnoreAnchorPointForPosition(bool ignore) {
    m_ignoreAnchor = ignore;
}
void Node::setContentSize(const Size &size) {
    m_contentSize = size;
}
void Node::setScaleX(float s) {
    m_scaleX = s;
}
void Node::setScaleY(float s) {
    m_scaleY = s;
}
void Node::setRotation(float degrees) {
    m_rotation = degrees;
}

Vec2 Node::anchorPointInPoints() const {
    return Vec2(m_anchor.x * m_contentSize.width, m_anchor.y * m_contentSize.height);
}

AffineTransform Node::nodeToParentTransform() const {
    float cs = 1, sn = 0;
    if (m_rotation != 0) {
        float r = m_rotation * kDegToRad;
        cs = std::cos(r), sn = std::sin(r);
    }
    AffineTransform t;
    // Clockwise in a y-up frame.
    t.a = cs * m_scaleX;
    // At 90 degrees and scale 1, a is 0 and b is -1, so local (1, 0) turns to (0, -1), pointing
    // down.
    t.b = -sn * m_scaleX;
    t.c = sn * m_scaleY;
    t.d = cs * m_scaleY;
    Vec2 ap = m_ignoreAnchor ? Vec2() : anchorPointInPoints();
    // Shifts the node so that its anchor lands on the position: 100 by 50, anchor (0.5, 0.5),
    // scale 2, unrotated, at (200, 100) has ap (50, 25), hence tx 100 and ty 50.
    t.tx = m_position.x - (t.a * ap.x + t.c * ap.y);
    t.ty = m_position.y - (t.b * ap.x + t.d * ap.y);
    return t;
}

// Worked out afresh on each call, from the node up to the root; nothing is cached, so the setters
// have nothing to invalidate.
AffineTransform Node::nodeToWorldTransform() const {
    AffineTransform t = nodeToParentTransform();
    for (const Node *p = m_parent; p; p = p->m_parent)
        t = p->nodeToParentTransform().concat(t);
    return t;
}

Rect Node::boundingBox() const {
    return nodeToParentTransform().applyToRect(Rect(0, 0, m_contentSize.width, m_contentSize.height));
}

void Node::setColor(const Color3B &color) {
    m_color = color;
}
void Node::setOpacity(uint8_t opacity) {
    m_opacity = opacity;
}

// ---- drawing

void Node::transform() {
    // The same product as multiplying by the affine matrix, less its zero terms: every drawn node
    // pays it.
    MatrixStack::instance().multiplyAffine(nodeToParentTransform(), m_vertexZ);
}

void Node::visitChildrenAndDraw() {
    sortAllChildren();
    if (m_children.empty()) {
        draw();
        return;
    }
    // Children may be removed while drawing (draw carries game logic); hold them meanwhile.
    std::vector<Node *> &held = HeldChildren();
    // Unlike in removeAllChildren, the list keeps its references, so each held entry needs its
    // own. A child removed during the pass is still visited in it; one added waits for the next.
    const size_t base = held.size();
    held.insert(held.end(), m_children.begin(), m_children.end());
    const size_t end = held.size();
    for (size_t k = base; k < end; ++k)
        held[k]->retain();
    size_t i = base;
    for (; i < end && held[i]->m_z < 0; ++i)
        held[i]->visit();
    draw();
    for (; i < end; ++i)
        held[i]->visit();
    for (size_t k = base; k < end; ++k)
        held[k]->release();
    held.resize(base);
}

void Node::visit() {
    // A plain node with no children draws nothing: the walk need not enter it.
    if (!m_visible || (m_children.empty() && typeid(*this) == typeid(Node)))
        return;
    MatrixStack &ms = MatrixStack::instance();
    ms.push();
    transform();
    visitChildrenAndDraw();
    ms.pop();
}

} // namespace eng
