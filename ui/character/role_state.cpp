/*
 * Builds a character sheet on a background picture and keeps it in step with the game core. init()
 * makes the root sprite, and addDialogData() then hangs the menu, labels, attribute buttons and
 * equipment boxes on it. While the sheet is open, update() polls the core each frame and rewrites
 * text only when a record has changed. Equipment arrives through UpdateEquip(), and AddEquipBox()
 * finds a box's nodes again by name. Clicks go back to the core as requests, while two flags allow
 * one sub-panel and one number input at a time. Positions and sizes come from the layout file and
 * are worked out against m_pRoot.
 */
#include "ui/character/role_state.h"

#include <algorithm>
#include <cstdint>
#include <cstring>
#include <string>
#include <vector>

#include "base/code_page.h"
#include "base/get_ini_data.h"
#include "base/ini_file.h"
#include "base/sprintf.h"
#include "core/player/item.h"
#include "core/player/player.h"
#include "core/world/core_shell.h"
#include "core/world/core_shell_ids.h"
#include "core/world/game_world.h"
#include "core/world/ui_records.h"
#include "platform/engine/button.h"
#include "platform/engine/edit_box.h"
#include "platform/engine/label.h"
#include "platform/engine/menu.h"
#include "platform/engine/menu_item.h"
#include "platform/engine/sprite.h"
#include "platform/engine/texture_cache.h"
#include "platform/engine/touch.h"
#include "platform/engine/touch_dispatcher.h"
#include "platform/engine/widget_layer.h"
#include "ui/base/game_globals.h"
#include "ui/base/get_string.h"
#include "ui/base/layout.h"
#include "ui/base/panel_colours.h"
#include "ui/base/spr_frames.h"
#include "ui/base/ui_base.h"
#include "ui/character/portrait.h"
#include "ui/character/role_attrib.h"
#include "ui/items/border_light.h"
#include "ui/items/item_grid.h"

namespace {

using namespace KuiColour;
const eng::Color3B kGold(255, 217, 78);
const eng::Color3B kUsableTint(0, 93, 57);
const eng::Color3B kUnusableTint(128, 0, 0);
// Alpha out of 255, so the tint covers about 59 percent and the background stays visible through
// it.
const uint8_t kTintOpacity = 150;

// The layout file that the lookups in this file read, so a section name alone identifies an entry.
const char *const F = KuiRoleState::kLayoutFile;

// MAX_ITEM_INDEX is the last index AddEquipBox() accepts. Index 0 stands for no item, which leaves
// 1 to 511 as the valid range.
enum { FACE_PATH_SIZE = 80, TEXT_SIZE = 128, MAX_ITEM_INDEX = 511 };

// The system's texts, in its code page.
constexpr auto kMask = g_MakeTcvn("Mặt nạ");
constexpr auto kHoods = g_MakeTcvn("Mão quan");
constexpr auto kCoat = g_MakeTcvn("Phục quan");
// The four texts with %d are filled in while still in the code page and converted to UTF-8
// afterwards, so each needs exactly one integer placeholder.
constexpr auto kWealth = g_MakeTcvn("Tài phú %d");
constexpr auto kRefine = g_MakeTcvn("Luyện %d");
constexpr auto kRebirth = g_MakeTcvn("Trùng sinh %d");
constexpr auto kPkValue = g_MakeTcvn("Trị PK %d");
constexpr auto kSeries0 = g_MakeTcvn("Hệ Kim");
constexpr auto kSeries1 = g_MakeTcvn("Hệ Mộc");
constexpr auto kSeries2 = g_MakeTcvn("Hệ Thủy");
constexpr auto kSeries3 = g_MakeTcvn("Hệ Hỏa");
constexpr auto kSeries4 = g_MakeTcvn("Hệ Thổ");
constexpr auto kAddStrength = g_MakeTcvn("Tăng sức mạnh");
constexpr auto kAddDexterity = g_MakeTcvn("Tăng thân pháp");
constexpr auto kAddVitality = g_MakeTcvn("Tăng sinh khí");
constexpr auto kAddEnergy = g_MakeTcvn("Tăng nội công");
constexpr auto kPointsHint = g_MakeTcvn("Nhập số điểm");

// Returns the name in the code page, not in UTF-8. A number outside 0 to 4 gives null, which the
// caller takes as a reason to leave the label alone.
const char *SeriesName(int n) {
    switch (n) {
    case 0:
        return kSeries0.c_str();
    case 1:
        return kSeries1.c_str();
    case 2:
        return kSeries2.c_str();
    case 3:
        return kSeries3.c_str();
    case 4:
        return kSeries4.c_str();
    default:
        return nullptr;
    }
}

// Frame n of a sprite named in UTF-8, looked up by its lower-cased GBK bytes.
eng::Texture *SystemFrame(const char *pUtf8Path, int nFrame) {
    const std::string path = g_LowerAscii(utf2gbk(pUtf8Path));
    // The lookup needs somewhere to write the size and frame count. They are dropped here because
    // callers take the size from the texture.
    int w = 0, h = 0, frames = 0;
    return _getinidata.getinidata_one(path.c_str(), nFrame, &w, &h, &frames, nullptr, 0, 0);
}

// Differs from SystemFrame() in that the path's bytes are used as they come, with no conversion
// from UTF-8. A null or empty path gives null without a lookup.
eng::Texture *GamePathFrame(const char *pPath, int nFrame) {
    const std::string path = g_LowerAscii(pPath ? pPath : "");
    int w = 0, h = 0, frames = 0;
    return path.empty() ? nullptr : _getinidata.getinidata_one(path.c_str(), nFrame, &w, &h, &frames, nullptr, 0, 0);
}

// Makes a new sprite on each call, so one texture can serve several menu items, as the three
// toggles do. A null texture passes through as a null sprite.
eng::Sprite *WholeSprite(eng::Texture *t) {
    return t ? eng::Sprite::createWithTexture(t) : nullptr;
}

eng::Vec2 Anchor(const char *pSection) {
    return KuiLayout::Point(F, pSection, "AnchorPoint");
}

float Num(const char *pSection, const char *pKey) {
    return static_cast<float>(KuiLayout::Float(F, pSection, pKey));
}

// One text label of the sheet. nLabel is its slot in m_pLabels, through which the update methods
// reach it later. The position and the anchor come from two separate layout sections, so moving a
// label may mean editing both.
struct KLabelRow {
    int nLabel;
    const char *pSection;
    const char *pAnchor;
    int nFontSize;
    eng::Color3B colour;
    const char *pBox; // right-aligned in this section's "Size"; null: no box
};

// These labels join the root before the attribute buttons, and those in kLaterLabels after them.
// Only the four rows that name a box are right-aligned, so their text grows leftwards from a fixed
// edge.
const KLabelRow kFirstLabels[] = {
    {KuiRoleState::LABEL_NAME, "RoleState.RoleName", "KuiRoleState.AutoLayout.Anchor.274.0", 14, kGreen, nullptr},
    {KuiRoleState::LABEL_TITLE, "RoleState.RoleTitle", "KuiRoleState.AutoLayout.Anchor.280.0", 14, kGold, nullptr},
    {KuiRoleState::LABEL_FORTUNE_POINTS, "RoleState.FuYuan", "KuiRoleState.AutoLayout.Anchor.286.0", 14, kGreen,
     nullptr},
    {KuiRoleState::LABEL_REPUTE, "RoleState.Repute", "KuiRoleState.AutoLayout.Anchor.292.0", 14, kGreen, nullptr},
    {KuiRoleState::LABEL_LEVEL, "RoleState.RoleLevel", "KuiRoleState.AutoLayout.Anchor.298.0", 14, kGreen, nullptr},
    {KuiRoleState::LABEL_WORLD_RANK, "RoleState.WorldSort", "KuiRoleState.AutoLayout.Anchor.304.0", 14, kGreen,
     nullptr},
    {KuiRoleState::LABEL_LIFE, "RoleState.Life", "KuiRoleState.AutoLayout.Anchor.310.0", 14, kGreen, nullptr},
    {KuiRoleState::LABEL_MANA, "RoleState.Mana", "KuiRoleState.AutoLayout.Anchor.316.0", 14, kGreen, nullptr},
    {KuiRoleState::LABEL_STAMINA, "RoleState.Stamina", "KuiRoleState.AutoLayout.Anchor.322.0", 14, kGreen, nullptr},
    {KuiRoleState::LABEL_SERIES, "RoleState.Series", "KuiRoleState.AutoLayout.Anchor.328.0", 14, kGreen, nullptr},
    {KuiRoleState::LABEL_WEALTH, "RoleState.Fortune", "KuiRoleState.AutoLayout.Anchor.334.0", 12, kGreen,
     "KuiRoleState.AutoLayout.Size.333.0"},
    {KuiRoleState::LABEL_REFINE, "RoleState.Popur", "KuiRoleState.AutoLayout.Anchor.340.0", 12, kGreen,
     "KuiRoleState.AutoLayout.Size.339.0"},
    {KuiRoleState::LABEL_REBIRTH, "RoleState.Translife", "KuiRoleState.AutoLayout.Anchor.346.0", 12, kGreen,
     "KuiRoleState.AutoLayout.Size.345.0"},
    {KuiRoleState::LABEL_PK_VALUE, "RoleState.PKValue", "KuiRoleState.AutoLayout.Anchor.352.0", 12, kYellow,
     "KuiRoleState.AutoLayout.Size.351.0"},
};

const KLabelRow kLaterLabels[] = {
    {KuiRoleState::LABEL_LEFT_DAMAGE, "RoleState.LeftAct", "KuiRoleState.AutoLayout.Anchor.401.0", 14, kGold, nullptr},
    {KuiRoleState::LABEL_RIGHT_DAMAGE, "RoleState.RightAct", "KuiRoleState.AutoLayout.Anchor.407.0", 14, kGold,
     nullptr},
    {KuiRoleState::LABEL_ATTACK_RATE, "RoleState.AttackRate", "KuiRoleState.AutoLayout.Anchor.413.0", 14, kGold,
     nullptr},
    {KuiRoleState::LABEL_DEFENCE, "RoleState.Defence", "KuiRoleState.AutoLayout.Anchor.419.0", 14, kGold, nullptr},
    {KuiRoleState::LABEL_RUN_SPEED, "RoleState.RunSpeed", "KuiRoleState.AutoLayout.Anchor.425.0", 14, kGold, nullptr},
    {KuiRoleState::LABEL_ATTACK_SPEED, "RoleState.AttackSpeed", "KuiRoleState.AutoLayout.Anchor.431.0", 14, kGold,
     nullptr},
    {KuiRoleState::LABEL_FREE_POINTS, "RoleState.RemainPoint", "KuiRoleState.AutoLayout.Anchor.437.0", 14, kRed,
     nullptr},
    {KuiRoleState::LABEL_PHYSICAL_RES, "RoleState.PhyDef", "KuiRoleState.AutoLayout.Anchor.443.0", 14, kGold, nullptr},
    {KuiRoleState::LABEL_COLD_RES, "RoleState.CoolDef", "KuiRoleState.AutoLayout.Anchor.449.0", 14, kGold, nullptr},
    {KuiRoleState::LABEL_LIGHTNING_RES, "RoleState.LightDef", "KuiRoleState.AutoLayout.Anchor.455.0", 14, kGold,
     nullptr},
    {KuiRoleState::LABEL_FIRE_RES, "RoleState.FireDef", "KuiRoleState.AutoLayout.Anchor.461.0", 14, kGold, nullptr},
    {KuiRoleState::LABEL_POISON_RES, "RoleState.PoisonDef", "KuiRoleState.AutoLayout.Anchor.467.0", 14, kGold, nullptr},
};

// One outfit toggle with the caption beside it. The tag picks the slot in m_pToggles and is also
// what a click sends to the core.
struct KToggleRow {
    const char *pSection;
    int nTag;
    const char *pText; // TCVN3
    const char *pTextSection;
    const char *pTextAnchor;
};

// Ties a button's layout section to the attribute tag it carries and to the record entry printed
// on it.
struct KAttribButtonRow {
    const char *pSection;
    int nTag;
    int nValue; // index in the role record
};
// The rows do not follow the record's order: vitality reads entry 7 and dexterity entry 6. Neither
// the row position nor the tag may stand in for nValue.
const KAttribButtonRow kAttribButtons[] = {
    {"RoleState.StrengthButton", KuiRoleState::ATTRIB_STRENGTH, 5},
    {"RoleState.VitalityButton", KuiRoleState::ATTRIB_VITALITY, 7},
    {"RoleState.DexterityButton", KuiRoleState::ATTRIB_DEXTERITY, 6},
    {"RoleState.EnergyButton", KuiRoleState::ATTRIB_ENERGY, 8},
};

// Indexes of the role record.
enum {
    // Positions in KUiRoleSheet::nValues, which the core fills, so they cannot be renumbered on
    // this side alone. Entries 5 to 8 have no name here and are read through kAttribButtons.
    RS_PORTRAIT = 0,
    RS_WEALTH = 1,
    RS_LEVEL = 2,
    RS_SERIES = 3,
    RS_FREE_POINTS = 4,
    // In both damage pairs the high value comes before the low one, the reverse of how they are
    // printed.
    RS_LEFT_DAMAGE_HIGH = 9,
    RS_LEFT_DAMAGE_LOW = 10,
    RS_RIGHT_DAMAGE_HIGH = 11,
    RS_RIGHT_DAMAGE_LOW = 12,
    RS_ATTACK_RATE_A = 13,
    RS_ATTACK_RATE_B = 14,
    RS_DEFENCE = 15,
    RS_RUN_SPEED = 16,
    RS_ATTACK_SPEED_A = 17,
    RS_ATTACK_SPEED_B = 18,
    // First of ten entries, two for each of five resistances. The fifth pair takes 27 and 28,
    // which is why the next name starts at 29.
    RS_RESISTANCES = 19,
    RS_PK_VALUE = 29,
    RS_REPUTE = 30,
    RS_FORTUNE_POINTS = 31,
    RS_REBIRTH = 32,
    RS_WORLD_RANK = 33,
    RS_REFINE = 34,
};

std::string Key(const char *pName, const char *pSuffix) {
    return std::string(pName) + pSuffix;
}

} // namespace

// The array index is the box row used by m_nEquipped and m_pTints, while nPlace is what an
// object's nY is matched against. The name does double duty: "Ring1" names the picture node,
// prefixes "Ring1_color", "Ring1_border" and "Ring1_stack", and completes the layout section
// "RoleState.Equip.Ring1". Renaming a box therefore means renaming its section too.
const KuiRoleState::KEquipBoxSlot KuiRoleState::s_EquipBoxSlots[EQUIP_BOXES] = {
    {0, "Cap"},     {1, "Weapon"},  {2, "Necklace"}, {3, "Bangle"}, {4, "Cloth"},  {5, "Sash"},
    {6, "Ring1"},   {7, "Ring2"},   {8, "Pendant"},  {9, "Shoes"},  {10, "Horse"}, {11, "Mask"},
    {12, "Mantle"}, {13, "Signet"}, {14, "Shipin"},  {15, "Hoods"}, {16, "Coat"},  {17, "Book"},
};

// Optional hook for showing an item's description. While it is null, touching a box only
// highlights the picture.
KuiRoleState::OpenItemDescFn KuiRoleState::s_pOpenItemDesc = nullptr;

// The content is added by the lambda and not by init(), which makes only the background and takes
// the touches. addDialogData() needs the root sprite that init() creates.
KuiRoleState *KuiRoleState::create(eng::Ref *pTarget, KuiCallbackN pCallback) {
    KuiRoleState *p = Open<KuiRoleState>(pTarget, pCallback, false, [&](KuiRoleState *q) { q->addDialogData(); });
    if (g_pCoreShell)
        g_pCoreShell->OperationRequest(CORE_OP_PLAY_SOUND, 0, 0);
    return p;
}

// Returns false when the base layer or the background picture fails, before any touches are taken.
bool KuiRoleState::init() {
    if (!eng::Layer::init())
        return false;
    m_WinSize = visibleSize;
    // Without a core shell this is false, so the female picture is the fallback.
    const bool bMale = g_pCoreShell && g_pCoreShell->GetGameData(CORE_DATA_IS_MALE, 0, 0) != 0;
    m_pRoot = eng::Sprite::create(bMale ? "ui/male-state.png" : "ui/female-state.png");
    if (!m_pRoot)
        return false;
    ApplyLayoutToNode(m_pRoot, F, "RoleState.Root");
    addChild(m_pRoot);
    // Read after the layout has been applied, since that step may change them. AddEquipBox() works
    // out its box positions from m_RootSize.
    m_RootPos = m_pRoot->position();
    m_RootSize = m_pRoot->contentSize();
    TakeTouches(TOUCH_PRIORITY);
    return true;
}

// Gives null for a tag outside the toggle range, and also for a toggle whose pictures did not
// load. Callers have to handle both.
eng::MenuItemSprite *KuiRoleState::toggle(int nTag) const {
    return nTag >= TOGGLE_MASK && nTag <= TOGGLE_COAT ? m_pToggles[nTag - TOGGLE_MASK] : nullptr;
}

// Puts the toggles into the menu but only collects their captions in pLabels. The captions have no
// parent yet, so the caller must add them to a node before the pool is emptied or drop the
// pointers.
bool KuiRoleState::AddToggles(eng::Menu *pMenu, std::vector<eng::Node *> *pLabels) {
    const KToggleRow rows[] = {
        {"RoleState.MaskFeature", TOGGLE_MASK, kMask.c_str(), "RoleState.MaskFeatureText",
         "KuiRoleState.AutoLayout.Anchor.192.0"},
        {"RoleState.HoodsFeature", TOGGLE_HOODS, kHoods.c_str(), "RoleState.HoodsFeatureText",
         "KuiRoleState.AutoLayout.Anchor.216.0"},
        {"RoleState.CoatFeature", TOGGLE_COAT, kCoat.c_str(), "RoleState.CoatFeatureText",
         "KuiRoleState.AutoLayout.Anchor.240.0"},
    };
    eng::Texture *pOff = SystemFrame(kToggleSprite, 0);
    eng::Texture *pOn = SystemFrame(kToggleSprite, 1);
    for (const KToggleRow &r : rows) {
        // A toggle needs both frames to show its two states. If one is missing the toggle is left
        // out, but its caption is still made.
        if (pOff && pOn) {
            eng::MenuItemSprite *pItem = eng::MenuItemSprite::create(
                WholeSprite(pOff), WholeSprite(pOn), nullptr, [this](eng::Ref *s) { outfitbuttonCallBackFunc(s); });
            if (pItem) {
                pItem->setScale(Num(r.pSection, "Scale"));
                ApplyLayoutInParent(pItem, m_pRoot, F, r.pSection);
                pMenu->addChild(pItem, TOGGLE_Z, r.nTag);
                // Kept so that UpdateToggles() can reach the item without searching the menu.
                // Subtracting TOGGLE_MASK makes the first toggle's slot 0.
                m_pToggles[r.nTag - TOGGLE_MASK] = pItem;
            }
        }
        if (eng::Label *pText = eng::Label::create(tcvn2utf8(r.pText, 1), kFont, 14)) {
            pText->setAnchorPoint(Anchor(r.pTextAnchor));
            ApplyLayoutInParent(pText, m_pRoot, F, r.pTextSection);
            pText->setColor(kGreen);
            pLabels->push_back(pText);
        }
    }
    return true;
}

void KuiRoleState::AddLabels() {
    // Makes one empty label from a table row and files it under its label number. If creation
    // fails, the slot is left as it was and the remaining rows are still made.
    auto make = [this](const KLabelRow &r) {
        eng::Size box;
        if (r.pBox) {
            // The layout stores the size as a point, with x as the width and y as the height. A
            // row without a box keeps the default size and is left-aligned.
            const eng::Vec2 s = KuiLayout::Point(F, r.pBox, "Size");
            box = eng::Size(s.x, s.y);
        }
        eng::Label *p = eng::Label::create("", kFont, static_cast<float>(r.nFontSize), box,
                                           r.pBox ? eng::TextHAlignment::Right : eng::TextHAlignment::Left);
        if (!p)
            return;
        p->setAnchorPoint(Anchor(r.pAnchor));
        ApplyLayoutInParent(p, m_pRoot, F, r.pSection);
        p->setColor(r.colour);
        m_pRoot->addChild(p);
        m_pLabels[r.nLabel] = p;
    };
    for (const KLabelRow &r : kFirstLabels)
        make(r);
    m_pAttribButtons = eng::WidgetLayer::create();
    if (m_pAttribButtons) {
        for (const KAttribButtonRow &r : kAttribButtons) {
            eng::Button *b = eng::Button::create("ui/attribute_btn_1.png", "ui/attribute_btn_2.png");
            // A button that fails is skipped on its own. UpdateAttributeInfo() looks buttons up by
            // tag and passes over a missing one.
            if (!b)
                continue;
            b->setTitleFontSize(14);
            b->setTitleColor(kGold);
            // The tag is the button's only link to its attribute: UpdateAttributeInfo() finds the
            // button by it, and oktouchPropEvent() reads it back to learn which attribute was
            // pressed.
            b->setTag(r.nTag);
            ApplyLayoutInParent(b, m_pRoot, F, r.pSection);
            b->addTouchEventListener([this](eng::Ref *s, eng::TouchEventType t) { oktouchPropEvent(s, t); });
            m_pAttribButtons->addWidget(b);
        }
        m_pRoot->addChild(m_pAttribButtons);
    }
    for (const KLabelRow &r : kLaterLabels)
        make(r);
}

// Nothing joins the root until the close pictures are known to exist. After that come the menu,
// the captions and the labels, and last the first fill of name, title and equipment, which needs
// those nodes in place.
void KuiRoleState::addDialogData() {
    if (!g_pCoreShell || !m_pRoot)
        return;
    eng::Menu *pMenu = eng::Menu::create();
    if (!pMenu)
        return;
    // The toggles' labels join the root with the rest, once the sheet can be closed.
    std::vector<eng::Node *> toggleLabels;
    AddToggles(pMenu, &toggleLabels);
    eng::Sprite *pAttribNormal = eng::Sprite::create("ui/roleattrib_1.png");
    // This button is optional: without its picture the sheet is built all the same, but offers no
    // way to the attribute panel.
    if (pAttribNormal) {
        eng::MenuItemSprite *pItem =
            eng::MenuItemSprite::create(pAttribNormal, eng::Sprite::create("ui/roleattrib_1.png"), nullptr,
                                        [this](eng::Ref *s) { roleAttribbuttonCallBackFunc(s); });
        if (pItem) {
            ApplyLayoutInParent(pItem, m_pRoot, F, "RoleState.RoleAttribButton");
            pItem->setScale(Num("RoleState.RoleAttribButton", "Scale"));
            pMenu->addChild(pItem);
        }
    }
    eng::Texture *pClose0 = SystemFrame(kCloseSprite, 0);
    eng::Texture *pClose1 = SystemFrame(kCloseSprite, 1);
    // Without its close picture the sheet stays a background; the main scene's button closes it.
    if (!pClose0 || !pClose1) {
        // The menu and its toggles go with the pool: nothing may point at them.
        for (eng::MenuItemSprite *&p : m_pToggles)
            p = nullptr;
        return;
    }
    eng::MenuItemSprite *pClose = eng::MenuItemSprite::create(WholeSprite(pClose0), WholeSprite(pClose1), nullptr,
                                                              [this](eng::Ref *s) { buttonCallBackFunc(s); });
    if (pClose) {
        ApplyLayoutInParent(pClose, m_pRoot, F, "RoleState.Close");
        pClose->setScale(Num("RoleState.Close", "Scale"));
        pMenu->addChild(pClose);
    }
    // The menu joins the root only here, with its items already inside. An earlier return
    // therefore leaves no half-filled menu on the sheet.
    ApplyLayoutInParent(pMenu, m_pRoot, F, "RoleState.Menu");
    m_pRoot->addChild(pMenu);
    for (eng::Node *pLabel : toggleLabels)
        m_pRoot->addChild(pLabel);
    m_pMenu = pMenu;
    AddLabels();
    // Name and title are fetched here and not in update(), so a later change shows only if
    // UpdateBaseData() is called again.
    UpdateBaseData();
    UpdateAllEquips();
}

// Ignores a label that does not exist, which lets the update methods write their values without
// checking which labels were made.
void KuiRoleState::SetLabel(int n, const std::string &text) {
    if (eng::Label *p = label(n))
        p->setString(text);
}

// The core writes into the record through the address passed as an integer. The record is zeroed
// first, so a field that is not filled in shows as empty text.
void KuiRoleState::UpdateBaseData() {
    if (!g_pCoreShell)
        return;
    KUiNpcSummary info = {};
    g_pCoreShell->GetGameData(CORE_DATA_NPC_INFO, reinterpret_cast<uintptr_t>(&info), 0);
    // strnlen() stops at the end of the array, so a name that fills it completely, with no
    // terminating zero, is still read within bounds.
    SetLabel(LABEL_NAME, tcvn2utf8(std::string(info.Name, strnlen(info.Name, sizeof info.Name)), 1));
    SetLabel(LABEL_TITLE, tcvn2utf8(std::string(info.RankTitle, strnlen(info.RankTitle, sizeof info.RankTitle)), 1));
}

// Uses g_pCoreShell without a check and relies on update() having made one.
void KuiRoleState::UpdateRuntimeInfo() {
    KUiVitals v = {};
    g_pCoreShell->GetGameData(CORE_DATA_RUNTIME_INFO, reinterpret_cast<uintptr_t>(&v), 0);
    // Polled every frame: the same record leaves the labels as they are.
    if (m_bVitalsShown && v.nLife == m_LastVitals.nLife && v.nMaxLife == m_LastVitals.nMaxLife &&
        v.nMana == m_LastVitals.nMana && v.nMaxMana == m_LastVitals.nMaxMana && v.nStamina == m_LastVitals.nStamina &&
        v.nMaxStamina == m_LastVitals.nMaxStamina)
        return;
    // Lets the first record through even if it equals the starting contents of m_LastVitals.
    // Without the flag, the labels could stay empty until a value changed.
    m_bVitalsShown = true;
    // The braces are filled by position, with each maximum before its current value. The printed
    // text has them the other way round, so 350 life of 500 reads "350/500".
    m_LastVitals = {v.nMaxLife, v.nLife, v.nMaxMana, v.nMana, v.nMaxStamina, v.nStamina};
    char s[64];
    t_snprintf(s, sizeof s, "%d/%d", v.nLife, v.nMaxLife);
    SetLabel(LABEL_LIFE, s);
    t_snprintf(s, sizeof s, "%d/%d", v.nMana, v.nMaxMana);
    SetLabel(LABEL_MANA, s);
    t_snprintf(s, sizeof s, "%d/%d", v.nStamina, v.nMaxStamina);
    SetLabel(LABEL_STAMINA, s);
}

// Compares the whole record with the last one shown, so a single changed value rewrites all the
// texts below, while an unchanged record costs one memcmp(). Like UpdateRuntimeInfo(), it relies
// on the caller's check of g_pCoreShell.
void KuiRoleState::UpdateAttributeInfo() {
    KUiRoleSheet r = {};
    g_pCoreShell->GetGameData(CORE_DATA_ROLE_ATTRIBUTES, reinterpret_cast<uintptr_t>(&r), 0);
    if (m_bSheetShown && std::memcmp(r.nValues, m_LastSheet.nValues, sizeof r.nValues) == 0)
        return;
    m_bSheetShown = true;
    std::memcpy(m_LastSheet.nValues, r.nValues, sizeof r.nValues);
    const int *v = r.nValues;
    char s[TEXT_SIZE];

    // The portrait: its picture is set only when the number changes.
    if (v[RS_PORTRAIT] != m_nFaceShown) {
        char path[FACE_PATH_SIZE] = {};
        eng::Texture *t = g_UiBase.GetCurFacePath(v[RS_PORTRAIT], path, sizeof path) ? GamePathFrame(path, 0) : nullptr;
        if (t) {
            // The first picture creates the button and a menu of its own. Later pictures only
            // replace the image, so the click handler and the position stay as they are.
            if (!m_pFaceButton) {
                m_pFaceButton = eng::MenuItemSprite::create(WholeSprite(t), nullptr, nullptr,
                                                            [this](eng::Ref *s) { roleFaceCallBackFunc(s); });
                m_pFaceMenu = m_pFaceButton ? eng::Menu::create() : nullptr;
                if (m_pFaceMenu) {
                    m_pFaceButton->setAnchorPoint(Anchor("KuiRoleState.AutoLayout.Anchor.829.0"));
                    m_pFaceButton->setScale(Num("RoleState.FaceButton", "Scale"));
                    m_pFaceMenu->addChild(m_pFaceButton);
                    ApplyLayoutInParent(m_pFaceMenu, m_pRoot, F, "RoleState.FaceMenu");
                    m_pRoot->addChild(m_pFaceMenu, 2);
                } else {
                    // Without a menu the button has no parent to keep it alive, so the pointer
                    // must be dropped before the pool releases the item.
                    m_pFaceButton = nullptr;
                }
            } else {
                m_pFaceButton->setNormalImage(WholeSprite(t));
            }
            // The number is recorded only when there is a button to show it, so a portrait that
            // could not be shown does not count as the current one.
            if (m_pFaceButton)
                m_nFaceShown = v[RS_PORTRAIT];
        }
    }

    // The second number is used when it is positive, otherwise the first is printed twice: 120 and
    // 150 give "120/150", while 120 and 0 give "120/120".
    if (v[RS_ATTACK_RATE_B] > 0) {
        t_snprintf(s, sizeof s, "%d/%d", v[RS_ATTACK_RATE_A], v[RS_ATTACK_RATE_B]);
        SetLabel(LABEL_ATTACK_RATE, s);
    } else if (v[RS_ATTACK_RATE_A] > 0) {
        t_snprintf(s, sizeof s, "%d/%d", v[RS_ATTACK_RATE_A], v[RS_ATTACK_RATE_A]);
        SetLabel(LABEL_ATTACK_RATE, s);
    }
    if (m_pAttribButtons)
        for (const KAttribButtonRow &b : kAttribButtons)
            if (auto *pButton = dynamic_cast<eng::Button *>(m_pAttribButtons->widgetByTag(b.nTag))) {
                t_snprintf(s, sizeof s, "%d", v[b.nValue]);
                pButton->setTitleText(s);
            }
    const int kResLabels[] = {LABEL_PHYSICAL_RES, LABEL_COLD_RES, LABEL_LIGHTNING_RES, LABEL_FIRE_RES,
                              LABEL_POISON_RES};
    // Each resistance is a value followed by its excess. For i = 2, lightning, these are entries
    // 23 and 24: 75 and 10 print as "75%+10%", and 75 and 0 as plain "75%". The order of
    // kResLabels has to match the order of the pairs in the record.
    for (int i = 0; i < 5; ++i) {
        const int nValue = v[RS_RESISTANCES + 2 * i], nExcess = v[RS_RESISTANCES + 2 * i + 1];
        if (nExcess == 0)
            t_snprintf(s, sizeof s, "%d%%", nValue);
        else
            t_snprintf(s, sizeof s, "%d%%+%d%%", nValue, nExcess);
        SetLabel(kResLabels[i], s);
    }
    // Kept beyond the label because oktouchPropEvent() passes it to the number input.
    m_nFreePoints = v[RS_FREE_POINTS];
    struct {
        int nLabel, nValue;
    } plain[] = {{LABEL_FORTUNE_POINTS, RS_FORTUNE_POINTS},
                 {LABEL_REPUTE, RS_REPUTE},
                 {LABEL_LEVEL, RS_LEVEL},
                 {LABEL_DEFENCE, RS_DEFENCE},
                 {LABEL_RUN_SPEED, RS_RUN_SPEED},
                 {LABEL_FREE_POINTS, RS_FREE_POINTS}};
    // nValue is an index into the record here, not the value itself. Another plain number needs
    // only one more row in the table.
    for (const auto &p : plain) {
        t_snprintf(s, sizeof s, "%d", v[p.nValue]);
        SetLabel(p.nLabel, s);
    }
    // Rank 0 is shown as a question mark rather than as a number.
    if (v[RS_WORLD_RANK] == 0)
        t_snprintf(s, sizeof s, "?");
    else
        t_snprintf(s, sizeof s, "%d", v[RS_WORLD_RANK]);
    SetLabel(LABEL_WORLD_RANK, s);
    // The low value is printed first although it is stored second: 80 in entry 9 and 60 in entry
    // 10 give "60-80".
    t_snprintf(s, sizeof s, "%d-%d", v[RS_LEFT_DAMAGE_LOW], v[RS_LEFT_DAMAGE_HIGH]);
    SetLabel(LABEL_LEFT_DAMAGE, s);
    t_snprintf(s, sizeof s, "%d-%d", v[RS_RIGHT_DAMAGE_LOW], v[RS_RIGHT_DAMAGE_HIGH]);
    SetLabel(LABEL_RIGHT_DAMAGE, s);
    t_snprintf(s, sizeof s, "%d/%d", v[RS_ATTACK_SPEED_A], v[RS_ATTACK_SPEED_B]);
    SetLabel(LABEL_ATTACK_SPEED, s);
    // An unknown series leaves the label as it was, because passing the null name on to the
    // conversion would not do.
    if (const char *pSeries = SeriesName(v[RS_SERIES]))
        SetLabel(LABEL_SERIES, tcvn2utf8(pSeries, 1));
    struct {
        int nLabel;
        const char *pFormat;
        int nValue;
    } texts[] = {{LABEL_WEALTH, kWealth.c_str(), RS_WEALTH},
                 {LABEL_REFINE, kRefine.c_str(), RS_REFINE},
                 {LABEL_REBIRTH, kRebirth.c_str(), RS_REBIRTH},
                 {LABEL_PK_VALUE, kPkValue.c_str(), RS_PK_VALUE}};
    for (const auto &t : texts) {
        // The number goes in before the conversion because the format is still in the code page.
        // Converting afterwards turns the finished text into UTF-8 in one step.
        t_snprintf(s, sizeof s, t.pFormat, v[t.nValue]);
        SetLabel(t.nLabel, tcvn2utf8(s, 1));
    }
}

// Sets the look of the toggles from the player's saved value on each update. A click only sends a
// request, so this is where its outcome becomes visible.
void KuiRoleState::UpdateToggles() {
    if (!Player)
        return;
    const int nValue = Player[CLIENT_PLAYER_INDEX].m_cTask.GetSaveVal(OUTFIT_TASK);
    for (int n = TOGGLE_MASK; n <= TOGGLE_COAT; ++n) {
        eng::MenuItemSprite *p = toggle(n);
        if (!p)
            continue;
        // A stored 0 shows the toggle as selected, and other values show it as unselected. The
        // toggle tag is also the position asked for in the packed value, so renumbering the tags
        // would read different settings.
        if (ZEF_StringGetValue(1, nValue, n) == 0)
            p->selected();
        else
            p->unselected();
    }
}

// Asks the core about each worn item on each update, so a mark that changes while the item stays
// on is picked up at the next frame. Boxes that are empty or have no tint node are skipped.
void KuiRoleState::UpdateTints() {
    for (int i = 0; i < EQUIP_BOXES; ++i) {
        eng::Node *pTint = m_pTints[i];
        if (!m_nEquipped[i] || !pTint)
            continue;
        KUiObjAtContRegion obj = {};
        obj.nKind = UI_OBJ_ITEM;
        obj.nIndex = m_nEquipped[i];
        obj.nContainer = CONTAINER_EQUIPMENT;
        // Only the two marks tested below change the colour. After another answer the tint keeps
        // the colour it had.
        const unsigned uMark = g_pCoreShell->GetGameData(CORE_DATA_ITEM_MARK, reinterpret_cast<uintptr_t>(&obj), 0);
        if (uMark == ITEM_MARK_USABLE)
            pTint->setColor(kUsableTint);
        else if (uMark == ITEM_MARK_UNUSABLE)
            pTint->setColor(kUnusableTint);
    }
}

void KuiRoleState::update(float) {
    // This check covers the calls below, since UpdateRuntimeInfo(), UpdateAttributeInfo() and
    // UpdateTints() use g_pCoreShell directly.
    if (!m_bOpen || !g_pCoreShell)
        return;
    UpdateRuntimeInfo();
    UpdateAttributeInfo();
    UpdateToggles();
    if (m_pRoot)
        UpdateTints();
}

// Translates the object's place, held in nY, into a box row and passes the change on. A place with
// no entry in s_EquipBoxSlots is ignored, and so is the call when the item table does not exist.
void KuiRoleState::UpdateEquip(const KUiObjAtRegion *pObj, int bPlaced) {
    if (!pObj || !Item)
        return;
    for (int i = 0; i < EQUIP_BOXES; ++i)
        if (s_EquipBoxSlots[i].nPlace == pObj->nY) {
            AddEquipBox(i, pObj->nIndex, bPlaced != 0);
            return;
        }
}

// Fills the boxes from one snapshot of the worn equipment. It goes through UpdateEquip(), so a
// single change and a full refresh take the same path.
void KuiRoleState::UpdateAllEquips() {
    if (!g_pGameWorld || !g_pCoreShell)
        return;
    KUiObjAtRegion objs[EQUIP_BOXES] = {};
    const int n = static_cast<int>(
        g_pCoreShell->GetGameData(CORE_DATA_EQUIPMENT, reinterpret_cast<uintptr_t>(objs), EQUIP_BOXES));
    // The count comes from the core, so the loop is also held to the size of the array. An entry
    // whose nKind is 0 empties its box.
    for (int i = 0; i < n && i < EQUIP_BOXES; ++i)
        UpdateEquip(&objs[i], objs[i].nKind != 0);
}

// Fills or empties one box. The box consists of up to four children of the root: picture, tint,
// border and stack count. They are found by name, which lets a repeated call reuse what is already
// there.
void KuiRoleState::AddEquipBox(int nRow, int nItem, bool bEquipped) {
    if (nRow < 0 || nRow >= EQUIP_BOXES || !m_pRoot)
        return;
    const char *pName = s_EquipBoxSlots[nRow].pName;
    const std::string kPicture = pName, kTint = Key(pName, "_color"), kBorder = Key(pName, "_border"),
                      kStack = Key(pName, "_stack");
    if (!bEquipped) {
        // The item number and the tint pointer are cleared along with the nodes. A tint pointer
        // left behind would have UpdateTints() colour a node that has been removed.
        m_nEquipped[nRow] = 0;
        m_pTints[nRow] = nullptr;
        for (const std::string &k : {kPicture, kTint, kBorder, kStack})
            if (eng::Node *p = m_pRoot->childByName(k))
                p->removeFromParent(true);
        return;
    }
    // Checked before nItem is used as an index into the item table.
    if (nItem < 1 || nItem > MAX_ITEM_INDEX || !Item)
        return;
    m_nEquipped[nRow] = nItem;
    const KItem &item = Item[nItem];
    // A copy: the item's own path stays as the server made it.
    const std::string image(item.m_szImageName, strnlen(item.m_szImageName, sizeof item.m_szImageName));
    // The picture is looked for in up to three steps: the item's own sprite, then a shared image
    // if the path lies under \spr\item\, then the "unknown" sprite. The path test uses a
    // lower-cased copy, so the case the item's path is written in does not matter.
    eng::Texture *pTexture = GamePathFrame(image.c_str(), 0);
    if (!pTexture && g_LowerAscii(image).find("\\spr\\item\\") != std::string::npos)
        pTexture = eng::TextureCache::instance().addImage("spr/uigiaodien/hanhtrang.png");
    if (!pTexture)
        pTexture = GamePathFrame("\\spr\\item\\unknown.spr", 0);
    if (!pTexture)
        return;

    const std::string box = std::string("RoleState.Equip.") + pName;
    const eng::Vec2 size = KuiLayout::Point(F, box.c_str(), "Size");
    const eng::Vec2 offset = KuiLayout::Point(F, box.c_str(), "Offset");
    const eng::Vec2 byCell = KuiLayout::Point(F, box.c_str(), "ScaleByCell");
    // Holds the values shared by all boxes, while the section named after the box holds its own
    // size and offset.
    const char *G = "RoleState.EquipGlobal";
    const double fCell = KuiLayout::Float(F, G, "CellSize");
    const double fCellW = KuiLayout::Float(F, G, "CellCurWidth");
    const double fCellH = KuiLayout::Float(F, G, "CellCurHeight");
    const eng::Vec2 step = KuiLayout::Point(F, G, "ItemSizeOffsetStep");
    const double fBase = KuiLayout::Float(F, G, "ItemSizeOffsetBase");
    const double fBgY = KuiLayout::Float(F, G, "BackgroundYOffset");
    const eng::Vec2 stackOffset = KuiLayout::Point(F, G, "StackOffset");
    const double fN0 = KuiLayout::Float(F, "KuiRoleState.AutoLayout.PointExpr.615.0", "N0");
    // The box's lower left corner. The layout measures offsets from the top but node positions
    // count from the bottom, hence the subtraction. With a root of 400 by 600, N0 of 2, offset
    // (10, 50), a box 40 high and no background offset, the corner is (210, 510).
    const eng::Vec2 corner(static_cast<float>(KuiLayout::Div(m_RootSize.width, fN0) + offset.x),
                           static_cast<float>(m_RootSize.height - offset.y - size.y - fBgY));

    float dx = 0, dy = 0;
    auto *pPicture = dynamic_cast<eng::Sprite *>(m_pRoot->childByName(kPicture));
    if (!pPicture) {
        pPicture = eng::Sprite::createWithTexture(pTexture);
        if (!pPicture)
            return;
        if (byCell.x != 0) {
            // Scales by the number of cells the item takes up. With fCell and fCellW both 30, an
            // item two cells wide gets 30 / (30 * 2) = 0.5, so it fits the width of one cell.
            pPicture->setScaleX(static_cast<float>(KuiLayout::Div(fCell, fCellW * item.m_btWidth)));
            dx = static_cast<float>((item.m_btWidth - fBase) * step.x);
        }
        if (byCell.y != 0) {
            pPicture->setScaleY(static_cast<float>(KuiLayout::Div(fCell, fCellH * item.m_btHeight)));
            dy = static_cast<float>((item.m_btHeight - fBase) * step.y);
        }
        ApplyLayoutInParent(pPicture, m_pRoot, F, "RoleState.EquipGlobal.InitialItem");
        pPicture->setAnchorPoint(Anchor("KuiRoleState.AutoLayout.Anchor.611.0"));
        // The name is what later calls and ccTouchBegan() find the picture by. Z order 2 puts it
        // above the tint, which is added at 1.
        m_pRoot->addChild(pPicture, 2, kPicture);

        eng::Node *pTint = m_pRoot->childByName(kTint);
        // Tint, border and stack count are each looked up before being made, so a box never holds
        // two nodes with the same name.
        if (!pTint) {
            pTint = eng::ColorLayer::create(eng::Color4B(kUsableTint.r, kUsableTint.g, kUsableTint.b, kTintOpacity),
                                            size.x, size.y);
            if (pTint) {
                pTint->setAnchorPoint(Anchor("KuiRoleState.AutoLayout.Anchor.621.0"));
                pTint->setPosition(corner);
                m_pRoot->addChild(pTint, 1, kTint);
            }
        }
        if (!m_pRoot->childByName(kBorder)) {
            if (BorderLight *pBorder =
                    BorderLight::create(item.m_btClass, item.m_wEnhanceTimes, eng::Size(size.x, size.y))) {
                pBorder->setPosition(corner);
                m_pRoot->addChild(pBorder, 2, kBorder);
            }
        }
        auto *pStack = dynamic_cast<eng::Label *>(m_pRoot->childByName(kStack));
        if (!pStack) {
            pStack = eng::Label::create("", kFont, 14);
            if (pStack) {
                pStack->setAnchorPoint(Anchor("KuiRoleState.AutoLayout.Anchor.642.0"));
                m_pRoot->addChild(pStack, 2, kStack);
            }
        }
        if (pStack) {
            KuiShowItemCount(pStack, item);
            // The count is placed relative to the tint so that it follows the box. If the tint
            // could not be made, the computed corner serves instead.
            const eng::Vec2 at = pTint ? pTint->position() : corner;
            pStack->setPosition(at.x + stackOffset.x, at.y + stackOffset.y);
        }
    }
    // Cached so that UpdateTints() need not search the children by name on every frame.
    if (!m_pTints[nRow])
        m_pTints[nRow] = m_pRoot->childByName(kTint);
    pPicture->setTexture(pTexture);
    const eng::Size t = pTexture->contentSize();
    // The rectangle is set to the whole of the new texture, because a reused sprite may have shown
    // a picture of another size before.
    pPicture->setTextureRect(eng::Rect(0, 0, t.width, t.height));
    const char *E = "KuiRoleState.AutoLayout.PointExpr.674.0";
    const double n0 = KuiLayout::Float(F, E, "N0"), n1 = KuiLayout::Float(F, E, "N1"),
                 n2 = KuiLayout::Float(F, E, "N2"), n3 = KuiLayout::Float(F, E, "N3");
    // Centres the picture in the box when the divisors are 2. With root width 400, offset 10, box
    // width 60 and picture width 40, this is 200 + 10 + 30 - 20 = 220: the box spans 210 to 270
    // and the picture 220 to 260. Vertically, root height 600, offset 50, box height 40 and
    // picture height 30 give 600 - 50 - 35 = 515, with fBgY and dy at 0.
    const double x =
        KuiLayout::Div(m_RootSize.width, n0) + offset.x + KuiLayout::Div(size.x, n1) - KuiLayout::Div(t.width, n2) + dx;
    const double y = m_RootSize.height - offset.y - KuiLayout::Div(size.y + t.height, n3) - fBgY + dy;
    pPicture->setPosition(static_cast<float>(x), static_cast<float>(y));
}

// Taking the minimum and maximum of two opposite corners keeps width and height from going
// negative when the transform mirrors the node.
eng::Rect KuiRoleState::WorldRect(const eng::Node *pNode) const {
    // The box as drawn: its content through the node's whole transform.
    const eng::Size s = pNode->contentSize();
    const eng::Vec2 a = pNode->convertToWorldSpace(eng::Vec2(0, 0));
    const eng::Vec2 b = pNode->convertToWorldSpace(eng::Vec2(s.width, s.height));
    const float x0 = std::min(a.x, b.x), y0 = std::min(a.y, b.y);
    return eng::Rect(x0, y0, std::max(a.x, b.x) - x0, std::max(a.y, b.y) - y0);
}

// Goes through all the boxes without stopping at a hit, because the others have to be set back to
// white. The result says whether the touch fell on the sheet, so a touch outside it is not
// claimed.
bool KuiRoleState::ccTouchBegan(eng::Touch *pTouch, eng::TouchEvent *) {
    if (!pTouch || !m_pRoot)
        return false;
    const eng::Vec2 at = pTouch->location();
    for (int i = 0; i < EQUIP_BOXES; ++i) {
        const char *pName = s_EquipBoxSlots[i].pName;
        eng::Node *pPicture = m_pRoot->childByName(pName);
        eng::Node *pTint = m_pRoot->childByName(Key(pName, "_color"));
        // An empty box has neither node and is passed over, so no description opens for it.
        if (!pPicture || !pTint)
            continue;
        const eng::Rect r = WorldRect(pTint);
        if (r.contains(at)) {
            pPicture->setColor(kYellow);
            // Hands over the item number, the box row and the box's rectangle in world
            // coordinates.
            if (s_pOpenItemDesc)
                s_pOpenItemDesc(m_nEquipped[i], i, r);
        } else {
            pPicture->setColor(kWhite);
        }
    }
    return WorldRect(m_pRoot).contains(at);
}

// Sends only the toggle's tag to the core and changes nothing here. UpdateToggles() shows the new
// state once the player's saved value has changed.
void KuiRoleState::outfitbuttonCallBackFunc(eng::Ref *pSender) {
    auto *p = dynamic_cast<eng::Node *>(pSender);
    if (p && g_pCoreShell)
        g_pCoreShell->OperationRequest(CORE_OP_40, 0, p->tag());
}

// Opens the attribute panel unless a sub-panel is already open. The flag is set only after the
// panel has been created and added, so a failed attempt does not block the next one.
void KuiRoleState::roleAttribbuttonCallBackFunc(eng::Ref *) {
    if (m_bSubPanelOpen)
        return;
    KuiRoleAttrib *p = KuiRoleAttrib::create(this, KuiCallback(&KuiRoleState::closeRoleOTPadCallBack));
    if (!p)
        return;
    addChild(p, 0, TAG_ATTRIB_PANEL);
    m_bSubPanelOpen = true;
}

// Shares m_bSubPanelOpen with the attribute panel, so the two cannot be open together.
void KuiRoleState::roleFaceCallBackFunc(eng::Ref *pSender) {
    if (m_bSubPanelOpen)
        return;
    auto *pButton = dynamic_cast<eng::Node *>(pSender);
    const bool bMale = g_pCoreShell && g_pCoreShell->GetGameData(CORE_DATA_IS_MALE, 0, 0) != 0;
    KuiPortrait *p = KuiPortrait::create(bMale, this, KuiCallback(&KuiRoleState::closeRoleOTPadCallBack));
    if (!p)
        return;
    const eng::Vec2 off = KuiLayout::Point(F, "RoleState.PortraitPopup", "Position");
    // The popup is placed at the button's position plus its size plus the layout offset, so x =
    // 20, width 60 and offset 5 give 85. A sender that is not a node leaves the popup at its
    // default position.
    if (pButton) {
        const eng::Size s = pButton->contentSize();
        p->setPosition(pButton->position().x + s.width + off.x, pButton->position().y + s.height + off.y);
    }
    addChild(p, 0, TAG_PORTRAIT_PANEL);
    m_bSubPanelOpen = true;
}

// Serves both sub-panels. Until it runs, neither of their buttons opens anything, so a panel has
// to call it when it closes.
void KuiRoleState::closeRoleOTPadCallBack(eng::Node *) {
    m_bSubPanelOpen = false;
}

void KuiRoleState::buttonCallBackFunc(eng::Ref *) {
    closePopLayer(nullptr);
}

// Acts when the touch ends on the button, not when it begins or moves. An open number input blocks
// further ones, so m_nPendingAttrib cannot change while an amount is being typed.
void KuiRoleState::oktouchPropEvent(eng::Ref *pSender, eng::TouchEventType type) {
    if (type != eng::TouchEventType::Ended || !g_pCoreShell || !g_pGameWorld || m_bNumberInputOpen)
        return;
    auto *pButton = dynamic_cast<eng::Node *>(pSender);
    // The tag is used below as an index into kTitles, so a value outside the attribute range must
    // be stopped here.
    if (!pButton || pButton->tag() < ATTRIB_STRENGTH || pButton->tag() > ATTRIB_ENERGY)
        return;
    // Indexed by attribute tag, with dexterity before vitality. The button table lists those two
    // the other way round, so its row order must not be copied here.
    static const char *const kTitles[] = {kAddStrength.c_str(), kAddDexterity.c_str(), kAddVitality.c_str(),
                                          kAddEnergy.c_str()};
    // Remembered until getStringPadCallBack(), which receives only the edit box and could not
    // otherwise tell which attribute the number is for.
    m_nPendingAttrib = pButton->tag();
    KuiGetString *p =
        KuiGetString::create(kTitles[m_nPendingAttrib], kPointsHint.c_str(), "", 1, NUMBER_INPUT_MAX_LEN, m_nFreePoints,
                             false, this, static_cast<DialogCallback>(&KuiRoleState::getStringPadCallBack));
    if (!p)
        return;
    addChild(p, 0, TAG_NUMBER_INPUT);
    m_bNumberInputOpen = true;
}

// Runs when the number input reports back. A request goes out only for an edit box with a non-zero
// tag, but the state is reset in either case, otherwise the attribute buttons would stay blocked.
void KuiRoleState::getStringPadCallBack(eng::Node *pSender) {
    auto *pEdit = dynamic_cast<eng::EditBox *>(pSender);
    if (pEdit && pEdit->tag() != 0 && g_pCoreShell)
        g_pCoreShell->OperationRequest(CORE_OP_ADD_BASE_ATTRIBUTE, static_cast<uintptr_t>(m_nPendingAttrib),
                                       pEdit->intValue());
    m_bNumberInputOpen = false;
    // Goes back to -1 so that no attribute counts as chosen between two inputs.
    m_nPendingAttrib = -1;
}

void KuiRoleState::closePopLayer(eng::Node *pSender) {
    CloseModal(pSender);
}
