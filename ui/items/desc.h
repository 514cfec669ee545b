#pragma once

#include <cstddef>
#include <cstdint>
#include <initializer_list>
#include <string>
#include <utility>

#include "platform/engine/fwd.h"
#include "platform/engine/widget.h"
#include "ui/base/dialog_callback.h"
#include "ui/base/modal_panel.h"
#include "ui/items/item_records.h"

class KItem;
class KTabFile;
// The container field of a cell record as the price line reads it.
enum DESC_CELL_PLACE {
    DESC_CELL_PLACE_BAG = 5,
    DESC_CELL_PLACE_SHOP = 10,
};

// The currency of a shop's prices; the text-item currency names itself.
enum CURRENCY_KIND {
    CURRENCY_TEXT_ITEM = -1,
    CURRENCY_MONEY = 0,
    CURRENCY_COIN = 1,
    CURRENCY_BOUND_COIN = 2,
    CURRENCY_FORTUNE = 3,
    CURRENCY_REPUTE = 4,
    CURRENCY_ACCUMULATION = 5,
    CURRENCY_HONOUR = 6,
    CURRENCY_PRESTIGE = 7,
};

// The action buttons' tags.
enum DESC_ACTION {
    DESC_ACTION_USE = 0,
    DESC_ACTION_SPLIT = 1,
    DESC_ACTION_QUICK_KEY = 3,
    DESC_ACTION_UNEQUIP = 7,
    DESC_ACTION_TAKE_OUT = 8,
    DESC_ACTION_BUY = 9,
    DESC_ACTION_SELL = 10,
    DESC_ACTION_REPAIR = 11,
    DESC_ACTION_TRADE_TAKE_BACK = 12,
    DESC_ACTION_SKILL_POINTS = 13,
    DESC_ACTION_GIVE = 18,
    DESC_ACTION_MAIN_SKILL = 19,
    DESC_ACTION_SKILL_BAR = 20,
    DESC_ACTION_SKILL_MODE = 21,
    DESC_ACTION_ADVERTISE = 26,
    DESC_ACTION_PRICE = 27,
    DESC_ACTION_BUY_STALL = 31,
    DESC_ACTION_ATTACH = 32,
    DESC_ACTION_DETACH = 33,
    DESC_ACTION_EQUIP = 34,
    DESC_ACTION_EXCHANGE_ADD = 35,
    DESC_ACTION_EXCHANGE_REMOVE = 36,
    DESC_ACTION_ENCHASE_PUT = 37,
    DESC_ACTION_TRADE_PUT = 38,
    DESC_ACTION_REFINE = 39,
};

// Tags of the choice dialogs' buttons beside the actions.
enum DESC_CHOICE {
    DESC_CHOICE_CANCEL = -1,
    DESC_CHOICE_QUICK_KEY_1 = 4,
    DESC_CHOICE_QUICK_KEY_2 = 5,
    DESC_CHOICE_QUICK_KEY_3 = 6,
    DESC_CHOICE_MODE_NEAREST = 22,
    DESC_CHOICE_MODE_NO_TARGET = 23,
    DESC_CHOICE_MODE_FACING = 24,
    DESC_CHOICE_MODE_TOUCH_RELEASE = 25,
    DESC_CHOICE_PRICE_TAELS = 28,
    DESC_CHOICE_PRICE_COINS = 29,
    DESC_CHOICE_NO_PRICE = 30,
};

// The skill bar as the skill actions use it: the main scene registers its bar while it lives (a
// test may register its own); without one a skill description offers only "Tăng điểm".
class iDescSkillBar {
public:
    enum { SUB_SKILL_TOGGLE = 2, SUB_SKILL_TAKES_MODE = 2, NO_SLOT = -1 };
    virtual ~iDescSkillBar() = default;
    // The bar slot holding the skill, NO_SLOT when none.
    virtual int GetSubIndexBySkillID(int nSkillId) = 0;
    virtual int GetSkillIDBySubIndex(int nSlot) = 0;
    // 0 or -1 not placed, SUB_SKILL_TAKES_MODE placed with a use mode to choose.
    virtual int SetSubSkillInfo(int nKind, int nSkillId, int nUseMode) = 0;
    virtual void SetSubSkillUseMode(int nSlot, int nMode) = 0;
};

// Object kinds of skill list entries.
enum {
    SKILL_OBJECT_PANEL = 0x10003,  // the skill panel's list
    SKILL_OBJECT_CHOICE = 0x30003, // the left, right and support choice lists
};

// The popup that describes what the player tapped: an item of any grid, a skill of the skill
// panel or a buff state. A column of coloured lines built from the records and the game tables,
// the item's picture where it is shown, and a column of action buttons chosen by the container
// code. Any touch that reaches its layer closes it and goes on to what lies below; the button
// group, registered after the layer at the same priority, is asked first. Main thread only.
class KuiDesc : public KuiModalPanel {
public:
    enum {
        TOUCH_PRIORITY = -128,
        LINE_FONT_SIZE = 12,
        NAME_FONT_SIZE = 16,
        BUTTON_FONT_SIZE = 14,
        CHILD_CHOICE = 1000,
        CHILD_CONFIRM = 1001,
        CHILD_NUMBER = 1002,
        LINE_TEXT_SIZE = 512,
        SCRIPT_TEXT_MAX = 255,
        TIME_TEXT_SIZE = 256,
        ROOT_OPACITY = 190,
        SCREEN_MARGIN = 10,
        PICTURE_MARGIN = 20,
    };
    static constexpr const char *kFont = "fonts/SanFranciscoText-BoldG2.otf";
    static constexpr const char *kUnknownItem = "\\spr\\item\\unknown.spr";
    static constexpr const char *kUnknownSkill = "\\spr\\skill\\unknownskill.spr";
    static constexpr const char *kButtonNormal = "ui/btn_sel_1.png";
    static constexpr const char *kButtonPressed = "ui/btn_sel_2.png";

    // Kind 0 item, 1 skill, 2 state; any other kind builds nothing. Null only when the layer
    // cannot be made. The caller adds it to the main scene.
    static KuiDesc *create(int nKind, const KUiItemdObject &obj, int nContainer, eng::Ref *pTarget,
                           DialogCallback pCallback);

    bool init() override;
    bool ccTouchBegan(eng::Touch *pTouch, eng::TouchEvent *pEvent) override;

    // The callback (when stored) with the sender, then the removal.
    void closePopLayer(eng::Node *pSender);
    // One action button under the popup's column; nothing before the button group exists.
    void addButtonDesc(const char *pLabel, int nAction);
    // The buttons' touch: the title turns yellow while pressed; a release performs the action.
    void oktouchEvent(eng::Ref *pSender, eng::TouchEventType type);
    // A choice dialog's answer (the pressed button's tag).
    void onButtonTouched(eng::Node *pSender);
    // The confirmation's answer: tag 1 accepted (the popup closes), 0 cancelled.
    void tradeConfirmCallBack(eng::Node *pSender);
    // The skill-point input's answer (the edit box, tag 0 when cancelled).
    void getStringPadCallBack(eng::Node *pSender);
    bool isChoiceOpen() const { return m_bChoiceOpen; }
    bool isNumberOpen() const { return m_bNumberOpen; }
    static iDescSkillBar *s_pSkillBar;
    // Whether one of the saved bar slots (tasks 261..269) holds the skill.
    static bool check_value2(int nSkillId);
    bool isConfirmOpen() const { return m_bConfirmOpen; }
    // The end of the preview animation's sequence.
    void finish() {}

    // What the main scene and the tests read.
    bool isOpen() const { return m_bOpen; }
    eng::ColorLayer *frame() const { return m_pRoot; }
    eng::WidgetLayer *buttonGroup() const { return m_pButtons; }
    int buttonCount() const { return m_nButtonCount; }
    eng::Size buttonSize() const { return m_ButtonSize; }
    const KUiItemdObject &object() const { return m_Obj; }
    int container() const { return m_nContainer; }
    // The frame in scene units: its position and size.
    eng::Rect frameRect() const;
    void setFramePosition(const eng::Vec2 &p);
    eng::Sprite *picture() const { return m_pPicture; }

    // The frame's place beside the tapped cell (y up): x = cell x - width (one button width more
    // with buttons), at least 0; y = cell y, raised when the button column would reach below 0,
    // lowered by any excess over the visible height.
    static eng::Vec2 PlaceBesideCell(const eng::Vec2 &cell, const eng::Size &frame, int nButtons,
                                     const eng::Size &button, const eng::Size &visible);
    // Whole-amount texts: below 10,000 as is, a multiple as "N vạn", else "N vạn R" (TCVN3).
    static std::string AmountText(int64_t nAmount);
    // The suffix of a currency kind (TCVN3), empty for kinds without one.
    static std::string CurrencySuffix(int nKind);
    // Unix seconds in UTC+7 with a strftime format into TIME_TEXT_SIZE bytes; false (and an
    // empty text) when the calendar cannot hold the time.
    static bool FormatUtc7(int64_t nSeconds, const char *pFormat, char *pOut, size_t nSize);
    // The row of the magic-attribute level table whose first cell is the seed in decimal.
    static int FindSeedRow(KTabFile &table, int nSeed);

    // The script line's results, kept per (script path, script value) for the process.
    static void ClearScriptCache();

    KuiDesc() = default;

protected:
    void addItemDesc();
    void addSkillDesc();
    void addStateDesc();
    // The action buttons of an item or a skill description.
    void addItemButtons(const KItem &item);
    void addSkillButtons();

private:
    // One line label in its sections: size section N (key "H0"), anchor section M.
    eng::Label *MakeLine(const std::string &tcvn, int nSize, int nAnchor, const eng::Color3B &color,
                         float fFontSize = LINE_FONT_SIZE, bool bEncoded = false);
    void CreateButtonGroup();
    void PlaceRoot(float fWidth, float fHeight, const char *pButtonSection);
    // The skill's icon at the left, placed by its section and heightening the root to hold it,
    // then the root placed.
    void PlaceSkillIcon(eng::Sprite *pIcon, float fWidth, float fHeight, const char *pIconSection,
                        const char *pButtonSection);
    std::string ScriptText(const KItem &item);
    // Actions (desc_actions.cpp).
    void PerformAction(int nAction);
    struct KUiObjAtContRegion Region(int nContainer) const;
    // Opens the confirmation of action n for the region; false when the price query refused.
    bool ConfirmAction(int nConfirmAction, int nContainer, unsigned uPriceQuery);
    void OpenChoice(const char *pTitle, const char *pSizeSection, const char *pContent,
                    const std::initializer_list<std::pair<const char *, int>> &buttons, int nFontSize);
    void SetButtonsTouch(bool bOn);
    void PerformSkillAction(int nAction);
    void ToggleSkillBar();
    void OpenUseModeDialog(const char *pSizeSection);

    eng::Vec2 m_RootOrigin;
    eng::Size m_RootSize;
    eng::ColorLayer *m_pRoot = nullptr;     // a child
    eng::WidgetLayer *m_pButtons = nullptr; // a child of the root
    eng::Sprite *m_pPicture = nullptr;      // a child of the root
    KUiItemdObject m_Obj = {};
    int m_nContainer = DESC_SOURCE_NONE;
    eng::Size m_ButtonSize;
    int m_nButtonCount = 0;
    bool m_bChoiceOpen = false;
    bool m_bConfirmOpen = false;
    bool m_bNumberOpen = false;
};
