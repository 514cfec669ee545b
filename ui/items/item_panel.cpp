/*
 * Builds the bag window around a KItemGrid and turns its touches into requests to the core. init
 * makes the background, addDialogData lays buttons, labels, locked-cell marks and the grid on it,
 * and update then keeps the amounts and cells current. A touch goes to the grid first; on release
 * a tap opens the description, while a drop is offered to the player shop, then becomes a move
 * within the bag or a throw. The item scene is told when a drag starts and ends, so each way out
 * of a drag has to lower that priority again.
 */
#include "ui/items/item_panel.h"

#include "base/code_page.h"
#include "base/sprintf.h"
#include "core/player/item_list.h"
#include "core/world/core_shell.h"
#include "core/world/core_shell_ids.h"
#include "platform/engine/button.h"
#include "platform/engine/director.h"
#include "platform/engine/label.h"
#include "platform/engine/menu.h"
#include "platform/engine/menu_item.h"
#include "platform/engine/sprite.h"
#include "platform/engine/touch.h"
#include "platform/engine/touch_dispatcher.h"
#include "platform/engine/widget_layer.h"
#include "ui/base/game_globals.h"
#include "ui/base/item_scene.h"
#include "ui/base/layout.h"
#include "ui/base/panel_colours.h"
#include "ui/base/panel_frame.h"
#include "ui/base/panel_layout.h"
#include "ui/base/popup_layer.h"
#include "ui/items/item_window.h"
#include "ui/items/money_text.h"

namespace {

const char *const kFile = kPanelsLayoutFile;
using namespace KuiColour;
const eng::Color3B kPotionColour(0, 255, 0);
const eng::Color3B kMoneyColour(250, 250, 85);
const eng::Color3B kCoinColour(255, 17, 58);
constexpr uint8_t kMarkAlpha = 150;

using KuiPanelLayout::Anchor;
using KuiPanelLayout::G;

// One titled button: the tag that buttonEvent switches on, the title in UTF-8, and the layout
// section whose A and B are its position.
struct ButtonRow {
    int nTag;
    const char *pTitle;
    const char *pSection;
};
const ButtonRow kButtons[] = {
    {KuiItem::BUTTON_STALL, "Bày bán", "KuiItem.Generated.B"},
    {KuiItem::BUTTON_SORT, "Sắp xếp", "KuiItem.Generated.C"},
    {KuiItem::BUTTON_LOCK, "Tạo khóa", "KuiItem.Generated.D"},
    {KuiItem::BUTTON_UNLOCK, "Mở khóa", "KuiItem.Generated.E"},
};

} // namespace

// Gives up when the widget layer, the close button or its menu cannot be made. bGiveMode affects
// the first tap on an item; ccTouchEnded resets it.
KuiItem *KuiItem::create(bool bGiveMode, eng::Ref *pTarget, DialogCallback pCallback) {
    // Without its close button the window could not be closed: it is not opened at all.
    return Open<KuiItem>(pTarget, pCallback, true, [&](KuiItem *q) {
        if (!q->addDialogData())
            return false;
        q->m_bGiveMode = bGiveMode;
        return true;
    });
}

// Makes only the background, which addDialogData needs. The grid's getRect reads the position set
// here as the background's centre, so it has to stay that.
bool KuiItem::init() {
    m_pBackground = KuiFramePanel(this, TOUCH_PRIORITY, kBackground, KuiMissingPicture::EMPTY);
    if (!m_pBackground)
        return false;
    const eng::Size win = eng::Director::instance().winSize();
    const char *a = "KuiItem.Generated.A";
    m_pBackground->setPosition(static_cast<float>(KuiLayout::Div(win.width, G(a, "A")) + G(a, "B")),
                               static_cast<float>(KuiLayout::Div(win.height, G(a, "C"))));
    return true;
}

// The order matters: the grid needs Init before its page buttons and handler are of use, and the
// first UpdateData comes last, when the marks and buttons it works on exist. A label, page button
// or mark that cannot be made is skipped.
bool KuiItem::addDialogData() {
    if (!g_pCoreShell)
        return true; // an empty background
    KItemGridGeometry geometry;
    // Drop and the locked-cell marks compute their cells from the same GRID constants; a change to
    // one place alone would shift what is seen against what is hit.
    geometry.fX0 = GRID_X;
    geometry.fY0 = GRID_Y;
    geometry.fGap = GRID_GAP;
    geometry.fInset = GRID_INSET;
    geometry.fOffset = GRID_OFFSET;
    geometry.tintAnchor = Anchor("KuiItem.AutoLayout.Anchor.895.0");
    geometry.labelAnchor = Anchor("KuiItem.AutoLayout.Anchor.934.0");
    geometry.labelOffset =
        eng::Vec2(static_cast<float>(G("KuiItem.Generated.R", "A")), static_cast<float>(G("KuiItem.Generated.R", "B")));
    KItemGrid::KOptions options;
    // bPageOnRemoval stays false here, so an item removed on another page does not turn the bag to
    // it.
    options.uItemsQuery = CORE_DATA_BAG_ITEMS;
    options.bPickNeedsVisibleTint = true;
    options.bStallTint = true;
    options.bPictureFallback = true;
    m_Grid.Init(m_pBackground, geometry, options);
    // The handler captures this, so the grid must not outlive the window.
    m_Grid.SetMarkHandler([this](int nPage) { SetMarks(nPage); });

    m_pWidgets = KuiAddWidgetLayer(m_pBackground, TOUCH_PRIORITY - 1);
    if (!m_pWidgets)
        return false;
    for (const ButtonRow &row : kButtons) {
        if (eng::Button *b = KuiAddTitledButton(m_pWidgets, "ui/btn_sel3_1.png", "ui/btn_sel3_2.png", BUTTON_TITLE_SIZE,
                                                tcvn2utf8(g_Utf8ToTcvn(row.pTitle), 1), row.nTag,
                                                [this](eng::Ref *s, eng::TouchEventType t) { buttonEvent(s, t); }))
            b->setPosition(static_cast<float>(G(row.pSection, "A")), static_cast<float>(G(row.pSection, "B")));
    }

    eng::MenuItemSprite *pClose = g_MakeSprButton(kItemCloseSprite, [this](eng::Ref *s) { closePopLayer(s); });
    if (!pClose)
        return false;
    pClose->setPosition(static_cast<float>(G("KuiItem.Generated.F", "A")),
                        static_cast<float>(G("KuiItem.Generated.F", "B")));
    pClose->setScale(static_cast<float>(G("KuiItem.GeneratedScale.A", "A")));
    eng::Menu *pMenu = eng::Menu::create({pClose});
    if (!pMenu)
        return false;
    const eng::Size bg = m_pBackground->contentSize();
    pMenu->setPosition(static_cast<float>(KuiLayout::Div(bg.width, G("KuiItem.Generated.G", "A"))),
                       static_cast<float>(G("KuiItem.Generated.G", "B")));
    m_pBackground->addChild(pMenu);

    // ppLabel points at the member to fill, so one loop can make the four labels. They start empty
    // and get their text from update.
    struct LabelRow {
        eng::Label **ppLabel;
        eng::Color3B colour;
        const char *pAnchor;
        const char *pSection;
    };
    const LabelRow labels[] = {
        {&m_pPotion, kPotionColour, "KuiItem.AutoLayout.Anchor.178.0", "KuiItem.Generated.H"},
        {&m_pMoney, kMoneyColour, "KuiItem.AutoLayout.Anchor.184.0", "KuiItem.Generated.I"},
        {&m_pCoin, kCoinColour, "KuiItem.AutoLayout.Anchor.190.0", "KuiItem.Generated.J"},
        {&m_pBoundCoin, kCoinColour, "KuiItem.AutoLayout.Anchor.196.0", "KuiItem.Generated.K"},
    };
    for (const LabelRow &row : labels) {
        eng::Label *p = eng::Label::create("", KItemGrid::kLabelFont, LABEL_FONT_SIZE);
        // The member is not set in this case; SetLabel returns at once for a null label.
        if (!p)
            continue;
        p->setAnchorPoint(Anchor(row.pAnchor));
        p->setColor(row.colour);
        p->setPosition(static_cast<float>(G(row.pSection, "A")), static_cast<float>(G(row.pSection, "B")));
        m_pBackground->addChild(p, 1);
        *row.ppLabel = p;
    }

    const char *l = "KuiItem.Generated.L";
    // Title and tag differ by one: the button titled 3 has tag 2, the page number the grid
    // expects. Buttons run downwards; with a background height of 500, B 100 and C 50 it lies at y
    // = 500 - 100 - 100 = 300.
    for (int page = 0; page < KItemGrid::PAGES; ++page) {
        eng::Button *b = KuiAddTitledButton(m_pWidgets, "ui/btn_sel2_1.png", "ui/btn_sel2_2.png", PAGE_TITLE_SIZE,
                                            std::to_string(page + 1), page,
                                            [this](eng::Ref *s, eng::TouchEventType t) { pageEvent(s, t); });
        if (!b)
            continue;
        b->setTitleColor(kWhite);
        b->setPosition(static_cast<float>(G(l, "A")), static_cast<float>(bg.height - G(l, "B") - page * G(l, "C")));
        // Kept twice: m_pPages lets pageEvent whiten the titles, and the grid uses its own list to
        // colour the shown page and to turn pages during a drag.
        m_pPages[page] = b;
        m_Grid.SetPageButton(page, b);
    }

    const char *m = "KuiItem.Generated.M";
    const int cell = KItemGrid::CellSize();
    const eng::Vec2 markAnchor = Anchor("KuiItem.AutoLayout.Anchor.225.0");
    // One hidden square for each of the 30 cell places; they are reused for every page, with
    // SetMarks choosing which are visible.
    for (int row = 0; row < KItemGrid::ROWS; ++row)
        for (int column = 0; column < KItemGrid::COLUMNS; ++column) {
            eng::ColorLayer *p =
                eng::ColorLayer::create(eng::Color4B(128, 0, 0, kMarkAlpha), static_cast<float>(cell - GRID_INSET),
                                        static_cast<float>(cell - GRID_INSET));
            if (!p)
                continue;
            p->setAnchorPoint(markAnchor);
            p->setPosition(static_cast<float>(GRID_X + column * (cell + G(m, "A")) + G(m, "B")),
                           static_cast<float>(bg.height - (GRID_Y + row * (cell + G(m, "C")) + cell - G(m, "D"))));
            p->setVisible(false);
            // The tag steps by ROWS, 6, for each row of 5 columns: row 2, column 3 is 3 + 12 = 15.
            // Tags stay distinct because 6 exceeds the highest column, and SetMarks has to use the
            // same formula.
            m_pBackground->addChild(p, 0, column + KItemGrid::ROWS * row);
        }
    // Runs SetMarks through the handler before it draws the items, so the marks must already be
    // children of the background.
    m_Grid.UpdateData(0);
    return true;
}

// Called by the grid when the shown page is drawn anew. It shows or hides whole rows, since the
// core's value counts rows added to the first six.
void KuiItem::SetMarks(int nPage) {
    if (!g_pCoreShell)
        return;
    const int expand = static_cast<int>(g_pCoreShell->GetGameData(CORE_DATA_EQUIP_EXPAND, 0, 0));
    for (int row = 0; row < KItemGrid::ROWS; ++row) {
        // Rows up to expand + 5 are open. With expand 3, page 1 has rows 6 to 11 in the bag's
        // count, so its first three are open and the last three locked.
        const bool bLocked = KItemGrid::ROWS * nPage + row > expand + 5;
        for (int column = 0; column < KItemGrid::COLUMNS; ++column)
            if (eng::Node *p = m_pBackground->childByTag(column + KItemGrid::ROWS * row))
                p->setVisible(bLocked);
    }
}

// shown holds the TCVN text last set. Comparing it first lets update call this every frame without
// copying or converting an unchanged text.
void KuiItem::SetLabel(eng::Label *pLabel, std::string &shown, std::string_view tcvn) {
    if (!pLabel || shown == tcvn)
        return;
    g_SetLabelTcvn(pLabel, shown, std::string(tcvn));
}

// Reads the amounts anew on each call instead of waiting for a message; SetLabel filters out those
// that did not change.
void KuiItem::update(float) {
    if (!m_bOpen || !g_pCoreShell)
        return;
    // Converted at compile time, so the text is already TCVN like the strings SetLabel compares it
    // with.
    static constexpr auto kPotionFormat = g_MakeTcvn("Giới hạn mang dược phẩm %d/%d");
    char text[128];
    t_snprintf(text, sizeof(text), kPotionFormat.c_str(), g_pCoreShell->GetTaskValue(TASK_POTION_CARRIED),
               g_pCoreShell->GetTaskValue(TASK_POTION_LIMIT));
    SetLabel(m_pPotion, m_shownPotion, text);
    SetLabel(m_pMoney, m_shownMoney,
             MoneyText(static_cast<int>(g_pCoreShell->GetGameData(CORE_DATA_BAG_MONEY, 0, 0)), MoneyUnitSilver()));
    SetLabel(m_pCoin, m_shownCoin, MoneyText(g_pCoreShell->GetOwnValue(OWN_VALUE_COIN), MoneyUnitCoin()));
    SetLabel(m_pBoundCoin, m_shownBoundCoin,
             MoneyText(g_pCoreShell->GetOwnValue(OWN_VALUE_BOUND_COIN), MoneyUnitBoundCoin()));
    m_Grid.Refresh();
}

// A null record makes the grid redraw the shown page.
void KuiItem::UpdateItem(KUiObjAtContRegion *pRecord, int bPlaced) {
    m_Grid.UpdateItem(pRecord, bPlaced);
}

// Works from the server id alone and does not read the item pool, unlike a removal through
// UpdateItem. An id of 0 is ignored.
void KuiItem::RemoveConfirmedItem(uint32_t uServerId) {
    if (uServerId == 0)
        return;
    m_Grid.RemoveCell(uServerId);
    // If the removed item is under the finger, the drag ends here. Otherwise the release would
    // still offer, move or throw it, and ccTouchEnded would be left to lower the priority.
    if (m_Grid.IsDragging() && m_Grid.drag().uId == uServerId) {
        m_Grid.ClearDrag();
        if (iItemScene *w = g_ItemWindowScene())
            w->SetItemPadDragPriority(false);
    }
    // While another item is dragged there is no redraw: AddObject would set its picture back into
    // its cell under the moving finger. The removed cell is already gone by then.
    if (!m_Grid.IsDragging())
        m_Grid.Redraw();
}

// The answer depends on the background and not on a picked item, so a touch on an empty cell or
// the margin is claimed as well.
bool KuiItem::ccTouchBegan(eng::Touch *pTouch, eng::TouchEvent *) {
    const eng::Vec2 location = pTouch->location();
    if (m_Grid.TouchBegan(location))
        if (iItemScene *w = g_ItemWindowScene())
            w->SetItemPadDragPriority(true);
    return m_Grid.Claims(location);
}

void KuiItem::ccTouchMoved(eng::Touch *pTouch, eng::TouchEvent *) {
    if (!m_Grid.IsDragging())
        return;
    if (iItemScene *w = g_ItemWindowScene())
        w->SetItemPadDragPriority(true);
    m_Grid.TouchMoved(pTouch->location());
}

// Without a drag there is nothing to lower: RemoveConfirmedItem has already done it if it ended
// the drag.
void KuiItem::ccTouchEnded(eng::Touch *pTouch, eng::TouchEvent *) {
    if (!m_Grid.IsDragging())
        return;
    iItemScene *w = g_ItemWindowScene();
    // Lowered before the tap or drop is handled, so the early returns below and in Drop need not
    // do it.
    if (w)
        w->SetItemPadDragPriority(false);
    const eng::Vec2 location = pTouch->location();
    KItemGrid::KTouchEnd end = m_Grid.TouchEnded(location);
    if (end.bTap) {
        const int code = m_bGiveMode ? DESC_SOURCE_GIVE : DESC_SOURCE_BAG;
        // Give mode lasts for one tap: that description is requested with the give source, later
        // ones with the bag source.
        m_bGiveMode = false;
        g_RequestItemDesc(DESC_KIND_ITEM, end.tap, code);
        return;
    }
    Drop(end, location);
}

// The first target that fits wins: player shop, a cell of this window, another panel, and last the
// ground. The throw stands at the end because it is what remains when no window took the item.
void KuiItem::Drop(const KItemGrid::KTouchEnd &end, const eng::Vec2 &location) {
    iItemScene *w = g_ItemWindowScene();
    // The shop call takes a pointer to a changeable record, so it gets a copy and end stays as it
    // was.
    KUiItemdObject dragged = end.drag.obj;
    if (w && w->TryDropItemToPlayerShop(&dragged, location))
        return;
    // Comes after the shop, so an item can still be dropped there while moving and throwing are
    // disabled.
    if (w && w->isDisablePickPut())
        return;
    if (!g_pCoreShell)
        return;
    if (m_Grid.Claims(location)) {
        const eng::Vec2 p = m_Grid.ToBackground(location);
        const float H = m_pBackground->contentSize().height;
        const float cell = static_cast<float>(KItemGrid::CellSize());
        // Looks for the cell under the point in the background's coordinates, where y grows
        // upwards; hence H minus the row's distance from the top.
        for (int c = 0; c < KItemGrid::COLUMNS; ++c)
            for (int r = 0; r < KItemGrid::ROWS; ++r) {
                const eng::Rect rect(GRID_X + c * (cell + GRID_GAP), H - GRID_Y - r * (cell + GRID_GAP) - cell, cell,
                                     cell);
                if (!rect.contains(p))
                    continue;
                // Both rows are relative to their pages, and the page may have been turned during
                // the drag. From row 1 on page 0 to row 4 on page 2 the core is asked to move from
                // row 1 to row 4 + 12 = 16.
                g_pCoreShell->MoveItem(ITEM_MOVE_PLACE_BAG, dragged.nX, dragged.nY + KItemGrid::ROWS * end.drag.nPage,
                                       c, r + KItemGrid::ROWS * m_Grid.ShownPage());
                return;
            }
        // Within the window but in a gap or margin: the item stays where it was. Without this
        // return it would go on to the throw.
        return;
    }
    // A drop on another open window is not a throw.
    if (w && w->IsPointOnOtherPanel(location, this))
        return;
    // Takes the pool index, whereas MoveItem works with cell positions.
    g_pCoreShell->ThrowAwayItem(dragged.nIndex);
}

// Acts only once KuiTitleButtonReleased reports a release. Without a core or an item scene no
// button does anything, not even those that need only the core.
void KuiItem::buttonEvent(eng::Ref *pSender, eng::TouchEventType type) {
    eng::Button *b = dynamic_cast<eng::Button *>(pSender);
    iItemScene *w = g_ItemWindowScene();
    if (!b || !g_pCoreShell || !w)
        return;
    if (!KuiTitleButtonReleased(b, type))
        return;
    b->setTitleColor(kWhite);
    switch (b->tag()) {
    case BUTTON_STALL:
        // Opening the stall depends on the same switch that blocks moves in Drop.
        if (!w->isDisablePickPut())
            w->OpenSelfPlayerShop(w->StallAdvert());
        break;
    case BUTTON_SORT:
        g_pCoreShell->OperationRequest(CORE_OP_SORT_INVENTORY, 0, ITEM_PLACE_BAG);
        break;
    case BUTTON_LOCK:
        g_pCoreShell->OperationRequest(CORE_OP_ITEM_LOCK, 0, 0);
        break;
    case BUTTON_UNLOCK:
        g_pCoreShell->OperationRequest(CORE_OP_ITEM_UNLOCK, 0, 0);
        break;
    default:
        break;
    }
}

// Whitens the titles and leaves it to UpdateData to colour the chosen one. That also works for the
// page already shown, since the title is coloured before the grid finds that nothing changed.
void KuiItem::pageEvent(eng::Ref *pSender, eng::TouchEventType type) {
    eng::Button *b = dynamic_cast<eng::Button *>(pSender);
    if (!b || !g_pCoreShell || !g_ItemWindowScene())
        return;
    if (!KuiTitleButtonReleased(b, type))
        return;
    for (eng::Button *p : m_pPages)
        if (p)
            p->setTitleColor(kWhite);
    m_Grid.UpdateData(b->tag());
}

// Bound to the close button, which arrives as a Ref; a sender that is not a node is passed on as
// null.
void KuiItem::closePopLayer(eng::Ref *pSender) {
    CloseModal(dynamic_cast<eng::Node *>(pSender));
}
