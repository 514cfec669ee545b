#pragma once

#include <cstdint>
#include <string>

#include "core/player/tong_records.h"
#include "core/world/tong_info.h"
#include "platform/engine/edit_box.h"
#include "platform/engine/fwd.h"
#include "platform/engine/layer.h"
#include "platform/engine/widget.h"
#include "ui/base/kui_callback.h"
#include "ui/social/tong_member_cache.h"

// The own guild: a header, the three member lists that the server sends page by page (kinds 0
// members, 1 captains, 2 elders), the current section of the own player or of the member picked,
// the member-action buttons and a menu of list switches, close and recruiting. The lists are
// mirrored in the guild member cache. Main thread only.
class KuiTongInfo : public eng::Layer, public eng::EditBoxDelegate {
public:
    enum {
        TOUCH_PRIORITY = -128,
        WIDGET_PRIORITY = -129,
        NOTICE_MAX_CHARS = 256,
        LIST_KIND_COUNT = 3,
        HEADER_LABELS = 7,
        ACTION_BUTTONS = 6,
        MENU_ITEMS = 5,
        ROW_BUTTON_TAG = 2,
        ROW_TAG64 = 2,
        NAME_SHOWN_CHARS = 15,
        NAME_CUT_CHARS = 12,
        DAY_SECONDS = 86400,
        UNIT = 10000,
    };
    // Guild ranks of the own player.
    enum { RANK_MEMBER = 0, RANK_CAPTAIN = 1, RANK_ELDER = 2, RANK_MASTER = 3 };
    // Camps of the header.
    enum { CAMP_ORDER = 1, CAMP_CHAOS = 2, CAMP_NATURAL = 3 };
    // Tags of the action buttons.
    enum {
        ACTION_DISMISS = 1,
        ACTION_ASSIGN = 2,
        ACTION_DEMISE = 3,
        ACTION_LEAVE = 4,
        ACTION_CHANGE_TITLE = 8,
        ACTION_OTHER = 11,
    };
    // Tags of the menu items.
    enum { MENU_ELDERS = 1, MENU_CAPTAINS = 2, MENU_MEMBERS = 3, MENU_RECRUIT = 4, MENU_CLOSE = 5 };
    // Paging byte of a page's second text: set means the more-pages flag decides.
    enum { PAGE_MORE = 0, PAGE_BY_FLAG = 1 };

    static constexpr const char *kBackground = "\\Spr\\Ui3\\帮派\\帮派.spr";
    static constexpr const char *kElderSprite = "\\Spr\\Ui3\\帮派\\帮派－长老.spr";
    static constexpr const char *kCaptainSprite = "\\Spr\\Ui3\\帮派\\帮派－队长.spr";
    static constexpr const char *kMemberSprite = "\\Spr\\Ui3\\帮派\\帮派－帮众.spr";
    static constexpr const char *kCloseSprite = "\\Spr\\Ui3\\帮会界面\\Close.spr";
    static constexpr const char *kRecruitSprite = "\\Spr\\Ui3\\帮会界面\\Recruit.spr";
    static constexpr const char *kActionNormal = "ui/btn_sel_1.png";
    static constexpr const char *kActionPressed = "ui/btn_sel_2.png";

    // Null when the background does not load.
    static KuiTongInfo *create(eng::Ref *pTarget, KuiCallbackN pCallback);
    ~KuiTongInfo() override;

    bool init() override;
    bool ccTouchBegan(eng::Touch *pTouch, eng::TouchEvent *pEvent) override;
    void editBoxEditingDidEnd(eng::EditBox *pBox) override;

    void TongInfoArrive(KUiPlayerRelationWithOther *pRelation, KTongInfo *pInfo);
    void NewDataArrive(KUiGameObjectWithName *pPage, KTongMemberItem *pRecords);
    void ResponseResult(KUiGameObjectWithName *pResult, int nSuccess);

    void closePopLayer(eng::Node *pSender);
    void ArrangeComposition();
    void ClearTongData();
    void RequestData(int nKind, int nStart);
    KTongMemberList *GetCurrentSelectedData();
    KTongMemberList *GetList(int nKind);
    KPilgarlicItem *GetSelectedPlayer();
    KTongMemberList *HandleFind(KTongMemberList *pList, const char *pName);
    // Every named record of the page is in the list already (and one at least is named).
    bool AllListed(KTongMemberList &list, const KTongMemberItem *pRecords, int nCount);
    KTongMemberList *FindPlayer(const char *pName);
    void UpdateTongHead();
    void UpdateListView();
    void UpdateListCheckButton(int nKind);
    void OnRefresh();
    void buttonCallBackFunc(eng::Ref *pSender);
    void selectedItemEvent(eng::Ref *pSender, int nEvent);
    void actionTouchEvent(eng::Ref *pSender, eng::TouchEventType type);
    // The recruiting switch of the menu.
    void OnRecruit();
    // Member actions: the confirmation popups' answers and the action request.
    void onButtonTouched(eng::Node *pButton);
    void OnAction(int nSubKind);
    void ResponseDismiss(KUiGameObjectWithName *pResult, int nSuccess);
    void ResponseAssign(KUiGameObjectWithName *pResult, int nSuccess);
    void ResponseApply(KUiGameObjectWithName *pResult, int nSuccess);
    // Popup answers by button tag.
    enum {
        POPUP_CANCEL = 0,
        POPUP_DISMISS = 1,
        POPUP_DEMISE = 3,
        POPUP_LEAVE = 4,
        POPUP_NOTICE = 7,
        POPUP_NOTICE_CANCEL = -1,
    };
    // Results by kind.
    enum {
        RESULT_DISMISS = 0,
        RESULT_ASSIGN = 1,
        RESULT_DEMISE = 2,
        RESULT_LEAVE = 3,
        RESULT_APPLY = 5,
        RESULT_REFRESH = 6
    };
    enum {
        CHILD_SHEET = 1001,
        CHILD_TEXT_INPUT = 1002,
        CHILD_POPUP = 1003,
        NOTICE_MAX_BYTES = 255,
        DUTY_ELDER = 3,
        NAME_INPUT_MAX = 31
    };
    // The typed notice cut to 255 bytes at a character boundary.
    static std::string CutNotice(const std::string &utf8);
    bool popupOpen() const { return m_bPopupOpen; }
    bool sheetOpen() const { return m_bSheetOpen; }
    bool textInputOpen() const { return m_bInputOpen; }
    // Close callbacks of the title input (its field) and of the appointment sheet.
    void getStringPadCallBack(eng::Node *pNode);
    void closeTongSheetCallBack(eng::Node *pNode);
    const char *actionText() const { return m_szActionText; }

    // The cache operations of the lists.
    void SaveNewData(KUiGameObjectWithName *pPage, KTongMemberItem *pRecords);
    void SaveWholeData(int nKind);
    void LoadData(int nKind);
    void RemoveTempFile();

    // "%d %s", "%d %s %s" or "%d %s %d %s" of a value against its unit, TCVN3.
    static std::string UnitText(int nValue, int nUnit, const char *pBig, const char *pSmall);
    // A TCVN3 name of at most 31 bytes; above 15 characters its first 12 and "...".
    static std::string ShownName(const char *pName, size_t nSize);
    // "Mới gia nhập" or the days since the join time (TCVN3).
    static std::string MembershipAge(int64_t nJoinTime, int64_t nNow);

    // State the scene and the tests read.
    const KTongInfo &info() const { return m_Info; }
    int rank() const { return m_nRank; }
    int shownKind() const { return m_nShownKind; }
    int selection() const { return m_nSelection; }
    void setSelection(int n) { m_nSelection = n; }
    int nextIndex(int nKind) const { return nKind >= 0 && nKind < LIST_KIND_COUNT ? m_nNextIndex[nKind] : 0; }
    const char *ownName() const { return m_szOwnName; }
    int ownNpcIndex() const { return m_nNpcIndex; }
    eng::Sprite *background() const { return m_pBackground; }
    eng::Label *headerLabel(int i) const { return i >= 0 && i < HEADER_LABELS ? m_pHeader[i] : nullptr; }
    eng::Label *noticeLabel() const { return m_pNotice; }
    eng::EditBox *noticeEdit() const { return m_pNoticeEdit; }
    eng::Label *currentLabel(int i) const { return i >= 0 && i < 3 ? m_pCurrent[i] : nullptr; }
    eng::ListView *listView() const { return m_pList; }
    eng::WidgetLayer *widgets() const { return m_pWidgets; }
    eng::Button *actionButton(int nTag) const;
    eng::MenuItem *menuItem(int nTag) const;
    eng::Menu *menu() const { return m_pMenu; }
    bool isOpen() const { return m_bOpen; }

    // Header label order.
    enum { HEAD_NAME, HEAD_MASTER, HEAD_CAMP, HEAD_TOTAL_EFF, HEAD_COUNT, HEAD_LEVEL, HEAD_MONEY };
    enum { CUR_PLAYER, CUR_JOIN_DATE, CUR_EFF };

private:
    void addDialogData();
    void ShowCurrent(const char *pName, int64_t nJoinTime, int nContribution);
    void OpenPopup(const std::string &titleUtf8, const std::string &textUtf8, int nYesTag, int nNoTag, bool bStopList);
    void RefillRows();
    void StartOver();
    // A successful result about another member, its name in *pName; the own name starts the
    // panel over instead.
    bool OtherMemberChanged(const KUiGameObjectWithName *pResult, int nSuccess, std::string *pName);
    static void SetLabel(eng::Label *pLabel, const std::string &utf8);

    bool m_bOpen = false;
    eng::Ref *m_pTarget = nullptr;
    KuiCallbackN m_pCallback = nullptr;
    eng::Sprite *m_pBackground = nullptr;
    eng::Label *m_pHeader[HEADER_LABELS] = {};
    eng::Label *m_pNotice = nullptr;
    eng::EditBox *m_pNoticeEdit = nullptr;
    eng::Label *m_pCurrent[3] = {};
    eng::WidgetLayer *m_pWidgets = nullptr;
    eng::ListView *m_pList = nullptr;
    eng::Button *m_pActions[ACTION_BUTTONS] = {};
    eng::MenuItem *m_pMenuItems[MENU_ITEMS] = {};
    eng::Menu *m_pMenu = nullptr;

    KTongInfo m_Info = {};
    int m_nRank = -1;
    int m_nJoinTime = 0;
    int m_nContribution = 0;
    char m_szOwnName[32] = {};
    int m_nNpcIndex = -1;
    KTongMemberList m_Lists[LIST_KIND_COUNT];
    int m_nNextIndex[LIST_KIND_COUNT] = {};
    int m_nShownKind = -1;
    int m_nSelection = -1;
    int m_nRows = 0;
    int m_nEntries = 0;
    bool m_bPopupOpen = false;
    bool m_bSheetOpen = false;
    bool m_bInputOpen = false;
    char m_szActionText[32] = {};
};
