/*
 * Fills a grid with the icons of one skill list and hands the tapped skill back to whoever opened
 * it. Creation picks the list by kind, has the core write its records into m_Skills and builds a
 * menu item for each usable one. A tap ends in skillCallback, any other touch in closePopLayer,
 * and both raise m_bClosed before answering so that the opener hears from the picker at most once.
 * With nothing to list, m_bEmpty is set instead and the next update takes the picker down
 * silently.
 */
#include "ui/character/sort_skill.h"

#include <string>

#include "base/get_ini_data.h"
#include "core/npc/skill.h"
#include "core/npc/skill_manager.h"
#include "core/world/core_shell.h"
#include "core/world/core_shell_ids.h"
#include "core/world/game_world.h"
#include "platform/engine/menu.h"
#include "platform/engine/menu_item.h"
#include "platform/engine/sprite.h"
#include "ui/base/dialog_callback.h"
#include "ui/base/game_globals.h"
#include "ui/base/layout.h"
#include "ui/base/popup_layer.h"
#include "ui/base/spr_frames.h"

namespace {

const char *const kFile = kPanelsLayoutFile;

std::string LowerAscii(const char *p) {
    std::string s = p ? p : "";
    s = g_LowerAscii(std::move(s));
    return s;
}

// Guards both the building of the grid and the tap: 1 and 2499 pass, while 0, negative ids and
// 2500 are refused.
bool PickerSkillId(int nId) {
    return nId >= 1 && nId < KuiSortSkill::SKILL_ID_END;
}

} // namespace

KuiSortSkill *KuiSortSkill::create(int nKind, eng::Ref *pTarget, KuiSortSkillCallback pCallback) {
    KuiSortSkill *p = eng::createObject<KuiSortSkill>();
    if (!p)
        return nullptr;
    // Must come before addDialogData, which chooses the list to ask for from m_nKind.
    p->m_nKind = nKind;
    p->addDialogData();
    p->m_pTarget = pTarget;
    p->m_pCallback = pCallback;
    p->m_bOpen = true;
    PlayDialogOpenSound();
    return p;
}

bool KuiSortSkill::init() {
    if (!eng::Layer::init())
        return false;
    // Alpha 0 keeps the layer itself invisible; it serves to position, scale and hold the icon
    // menu.
    m_pBackground = eng::ColorLayer::create(eng::Color4B(112, 128, 144, 0));
    if (!m_pBackground)
        return false;
    const char *pPlace = "KuiSortSkill.AutoLayout.PositionExpr.52.0";
    // The x is a fraction of the screen width plus an offset, the y a plain offset. With N0 at 2
    // and N1 at -50, a width of 960 gives x = 430.
    m_pBackground->setPosition(
        static_cast<float>(KuiLayout::Div(visibleSize.width, KuiLayout::Float(kFile, pPlace, "N0")) +
                           KuiLayout::Float(kFile, pPlace, "N1")),
        static_cast<float>(KuiLayout::Float(kFile, pPlace, "N2")));
    m_pBackground->setScale(static_cast<float>(KuiLayout::Float(kFile, "KuiSortSkill.GeneratedScale.A", "A")));
    addChild(m_pBackground);
    m_BackgroundSize = m_pBackground->contentSize();
    m_BackgroundPos = m_pBackground->position();
    setTouchEnabled(true);
    scheduleUpdate();
    setTouchMode(eng::TouchMode::OneByOne);
    setTouchPriority(TOUCH_PRIORITY);
    return true;
}

void KuiSortSkill::addDialogData() {
    // The picker has no parent yet while create runs, so it can't be removed here; the flag leaves
    // that to update.
    if (!g_pCoreShell || !g_pGameWorld) {
        m_bEmpty = true;
        return;
    }
    m_pMenu = eng::Menu::create();
    m_pMenu->setAnchorPoint(KuiLayout::Point(kFile, "KuiSortSkill.AutoLayout.Anchor.75.0", "AnchorPoint"));
    m_pMenu->setPosition(static_cast<float>(KuiLayout::Float(kFile, "KuiSortSkill.Generated.A", "A")),
                         static_cast<float>(KuiLayout::Float(kFile, "KuiSortSkill.Generated.A", "B")));
    // Works out at -138 against the layer's -128. The menu has to see a tap first, because the
    // layer's ccTouchBegan closes the picker on whatever touch reaches it.
    m_pMenu->setTouchPriority(TOUCH_PRIORITY - MENU_PRIORITY_OFFSET);
    m_pBackground->addChild(m_pMenu, 1);

    for (KUiSkillData &s : m_Skills)
        s = KUiSkillData{};
    unsigned int uData = 0;
    intptr_t nFilter = 0;
    switch (m_nKind) {
    case SORT_SKILL_LEFT:
        uData = CORE_DATA_LEFT_SKILLS;
        break;
    case SORT_SKILL_RIGHT:
        uData = CORE_DATA_RIGHT_SKILLS;
        break;
    case SORT_SKILL_ATTACK:
        uData = CORE_DATA_ATTACK_SKILLS;
        break;
    case SORT_SKILL_SUPPORT:
        uData = CORE_DATA_SUPPORT_SKILLS;
        break;
    // Asks for the same list as the plain support kind; only the 1 passed as the last argument
    // tells the core to filter it.
    case SORT_SKILL_SUPPORT_NO_AURA:
        uData = CORE_DATA_SUPPORT_SKILLS;
        nFilter = 1;
        break;
    default:
        m_bEmpty = true;
        return;
    }
    int n = static_cast<int>(g_pCoreShell->GetGameData(uData, reinterpret_cast<uintptr_t>(m_Skills), nFilter));
    if (n <= 0) {
        m_bEmpty = true;
        return;
    }
    // The loop below indexes m_Skills up to n, so the count may not exceed the array.
    if (n > UI_SKILL_PICKER_CAPACITY)
        n = UI_SKILL_PICKER_CAPACITY;

    // Position of the next icon and the number placed so far. With 40 by 40 icons the first three
    // land at x = 0, 40 and 80, and the fourth starts again at x = 0, y = 40.
    float x = 0, y = 0, fFirstWidth = 0;
    int nPlaced = 0;
    for (int i = 0; i < n; ++i) {
        const KUiSkillData &rec = m_Skills[i];
        // A skipped record leaves no hole in the grid, since x, y and nPlaced move on only after
        // an icon is added.
        if (!PickerSkillId(rec.nId))
            continue;
        KSkill *pSkill = g_SkillManager.InstanceSkill(rec.nId, 1);
        if (!pSkill)
            continue;
        const std::string path = LowerAscii(pSkill->m_szSkillIcon);
        int w = 0, h = 0, frames = 0;
        eng::Texture *t = _getinidata.getinidata_one(path.c_str(), 0, &w, &h, &frames, nullptr, 0, 0);
        if (!t)
            continue;
        eng::Sprite *pNormal = eng::Sprite::createWithTexture(t);
        eng::Sprite *pSelected = eng::Sprite::createWithTexture(t);
        eng::MenuItemSprite *pItem =
            eng::MenuItemSprite::create(pNormal, pSelected, nullptr, [this](eng::Ref *s) { skillCallback(s); });
        if (!pItem)
            continue;
        // The tag follows the record, not the place in the grid. If record 0 is skipped, record 1
        // is drawn first but still carries tag 2, which skillCallback turns back into index 1.
        pItem->setTag(i + 1);
        pItem->setPosition(x, y);
        m_pMenu->addChild(pItem);
        const eng::Size size = pItem->contentSize();
        if (nPlaced == 0)
            fFirstWidth = size.width;
        ++nPlaced;
        x += size.width;
        if (nPlaced % ICONS_PER_ROW == 0) {
            x = 0;
            y += size.height;
        }
    }
    m_pBackground->setContentSize(eng::Size(ICONS_PER_ROW * fFirstWidth, y));
    m_BackgroundSize = m_pBackground->contentSize();
}

void KuiSortSkill::update(float) {
    if (m_bEmpty && !m_bClosed)
        remove();
}

// Closing may drop the last reference to the picker, so no member is read afterwards.
bool KuiSortSkill::ccTouchBegan(eng::Touch *, eng::TouchEvent *) {
    closePopLayer(nullptr);
    return true;
}

void KuiSortSkill::skillCallback(eng::Ref *pItem) {
    if (m_bClosed)
        return;
    m_pBackground->removeChildByTag(TAG_OPENER_CHILD, true);
    eng::Node *pNode = dynamic_cast<eng::Node *>(pItem);
    if (!pNode)
        return;
    // Undoes the +1 of addDialogData; an untagged item with tag 0 becomes -1 and is refused.
    const int i = pNode->tag() - 1;
    if (i < 0 || i >= UI_SKILL_PICKER_CAPACITY || !PickerSkillId(m_Skills[i].nId))
        return;
    if (m_nKind != SORT_SKILL_ATTACK && m_nKind != SORT_SKILL_SUPPORT && m_nKind != SORT_SKILL_SUPPORT_NO_AURA)
        return;
    // The opener is given the address of this local copy, so the pointer is good only for the
    // length of the call.
    const KUiSkillData chosen = m_Skills[i];
    // The extra reference keeps the picker alive if the opener removes it from inside the
    // callback. With m_bClosed already set, a nested close returns at once instead of answering
    // twice.
    retain();
    m_bClosed = true;
    if (m_pTarget && m_pCallback)
        (m_pTarget->*m_pCallback)(&chosen);
    removeFromParent(true);
    release();
}

// Same order as in skillCallback: hold a reference, mark closed, answer, then detach.
void KuiSortSkill::closePopLayer(eng::Node *) {
    if (m_bClosed)
        return;
    retain();
    m_bClosed = true;
    if (m_pTarget && m_pCallback)
        (m_pTarget->*m_pCallback)(nullptr);
    removeFromParent(true);
    release();
}

void KuiSortSkill::remove() {
    m_bClosed = true;
    retain();
    removeFromParent(true);
    release();
}
