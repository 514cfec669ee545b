// NPC bodies: part sprites, the shadow, state effects, menu marks and the special sprite, all
// children of the NPC's container node, and the crowd rule that lets far NPCs skip redraws.
#include <cstdio>
#include <cstring>

#include "base/get_ini_data.h"
#include "core/npc/npc.h"
#include "platform/engine/sprite.h"
#include "platform/engine/texture.h"
#include "render/crowd_labels.h"
#include "render/layout_values.h"
#include "render/map_node.h"
#include "render/sprite_frame_cache.h"
#include "render/world_drawer.h"
#include "render/world_keys.h"
#include "render/world_sprites.h"

namespace {

// The one picture that takes UseItemScale in DrawPrimitives_SpecialSpr. The name is compared
// exactly, so a different case or folder gets DefaultScale.
constexpr const char *kUseItemSprite = "\\spr\\use_item.spr";
constexpr const char *kSpecialScaleSection = "UseItemSprite";

enum {
    PART_KIND_BODY = 1,
    PART_KIND_ARMOUR = 2,
    PART_KIND_NORMAL = 3,
    PART_KIND_HORSE = 4,
    PART_KIND_MANTLE = 5,
    PART_KIND_NORMAL_ALT = 6,
    PART_KIND_HORSE_ALT = 7,
};
enum { PART_ARMOUR_FIGURE = 5, PART_ARMOUR_LOWER = 6 };
enum { PART_TAG_MANTLE = 17 };

// Gives null for a null list or a negative record number. The length of the list is not known
// here, so the caller must keep nRec below it.
const KRUImage *Request(const KRUImage *pImages, int nRec) {
    return pImages && nRec >= 0 ? &pImages[nRec] : nullptr;
}

void Hide(eng::Node *pNode) {
    if (pNode)
        pNode->setVisible(false);
}

// The crowd rule for copy 0 inside a drawn frame: false when this frame skips the NPC's redraw.
bool CrowdRedraws(int nIndex, MapContainerNode *pNode) {
    G1CrowdLabels &c = G1CrowdLabels::Shared();
    const KNpc &npc = Npc[nIndex];
    const int nPlayer = g_PlayerNpcIndex();
    // These NPCs are redrawn even in a crowded frame: the player, the NPC the player has locked,
    // the full detail kind and the marked ones. nPlayer is tested before its lock is read, so
    // index 0 does not count as a player.
    const bool bFull = !c.frameCrowded() || nIndex == nPlayer || (nPlayer && nIndex == Npc[nPlayer].m_LockedNpc) ||
                       npc.m_Kind == NPC_KIND_FULL_DETAIL || c.marked(nIndex);
    G1CrowdLabels::Record &r = c.record(nIndex);
    const uint32_t counter = c.drawCounter();
    const bool bChildren = pNode->childCount() > 0;
    // The body is drawn part by part, with a call for each. The first part settles the matter for
    // this counter value and later parts follow it, so that an NPC is not left half redrawn. A
    // node without children is decided afresh.
    if (r.valid && bChildren && r.counter == counter) {
        if (!r.drawn) {
            pNode->setMinY(c.savedDepth(nIndex));
            return false;
        }
        return true;
    }
    // A skip needs the same NPC, action and appearance as at the last redraw, since the old
    // sprites stay on screen. The index is mixed in to spread the work: an NPC is redrawn at one
    // counter value in four, so index 5 is redrawn at 1, 5 and 9 and skipped at 2, 3 and 4.
    if (c.frameCrowded() && !bFull && bChildren && r.serverId == npc.m_dwID && r.action == npc.m_ClientAction &&
        r.appearance == npc.m_ShownDisguise && ((static_cast<uint32_t>(nIndex) ^ counter) & 3) != 0) {
        r.drawn = 0;
        r.counter = counter;
        r.valid = 1;
        pNode->setMinY(c.savedDepth(nIndex));
        return false;
    }
    // The state seen at this redraw is kept for comparison in later frames; any difference there
    // forces a new redraw.
    r.serverId = npc.m_dwID;
    r.counter = counter;
    r.action = npc.m_ClientAction;
    r.appearance = npc.m_ShownDisguise;
    r.valid = 1;
    r.drawn = 1;
    return true;
}

} // namespace

// Maps a part to the child tag of its sprite, with 0 for a part that gets none. The ranges must
// not overlap, because the parts share one node: body parts 0 and 1 give 1 and 1001, armour 5 to 7
// gives 6 to 8, normal 8 and 9 give 9 and 10, and horse 12 to 14 gives 13 to 15. The two ALT kinds
// use 18, 19 and 20 to 22, so they have sprites of their own.
int G1NpcPartTag(int nKind, int nPart) {
    switch (nKind) {
    case PART_KIND_BODY:
        return nPart == 0 || nPart == 1 ? 1 + 1000 * nPart : 0;
    case PART_KIND_ARMOUR:
        return nPart >= 5 && nPart <= 7 ? nPart + 1 : 0;
    case PART_KIND_NORMAL:
        return nPart == 8 || nPart == 9 ? nPart + 1 : 0;
    case PART_KIND_HORSE:
        return nPart >= 12 && nPart <= 14 ? nPart + 1 : 0;
    case PART_KIND_MANTLE:
        // Both mantle parts share one tag, so they draw into the same sprite and the later call
        // wins.
        return nPart == 4 || nPart == 16 ? PART_TAG_MANTLE : 0;
    case PART_KIND_NORMAL_ALT:
        return nPart == 8 || nPart == 9 ? nPart + 10 : 0;
    case PART_KIND_HORSE_ALT:
        return nPart >= 12 && nPart <= 14 ? nPart + 8 : 0;
    default:
        return 0;
    }
}

// Returns the caller's buffer, so the key lasts only as long as that buffer does.
const char *G1NpcStateKey(char (&buf)[32], int nState) {
    std::snprintf(buf, sizeof(buf), "state_%d", nState);
    return buf;
}

// The suffix keeps a menu mark apart from the state effect of the same number on the same node;
// either can be removed without the other.
const char *G1NpcMenuKey(char (&buf)[32], int nState) {
    std::snprintf(buf, sizeof(buf), "state_%d_menu", nState);
    return buf;
}

void KWorldDrawer::DrawPrimitives_NpcRes(int nIndex, int nCopy, int nRec, KRUImage *pImages, int nKind, int nPart,
                                         int nOrder, int bScreen) {
    MapContainerNode *node = Npc ? NpcNode(nIndex, nCopy) : nullptr;
    if (!node)
        return;
    // A null list hides the whole container with everything in it. An empty image name, further
    // down, concerns a single part.
    if (!pImages) {
        node->setVisible(false);
        return;
    }
    const KRUImage *img = Request(pImages, nRec);
    if (!img)
        return;
    node->setVisible(true);
    const KNpc &npc = Npc[nIndex];
    const int nTag = G1NpcPartTag(nKind, nPart);
    if (!img->szImage[0]) {
        // With a disguise set, an empty figure record on copy 0 shows the existing sprite instead
        // of hiding it as for other parts.
        if (nCopy == 0 && nKind == PART_KIND_ARMOUR && nPart == PART_ARMOUR_FIGURE && npc.m_ShownDisguise >= 0) {
            if (eng::Node *s = node->childByTag(nTag))
                s->setVisible(true);
        } else if (nKind == PART_KIND_MANTLE) {
            Hide(node->childByTag(PART_TAG_MANTLE));
        } else if (nTag) {
            Hide(node->childByTag(nTag));
        }
        return;
    }
    // The crowd test comes before the texture lookup, so a skipped part costs no lookup. The
    // handling of empty names above has already run by then and works in skipped frames too.
    if (nCopy == 0 && G1SprFrameTexturesShared().RetainedOn() && !CrowdRedraws(nIndex, node))
        return;
    int ox = 0, oy = 0, w = 0, h = 0;
    eng::Texture *t =
        ccgetTxtData(img->szImage, img->nFrame, img->oPosition.nX, img->oPosition.nY, img->oPosition.nZ, ox, oy,
                     nullptr, img->nPoints, bScreen, w, h, false, static_cast<unsigned>(img->nColorVariant));
    if (!t) {
        // Only the body is hidden when its texture is missing; other parts keep their last
        // picture.
        if (nKind == PART_KIND_BODY && nTag)
            Hide(node->childByTag(nTag));
        return;
    }
    // savedDepth gives a reference that is written here and read back by CrowdRedraws when a later
    // frame is skipped. It has to be computed before the setMinY at the end of this call changes
    // the node, and it comes before the tag test so that a part without a sprite refreshes it too.
    if (nCopy == 0)
        G1CrowdLabels::Shared().savedDepth(nIndex) = node->getMapZ() - node->minY() - node->position().y;
    if (!nTag)
        return;
    eng::Sprite *s = G1WorldChildSprite(node, nTag, t, NPC_BODY_Z_NEW_SPRITE);
    if (!s)
        return;
    bool bVisible = true;
    // Horse and mantle sprites show only while the NPC's matching index is 0 or more. A hidden one
    // is still placed and coloured, so it is up to date when it appears.
    if (nKind == PART_KIND_HORSE || nKind == PART_KIND_HORSE_ALT)
        bVisible = npc.m_HorseType >= 0;
    else if (nKind == PART_KIND_MANTLE)
        bVisible = npc.m_ArmorThird >= 0;
    s->setVisible(bVisible);
    G1WorldPlace(s, node, static_cast<float>(ox), static_cast<float>(oy), t);
    MixAdjustColor(nIndex, s, img);
    // The lower armour part of an NPC that is not a player is fixed at order 1, whatever nOrder
    // says.
    const bool bMonsterLower = nKind == PART_KIND_ARMOUR && nPart == PART_ARMOUR_LOWER && npc.m_Kind != NPC_KIND_PLAYER;
    G1WorldSetZ(s, bMonsterLower ? 1 : nOrder);
    node->setMinY(G1WorldLocalBottom(node, static_cast<float>(oy), t));
}

void KWorldDrawer::DrawPrimitives_Shadow(int nIndex, int nRec, KRUImage *pImages) {
    MapContainerNode *node = NpcNode(nIndex);
    const KRUImage *img = Request(pImages, nRec);
    if (!node || !img)
        return;
    if (!img->szImage[0]) {
        Hide(node->childByTag(NPC_BODY_TAG_SHADOW));
        return;
    }
    int ox = 0, oy = 0, w = 0, h = 0;
    // The shadow is placed by the reference point in any case, not by the record's own nPoints as
    // the other parts are. A missing name or texture hides it, so no old shadow remains under the
    // NPC.
    eng::Texture *t = ccgetTxtData(img->szImage, img->nFrame, img->oPosition.nX, img->oPosition.nY, img->oPosition.nZ,
                                   ox, oy, nullptr, SPR_PLACE_REFERENCE_POINT, 0, w, h);
    if (!t) {
        Hide(node->childByTag(NPC_BODY_TAG_SHADOW));
        return;
    }
    eng::Sprite *s = G1WorldChildSprite(node, NPC_BODY_TAG_SHADOW, t, NPC_BODY_Z_SHADOW);
    if (!s)
        return;
    G1WorldPlace(s, node, static_cast<float>(ox), static_cast<float>(oy), t);
    G1WorldSetZ(s, NPC_BODY_Z_SHADOW);
    s->setVisible(true);
}

void KWorldDrawer::DrawPrimitives_State(int nIndex, int nState, int nRec, KRUImage *pImages, int, int nPlacement, int,
                                        int bScreen) {
    // The two target marks get no sprite from this method.
    if (nState == NPC_STATE_TARGET_MARK || nState == NPC_STATE_TARGET_MARK_2)
        return;
    MapContainerNode *node = NpcNode(nIndex);
    const KRUImage *img = Request(pImages, nRec);
    if (!node || !img || !img->szImage[0])
        return;
    int ox = 0, oy = 0, w = 0, h = 0;
    eng::Texture *t = ccgetTxtData(img->szImage, img->nFrame, img->oPosition.nX, img->oPosition.nY, img->oPosition.nZ,
                                   ox, oy, nullptr, img->nPoints, bScreen, w, h);
    if (!t)
        return;
    char key[32];
    // The name comes from the same function that RemoveSpriteByIdx uses; if the two differed, the
    // effect could not be removed.
    eng::Sprite *s = G1WorldNamedSprite(node, G1NpcStateKey(key, nState), t, NPC_BODY_Z_NEW_SPRITE);
    if (!s)
        return;
    G1WorldPlace(s, node, static_cast<float>(ox), static_cast<float>(oy), t);
    // Ground effects share the order of those at the back. An unknown placement leaves the
    // sprite's order as it is.
    switch (nPlacement) {
    case NPC_STATE_PLACE_HEAD:
        G1WorldSetZ(s, NPC_BODY_Z_STATE_HEAD);
        break;
    case NPC_STATE_PLACE_FRONT:
        G1WorldSetZ(s, NPC_BODY_Z_STATE_FRONT);
        break;
    case NPC_STATE_PLACE_BACK:
    case NPC_STATE_PLACE_GROUND:
        G1WorldSetZ(s, NPC_BODY_Z_STATE_BACK);
        break;
    default:
        break;
    }
}

void KWorldDrawer::DrawPrimitives_MenuState(int nIndex, int nState, int nRec, KRUImage *pImages, int, int, int,
                                            int bScreen) {
    MapContainerNode *node = NpcNode(nIndex);
    if (!node)
        return;
    // The container is shown before the record is tested, so a call with an empty record still
    // makes the NPC's node visible.
    node->setVisible(true);
    const KRUImage *img = Request(pImages, nRec);
    if (!img || !img->szImage[0])
        return;
    int ox = 0, oy = 0, w = 0, h = 0;
    eng::Texture *t = ccgetTxtData(img->szImage, img->nFrame, img->oPosition.nX, img->oPosition.nY, img->oPosition.nZ,
                                   ox, oy, nullptr, img->nPoints, bScreen, w, h);
    if (!t)
        return;
    char key[32];
    eng::Sprite *s = G1WorldNamedSprite(node, G1NpcMenuKey(key, nState), t, NPC_BODY_Z_MENU_MARK);
    if (!s)
        return;
    G1WorldPlace(s, node, static_cast<float>(ox), static_cast<float>(oy), t);
    G1WorldSetZ(s, NPC_BODY_Z_MENU_MARK);
    // A menu mark changes the node's minY just as a body part does; shadows and state effects
    // leave it alone.
    node->setMinY(G1WorldLocalBottom(node, static_cast<float>(oy), t));
}

void KWorldDrawer::DrawPrimitives_SpecialSpr(int nIndex, int nRec, KRUImage *pImages) {
    MapContainerNode *node = NpcNode(nIndex);
    if (!node)
        return;
    // Looked up before the record is tested because both failure paths below hide the old sprite;
    // Hide accepts null if there is none.
    eng::Node *special = node->childByTag(NPC_BODY_TAG_SPECIAL);
    const KRUImage *img = Request(pImages, nRec);
    if (!img || !img->szImage[0]) {
        Hide(special);
        return;
    }
    int lx = 0, ly = 0, w = 0, h = 0;
    eng::Texture *t = ccgetTxtData(img->szImage, img->nFrame, img->oPosition.nX, img->oPosition.nY, img->oPosition.nZ,
                                   lx, ly, nullptr, img->nPoints, 0, w, h);
    if (!t) {
        Hide(special);
        return;
    }
    eng::Sprite *s = G1WorldChildSprite(node, NPC_BODY_TAG_SPECIAL, t, NPC_BODY_Z_SPECIAL);
    if (!s)
        return;
    const eng::Vec2 &at = node->position();
    // The sprite sits relative to its node, so the node's position is taken off the screen
    // position. With a visible height of 600, ly 100, a picture 50 high and the node at y 200, the
    // sprite's y is 250.
    s->setPosition(static_cast<float>(lx) - at.x,
                   G1VisibleHeight() - static_cast<float>(ly) - t->contentSize().height - at.y);
    G1WorldSetZ(s, NPC_BODY_Z_SPECIAL);
    s->setVisible(true);
    const bool bUseItem = std::strcmp(img->szImage, kUseItemSprite) == 0;
    s->setScale(CachedLayoutFloat(kSpecialScaleSection, bUseItem ? "UseItemScale" : "DefaultScale"));
}

// Takes away the state effect alone; a menu mark with the same state number has another name and
// stays.
void KWorldDrawer::RemoveSpriteByIdx(int nIndex, int nState) {
    if (MapContainerNode *node = NpcNode(nIndex)) {
        char key[32];
        node->removeChildByName(G1NpcStateKey(key, nState), true);
    }
}

void KWorldDrawer::RemoveMenuByIdx(int nIndex, int nState) {
    if (MapContainerNode *node = NpcNode(nIndex)) {
        char key[32];
        node->removeChildByName(G1NpcMenuKey(key, nState), true);
    }
}
