/*
 * Decides which NPCs stay marked when many are in view. G1CrowdSelectStep gathers the visible body
 * nodes with their distance from the player, and Select switches the crowd states by their number
 * and marks the nearest in m_Mask. BeginDrawnFrame then fixes the crowd state for the frame being
 * drawn.
 */
#include "render/crowd_labels.h"

#include <algorithm>
#include <cmath>
#include <cstring>
#include <limits>

#include "core/npc/npc.h"
#include "platform/engine/geometry.h"
#include "platform/engine/node.h"
#include "render/world_keys.h"

G1CrowdLabels &G1CrowdLabels::Shared() {
    static G1CrowdLabels *s_pShared = new G1CrowdLabels();
    return *s_pShared;
}

void G1CrowdLabels::Select(std::vector<G1CrowdPair> &pairs) {
    const size_t n = pairs.size();
    // The on and off limits differ, and a count between them keeps the state it had, so a few NPCs
    // coming and going do not make it flip.
    if (n > G1_CROWD_ON_ABOVE)
        m_bCrowded = true;
    else if (n < G1_CROWD_OFF_BELOW)
        m_bCrowded = false;
    if (n > G1_VERY_CROWD_ON_ABOVE)
        m_bVeryCrowded = true;
    else if (n <= G1_VERY_CROWD_OFF_AT)
        m_bVeryCrowded = false;
    std::memset(m_Mask, 0, sizeof(m_Mask));
    if (!m_bCrowded)
        return;
    // k may not exceed n, or the middle iterator of the sort would lie past the end.
    const size_t k = std::min(n, m_bVeryCrowded ? G1_VERY_CROWD_KEEP : G1_CROWD_KEEP);
    // A NaN would break the ordering: it sorts last.
    for (G1CrowdPair &p : pairs)
        if (std::isnan(p.first))
            p.first = std::numeric_limits<float>::infinity();
    // Only the first k need to be in order. Equal distances are settled by index, so the choice
    // does not depend on the order of the children. The caller's vector is rearranged.
    std::partial_sort(pairs.begin(), pairs.begin() + static_cast<std::ptrdiff_t>(k), pairs.end(),
                      [](const G1CrowdPair &a, const G1CrowdPair &b) {
                          return a.first < b.first || (a.first == b.first && a.second < b.second);
                      });
    for (size_t i = 0; i < k; ++i)
        if (G1ValidNpcIndex(pairs[i].second))
            m_Mask[pairs[i].second] = 1;
}

void G1CrowdLabels::Clear() {
    m_bCrowded = false;
    m_bVeryCrowded = false;
    std::memset(m_Mask, 0, sizeof(m_Mask));
}

void G1CrowdLabels::BeginDrawnFrame() {
    // When the counter wraps, the records are emptied with it, so none from the last round can
    // pass for a current one; 0 is skipped and stays the value after Reset.
    if (++m_uCounter == 0) {
        m_uCounter = 1;
        for (Record &r : m_Records)
            r = Record();
    }
    // A copy, so a Select during the frame does not change it before the next BeginDrawnFrame.
    m_bFrameCrowded = m_bCrowded;
}

void G1CrowdLabels::Reset() {
    Clear();
    m_bFrameCrowded = false;
    m_uCounter = 0;
    for (Record &r : m_Records)
        r = Record();
    std::memset(m_SavedDepth, 0, sizeof(m_SavedDepth));
}

int G1CollectCrowdPairs(const eng::Node *pNpcLayer, int nPlayerNpc, const eng::Size &visible,
                        std::vector<G1CrowdPair> &out) {
    out.clear();
    if (!pNpcLayer)
        return 0;
    // The middle of the view stands in when the player's own node is not found.
    eng::Vec2 ref(visible.width / 2, visible.height / 2);
    if (G1ValidNpcIndex(nPlayerNpc))
        if (const eng::Node *me = pNpcLayer->childByTag64(G1NpcNodeKey(nPlayerNpc, 0)))
            ref = me->position();
    // Only the first child under a body key is that NPC's node, as a look-up by key finds it.
    bool seen[G1_CROWD_SLOTS] = {};
    int nPlayers = 0;
    for (const eng::Node *c : pNpcLayer->children()) {
        const int64_t k = c->tag64();
        // Below the kind bits a key holds the index from bit 16 up and a part number in the low 16
        // bits: 0x50000 is the body of NPC 5, and 0x50001 is passed over.
        if ((k & kMapNodeKindMask) != kMapNodeKindNpc || (k & 0xFFFF) != 0)
            continue;
        const int64_t n = (k & ~kMapNodeKindMask) >> 16;
        if (n < 1 || n > G1_NPC_INDEX_MAX || seen[n])
            continue;
        // Set before the visibility test, so a hidden first node also shuts out later ones with
        // its key.
        seen[n] = true;
        if (c->tag() != n || !c->isVisible())
            continue;
        const float dx = c->position().x - ref.x, dy = c->position().y - ref.y;
        // The squared distance orders the same as the true one without a root: offsets 3 and 4
        // give 25.
        out.emplace_back(dx * dx + dy * dy, static_cast<int>(n));
        if (Npc && Npc[n].m_Kind == NPC_KIND_PLAYER)
            ++nPlayers;
    }
    return nPlayers;
}

int G1CrowdSelectStep(const eng::Node *pNpcLayer, int nPlayerNpc, const eng::Size &visible) {
    G1CrowdLabels &c = G1CrowdLabels::Shared();
    if (!G1ValidNpcIndex(nPlayerNpc) || !pNpcLayer) {
        // Without a player or layer the old marks are dropped, not kept.
        c.Clear();
        return 0;
    }
    // Kept between calls to reuse its memory, so two calls must not overlap.
    static std::vector<G1CrowdPair> s_Pairs;
    const int nPlayers = G1CollectCrowdPairs(pNpcLayer, nPlayerNpc, visible, s_Pairs);
    c.Select(s_Pairs);
    return nPlayers;
}
