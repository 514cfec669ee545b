#pragma once

#include "core/world/game_world.h"

namespace eng {
class Node;
}
class MapNodeRoot;

// Tags of the main scene's world layers.
enum {
    GW_TAG_MAP_LAYER = 2,
    GW_TAG_MISSILE_LAYER = 3,
    GW_TAG_NPC_LAYER = 4,
    GW_TAG_OBJECT_LAYER = 6,
    GW_TAG_MINIMAP = 7,
    GW_TAG_BIGMAP_LAYER = 9,
    GW_TAG_NPC_STATE_LAYER = 23,
    GW_TAG_NPC_OVERHEAD_LAYER = 24,
    GW_TAG_DAMAGE_LAYER = 25,
    GW_TAG_MISSILE_SPECIAL_LAYER = 55,
};

// The drawing half of the main scene: the world layers and the core's world-drawing entries.
// The main scene derives from it (and from its engine layer) and serves the other entries;
// any layer may be missing, and a drawing entry then does nothing for it.
class KWorldDrawer : public iGameWorld {
public:
    KWorldDrawer() = default;
    KWorldDrawer(const KWorldDrawer &) = delete;
    KWorldDrawer &operator=(const KWorldDrawer &) = delete;

    // The world layers (null where missing), owned by the scene.
    eng::Node *m_pObjAboveLayer = nullptr;       // "Parent_ObjAbove"
    eng::Node *m_pMiniMapLayer = nullptr;        // "Parent_MiniMap"
    eng::Node *m_pBigMapLayer = nullptr;         // "Parent_BigMap"
    eng::Node *m_pMapLayer = nullptr;            // "Parent_Map"
    eng::Node *m_pMissileSpecialLayer = nullptr; // "Parent_Missle_Special"
    eng::Node *m_pJoyLayer = nullptr;            // "Parent_Joy"
    eng::Node *m_pMissileLayer = nullptr;        // "Parent_Missle"
    eng::Node *m_pNpcLayer = nullptr;            // "Parent_Npc"
    eng::Node *m_pNpcOverheadLayer = nullptr;    // "Parent_NpcOther"
    eng::Node *m_pDamageLayer = nullptr;         // "Parent_NpcBlood"
    eng::Node *m_pNpcStateLayer = nullptr;       // "Parent_NpcState"
    eng::Node *m_pObjectLayer = nullptr;         // "Parent_Object"
    MapNodeRoot *m_pMapNodeRoot = nullptr;

protected:
    ~KWorldDrawer() = default;
};

// Every process-wide object of the renderer back to its first state: the map node root and its
// list, the sprite batch with its GL objects and flags, the statistics windows. Runs while the
// GL context is still current, before the engine's own reset.
void G1ResetRenderer();
