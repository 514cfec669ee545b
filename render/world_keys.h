#pragma once

// Keys and child tags of the world nodes that the core's objects own: NPC bodies and their
// after-images, overheads, damage numbers, skill effects, ground objects and missiles.

#include <cstdint>

#include "render/map_node.h"

// Kinds of MoveObject.
enum {
    WORLD_NODE_MISSILE = 3,
    WORLD_NODE_NPC = 4,
    WORLD_NODE_OBJECT = 6,
};

// Index ranges of the objects that have nodes.
constexpr int G1_NPC_INDEX_MAX = 1023;
constexpr int G1_NPC_COPY_MAX = 7; // copies 1..7 are after-images
constexpr int G1_OBJECT_INDEX_MAX = 255;
constexpr int G1_MISSILE_INDEX_MAX = 499;
constexpr int G1_SKILL_EFFECT_INDEX_MAX = 499;
constexpr int G1_SKILL_EFFECT_OWNER_MAX = 1023; // 0: no owner

constexpr int64_t kWorldNodeKindSkillEffect = 0x6000000000000000ll;
constexpr int64_t kWorldNodeKindDamage = 0x7000000000000000ll;

inline bool G1ValidNpcIndex(int n) {
    return n >= 1 && n <= G1_NPC_INDEX_MAX;
}

// An NPC's body node (copy 0) or after-image (copies 1..7) in the NPC layer.
inline int64_t G1NpcNodeKey(int nIndex, int nCopy) {
    return ((static_cast<int64_t>(nIndex) << 16) + nCopy) | kMapNodeKindNpc;
}
// An NPC's overhead node in the overhead layer.
inline int64_t G1NpcOverheadKey(int nIndex) {
    return (static_cast<int64_t>(nIndex) << 16) | kMapNodeKindNpc;
}
// An NPC's damage-number node in the damage layer.
inline int64_t G1NpcDamageKey(int nIndex) {
    return static_cast<int64_t>(nIndex) | kWorldNodeKindDamage;
}
// A skill effect in the skill-effect layer; the owner must be 0..1023.
inline int64_t G1SkillEffectKey(int nEffect, int nOwner) {
    return (static_cast<int64_t>(nEffect) << 24) | static_cast<int64_t>(nOwner) | kWorldNodeKindSkillEffect;
}

// Children of an NPC body node besides the parts.
enum {
    NPC_BODY_TAG_SPECIAL = 25,
    NPC_BODY_TAG_SHADOW = 26,
};
enum {
    NPC_BODY_Z_SHADOW = 0,
    NPC_BODY_Z_NEW_SPRITE = 2,
    NPC_BODY_Z_STATE_HEAD = 16,
    NPC_BODY_Z_STATE_FRONT = 20,
    NPC_BODY_Z_STATE_BACK = -1,
    NPC_BODY_Z_MENU_MARK = 50,
    NPC_BODY_Z_SPECIAL = 100,
};
// Placements of a state effect.
enum {
    NPC_STATE_PLACE_HEAD = 1,
    NPC_STATE_PLACE_FRONT = 2,
    NPC_STATE_PLACE_BACK = 3,
    NPC_STATE_PLACE_GROUND = 4,
};
// The target marks, never drawn as states.
enum {
    NPC_STATE_TARGET_MARK = 232,
    NPC_STATE_TARGET_MARK_2 = 233,
};
// The NPC kind byte: a player character, and the kind always drawn in full.
enum {
    NPC_KIND_PLAYER = 1,
    NPC_KIND_FULL_DETAIL = 3,
};

// The child tag of a body part's sprite, or 0 for a (kind, part) pair that has none.
int G1NpcPartTag(int nKind, int nPart);

// The name of a state effect ("state_%d") or a menu mark ("state_%d_menu").
const char *G1NpcStateKey(char (&buf)[32], int nState);
const char *G1NpcMenuKey(char (&buf)[32], int nState);

// Children of ground-object, missile and skill-effect nodes.
enum {
    WORLD_SPRITE_TAG = 1,
    WORLD_LABEL_TAG = 2,
};
