#pragma once

#include <cstddef>
#include <vector>

namespace eng {
class Node;
}

// Container nodes of marks that come and go (missiles, skill effects), kept when their mark
// leaves so that the next one reuses the node and its sprite: a fight makes and ends several
// every frame. A kept node is out of every parent and hidden, its children kept.
class KSpareNodes {
public:
    enum { KEPT_MAX = 512 };
    KSpareNodes();
    ~KSpareNodes();
    KSpareNodes(const KSpareNodes &) = delete;
    KSpareNodes &operator=(const KSpareNodes &) = delete;
    // Takes the node out of its parent, hidden, and keeps it; when full it simply goes.
    void Keep(eng::Node *pNode);
    // A kept node, shown again with its children hidden, held by the caller's reference until it
    // is added somewhere; null when none.
    eng::Node *Take();

private:
    std::vector<eng::Node *> m_Kept;
};
