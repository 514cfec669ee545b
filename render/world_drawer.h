#pragma once

#include <vector>

#include "core/world/game_world.h"
#include "platform/engine/geometry.h"
#include "render/damage_text.h"
#include "render/keyed_node_index.h"
#include "render/map_draw.h"
#include "render/overhead_stamp.h"
#include "render/spare_nodes.h"

namespace eng {
class Node;
class Sprite;
class Texture;
} // namespace eng
class MapNodeRoot;
class MapContainerNode;
class G1NpcNameLabel;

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

// Placement flags of a sprite-frame request.
enum {
    SPR_PLACE_REFERENCE_POINT = 1, // relative to the sprite's reference point
    SPR_PLACE_NO_FRAME_OFFSET = 2, // the frame's offset within the canvas is ignored
};
// A canvas without a reference point but wider than this is placed by the fallback point.
constexpr int SPR_PLACE_FALLBACK_MIN_WIDTH = 160;
constexpr int SPR_PLACE_FALLBACK_X = 160;
constexpr int SPR_PLACE_FALLBACK_Y = 192;

// NPC tint values of the timed-state step and the draw kind whose colour value is a tint.
enum {
    NPC_STATE_TINT_SLOW = 1,
    NPC_STATE_TINT_FLAG = 3,
    NPC_STATE_TINT_FLAG_STRONG = 4,
};
enum { RU_IMAGE_KIND_ALTERNATE = 7 };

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
    KDamageLabelPool m_DamageLabels;
    KSpareNodes m_SpareMissileNodes; // the missile layer's containers
    KSpareNodes m_SpareEffectNodes;  // the skill-effect layer's
    // The overhead and damage layers' node of each NPC index, and its body node (copy 0).
    static constexpr size_t NPC_NODE_SLOTS = 1024; // NPC indices 0..G1_NPC_INDEX_MAX
    KKeyedNodeIndex m_OverheadNodes{NPC_NODE_SLOTS};
    G1OverheadStamps m_OverheadStamps{NPC_NODE_SLOTS};
    KKeyedNodeIndex m_DamageNodes{NPC_NODE_SLOTS};
    mutable KKeyedNodeIndex m_NpcNodes{NPC_NODE_SLOTS};

    // The one road from a sprite frame to a texture and its top-left screen point: map point
    // (x, y, height) or, with bScreen, a screen point; outputs untouched when it fails. Width and
    // height are the sprite's canvas size; out z (may be null) is z.
    eng::Texture *ccgetTxtData(const char *pPath, int nFrame, int nX, int nY, int nZ, int &nOutX, int &nOutY,
                               int *pOutZ, int nFlags, int bScreen, int &nWidth, int &nHeight, bool bReload = false,
                               unsigned uVariant = 0);
    eng::Texture *ccgetTxtData(const char *pPath, int nFrame, int nX, int nY, int nZ, float &fOutX, float &fOutY,
                               float *pOutZ, int nFlags, int bScreen, int &nWidth, int &nHeight, bool bReload = false,
                               unsigned uVariant = 0);
    // Tint and opacity of one NPC part sprite.
    void MixAdjustColor(int nNpcIndex, eng::Sprite *pSprite, const KRUImage *pImage);

    // The profiler: the switch as last read (never reads the property) and one sample.
    bool G1CoarseProfileEnabled() override;
    void G1PerfAddSample(int nSection, double dMs) override;

    // ---- World object nodes, NPC bodies and skill effects (world_objects.cpp, npc_body.cpp)
    void MoveObject(int nKind, int nIndex, int nCopy, bool bRemove, int nX, int nY, int nZ) override;
    void FreeAllSprite(int) override;
    void DrawPrimitives_Obj(int nIndex, int, KRUImage *pImage, int, int, int nZOrder, int bScreen, int nR, int nG,
                            int nB, const char *pName) override;
    // Drawn at z-order 1 in map coordinates.
    void DrawPrimitives_Miss(int nIndex, int, KRUImage *pImage) override;
    void DrawMissile(int nIndex, KRUImage *pImage, int nZOrder, int bScreen);
    // Drawn (or queued) through DrawSkillSpecial with z-order 1 in map coordinates.
    void DrawPrimitives_SkillSpecial(int nEffect, int nOwner, int nCarried, KRUImage *pImage, int bRemove) override;
    // The renderer's full form; queued while this scene's visual batch is open.
    void DrawSkillSpecial(int nEffect, int nOwner, int nCarried, KRUImage *pImage, int bRemove, int nCarried2,
                          int nZOrder, int bScreen);
    void DrawPrimitives_NpcRes(int nIndex, int nCopy, int nRec, KRUImage *pImages, int nKind, int nPart, int nOrder,
                               int bScreen) override;
    void DrawPrimitives_Shadow(int nIndex, int nRec, KRUImage *pImages) override;
    void DrawPrimitives_State(int nIndex, int nState, int nRec, KRUImage *pImages, int, int nPlacement, int,
                              int bScreen) override;
    void DrawPrimitives_MenuState(int nIndex, int nState, int nRec, KRUImage *pImages, int, int, int,
                                  int bScreen) override;
    void DrawPrimitives_SpecialSpr(int nIndex, int nRec, KRUImage *pImages) override;
    void RemoveSpriteByIdx(int nIndex, int nState) override;
    void RemoveMenuByIdx(int nIndex, int nState) override;
    // An NPC's body node (copy 0) or after-image in the NPC layer, or null.
    MapContainerNode *NpcNode(int nIndex, int nCopy = 0) const;
    // The joystick's player point: where MoveObject last placed the player's existing body node.
    eng::Vec2 m_JoyPlayerPoint;
    bool m_bJoyPlayerPointSet = false;
    // ---- End of world object nodes

    // ---- Overhead nodes: names, guild lines and titles (render/overhead.cpp)
    // Builds, refreshes or (remove) drops the overhead node of NPC index 1..1023.
    void DrawPrimitives_NpcOther(int nIndex, int nKind, bool bRemove) override;
    // Everything of the node below the name's text: colours, places, bars, titles and marks.
    void RefreshOverheadChildren(int nIndex, eng::Node *pNode, G1NpcNameLabel *pName, float fPlate);
    // A player's colour, guild line, name place and titles.
    void DrawOverheadPlayer(int nIndex, eng::Node *pNode, G1NpcNameLabel *pName, float fPlate);
    // ---- End of overhead nodes

    // ---- Marks beside overhead names and damage numbers (render/overhead_marks.cpp, damage_text.cpp)
    void DrawOverheadMonsterBar(int nIndex, eng::Node *pNode, float fPlate);
    void DrawOverheadPlayerBar(int nIndex, eng::Node *pNode, float fPlate);
    void DrawOverheadActionIcon(int nIndex, eng::Node *pNode, float fPlate);
    void DrawOverheadBadges(int nIndex, eng::Node *pNode, G1NpcNameLabel *pName);
    void DrawOverheadStall(int nIndex, eng::Node *pNode, G1NpcNameLabel *pName);
    // nRow: 0 monsters, 1 players, 2 dialog NPCs.
    void DrawOverheadBubble(int nIndex, eng::Node *pNode, G1NpcNameLabel *pName, int nRow);
    void DrawOverheadEmote(int nIndex, eng::Node *pNode, G1NpcNameLabel *pName);
    // A floating text's label in the NPC's damage node: tag 0 finds the label by its record.
    void DrawPrimitives_NpcBlood(int nIndex, int nTag, const KFlyChar *pRecord, int nX, int nY, int nRise,
                                 bool bRemove) override;
    // ---- End of marks

    // ---- Map ground, buildings, scenery, above-head scenery, background and mini map
    // (render/map_ground.cpp, map_scenery.cpp, above_head.cpp, mini_map.cpp).
    // A region's ground pieces composed into its "%d-%d-dimian" picture: (slot + 1, count, pieces,
    // sequence, 3, 0, screen-coordinates flag, region x, region y, right, bottom).
    void _DrawPrimitives_Map(int, int nCount, KRUGroundImage *pList, int, int, int, int bScreen, int nRegionX,
                             int nRegionY, int, int) override;
    // The same for clipped cover pieces, into "%d-%d-part".
    void Draw_Part_Map(int, int nCount, KRUImagePart *pList, int, int, int, int bScreen, int nRegionX, int nRegionY,
                       int, int);
    void BeginIpotBuildinPaint() override;
    void DrawIpotBuildinPrimitive(KRUImage4 *pImage, int nMode, int bScreen) override;
    // The building sprite made, or null.
    MapSprite *DrawIpotBuildinSprite(KRUImage4 *pImage, int nMode, int bScreen);
    eng::Node *EnsureIpotBuildinNode();
    void DrawAboveHead(int, int, int, int nCount, KRUImage4 *pList, int nKind, int bScreen) override;
    void DrawPrimitives_MapBackground(KRUImage *pImage) override;
    // A region's houses (kind 5) or trees (kind 6): (slot + 1, count, requests, frame value, kind,
    // 0, 0, region x, region y).
    void DrawPrimitives_BigMap(int, int nCount, KRUImage4 *pList, int nFrameValue, int nKind, int, int, int nRegionX,
                               int nRegionY);
    void DrawPrimitives_MiniMap(int nX, int nY, int nLeft, int nTop, int nRight, int nBottom, const char *pPath,
                                void *) override;
    void DrawPrimitives_RolePoint(void *pRecord, int nKind, int nTag, int nOrder, bool bShown) override;
    void ClearMapLayers() override;
    void RemoveMapLayerChild(const char *pName) override;
    void RemoveBuildingNodeChildren(uint64_t uKey) override;
    void HideAboveNodeChildren(const char *pKey, int nChildTag) override;
    void ResetBigMapSpriteCounters() override;
    iMapBuildingNode *FindBuildingNode(uint64_t uKey) override;
    KRegionSceneryNode *RegionSceneryNode(uint64_t uKey, bool bCreate);
    KMapDrawState m_MapDraw;
    // ---- end of map drawing

protected:
    ~KWorldDrawer();

private:
    // Mini-map markers by tag, held: a crowd's markers, each looked for every frame among the
    // mini map's children one by one, cost the frame more than drawing them. An entry counts only
    // while it is still the layer's child of its tag.
    enum { MINIMAP_MARKERS_INDEXED = 4096 };
    std::vector<eng::Sprite *> m_MiniMapMarkers;
    eng::Sprite *MiniMapMarker(int nTag, int nChild);
    void IndexMiniMapMarker(int nTag, eng::Sprite *pMarker);
};
