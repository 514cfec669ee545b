/*
 * Shows the storage box as a modal window and turns touches and buttons into requests to the core
 * shell. KItemGrid draws the items of the shown room and follows the drag, while this class works
 * out the target cell and sends the move. Each update() while the window is open reads the stored
 * money and refreshes the grid, so results of a request appear by polling, not through a reply.
 * The money buttons open an input dialog whose callback sends the exchange. The background must
 * exist before addDialogData() runs, because the grid, menu and widget layer all hang on it.
 */
#include "ui/items/store_box.h"

#include <algorithm>

#include "base/code_page.h"
#include "core/player/item_list.h"
#include "core/world/core_shell.h"
#include "core/world/core_shell_ids.h"
#include "platform/engine/button.h"
#include "platform/engine/edit_box.h"
#include "platform/engine/label.h"
#include "platform/engine/menu.h"
#include "platform/engine/menu_item.h"
#include "platform/engine/sprite.h"
#include "platform/engine/touch.h"
#include "platform/engine/touch_dispatcher.h"
#include "platform/engine/widget_layer.h"
#include "ui/base/game_globals.h"
#include "ui/base/get_string.h"
#include "ui/base/item_scene.h"
#include "ui/base/layout.h"
#include "ui/base/panel_colours.h"
#include "ui/base/panel_frame.h"
#include "ui/base/panel_layout.h"
#include "ui/base/popup_layer.h"
#include "ui/items/item_window.h"
#include "ui/items/money_text.h"

namespace {

// Positions are read from the layout file by section name, so moving something on the panel is
// normally a change of data and not of code.
const char *const kFile = kPanelsLayoutFile;
const char *const kGrid = "StoreBox.Grid";
using namespace KuiColour;
const eng::Color3B kMoneyColour(250, 250, 85);
// Opacity of the dark red squares laid over the cells of a locked room.
constexpr uint8_t kMarkAlpha = 150;

using KuiPanelLayout::Anchor;

// One action button: its tag, its UTF-8 title and the layout section that places it. The tag also
// picks the entry in m_pActions, so the tags have to stay consecutive from BUTTON_SAVE_MONEY.
struct ButtonRow {
    int nTag;
    const char *pTitle;
    const char *pSection;
};
const ButtonRow kButtons[] = {
    {KuiStoreBox::BUTTON_SAVE_MONEY, "Gửi tiền", "StoreBox.SaveMoney"},
    {KuiStoreBox::BUTTON_GET_MONEY, "Rút tiền", "StoreBox.GetMoney"},
    {KuiStoreBox::BUTTON_SORT, "Sắp xếp", "StoreBox.SortItem"},
};

} // namespace

// The sum is taken in 64 bits because two large int amounts could overflow. With 600000000 in the
// bag and 700000000 stored, the sum of 1300000000 is above the cap, so the bound is the 300000000
// still free. With 100 in the bag and 700000000 stored everything fits and the bound is 100.
int KuiStoreBox::DepositBound(int nBagMoney, int nStoredMoney) {
    const long long sum = static_cast<long long>(nBagMoney) + nStoredMoney;
    // A stored amount already above the cap would make the difference negative; the clamp turns
    // that into 0, for which OpenMoneyDialog() opens nothing.
    if (sum > kStoreMoneyCap)
        return static_cast<int>(std::max(0LL, kStoreMoneyCap - nStoredMoney));
    return nBagMoney;
}

// Open() builds the window and runs addDialogData() on it; a false result from there gives up the
// whole window.
KuiStoreBox *KuiStoreBox::create(eng::Ref *pTarget, DialogCallback pCallback) {
    // A modal window without its close button would keep the scene locked.
    return Open<KuiStoreBox>(pTarget, pCallback, true, [&](KuiStoreBox *q) { return q->addDialogData(); });
}

// Makes only the framed background. Everything that needs the core shell waits for
// addDialogData().
bool KuiStoreBox::init() {
    m_pBackground = KuiFramePanel(this, TOUCH_PRIORITY, kBackground, KuiMissingPicture::EMPTY);
    if (!m_pBackground)
        return false;
    ApplyLayoutToNode(m_pBackground, kFile, "StoreBox.Root");
    return true;
}

eng::Button *KuiStoreBox::actionButton(int nTag) const {
    // Tags 1 to 3 map to entries 0 to 2. The result is null for another tag and also for a button
    // that could not be made.
    return nTag >= BUTTON_SAVE_MONEY && nTag <= BUTTON_SORT ? m_pActions[nTag - BUTTON_SAVE_MONEY] : nullptr;
}

bool KuiStoreBox::addDialogData() {
    if (!g_pCoreShell)
        return true; // an empty background
    // The start point and gap stay in members because ccTouchEnded() rebuilds the same cells from
    // them to find where an item was dropped.
    m_start = KuiLayout::Point(kFile, kGrid, "Start");
    m_fGap = static_cast<float>(KuiLayout::Float(kFile, kGrid, "Gap"));
    const float inset = static_cast<float>(KuiLayout::Float(kFile, kGrid, "CellInset"));
    const float offset = static_cast<float>(KuiLayout::Float(kFile, kGrid, "CellOffset"));
    KItemGridGeometry geometry;
    geometry.fX0 = m_start.x;
    geometry.fY0 = m_start.y;
    geometry.fGap = m_fGap;
    geometry.fInset = inset;
    geometry.fOffset = offset;
    geometry.tintAnchor = Anchor("KuiStoreBox.AutoLayout.Anchor.915.0");
    geometry.labelAnchor = Anchor("KuiStoreBox.AutoLayout.Anchor.954.0");
    geometry.labelOffset = KuiLayout::Point(kFile, "StoreBox.CountLabel", "Offset");
    KItemGrid::KOptions options;
    options.uItemsQuery = CORE_DATA_STORE_BOX_ITEMS;
    options.bPageOnRemoval = true;
    m_Grid.Init(m_pBackground, geometry, options);
    // The grid reports a room by its number and SetMarks() shows or hides the lock squares for it.
    // The handler captures this, which holds because the grid is a member of the window.
    m_Grid.SetMarkHandler([this](int nRoom) { SetMarks(nRoom); });

    // The label starts empty; update() writes the amount. Without a label the window still opens.
    m_pMoney = eng::Label::create("", KItemGrid::kLabelFont, LABEL_FONT_SIZE);
    if (m_pMoney) {
        m_pMoney->setAnchorPoint(Anchor("KuiStoreBox.AutoLayout.Anchor.93.0"));
        m_pMoney->setColor(kMoneyColour);
        ApplyLayoutToNode(m_pMoney, kFile, "StoreBox.MoneyLabel");
        addChild(m_pMoney, 1);
    }

    eng::MenuItemSprite *pClose = g_MakeSprButton(kItemCloseSprite, [this](eng::Ref *s) { closePopLayer(s); });
    if (!pClose)
        return false;
    ApplyLayoutToNode(pClose, kFile, "StoreBox.Close");
    pClose->setScale(static_cast<float>(KuiLayout::Float(kFile, "StoreBox.Close", "Scale")));
    eng::Menu *pMenu = eng::Menu::create({pClose});
    if (!pMenu)
        return false;
    ApplyLayoutInParent(pMenu, m_pBackground, kFile, "StoreBox.Menu");
    m_pBackground->addChild(pMenu);

    // Below the window's own priority, so the buttons are asked before the window claims a touch.
    m_pWidgets = KuiAddWidgetLayer(m_pBackground, TOUCH_PRIORITY - 1);
    if (!m_pWidgets)
        return false;

    // The room buttons share one layout position and each sits StepY below the one before: with a
    // step of 50, room 2 is 100 lower than room 0.
    const float stepY = static_cast<float>(KuiLayout::Float(kFile, "StoreBox.RoomButton", "StepY"));
    for (int room = 0; room < KItemGrid::PAGES; ++room) {
        // The title counts from 1 while the tag is the room number from 0, which roomEvent() hands
        // straight to the grid.
        eng::Button *b = KuiAddTitledButton(m_pWidgets, "ui/btn_sel2_1.png", "ui/btn_sel2_2.png", ROOM_TITLE_SIZE,
                                            std::to_string(room + 1), room,
                                            [this](eng::Ref *s, eng::TouchEventType t) { roomEvent(s, t); });
        // A button that cannot be made leaves its entry null and the window opens without it, so
        // users of m_pRooms have to check for null.
        if (!b)
            continue;
        b->setTitleColor(kWhite);
        ApplyLayoutInParent(b, m_pBackground, kFile, "StoreBox.RoomButton");
        b->setPosition(b->position().x, b->position().y - room * stepY);
        m_pRooms[room] = b;
        m_Grid.SetPageButton(room, b);
    }
    for (const ButtonRow &row : kButtons) {
        // The title goes from UTF-8 to TCVN and then through tcvn2utf8() before it reaches the
        // button.
        eng::Button *b = KuiAddTitledButton(m_pWidgets, "ui/btn_sel3_1.png", "ui/btn_sel3_2.png", BUTTON_TITLE_SIZE,
                                            tcvn2utf8(g_Utf8ToTcvn(row.pTitle), 1), row.nTag,
                                            [this](eng::Ref *s, eng::TouchEventType t) { buttonEvent(s, t); });
        if (!b)
            continue;
        ApplyLayoutInParent(b, m_pBackground, kFile, row.pSection);
        m_pActions[row.nTag - BUTTON_SAVE_MONEY] = b;
    }

    const int cell = KItemGrid::CellSize();
    const float H = m_pBackground->contentSize().height;
    const eng::Vec2 markAnchor = Anchor("KuiStoreBox.AutoLayout.Anchor.179.0");
    // One hidden square per cell, made once and shared by all rooms. SetMarks() only switches
    // their visibility.
    for (int row = 0; row < KItemGrid::ROWS; ++row)
        for (int column = 0; column < KItemGrid::COLUMNS; ++column) {
            eng::ColorLayer *p =
                eng::ColorLayer::create(eng::Color4B(128, 0, 0, kMarkAlpha), cell - inset, cell - inset);
            if (!p)
                continue;
            p->setAnchorPoint(markAnchor);
            // The layout counts y downwards from the top while nodes count it upwards, hence the
            // subtraction from H. With H 500, start 40, cell 58, gap 2 and offset 3, the square of
            // row 1 is at 500 - (40 + 60 + 58 - 3) = 345.
            p->setPosition(m_start.x + column * (cell + m_fGap) + offset,
                           H - (m_start.y + row * (cell + m_fGap) + cell - offset));
            p->setVisible(false);
            // The tag is column + ROWS * row. SetMarks() finds the squares by this formula, so
            // both places have to change together.
            m_pBackground->addChild(p, 0, column + KItemGrid::ROWS * row);
        }
    // Room 0 is filled last, once the handler, the room buttons and the lock squares it may need
    // are in place.
    m_Grid.UpdateData(0);
    return true;
}

void KuiStoreBox::SetMarks(int nRoom) {
    if (!g_pCoreShell)
        return;
    // The expansion value is the highest usable room: with 2, rooms 0 to 2 are open and rooms 3
    // and up are marked as locked.
    const int expand = static_cast<int>(g_pCoreShell->GetGameData(CORE_DATA_EXPAND_BOX, 0, 0));
    const bool bLocked = nRoom > expand;
    // Walks the tags given out in addDialogData(). With 5 columns and 6 rows the last tag is 4 + 6
    // * 5 = 34, where the loop ends; the remainder test skips tags such as 5 and 11 that belong to
    // no cell.
    for (int tag = 0; tag < KItemGrid::ROWS * KItemGrid::COLUMNS + KItemGrid::COLUMNS; ++tag)
        if (tag % KItemGrid::ROWS < KItemGrid::COLUMNS)
            if (eng::Node *p = m_pBackground->childByTag(tag))
                p->setVisible(bLocked);
}

void KuiStoreBox::update(float) {
    if (!m_bOpen || !g_pCoreShell)
        return;
    // The amount is kept because OpenMoneyDialog() uses it as the bound for a withdrawal.
    m_nStoredMoney = static_cast<int>(g_pCoreShell->GetGameData(CORE_DATA_STORE_MONEY, 0, 0));
    g_SetLabelTcvn(m_pMoney, m_shownMoney, MoneyText(m_nStoredMoney, MoneyUnitSilver()));
    m_Grid.Refresh();
}

void KuiStoreBox::UpdateItem(KUiObjAtRegion *pRecord, int bPlaced) {
    // A null record is only the bag's redraw.
    if (pRecord)
        m_Grid.UpdateItem(pRecord, bPlaced);
}

bool KuiStoreBox::ccTouchBegan(eng::Touch *pTouch, eng::TouchEvent *) {
    const eng::Vec2 location = pTouch->location();
    // The grid sees the touch first and may start a drag; the window then claims the touch only
    // where the grid does.
    m_Grid.TouchBegan(location);
    return m_Grid.Claims(location);
}

void KuiStoreBox::ccTouchMoved(eng::Touch *pTouch, eng::TouchEvent *) {
    m_Grid.TouchMoved(pTouch->location());
}

void KuiStoreBox::ccTouchEnded(eng::Touch *pTouch, eng::TouchEvent *) {
    if (!m_Grid.IsDragging())
        return;
    const eng::Vec2 location = pTouch->location();
    // The drag is ended before any check, so a refused drop does not leave the grid dragging.
    KItemGrid::KTouchEnd end = m_Grid.TouchEnded(location);
    iItemScene *w = g_ItemWindowScene();
    if (end.bTap) {
        g_RequestItemDesc(DESC_KIND_ITEM, end.tap, DESC_SOURCE_STORE_BOX);
        return;
    }
    // A drop is ignored while the item scene has picking and placing disabled, or when it lands
    // outside the area the grid claims.
    if (!g_pCoreShell || (w && w->isDisablePickPut()) || !m_Grid.Claims(location))
        return;
    const eng::Vec2 p = m_Grid.ToBackground(location);
    const float H = m_pBackground->contentSize().height;
    const float cell = static_cast<float>(KItemGrid::CellSize());
    for (int c = 0; c < KItemGrid::COLUMNS; ++c)
        for (int r = 0; r < KItemGrid::ROWS; ++r) {
            // The cell's rectangle in background coordinates, from its lower left corner. The gaps
            // belong to no cell, so a drop between two cells sends nothing.
            const eng::Rect rect(m_start.x + c * (cell + m_fGap), H - m_start.y - r * (cell + m_fGap) - cell, cell,
                                 cell);
            if (!rect.contains(p))
                continue;
            // Rooms are stacked into one tall column of rows: with 6 rows, row 2 of room 3 is sent
            // as 2 + 6 * 3 = 20. The source uses the room the drag began in and the target the
            // room now shown, so the two can differ.
            g_pCoreShell->MoveItem(ITEM_MOVE_PLACE_BOX, end.drag.obj.nX,
                                   end.drag.obj.nY + KItemGrid::ROWS * end.drag.nPage, c,
                                   r + KItemGrid::ROWS * m_Grid.ShownPage());
            return;
        }
}

// Opens one money dialog at a time. A deposit is bounded by amounts asked for at this moment, a
// withdrawal by the amount of the last update(). With nothing to move, no dialog opens.
void KuiStoreBox::OpenMoneyDialog(bool bDeposit) {
    if (m_bMoneyDialog || !g_pCoreShell)
        return;
    int bound = m_nStoredMoney;
    if (bDeposit) {
        const int bag = static_cast<int>(g_pCoreShell->GetGameData(CORE_DATA_BAG_MONEY, 0, 0));
        const int stored = static_cast<int>(g_pCoreShell->GetGameData(CORE_DATA_STORE_MONEY, 0, 0));
        bound = DepositBound(bag, stored);
    }
    if (bound < 1)
        return;
    // The converted texts are static, so they are built once and the pointers handed to the dialog
    // stay valid.
    static const std::string s_Deposit = g_Utf8ToTcvn("Gửi tiền");
    static const std::string s_Withdraw = g_Utf8ToTcvn("Rút tiền");
    static const std::string s_Hint = g_Utf8ToTcvn("Nhập số tiền");
    KuiGetString *p = KuiGetString::create(bDeposit ? s_Deposit.c_str() : s_Withdraw.c_str(), s_Hint.c_str(), "", 0,
                                           MONEY_INPUT_MAX_LEN, bound, false, this,
                                           static_cast<DialogCallback>(&KuiStoreBox::moneyDialogCallback));
    if (!p)
        return;
    addChild(p, DIALOG_Z, bDeposit ? TAG_SAVE_DIALOG : TAG_GET_DIALOG);
    m_bMoneyDialog = true;
    // The callback receives only a node, so the direction has to be remembered here.
    m_bDepositDialog = bDeposit;
}

void KuiStoreBox::moneyDialogCallback(eng::Node *pNode) {
    eng::EditBox *pEdit = dynamic_cast<eng::EditBox *>(pNode);
    // Only a confirmed dialog sends the exchange; any other way of closing it just falls through.
    if (pEdit && pEdit->tag() == KuiGetString::TAG_CONFIRMED && g_pCoreShell)
        g_pCoreShell->OperationRequest(CORE_OP_EXCHANGE_MONEY, m_bDepositDialog ? EXCHANGE_TO_BOX : EXCHANGE_TO_BAG,
                                       pEdit->intValue());
    // Cleared however the dialog ended, or no further money dialog could be opened.
    m_bMoneyDialog = false;
}

void KuiStoreBox::buttonEvent(eng::Ref *pSender, eng::TouchEventType type) {
    eng::Button *b = dynamic_cast<eng::Button *>(pSender);
    if (!b || !g_pCoreShell || !g_ItemWindowScene())
        return;
    // Other touch phases stop here, so an action runs once per completed press.
    if (!KuiTitleButtonReleased(b, type))
        return;
    b->setTitleColor(kWhite);
    switch (b->tag()) {
    case BUTTON_SAVE_MONEY:
        OpenMoneyDialog(true);
        break;
    case BUTTON_GET_MONEY:
        OpenMoneyDialog(false);
        break;
    case BUTTON_SORT:
        g_pCoreShell->OperationRequest(CORE_OP_SORT_INVENTORY, 0, ITEM_PLACE_BOX);
        break;
    default:
        break;
    }
}

void KuiStoreBox::roomEvent(eng::Ref *pSender, eng::TouchEventType type) {
    eng::Button *b = dynamic_cast<eng::Button *>(pSender);
    if (!b)
        return;
    if (!KuiTitleButtonReleased(b, type))
        return;
    // Takes the highlight off every room title before the grid switches to the room in the
    // button's tag.
    for (eng::Button *p : m_pRooms)
        if (p)
            p->setTitleColor(kWhite);
    m_Grid.UpdateData(b->tag());
}

void KuiStoreBox::closePopLayer(eng::Ref *) {
    CloseModal(nullptr);
}
