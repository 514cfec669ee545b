#pragma once

#include <cstdint>
#include <string>
#include <vector>

#include "platform/engine/geometry.h"
#include "platform/engine/ref.h"
#include "platform/engine/scheduler.h"

namespace eng {

class Action;
class ShaderProgram;

// The scene-graph node. Engine coordinates: origin bottom left, y up, design units.
//
// Children are kept in (z, order of arrival) order: adding a child or giving it a new z puts it
// last among the children of equal z; the stable sort runs only when something changed.
// Children with negative z are visited before the node's own draw(), the others after it.
//
// Transform: the position is where the anchor point lands in the parent;
// parent point = position + R * S * (local point - anchor in points), R turning clockwise by the
// rotation in degrees. With "ignore anchor for position" the anchor counts as (0, 0).
class Node : public Ref {
public:
    static Node *create();
    ~Node() override;

    // Overridden by game code; the engine calls them with these meanings.
    virtual bool init();
    virtual void onEnter();
    virtual void onExit();
    // Per-frame update, for nodes that called scheduleUpdate().
    virtual void update(float dt);
    // Draws this node alone; runs every frame while the node is visible.
    virtual void draw();
    // Draws this node and its children; a hidden node does nothing.
    virtual void visit();
    virtual void addChild(Node *child, int z, int tag);
    void addChild(Node *child);
    void addChild(Node *child, int z);
    void addChild(Node *child, int z, const std::string &name);
    // Stops actions and timers of this node and its children (clean-up of a removal).
    virtual void cleanup();

    // ---- children
    Node *childByTag(int tag) const;
    Node *childByTag64(int64_t tag) const;
    Node *childByName(const std::string &name) const;
    const std::vector<Node *> &children() const { return m_children; }
    size_t childCount() const { return m_children.size(); }
    Node *parent() const { return m_parent; }

    void removeFromParent(bool cleanup = true);
    void removeChild(Node *child, bool cleanup = true);
    void removeChildByTag(int tag, bool cleanup = true);
    void removeChildByName(const std::string &name, bool cleanup = true);
    void removeAllChildren(bool cleanup = true);

    void reorderChild(Node *child, int z);
    void sortAllChildren();

    // ---- identity
    void setTag(int tag) { m_tag = tag; }
    int tag() const { return m_tag; }
    void setTag64(int64_t tag) { m_tag64 = tag; }
    int64_t tag64() const { return m_tag64; }
    void setName(const std::string &name) { m_name = name; }
    const std::string &name() const { return m_name; }
    void setUserData(void *data) { m_userData = data; }
    void *userData() const { return m_userData; }
    void setCustomFlag(bool on) { m_customFlag = on; }
    bool customFlag() const { return m_customFlag; }
    // No camera, grid effect or batch node exists in this engine.
    bool hasCamera() const { return false; }
    bool hasGrid() const { return false; }

    // ---- order
    int zOrder() const { return m_z; }
    // Sets the z of a node without a parent; with a parent it reorders.
    void setZOrder(int z);
    unsigned orderOfArrival() const { return m_arrival; }
    void setOrderOfArrival(unsigned order) { m_arrival = order; }

    // ---- geometry
    void setPosition(float x, float y);
    void setPosition(const Vec2 &p) { setPosition(p.x, p.y); }
    const Vec2 &position() const { return m_position; }
    void setAnchorPoint(const Vec2 &anchor);
    const Vec2 &anchorPoint() const { return m_anchor; }
    Vec2 anchorPointInPoints() const;
    void setIgnoreAnchorPointForPosition(bool ignore);
    bool isIgnoreAnchorPointForPosition() const { return m_ignoreAnchor; }
    virtual void setContentSize(const Size &size);
    const Size &contentSize() const { return m_contentSize; }
    void setScale(float s) { setScaleX(s), setScaleY(s); }
    void setScaleX(float s);
    void setScaleY(float s);
    float scaleX() const { return m_scaleX; }
    float scaleY() const { return m_scaleY; }
    float scale() const { return m_scaleX; }
    void setRotation(float degrees);
    float rotation() const { return m_rotation; }
    virtual void setVertexZ(float z) { m_vertexZ = z; }
    float vertexZ() const { return m_vertexZ; }

    AffineTransform nodeToParentTransform() const;
    AffineTransform parentToNodeTransform() const { return nodeToParentTransform().inverse(); }
    AffineTransform nodeToWorldTransform() const;
    AffineTransform worldToNodeTransform() const { return nodeToWorldTransform().inverse(); }
    Vec2 convertToWorldSpace(const Vec2 &local) const { return nodeToWorldTransform().apply(local); }
    Vec2 convertToNodeSpace(const Vec2 &world) const { return worldToNodeTransform().apply(world); }
    // In parent space.
    Rect boundingBox() const;

    // ---- appearance (no cascade to children)
    void setVisible(bool visible) { m_visible = visible; }
    bool isVisible() const { return m_visible; }
    virtual void setColor(const Color3B &color);
    const Color3B &color() const { return m_color; }
    virtual void setOpacity(uint8_t opacity);
    uint8_t opacity() const { return m_opacity; }
    // What is drawn: the node's own values, as nothing cascades from parents.
    const Color3B &displayedColor() const { return m_color; }
    uint8_t displayedOpacity() const { return m_opacity; }

    // The program a drawing node draws with (retained); null for nodes that draw nothing.
    void setShaderProgram(ShaderProgram *program);
    ShaderProgram *shaderProgram() const { return m_program; }
    // Plain flags, compared by batches; no GL switch follows from them here.
    void setGLServerState(uint32_t flags) { m_serverState = flags; }
    uint32_t glServerState() const { return m_serverState; }

    bool isRunning() const { return m_running; }

    // ---- scheduling (see Scheduler: all of it runs only while the node is running)
    // Per-frame update() calls until unscheduleUpdate() or clean-up.
    void scheduleUpdate();
    void unscheduleUpdate();
    bool isUpdateScheduled() const;
    // A member step every interval seconds (0: every frame), or once after delay seconds.
    template <class T> void schedule(void (T::*step)(float), float interval = 0) {
        Scheduler::instance().schedule(this, static_cast<StepFn>(step), interval);
    }
    template <class T> void scheduleOnce(void (T::*step)(float), float delay) {
        Scheduler::instance().scheduleOnce(this, static_cast<StepFn>(step), delay);
    }
    template <class T> void unschedule(void (T::*step)(float)) {
        Scheduler::instance().unschedule(this, static_cast<StepFn>(step));
    }
    template <class T> bool isScheduled(void (T::*step)(float)) const {
        return Scheduler::instance().isScheduled(this, static_cast<StepFn>(step));
    }
    // Every step and the update.
    void unscheduleAllSelectors();

    // ---- actions (ActionManager)
    // Starts the action now; returns it.
    Action *runAction(Action *action);
    void stopAllActions();
    void stopAction(Action *action);
    void stopActionByTag(int tag);
    Action *actionByTag(int tag) const;
    unsigned numberOfRunningActions() const;

    Node();

protected:
    // Children with negative z, own draw, the rest; the caller has set the matrix.
    void visitChildrenAndDraw();
    // Transform into the matrix stack top (push done by the caller).
    void transform();

    Vec2 m_position;
    Vec2 m_anchor;
    Size m_contentSize;
    float m_scaleX = 1, m_scaleY = 1;
    float m_rotation = 0;
    float m_vertexZ = 0;
    bool m_ignoreAnchor = false;
    Color3B m_color;
    uint8_t m_opacity;
    bool m_visible = true;
    ShaderProgram *m_program = nullptr;
    uint32_t m_serverState = 0;

private:
    void insertChild(Node *child, int z);

    std::vector<Node *> m_children;
    Node *m_parent = nullptr;
    int m_z;
    unsigned m_arrival = 0;
    bool m_reorderDirty = false;
    int m_tag;
    int64_t m_tag64;
    std::string m_name;
    void *m_userData = nullptr;
    bool m_customFlag = false;
    bool m_running = false;
};

} // namespace eng
