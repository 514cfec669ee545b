#pragma once

#include <string>
#include <vector>

#include "platform/engine/fwd.h"
#include "ui/base/kui_callback.h"
#include "ui/base/modal_panel.h"

struct KUiObjAtRegion;

// The own character's sheet: name, title, level, series, life, mana and stamina, the base
// attributes with the buttons that spend free points, damage, rates, speeds, resistances and the
// other values of the role record, the portrait, three appearance toggles and the eighteen
// equipment boxes. Values are polled from the facade every frame; boxes change only through
// UpdateEquip. Main thread only.
class KuiRoleState : public KuiModalPanel {
public:
    enum {
        TOUCH_PRIORITY = -128,
        EQUIP_BOXES = 18,
        TAG_NUMBER_INPUT = 1002,
        TAG_ATTRIB_PANEL = 1003,
        TAG_PORTRAIT_PANEL = 1004,
        TOGGLE_MASK = 1,
        TOGGLE_HOODS = 2,
        TOGGLE_COAT = 3,
        TOGGLE_Z = 101,
        OUTFIT_TASK = 226,
        ATTRIB_STRENGTH = 0,
        ATTRIB_DEXTERITY = 1,
        ATTRIB_VITALITY = 2,
        ATTRIB_ENERGY = 3,
        NUMBER_INPUT_MAX_LEN = 8,
        ITEM_MARK_USABLE = 0,
        ITEM_MARK_UNUSABLE = 1,
        CONTAINER_EQUIPMENT = 8,
        DESC_SOURCE_WORN = 3,
    };
    static constexpr const char *kLayoutFile = "ui_panels.ini";
    static constexpr const char *kFont = "fonts/SanFranciscoText-BoldG2.otf";
    // Sprite paths as the system names them (UTF-8 here; looked up by their GBK bytes).
    static constexpr const char *kToggleSprite = "\\Spr\\Ui3\\系统选项\\订阅打勾按钮.spr";
    static constexpr const char *kCloseSprite = "\\spr\\Ui3\\状态与装备\\装备和属性－关闭.spr";

    // The box of each equipment place (the y of an equipment record), by row.
    struct KEquipBoxSlot {
        int nPlace;
        const char *pName;
    };
    static const KEquipBoxSlot s_EquipBoxSlots[EQUIP_BOXES];

    // A worn item's description (kind 0, the record {4, item, 0, row, 0, 0, 0, 8, rect}, source 3):
    // the main scene registers how it opens one; null opens nothing.
    using OpenItemDescFn = void (*)(int nItem, int nRow, const eng::Rect &cell);
    static OpenItemDescFn s_pOpenItemDesc;

    // Null when init fails.
    static KuiRoleState *create(eng::Ref *pTarget, KuiCallbackN pCallback);

    bool init() override;
    void update(float dt) override;
    bool ccTouchBegan(eng::Touch *pTouch, eng::TouchEvent *pEvent) override;

    // An equipment change pushed by the main scene (placed != 0: worn).
    void UpdateEquip(const KUiObjAtRegion *pObj, int bPlaced);
    void UpdateAllEquips();
    void AddEquipBox(int nRow, int nItem, bool bEquipped);
    void UpdateBaseData();
    void UpdateRuntimeInfo();
    void UpdateAttributeInfo();

    void outfitbuttonCallBackFunc(eng::Ref *pSender);
    void roleAttribbuttonCallBackFunc(eng::Ref *pSender);
    void roleFaceCallBackFunc(eng::Ref *pSender);
    void buttonCallBackFunc(eng::Ref *pSender);
    void oktouchPropEvent(eng::Ref *pSender, eng::TouchEventType type);
    void getStringPadCallBack(eng::Node *pSender);
    void closeRoleOTPadCallBack(eng::Node *pSender);
    void closePopLayer(eng::Node *pSender);

    // Read by tests.
    eng::Sprite *root() const { return m_pRoot; }
    eng::Label *label(int n) const { return n >= 0 && n < LABEL_COUNT ? m_pLabels[n] : nullptr; }
    eng::MenuItemSprite *toggle(int nTag) const;
    eng::MenuItemSprite *faceButton() const { return m_pFaceButton; }
    eng::WidgetLayer *attributeButtons() const { return m_pAttribButtons; }
    int equippedItem(int nRow) const { return nRow >= 0 && nRow < EQUIP_BOXES ? m_nEquipped[nRow] : 0; }
    int shownPortrait() const { return m_nFaceShown; }
    int freePoints() const { return m_nFreePoints; }
    bool isNumberInputOpen() const { return m_bNumberInputOpen; }
    bool isSubPanelOpen() const { return m_bSubPanelOpen; }

    enum {
        LABEL_NAME,
        LABEL_TITLE,
        LABEL_FORTUNE_POINTS,
        LABEL_REPUTE,
        LABEL_LEVEL,
        LABEL_WORLD_RANK,
        LABEL_LIFE,
        LABEL_MANA,
        LABEL_STAMINA,
        LABEL_SERIES,
        LABEL_LEFT_DAMAGE,
        LABEL_RIGHT_DAMAGE,
        LABEL_ATTACK_RATE,
        LABEL_DEFENCE,
        LABEL_RUN_SPEED,
        LABEL_ATTACK_SPEED,
        LABEL_FREE_POINTS,
        LABEL_PHYSICAL_RES,
        LABEL_COLD_RES,
        LABEL_LIGHTNING_RES,
        LABEL_FIRE_RES,
        LABEL_POISON_RES,
        LABEL_REBIRTH,
        LABEL_REFINE,
        LABEL_WEALTH,
        LABEL_PK_VALUE,
        LABEL_COUNT
    };

    KuiRoleState() = default;

private:
    void addDialogData();
    bool AddToggles(eng::Menu *pMenu, std::vector<eng::Node *> *pLabels);
    void AddLabels();
    void SetLabel(int n, const std::string &text);
    void UpdateToggles();
    void UpdateTints();
    eng::Rect WorldRect(const eng::Node *pNode) const;

    eng::Vec2 m_RootPos;
    eng::Size m_RootSize;
    eng::Size m_WinSize;
    eng::Sprite *m_pRoot = nullptr;
    eng::Menu *m_pMenu = nullptr;
    eng::Menu *m_pFaceMenu = nullptr;
    eng::MenuItemSprite *m_pFaceButton = nullptr;
    eng::Label *m_pLabels[LABEL_COUNT] = {};
    eng::MenuItemSprite *m_pToggles[3] = {};
    eng::WidgetLayer *m_pAttribButtons = nullptr;
    bool m_bNumberInputOpen = false;
    bool m_bSubPanelOpen = false;
    int m_nEquipped[EQUIP_BOXES] = {};
    // Each equipped box's tint layer, a child of the root; polled every frame.
    eng::Node *m_pTints[EQUIP_BOXES] = {};
    int m_nPendingAttrib = 0;
    int m_nFreePoints = 0;
    // The portrait number whose picture the face button shows; -1 none yet.
    int m_nFaceShown = -1;
    // The records the labels show, so that an unchanged frame touches none of them.
    struct KShownVitals {
        int nMaxLife, nLife, nMaxMana, nMana, nMaxStamina, nStamina;
    } m_LastVitals = {};
    struct KShownSheet {
        int nValues[35];
    } m_LastSheet = {};
    bool m_bVitalsShown = false;
    bool m_bSheetShown = false;
};
