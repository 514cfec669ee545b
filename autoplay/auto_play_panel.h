#pragma once

#include <memory>

#include "platform/engine/edit_box.h"
#include "platform/engine/fwd.h"
#include "platform/engine/geometry.h"
#include "platform/engine/layer.h"
#include "ui/base/kui_callback.h"

class KIniFile;
struct KUiSkillData;
class KAutoSettings;

// The automatic-play settings panel: five pages of widgets whose tags are the keys of section
// "AutoConfig". The main scene keeps it once made under its tag 31 and slides it on and off
// screen. Every edit writes its setting at once through the settings model. Main thread only.
class KuiAutoPlay : public eng::Layer, public eng::EditBoxDelegate {
public:
    enum {
        TOUCH_PRIORITY = -128,
        PAGES = 5,
        TAB_FIRST = 0,
        BUTTON_CLOSE = 100,
        BUTTON_DEFAULTS = 101,
        LABEL_FONT_SIZE = 14,
        EDIT_FONT_SIZE = 24,
        EDIT_MAX = 6,
        LOCK_CODE_MAX = 16,
        TAG_SKILL_PICKER = 1001,
        TAG_MENU_PICKER = 1002,
        TAG_VALUE_PAD = 1003,
    };
    static constexpr const char *kLabelFont = "fonts/SanFranciscoText-BoldG2.otf";
    static constexpr const char *kCheckBoxSprite = "\\Spr\\Ui3\\系统选项\\订阅打勾按钮.spr";

    // Null without a main scene and a player, or when the panel cannot be built (a message box
    // titled "Auto" then says so); the stored settings are untouched.
    static KuiAutoPlay *create(eng::Ref *pTarget, KuiCallbackN pCallback);
    KuiAutoPlay();
    ~KuiAutoPlay() override;

    bool init() override;
    void update(float dt) override;
    bool ccTouchBegan(eng::Touch *pTouch, eng::TouchEvent *pEvent) override;
    void editBoxEditingDidBegin(eng::EditBox *) override {}
    void editBoxEditingDidEnd(eng::EditBox *pBox) override;
    void editBoxTextChanged(eng::EditBox *, const std::string &) override {}
    void editBoxReturn(eng::EditBox *) override {}

    void LoadPrivateSetting(KIniFile *pFile);
    void SavePrivateSetting(KIniFile *pFile);
    // Shows (on screen, touch on, UI sound) or hides (off screen, touch off); the caller sets
    // the visibility.
    void _removeDelegate(bool bOn);
    void closePopLayer(eng::Ref *pSender);
    // Built, its settings loaded, its pages, buttons and lock-code box there.
    bool IsReady() const;

    // The widget (or, for edit boxes, the child) of the page whose tag range holds the tag.
    eng::Widget *GetWidgetByMyTag(int nTag) const;
    eng::Node *GetChildByMyTag(int nTag) const;
    // Page nPage shown (its widgets take touches) or hidden.
    void setBtnTouchEnble(int nPage, bool bOn);
    void checkBoxStateEvent(eng::Ref *pSender, eng::CheckBoxEventType type);
    void touchOtherBtnEvent(eng::Ref *pSender, eng::TouchEventType type);
    // Pickers 18, 24, 34 and 111..115; the fight point 304; the position list's 311 and 312.
    void touchBtnEvent(eng::Ref *pSender, eng::TouchEventType type);
    void sortSkillCallBack(const KUiSkillData *pRecord);
    void potionCallBack(eng::Node *pItem);
    void manaPotionCallBack(eng::Node *pItem);
    void mapCallBack(eng::Node *pItem);
    // The filter list 215 and its value pad.
    void LoadMagicTable();
    void selectedMagicItemEvent(eng::Ref *pSender, eng::ListViewEventType type);
    void getStringPadCallBack(eng::Node *pEdit);
    // The position list 313.
    void LoadMapPosTable();
    void selectedMoveMpsItemEvent(eng::Ref *pSender, eng::ListViewEventType type);
    // The quest-order editor: rows 404..409 and list 424.
    void touchQuestBtnEvent(eng::Ref *pSender, eng::TouchEventType type);
    void showQuestOrder();
    void touchQuestListViewBtnEvent(eng::Ref *pSender, eng::TouchEventType type);
    void checkQuestBoxStateEvent(eng::Ref *pSender, eng::CheckBoxEventType type);
    // The training places of the own NPC's level band (the first band without an NPC): the
    // names (UTF-8) and their count.
    static const char *const *GetReturnPlaceNames(int *pCount);
    // Life potions 0..5, mana potions 0..4; null outside.
    static const char *PotionName(bool bMana, int nKind);
    enum { MAGIC_ROWS = 39 };
    // Row 0..38 of the filter table: name, unit (UTF-8) and attribute id; null outside.
    static const char *MagicRowName(int nRow, const char **ppUnit, int *pAttrib);
    int questOrderRow() const { return m_nQuestOrderRow; }
    bool menuPickerOpen() const { return m_bMenuPickerOpen; }
    bool skillPickerOpen() const { return m_bSkillPickerOpen; }
    bool valuePadOpen() const { return m_bValuePadOpen; }
    void normalizePotionBuyCounts(bool bManaYields);
    // Every widget shows its setting.
    void ShowSettings();

    eng::ColorLayer *background() const { return m_pBackground; }
    eng::WidgetLayer *topGroup() const { return m_pTopGroup; }
    eng::WidgetLayer *pageGroup(int n) const { return n >= 0 && n < PAGES ? m_pPageGroup[n] : nullptr; }
    eng::EditBox *chestCodeEdit() const { return m_pChestCodeEdit; }
    int currentPage() const { return m_nPage; }
    bool isShown() const { return m_bShown; }

private:
    bool addDialogData();
    void openMenu(eng::Button *pButton, int nTag);
    void positionTitle(eng::Button *pButton, int nMap, int nX, int nY);
    void buildPage(int nPage);
    void endEditing();
    eng::WidgetLayer *pageOfTag(int nTag) const;

    eng::Ref *m_pTarget = nullptr;
    KuiCallbackN m_pfnCloseCallback = nullptr;
    eng::Vec2 m_BackgroundPos;
    eng::Size m_BackgroundSize;
    eng::Size m_WinSize;
    eng::ColorLayer *m_pBackground = nullptr;
    eng::WidgetLayer *m_pPageGroup[PAGES] = {};
    eng::WidgetLayer *m_pTopGroup = nullptr;
    eng::EditBox *m_pChestCodeEdit = nullptr;
    eng::Widget *m_pPickerButton = nullptr;
    int m_nSelectedFilterRow = -1;
    int m_nQuestOrderRow = -1;
    eng::Vec2 m_FilterListPos, m_PositionListPos, m_QuestListPos;
    bool m_bSkillPickerOpen = false;
    bool m_bMenuPickerOpen = false;
    bool m_bValuePadOpen = false;
    bool m_bSettingsLoaded = false;
    bool m_bCreated = false;
    bool m_bShown = false;
    int m_nPage = 0;
    eng::Texture *m_pBoxEmpty = nullptr;
    eng::Texture *m_pBoxTicked = nullptr;
    std::unique_ptr<KAutoSettings> m_pModel;
};
