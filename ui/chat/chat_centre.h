#pragma once

#include <string>

#include "platform/engine/fwd.h"
#include "platform/engine/geometry.h"
#include "ui/base/closing_layer.h"
#include "ui/chat/friend_groups.h"

class KIniFile;

// The friends panel under the main scene's tag 20: the relation groups the server reports, the
// player's own black list, one group shown at a time with its online members first. Made once,
// hidden while closed, never removed. Main thread only.
class KuiChatCentre : public KuiClosingLayer {
public:
    // Below every other panel's, so that a tap on the panel never reaches the world behind it;
    // the touch group one below.
    enum { TOUCH_PRIORITY = -128, WIDGET_PRIORITY = TOUCH_PRIORITY - 1, CLOSE_TAG = 1, POPUP_TAG = 100 };
    enum { POPUP_SEND = 0, POPUP_REMOVE = 1, POPUP_CLOSE = 2 };
    enum { MEMBER_BUTTON_TAG = 2, GROUP_BUTTON_W = 125, GROUP_BUTTON_H = 20, MEMBER_FONT = 12, UI_SOUND_OPEN = 0 };
    enum { UI_SOUND_ONLINE = 5 };
    static constexpr const char *kBackground = "ui/chatcentre.png";
    static constexpr const char *kCloseSprite = "\\Spr\\Ui3\\帮助\\复杂帮助2-关闭.spr";

    static KuiChatCentre *create(eng::Ref *pTarget, KuiCallbackN pCallback);
    bool init() override;
    bool ccTouchBegan(eng::Touch *pTouch, eng::TouchEvent *pEvent) override;

    // The game start: the states and the shown list emptied, the group query sent once.
    void CreateSeverUnit();
    void LoadPrivateSetting(KIniFile *pFile);
    void SavePrivateSetting(KIniFile *pFile);
    void _removeDelegate(bool bOn);
    void closePopLayer(eng::Ref *pSender);

    bool IsInBlackName(const char *pName) const { return m_Groups.IsInBlackName(pName); }
    bool IsMyFriend(const char *pName) const { return m_Groups.IsMyFriend(pName); }
    int FindUnitIndex(const char *pGroupName) const { return m_Groups.FindUnitIndex(pGroupName); }
    int FindUnitIndexByRoleNameAtServerUnit(const char *pName) const {
        return m_Groups.FindUnitIndexByRoleNameAtServerUnit(pName);
    }
    const char *QueryUnitNameByUnitIndex(int nIndex) const { return m_Groups.QueryUnitNameByUnitIndex(nIndex); }
    bool AddFriendInfo(int nGroup, const char *pName, const char *pData);
    bool FriendStatus(int nGroup, const char *pName, int nState);
    bool DeleteFriend(int nGroup, const char *pName, bool bNotify);
    void AddBlackList(const char *pName, const char *pData);
    void RemoveBlackList(const char *pName);

    // The shown list rebuilt from the selected group, and the group titles recoloured.
    void UpdateGroup();
    void SelectGroup(int nGroup);
    // The member popup's choice.
    void OnSelPopup(eng::Node *pButton);

    const KFriendGroups &groups() const { return m_Groups; }
    int selectedGroup() const { return m_nSelectedGroup; }
    int selectedMember() const { return m_nSelectedMember; }
    bool isPopupOpen() const { return m_bPopupOpen; }
    eng::ListView *memberList() const { return m_pMemberList; }
    eng::ListView *groupList() const { return m_pGroupList; }
    eng::Sprite *background() const { return m_pBackground; }
    // The member button of a row (null outside the list).
    eng::Button *MemberButton(int nRow) const;
    eng::Button *GroupButton(int nGroup) const;

private:
    void addDialogData();
    void memberListEvent(eng::Ref *pSender, eng::ListViewEventType type);
    void groupListEvent(eng::Ref *pSender, eng::ListViewEventType type);
    void SendEndRelation(int nRelation, const std::string &name);

    KFriendGroups m_Groups;
    eng::Size m_WinSize;
    eng::Size m_BgSize;
    eng::Sprite *m_pBackground = nullptr;
    eng::WidgetLayer *m_pWidgets = nullptr;
    eng::ListView *m_pMemberList = nullptr;
    eng::ListView *m_pGroupList = nullptr;
    int m_nSelectedGroup = 0;
    int m_nSelectedMember = -1;
    bool m_bPopupOpen = false;
};
