#pragma once

#include <cstdint>

#include "base/image_store.h"
#include "platform/engine/node.h"
#include "platform/engine/sprite.h"

// A map position in map units; y grows down the screen.
struct KRPosition3 {
    int nX;
    int nY;
    int nZ;
};

// The depth of a map point: its row on the local view without the height term
// (y / 2 truncated, minus the sub world's view origin y), saturated to 32 bits.
void getZ(const KRPosition3 &p, int &z);

// A node the engine's traversal skips: the map node root draws it, in registration order.
class MapINode {
public:
    virtual void setMapZ(float z) = 0;
    virtual float getMapZ() = 0;
    // Draws the node now (called by the root).
    virtual void drawNode() = 0;
    // Depths and the left and right points from four base points; the flag is unused.
    virtual void setVertexZ(const KRPosition3 &p1, const KRPosition3 &p2, const KRPosition3 &p3, const KRPosition3 &p4,
                            bool) = 0;
    // 1 or -1.
    virtual int testBackOrFront(MapINode *other) = 0;
    virtual const KRPosition2 *getLeftPos() = 0;
    virtual const KRPosition2 *getRightPos() = 0;
    // Whether the other node stands in front of this node's base line.
    virtual bool isFrontPos(MapINode *other) = 0;
    virtual const KRPosition3 *getStartPos() = 0;
    virtual const KRPosition3 *getEndPos() = 0;
    virtual void setMapPos(const KRPosition3 &start, const KRPosition3 &end) = 0;
    // Start and end on the same row.
    virtual bool isTree() = 0;
    // Clears the registered flag.
    virtual void clearDirty() = 0;

protected:
    ~MapINode() = default;
};

// The side test of a sprite's base line: c on the same side of a-b as a far point below the map,
// or on the line (single precision).
bool testFrontPos(const KRPosition3 &a, const KRPosition3 &b, const KRPosition3 &c);
// The container form: c below both ends.
bool testFrontPos_(const KRPosition3 &a, const KRPosition3 &b, const KRPosition3 &c);

// A building or tree image: a sprite with a base line and a depth per quad corner.
class MapSprite : public eng::Sprite, public MapINode {
public:
    static MapSprite *createWithTexture(eng::Texture *texture);
    static MapSprite *createWithTexture(eng::Texture *texture, const eng::Rect &rect);
    ~MapSprite() override;

    // Corner z written straight into the quad; the node's vertex z becomes bl.
    virtual void setVertexZ(int bl, int br, int tl, int tr);
    void setVertexZ(const KRPosition3 &p1, const KRPosition3 &p2, const KRPosition3 &p3, const KRPosition3 &p4,
                    bool) override;
    virtual void setPoints(const KRPosition3 &p1, const KRPosition3 &p2, const KRPosition3 &p3, const KRPosition3 &p4,
                           int i1, int i2, int i3, int i4);
    void setVertexZ(float z) override;

    int testBackOrFront(MapINode *other) override;
    void drawNode() override;
    void setMapZ(float z) override { m_fMapZ = z; }
    float getMapZ() override { return m_fMapZ; }
    const KRPosition2 *getLeftPos() override { return &m_LeftPos; }
    const KRPosition2 *getRightPos() override { return &m_RightPos; }
    void setMapPos(const KRPosition3 &start, const KRPosition3 &end) override;
    bool isFrontPos(MapINode *other) override;
    const KRPosition3 *getStartPos() override { return &m_StartPos; }
    const KRPosition3 *getEndPos() override { return &m_EndPos; }
    bool isTree() override { return m_StartPos.nY == m_EndPos.nY; }
    // Registers the sprite with the root once per frame.
    virtual void refreshRender();
    void clearDirty() override { m_bRegistered = false; }

    void draw() override;
    // Skipped by the traversal: the root calls drawNode.
    void visit() override {}
    void updateTransform() override;

    // Corner depths bottom-right, top-left, top-right (bottom-left is the vertex z).
    int cornerDepthBR() const { return m_nDepthBR; }
    int cornerDepthTL() const { return m_nDepthTL; }
    int cornerDepthTR() const { return m_nDepthTR; }
    bool isRegistered() const { return m_bRegistered; }

    MapSprite() = default;

private:
    KRPosition2 m_LeftPos{0, 0};
    KRPosition2 m_RightPos{0, 0};
    KRPosition3 m_StartPos{0, 0, 0};
    KRPosition3 m_EndPos{0, 0, 0};
    float m_fMapZ = 0;
    int m_nDepthBR = 0;
    int m_nDepthTL = 0;
    int m_nDepthTR = 0;
    bool m_bRegistered = false;
};

// The part sprites of one NPC or ground object. A container whose 64-bit tag has top nibble 3
// is an NPC container and is drawn through the shared sprite batch when it can be.
class MapContainerNode : public eng::Node, public MapINode {
public:
    static MapContainerNode *create();
    ~MapContainerNode() override;

    void setMapZ(float z) override { m_fMapZ = z; }
    // Map depth plus the lowest offset of the frame.
    float getMapZ() override { return m_fMapZ + m_fMinY; }
    void drawNode() override;
    int testBackOrFront(MapINode *other) override;
    using eng::Node::setVertexZ;
    void setVertexZ(const KRPosition3 &p1, const KRPosition3 &p2, const KRPosition3 &p3, const KRPosition3 &p4,
                    bool) override;
    // Left = right = (x, y) of the point.
    virtual void setVertexZ(const KRPosition3 &p);
    const KRPosition2 *getLeftPos() override { return &m_LeftPos; }
    const KRPosition2 *getRightPos() override { return &m_RightPos; }
    bool isFrontPos(MapINode *other) override;
    void setMapPos(const KRPosition3 &start, const KRPosition3 &end) override;
    const KRPosition3 *getStartPos() override { return &m_StartPos; }
    const KRPosition3 *getEndPos() override { return &m_EndPos; }
    bool isTree() override { return m_StartPos.nY == m_EndPos.nY; }
    virtual void refreshRender();
    void clearDirty() override { m_bRegistered = false; }

    // Keeps the smallest vertical offset reported this frame.
    void setMinY(float y) {
        if (y < m_fMinY)
            m_fMinY = y;
    }
    float minY() const { return m_fMinY; }
    void resetMinY() { m_fMinY = 0; }
    bool isRegistered() const { return m_bRegistered; }
    // Top nibble 3 of the 64-bit tag.
    bool isNpcContainer() const;

    // Skipped by the traversal: the root calls drawNode.
    void visit() override {}
    // The engine's own traversal of the container (its transform, its children).
    void visitNormally() { eng::Node::visit(); }

    MapContainerNode() = default;

private:
    KRPosition2 m_LeftPos{0, 0};
    KRPosition2 m_RightPos{0, 0};
    KRPosition3 m_StartPos{0, 0, 0};
    KRPosition3 m_EndPos{0, 0, 0};
    float m_fMinY = 0;
    float m_fMapZ = 0;
    bool m_bRegistered = false;
};

// A plain parent of map sprites for the big-map scenery and above-head drawing, with the
// counter that numbers the sprites placed under it.
class MapNode : public eng::Node {
public:
    static MapNode *create();

    void draw() override { eng::Node::draw(); }
    void visit() override { eng::Node::visit(); }
    using eng::Node::addChild;
    void addChild(eng::Node *child, int z, int tag) override { eng::Node::addChild(child, z, tag); }

    int spriteCount() const { return m_nSpriteCount; }
    void setSpriteCount(int n) { m_nSpriteCount = n; }

    MapNode() = default;

private:
    int m_nSpriteCount = 0;
};

// The 64-bit tag kind of NPC nodes (top four bits).
constexpr int64_t kMapNodeKindMask = static_cast<int64_t>(0xF000000000000000ull);
constexpr int64_t kMapNodeKindNpc = 0x3000000000000000ll;
