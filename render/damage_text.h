#pragma once

// Floating texts over NPC heads (damage, misses, experience) in the damage layer.

#include <vector>

namespace eng {
class Label;
}

// Kinds of a floating text record.
enum {
    FLY_CHAR_KIND_DAMAGE_TAKEN = 0,
    FLY_CHAR_KIND_DAMAGE_DEALT = 1, // emphasised while low
    FLY_CHAR_KIND_EXPERIENCE = 2,
    FLY_CHAR_KIND_MISS = 3,
    FLY_CHAR_KIND_TRAINING = 5,
};
constexpr const char *G1_DAMAGE_FONT = "fonts/SanFranciscoText-BoldG2.otf";
constexpr float G1_DAMAGE_FONT_SIZE = 16;
// Below this rise a dealt-damage number is yellow and emphasised.
constexpr float G1_DAMAGE_EMPHASIS_RISE = 50;
// The caller's tag that removes an NPC's whole damage node.
constexpr int G1_DAMAGE_TAG_ALL = -1;
// The caller's tag of texts that are identified by their record.
constexpr int G1_DAMAGE_TAG_BY_RECORD = 0;
constexpr int G1_DAMAGE_NODE_Z = 1;
constexpr int G1_DAMAGE_LABEL_Z = 0;

// Labels of texts that have left, kept for the next texts: a crowd under fire shows a new number
// every frame, and a kept label keeps its node, string and texture room.
class KDamageLabelPool {
public:
    enum { KEPT_MAX = 256 };
    KDamageLabelPool();
    ~KDamageLabelPool();
    KDamageLabelPool(const KDamageLabelPool &) = delete;
    KDamageLabelPool &operator=(const KDamageLabelPool &) = delete;
    // Keeps a label about to leave its parent (false when full: it simply goes).
    bool Keep(eng::Label *pLabel);
    // A kept label, held by the caller's reference until it is added somewhere; null when none.
    eng::Label *Take();

private:
    std::vector<eng::Label *> m_Kept;
};
