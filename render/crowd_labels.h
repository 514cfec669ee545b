#pragma once

// Crowd thinning: once per drawn frame the main scene decides whether the scene is crowded and
// which NPCs nearest to the player keep full detail; the NPC body drawing reads the result and
// redraws the others on one drawn frame in four. Process-wide; main thread only.

#include <cstddef>
#include <cstdint>
#include <utility>
#include <vector>

namespace eng {
class Node;
struct Size;
} // namespace eng

constexpr int G1_CROWD_SLOTS = 1024;
// Crowded above 160 pairs and no longer below 120; very crowded above 360 and no longer at 279.
constexpr size_t G1_CROWD_ON_ABOVE = 160;
constexpr size_t G1_CROWD_OFF_BELOW = 120;
constexpr size_t G1_VERY_CROWD_ON_ABOVE = 360;
constexpr size_t G1_VERY_CROWD_OFF_AT = 279;
constexpr size_t G1_CROWD_KEEP = 64;
constexpr size_t G1_VERY_CROWD_KEEP = 32;

// (squared distance, NPC index)
using G1CrowdPair = std::pair<float, int>;

class G1CrowdLabels {
public:
    // The crowd rule's memory of one NPC's last decision.
    struct Record {
        uint32_t serverId = 0;
        uint32_t counter = 0;
        int32_t action = 0;
        int32_t appearance = 0;
        uint8_t valid = 0;
        uint8_t drawn = 1;
    };

    static G1CrowdLabels &Shared();

    // Flags and mask from this frame's pairs; the pairs' order changes.
    void Select(std::vector<G1CrowdPair> &pairs);
    // Both flags and the mask cleared (no player NPC or no NPC layer).
    void Clear();
    // The drawn frame's start: the draw counter raised (a wrap to 0 gives 1 and resets the records),
    // the frame's crowded flag copied.
    void BeginDrawnFrame();
    // The first state: flags, mask, records, saved depths, counter 0.
    void Reset();

    bool crowded() const { return m_bCrowded; }
    bool veryCrowded() const { return m_bVeryCrowded; }
    bool frameCrowded() const { return m_bFrameCrowded; }
    bool marked(int n) const { return n >= 0 && n < G1_CROWD_SLOTS && m_Mask[n]; }
    uint32_t drawCounter() const { return m_uCounter; }
    void setDrawCounter(uint32_t u) { m_uCounter = u; }
    Record &record(int n) { return m_Records[n]; }
    float &savedDepth(int n) { return m_SavedDepth[n]; }

private:
    bool m_bCrowded = false;
    bool m_bVeryCrowded = false;
    bool m_bFrameCrowded = false;
    uint32_t m_uCounter = 0;
    uint8_t m_Mask[G1_CROWD_SLOTS] = {};
    Record m_Records[G1_CROWD_SLOTS];
    float m_SavedDepth[G1_CROWD_SLOTS] = {};
};

// The pairs of a frame: one per visible child of the NPC layer whose integer tag t is 1..1023 and
// which is the first child under the body key of t, valued by its squared distance from the
// player's body node (or, without it, the centre of the visible area). Returns the number of
// player characters among them.
int G1CollectCrowdPairs(const eng::Node *pNpcLayer, int nPlayerNpc, const eng::Size &visible,
                        std::vector<G1CrowdPair> &out);

// The crowd selection of the main scene's draw: with the player's NPC valid and the layer present
// the pairs go to Select, else the crowd labels are cleared. Returns the number of player
// characters in view. BeginDrawnFrame follows it later in the draw.
int G1CrowdSelectStep(const eng::Node *pNpcLayer, int nPlayerNpc, const eng::Size &visible);
