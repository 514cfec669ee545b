/*
 * Shows the player's skills as a scrolling list of tiles, with the unspent skill points above it
 * and a tap that asks for a skill's description. init builds the background, addDialogData then
 * adds the close button, points label and list, and UpdateAllSkill fills m_Skills from the core
 * and makes one list row per record. Each row's tag is its index in m_Skills, which is how a tap
 * or a level change finds its way back to the record. UpdateSkill patches one tile where it can
 * and otherwise falls back to the full rebuild. Shown levels are read from the player's own skill
 * list, not from m_Skills.
 */
#include "ui/character/skill.h"
#include "ui/base/panel_colours.h"
#include "ui/base/panel_layout.h"
#include "ui/items/item_window.h"

#include <cstdio>
#include <cstring>
#include <string>

#include "base/code_page.h"
#include "base/get_ini_data.h"
#include "core/npc/npc.h"
#include "core/npc/skill.h"
#include "core/npc/skill_list.h"
#include "core/npc/skill_manager.h"
#include "core/world/core_shell.h"
#include "core/world/core_shell_ids.h"
#include "core/world/game_world.h"
#include "platform/engine/button.h"
#include "platform/engine/image_view.h"
#include "platform/engine/label.h"
#include "platform/engine/layout.h"
#include "platform/engine/list_view.h"
#include "platform/engine/menu.h"
#include "platform/engine/menu_item.h"
#include "platform/engine/sprite.h"
#include "platform/engine/touch.h"
#include "platform/engine/touch_dispatcher.h"
#include "platform/engine/widget_layer.h"
#include "ui/base/dialog_callback.h"
#include "ui/base/game_globals.h"
#include "ui/base/layout.h"
#include "ui/base/popup_layer.h"

namespace {

const char *const kFile = kPanelsLayoutFile;
// The points label shares the selected name's yellow. Level text is grey below level 1, and blue
// when the skill's added level is not zero.
const eng::Color3B kSelectedName(255, 255, 0);
const eng::Color3B kName(0, 255, 0);
const eng::Color3B kNotLearned(166, 166, 166);
const eng::Color3B kRaised(100, 100, 255);
using namespace KuiColour;

// Shorthands for reading the panel layout by section and key: F one number, P a point, S a size.
constexpr auto F = &KuiPanelLayout::G;
constexpr auto P = &KuiPanelLayout::Point;
constexpr auto S = &KuiPanelLayout::SizeOf;

// Looks the list up again on each call, so a changed player index is followed. Index 0 or below,
// or no npc array, gives null, and callers must allow for that.
KSkillList *PlayerSkills() {
    const int n = g_PlayerNpcIndex();
    return (n > 0 && Npc) ? &Npc[n].m_SkillList : nullptr;
}

// A name of NAME_CUT bytes or more shows its first NAME_CUT bytes and "...".
std::string CutName(const char *pName) {
    // Zero-filled and copied one byte short, so the text is terminated even when the source fills
    // its field. The dots and the final zero need NAME_CUT + 4 bytes, so NAME_CUT has to stay at
    // least 4 below the size of m_szName.
    char s[sizeof(KSkill::m_szName)] = {};
    std::strncpy(s, pName, sizeof s - 1);
    if (std::strlen(s) >= KuiSkill::NAME_CUT) {
        s[KuiSkill::NAME_CUT] = '.';
        s[KuiSkill::NAME_CUT + 1] = '.';
        s[KuiSkill::NAME_CUT + 2] = '.';
        s[KuiSkill::NAME_CUT + 3] = 0;
    }
    return s;
}

} // namespace

// The first argument is ignored. The contents are built in the hook handed to Open, since
// addDialogData needs the background that init creates.
KuiSkill *KuiSkill::create(int, eng::Ref *pTarget, KuiCallbackN pCallback) {
    return Open<KuiSkill>(pTarget, pCallback, true, [&](KuiSkill *q) { q->addDialogData(); });
}

bool KuiSkill::init() {
    if (!eng::Layer::init())
        return false;
    // A missing background does not fail init: the panel exists but stays empty, as addDialogData
    // and ccTouchBegan both return early without it.
    m_pBackground = eng::Sprite::create(kBackground);
    if (m_pBackground) {
        ApplyLayoutToNode(m_pBackground, kFile, "Skill.Root");
        addChild(m_pBackground);
        m_BackgroundSize = m_pBackground->contentSize();
        m_BackgroundPos = m_pBackground->position();
    }
    TakeTouches(TOUCH_PRIORITY);
    return true;
}

eng::Texture *KuiSkill::GetiniData(const char *pPath, int nFrame) {
    if (!pPath)
        return nullptr;
    // The path is data: copied, never used as a format.
    char szPath[128];
    // Works on a copy because the path is lowercased in place below and the caller's string is
    // const. Paths longer than 127 bytes are cut.
    std::snprintf(szPath, sizeof szPath, "%s", pPath);
    for (char *c = szPath; *c; ++c)
        if (*c >= 'A' && *c <= 'Z')
            *c = static_cast<char>(*c - 'A' + 'a');
    int w = 0, h = 0, frames = 0;
    return _getinidata.getinidata_one(szPath, nFrame, &w, &h, &frames, nullptr, 0, 0);
}

void KuiSkill::addDialogData() {
    if (!m_pBackground)
        return;
    const std::string closePath = utf2gbk(kCloseUtf8);
    eng::Texture *pNormal = GetiniData(closePath.c_str(), 0);
    // The close button's normal picture comes first: without it nothing is added to the
    // background.
    if (!pNormal)
        return;
    eng::Texture *pSelected = GetiniData(closePath.c_str(), 2);
    eng::Sprite *pNormalSprite = eng::Sprite::createWithTexture(pNormal);
    pNormalSprite->setAnchorPoint(P("KuiSkill.AutoLayout.Anchor.92.0", "AnchorPoint"));
    eng::Sprite *pSelectedSprite = pSelected ? eng::Sprite::createWithTexture(pSelected) : nullptr;
    if (pSelectedSprite)
        pSelectedSprite->setAnchorPoint(P("KuiSkill.AutoLayout.Anchor.97.0", "AnchorPoint"));
    eng::MenuItemSprite *pClose = eng::MenuItemSprite::create(pNormalSprite, pSelectedSprite, nullptr,
                                                              [this](eng::Ref *s) { buttonCallBackFunc(s); });
    ApplyLayoutToNode(pClose, kFile, "Skill.Close");
    pClose->setScale(static_cast<float>(F("Skill.Close", "Scale")));
    eng::Menu *pMenu = eng::Menu::create({pClose});
    ApplyLayoutInParent(pMenu, m_pBackground, kFile, "Skill.Menu");
    m_pBackground->addChild(pMenu);
    // Without the pressed picture the panel keeps its close button but gets no points label and no
    // list. update and UpdateAllSkill test those pointers for this reason.
    if (!pSelected)
        return;

    m_pPoints = eng::Label::create("", kFont, POINTS_FONT_SIZE);
    m_pPoints->setColor(kSelectedName);
    ApplyLayoutToNode(m_pPoints, kFile, "Skill.PointLabel");
    m_pBackground->addChild(m_pPoints, 1);

    eng::WidgetLayer *pWidgets = eng::WidgetLayer::create();
    pWidgets->setAnchorPoint(P("KuiSkill.AutoLayout.Anchor.116.0", "AnchorPoint"));
    pWidgets->setTouchMode(eng::TouchMode::OneByOne);
    // One below the panel's own priority, so the order between the list and the panel behind it is
    // fixed by value and not by when each was registered.
    pWidgets->setTouchPriority(TOUCH_PRIORITY - 1);
    pWidgets->setTouchEnabled(true);
    m_pBackground->addChild(pWidgets, 2);

    m_pList = eng::ListView::create();
    m_pList->setDirection(1);
    m_pList->setTouchEnabled(true);
    m_pList->setBounceEnabled(true);
    m_pList->setContentSize(S("Skill.List"));
    ApplyLayoutToNode(m_pList, kFile, "Skill.List");
    m_pList->addEventListener(
        [this](eng::Ref *s, eng::ListViewEventType t) { selectedItemEvent(s, static_cast<int>(t)); });
    pWidgets->addWidget(m_pList);
    UpdateAllSkill();
}

void KuiSkill::update(float) {
    if (!m_bOpen || !g_pCoreShell)
        return;
    // Polled every frame while the panel is open, so spent or gained points show without a
    // notification.
    m_nPoints = static_cast<int>(g_pCoreShell->GetGameData(CORE_DATA_SKILL_POINTS, 0, 0));
    if (m_pPoints) {
        char s[16];
        std::snprintf(s, sizeof s, "%d", m_nPoints);
        m_pPoints->setString(s);
    }
}

void KuiSkill::applyLevel(eng::Label *pLabel, int nSkillId) const {
    if (!pLabel)
        return;
    static constexpr auto kNotLearnedText = g_MakeTcvn("Chưa lĩnh hội");
    static constexpr auto kLevelText = g_MakeTcvn("%d cấp");
    KSkillList *pList = PlayerSkills();
    // Slot 0 means the player does not have the skill, so it counts as level 0 and takes the not
    // learned branch.
    const int nSlot = pList ? pList->FindSame(nSkillId) : 0;
    const int nLevel = (pList && nSlot > 0) ? pList->GetCurrentLevel(nSlot) : 0;
    if (nLevel < 1) {
        pLabel->setString(tcvn2utf8(kNotLearnedText.c_str(), 1));
        pLabel->setColor(kNotLearned);
        return;
    }
    char s[64];
    // The format is in TCVN bytes, so the number is put in first and the finished text converted
    // to UTF-8 afterwards.
    std::snprintf(s, sizeof s, kLevelText.c_str(), nLevel);
    pLabel->setString(tcvn2utf8(s, 1));
    // pList cannot be null here: without a list the level is 0 and the function has already
    // returned.
    pLabel->setColor(pList->GetAddLevel(nSlot) != 0 ? kRaised : kWhite);
}

void KuiSkill::UpdateAllSkill() {
    if (!m_pList || !g_pCoreShell)
        return;
    // Clears the whole array, since the core may return fewer skills than last time and
    // UpdateSkill searches every entry, where an old id would still match.
    for (KUiSkillData &s : m_Skills)
        s = KUiSkillData{};
    // The core writes the records straight into m_Skills and returns their count, which is clamped
    // below before it is used as an index.
    int n = static_cast<int>(g_pCoreShell->GetGameData(CORE_DATA_SKILL_LIST, reinterpret_cast<uintptr_t>(m_Skills), 0));
    // Done before the count is tested, so a player with no skills gets an empty list and not the
    // old tiles.
    m_pList->removeAllItems();
    if (n < 1)
        return;
    if (n > UI_SKILL_LIST_CAPACITY)
        n = UI_SKILL_LIST_CAPACITY;
    const char *pItem = "Skill.Item";
    const eng::Size tile = S(pItem);
    const float W = tile.width, H = tile.height;
    int N = KuiLayout::ToInt(F(pItem, "Columns"));
    // Also keeps i % N below from dividing by zero.
    if (N < 1) // a missing key reads 0
        N = 1;
    const float O = static_cast<float>(F(pItem, "ColumnIndexOffset"));
    const float G = static_cast<float>(F(pItem, "ColumnGap"));
    const float R = static_cast<float>(F(pItem, "RowExtraHeight"));
    const float E = static_cast<float>(F(pItem, "EmptyRowHeight"));
    const eng::Vec2 pIcon = P("Skill.ItemIcon", "Position"), pName = P("Skill.ItemName", "Position");
    const eng::Vec2 pClass = P("Skill.ItemClass", "Position"), pLevel = P("Skill.ItemLevel", "Position");
    const eng::Size text = S("Skill.ItemText");
    static const std::string kGeneral = g_Utf8ToTcvn(kGeneralClass);

    for (int i = 0; i < n; ++i) {
        const int col = i % N;
        // Horizontal offset of the tile inside its row. With ColumnIndexOffset 0, ColumnGap 10 and
        // a tile width of 200, column 0 starts at 0 and column 1 at 210.
        const float X = (O + static_cast<float>(col)) * (G + W);
        eng::Layout *pRow = eng::Layout::create();
        // Each skill has its own list row, even when several share a visual line, so the selected
        // row identifies one skill. Only the first column's row takes the tile's height; the
        // others take EmptyRowHeight. With two columns, skills 0 to 3 get heights H, E, H + R and
        // E.
        pRow->setContentSize(eng::Size(W, i == 0 ? H : col == 0 ? H + R : E));
        pRow->setTag(i);
        m_pList->pushBackCustomItem(pRow);

        eng::Button *pButton = eng::Button::create(kTile, kTile);
        pButton->setScale9Enabled(true);
        pButton->setContentSize(eng::Size(W, H));
        pButton->setTouchEnabled(true);
        pButton->setPosition(static_cast<float>(KuiLayout::Div(W, F("KuiSkill.Generated.A", "A"))) + X,
                             static_cast<float>(KuiLayout::Div(H, F("KuiSkill.Generated.A", "B"))));
        pRow->addChild(pButton, 2, TAG_TILE_BUTTON);

        const int nId = m_Skills[i].nId;
        // A record with an id out of range, or with no skill behind it, keeps its row and button
        // but has no icon or labels. Code that looks up a tile's children by tag must therefore
        // accept null.
        if (nId < 1 || nId > SKILL_ID_MAX)
            continue;
        // Asked for at level 1 whatever the player's level, as only the icon, name and class are
        // read from it.
        KSkill *pSkill = g_SkillManager.InstanceSkill(nId, 1);
        if (!pSkill)
            continue;
        eng::Texture *pTexture = GetiniData(pSkill->m_szSkillIcon, 0);
        if (!pTexture)
            pTexture = GetiniData(kUnknownIcon, 0);
        eng::ImageView *pImage = eng::ImageView::create();
        if (pTexture)
            pImage->loadTexture(pTexture);
        pImage->setAnchorPoint(P("KuiSkill.AutoLayout.Anchor.247.0", "AnchorPoint"));
        pImage->setScale(static_cast<float>(F("Skill.ItemIcon", "Scale")));
        pImage->setPosition(X + pIcon.x, pIcon.y);
        pRow->addChild(pImage, 2, TAG_TILE_ICON);

        eng::Label *pNameLabel =
            eng::Label::create(tcvn2utf8(CutName(pSkill->m_szName), 1), kFont, TEXT_FONT_SIZE, text);
        // m_nSelected outlives a rebuild, so the chosen skill is still highlighted after the list
        // is made anew.
        pNameLabel->setColor(nId == m_nSelected ? kSelectedName : kName);
        pNameLabel->setAnchorPoint(P("KuiSkill.AutoLayout.Anchor.265.0", "AnchorPoint"));
        pNameLabel->setPosition(X + pName.x, pName.y);
        pRow->addChild(pNameLabel, 2, TAG_TILE_NAME);

        // One byte longer than the field, so a class name that fills it completely is still
        // terminated. An empty one shows the general class text.
        char szClass[sizeof(KSkill::m_szClassName) + 1] = {};
        std::strncpy(szClass, pSkill->m_szClassName, sizeof szClass - 1);
        eng::Label *pClassLabel =
            eng::Label::create(tcvn2utf8(szClass[0] ? szClass : kGeneral.c_str(), 1), kFont, TEXT_FONT_SIZE, text);
        pClassLabel->setAnchorPoint(P("KuiSkill.AutoLayout.Anchor.278.0", "AnchorPoint"));
        pClassLabel->setPosition(X + pClass.x, pClass.y);
        pRow->addChild(pClassLabel, 2, TAG_TILE_CLASS);

        eng::Label *pLevelLabel = eng::Label::create("", kFont, TEXT_FONT_SIZE, text, eng::TextHAlignment::Center);
        pLevelLabel->setAnchorPoint(P("KuiSkill.AutoLayout.Anchor.286.0", "AnchorPoint"));
        pLevelLabel->setPosition(X + pLevel.x, pLevel.y);
        // Created empty and filled here, so a new tile and a later UpdateSkill follow the same
        // text and colour rules.
        applyLevel(pLevelLabel, nId);
        pRow->addChild(pLevelLabel, 2, TAG_TILE_LEVEL);
    }
    m_pList->refreshView();
}

void KuiSkill::UpdateSkill(const KUiSkillData *pData) {
    if (!g_pGameWorld || !g_pCoreShell)
        return;
    // A null record or one of another genre does not say which tile changed, so everything is
    // rebuilt. The same goes for an id that is not in m_Skills.
    if (!pData || pData->uGenre != kSkillGenre) {
        UpdateAllSkill();
        return;
    }
    int nFound = -1;
    for (int i = 0; i < UI_SKILL_LIST_CAPACITY && nFound < 0; ++i)
        if (m_Skills[i].nId == pData->nId)
            nFound = i;
    if (nFound < 0) {
        UpdateAllSkill();
        return;
    }
    m_Skills[nFound].nLevel = pData->nLevel;
    m_Skills[nFound].uGenre = pData->uGenre;
    // nLevel can also carry this flag value, which registers the skill with the game world as a
    // sub skill.
    if (pData->nLevel == SKILL_FLAG_ON_BAR)
        g_pGameWorld->SetSubSkillInfo(iGameWorld::SUB_SKILL_ADD, pData->nId, 0);
    if (!m_pList)
        return;
    const auto &rows = m_pList->items();
    // Testing before the decrement lets the unsigned index run down to 0 and stop without
    // wrapping. There is no break, so every row holding this id is refreshed.
    for (size_t k = rows.size(); k-- > 0;) {
        const int t = rows[k]->tag();
        if (t < 0 || t >= UI_SKILL_LIST_CAPACITY || m_Skills[t].nId != pData->nId)
            continue;
        applyLevel(dynamic_cast<eng::Label *>(rows[k]->childByTag(TAG_TILE_LEVEL)), pData->nId);
    }
}

void KuiSkill::selectedItemEvent(eng::Ref *pSender, int nEvent) {
    if (nEvent != static_cast<int>(eng::ListViewEventType::SelectedItemEnd) || !pSender || !m_pList)
        return;
    const int nIndex = m_pList->currentSelectedIndex();
    eng::Widget *pSelected = m_pList->itemAt(nIndex);
    // Recolours every row, which also clears the previous highlight. If itemAt gave null, no name
    // stays highlighted.
    for (eng::Widget *pRow : m_pList->items())
        if (eng::Node *pName = pRow->childByTag(TAG_TILE_NAME))
            pName->setColor(pRow == pSelected ? kSelectedName : kName);
    if (!pSelected)
        return;
    const int t = pSelected->tag();
    if (t < 0 || t >= UI_SKILL_LIST_CAPACITY || m_Skills[t].nId == 0)
        return;
    m_nSelected = m_Skills[t].nId;
    KUiItemdObject o{};
    o.nKind = static_cast<int32_t>(m_Skills[t].uGenre);
    o.nIndex = m_nSelected;
    KSkillList *pList = PlayerSkills();
    // The skill's slot in the player's list, or 0 when it is not learned, so a description can be
    // asked for either way.
    o.nCellState = pList ? pList->FindSame(m_nSelected) : 0;
    const eng::Vec2 end = m_pList->touchEndPosition();
    // The place where the finger was lifted serves as the origin of the description's cell, with a
    // fixed width and height.
    o.fRectX = end.x;
    o.fRectY = end.y;
    o.fRectWidth = DESC_CELL_WIDTH;
    o.fRectHeight = DESC_CELL_HEIGHT;
    g_RequestItemDesc(DESC_KIND_SKILL, o, DESC_SOURCE_SKILL);
}

bool KuiSkill::ccTouchBegan(eng::Touch *pTouch, eng::TouchEvent *) {
    if (!pTouch || !m_pBackground)
        return false;
    // Taken in the background's own space, so the rectangle starts at 0, 0 wherever the panel
    // stands. Touches outside it are not claimed.
    const eng::Vec2 p = pTouch->locationInNode(m_pBackground);
    const eng::Size s = m_pBackground->contentSize();
    return eng::Rect(0, 0, s.width, s.height).contains(p);
}

void KuiSkill::buttonCallBackFunc(eng::Ref *) {
    closePopLayer(nullptr);
}

void KuiSkill::closePopLayer(eng::Node *pSender) {
    CloseModal(pSender);
}
