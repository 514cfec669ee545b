/*
 * Runs the team panel: a list of members, a list of players nearby, two tick boxes and a row of
 * buttons that send team requests to the core. UpdateData takes a team record or fetches one, sets
 * the boxes to match and rebuilds both lists. Rows and record vectors are filled in the same
 * order, so a selected row's index is also the index of its record, and the two must be replaced
 * together. While the player has no team, the member list can show a sim bot team instead;
 * m_bSimTeam marks that state and blocks the requests that would act on a real team.
 */
#include "ui/character/team.h"

#include <cstring>
#include <string>

#include "base/code_page.h"
#include "core/npc/npc.h"
#include "core/npc/npc_set.h"
#include "core/world/core_shell.h"
#include "core/world/core_shell_ids.h"
#include "core/world/game_world.h"
#include "platform/engine/button.h"
#include "platform/engine/check_box.h"
#include "platform/engine/layout.h"
#include "platform/engine/list_view.h"
#include "platform/engine/menu.h"
#include "platform/engine/menu_item.h"
#include "platform/engine/sprite.h"
#include "platform/engine/touch.h"
#include "platform/engine/touch_dispatcher.h"
#include "platform/engine/widget_layer.h"
#include "ui/base/game_globals.h"
#include "ui/base/layout.h"
#include "ui/base/panel_frame.h"
#include "ui/base/panel_layout.h"
#include "ui/base/popup_layer.h"
#include "ui/character/skill.h"

// The index is the button's tag, so this table, kButtonSection and kButtonAnchor must all keep the
// order of the BTN_ values.
const char *const KuiTeam::kButtonUtf8[BTN_COUNT] = {
    "\\spr\\Ui3\\组队\\关闭.spr",     "\\Spr\\Ui3\\组队\\邀请加入.spr", "\\Spr\\Ui3\\组队\\踢出队伍.spr",
    "\\Spr\\Ui3\\组队\\队长移交.spr", "\\Spr\\Ui3\\组队\\刷新列表.spr", "\\Spr\\Ui3\\组队\\离开队伍.spr",
};

namespace {

const char *const kFile = kPanelsLayoutFile;
const eng::Color3B kName(0, 255, 0);
const eng::Color3B kSelected(255, 255, 0);

const char *const kButtonSection[KuiTeam::BTN_COUNT] = {"Team.Menu.Close",   "Team.Menu.Invite",  "Team.Menu.Kick",
                                                        "Team.Menu.Appoint", "Team.Menu.Refresh", "Team.Menu.Leave"};
// The first name of a pair is the anchor for the normal sprite, the second for the selected one.
const char *const kButtonAnchor[KuiTeam::BTN_COUNT][2] = {
    {"KuiTeam.AutoLayout.Anchor.216.0", "KuiTeam.AutoLayout.Anchor.221.0"},
    {"KuiTeam.AutoLayout.Anchor.235.0", "KuiTeam.AutoLayout.Anchor.240.0"},
    {"KuiTeam.AutoLayout.Anchor.255.0", "KuiTeam.AutoLayout.Anchor.260.0"},
    {"KuiTeam.AutoLayout.Anchor.274.0", "KuiTeam.AutoLayout.Anchor.279.0"},
    {"KuiTeam.AutoLayout.Anchor.293.0", "KuiTeam.AutoLayout.Anchor.298.0"},
    {"KuiTeam.AutoLayout.Anchor.313.0", "KuiTeam.AutoLayout.Anchor.318.0"},
};

constexpr auto F = &KuiPanelLayout::G;
constexpr auto P = &KuiPanelLayout::Point;
constexpr auto S = &KuiPanelLayout::SizeOf;
// The archive names its sprites in GBK, so the UTF-8 path is converted first. The converted string
// is a temporary that lives until GetiniData returns. Null when the frame does not load.
eng::Texture *Frame(const char *pUtf8, int nFrame) {
    return KuiSkill::GetiniData(utf2gbk(pUtf8).c_str(), nFrame);
}

// Frame 0 the background, 2 the selected one and the cross, 1 the disabled cross; null when a
// frame does not load.
eng::CheckBox *MakeBox(const char *pUtf8) {
    eng::Texture *p0 = Frame(pUtf8, 0), *p1 = Frame(pUtf8, 1), *p2 = Frame(pUtf8, 2);
    if (!p0 || !p1 || !p2)
        return nullptr;
    eng::CheckBox *pBox = eng::CheckBox::create();
    pBox->loadTextures(p0, p2, p2, p0, p1);
    pBox->setTouchEnabled(true);
    return pBox;
}

} // namespace

KuiTeam *KuiTeam::create(eng::Ref *pTarget, KuiCallbackN pCallback) {
    KuiTeam *p = eng::createObject<KuiTeam>();
    if (!p)
        return nullptr;
    // Open before the lists are filled: they ask live() for the core's data.
    p->Opened(pTarget, pCallback, false);
    p->addDialogData();
    PlayDialogOpenSound();
    return p;
}

bool KuiTeam::init() {
    if (!eng::Layer::init())
        return false;
    // The panel can't exist without this frame, as the lists, boxes and menu are all laid out on
    // the background; any other missing frame only cuts addDialogData short.
    eng::Texture *pBack = Frame(kBackgroundUtf8, 0);
    if (!pBack)
        return false;
    m_pBackground = eng::Sprite::createWithTexture(pBack);
    ApplyLayoutToNode(m_pBackground, kFile, "Team.Root");
    m_pBackground->setScale(static_cast<float>(F("Team.Root", "Scale")));
    addChild(m_pBackground);
    TakeTouches(TOUCH_PRIORITY);
    return true;
}

bool KuiTeam::live() const {
    return g_pCoreShell && g_pGameWorld && m_bOpen;
}

// Builds the panel in steps and stops at the first texture that fails to load, leaving the later
// members null. If the follow box is missing, for instance, there are no lists and no menu, which
// is why the other methods test these pointers before use.
void KuiTeam::addDialogData() {
    if (!g_pCoreShell || !m_pBackground)
        return;
    // Needed before the lists are filled, since buildRows sizes each row and its button from it.
    m_RowSize = S("Team.ListItem");
    eng::WidgetLayer *pWidgets = KuiAddWidgetLayer(m_pBackground, TOUCH_PRIORITY - 1, 2);

    m_pCreateBox = MakeBox(kCreateBoxUtf8);
    if (!m_pCreateBox)
        return;
    ApplyLayoutToNode(m_pCreateBox, kFile, "Team.CreateTeam");
    m_pCreateBox->addEventListener(
        [this](eng::Ref *s, eng::CheckBoxEventType t) { selectedCreateTeamEvent(s, static_cast<int>(t)); });
    pWidgets->addWidget(m_pCreateBox);

    m_pFollowBox = MakeBox(kFollowBoxUtf8);
    if (!m_pFollowBox)
        return;
    ApplyLayoutToNode(m_pFollowBox, kFile, "Team.PKFollowCaptain");
    m_pFollowBox->addEventListener(
        [this](eng::Ref *s, eng::CheckBoxEventType t) { selectedPKFollowCaptainEvent(s, static_cast<int>(t)); });
    // Stays hidden until UpdateData finds the player in a team without being its captain.
    m_pFollowBox->setVisible(false);
    m_pFollowBox->setEnabled(false);
    pWidgets->addWidget(m_pFollowBox);

    auto makeList = [&](const char *pSection, bool bMembers) {
        eng::ListView *pList = eng::ListView::create();
        pList->setDirection(1);
        pList->setTouchEnabled(true);
        pList->setBounceEnabled(true);
        pList->setContentSize(S(pSection));
        ApplyLayoutInParent(pList, m_pBackground, kFile, pSection);
        // The handler outlives makeList, so bMembers is captured by value here, while the outer
        // lambda can use references because it runs only inside this method.
        pList->addEventListener([this, bMembers](eng::Ref *s, eng::ListViewEventType t) {
            if (bMembers)
                selectedPlayersListItemEvent(s, static_cast<int>(t));
            else
                selectedItemEvent(s, static_cast<int>(t));
        });
        pWidgets->addWidget(pList);
        return pList;
    };
    m_pMembers = makeList("Team.PlayersList", true);
    // The nearby list doesn't exist yet, so the OnRefresh inside this call returns at once; the
    // nearby rows come from the explicit call below.
    UpdateData(nullptr);
    m_pMembers->refreshView();
    m_pMembers->jumpToBottom();
    m_pNearby = makeList("Team.NearbyPlayersList", false);
    OnRefresh();
    m_pNearby->refreshView();
    m_pNearby->jumpToBottom();

    // Items are gathered first and the menu made only when all have loaded. One missing frame
    // therefore means no menu at all, and button() then returns null.
    std::vector<eng::MenuItem *> items;
    for (int i = 0; i < BTN_COUNT; ++i) {
        eng::Texture *pNormal = Frame(kButtonUtf8[i], 0);
        // Tried only when the normal frame loaded, so the single check below covers both textures.
        eng::Texture *pSelectedTex = pNormal ? Frame(kButtonUtf8[i], 2) : nullptr;
        if (!pSelectedTex)
            return;
        eng::Sprite *a = eng::Sprite::createWithTexture(pNormal);
        a->setAnchorPoint(P(kButtonAnchor[i][0], "AnchorPoint"));
        eng::Sprite *b = eng::Sprite::createWithTexture(pSelectedTex);
        b->setAnchorPoint(P(kButtonAnchor[i][1], "AnchorPoint"));
        eng::MenuItemSprite *pItem =
            eng::MenuItemSprite::create(a, b, nullptr, [this](eng::Ref *s) { buttonCallBackFunc(s); });
        ApplyLayoutInParent(pItem, m_pBackground, kFile, kButtonSection[i]);
        // buttonCallBackFunc switches on this tag and button() looks the item up by it.
        pItem->setTag(i);
        items.push_back(pItem);
    }
    eng::Menu *pMenu = eng::Menu::create();
    for (eng::MenuItem *pItem : items)
        pMenu->addChild(pItem, 0, pItem->tag());
    pMenu->setAnchorPoint(P("KuiTeam.AutoLayout.Anchor.325.0", "AnchorPoint"));
    ApplyLayoutToNode(pMenu, kFile, "Team.Menu");
    m_pBackground->addChild(pMenu);
    m_pMenu = pMenu;
}

eng::Node *KuiTeam::button(int nTag) const {
    return m_pMenu ? m_pMenu->childByTag(nTag) : nullptr;
}

// Appends one row per record and removes nothing, so callers empty the list first; otherwise row
// numbers would no longer match the record vector.
void KuiTeam::buildRows(eng::ListView *pList, const std::vector<KUiPlayerItem> &records) {
    if (!pList)
        return;
    const int nFont = KuiLayout::ToInt(F("Team.ListItem", "TitleFontSize"));
    const eng::Vec2 align = P("Team.ListItem", "ButtonAlign");
    for (const KUiPlayerItem &r : records) {
        // One byte longer than the field and zeroed, so a name that fills the whole field still
        // ends in a terminator.
        char szName[sizeof r.Name + 1] = {};
        std::memcpy(szName, r.Name, sizeof r.Name);
        eng::Button *pButton = eng::Button::create();
        pButton->setName("TextButton");
        pButton->setTouchEnabled(true);
        pButton->setScale9Enabled(true);
        pButton->setContentSize(m_RowSize);
        pButton->setTitleFontSize(static_cast<float>(nFont));
        pButton->setTitleText(tcvn2utf8(szName, 1));
        pButton->setTitleColor(kName);
        // The alignment is a fraction of the row: 0.5 across a row 200 wide puts the button at x =
        // 100.
        pButton->setPosition(m_RowSize.width * align.x, m_RowSize.height * align.y);
        eng::Layout *pRow = eng::Layout::create();
        pRow->setContentSize(m_RowSize);
        pRow->addChild(pButton, 2, TAG_ROW_BUTTON);
        // Carries the player's index from the record; the selection handlers here go by the row's
        // position instead.
        pRow->setTag(r.nIndex);
        pList->pushBackCustomItem(pRow);
    }
}

// Repaints the whole list rather than one row, which also returns the previously selected name to
// green. An index of -1 leaves no row highlighted.
void KuiTeam::recolour(eng::ListView *pList, int nSelected) {
    if (!pList)
        return;
    const auto &rows = pList->items();
    for (size_t i = 0; i < rows.size(); ++i)
        if (auto *b = dynamic_cast<eng::Button *>(rows[i]->childByTag(TAG_ROW_BUTTON)))
            b->setTitleColor(static_cast<int>(i) == nSelected ? kSelected : kName);
}

// Puts the panel back to the state of having no team. Rows, records and selections go together so
// that no index is left pointing at a removed record, and a sim team view ends here too.
void KuiTeam::Clear() {
    if (m_pCreateBox) {
        m_pCreateBox->setSelected(false);
        m_pCreateBox->setEnabled(true);
    }
    m_Team = KUiPlayerTeam{};
    m_MemberRecords.clear();
    m_NearbyRecords.clear();
    for (eng::ListView *p : {m_pMembers, m_pNearby})
        if (p) {
            p->removeAllItems();
            p->refreshView();
        }
    m_nMemberSel = m_nNearbySel = -1;
    m_bSimTeam = false;
    m_nSimTeamId = -1;
}

// Null means fetch the team from the core. A caller's record must not be m_Team itself, because
// Clear blanks that before the copy is made.
void KuiTeam::UpdateData(const KUiPlayerTeam *pTeam) {
    if (!g_pCoreShell || !g_pGameWorld)
        return;
    Clear();
    // If the core returns 0, the record is blanked again, so whatever it may have written is
    // dropped and the panel shows no team.
    if (pTeam)
        m_Team = *pTeam;
    else if (g_pCoreShell->TeamOperation(CORE_TEAM_GET_INFO, reinterpret_cast<uintptr_t>(&m_Team), 0) == 0)
        m_Team = KUiPlayerTeam{};
    // Either box may be null if addDialogData stopped early.
    auto show = [](eng::CheckBox *p, bool bVisible, bool bEnabled) {
        if (p) {
            p->setVisible(bVisible);
            p->setEnabled(bEnabled);
        }
    };
    // Tested before the member count, so a captain counts as having a team even if the count is 0.
    // The create box is then ticked and locked.
    if (m_Team.bCaptain) {
        if (m_pCreateBox)
            m_pCreateBox->setSelected(true);
        show(m_pCreateBox, true, false);
        show(m_pFollowBox, false, false);
    } else if (m_Team.cNumMember == 0) {
        if (m_pCreateBox)
            m_pCreateBox->setSelected(false);
        show(m_pCreateBox, true, true);
        show(m_pFollowBox, false, false);
        // With no team there are no members to fetch, but the nearby players are still wanted for
        // an invitation.
        OnRefresh();
        return;
    } else {
        if (m_pCreateBox)
            m_pCreateBox->setSelected(false);
        // An ordinary member can't create a team, so that box gives way to the follow box, which
        // takes its tick from the team record.
        show(m_pCreateBox, false, false);
        show(m_pFollowBox, true, true);
        if (m_pFollowBox)
            m_pFollowBox->setSelected(m_Team.bPKFollow != 0);
    }
    // The count is a signed byte from the server: a negative one lists nobody.
    const int n = m_Team.cNumMember > 0 ? m_Team.cNumMember : 0;
    std::vector<KUiPlayerItem> records(static_cast<size_t>(n), KUiPlayerItem{});
    // Accepted only when the core fills exactly the number asked for. If 5 are wanted and 3 come
    // back, no member is listed, rather than three names and two blank rows.
    if (g_pCoreShell->TeamOperation(CORE_TEAM_GET_MEMBERS, reinterpret_cast<uintptr_t>(records.data()), n) == n) {
        m_MemberRecords = std::move(records);
        buildRows(m_pMembers, m_MemberRecords);
        if (m_pMembers)
            m_pMembers->refreshView();
    }
    OnRefresh();
}

// Asks the core twice, first without a buffer for the count, then with a buffer of that size. The
// old rows, records and selection are dropped beforehand, so an early return leaves an empty list
// and not a stale one.
void KuiTeam::OnRefresh() {
    if (!g_pCoreShell || !g_pGameWorld || !m_pNearby)
        return;
    m_pNearby->removeAllItems();
    m_nNearbySel = -1;
    m_NearbyRecords.clear();
    int n = static_cast<int>(g_pCoreShell->GetGameData(CORE_DATA_AROUND_PLAYERS_FOR_TEAM, 0, 0));
    if (n < 1)
        return;
    // Players in view are NPCs: never more than the pool holds.
    if (n > MAX_NPC)
        n = MAX_NPC;
    std::vector<KUiPlayerItem> records(static_cast<size_t>(n), KUiPlayerItem{});
    int got = static_cast<int>(
        g_pCoreShell->GetGameData(CORE_DATA_AROUND_PLAYERS_FOR_TEAM, reinterpret_cast<uintptr_t>(records.data()), n));
    if (got < 1)
        return;
    if (got > n) // never read past what was handed over
        got = n;
    // Drops unfilled records at the end: if the first call counts 12 and the second delivers 10,
    // two blank rows are avoided.
    records.resize(static_cast<size_t>(got));
    m_NearbyRecords = std::move(records);
    buildRows(m_pNearby, m_NearbyRecords);
    m_pNearby->refreshView();
}

// Turns a button's tag into a request to the core. Apart from close and refresh, nothing on the
// panel changes here; the lists follow when UpdateData next runs.
void KuiTeam::buttonCallBackFunc(eng::Ref *pSender) {
    if (!g_pCoreShell || !g_pGameWorld || !pSender || !m_pNearby)
        return;
    eng::Node *pNode = dynamic_cast<eng::Node *>(pSender);
    if (!pNode)
        return;
    const int nTag = pNode->tag();
    // In this state m_MemberRecords holds bots and not the player's own team, so kicking or
    // appointing from it would name the wrong people. Close and refresh still work.
    if (m_bSimTeam && (nTag == BTN_INVITE || nTag == BTN_KICK || nTag == BTN_APPOINT || nTag == BTN_LEAVE))
        return;
    // Checked against the vector's present size, since the selection starts at -1 and returns
    // there whenever the list is rebuilt.
    const bool bMember =
        !m_MemberRecords.empty() && m_nMemberSel >= 0 && m_nMemberSel < static_cast<int>(m_MemberRecords.size());
    switch (nTag) {
    case BTN_CLOSE:
        closePopLayer(nullptr);
        break;
    case BTN_INVITE:
        if (m_nNearbySel < 0 || m_nNearbySel >= static_cast<int>(m_NearbyRecords.size()))
            break;
        // An invitation needs a team, so the request to create one goes out first. m_Team keeps
        // its count of 0 until the next UpdateData.
        if (m_Team.cNumMember == 0)
            g_pCoreShell->TeamOperation(CORE_TEAM_CREATE, 0, 0);
        g_pCoreShell->TeamOperation(CORE_TEAM_INVITE, reinterpret_cast<uintptr_t>(&m_NearbyRecords[m_nNearbySel]), 0);
        break;
    case BTN_KICK:
        if (bMember)
            g_pCoreShell->TeamOperation(CORE_TEAM_KICK, reinterpret_cast<uintptr_t>(&m_MemberRecords[m_nMemberSel]), 0);
        break;
    case BTN_APPOINT:
        if (bMember)
            g_pCoreShell->TeamOperation(CORE_TEAM_CHANGE_CAPTAIN,
                                        reinterpret_cast<uintptr_t>(&m_MemberRecords[m_nMemberSel]), 0);
        break;
    case BTN_REFRESH:
        OnRefresh();
        // OnRefresh returns before its own refreshView when nobody is near, so this call covers
        // the emptied list.
        m_pNearby->refreshView();
        break;
    case BTN_LEAVE:
        g_pCoreShell->TeamOperation(CORE_TEAM_LEAVE, 0, 0);
        break;
    default:
        break;
    }
}

void KuiTeam::selectedCreateTeamEvent(eng::Ref *, int nEvent) {
    if (!g_pCoreShell || !g_pGameWorld || m_bSimTeam)
        return;
    // Unticking sends nothing, and neither does a tick when m_Team already counts members.
    if (nEvent == static_cast<int>(eng::CheckBoxEventType::Selected) && m_Team.cNumMember == 0)
        g_pCoreShell->TeamOperation(CORE_TEAM_CREATE, 0, 0);
}

// Ticking sends 1 as the last argument and unticking sends 0; other events are ignored.
void KuiTeam::selectedPKFollowCaptainEvent(eng::Ref *, int nEvent) {
    if (!g_pCoreShell || !g_pGameWorld || m_bSimTeam)
        return;
    if (nEvent == static_cast<int>(eng::CheckBoxEventType::Selected))
        g_pCoreShell->TeamOperation(CORE_TEAM_PK_FOLLOW, 0, 1);
    else if (nEvent == static_cast<int>(eng::CheckBoxEventType::Unselected))
        g_pCoreShell->TeamOperation(CORE_TEAM_PK_FOLLOW, 0, 0);
}

// Acts only on the event that ends a selection. The row number is stored as it is, because
// buildRows adds rows in the order of m_MemberRecords.
void KuiTeam::selectedPlayersListItemEvent(eng::Ref *pSender, int nEvent) {
    if (nEvent != static_cast<int>(eng::ListViewEventType::SelectedItemEnd) || !pSender || !m_pMembers)
        return;
    m_nMemberSel = m_pMembers->currentSelectedIndex();
    recolour(m_pMembers, m_nMemberSel);
}

void KuiTeam::selectedItemEvent(eng::Ref *pSender, int nEvent) {
    if (nEvent != static_cast<int>(eng::ListViewEventType::SelectedItemEnd) || !pSender || !m_pNearby)
        return;
    m_nNearbySel = m_pNearby->currentSelectedIndex();
    recolour(m_pNearby, m_nNearbySel);
    // Picking a nearby player drops any sim team on show. With a real team the call is skipped, as
    // it would wipe the player's own member rows.
    if (m_Team.cNumMember == 0)
        ClearSimBotTeamView();
}

// Borrows the member list to show a bot team, and only while the player has no team of their own.
// The previous view is cleared first, so an unknown or empty team leaves the list blank.
void KuiTeam::ShowSimBotTeam(int nTeamId) {
    if (m_Team.cNumMember != 0 || !m_pMembers)
        return;
    ClearSimBotTeamView();
    // With a null buffer this only counts; the second call below fills at most n records.
    int n = NpcSet.GetSimBotTeamMembers(nTeamId, nullptr, 0);
    if (n < 1)
        return;
    if (n > SIM_TEAM_MAX_ROWS)
        n = SIM_TEAM_MAX_ROWS;
    std::vector<KUiPlayerItem> records(static_cast<size_t>(n), KUiPlayerItem{});
    int got = NpcSet.GetSimBotTeamMembers(nTeamId, records.data(), n);
    if (got < 1)
        return;
    if (got > n)
        got = n;
    records.resize(static_cast<size_t>(got));
    m_MemberRecords = std::move(records);
    // Set only once records have arrived, so a failed lookup doesn't leave the invite and create
    // controls blocked.
    m_bSimTeam = true;
    m_nSimTeamId = nTeamId;
    m_nMemberSel = -1;
    // selectedCreateTeamEvent ignores ticks while m_bSimTeam is set, so the box is greyed out to
    // match.
    if (m_pCreateBox)
        m_pCreateBox->setEnabled(false);
    buildRows(m_pMembers, m_MemberRecords);
    m_pMembers->refreshView();
}

// Empties the member side only; unlike Clear it keeps m_Team, the nearby rows and their selection.
// Both callers first make sure the player has no team.
void KuiTeam::ClearSimBotTeamView() {
    m_MemberRecords.clear();
    if (m_pMembers) {
        m_pMembers->removeAllItems();
        m_pMembers->refreshView();
    }
    m_nMemberSel = -1;
    m_bSimTeam = false;
    m_nSimTeamId = -1;
    // The count is checked so that a captain's locked box is not opened again.
    if (m_Team.cNumMember == 0 && m_pCreateBox)
        m_pCreateBox->setEnabled(true);
}

bool KuiTeam::ccTouchBegan(eng::Touch *pTouch, eng::TouchEvent *) {
    if (!pTouch || !m_pBackground)
        return false;
    // Measured in the background's own space, so its position and scale need no handling here.
    // Touches inside the frame are claimed and those outside are declined.
    const eng::Vec2 p = pTouch->locationInNode(m_pBackground);
    const eng::Size s = m_pBackground->contentSize();
    return eng::Rect(0, 0, s.width, s.height).contains(p);
}

void KuiTeam::closePopLayer(eng::Node *pSender) {
    CloseModal(pSender);
}
