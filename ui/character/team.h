#pragma once

#include <vector>

#include "core/world/ui_records.h"
#include "platform/engine/fwd.h"
#include "ui/base/kui_callback.h"
#include "ui/base/modal_panel.h"

// The team window: create, invite a nearby player, kick, hand over the captaincy, refresh, leave
// and follow the captain in fights. Touches outside the frame go on to the scene. Main thread only.
class KuiTeam : public KuiModalPanel {
public:
    enum {
        TOUCH_PRIORITY = -128,
        TAG_ROW_BUTTON = 2,
        SIM_TEAM_MAX_ROWS = 5,
    };
    // The six buttons' tags.
    enum { BTN_CLOSE = 0, BTN_INVITE = 1, BTN_KICK = 2, BTN_APPOINT = 3, BTN_REFRESH = 4, BTN_LEAVE = 5, BTN_COUNT };
    static constexpr int kSimTeamFirst = 0x5A100000;
    static constexpr int kSimTeamLast = 0x5A1FFFFF;
    // The sprites as the archive names them, before the GBK conversion.
    static constexpr const char *kBackgroundUtf8 = "\\Spr\\Ui3\\组队\\组队2.spr";
    static constexpr const char *kCreateBoxUtf8 = "\\Spr\\Ui3\\组队\\组队开关.spr";
    static constexpr const char *kFollowBoxUtf8 = "\\Spr\\Ui3\\组队\\PKFollowCaptain.spr";
    static const char *const kButtonUtf8[BTN_COUNT];

    // Null when the background does not load.
    static KuiTeam *create(eng::Ref *pTarget, KuiCallbackN pCallback);

    bool init() override;
    bool ccTouchBegan(eng::Touch *pTouch, eng::TouchEvent *pEvent) override;

    void UpdateData(const KUiPlayerTeam *pTeam);
    void OnRefresh();
    void Clear();
    void buttonCallBackFunc(eng::Ref *pSender);
    void selectedCreateTeamEvent(eng::Ref *pSender, int nEvent);
    void selectedPKFollowCaptainEvent(eng::Ref *pSender, int nEvent);
    void selectedPlayersListItemEvent(eng::Ref *pSender, int nEvent);
    void selectedItemEvent(eng::Ref *pSender, int nEvent);
    void ShowSimBotTeam(int nTeamId);
    void ClearSimBotTeamView();
    void closePopLayer(eng::Node *pSender);

    eng::Sprite *background() const { return m_pBackground; }
    eng::CheckBox *createBox() const { return m_pCreateBox; }
    eng::CheckBox *followBox() const { return m_pFollowBox; }
    eng::ListView *members() const { return m_pMembers; }
    eng::ListView *nearby() const { return m_pNearby; }
    eng::Node *button(int nTag) const;
    const KUiPlayerTeam &team() const { return m_Team; }
    bool simTeamShown() const { return m_bSimTeam; }

private:
    void addDialogData();
    void buildRows(eng::ListView *pList, const std::vector<KUiPlayerItem> &records);
    static void recolour(eng::ListView *pList, int nSelected);
    bool live() const;

    eng::Sprite *m_pBackground = nullptr;
    eng::CheckBox *m_pCreateBox = nullptr;
    eng::CheckBox *m_pFollowBox = nullptr;
    eng::ListView *m_pMembers = nullptr;
    eng::ListView *m_pNearby = nullptr;
    eng::Node *m_pMenu = nullptr;
    eng::Size m_RowSize;
    KUiPlayerTeam m_Team = {};
    std::vector<KUiPlayerItem> m_MemberRecords;
    std::vector<KUiPlayerItem> m_NearbyRecords;
    int m_nMemberSel = -1;
    int m_nNearbySel = -1;
    bool m_bSimTeam = false;
    int m_nSimTeamId = -1;
};
