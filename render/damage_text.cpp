#include "render/damage_text.h"

#include <cstdint>
#include <cstring>
#include <string>
#include <string_view>

#include "core/npc/fly_char.h"
#include "core/world/sub_world.h"
#include "platform/engine/label.h"
#include "render/layout_values.h"
#include "render/world_drawer.h"
#include "render/world_keys.h"
#include "render/world_sprites.h"

namespace {

constexpr const char *kFlyBloodText = "FlyBlood_Text";
constexpr const char *kDamageNodeAnchor = "GameWorld.AutoLayout.Anchor.7306.0";

// The label of a text: by its record for the record-identified tag, by tag otherwise.
eng::Node *FindLabel(eng::Node *pNode, int nTag, const KFlyChar *pRecord) {
    if (nTag != G1_DAMAGE_TAG_BY_RECORD)
        return pNode->childByTag(nTag);
    // Such texts share one tag, so the record's address tells them apart. Only the pointer is
    // compared; the record is not read.
    for (eng::Node *c : pNode->children())
        if (c->userData() == pRecord)
            return c;
    return nullptr;
}

// The texts' layout values, read again only when the layout changes: every text of a crowd under
// fire asks for them every frame.
struct KDamageLayout {
    uint64_t uGeneration = 0;
    float fEmphasis = 0, fNormal = 0;
    eng::Vec2 offset;
};

const KDamageLayout &DamageLayout() {
    static KDamageLayout s;
    if (s.uGeneration != g_LayoutGeneration()) {
        s.uGeneration = g_LayoutGeneration();
        s.fEmphasis = CachedLayoutFloat(kFlyBloodText, "Scale_Emphasis");
        s.fNormal = CachedLayoutFloat(kFlyBloodText, "Scale_Normal");
        s.offset = CachedLayoutPoint(kFlyBloodText, "Offset");
    }
    return s;
}

} // namespace

KDamageLabelPool::KDamageLabelPool() {
    m_Kept.reserve(KEPT_MAX);
}

KDamageLabelPool::~KDamageLabelPool() {
    for (eng::Label *l : m_Kept)
        l->release();
}

bool KDamageLabelPool::Keep(eng::Label *pLabel) {
    if (!pLabel || m_Kept.size() >= KEPT_MAX)
        return false;
    pLabel->retain();
    pLabel->setUserData(nullptr);
    m_Kept.push_back(pLabel);
    return true;
}

eng::Label *KDamageLabelPool::Take() {
    if (m_Kept.empty())
        return nullptr;
    eng::Label *l = m_Kept.back();
    m_Kept.pop_back();
    return l;
}

void KWorldDrawer::DrawPrimitives_NpcBlood(int nIndex, int nTag, const KFlyChar *pRecord, int nX, int nY, int nRise,
                                           bool bRemove) {
    if (!m_pDamageLayer || !g_pGameWorld || !G1ValidNpcIndex(nIndex))
        return;
    const int64_t key = G1NpcDamageKey(nIndex);
    eng::Node *pNode = m_DamageNodes.Find(m_pDamageLayer, static_cast<size_t>(nIndex), key);
    if (nTag == G1_DAMAGE_TAG_ALL) {
        m_DamageNodes.Forget(static_cast<size_t>(nIndex));
        if (pNode)
            m_pDamageLayer->removeChild(pNode);
        return;
    }
    if (!pRecord && !bRemove)
        return;
    if (!pNode) {
        pNode = eng::Node::create();
        if (!pNode)
            return;
        pNode->setTag64(key);
        pNode->setAnchorPoint(CachedLayoutPoint(kDamageNodeAnchor, "AnchorPoint"));
        m_pDamageLayer->addChild(pNode, G1_DAMAGE_NODE_Z);
    }
    if (!pRecord && nTag == G1_DAMAGE_TAG_BY_RECORD)
        return;
    eng::Node *pFound = FindLabel(pNode, nTag, pRecord);
    if (bRemove) {
        if (pFound) {
            m_DamageLabels.Keep(dynamic_cast<eng::Label *>(pFound));
            pNode->removeChild(pFound);
        }
        return;
    }
    const size_t nLen = strnlen(pRecord->m_szText, sizeof(pRecord->m_szText) - 1);
    const std::string_view text(pRecord->m_szText, nLen);
    eng::Label *pLabel = dynamic_cast<eng::Label *>(pFound);
    if (!pLabel) {
        if (pFound)
            pNode->removeChild(pFound);
        eng::Label *pKept = m_DamageLabels.Take();
        pLabel = pKept ? pKept : eng::Label::create(std::string(text), G1_DAMAGE_FONT, G1_DAMAGE_FONT_SIZE);
        if (!pLabel)
            return;
        if (pKept)
            pKept->setString(std::string(text));
        pLabel->setUserData(const_cast<KFlyChar *>(pRecord));
        pNode->addChild(pLabel, G1_DAMAGE_LABEL_Z, nTag);
        if (pKept)
            pKept->release(); // the parent holds it now
    } else if (pLabel->string() != text) {
        pLabel->setString(std::string(text));
    }
    const KDamageLayout &layout = DamageLayout();
    if (pRecord->m_btKind == FLY_CHAR_KIND_DAMAGE_DEALT && pRecord->m_fRise < G1_DAMAGE_EMPHASIS_RISE) {
        pLabel->setColor(eng::Color3B(255, 255, 0));
        pLabel->setScale(layout.fEmphasis);
    } else {
        pLabel->setColor(eng::Color3B(pRecord->m_btRed, pRecord->m_btGreen, pRecord->m_btBlue));
        pLabel->setScale(layout.fNormal);
    }
    int lx = nX, ly = nY;
    if (SubWorld)
        SubWorld[0].GetLocalPositionByMps(lx, ly, 0);
    const eng::Vec2 o = layout.offset;
    pLabel->setPosition(static_cast<float>(lx) + o.x, G1VisibleHeight() - static_cast<float>(ly) + nRise + o.y);
}
