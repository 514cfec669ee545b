/*
 * Runs the friends window: one list of groups, one list of the selected group's members, and a
 * popup with the actions for a tapped member. The data lives in m_Groups; the methods that change
 * it do so first and then call UpdateGroup, which rebuilds the member rows from it. Queries and
 * ended relations go to the server through the core shell. Closing hides the window and stops its
 * touches instead of destroying it, and _removeDelegate(true) makes it usable again.
 */
#include "ui/chat/chat_centre.h"

#include <cstring>
#include <vector>

#include "base/code_page.h"
#include "base/ini_file.h"
#include "core/npc/npc.h"
#include "core/player/player.h"
#include "core/world/core_shell.h"
#include "core/world/core_shell_ids.h"
#include "core/world/game_world.h"
#include "platform/engine/button.h"
#include "platform/engine/director.h"
#include "platform/engine/layout.h"
#include "platform/engine/list_view.h"
#include "platform/engine/menu.h"
#include "platform/engine/menu_item.h"
#include "platform/engine/sprite.h"
#include "platform/engine/touch.h"
#include "platform/engine/widget_layer.h"
#include "ui/base/chat_entry.h"
#include "ui/base/dialog_callback.h"
#include "ui/base/game_globals.h"
#include "ui/base/layout.h"
#include "ui/base/panel_colours.h"
#include "ui/base/panel_frame.h"
#include "ui/base/panel_layout.h"
#include "ui/base/popup_layer.h"
#include "ui/base/spr_frames.h"

namespace {

const char *const kFile = kPanelsLayoutFile;
using namespace KuiColour;
const eng::Color3B kOnline(255, 251, 107);
const eng::Color3B kOffline(0, 146, 156);
const char *const kPopupBackground = "ui/attribute_btn_1.png";
const char *const kButtonNormal = "ui/textbg2_1.png";
const char *const kButtonPressed = "ui/textbg2_2.png";

using KuiPanelLayout::Anchor;
using KuiPanelLayout::F;
using KuiPanelLayout::G;
using KuiPanelLayout::SizeOf;

// The position is the group number, which also serves as the row's index and tag, so the order has
// to match the group constants; the third entry is the black list.
const char *const kGroupTitles[KFriendGroups::GROUP_COUNT] = {"Hảo hữu", "Cừu nhân", "Sổ đen"};

} // namespace

KuiChatCentre *KuiChatCentre::create(eng::Ref *pTarget, KuiCallbackN pCallback) {
    KuiChatCentre *p = KuiMakeClosingLayer<KuiChatCentre>(pTarget, pCallback);
    // Made hidden with the settings: the open sound plays each time it is shown instead.
    if (p)
        p->addDialogData();
    return p;
}

// Fails when the background cannot be made, since the rest of the window hangs on it. The position
// is measured from the window's right edge: with A = 2 and B = 0, a background 400 wide in a
// window 1136 wide gets x = 1136 - 200 = 936.
bool KuiChatCentre::init() {
    m_WinSize = eng::Director::instance().winSize();
    m_pBackground = KuiFramePanel(this, TOUCH_PRIORITY, kBackground, KuiMissingPicture::EMPTY);
    if (!m_pBackground)
        return false;
    m_pBackground->setScale(F("KuiChatCentre.GeneratedScale.A", "A"));
    m_BgSize = m_pBackground->contentSize();
    const char *a = "KuiChatCentre.Generated.A";
    m_pBackground->setPosition(
        static_cast<float>(m_WinSize.width - KuiLayout::Div(m_BgSize.width, G(a, "A")) - G(a, "B")),
        static_cast<float>(KuiLayout::Div(m_WinSize.height, G(a, "C"))));
    return true;
}

// The layer lives on while hidden, so visibility is tested as well. Touches outside the background
// are not claimed and can go on to what lies behind.
bool KuiChatCentre::ccTouchBegan(eng::Touch *pTouch, eng::TouchEvent *) {
    return isVisible() && KuiTouchOnBackground(pTouch, m_pBackground);
}

// Builds the close button and both lists once. UpdateGroup comes last because it colours the group
// buttons and fills the member list made here.
void KuiChatCentre::addDialogData() {
    eng::Sprite *pNormal = g_CreateSprFrameSprite(kCloseSprite, 0);
    eng::Sprite *pPressed = pNormal ? g_CreateSprFrameSprite(kCloseSprite, 2) : nullptr;
    // The button needs both frames of its sprite. If either is absent it is left out, and the
    // lists are still built.
    if (pNormal && pPressed) {
        pNormal->setAnchorPoint(Anchor("KuiChatCentre.AutoLayout.Anchor.121.0"));
        pPressed->setAnchorPoint(Anchor("KuiChatCentre.AutoLayout.Anchor.126.0"));
        eng::MenuItemSprite *pClose =
            eng::MenuItemSprite::create(pNormal, pPressed, nullptr, [this](eng::Ref *s) { closePopLayer(s); });
        pClose->setTag(CLOSE_TAG);
        const char *b = "KuiChatCentre.Generated.B";
        pClose->setPosition(static_cast<float>(KuiLayout::Div(m_BgSize.width, G(b, "A"))), F(b, "B"));
        pClose->setScaleX(F("KuiChatCentre.CloseScale", "X"));
        pClose->setScaleY(F("KuiChatCentre.CloseScale", "Y"));
        eng::Menu *pMenu = eng::Menu::create({pClose});
        pMenu->setAnchorPoint(Anchor("KuiChatCentre.AutoLayout.Anchor.134.0"));
        pMenu->setPosition(F("KuiChatCentre.Generated.C", "A"), F("KuiChatCentre.Generated.C", "B"));
        pMenu->setTouchPriority(WIDGET_PRIORITY);
        m_pBackground->addChild(pMenu);
    }

    m_pWidgets = KuiAddWidgetLayer(m_pBackground, WIDGET_PRIORITY);

    m_pGroupList = eng::ListView::create();
    m_pGroupList->setDirection(1);
    m_pGroupList->setTouchEnabled(true);
    m_pGroupList->setGravity(eng::ListViewGravity::CenterHorizontal);
    m_pGroupList->setContentSize(SizeOf("KuiChatCentre.AutoLayout.Size.141.0"));
    m_pGroupList->setPosition(F("KuiChatCentre.Generated.D", "A"), F("KuiChatCentre.Generated.D", "B"));
    m_pGroupList->addEventListener([this](eng::Ref *s, eng::ListViewEventType t) { groupListEvent(s, t); });
    const eng::Size button(GROUP_BUTTON_W, GROUP_BUTTON_H);
    for (int i = 0; i < KFriendGroups::GROUP_COUNT; ++i) {
        eng::Button *p = eng::Button::create(kButtonNormal, kButtonPressed);
        p->setName("TextButton");
        p->setTouchEnabled(true);
        p->setScale9Enabled(true);
        p->setContentSize(button);
        p->setTitleText(kGroupTitles[i]);
        p->setTitleColor(i == m_nSelectedGroup ? kYellow : kWhite);
        eng::Layout *pRow = eng::Layout::create();
        pRow->setContentSize(button);
        p->setPosition(static_cast<float>(KuiLayout::Div(button.width, G("KuiChatCentre.Generated.F", "A"))),
                       static_cast<float>(KuiLayout::Div(button.height, G("KuiChatCentre.Generated.F", "B"))));
        // The button's tag is its group number, and GroupButton looks it up by that.
        pRow->addChild(p, 0, i);
        pRow->setTag(i);
        m_pGroupList->pushBackCustomItem(pRow);
    }
    m_pWidgets->addWidget(m_pGroupList);

    m_pMemberList = eng::ListView::create();
    m_pMemberList->setDirection(1);
    m_pMemberList->setTouchEnabled(true);
    m_pMemberList->setBounceEnabled(true);
    m_pMemberList->setContentSize(SizeOf("KuiChatCentre.AutoLayout.Size.151.0"));
    m_pMemberList->setPosition(F("KuiChatCentre.Generated.E", "A"), F("KuiChatCentre.Generated.E", "B"));
    m_pMemberList->addEventListener([this](eng::Ref *s, eng::ListViewEventType t) { memberListEvent(s, t); });
    m_pWidgets->addWidget(m_pMemberList);
    UpdateGroup();
}

// Turns the window's touches on or off and places it for that state. The child layers are switched
// one by one because they take touches of their own. Visibility is not changed here: closePopLayer
// hides the window itself, and whoever shows it has to make it visible.
void KuiChatCentre::_removeDelegate(bool bOn) {
    setTouchEnabled(bOn);
    if (m_pBackground)
        for (eng::Node *pChild : m_pBackground->children())
            if (auto *pLayer = dynamic_cast<eng::Layer *>(pChild))
                pLayer->setTouchEnabled(bOn);
    if (!m_pBackground)
        return;
    if (bOn) {
        const char *g = "KuiChatCentre.Generated.G";
        m_pBackground->setPosition(
            static_cast<float>(m_WinSize.width - KuiLayout::Div(m_BgSize.width, G(g, "A")) - G(g, "B")),
            static_cast<float>(KuiLayout::Div(m_WinSize.height, G(g, "C"))));
        // The open sound belongs to this branch, so it is heard when the window is shown and not
        // when it is built.
        if (g_pCoreShell)
            g_pCoreShell->OperationRequest(CORE_OP_PLAY_SOUND, 0, UI_SOUND_OPEN);
    } else {
        const char *h = "KuiChatCentre.Generated.H";
        m_pBackground->setPosition(static_cast<float>(m_WinSize.width * G(h, "A")),
                                   static_cast<float>(KuiLayout::Div(m_WinSize.height, G(h, "B"))));
    }
}

void KuiChatCentre::closePopLayer(eng::Ref *) {
    // The callback may drop the last outside reference to this window. Holding one here keeps the
    // object alive for the two calls that follow it.
    retain();
    if (m_pTarget && m_pCallback)
        (m_pTarget->*m_pCallback)(this);
    _removeDelegate(false);
    setVisible(false);
    release();
}

// Starts the friend data afresh: drops the rows and the known states, then asks the server for the
// groups. The member list stays empty until the next UpdateGroup, for instance when AddFriendInfo
// brings a new member of the selected group.
void KuiChatCentre::CreateSeverUnit() {
    if (m_pMemberList)
        m_pMemberList->removeAllItems();
    m_Groups.ClearStates();
    if (g_pCoreShell) {
        std::vector<uint8_t> msg = g_FriendGroupQueryMsg();
        g_pCoreShell->SendNewDataToServer(msg.data(), static_cast<int>(msg.size()));
    }
}

// The player's own name goes along with the file to m_Groups. Loading may change the group on
// view, so the rows are rebuilt afterwards.
void KuiChatCentre::LoadPrivateSetting(KIniFile *pFile) {
    const std::string own = g_ClientPlayerName();
    m_Groups.LoadPrivateSetting(pFile, own.c_str());
    UpdateGroup();
}

void KuiChatCentre::SavePrivateSetting(KIniFile *pFile) {
    m_Groups.SavePrivateSetting(pFile);
}

// The result tells whether m_Groups accepted the entry, and bAdded whether it was new. An accepted
// entry that adds nobody returns true without a rebuild, which would also throw the list back to
// its top.
bool KuiChatCentre::AddFriendInfo(int nGroup, const char *pName, const char *pData) {
    bool bAdded = false;
    if (!m_Groups.AddFriendInfo(nGroup, pName, pData, &bAdded))
        return false;
    if (bAdded && nGroup == m_nSelectedGroup)
        UpdateGroup();
    return true;
}

// Rebuilds the rows when the named member is in the group on view, because a new state can change
// both colour and place. The online sound does not depend on which group is selected.
bool KuiChatCentre::FriendStatus(int nGroup, const char *pName, int nState) {
    if (!m_Groups.FriendStatus(nGroup, pName, nState))
        return false;
    if (nGroup == m_nSelectedGroup && m_Groups.IsMember(nGroup, pName))
        UpdateGroup();
    if (nState == KFriendGroups::STATE_ONLINE && g_pCoreShell)
        g_pCoreShell->OperationRequest(CORE_OP_PLAY_SOUND, 0, UI_SOUND_ONLINE);
    return true;
}

void KuiChatCentre::SendEndRelation(int nRelation, const std::string &name) {
    // A group without a relation has nothing to end on the server, so callers can pass its value
    // without a test of their own.
    if (!g_pCoreShell || nRelation == KFriendGroups::RELATION_NONE)
        return;
    std::vector<uint8_t> msg = g_FriendEndRelationMsg(nRelation, name.c_str());
    g_pCoreShell->SendNewDataToServer(msg.data(), static_cast<int>(msg.size()));
}

// Removes the name locally first, so a name that m_Groups does not delete sends no message. With
// bNotify false the change stays on this side.
bool KuiChatCentre::DeleteFriend(int nGroup, const char *pName, bool bNotify) {
    if (!m_Groups.DeleteFriend(nGroup, pName))
        return false;
    if (bNotify)
        SendEndRelation(m_Groups.RelationOfGroup(nGroup), KFriendGroups::BoundedName(pName));
    if (nGroup == m_nSelectedGroup)
        UpdateGroup();
    return true;
}

void KuiChatCentre::AddBlackList(const char *pName, const char *pData) {
    const std::string own = g_ClientPlayerName();
    // The rows are rebuilt when the entry was taken and the black list is on view; another
    // selected group is not disturbed.
    if (m_Groups.AddBlackList(pName, pData, own.c_str()) && m_nSelectedGroup == KFriendGroups::GROUP_BLACK_LIST)
        UpdateGroup();
}

void KuiChatCentre::RemoveBlackList(const char *pName) {
    if (!m_Groups.IsInBlackName(pName))
        return;
    // The name is copied before the removal, so the later steps do not depend on where pName
    // points once the entry is gone.
    const std::string name = KFriendGroups::BoundedName(pName);
    m_Groups.RemoveBlackList(name.c_str());
    // "Sổ đen" has no relation: nothing travels.
    SendEndRelation(m_Groups.RelationOfGroup(KFriendGroups::GROUP_BLACK_LIST), name);
    if (m_nSelectedGroup == KFriendGroups::GROUP_BLACK_LIST)
        UpdateGroup();
}

// Recolours the group buttons and rebuilds the member rows from nothing, so buttons fetched
// earlier are no longer in the list afterwards. It can run before the lists exist, since
// GroupButton returns null and the member part is skipped.
void KuiChatCentre::UpdateGroup() {
    for (int i = 0; i < KFriendGroups::GROUP_COUNT; ++i)
        if (eng::Button *p = GroupButton(i))
            p->setTitleColor(i == m_nSelectedGroup ? kYellow : kWhite);
    if (!m_pMemberList)
        return;
    m_pMemberList->removeAllItems();
    int nOnline = 0;
    const std::vector<std::string> names = m_Groups.OrderedMembers(m_nSelectedGroup, &nOnline);
    for (size_t i = 0; i < names.size(); ++i) {
        // The names come with the online members first, and nOnline marks the border. With 5 names
        // and nOnline at 2, rows 0 and 1 take the online size, place and colour, and rows 2 to 4
        // the offline ones.
        const bool bOnline = static_cast<int>(i) < nOnline;
        const eng::Size button =
            SizeOf(bOnline ? "KuiChatCentre.AutoLayout.Size.471.0" : "KuiChatCentre.AutoLayout.Size.490.0");
        const eng::Size row =
            SizeOf(bOnline ? "KuiChatCentre.AutoLayout.Size.477.0" : "KuiChatCentre.AutoLayout.Size.496.0");
        const char *place = bOnline ? "KuiChatCentre.Generated.I" : "KuiChatCentre.Generated.J";
        eng::Button *p = eng::Button::create();
        p->setName("TextButton");
        p->setTouchEnabled(true);
        p->setScale9Enabled(true);
        p->setContentSize(button);
        p->setTitleFontSize(MEMBER_FONT);
        p->setTitleText(tcvn2utf8(names[i], 1));
        p->setTitleColor(bOnline ? kOnline : kOffline);
        // The title is converted for display, while the string tag keeps the stored name, by which
        // OnSelPopup finds the member in the groups.
        p->setStringTag(names[i]);
        eng::Layout *pRow = eng::Layout::create();
        pRow->setContentSize(row);
        p->setPosition(static_cast<float>(KuiLayout::Div(row.width, G(place, "A"))),
                       static_cast<float>(KuiLayout::Div(row.height, G(place, "B"))));
        pRow->addChild(p, 2, MEMBER_BUTTON_TAG);
        pRow->setTag(static_cast<int>(i));
        m_pMemberList->pushBackCustomItem(pRow);
    }
    m_pMemberList->refreshView();
    m_pMemberList->jumpToTop();
}

// Gives null for a row outside the list, including -1, so callers can pass a selected index
// without checking it.
eng::Button *KuiChatCentre::MemberButton(int nRow) const {
    if (!m_pMemberList || nRow < 0 || nRow >= static_cast<int>(m_pMemberList->items().size()))
        return nullptr;
    return dynamic_cast<eng::Button *>(m_pMemberList->itemAt(nRow)->childByTag(MEMBER_BUTTON_TAG));
}

eng::Button *KuiChatCentre::GroupButton(int nGroup) const {
    if (!m_pGroupList || nGroup < 0 || nGroup >= static_cast<int>(m_pGroupList->items().size()))
        return nullptr;
    return dynamic_cast<eng::Button *>(m_pGroupList->itemAt(nGroup)->childByTag(nGroup));
}

// The member list is emptied before the range check: an index outside the groups leaves it empty
// and the selected group as it was.
void KuiChatCentre::SelectGroup(int nGroup) {
    if (m_pMemberList)
        m_pMemberList->removeAllItems();
    if (nGroup < 0 || nGroup >= KFriendGroups::GROUP_COUNT)
        return;
    m_nSelectedGroup = nGroup;
    UpdateGroup();
}

void KuiChatCentre::groupListEvent(eng::Ref *, eng::ListViewEventType type) {
    if (type != eng::ListViewEventType::SelectedItemEnd || !m_pGroupList)
        return;
    // Rows were added in group order, so the row index is the group number.
    SelectGroup(m_pGroupList->currentSelectedIndex());
}

// Opens the action popup when a tap on a member ends. m_bPopupOpen keeps a second popup from being
// stacked on the first, and OnSelPopup clears it.
void KuiChatCentre::memberListEvent(eng::Ref *, eng::ListViewEventType type) {
    if (type != eng::ListViewEventType::SelectedItemEnd || !m_pMemberList || m_bPopupOpen)
        return;
    // The row index is remembered because the popup's callback receives the pressed button, not
    // the member.
    m_nSelectedMember = m_pMemberList->currentSelectedIndex();
    eng::Button *pMember = MemberButton(m_nSelectedMember);
    // This return has to come before the popup is made, since its title is taken from the member's
    // button.
    if (!pMember)
        return;
    PopupLayer *p = PopupLayer::create(kPopupBackground, 0);
    p->setTitle(pMember->titleText().c_str(), 16);
    p->setContentSize(SizeOf("KuiChatCentre.AutoLayout.Size.671.0"));
    p->addButton(kButtonNormal, kButtonPressed, "Gửi tin", POPUP_SEND, 14, 0);
    p->addButton(kButtonNormal, kButtonPressed, "Lược bỏ", POPUP_REMOVE, 14, 0);
    p->addButton(kButtonNormal, kButtonPressed, "Đóng", POPUP_CLOSE, 14, 0);
    p->setCallbackFunc(this, static_cast<DialogCallback>(&KuiChatCentre::OnSelPopup));
    addChild(p, 10, POPUP_TAG);
    m_bPopupOpen = true;
    // The list sits above the popup in the touch order: it waits until the choice is made.
    m_pMemberList->setTouchEnabled(false);
}

void KuiChatCentre::OnSelPopup(eng::Node *pButton) {
    // The flag and the list's touch are restored before the checks below. An early return would
    // otherwise leave the list dead and block further popups.
    m_bPopupOpen = false;
    if (m_pMemberList)
        m_pMemberList->setTouchEnabled(true);
    eng::Button *pMember = MemberButton(m_nSelectedMember);
    if (!pButton || !pMember)
        return;
    // The title is what the chat box takes (UTF-8); the groups key the stored name.
    const std::string title = pMember->titleText();
    // Both texts are held as strings of their own, because removing the member rebuilds the list
    // and takes this button out of it.
    const std::string stored = pMember->stringTag();
    switch (pButton->tag()) {
    case POPUP_SEND:
        // The player's own name is converted to UTF-8 as the title was, so that the two compare
        // alike; writing to oneself is skipped.
        if (!title.empty() && title != tcvn2utf8(g_ClientPlayerName(), 1))
            if (iChatEntry *w = KChatEntryLink::Get())
                w->SetChatInputText(0, title.c_str());
        break;
    case POPUP_REMOVE:
        if (stored.empty())
            break;
        // The black list has its own way out, while the other groups go through DeleteFriend with
        // the server told.
        if (m_nSelectedGroup == KFriendGroups::GROUP_BLACK_LIST)
            RemoveBlackList(stored.c_str());
        else
            DeleteFriend(m_nSelectedGroup, stored.c_str(), true);
        break;
    // The close button needs no action of its own, as the state was already restored above.
    default:
        break;
    }
}
