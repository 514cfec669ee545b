/*
 * Pools nodes last in, first out; each entry owns one reference, taken in Keep and handed over by
 * Take or released by the destructor.
 */
#include "render/spare_nodes.h"

#include "platform/engine/node.h"

KSpareNodes::KSpareNodes() {
    m_Kept.reserve(KEPT_MAX);
}

KSpareNodes::~KSpareNodes() {
    for (eng::Node *n : m_Kept)
        n->release();
}

void KSpareNodes::Keep(eng::Node *pNode) {
    if (!pNode)
        return;
    pNode->setVisible(false);
    if (m_Kept.size() >= KEPT_MAX) {
        pNode->removeFromParent(true);
        return;
    }
    // Retained before the removal, which may drop the last other reference and destroy the node.
    pNode->retain();
    pNode->removeFromParent(true);
    m_Kept.push_back(pNode);
}

eng::Node *KSpareNodes::Take() {
    if (m_Kept.empty())
        return nullptr;
    eng::Node *n = m_Kept.back();
    m_Kept.pop_back();
    // The last mark's pictures stay hidden until the new one draws its own.
    for (eng::Node *c : n->children())
        c->setVisible(false);
    n->setVisible(true);
    return n;
}
