#pragma once

#include <utility>
#include <vector>

#include "platform/engine/node.h"

namespace eng {

class ShaderProgram;

// Draws its children only where its stencil node drew: the stencil node goes into the stencil
// buffer alone (colour writes off), and every pixel it covers with alpha above 0 passes
// (textured stencils are drawn with the alpha-test program). Nested clipping nodes intersect,
// one stencil bit per level, up to 8 levels. Without a stencil buffer it clips nothing.
// The stencil node is in this node's space and runs with it; it is retained.
class ClippingNode : public Node {
public:
    static ClippingNode *create(Node *stencil = nullptr);
    ~ClippingNode() override;
    bool init() override { return true; }

    void setStencil(Node *stencil);
    Node *stencil() const { return m_stencil; }

    void onEnter() override;
    void onExit() override;
    void cleanup() override;
    void visit() override;

private:
    Node *m_stencil = nullptr;
    // The stencil's programs while it is drawn, its room kept between frames.
    std::vector<std::pair<Node *, ShaderProgram *>> m_savedPrograms;
};

} // namespace eng
