#pragma once

#include <vector>

#include "platform/engine/node.h"

class MapINode;
class MapSprite;
class MapContainerNode;

// The one node that draws every map node of a frame, in the order the paint walk registered
// them (it never reorders). It sits in the main scene at z-order 4 with tag 9, scaled and
// placed like the world layers, so each node is drawn with the root's matrix and its own
// transform only.
class MapNodeRoot : public eng::Node {
public:
    enum { kZOrder = 4, kTag = 9 };

    // Made on first use and kept for the process.
    static MapNodeRoot *sharedInstance();
    static MapNodeRoot *create();
    ~MapNodeRoot() override;

    // Appends the node (one reference held until clearSprites); null does nothing.
    void addMapSprite(MapSprite *sprite);
    void addMapNode(MapContainerNode *node);
    // Clears every listed node's registered flag and empties the list.
    void clearSprites();
    size_t listedCount() const { return m_List.size(); }

    void draw() override;
    void visit() override { eng::Node::visit(); }

    // The shared root leaves its parent and the process forgets it, with its drawing
    // statistics (between tests, before the engine is reset).
    static void Reset();

    MapNodeRoot() = default;

private:
    struct Entry {
        eng::Node *pNode;
        MapINode *pMap;
        MapContainerNode *pContainer;
    };
    void append(eng::Node *node, MapINode *map, MapContainerNode *container);
    std::vector<Entry> m_List;
    std::vector<Entry> m_Spare; // empty; the room of the last frame's list, kept for the next one
};
