/*
 * Declares a modal panel that splits its content over three page nodes and remembers what it last
 * drew. One set of methods redraws (ShowPage() and the Update methods), another receives touches
 * from the tabs, list buttons and acupoint menu. Both sides share the selected and drawn view
 * numbers, the popup flag and the cached row values. KuiRoleState opens the panel through create()
 * and hands in a callback that, when run, lets it open another sub-panel.
 */
#pragma once

#include <string>

#include "platform/engine/fwd.h"
#include "ui/base/kui_callback.h"
#include "ui/base/modal_panel.h"

// The second character sheet: 34 secondary values, the titles list and the meridian map of
// twelve meridians with the base-acupoint overview, the breath buttons and the breakthrough
// popup. Three tabs switch the pages. Main thread only.
class KuiRoleAttrib : public KuiModalPanel {
public:
    // The PAGE_ values index m_pPages and PAGE_COUNT sizes it, so they have to stay dense from 0.
    // ATTRIB_ROWS likewise sizes the three row arrays below. TAG_POPUP and VIEW_OVERVIEW share the
    // number 1000 but belong to different uses, a node tag and a view number.
    enum {
        TOUCH_PRIORITY = -128,
        PAGE_ATTRIBUTES = 0,
        PAGE_TITLES = 1,
        PAGE_MERIDIANS = 2,
        PAGE_COUNT = 3,
        TAG_CLOSE = 100,
        TAG_TITLE_BUTTON = 99,
        TAG_POPUP = 1000,
        VIEW_OVERVIEW = 1000,
        BUTTON_BREATH_1_DAY = 1001,
        BUTTON_BREATH_7_DAYS = 1002,
        BUTTON_BREATH_30_DAYS = 1003,
        MERIDIAN_COUNT = 12,
        BASE_ACUPOINTS = 8,
        MERIDIAN_POINTS = 16,
        ATTRIB_ROWS = 34,
        TITLE_ROWS = 20,
        ROW_TEXT_TAG = 2,
        BREATH_END_TASK = 2020,
        POPUP_BREAK = 1,
        POPUP_SAFE_BREAK = 2,
    };
    static constexpr const char *kLayoutFile = "ui_panels.ini";
    static constexpr const char *kFont = "fonts/SanFranciscoText-BoldG2.otf";
    static constexpr const char *kBackground = "\\Spr\\UI3\\状态与装备\\角色信息底图_vn.spr";
    static constexpr const char *kTabSprite = "\\Spr\\UI3\\状态与装备\\分页.spr";
    static constexpr const char *kCloseSprite = "\\spr\\UI3\\主界面\\关闭_vn.spr";
    static constexpr const char *kPageBackground = "\\Spr\\UI3\\状态与装备\\江湖评价页面.spr";
    static constexpr const char *kMeridianBackground = "\\spr\\Ui4\\主界面\\经脉系统\\经脉底_vn.spr";
    static constexpr const char *kMeridianButtons = "\\spr\\Ui4\\主界面\\经脉系统\\脉分页_vn.spr";
    static constexpr const char *kAcupointSprite = "\\Spr\\Ui4\\主界面\\经脉系统\\经脉点.spr";

    // Null without the main scene or when the background does not load.
    static KuiRoleAttrib *create(eng::Ref *pTarget, KuiCallbackN pCallback);

    bool init() override;
    void update(float dt) override;
    bool ccTouchBegan(eng::Touch *pTouch, eng::TouchEvent *pEvent) override;

    void setBtnTouchEnble(int nPage, bool bOn);
    void touchOtherBtnEvent(eng::Ref *pSender, eng::TouchEventType type);
    void touchTitleBtnEvent(eng::Ref *pSender, eng::TouchEventType type);
    void touchMeridianBtnEvent(eng::Ref *pSender, eng::TouchEventType type);
    void onAcupTouched(eng::Ref *pSender);
    void onAcupProcess(eng::Node *pSender);
    void closePopLayer(eng::Node *pSender);

    // Read by tests.
    eng::Node *page(int n) const { return n >= 0 && n < PAGE_COUNT ? m_pPages[n] : nullptr; }
    eng::WidgetLayer *tabs() const { return m_pTabs; }
    eng::WidgetLayer *meridianButtons() const { return m_pMeridianButtons; }
    eng::ListView *attribList() const { return m_pAttribList; }
    eng::ListView *titleList() const { return m_pTitleList; }
    eng::Menu *acupointMenu() const { return m_pAcupMenu; }
    eng::Label *breathLabel() const { return m_pBreathLabel; }
    eng::Label *currentZyLabel() const { return m_pCurZy; }
    eng::Label *currentXyLabel() const { return m_pCurXy; }
    eng::Sprite *root() const { return m_pRoot; }
    int selectedView() const { return m_nSelectedView; }
    int drawnView() const { return m_nDrawnView; }
    bool isPopupOpen() const { return m_bPopupOpen; }
    // The text row n shows (UTF-8).
    const std::string &attribRowText(int n) const { return m_RowTexts[n < 0 || n >= ATTRIB_ROWS ? 0 : n]; }
    // How many attribute rows were made anew since the panel opened.
    int attribRowBuilds() const { return m_nRowBuilds; }

    // Sets only the field defaults. The work that can fail belongs in init(), which reports it
    // through its result.
    KuiRoleAttrib() = default;

private:
    void addDialogData();
    void ShowPage(int nPage);
    void UpdateAttribRows();
    void UpdateTitleRows();
    void UpdateMeridianPage();
    void RebuildAcupointMenu(int nLevel);

    eng::Vec2 m_RootPos;
    eng::Size m_RootSize;
    eng::Size m_WinSize;
    eng::Sprite *m_pRoot = nullptr;
    eng::WidgetLayer *m_pTabs = nullptr;
    // Indexed by the PAGE_ values. The entries start null, like the other node pointers here, and
    // the accessors return them unchecked, so a caller has to test for null.
    eng::Node *m_pPages[PAGE_COUNT] = {};
    eng::Layer *m_pAttribLayer = nullptr;
    eng::ListView *m_pAttribList = nullptr;
    eng::Layer *m_pTitleLayer = nullptr;
    eng::ListView *m_pTitleList = nullptr;
    eng::WidgetLayer *m_pMeridianButtons = nullptr;
    eng::Menu *m_pAcupMenu = nullptr;
    eng::Label *m_pBreathLabel = nullptr;
    eng::Label *m_pCurZy = nullptr;
    eng::Label *m_pCurXy = nullptr;
    int m_nSelectedView = VIEW_OVERVIEW;
    // Starts at -1 while m_nSelectedView starts at VIEW_OVERVIEW, so the two differ on a new panel
    // and no view counts as drawn yet.
    int m_nDrawnView = -1;
    int m_nDrawnLevel = 0;
    int m_nDrawnBreathEnd = 0;
    bool m_bPopupOpen = false;
    std::string m_RowTexts[ATTRIB_ROWS];
    // Holds one number per attribute row, parallel to m_RowTexts and m_bRowValueSet: the same
    // index means the same row in all three.
    int m_nRowValues[ATTRIB_ROWS] = {};
    // Tells a row whose value really is 0 from one not yet filled, since m_nRowValues starts as
    // zeros.
    bool m_bRowValueSet[ATTRIB_ROWS] = {};
    bool m_bRowsMade = false;
    int m_nRowBuilds = 0;
};
