/*
 * Keeps one retained child per slot. A look-up first tests the remembered node's parent and tag,
 * and only on a mismatch asks the layer and updates the slot.
 */
#include "render/keyed_node_index.h"

#include "platform/engine/node.h"

KKeyedNodeIndex::KKeyedNodeIndex(size_t nSlots) : m_Slots(nSlots, nullptr) {}

KKeyedNodeIndex::~KKeyedNodeIndex() {
    ForgetAll();
}

eng::Node *KKeyedNodeIndex::Find(const eng::Node *pLayer, size_t nSlot, int64_t nKey) {
    if (!pLayer)
        return nullptr;
    if (nSlot >= m_Slots.size())
        return pLayer->childByTag64(nKey);
    eng::Node *&slot = m_Slots[nSlot];
    // The slot's own reference keeps a node removed from the layer readable here.
    if (slot && slot->parent() == pLayer && slot->tag64() == nKey)
        return slot;
    // A failed search empties the slot, because null then replaces the old node.
    eng::Node *pFound = pLayer->childByTag64(nKey);
    if (pFound != slot) {
        if (pFound)
            pFound->retain();
        if (slot)
            slot->release();
        slot = pFound;
    }
    return pFound;
}

void KKeyedNodeIndex::Forget(size_t nSlot) {
    if (nSlot < m_Slots.size() && m_Slots[nSlot]) {
        m_Slots[nSlot]->release();
        m_Slots[nSlot] = nullptr;
    }
}

void KKeyedNodeIndex::ForgetAll() {
    for (eng::Node *&p : m_Slots)
        if (p) {
            p->release();
            p = nullptr;
        }
}
