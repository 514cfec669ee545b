// The action buttons under a description, chosen by the container code and the open windows,
// and what they do: at once, after a choice dialog, or through the confirmation popup.
#include <algorithm>
#include <cstring>
#include <string>

#include "base/code_page.h"
#include "base/ini_file.h"
#include "core/npc/npc.h"
#include "core/npc/skill.h"
#include "core/npc/skill_list.h"
#include "core/npc/skill_manager.h"
#include "core/player/buy_sell.h"
#include "core/player/ime_item.h"
#include "core/player/item.h"
#include "core/player/player.h"
#include "core/world/core_shell.h"
#include "core/world/core_shell_ids.h"
#include "core/world/ui_records.h"
#include "platform/engine/button.h"
#include "platform/engine/edit_box.h"
#include "platform/engine/label.h"
#include "platform/engine/widget_layer.h"
#include "ui/base/chat_entry.h"
#include "ui/base/game_globals.h"
#include "ui/base/get_string.h"
#include "ui/base/item_scene.h"
#include "ui/base/panel_frame.h"
#include "ui/base/panel_tags.h"
#include "ui/base/popup_layer.h"
#include "ui/items/desc.h"
#include "ui/items/desc_layout.h"
#include "ui/trade/trade_confirm.h"

namespace {

// The two LOCK values are compared with an item's m_shExpireMode: 0 offers attaching, -1 offers
// detaching, and other values offer neither.
enum {
    GENRE_EQUIPMENT = 0,
    DETAIL_BOOK = 17,
    LOCK_FREE = 0,
    LOCK_INSURED = -1,
    USE_ITEM_AT_ONCE = 0,
    // Each quick key owns two consecutive tasks, so the three keys use 270 to 275.
    TASK_QUICK_KEY_FIRST = 270,
    TASK_SKILL_BAR_FIRST = 260, // slot s is task 260 + s
    SKILL_BAR_SLOTS = 9,
    SKILL_FIELD_LEN = 8,
    // A bar task is written as skill id times this scale plus the use mode: skill 57 in mode 2 is
    // stored as 572.
    SKILL_MODE_SCALE = 10,
    SKILL_POINT_DIGITS = 8,
    SKILL_CHOICE_FONT_SIZE = 12,
    CHOICE_FONT_SIZE = 14,
    CHOICE_TITLE_SIZE = 16,
    CHOICE_CONTENT_MARGIN_X = 50,
    CHOICE_CONTENT_MARGIN_Y = 100,
    CHILD_Z = 2,
    ATTACH = 1,
    DETACH = 0,
};

const char *const kChoiceBackground = "ui/attribute_btn_1.png";
const char *const kChoiceButton = "ui/textbg2_1.png";
const char *const kChoiceButtonPressed = "ui/textbg2_2.png";

// Can be null, so the entry points here test it before they add buttons or act.
iItemScene *World() {
    return KItemSceneLink::Get();
}

bool Trading() {
    return g_pCoreShell && g_pCoreShell->GetGameData(CORE_DATA_TRADE_STATE, 0, 0) != 0;
}

// A running stall of one's own counts as trading, as the trade menu does.
bool TradingOrOwnStall() {
    return Trading() || (Player && Player[CLIENT_PLAYER_INDEX].CheckTrading());
}

// Same query as Trading but with 1 as its first argument. Without a core shell both answer no.
bool OwnOfferLocked() {
    return g_pCoreShell && g_pCoreShell->GetGameData(CORE_DATA_TRADE_STATE, 1, 0) != 0;
}

// Both ends are excluded: 20 of 50 can be repaired, 0 of 50 and 50 of 50 cannot.
bool Repairable(const KItem &item) {
    const int nDur = item.GetDurability();
    return nDur > 0 && nDur < item.GetMaxDurability();
}

} // namespace

// Decides in three stages, each ending the method: trading or an own stall first, then an open
// stall window, then the container together with the open panels. The order keeps, for instance,
// selling or equipping from being offered during a trade.
void KuiDesc::addItemButtons(const KItem &item) {
    iItemScene *pWorld = World();
    if (!pWorld || !g_pCoreShell)
        return;
    auto add = [this](const char *pUtf8, int nAction) { addButtonDesc(DescText(pUtf8).c_str(), nAction); };
    const bool bStall = pWorld->IsPanelOpen(GW_TAG_PLAYER_SHOP);
    const bool bEquipment = item.GetGenre() == GENRE_EQUIPMENT;
    if (TradingOrOwnStall()) {
        // An own stall without a trade passes the outer test but gets no buttons, and neither does
        // a trade while the stall window is open.
        if (bStall || !Trading())
            return;
        // Once the own offer is locked, items can be neither put in nor taken back, so no button
        // appears.
        if (m_nContainer == DESC_SOURCE_BAG && !OwnOfferLocked())
            add("Đặt vào", DESC_ACTION_TRADE_PUT);
        else if (m_nContainer == DESC_SOURCE_OWN_TRADE && !OwnOfferLocked())
            add("Lấy ra", DESC_ACTION_TRADE_TAKE_BACK);
        return;
    }
    // With a stall window open, only the stall's own goods get a button; bag and worn items get
    // none.
    if (bStall) {
        if (m_nContainer == DESC_SOURCE_STALL)
            add("Mua", DESC_ACTION_BUY_STALL);
        return;
    }
    switch (m_nContainer) {
    case DESC_SOURCE_BAG:
        // The first open panel in this order decides, and its actions replace the general ones
        // below, which appear only when none of the four is open.
        if (pWorld->IsPanelOpen(GW_TAG_EXCHANGE_ITEM)) {
            add("Giao", DESC_ACTION_EXCHANGE_ADD);
        } else if (pWorld->IsPanelOpen(GW_TAG_NPC_SHOP)) {
            add("Bán", DESC_ACTION_SELL);
            if (Repairable(item))
                add("Sửa", DESC_ACTION_REPAIR);
        } else if (pWorld->IsPanelOpen(GW_TAG_STORE_BOX)) {
            // Shares its tag with the plain use button below. PerformAction tells them apart by
            // asking again whether the store box is open.
            add("Cất vào", DESC_ACTION_USE);
        } else if (pWorld->IsPanelOpen(GW_TAG_ENCHASE)) {
            add("Đặt vào", DESC_ACTION_ENCHASE_PUT);
        } else {
            if (bEquipment)
                add("Trang bị", DESC_ACTION_EQUIP);
            else
                add("Sử dụng", DESC_ACTION_USE);
            // Needs an actual stack of at least two as well as an item that can stack.
            if (item.m_nStackNum > 1 && item.m_nMaxStack > 1)
                add("Tách", DESC_ACTION_SPLIT);
            if (item.CanShortKey())
                add("Phím tắt", DESC_ACTION_QUICK_KEY);
            add("Rao", DESC_ACTION_ADVERTISE);
            add("Định giá", DESC_ACTION_PRICE);
            if (bEquipment && item.m_shExpireMode == LOCK_FREE)
                add("Đính", DESC_ACTION_ATTACH);
            else if (bEquipment && item.m_shExpireMode == LOCK_INSURED)
                add("Tháo", DESC_ACTION_DETACH);
        }
        break;
    case DESC_SOURCE_GIVE:
        add("Gửi", DESC_ACTION_GIVE);
        break;
    case DESC_SOURCE_EQUIPMENT:
        if (pWorld->IsPanelOpen(GW_TAG_NPC_SHOP)) {
            // In front of a shop a worn item offers repair at most; taking it off is not offered
            // there.
            if (Repairable(item))
                add("Sửa", DESC_ACTION_REPAIR);
            break;
        }
        add("Cởi ra", DESC_ACTION_UNEQUIP);
        if (bEquipment) {
            if (item.m_shExpireMode == LOCK_FREE)
                add("Đính", DESC_ACTION_ATTACH);
            else if (item.m_shExpireMode == LOCK_INSURED)
                add("Tháo", DESC_ACTION_DETACH);
            if (Repairable(item))
                add("Sửa", DESC_ACTION_REPAIR);
            if (item.GetDetailType() == DETAIL_BOOK)
                add("Luyện", DESC_ACTION_REFINE);
        }
        break;
    // One tag serves three containers; PerformAction picks the matching source container from
    // m_nContainer.
    case DESC_SOURCE_STORE_BOX:
    case DESC_SOURCE_ENCHASE_SLOT:
    case DESC_SOURCE_ENCHASE_GRID:
        add("Lấy ra", DESC_ACTION_TAKE_OUT);
        break;
    case DESC_SOURCE_NPC_SHOP:
    case DESC_SOURCE_MARKET:
    case DESC_SOURCE_CURRENCY_SHOP:
        add("Mua", DESC_ACTION_BUY);
        break;
    case DESC_SOURCE_OWN_TRADE:
        if (!OwnOfferLocked())
            add("Lấy ra", DESC_ACTION_TRADE_TAKE_BACK);
        break;
    case DESC_SOURCE_STALL:
        add("Mua", DESC_ACTION_BUY_STALL);
        break;
    case DESC_SOURCE_EXCHANGE:
        add("Xóa", DESC_ACTION_EXCHANGE_REMOVE);
        break;
    default:
        break;
    }
}

iDescSkillBar *KuiDesc::s_pSkillBar = nullptr;

// Reads the saved tasks and not the live bar, so it also finds a skill the bar does not currently
// report. Values of zero or below count as empty, and slot 0 is not searched.
bool KuiDesc::check_value2(int nSkillId) {
    if (!Player)
        return false;
    const KPlayerTask &task = Player[CLIENT_PLAYER_INDEX].m_cTask;
    for (int t = TASK_SKILL_BAR_FIRST + 1; t <= TASK_SKILL_BAR_FIRST + SKILL_BAR_SLOTS; ++t) {
        const int v = task.GetSaveVal(t);
        if (v > 0 && ZEF_StringGetValue(SKILL_FIELD_LEN, v, 1) == nSkillId)
            return true;
    }
    return false;
}

void KuiDesc::addSkillButtons() {
    if (!g_pCoreShell || !World())
        return;
    const int nId = m_Obj.nIndex;
    // Added before the character and the bar are checked, so it is there even when the buttons
    // below are not.
    addButtonDesc(DescText("Tăng điểm").c_str(), DESC_ACTION_SKILL_POINTS);
    // The index must lie between 1 and MAX_NPC - 1 before it may address the table.
    KNpc *pNpc =
        Player && Npc && Player[CLIENT_PLAYER_INDEX].m_nIndex > 0 && Player[CLIENT_PLAYER_INDEX].m_nIndex < MAX_NPC
            ? &Npc[Player[CLIENT_PLAYER_INDEX].m_nIndex]
            : nullptr;
    if (!pNpc || !s_pSkillBar)
        return;
    // Left out when slot 0 already holds the skill, as pressing it would change nothing.
    if (s_pSkillBar->GetSkillIDBySubIndex(0) != nId && pNpc->m_SkillList.GetSkillLRInfo(nId, true))
        addButtonDesc(DescText("Phím chính").c_str(), DESC_ACTION_MAIN_SKILL);
    if (!pNpc->m_SkillList.GetSkillLRInfo(nId, false))
        return;
    // The same test decides the branch in ToggleSkillBar, so label and effect agree. Change both
    // together.
    if (s_pSkillBar->GetSubIndexBySkillID(nId) != iDescSkillBar::NO_SLOT || check_value2(nId)) {
        addButtonDesc(DescText("Hủy phụ").c_str(), DESC_ACTION_SKILL_BAR);
        KSkill *pSkill = g_SkillManager.InstanceSkill(nId, 1);
        // An aura gets no use mode button.
        if (pSkill && !pSkill->m_bIsAura)
            addButtonDesc(DescText("Thiết đặt").c_str(), DESC_ACTION_SKILL_MODE);
    } else {
        addButtonDesc(DescText("Phím phụ").c_str(), DESC_ACTION_SKILL_BAR);
    }
}

// The four answer tags are consecutive, 22 to 25, and onButtonTouched subtracts the first to get
// modes 0 to 3. Renumbering them would change the modes that are saved.
void KuiDesc::OpenUseModeDialog(const char *pSizeSection) {
    OpenChoice("Xin lựa chọn phương thức sử dụng kỹ năng:", pSizeSection,
               "\nTự tìm mục tiêu: Khi dùng sẽ tự tìm mục tiêu gần nhất để thi triển.\n\nKhông mục tiêu: Lập tức thi "
               "triển kỹ năng liên tục vào vị trí con trỏ ảo.\n\nHướng nhìn nhân vật: Thi triển theo hướng nhìn và "
               "phạm vi thi triển kỹ năng dựa vào khoảng cách di chuyển joystick bên trái.\n\nChạm và nhả: Thi triển "
               "kỹ năng tại vị trí trỏ ảo chỉ sau khi nhả.\n\n",
               {{"Tự tìm mục tiêu", DESC_CHOICE_MODE_NEAREST},
                {"Không mục tiêu", DESC_CHOICE_MODE_NO_TARGET},
                {"Hướng nhìn", DESC_CHOICE_MODE_FACING},
                {"Chạm và nhả", DESC_CHOICE_MODE_TOUCH_RELEASE}},
               SKILL_CHOICE_FONT_SIZE);
}

// Removes the skill when the bar or a saved task holds it, otherwise places it. The popup closes
// in each case except when the placed skill still needs a use mode.
void KuiDesc::ToggleSkillBar() {
    const int nId = m_Obj.nIndex;
    if (!s_pSkillBar) {
        closePopLayer(nullptr);
        return;
    }
    KPlayerTask *pTask = Player ? &Player[CLIENT_PLAYER_INDEX].m_cTask : nullptr;
    // Zeroes the local task together with the request, because the sweep below and check_value2
    // read the local value.
    auto clear = [pTask](int nTask) {
        g_pCoreShell->OperationRequest(CORE_OP_SET_TASK_VALUE, nTask, 0);
        if (pTask)
            pTask->SetSaveVal(nTask, 0);
    };
    if (s_pSkillBar->GetSubIndexBySkillID(nId) != iDescSkillBar::NO_SLOT || check_value2(nId)) {
        // A skill may sit in several slots, so the bar is asked again after each toggle. The bound
        // ends the loop even if the bar keeps reporting the skill.
        for (int i = 0; i < SKILL_BAR_SLOTS; ++i) {
            // Has to be read before the toggle: the task to clear follows from the slot, which the
            // bar may no longer report afterwards.
            const int s = s_pSkillBar->GetSubIndexBySkillID(nId);
            if (s == iDescSkillBar::NO_SLOT)
                break;
            s_pSkillBar->SetSubSkillInfo(iDescSkillBar::SUB_SKILL_TOGGLE, nId, 0);
            clear(TASK_SKILL_BAR_FIRST + s);
        }
        // Clears saved tasks that name the skill although the bar did not show it; otherwise
        // check_value2 would go on reporting it as placed.
        for (int t = TASK_SKILL_BAR_FIRST + 1; pTask && t <= TASK_SKILL_BAR_FIRST + SKILL_BAR_SLOTS; ++t) {
            const int v = pTask->GetSaveVal(t);
            if (v > 0 && ZEF_StringGetValue(SKILL_FIELD_LEN, v, 1) == nId)
                clear(t);
        }
        closePopLayer(nullptr);
        return;
    }
    const int r = s_pSkillBar->SetSubSkillInfo(iDescSkillBar::SUB_SKILL_TOGGLE, nId, 0);
    // Asked after the placement, since the bar chooses the slot itself.
    const int s = s_pSkillBar->GetSubIndexBySkillID(nId);
    // Saves mode 0 at once, for example 570 for skill 57. An answer in the mode dialog later
    // overwrites the same task.
    if (r > 0 && s != iDescSkillBar::NO_SLOT)
        g_pCoreShell->OperationRequest(CORE_OP_SET_TASK_VALUE, TASK_SKILL_BAR_FIRST + s, nId * SKILL_MODE_SCALE);
    if (r == iDescSkillBar::SUB_SKILL_TAKES_MODE)
        OpenUseModeDialog("KuiDesc.AutoLayout.Size.2281.0");
    else
        closePopLayer(nullptr);
}

void KuiDesc::PerformSkillAction(int nAction) {
    const int nId = m_Obj.nIndex;
    switch (nAction) {
    case DESC_ACTION_SKILL_POINTS: {
        // Keeps at most one number dialog under this tag, so a second press replaces the first.
        if (eng::Node *pOld = childByTag(CHILD_NUMBER))
            pOld->removeFromParent(true);
        const int nFree = static_cast<int>(g_pCoreShell->GetGameData(CORE_DATA_SKILL_POINTS, 0, 0));
        KuiGetString *p = KuiGetString::create(DescText("Tăng kỹ năng").c_str(), DescText("Nhập số điểm").c_str(), "1",
                                               1, SKILL_POINT_DIGITS, nFree, false, this,
                                               static_cast<DialogCallback>(&KuiDesc::getStringPadCallBack));
        // Without the dialog the flag stays unset and the description remains usable.
        if (!p)
            return;
        addChild(p, CHILD_Z, CHILD_NUMBER);
        m_bNumberOpen = true;
        return;
    }
    case DESC_ACTION_MAIN_SKILL:
        g_pCoreShell->OperationRequest(CORE_OP_SET_SKILL, 0, nId);
        closePopLayer(nullptr);
        return;
    case DESC_ACTION_SKILL_BAR:
        ToggleSkillBar();
        return;
    case DESC_ACTION_SKILL_MODE:
        OpenUseModeDialog("KuiDesc.AutoLayout.Size.2308.0");
        return;
    default:
        return;
    }
}

// Anything but an edit box with a non-zero tag counts as cancelled: no points are spent, yet the
// description closes all the same.
void KuiDesc::getStringPadCallBack(eng::Node *pSender) {
    eng::EditBox *pBox = dynamic_cast<eng::EditBox *>(pSender);
    if (pBox && pBox->tag() != 0 && g_pCoreShell) {
        const int n = pBox->intValue();
        // Queried again because the number may have changed while the dialog was open. Typing 12
        // with 5 points free requests 5.
        const int nFree = static_cast<int>(g_pCoreShell->GetGameData(CORE_DATA_SKILL_POINTS, 0, 0));
        if (n > 0)
            g_pCoreShell->OperationRequest(CORE_OP_ADD_SKILL_LEVEL, static_cast<uintptr_t>(m_Obj.nIndex),
                                           std::min(n, nFree));
    }
    m_bNumberOpen = false;
    closePopLayer(nullptr);
}

// Takes kind, index, place and size from the tapped record, but the container from the caller:
// m_nContainer holds a description source, while the core requests use the ITEM_UI_CONTAINER
// codes.
KUiObjAtContRegion KuiDesc::Region(int nContainer) const {
    KUiObjAtContRegion r = {};
    r.nKind = m_Obj.nKind;
    r.nIndex = m_Obj.nIndex;
    r.nX = m_Obj.nX;
    r.nY = m_Obj.nY;
    r.nWidth = m_Obj.nWidth;
    r.nHeight = m_Obj.nHeight;
    r.nContainer = nContainer;
    return r;
}

// Used to silence the action column while a choice dialog is up.
void KuiDesc::SetButtonsTouch(bool bOn) {
    if (m_pButtons)
        m_pButtons->setTouchEnabled(bOn);
}

void KuiDesc::oktouchEvent(eng::Ref *pSender, eng::TouchEventType type) {
    if (!g_pCoreShell || !World())
        return;
    eng::Button *pButton = dynamic_cast<eng::Button *>(pSender);
    if (!pButton)
        return;
    if (!KuiTitleButtonReleased(pButton, type))
        return;
    // Restored before the action runs, because the action may close the popup and the button with
    // it.
    pButton->setTitleColor(eng::Color3B(255, 255, 255));
    PerformAction(pButton->tag());
}

// Asks the core for the price data first and opens the confirmation only if that succeeds. On
// false no dialog is open and the description stays.
bool KuiDesc::ConfirmAction(int nConfirmAction, int nContainer, unsigned uPriceQuery) {
    if (eng::Node *pOld = childByTag(CHILD_CONFIRM))
        pOld->removeFromParent(true);
    // Reset right after the old dialog is removed, so the flag is correct on the early returns
    // too.
    m_bConfirmOpen = false;
    KUiObjAtContRegion region = Region(nContainer);
    KUiItemBuySelInfo info = {};
    // Region and result travel as integer-cast addresses of locals; the core reads one and fills
    // the other during the call.
    if (!g_pCoreShell->GetGameData(uPriceQuery, reinterpret_cast<uintptr_t>(&region),
                                   reinterpret_cast<intptr_t>(&info)))
        return false;
    // A market purchase also carries the cell's state from the tapped record, set after the query
    // so that the query's result cannot replace it.
    if (m_nContainer == DESC_SOURCE_MARKET)
        info.nExtra = m_Obj.nCellState;
    KuiTradeConfirm *p = KuiTradeConfirm::create(&region, &info, nConfirmAction, this,
                                                 static_cast<DialogCallback>(&KuiDesc::tradeConfirmCallBack));
    // Without its picture there is no confirmation: the description stays as it is.
    if (!p)
        return false;
    addChild(p, CHILD_Z, CHILD_CONFIRM);
    m_bConfirmOpen = true;
    return true;
}

void KuiDesc::tradeConfirmCallBack(eng::Node *pSender) {
    // Cleared before closing, since the popup must not be touched once it has been removed.
    m_bConfirmOpen = false;
    if (pSender && pSender->tag() != 0)
        closePopLayer(nullptr);
}

// Shows one choice dialog, replacing an earlier one. The second value of each pair becomes the tag
// by which onButtonTouched recognises the answer, so a tag may stand for only one meaning per
// container.
void KuiDesc::OpenChoice(const char *pTitle, const char *pSizeSection, const char *pContent,
                         const std::initializer_list<std::pair<const char *, int>> &buttons, int nFontSize) {
    if (eng::Node *pOld = childByTag(CHILD_CHOICE))
        pOld->removeFromParent(true);
    PopupLayer *p = PopupLayer::create(kChoiceBackground, 0);
    if (!p)
        return;
    // The dialog draws UTF-8 as given.
    p->setTitle(pTitle, CHOICE_TITLE_SIZE);
    // Null content gives a dialog with just title and buttons.
    if (pContent)
        p->setContentText(pContent, CHOICE_FONT_SIZE, CHOICE_CONTENT_MARGIN_X, CHOICE_CONTENT_MARGIN_Y);
    const eng::Vec2 size = DescLayout::Point(pSizeSection, "Size");
    p->setContentSize(eng::Size(size.x, size.y));
    for (const auto &b : buttons)
        p->addButton(kChoiceButton, kChoiceButtonPressed, b.first, b.second, nFontSize);
    p->setCallbackFunc(this, static_cast<DialogCallback>(&KuiDesc::onButtonTouched));
    addChild(p, CHILD_Z, CHILD_CHOICE);
    m_bChoiceOpen = true;
    // The column stays silent until onButtonTouched switches it on again, so no second action can
    // start behind the dialog.
    SetButtonsTouch(false);
}

// Dispatches on the source container first and the action second, so a tag shared by several
// containers acts on the right one. Some actions go to the core and close the popup; others open a
// dialog and leave it open.
void KuiDesc::PerformAction(int nAction) {
    if (!g_pCoreShell || !World())
        return;
    iItemScene *pWorld = World();
    // Index 0 and anything from MAX_ITEM up yield null; valid items start at 1.
    const KItem *pItem = Item && m_Obj.nIndex >= 1 && m_Obj.nIndex < MAX_ITEM ? &Item[m_Obj.nIndex] : nullptr;
    // Sends the move or use request and then closes the popup, so callers return straight
    // afterwards. The region is a local and only has to last for the request.
    auto use = [this](int nContainer, intptr_t nTo) {
        KUiObjAtContRegion r = Region(nContainer);
        g_pCoreShell->OperationRequest(CORE_OP_USE_ITEM, reinterpret_cast<uintptr_t>(&r), nTo);
        closePopLayer(nullptr);
    };
    // Read at the press, not when the buttons were built, so a box opened or closed in between is
    // respected.
    const bool bBox = pWorld->IsPanelOpen(GW_TAG_STORE_BOX);
    switch (m_nContainer) {
    // Handled apart from the items because m_Obj.nIndex is a skill id here.
    case DESC_SOURCE_SKILL:
        PerformSkillAction(nAction);
        return;
    case DESC_SOURCE_BAG:
        switch (nAction) {
        case DESC_ACTION_USE:
            // With the box open the item is stored; otherwise the target 0 uses it on the spot.
            use(ITEM_UI_CONTAINER_BAG,
                bBox ? static_cast<int>(ITEM_UI_CONTAINER_BOX) : static_cast<int>(USE_ITEM_AT_ONCE));
            return;
        case DESC_ACTION_EQUIP:
            use(ITEM_UI_CONTAINER_BAG, bBox ? ITEM_UI_CONTAINER_BOX : ITEM_UI_CONTAINER_EQUIP);
            return;
        case DESC_ACTION_SPLIT:
            ConfirmAction(TRADE_CONFIRM_SPLIT, ITEM_UI_CONTAINER_BAG, CORE_DATA_ITEM_PRICE);
            return;
        case DESC_ACTION_QUICK_KEY:
            OpenChoice("Xin lựa chọn vị trí phím tắt:", "KuiDesc.AutoLayout.Size.2041.0", nullptr,
                       {{"Phím tắt 1", DESC_CHOICE_QUICK_KEY_1},
                        {"Phím tắt 2", DESC_CHOICE_QUICK_KEY_2},
                        {"Phím tắt 3", DESC_CHOICE_QUICK_KEY_3},
                        {"Không đặt", DESC_CHOICE_CANCEL}},
                       CHOICE_FONT_SIZE);
            return;
        case DESC_ACTION_SELL:
            ConfirmAction(TRADE_CONFIRM_SELL, ITEM_UI_CONTAINER_BAG, CORE_DATA_ITEM_PRICE);
            return;
        case DESC_ACTION_REPAIR:
            // Checked again at the press, as the durability may have changed since the button was
            // added.
            if (pItem && Repairable(*pItem))
                ConfirmAction(TRADE_CONFIRM_REPAIR, ITEM_UI_CONTAINER_BAG, CORE_DATA_REPAIR_PRICE);
            return;
        case DESC_ACTION_ADVERTISE:
            // Without a chat entry nothing is posted, but the popup still closes.
            if (iChatEntry *pChat = KChatEntryLink::Get())
                pChat->SetChatItemMsg(m_Obj.nIndex);
            closePopLayer(nullptr);
            return;
        case DESC_ACTION_PRICE:
            OpenChoice("Xin lựa chọn đơn vị định giá:", "KuiDesc.AutoLayout.Size.2131.0", nullptr,
                       {{"Ngân lượng", DESC_CHOICE_PRICE_TAELS},
                        {"Xu", DESC_CHOICE_PRICE_COINS},
                        {"Không định giá", DESC_CHOICE_NO_PRICE}},
                       CHOICE_FONT_SIZE);
            return;
        case DESC_ACTION_ENCHASE_PUT:
            use(ITEM_UI_CONTAINER_BAG, ITEM_UI_CONTAINER_COMPOUND);
            return;
        case DESC_ACTION_TRADE_PUT:
            use(ITEM_UI_CONTAINER_BAG, ITEM_UI_CONTAINER_TRADE);
            return;
        case DESC_ACTION_EXCHANGE_ADD:
            pWorld->AddExchangeItem(&m_Obj);
            closePopLayer(nullptr);
            return;
        // Attaching and detaching leave the switch here and reach the shared code at the end, as
        // they do for worn equipment.
        default:
            break;
        }
        break;
    case DESC_SOURCE_EXCHANGE:
        if (nAction == DESC_ACTION_EXCHANGE_REMOVE) {
            pWorld->RemoveExchangeItem(&m_Obj);
            closePopLayer(nullptr);
            return;
        }
        break;
    case DESC_SOURCE_GIVE:
        if (nAction == DESC_ACTION_GIVE) {
            g_pCoreShell->OperationRequest(CORE_OP_GIVE_ITEM, reinterpret_cast<uintptr_t>(&m_Obj), 0);
            closePopLayer(nullptr);
            return;
        }
        break;
    case DESC_SOURCE_EQUIPMENT:
        if (nAction == DESC_ACTION_UNEQUIP) {
            use(ITEM_UI_CONTAINER_EQUIP, ITEM_UI_CONTAINER_BAG);
            return;
        }
        if (nAction == DESC_ACTION_REPAIR) {
            // Worn equipment is repaired at once, whereas the same action from the bag asks for
            // confirmation first.
            KUiObjAtContRegion r = Region(ITEM_UI_CONTAINER_EQUIP);
            g_pCoreShell->OperationRequest(CORE_OP_REPAIR, reinterpret_cast<uintptr_t>(&r), 0);
            closePopLayer(nullptr);
            return;
        }
        if (nAction == DESC_ACTION_REFINE) {
            g_pCoreShell->OperationRequest(CORE_OP_REFINE_ITEM, 0, 0);
            closePopLayer(nullptr);
            return;
        }
        break;
    case DESC_SOURCE_STORE_BOX:
        if (nAction == DESC_ACTION_TAKE_OUT) {
            use(ITEM_UI_CONTAINER_BOX, ITEM_UI_CONTAINER_BAG);
            return;
        }
        break;
    case DESC_SOURCE_ENCHASE_SLOT:
        if (nAction == DESC_ACTION_TAKE_OUT) {
            use(ITEM_UI_CONTAINER_COMPOUND, ITEM_UI_CONTAINER_BAG);
            return;
        }
        break;
    // Differs from the slot case above only in its source container, the compound box instead of
    // the compound slots.
    case DESC_SOURCE_ENCHASE_GRID:
        if (nAction == DESC_ACTION_TAKE_OUT) {
            use(ITEM_UI_CONTAINER_COMPOUND_BOX, ITEM_UI_CONTAINER_BAG);
            return;
        }
        break;
    case DESC_SOURCE_OWN_TRADE:
        if (nAction == DESC_ACTION_TRADE_TAKE_BACK) {
            use(ITEM_UI_CONTAINER_TRADE, ITEM_UI_CONTAINER_BAG);
            return;
        }
        break;
    // This and the other buying sources return directly, since the attach code at the end does not
    // concern them. The popup stays open until the confirmation is accepted.
    case DESC_SOURCE_NPC_SHOP:
        if (nAction == DESC_ACTION_BUY)
            ConfirmAction(TRADE_CONFIRM_NPC_BUY, ITEM_UI_CONTAINER_NPC_SHOP, CORE_DATA_ITEM_PRICE);
        return;
    case DESC_SOURCE_STALL:
        if (nAction == DESC_ACTION_BUY_STALL)
            ConfirmAction(TRADE_CONFIRM_STALL_BUY, ITEM_UI_CONTAINER_STALL_VIEW, CORE_DATA_ITEM_PRICE);
        return;
    case DESC_SOURCE_MARKET:
        if (nAction == DESC_ACTION_BUY)
            ConfirmAction(TRADE_CONFIRM_AUCTION_BUY, ITEM_UI_CONTAINER_MARKET, CORE_DATA_ITEM_PRICE);
        return;
    case DESC_SOURCE_CURRENCY_SHOP:
        if (nAction == DESC_ACTION_BUY)
            ConfirmAction(TRADE_CONFIRM_CURRENCY_BUY, ITEM_UI_CONTAINER_CURRENCY_SHOP, CORE_DATA_ITEM_PRICE);
        return;
    default:
        break;
    }
    // Attach and detach, from the bag or the worn equipment.
    if ((m_nContainer == DESC_SOURCE_BAG || m_nContainer == DESC_SOURCE_EQUIPMENT) &&
        (nAction == DESC_ACTION_ATTACH || nAction == DESC_ACTION_DETACH)) {
        // Only selects the layout section for the dialog's size; texts and tags are the same for
        // both sources.
        const bool bBag = m_nContainer == DESC_SOURCE_BAG;
        // The dialog's confirming button reuses the action's own tag, 32 or 33, so the first press
        // only asks and the same number coming back through onButtonTouched carries it out.
        if (nAction == DESC_ACTION_ATTACH)
            OpenChoice("Đính trang bị", bBag ? "KuiDesc.AutoLayout.Size.2152.0" : "KuiDesc.AutoLayout.Size.2373.0",
                       "Khi trang bị được đính sẽ không thể giao dịch, bày bán, vứt bỏ. Đặc biệt khi PK sẽ không bị "
                       "rơi ra.",
                       {{"Đính", DESC_ACTION_ATTACH}, {"Hủy bỏ", DESC_CHOICE_CANCEL}}, CHOICE_FONT_SIZE);
        else
            OpenChoice("Tháo trang bị", bBag ? "KuiDesc.AutoLayout.Size.2167.0" : "KuiDesc.AutoLayout.Size.2388.0",
                       "Sau khi tháo trang bị sẽ cần đợi một khoảng thời gian mới có thể hoàn toàn mở khóa.",
                       {{"Tháo", DESC_ACTION_DETACH}, {"Hủy bỏ", DESC_CHOICE_CANCEL}}, CHOICE_FONT_SIZE);
    }
}

void KuiDesc::onButtonTouched(eng::Node *pSender) {
    // State and touches are restored before any early return, so the column works again even
    // without a sender or scene.
    m_bChoiceOpen = false;
    SetButtonsTouch(true);
    if (!pSender || !g_pCoreShell || !World())
        return;
    const int nChoice = pSender->tag();
    const KItem *pItem = Item && m_Obj.nIndex >= 1 && m_Obj.nIndex < MAX_ITEM ? &Item[m_Obj.nIndex] : nullptr;
    // The container is part of every test here, because the tag alone does not say what was being
    // described.
    if (m_nContainer == DESC_SOURCE_SKILL && nChoice >= DESC_CHOICE_MODE_NEAREST &&
        nChoice <= DESC_CHOICE_MODE_TOUCH_RELEASE) {
        // Tag 24, for example, is mode 2.
        const int nMode = nChoice - DESC_CHOICE_MODE_NEAREST;
        const int s = s_pSkillBar ? s_pSkillBar->GetSubIndexBySkillID(m_Obj.nIndex) : iDescSkillBar::NO_SLOT;
        // If the skill has left the bar meanwhile, no mode is saved, but the popup still closes.
        if (s != iDescSkillBar::NO_SLOT) {
            s_pSkillBar->SetSubSkillUseMode(s, nMode);
            g_pCoreShell->OperationRequest(CORE_OP_SET_TASK_VALUE, TASK_SKILL_BAR_FIRST + s,
                                           m_Obj.nIndex * SKILL_MODE_SCALE + nMode);
        }
        closePopLayer(nullptr);
        return;
    }
    if (m_nContainer == DESC_SOURCE_BAG && nChoice >= DESC_CHOICE_QUICK_KEY_1 && nChoice <= DESC_CHOICE_QUICK_KEY_3) {
        const int k = nChoice - DESC_CHOICE_QUICK_KEY_1;
        // Key numbers run from 0 to 2. Without a valid item the result is 0 and no task is
        // written.
        const int n = pItem ? g_cImeItem.Create(k, pItem->GetGenre(), pItem->GetDetailType(), pItem->GetParticular(),
                                                pItem->m_btLevel)
                            : 0;
        if (n > 0 && Item) {
            const KItem &shown = Item[n];
            // Packs genre, particular and level into fields 1 to 3 of one value. The detail type
            // goes into the key's second task, so key 1 writes tasks 272 and 273.
            const int v = ZEF_StringSetValue(
                3, ZEF_StringSetValue(3, ZEF_StringSetValue(3, 0, 1, shown.GetGenre()), 2, shown.GetParticular()), 3,
                shown.m_btLevel);
            g_pCoreShell->OperationRequest(CORE_OP_SET_TASK_VALUE, TASK_QUICK_KEY_FIRST + 2 * k, v);
            g_pCoreShell->OperationRequest(CORE_OP_SET_TASK_VALUE, TASK_QUICK_KEY_FIRST + 2 * k + 1,
                                           shown.GetDetailType());
        }
        closePopLayer(nullptr);
        return;
    }
    // Choosing a currency leads on to the confirmation, so the description is not closed yet.
    if (m_nContainer == DESC_SOURCE_BAG && (nChoice == DESC_CHOICE_PRICE_TAELS || nChoice == DESC_CHOICE_PRICE_COINS)) {
        ConfirmAction(nChoice == DESC_CHOICE_PRICE_TAELS ? TRADE_CONFIRM_PRICE_TAELS : TRADE_CONFIRM_PRICE_COINS,
                      ITEM_UI_CONTAINER_BAG, CORE_DATA_ITEM_PRICE);
        return;
    }
    if (m_nContainer == DESC_SOURCE_BAG && nChoice == DESC_CHOICE_NO_PRICE) {
        // Dropping the price needs no confirmation: a price of 0 is sent directly.
        KUiObjAtContRegion r = Region(ITEM_UI_CONTAINER_BAG);
        g_pCoreShell->OperationRequest(CORE_OP_SET_STALL_PRICE, reinterpret_cast<uintptr_t>(&r), 0);
        closePopLayer(nullptr);
        return;
    }
    // Cancel has tag -1 and matches none of these branches, so the description stays open with its
    // buttons active.
    if ((m_nContainer == DESC_SOURCE_BAG || m_nContainer == DESC_SOURCE_EQUIPMENT) &&
        (nChoice == DESC_ACTION_ATTACH || nChoice == DESC_ACTION_DETACH)) {
        // Both name the equipment container: the operation reads only the item index.
        KUiObjAtContRegion r = Region(ITEM_UI_CONTAINER_EQUIP);
        g_pCoreShell->OperationRequest(CORE_OP_ATTACH_ITEM, reinterpret_cast<uintptr_t>(&r),
                                       nChoice == DESC_ACTION_ATTACH ? ATTACH : DETACH);
        closePopLayer(nullptr);
    }
}
