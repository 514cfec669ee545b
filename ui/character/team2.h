#pragma once

#include <string>

#include "core/world/ui_records.h"
#include "platform/engine/fwd.h"
#include "ui/base/kui_callback.h"
#include "ui/base/modal_panel.h"

// The main scene's permanent side panel under its tag: the task-tracking lines with the gauge
// text, the player's team with life and mana bars (by polling), and in the battle maps the score
// box. It claims no touch of its own; its tabs take theirs. Main thread only.
class KuiTeam2 : public KuiModalPanel {
public:
    enum {
        TOUCH_PRIORITY = -128,
        ROOT_OPACITY = 100,
        TAB_FONT_SIZE = 13,
        TAG_TASK_TAB = 1000,
        TAG_MEMBER_TAB = 1001,
        // A task line's children.
        TAG_TASK_BUTTON = 1,
        TAG_TASK_TEXT = 2,
        // A member row's children.
        TAG_MEMBER_NAME = 0,
        TAG_MEMBER_LIFE = 1,
        TAG_MEMBER_MANA = 2,
        MEMBER_NAME_CUT = 9, // bytes kept before "..."
        FACTION_COUNT = 14,
        BATTLE_HEIGHT = 190,
        // A steady team is read on this frame after its last change, then every REFRESH_EVERY.
        REFRESH_SETTLE = 100,
        REFRESH_EVERY = 20,
        STABLE_WRAP = 1999999999,
    };
    static constexpr const char *kFont = "fonts/SanFranciscoText-BoldG2.otf";
    static constexpr const char *kTabNormal = "ui/textbg_1.png";
    static constexpr const char *kTabPressed = "ui/textbg_2.png";
    static constexpr const char *kMemberBackground = "ui/team-b.png";
    static constexpr const char *kLifeBar = "ui/team-l.png";
    static constexpr const char *kManaBar = "ui/team-m.png";
    static constexpr const char *kBattleTitle = "Devu Dov";
    static constexpr const char *kScorePrefix = "//TONGKIM//";
    // The faction icons as the archive names them, before the GBK conversion.
    static const char *const kFactionIconUtf8[FACTION_COUNT];
    static constexpr const char *kDefaultFactionIconUtf8 = "\\spr\\Ui\\技能图标\\icon_sk_ty_ap.spr";

    static KuiTeam2 *create(eng::Ref *pTarget, KuiCallbackN pCallback);

    bool init() override;
    void update(float dt) override;
    bool ccTouchBegan(eng::Touch *, eng::TouchEvent *) override { return false; }

    void oktouchEvent(eng::Ref *pSender, int nEvent);
    // Null asks the server for the task track again; an empty text only empties the list.
    void UpdateTask(const char *pText);
    // The caller's text is left as it is.
    void UpdateTextGuage(const char *pText);
    void UpdateTeam(const KUiPlayerTeamInfo *pRecords, int nCount);
    void SetTongKimMode(bool bOn);
    bool IsTongKimMode() const { return m_bTongKimMode; }

    eng::ColorLayer *root() const { return m_pRoot; }
    eng::ListView *list() const { return m_pList; }
    eng::Label *gaugeLabel() const { return m_pGauge; }
    eng::Button *taskTab() const { return m_pTaskTab; }
    eng::Button *memberTab() const { return m_pMemberTab; }
    bool memberView() const { return m_bMemberView; }
    bool scoreReceived() const { return m_bScoreReceived; }
    int shownMemberCount() const { return m_nShownMembers; }
    int stableFrames() const { return m_nStableFrames; }

    // The battle score box's text before the first score (TCVN3).
    static const char *ScoreTemplate();
    // A member name as its row shows it (TCVN3).
    static std::string CutMemberName(const char *pName, size_t nSize);

private:
    void addDialogData();
    void emptyList();
    void showGauge(const char *pText);
    void resetGauge();
    void colourTabs();

    eng::Vec2 m_RootPos;
    eng::Size m_RootSize;
    eng::Size m_ScreenSize;
    eng::Size m_MemberRowSize;
    eng::ColorLayer *m_pRoot = nullptr;
    eng::WidgetLayer *m_pWidgets = nullptr;
    eng::ListView *m_pList = nullptr;
    eng::Label *m_pGauge = nullptr;
    eng::Button *m_pTaskTab = nullptr;
    eng::Button *m_pMemberTab = nullptr;
    bool m_bMemberView = false;
    bool m_bTongKimMode = false;
    bool m_bSavedMemberView = false;
    bool m_bScoreReceived = false;
    int m_nShownMembers = 0;
    int m_nLastMembers = 0;
    int m_nStableFrames = 0;
    int m_nShownCaptainKey = 0;
};
