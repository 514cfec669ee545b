// World object nodes (NPCs, ground objects, missiles), the emptying of the world layers, ground
// objects with their name labels, missile frames and skill effects.
#include <cmath>
#include <cstring>
#include <string>

#include "base/code_page.h"
#include "core/npc/npc.h"
#include "core/world/sub_world.h"
#include "platform/engine/director.h"
#include "platform/engine/label.h"
#include "platform/engine/sprite.h"
#include "platform/engine/texture.h"
#include "render/layout_values.h"
#include "render/map_node.h"
#include "render/sprite_helpers.h"
#include "render/visual_batch.h"
#include "render/world_drawer.h"
#include "render/world_keys.h"
#include "render/world_sprites.h"

namespace {

constexpr const char *kNameFont = "fonts/SanFranciscoText-BoldG2.otf";
constexpr float kNameFontSize = 14;
constexpr const char *kNameLabelSection = "GameWorld.AutoLayout.PositionExpr.6959.0";
constexpr const char *kSkillEffectAnchorSection = "GameWorld.AutoLayout.Anchor.4219.0";
constexpr float kNameLabelGap = 8;
// The name is measured with strnlen up to 511 bytes, so a longer one is cut there.
constexpr size_t kNameMax = 512; // with its terminator

// The sub world's integer map-to-screen conversion; (x, y) unchanged without a sub world.
void ScreenPoint(int x, int y, int z, int &sx, int &sy) {
    // Seeded with the map point because the conversion below rewrites both in place; without a sub
    // world the seeds are the result.
    sx = x;
    sy = y;
    if (SubWorld)
        SubWorld[0].GetLocalPositionByMps(sx, sy, z);
}

// A display scale of 0 or below (or not a number) would mirror or hide the body.
float DisplayScale(int nIndex) {
    if (!Npc)
        return 1.0f;
    // The test is written as s > 0 because any comparison with a NaN is false, so a NaN also ends
    // up as 1. The index is not checked here: the caller must have passed it through
    // G1ValidNpcIndex.
    const float s = Npc[nIndex].m_PlateScale;
    return s > 0 ? s : 1.0f;
}

// A missing layer or a missing child is simply nothing to remove, so callers need not look first.
void RemoveKeyed(eng::Node *pLayer, int64_t key) {
    if (!pLayer)
        return;
    if (eng::Node *n = pLayer->childByTag64(key))
        n->removeFromParent(true);
}

void HideAndRemove(eng::Node *pNode) {
    pNode->setVisible(false);
    pNode->removeFromParent(true);
}

// A reused sprite may have shown a frame of another size, so the rectangle is taken afresh from
// the texture about to be shown.
eng::Rect FullRect(const eng::Texture *t) {
    const eng::Size &cs = t->contentSize();
    return eng::Rect(0, 0, cs.width, cs.height);
}

} // namespace

// ---- sprites of world nodes

float G1VisibleHeight() {
    // Screen points count downwards from the top while node positions count upwards from the
    // bottom; subtracting a screen y from this height turns one into the other.
    return eng::Director::instance().visibleSize().height;
}

// Finds the child by tag or makes it. nZNew counts only for a new sprite: a reused one keeps its
// z-order, position and visibility, so the drawing methods set these afterwards. Null means that
// no sprite could be made.
eng::Sprite *G1WorldChildSprite(eng::Node *pNode, int nTag, eng::Texture *pTexture, int nZNew) {
    eng::Sprite *s = dynamic_cast<eng::Sprite *>(pNode->childByTag(nTag));
    if (s) {
        SetSpriteTextureIfChanged(s, pTexture, FullRect(pTexture));
        return s;
    }
    s = eng::Sprite::createWithTexture(pTexture);
    if (!s)
        return nullptr;
    s->setAnchorPoint(RenderOriginAnchor());
    pNode->addChild(s, nZNew, nTag);
    return s;
}

// The same find-or-make as G1WorldChildSprite with the name as the key; here too nZNew has no
// effect on a sprite that already exists.
eng::Sprite *G1WorldNamedSprite(eng::Node *pNode, const char *pName, eng::Texture *pTexture, int nZNew) {
    eng::Sprite *s = dynamic_cast<eng::Sprite *>(pNode->childByName(pName));
    if (s) {
        SetSpriteTextureIfChanged(s, pTexture, FullRect(pTexture));
        return s;
    }
    s = eng::Sprite::createWithTexture(pTexture);
    if (!s)
        return nullptr;
    s->setAnchorPoint(RenderOriginAnchor());
    pNode->addChild(s, nZNew, std::string(pName));
    return s;
}

// The y, inside the node, of the picture's bottom edge. Truncation comes before the node's
// position is subtracted, so node and child together land on a whole number: height 640, screen y
// 100, picture 50 high and node y 300.5 give 490 - 300.5 = 189.5.
float G1WorldLocalBottom(const eng::Node *pNode, float fScreenY, const eng::Texture *pTexture) {
    return std::trunc(G1VisibleHeight() - fScreenY - pTexture->contentSize().height) - pNode->position().y;
}

// The offsets are taken from the node's present position, so the node must be moved before its
// sprite is placed; a later move of the node carries the sprite along.
void G1WorldPlace(eng::Sprite *pSprite, const eng::Node *pNode, float fScreenX, float fScreenY,
                  const eng::Texture *pTexture) {
    pSprite->setPosition(fScreenX - pNode->position().x, G1WorldLocalBottom(pNode, fScreenY, pTexture));
}

void G1WorldSetZ(eng::Node *pNode, int nZOrder) {
    if (pNode->zOrder() != nZOrder)
        pNode->setZOrder(nZOrder);
}

// ---- nodes

static_assert(KWorldDrawer::NPC_NODE_SLOTS == G1_NPC_INDEX_MAX + 1, "one node slot per NPC index");

// The range checks also keep the slot inside the index's 1024 entries. Only the body goes through
// the slot index, which has one slot per NPC; after-images are searched for among the layer's
// children.
MapContainerNode *KWorldDrawer::NpcNode(int nIndex, int nCopy) const {
    if (!m_pNpcLayer || !G1ValidNpcIndex(nIndex) || nCopy < 0 || nCopy > G1_NPC_COPY_MAX)
        return nullptr;
    // Index 5, copy 2 gives (5 << 16) + 2 = 327682 before the kind bits are added; copies up to 7
    // stay clear of the index bits.
    const int64_t key = G1NpcNodeKey(nIndex, nCopy);
    return dynamic_cast<MapContainerNode *>(nCopy == 0 ? m_NpcNodes.Find(m_pNpcLayer, static_cast<size_t>(nIndex), key)
                                                       : m_pNpcLayer->childByTag64(key));
}

// Creates, moves or removes the container that the drawing methods fill. Ground objects and
// missiles are drawn only if this has made their node first. The copy range is checked for every
// kind, though only NPC nodes use the copy.
void KWorldDrawer::MoveObject(int nKind, int nIndex, int nCopy, bool bRemove, int nX, int nY, int nZ) {
    if (nCopy < 0 || nCopy > G1_NPC_COPY_MAX)
        return;
    const float vh = G1VisibleHeight();
    const KRPosition3 at{nX, nY, nZ};
    switch (nKind) {
    case WORLD_NODE_NPC: {
        if (!m_pNpcLayer || !G1ValidNpcIndex(nIndex))
            return;
        MapContainerNode *node = NpcNode(nIndex, nCopy);
        if (node)
            node->refreshRender();
        if (bRemove) {
            if (!node)
                return;
            // The overhead and damage nodes belong to the NPC, not to one picture of it, so they
            // go with the body only; removing an after-image leaves them alone.
            if (nCopy == 0) {
                const size_t nSlot = static_cast<size_t>(nIndex);
                // The slots are cleared along with the nodes, so that a later NPC with this index
                // does not start from remembered nodes of the old one.
                m_NpcNodes.Forget(nSlot);
                m_OverheadNodes.Forget(nSlot);
                m_DamageNodes.Forget(nSlot);
                RemoveKeyed(m_pNpcOverheadLayer, G1NpcOverheadKey(nIndex));
                RemoveKeyed(m_pDamageLayer, G1NpcDamageKey(nIndex));
            }
            HideAndRemove(node);
            return;
        }
        const bool bExisted = node != nullptr;
        if (!node) {
            node = MapContainerNode::create();
            if (!node)
                return;
            // The plain tag given below is the same for the body and all after-images of an NPC;
            // only this key tells them apart.
            node->setTag64(G1NpcNodeKey(nIndex, nCopy));
            m_pNpcLayer->addChild(node, 1, nIndex);
        }
        int sx, sy;
        ScreenPoint(nX, nY, nZ, sx, sy);
        const float x = static_cast<float>(sx), y = vh - static_cast<float>(sy);
        node->setPosition(x, y);
        // Map z takes the flipped screen y, while the vertex z is set from the untouched map
        // position.
        node->setMapZ(y);
        node->setVertexZ(at);
        node->setScale(DisplayScale(nIndex));
        // A node made in this very call does not set the joystick's point; the next move does.
        if (bExisted && nIndex == g_PlayerNpcIndex()) {
            m_JoyPlayerPoint = eng::Vec2(x, y);
            m_bJoyPlayerPointSet = true;
        }
        node->refreshRender();
        return;
    }
    case WORLD_NODE_OBJECT:
    case WORLD_NODE_MISSILE: {
        const bool bObject = nKind == WORLD_NODE_OBJECT;
        eng::Node *layer = bObject ? m_pObjectLayer : m_pMissileLayer;
        if (!layer || nIndex < 1 || nIndex > (bObject ? G1_OBJECT_INDEX_MAX : G1_MISSILE_INDEX_MAX))
            return;
        // Objects and missiles are found by their plain tag, the index itself, which is why the
        // range check starts at 1.
        MapContainerNode *node = dynamic_cast<MapContainerNode *>(layer->childByTag(nIndex));
        // A removed object's node is dropped, while a missile's container is set aside with its
        // sprite for the next new missile.
        if (bRemove) {
            if (node && bObject)
                HideAndRemove(node);
            else if (node)
                m_SpareMissileNodes.Keep(node);
            return;
        }
        int sx, sy;
        ScreenPoint(nX, nY, nZ, sx, sy);
        if (!node) {
            // Only missile containers are kept, so a kept node is one.
            eng::Node *kept = bObject ? nullptr : m_SpareMissileNodes.Take();
            node = kept ? static_cast<MapContainerNode *>(kept) : MapContainerNode::create();
            if (!node)
                return;
            // The starting y loses its fraction: a height of 640.5 and a screen y of 200 give 440,
            // not 440.5.
            const float y = std::trunc(vh - static_cast<float>(sy));
            node->setPosition(static_cast<float>(sx), y);
            if (bObject) {
                node->setMapZ(y);
                node->setVertexZ(at);
            }
            layer->addChild(node, bObject ? 0 : 1, nIndex);
            // Take hands over a reference; it may be given up only once the layer holds the node,
            // or the node could be destroyed in between.
            if (kept)
                kept->release();
        } else if (bObject) {
            // Missile nodes stay where they were made: their sprites carry the position.
            const float y = vh - static_cast<float>(sy);
            node->setPosition(static_cast<float>(sx), y);
            node->setMapZ(y);
            node->setVertexZ(at);
        }
        node->refreshRender();
        return;
    }
    default:
        return;
    }
}

void KWorldDrawer::FreeAllSprite(int) {
    // The skill-effect and NPC-state layers keep their children.
    for (eng::Node *layer : {m_pMapLayer, m_pBigMapLayer, m_pObjAboveLayer, m_pNpcLayer, m_pObjectLayer,
                             m_pMissileLayer, m_pNpcOverheadLayer, m_pDamageLayer})
        if (layer)
            layer->removeAllChildren(true);
    // These three indexes remember nodes of the NPC, overhead and damage layers just emptied, so
    // they must be cleared together with them.
    m_NpcNodes.ForgetAll();
    m_OverheadNodes.ForgetAll();
    m_DamageNodes.ForgetAll();
}

// ---- ground objects and missiles

void KWorldDrawer::DrawPrimitives_Obj(int nIndex, int, KRUImage *pImage, int, int, int nZOrder, int bScreen, int nR,
                                      int nG, int nB, const char *pName) {
    // Draws the picture and then the name. The two are independent: a name is still updated when
    // the picture has no texture.
    if (!m_pObjectLayer || !pImage || nIndex < 1 || nIndex > G1_OBJECT_INDEX_MAX)
        return;
    MapContainerNode *node = dynamic_cast<MapContainerNode *>(m_pObjectLayer->childByTag(nIndex));
    if (!node || !pImage->szImage[0])
        return;
    int ox = 0, oy = 0, w = 0, h = 0;
    eng::Texture *t = ccgetTxtData(pImage->szImage, pImage->nFrame, pImage->oPosition.nX, pImage->oPosition.nY,
                                   pImage->oPosition.nZ, ox, oy, nullptr, pImage->nPoints, bScreen, w, h, true);
    bool bDrawn = false;
    eng::Vec2 labelAt;
    if (t) {
        if (eng::Sprite *s = G1WorldChildSprite(node, WORLD_SPRITE_TAG, t, 1)) {
            G1WorldPlace(s, node, static_cast<float>(ox), static_cast<float>(oy), t);
            G1WorldSetZ(s, nZOrder);
            node->setMinY(G1WorldLocalBottom(node, static_cast<float>(oy), t));
            const eng::Size &cs = t->contentSize();
            // Centred over the picture and 8 above its top: a sprite at (10, -5) sized 40 by 20
            // puts the label at (30, 23).
            labelAt = eng::Vec2(s->position().x + cs.width / 2, s->position().y + cs.height + kNameLabelGap);
            bDrawn = true;
        }
    }
    // Without a name the call ends here, and a label made earlier stays as it was.
    if (!pName || !pName[0])
        return;
    eng::Label *label = dynamic_cast<eng::Label *>(node->childByTag(WORLD_LABEL_TAG));
    if (!label) {
        label = eng::Label::create("", kNameFont, kNameFontSize);
        if (!label)
            return;
        // A starting place from the layout, which lasts only until a picture has been drawn.
        label->setPosition(CachedLayoutFloat(kNameLabelSection, "N0"), CachedLayoutFloat(kNameLabelSection, "N1"));
        node->addChild(label, 2, WORLD_LABEL_TAG);
    }
    // The casts keep the low 8 bits, so a component must be 0..255; 256 would become 0.
    label->setColor(eng::Color3B(static_cast<uint8_t>(nR), static_cast<uint8_t>(nG), static_cast<uint8_t>(nB)));
    if (bDrawn)
        label->setPosition(labelAt);
    const std::string text = tcvn2utf8(pName, strnlen(pName, kNameMax - 1), 1);
    // The text is set only when it differs, since this runs on each draw of the object.
    if (text != label->string())
        label->setString(text);
}

void KWorldDrawer::DrawPrimitives_Miss(int nIndex, int, KRUImage *pImage) {
    DrawMissile(nIndex, pImage, 1, 0);
}

// The missile's node is not moved here. The sprite gets the difference: with the node at x 100 and
// the frame at x 130 its local x is 30.
void KWorldDrawer::DrawMissile(int nIndex, KRUImage *pImage, int nZOrder, int bScreen) {
    if (!m_pMissileLayer || !pImage || nIndex < 1 || nIndex > G1_MISSILE_INDEX_MAX)
        return;
    eng::Node *node = m_pMissileLayer->childByTag(nIndex);
    if (!node || !pImage->szImage[0])
        return;
    int ox = 0, oy = 0, w = 0, h = 0;
    eng::Texture *t = ccgetTxtData(pImage->szImage, pImage->nFrame, pImage->oPosition.nX, pImage->oPosition.nY,
                                   pImage->oPosition.nZ, ox, oy, nullptr, pImage->nPoints, bScreen, w, h, true);
    // Without a texture the sprite keeps its last frame and place.
    if (!t)
        return;
    if (eng::Sprite *s = G1WorldChildSprite(node, WORLD_SPRITE_TAG, t, 2)) {
        G1WorldPlace(s, node, static_cast<float>(ox), static_cast<float>(oy), t);
        G1WorldSetZ(s, nZOrder);
        s->setVisible(true); // hidden while its node was kept
    }
}

// ---- skill effects

void KWorldDrawer::DrawPrimitives_SkillSpecial(int nEffect, int nOwner, int nCarried, KRUImage *pImage, int bRemove) {
    DrawSkillSpecial(nEffect, nOwner, nCarried, pImage, bRemove, 0, 1, 0);
}

// A removal acts at once, a draw is queued while the batch is open, and otherwise the effect is
// drawn directly. Unlike objects and missiles, an effect gets its node here, on its first
// successful draw.
void KWorldDrawer::DrawSkillSpecial(int nEffect, int nOwner, int nCarried, KRUImage *pImage, int bRemove, int nCarried2,
                                    int nZOrder, int bScreen) {
    // An owner outside 0..1023 would spill into the key's effect and kind bits.
    if (!m_pMissileSpecialLayer || nEffect < 1 || nEffect > G1_SKILL_EFFECT_INDEX_MAX || nOwner < 0 ||
        nOwner > G1_SKILL_EFFECT_OWNER_MAX)
        return;
    // Effect 3 of owner 5 gives (3 << 24) | 5 = 50331653 before the kind bits, so the same effect
    // has a separate node for each owner.
    const int64_t key = G1SkillEffectKey(nEffect, nOwner);
    if (bRemove) {
        // A draw queued earlier must be dropped too, or the replay would bring the removed effect
        // back.
        G1VisualBatchCancel(key);
        m_SpareEffectNodes.Keep(m_pMissileSpecialLayer->childByTag64(key));
        return;
    }
    // Checked after the removal branch because a removal needs no image.
    if (!pImage || !pImage->szImage[0])
        return;
    if (G1VisualBatchQueuing(this)) {
        G1DeferredSkillSpecial call;
        call.key = key;
        call.pScene = this;
        call.nEffect = nEffect;
        call.nOwner = nOwner;
        call.nCarried = nCarried;
        call.nCarried2 = nCarried2;
        call.nZOrder = nZOrder;
        call.bScreen = bScreen;
        // The whole request is copied because the replay comes after this call has returned, when
        // the caller's image may have changed or gone.
        call.image = *pImage;
        G1VisualBatchInsert(call);
        return;
    }
    eng::Node *node = m_pMissileSpecialLayer->childByTag64(key);
    int ox = 0, oy = 0, w = 0, h = 0;
    eng::Texture *t = ccgetTxtData(pImage->szImage, pImage->nFrame, pImage->oPosition.nX, pImage->oPosition.nY,
                                   pImage->oPosition.nZ, ox, oy, nullptr, pImage->nPoints, bScreen, w, h, true);
    if (!t) {
        // An effect whose frame has no texture gives up its node instead of staying on its last
        // frame, as a missile would.
        m_SpareEffectNodes.Keep(node);
        return;
    }
    if (!node) {
        eng::Node *kept = m_SpareEffectNodes.Take();
        node = kept ? kept : eng::Node::create();
        if (!node)
            return;
        // A kept node still carries the key of its former effect, so it is given the new one
        // before it joins the layer.
        node->setTag64(key);
        node->setAnchorPoint(CachedLayoutPoint(kSkillEffectAnchorSection, "AnchorPoint"));
        m_pMissileSpecialLayer->addChild(node, 1);
        if (kept)
            kept->release();
    }
    int sx, sy;
    ScreenPoint(pImage->oPosition.nX, pImage->oPosition.nY, pImage->oPosition.nZ, sx, sy);
    // The node follows the effect's map point on each draw, and this must precede the sprite's
    // placing, which subtracts the node's position.
    node->setPosition(static_cast<float>(sx), G1VisibleHeight() - static_cast<float>(sy));
    if (eng::Sprite *s = G1WorldChildSprite(node, WORLD_SPRITE_TAG, t, 2)) {
        G1WorldPlace(s, node, static_cast<float>(ox), static_cast<float>(oy), t);
        G1WorldSetZ(s, nZOrder);
        // A sprite that came back with a kept node may still be hidden.
        s->setVisible(true);
    }
}
