// The HUD's buttons: the control bar, the quick-use items, the tools, the PK menu, the hide
// toggles, the map and panel buttons, and the context menu on the selected player.

#include <cstring>
#include <string>

#include "autoplay/auto_play_panel.h"
#include "base/code_page.h"
#include "base/sprintf.h"
#include "core/npc/npc.h"
#include "core/player/ime_item.h"
#include "core/player/player.h"
#include "core/world/core_globals.h"
#include "core/world/core_shell.h"
#include "core/world/core_shell_ids.h"
#include "core/world/sub_world.h"
#include "core/world/ui_records.h"
#include "platform/engine/button.h"
#include "platform/engine/menu_item.h"
#include "platform/engine/widget_layer.h"
#include "scene/big_map.h"
#include "scene/game_world.h"
#include "scene/system_message_node.h"
#include "scene/world_map.h"
#include "ui/base/campaign_panel.h"
#include "ui/base/game_globals.h"
#include "ui/character/information.h"
#include "ui/character/team2.h"
#include "ui/chat/chat_centre.h"
#include "ui/chat/player_fun.h"

namespace {

const char *const F = GameWorld::kLayoutFile;
const eng::Color3B kYellow(255, 255, 0);
const eng::Color3B kWhite(255, 255, 255);
const eng::Color3B kPkTitle(125, 255, 216);
constexpr int kContextMenuTag = 1;
constexpr int kContextMenuZ = 1003;
constexpr int kNpcKindPlayer = 1;
constexpr int kTaskGameMaster = 239;
constexpr int kMenuStateAskToJoin = 1;
constexpr float kMenuStep = 30;
constexpr float kMenuLeftColumn = -130;
// Two columns hold 14 buttons. ContextActions offers 13 at most: two entries are switched off, and
// the stall entry excludes the trade entry.
constexpr int kMenuColumnRows = 7;

std::string Shown(const char *pUtf8) {
    return tcvn2utf8(g_Utf8ToTcvn(pUtf8), 1);
}

// Indexed by action number: the order must match the ACTION_ values and the eligible table in
// ContextActions. A new action needs the same position in both, or a button shows one name and
// does another thing.
const char *const kActionNames[GameWorld::ACTION_COUNT] = {
    "Tán gẫu", "Hảo hữu",  "Giao dịch",    "Oẳn tù tì",    "Xin nhập đội", "Tổ đội",   "Theo sau",    "Tin tức",
    "Sổ đen",  "Bang hội", "Xin vào bang", "Mời vào bang", "Cừu sát",      "Xem hàng", "Thao tác GM", "Đóng"};

int OwnNpc() {
    return g_PlayerNpcIndex();
}

// The selected NPC of the own NPC when it is a player in the pool; 0 otherwise.
int SelectedPlayer() {
    const int nOwn = OwnNpc();
    if (!nOwn)
        return 0;
    const int t = Npc[nOwn].m_SelectedNpc;
    // The range is tested before the slot is read, so an index outside the pool never reaches the
    // array. The kind is tested on every call because m_SelectedNpc is a bare index, and the slot
    // may hold something else by the time a menu button is tapped.
    if (t < 1 || t >= MAX_NPC || Npc[t].m_Kind != kNpcKindPlayer)
        return 0;
    return t;
}

} // namespace

// One handler for the whole control bar: the button's tag picks the case, and nothing happens
// before the touch has ended.
void GameWorld::controlTouchEvent(eng::Ref *pSender, eng::TouchEventType type) {
    auto *pButton = dynamic_cast<eng::Node *>(pSender);
    if (type != eng::TouchEventType::Ended || !g_pCoreShell || !g_pGameWorld || !pButton)
        return;
    // With m_nModalCount at 1 the inventory button is dead; if the NPC shop is open at that
    // moment, bFreeOrShop is still true and the role and market buttons work.
    const bool bFree = m_nModalCount <= 0;
    // The shop keeps the role panel and the market within reach.
    const bool bFreeOrShop = bFree || IsPanelOpen(GW_TAG_NPC_SHOP);
    switch (pButton->tag()) {
    case GW_CONTROL_ROLE:
        if (bFreeOrShop && !IsPanelOpen(GW_TAG_ROLE_STATE))
            OpenRoleState();
        break;
    case GW_CONTROL_ITEM_BOX:
        if (bFree && !IsPanelOpen(GW_TAG_ITEM))
            OpenInventory();
        break;
    case GW_CONTROL_FRIEND:
        if (!bFree)
            break;
        // The friends panel is never made here, just shown or hidden. _removeDelegate takes the
        // state wanted, despite its name: true goes with showing and false with hiding, and it
        // must change together with the visibility.
        if (auto *p = dynamic_cast<KuiChatCentre *>(childByTag(GW_TAG_CHAT_CENTRE))) {
            if (p->isVisible()) {
                p->_removeDelegate(false);
                p->setVisible(false);
            } else {
                p->_removeDelegate(true);
                p->setVisible(true);
            }
        }
        break;
    case GW_CONTROL_SKILL:
        if (bFree)
            OpenSkillPanel();
        break;
    case GW_CONTROL_TASK:
        if (bFree)
            OpenTaskInfo();
        break;
    case GW_CONTROL_TEAM:
        if (bFree && !IsPanelOpen(GW_TAG_TEAM))
            OpenTeamPanel();
        break;
    case GW_CONTROL_TONG:
        if (!bFree || IsPanelOpen(GW_TAG_TONG_INFO))
            break;
        // A zero record asks about the player's own membership; ContextActions passes a target's
        // record to the same query.
        if (g_pCoreShell->TongOperation(CORE_TONG_IS_MEMBER, 0, 0))
            OpenTongInfo();
        else
            SystemChatLine("Bạn chưa gia nhập Bang hội!");
        break;
    case GW_CONTROL_OPTION:
        if (bFree)
            OpenOptions();
        break;
    case GW_CONTROL_MARKET:
        if (bFreeOrShop)
            g_pCoreShell->OperationRequest(CORE_OP_OPEN_MARKET, 0, 0);
        break;
    default:
        break;
    }
}

void GameWorld::mainImmediaCallback(eng::Ref *pSender) {
    auto *pItem = dynamic_cast<eng::Node *>(pSender);
    if (m_nModalCount > 0 || !g_pCoreShell || !pItem)
        return;
    const int nSlot = pItem->tag();
    if (nSlot < 0 || nSlot >= IME_ITEM_COUNT)
        return;
    KUiObjAtContRegion obj = {};
    obj.nKind = UI_OBJ_ITEM;
    obj.nIndex = g_cImeItem.GetItem(nSlot);
    obj.nX = nSlot;
    obj.nContainer = ITEM_UI_CONTAINER_QUICK;
    // The core receives the address of a local record as an integer, so the record is gone once
    // this method returns. The slot goes along in nX as the item's place in the quick container.
    g_pCoreShell->OperationRequest(CORE_OP_USE_ITEM, reinterpret_cast<uintptr_t>(&obj), 0);
}

// Shared gate of the run, sit, talk and ride buttons: they hand over an action number and get the
// same modal and core checks.
void GameWorld::PlayerAction(int nAction) {
    if (m_nModalCount > 0 || !g_pCoreShell)
        return;
    g_pCoreShell->OperationRequest(CORE_OP_PLAYER_ACTION, static_cast<uintptr_t>(nAction), 0);
}

void GameWorld::mainRunCallback(eng::Ref *) {
    PlayerAction(CORE_PLAYER_ACTION_RUN);
}

void GameWorld::mainSitCallback(eng::Ref *) {
    PlayerAction(CORE_PLAYER_ACTION_SIT);
}

void GameWorld::mainInteractiveCallback(eng::Ref *) {
    PlayerAction(CORE_PLAYER_ACTION_TALK);
}

void GameWorld::mainHorseCallback(eng::Ref *) {
    PlayerAction(CORE_PLAYER_ACTION_RIDE);
}

void GameWorld::ladderCallBackFunc(eng::Ref *) {
    if (m_nModalCount > 0 || !g_pCoreShell)
        return;
    g_pCoreShell->OperationRequest(CORE_OP_OPEN_LADDER, 0, 0);
}

void GameWorld::mainExcCallback(eng::Ref *) {
    if (m_nModalCount > 0 || !g_pCoreShell)
        return;
    OpenMarket();
}

void GameWorld::mainPkCallback(eng::Ref *pSender) {
    if (m_nModalCount > 0 || !pSender || !m_pPkMenu)
        return;
    const bool bShow = !m_pPkMenu->isVisible();
    m_pPkMenu->setVisible(bShow);
    ApplyLayoutWithContentAlign(m_pPkMenu, F, bShow ? "PK_Menu_Show" : "PK_Menu_Hide");
}

void GameWorld::pktouchEvent(eng::Ref *pSender, eng::TouchEventType type) {
    auto *pButton = dynamic_cast<eng::Button *>(pSender);
    if (!g_pCoreShell || !g_pGameWorld || !pButton)
        return;
    switch (type) {
    case eng::TouchEventType::Began:
        pButton->setTitleColor(kYellow);
        break;
    case eng::TouchEventType::Moved:
        pButton->setTitleColor(kPkTitle);
        break;
    case eng::TouchEventType::Ended:
        pButton->setTitleColor(kPkTitle);
        g_pCoreShell->OperationRequest(CORE_OP_SET_PK_MODE, 0, pButton->tag());
        if (m_pPkMenu) {
            m_pPkMenu->setVisible(false);
            ApplyLayoutWithContentAlign(m_pPkMenu, F, "PK_Menu_Hide");
        }
        break;
    default:
        break;
    }
}

void GameWorld::hidecontrolCallback(eng::Ref *pSender) {
    auto *pButton = dynamic_cast<eng::MenuItem *>(pSender);
    if (m_nModalCount > 0 || !pButton || !m_pControlBar)
        return;
    // The menu item looks selected while the bar is hidden. hideTeam2Callback does it the other
    // way round and selects its item while the panel is visible, so the two bodies are not
    // interchangeable.
    if (m_pControlBar->isVisible()) {
        ApplyLayoutWithContentAlign(m_pControlBar, F, "Control_Layer_Hide");
        m_pControlBar->setVisible(false);
        pButton->selected();
    } else {
        ApplyLayoutWithContentAlign(m_pControlBar, F, "Control_Layer");
        m_pControlBar->setVisible(true);
        pButton->unselected();
    }
}

void GameWorld::hideTeam2Callback(eng::Ref *pSender) {
    auto *pButton = dynamic_cast<eng::MenuItem *>(pSender);
    eng::Node *pTeam2 = childByTag(GW_TAG_TEAM2);
    if (m_nModalCount > 0 || !pButton || !pTeam2)
        return;
    if (pTeam2->isVisible()) {
        ApplyLayoutWithContentAlign(pTeam2, F, "Team2_Hide");
        pTeam2->setVisible(false);
        pButton->unselected();
    } else {
        ApplyLayoutWithContentAlign(pTeam2, F, "Team2_Show");
        pTeam2->setVisible(true);
        pButton->selected();
    }
}

void GameWorld::maxmapCallBackFunc(eng::Ref *) {
    if (m_nModalCount > 0)
        return;
    // Closing comes before the picture test, so an open map can be put away even when the minimap
    // has no picture. The child and the open flag are kept apart and both have to be undone, or
    // the flag would go stale.
    if (IsPanelOpen(GW_TAG_MAX_MAP)) {
        removeChildByTag(GW_TAG_MAX_MAP, true);
        SetPanelOpen(GW_TAG_MAX_MAP, false);
        return;
    }
    if (!m_MapDraw.miniMap.bPictureShown)
        return;
    if (KuiMaxMap *p = KuiMaxMap::create(this, KuiCallback(&GameWorld::closeMaxMapPadFunc)))
        AddPanel(p, GW_TAG_MAX_MAP);
}

void GameWorld::closeMaxMapPadFunc(eng::Node *) {
    SetPanelOpen(GW_TAG_MAX_MAP, false);
}

void GameWorld::worldmapCallback(eng::Ref *) {
    if (m_nModalCount > 0)
        return;
    if (IsPanelOpen(GW_TAG_WORLD_MAP)) {
        removeChildByTag(GW_TAG_WORLD_MAP, true);
        SetPanelOpen(GW_TAG_WORLD_MAP, false);
        return;
    }
    if (KuiWorldMap *p = KuiWorldMap::create(this, KuiCallback(&GameWorld::closeWorldMapPadCallback)))
        AddPanel(p, GW_TAG_WORLD_MAP);
}

void GameWorld::closeWorldMapPadCallback(eng::Node *) {
    SetPanelOpen(GW_TAG_WORLD_MAP, false);
}

void GameWorld::autoCallback(eng::Ref *) {
    if (m_nModalCount > 0)
        return;
    eng::Node *p = childByTag(GW_TAG_AUTO_PLAY);
    if (!p) {
        if (KuiAutoPlay *pAuto = KuiAutoPlay::create(this, KuiCallback(&GameWorld::closeAutoPlayCallback)))
            addChild(pAuto, HUD_Z, GW_TAG_AUTO_PLAY);
        return;
    }
    if (p->isVisible())
        return;
    // Hidden at world entry and by its close button, the panel waits off screen with its pages'
    // touch off: showing it brings it back as a whole.
    if (auto *pAuto = dynamic_cast<KuiAutoPlay *>(p))
        pAuto->_removeDelegate(true);
    else if (auto *pLayer = dynamic_cast<eng::Layer *>(p))
        pLayer->setTouchEnabled(true);
    p->setVisible(true);
    EnableTouch(false);
}

void GameWorld::playerfunCallback(eng::Ref *) {
    if (m_nModalCount > 0)
        return;
    // The panel is made on the first tap and from then on merely hidden here, since the chat code
    // reads the channel table through m_pPlayerFun. Without the panel, arriving lines are dropped
    // and nothing can be queued for sending.
    if (!m_pPlayerFun) {
        m_pPlayerFun = KuiPlayerFun::create(this, KuiCallback(&GameWorld::closePlayerFunPadCallback), nullptr);
        if (!m_pPlayerFun)
            return;
        addChild(m_pPlayerFun, HUD_Z, GW_TAG_PLAYER_FUN);
        m_pPlayerFun->QueryAllChannel();
        return;
    }
    const bool bShow = !m_pPlayerFun->isVisible();
    m_pPlayerFun->_removeDelegate(bShow);
    m_pPlayerFun->setVisible(bShow);
}

void GameWorld::noticeCallback(eng::Ref *pSender) {
    if (m_nModalCount > 0 || !pSender || IsPanelOpen(GW_TAG_INFORMATION))
        return;
    // Takes the node at the tail, one message for each tap; while a popup is open the guard above
    // refuses and the messages wait. The node must leave the list before it is deleted, or the
    // list would keep a dangling link.
    auto *pNode = static_cast<KSystemMessageNode *>(m_SystemMessageList.GetTail());
    if (!pNode)
        return;
    // The popup copies what it keeps: the node goes only after it is made.
    KuiInformation *p = KuiInformation::create(pNode->m_Message.szMessage, pNode->m_Message.byConfirmType,
                                               &pNode->m_Sender, this, KuiCallback(&GameWorld::closeInforPadCallback));
    pNode->Remove();
    delete pNode;
    if (p)
        AddPanel(p, GW_TAG_INFORMATION);
}

// ---- The context menu on the selected player

void GameWorld::DropSelectedTarget() {
    if (const int nOwn = OwnNpc())
        Npc[nOwn].m_SelectedNpc = 0;
    if (m_pSelNpcButton) {
        m_pSelNpcButton->setVisible(false);
        ApplyLayoutWithContentAlign(m_pSelNpcButton, F, "MiniMap_SelectNpc_Hide");
    }
    if (m_pControlLayer)
        m_pControlLayer->removeChildByTag(kContextMenuTag, true);
}

void GameWorld::actionlistCallback(eng::Ref *) {
    if (m_nModalCount > 0)
        return;
    // A toggle, and actionTouchEvent relies on it: calling this with the menu open closes it
    // without dropping the selection.
    if (m_pControlLayer && m_pControlLayer->childByTag(kContextMenuTag)) {
        m_pControlLayer->removeChildByTag(kContextMenuTag, true);
        return;
    }
    PopUpContextPeopleMenu();
}

// Finds the player by name, not by index, and says whether the core knew the name. On false the
// record is blank but for the name, and the zero nIndex and uId make ContextActions leave out
// trade, follow and team invitation. nTarget must be a valid pool index.
bool GameWorld::TargetRecord(int nTarget, KUiPlayerItem &record) const {
    record = KUiPlayerItem{};
    char szName[sizeof record.Name] = {};
    // One byte less than the smaller of the two buffers is copied into a zeroed one, so the name
    // always ends in a NUL.
    std::memcpy(szName, Npc[nTarget].m_Name, std::min(sizeof szName, sizeof Npc[nTarget].m_Name) - 1);
    int nKind = 0;
    if (g_pCoreShell && g_pCoreShell->FindSpecialNPC(szName, &record, nKind))
        return true;
    record = KUiPlayerItem{};
    std::memcpy(record.Name, szName, sizeof record.Name);
    return false;
}

// The numbers come out in the order of the buttons from top to bottom. The player's own NPC gets
// Close, with the GM entry before it when the task value is set.
std::vector<int> GameWorld::ContextActions(int nTarget, const KUiPlayerItem &r) const {
    std::vector<int> out;
    if (!g_pCoreShell)
        return out;
    const bool bSelf = nTarget == OwnNpc();
    const bool bGm = g_pCoreShell->GetTaskValue(kTaskGameMaster) != 0;
    if (bSelf) {
        if (bGm)
            out.push_back(ACTION_GM);
        out.push_back(ACTION_CLOSE);
        return out;
    }
    const uintptr_t pRecord = reinterpret_cast<uintptr_t>(&r);
    const bool bTargetTong = g_pCoreShell->TongOperation(CORE_TONG_IS_MEMBER, pRecord, 0) != 0;
    const int nFigure = g_pCoreShell->TongOperation(CORE_TONG_GET_FIGURE, pRecord, 0);
    const bool bOwnTong = g_pCoreShell->TongOperation(CORE_TONG_IS_MEMBER, 0, 0) != 0;
    const bool bTargetStall = g_pCoreShell->GetGameData(CORE_DATA_NPC_HAS_STALL, 0, static_cast<intptr_t>(r.uId)) != 0;
    const bool bStall = g_pCoreShell->GetGameData(CORE_DATA_NPC_HAS_STALL, 0, 0) != 0 || bTargetStall;
    // Without the friends panel nobody is a friend or listed.
    const auto *pCentre = dynamic_cast<const KuiChatCentre *>(childByTag(GW_TAG_CHAT_CENTRE));
    const bool bFriend = pCentre && pCentre->IsMyFriend(r.Name);
    const bool bBlack = pCentre && pCentre->IsInBlackName(r.Name);
    KUiPlayerTeam team = {};
    team.nTeamValue = -1;
    // -1 means no team, and is set again after a failed query because the call had the record to
    // write into. With -1 every target counts as outside the team; with 5, a target in group 5 is
    // a team mate and one in group 7 is not.
    if (!g_pCoreShell->TeamOperation(CORE_TEAM_GET_INFO, reinterpret_cast<uintptr_t>(&team), 0))
        team.nTeamValue = -1;
    const bool bOtherTeam = team.nTeamValue == -1 || r.nGroupValue != team.nTeamValue;
    // Read by position, one row for each action number. The two plain false rows keep their places
    // so that the rows after them do not shift; those actions are never offered.
    const bool eligible[ACTION_COUNT] = {
        true,
        !bFriend,
        !bStall && r.nIndex != 0,
        !bStall && r.nIndex != 0,
        r.nData == kMenuStateAskToJoin && bOtherTeam && !bStall,
        r.uId != 0 && bOtherTeam && !bStall,
        !bStall && r.nIndex != 0,
        r.uId != 0,
        !bBlack,
        false,
        r.nIndex != 0 && bTargetTong && !bOwnTong && nFigure != 0 && !bStall,
        false,
        !bStall && r.uId != 0,
        bTargetStall,
        bGm,
        true,
    };
    for (int i = 0; i < ACTION_COUNT; ++i)
        if (eligible[i])
            out.push_back(i);
    return out;
}

void GameWorld::PopUpContextPeopleMenu() {
    const int t = SelectedPlayer();
    if (!t || !m_pControlLayer) {
        DropSelectedTarget();
        return;
    }
    auto *pMenu = dynamic_cast<eng::WidgetLayer *>(m_pControlLayer->childByTag(kContextMenuTag));
    if (!pMenu) {
        pMenu = eng::WidgetLayer::create();
        if (!pMenu)
            return;
        ApplyLayoutWithContentAlign(pMenu, F, "SelectNpc_Menu");
        m_pControlLayer->addChild(pMenu, kContextMenuZ, kContextMenuTag);
    }
    KUiPlayerItem record;
    TargetRecord(t, record);
    int nAdded = 0;
    std::vector<eng::Button *> buttons;
    for (int nAction : ContextActions(t, record)) {
        eng::Button *b = eng::Button::create("ui/textbg_1.png", "ui/textbg_2.png");
        if (!b)
            continue;
        b->setTouchEnabled(true);
        b->setTitleFontSize(16);
        b->setTitleText(Shown(kActionNames[nAction]));
        b->setTag(nAction);
        b->addTouchEventListener([this](eng::Ref *s, eng::TouchEventType e) { actionTouchEvent(s, e); });
        // Up to seven buttons stand in one column at x 0. When the eighth comes, the first seven
        // move to x -130 and keep their rows, and the eighth starts at the top right. With nine
        // actions the ninth has nAdded 8, so row 1, and lands at (0, -30).
        if (nAdded == kMenuColumnRows)
            for (int i = 0; i < kMenuColumnRows; ++i)
                buttons[i]->setPosition(kMenuLeftColumn, -kMenuStep * i);
        const int nRow = nAdded < kMenuColumnRows ? nAdded : nAdded - kMenuColumnRows;
        b->setPosition(0, -kMenuStep * nRow);
        pMenu->addWidget(b);
        buttons.push_back(b);
        // Counts buttons made, not actions, so a button that could not be created leaves no gap in
        // the rows.
        ++nAdded;
    }
}

void GameWorld::actionTouchEvent(eng::Ref *pSender, eng::TouchEventType type) {
    auto *pButton = dynamic_cast<eng::Button *>(pSender);
    if (!g_pCoreShell || !g_pGameWorld || !pButton)
        return;
    if (type == eng::TouchEventType::Began) {
        pButton->setTitleColor(kYellow);
        return;
    }
    pButton->setTitleColor(kWhite);
    if (type != eng::TouchEventType::Ended)
        return;
    const int nAction = pButton->tag();
    // The target is looked up anew, because it may have left or changed while the menu was open;
    // the buttons carry no target of their own.
    const int t = SelectedPlayer();
    if (!t) {
        DropSelectedTarget();
        return;
    }
    if (nAction == ACTION_CLOSE) {
        DropSelectedTarget();
        return;
    }
    KUiPlayerItem r;
    TargetRecord(t, r);
    if (t == 0)
        return;
    const uintptr_t pName = reinterpret_cast<uintptr_t>(r.Name);
    switch (nAction) {
    case ACTION_CHAT:
        SetChatInputText(0, r.Name);
        break;
    case ACTION_FRIEND:
        // Only the friends panel tells a friend from a stranger; a friend is not asked again.
        if (!IsMyFriend(r.Name) && childByTag(GW_TAG_CHAT_CENTRE))
            g_pCoreShell->OperationRequest(CORE_OP_FRIEND_REQUEST, pName, 0);
        break;
    case ACTION_BLACK_LIST:
        SetChatBlackList(r.Name);
        break;
    case ACTION_TRADE:
        g_pCoreShell->TradeApplyStart(r.nIndex, false);
        break;
    case ACTION_WAGER:
        g_pCoreShell->TradeApplyStart(r.nIndex, true);
        break;
    case ACTION_ASK_JOIN_TEAM:
        g_pCoreShell->__ApplyAddTeam(r.nIndex);
        break;
    case ACTION_INVITE_TEAM: {
        // An invitation needs a team to invite into: when the query fails or answers -1, a team is
        // created first and the invitation follows at once.
        KUiPlayerTeam team = {};
        team.nTeamValue = -1;
        if (!g_pCoreShell->TeamOperation(CORE_TEAM_GET_INFO, reinterpret_cast<uintptr_t>(&team), 0) ||
            team.nTeamValue == -1)
            g_pCoreShell->TeamOperation(CORE_TEAM_CREATE, 0, 0);
        g_pCoreShell->__ApplyInviteTeam(r.nIndex);
        break;
    }
    case ACTION_FOLLOW:
        g_pCoreShell->OperationRequest(CORE_OP_FOLLOW, 0, r.nIndex);
        break;
    case ACTION_VIEW_EQUIP:
        g_pCoreShell->OperationRequest(CORE_OP_VIEW_EQUIP, pName, 0);
        break;
    case ACTION_ASK_JOIN_TONG: {
        // The guild action record: sub-kind, NPC index, then the name at its text field.
        struct {
            // Five 32-bit integers put the name at byte 20, so the three unused ones have to stay.
            int32_t nSub, nIndex, nUnused[3];
            char szName[32];
        } action = {};
        action.nSub = CORE_TONG_ACTION_APPLY_JOIN;
        action.nIndex = r.nIndex;
        // Copies all 32 bytes whatever the length of the name, so Name in the record must not be
        // made shorter than szName.
        std::memcpy(action.szName, r.Name, sizeof action.szName);
        g_pCoreShell->TongOperation(CORE_TONG_ACTION, reinterpret_cast<uintptr_t>(&action),
                                    static_cast<intptr_t>(pName));
        break;
    }
    case ACTION_ENMITY:
        g_pCoreShell->OperationRequest(CORE_OP_ENMITY_PK, 0, r.nIndex);
        break;
    case ACTION_VIEW_STALL:
        g_pCoreShell->OperationRequest(CORE_OP_VIEW_STALL, 0, r.nIndex);
        break;
    case ACTION_GM:
        g_pCoreShell->OperationRequest(CORE_OP_GM_COMMAND, pName, 0);
        break;
    default:
        break;
    }
    // Close and a lost target have returned by now. The menu is still open, since its button was
    // just tapped, so the toggle takes it away and the selection stays.
    actionlistCallback(nullptr);
}
