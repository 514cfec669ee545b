#pragma once

#include <cstddef>
#include <cstdint>
#include <vector>

namespace eng {
class Node;
}

// The children of a crowded layer (one per NPC index) by slot, so that a frame's many look-ups
// do not walk the layer's hundreds of children each. A slot holds a reference to its node and
// trusts it only while the node is still the layer's child under the same 64-bit tag: whoever
// removes or replaces it, the next look-up searches the layer again.
class KKeyedNodeIndex {
public:
    explicit KKeyedNodeIndex(size_t nSlots);
    ~KKeyedNodeIndex();
    KKeyedNodeIndex(const KKeyedNodeIndex &) = delete;
    KKeyedNodeIndex &operator=(const KKeyedNodeIndex &) = delete;
    // The layer's child tagged nKey (remembered in nSlot), or null; a slot out of range searches.
    eng::Node *Find(const eng::Node *pLayer, size_t nSlot, int64_t nKey);
    // Drops the slot's reference (its node is leaving).
    void Forget(size_t nSlot);
    // Drops every slot's reference (the layer is being emptied).
    void ForgetAll();

private:
    std::vector<eng::Node *> m_Slots;
};
