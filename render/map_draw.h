#pragma once

// Map ground, buildings of the paint-order tree, region scenery, above-head scenery, the
// background picture and the mini map: the nodes they make and the state the drawer keeps.

#include <cstdint>
#include <map>
#include <string>
#include <utility>
#include <vector>

#include "base/ini_file.h"
#include "core/world/game_world.h"
#include "platform/engine/geometry.h"
#include "render/map_node.h"

// Children of the world layers.
enum {
    GW_TAG_MAP_BACKGROUND = 320000,   // the background picture in the map layer
    GW_TAG_IPOT_BUILDIN = 1364609360, // the paint-order tree's building container in the big-map layer
    GW_TAG_MINIMAP_PICTURE = 2,       // the picture sprite of the mini-map layer
    GW_MINIMAP_MARKER_TAG_BASE = 8,   // marker n is child n + 8 of the mini-map layer
    GW_MINIMAP_MARKER_LABEL = 1,      // a marker's text label
};

// Children 5 (houses) and 6 (trees) of a region's scenery node; also the kinds of DrawPrimitives_BigMap.
enum { MAP_SCENERY_HOUSES = 5, MAP_SCENERY_TREES = 6 };
// Modes of DrawIpotBuildinPrimitive: one point, or four corners with a sub-rectangle.
enum { IPOT_DRAW_POINT = 3, IPOT_DRAW_QUAD = 5 };
// Kinds of DrawAboveHead: a batch of four-corner objects, one plain object; also the group tags.
enum { ABOVE_HEAD_QUADS = 1, ABOVE_HEAD_PLAIN = 2 };
// Marker kinds of DrawPrimitives_RolePoint.
enum { MINIMAP_MARK_BOX = 0, MINIMAP_MARK_BOX_TEXT = 1, MINIMAP_MARK_TEXT = 2, MINIMAP_MARK_PICTURE = 3 };

// A region is 512 x 1024 map units; its ground picture is 512 x 512 pixels.
enum { MAP_REGION_WIDTH = 512, MAP_REGION_HEIGHT = 1024, MAP_GROUND_PICTURE = 512 };
// A ground picture with holes is composed again at most this often.
enum { MAP_GROUND_RETRY_MS = 1000 };

constexpr uint64_t kRegionSceneryKind = 0x5000000000000000ull;
constexpr uint64_t kHouseSpriteKind = 0x1000000000000000ull;
constexpr uint64_t kTreeSpriteKind = 0x2000000000000000ull;
constexpr const char *kAboveHeadKey = "above-0";
constexpr const char *kMarkerFont = "fonts/SanFranciscoText-BoldG2.otf";
enum { MINIMAP_MARKER_FONT_SIZE = 12 };

// The core's key of a region's scenery node (unsigned arithmetic: a negative y stays in its 24 bits
// of the low word, never in the kind nibble).
inline uint64_t G1RegionNodeKey(int nRegionX, int nRegionY) {
    return kRegionSceneryKind | static_cast<uint64_t>(static_cast<uint32_t>(nRegionX)) << 24 |
           static_cast<uint32_t>(nRegionY);
}

namespace eng {
class Texture;
}
// A picture of the engine's texture cache under the key, or read whole from the paks and added
// under the key (the engine decodes it); null when absent or undecodable.
eng::Texture *G1CachedPicture(const std::string &key, const char *pPath);

// The point (x, y).
eng::Vec2 ccpFixTiled(float x, float y);
// A tile widened by the sub-pixel parts of its position and size at the view and map scale, so
// that neighbouring tiles meet without gaps.
eng::Size sizeMakeFixTiled(float x, float y, float w, float h);

// A region's scenery node in the big-map layer: children 5 and 6 hold its house and tree sprites.
class KRegionSceneryNode : public MapNode, public iMapBuildingNode {
public:
    static KRegionSceneryNode *create();

    int GetChildCount(int nChildTag) override;
    void SetUsedSpriteCount(int nCount) override;
    void HideChildren(int nChildTag) override;
    // Child 5 or 6, made when missing.
    MapNode *group(int nChildTag);

    KRegionSceneryNode() = default;
};

// The mini map's main-scene data, held here until the main scene keeps its own.
struct KMiniMapView {
    int nWidth = 0, nHeight = 0; // view size in pixels
    bool bPictureShown = false;
    std::string maxMapPicPath;
    RECT maxMapRc{0, 0, 0, 0}; // the picture's extent in regions
};

// What the map drawing keeps from call to call.
// The building sprites of the last paint, taken again by the next one so that a steady paint
// makes none; they hold no texture meanwhile.
class KBuildingSpares {
public:
    KBuildingSpares() = default;
    KBuildingSpares(const KBuildingSpares &) = delete;
    KBuildingSpares &operator=(const KBuildingSpares &) = delete;
    ~KBuildingSpares() { Clear(); }

    // Holds a sprite that is leaving the building container.
    void Keep(MapSprite *pSprite) {
        pSprite->retain();
        pSprite->setTexture(nullptr);
        m_Sprites.push_back(pSprite);
    }
    // A kept sprite with the reference it was kept by, or null.
    MapSprite *Take() {
        if (m_Sprites.empty())
            return nullptr;
        MapSprite *s = m_Sprites.back();
        m_Sprites.pop_back();
        return s;
    }
    void Clear() {
        for (MapSprite *s : m_Sprites)
            s->release();
        m_Sprites.clear();
    }

private:
    std::vector<MapSprite *> m_Sprites;
};

struct KMapDrawState {
    // A composed ground picture: the pieces it was given and when it was composed.
    struct Ground {
        int nGiven = 0;
        bool bHoles = false;
        uint64_t uComposedMs = 0;
    };
    std::map<std::string, Ground> ground;                   // by sprite key
    uint32_t uCanvasesMade = 0;                             // render textures made for ground pictures
    int nAboveQuadIndex = 0;                                // key of the next four-corner above-head sprite this paint
    std::map<std::pair<uint32_t, int>, int> abovePlainUses; // uses of (file id, frame) this paint
    KMiniMapView miniMap;
    KBuildingSpares buildingSpares;
};
