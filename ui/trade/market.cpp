/*
 * Runs the auction market panel: it sends searches to the core, draws the returned entries as a
 * grid of cells and asks for an item's description when its cell is touched. The page, the filter
 * rows and the typed name form the search state, and UpdateGoods turns them into one request after
 * emptying the grid. The answer is read from g_cAuctionItem when UpdateData is called, which has
 * AddObject draw each entry. The parts of a cell are found again by names made from the item
 * index, which ties drawing and touch handling together. Page, find, refresh and filter actions
 * first ask Allowed, and then set the next permitted time themselves.
 */
#include "ui/trade/market.h"

#include <cstring>
#include <string>

#include "base/code_page.h"
#include "base/get_ini_data.h"
#include "core/player/auction_item.h"
#include "core/player/item.h"
#include "core/player/player.h"
#include "core/world/core_shell.h"
#include "core/world/core_shell_ids.h"
#include "core/world/core_time.h"
#include "core/world/game_world.h"
#include "platform/engine/button.h"
#include "platform/engine/label.h"
#include "platform/engine/menu.h"
#include "platform/engine/menu_item.h"
#include "platform/engine/sprite.h"
#include "platform/engine/widget_layer.h"
#include "ui/base/game_globals.h"
#include "ui/base/kui_callback.h"
#include "ui/base/layout.h"
#include "ui/base/panel_frame.h"
#include "ui/base/panel_layout.h"
#include "ui/base/popup_layer.h"
#include "ui/base/popup_menu.h"
#include "ui/base/spr_frames.h"
#include "ui/character/information.h"
#include "ui/items/border_light.h"
#include "ui/items/desc_layout.h"
#include "ui/items/item_grid.h"
#include "ui/items/item_window.h"

namespace {

const char *const kFile = kPanelsLayoutFile;
const char *const kUnknownItem = "\\spr\\item\\unknown.spr";
// Indexed by filter number, so the order has to match both market::FilterText and the callback
// table in selectFilter.
const char *const kFilterSections[market::FILTER_COUNT] = {"Market.FilterClass", "Market.FilterSeries",
                                                           "Market.FilterLevel", "Market.FilterEnhance",
                                                           "Market.FilterAttrib"};

enum {
    MARK_CANNOT_EQUIP = 1,
    MARK_CONTAINER = 10,
    NAME_FONT_SIZE = 13,
    PRICE_FONT_SIZE = 12,
};

constexpr auto F = &KuiPanelLayout::G;
constexpr auto P = &KuiPanelLayout::Point;
using KuiPanelLayout::SizeOf;

// The size and frame count are filled in by the call but not needed here. The result can be null,
// which the callers test.
eng::Texture *PakPicture(const std::string &path, int nFrame) {
    int w = 0, h = 0, frames = 0;
    return _getinidata.getinidata_one(path.c_str(), nFrame, &w, &h, &frames, nullptr, 0, 0);
}
// The first argument is a plain prefix, not a format: "item_" and 8 give "item_8".
std::string Keyed(const char *pFormat, unsigned n) { return pFormat + std::to_string(n); }

} // namespace

KuiMarket *KuiMarket::create(eng::Ref *pTarget, DialogCallback pCallback) {
    KuiMarket *p = eng::createObject<KuiMarket>();
    if (!p)
        return nullptr;
    p->m_pTarget = pTarget;
    p->m_pCallback = pCallback;
    // The first request is allowed at any clock value.
    p->m_uNextAllowed = IR_GetCurrentTime();
    if (!p->addDialogData())
        return nullptr; // released with the autorelease pool
    p->m_bOpen = true;
    PlayDialogOpenSound();
    return p;
}

KuiMarket::~KuiMarket() { m_bOpen = false; }

bool KuiMarket::init() {
    m_pBackground = KuiFramePanel(this, TOUCH_PRIORITY, kBackground, KuiMissingPicture::REFUSE);
    if (!m_pBackground)
        return false;
    m_pBackground->setScale(static_cast<float>(F("Market.Root", "Scale")));
    ApplyLayoutToNode(m_pBackground, kFile, "Market.Root");
    // Both values are kept because AddObject and getRect calculate with them. They are read after
    // the layout has placed the background; moving it later without refreshing them would shift
    // the touch areas away from the cells.
    m_BgSize = m_pBackground->contentSize();
    m_BgOrigin = m_pBackground->position();
    return true;
}

// Builds the widgets once. A missing core, background, close button or menu fails the whole panel,
// while a missing label, edit box or page button is tolerated, which is why later code tests those
// pointers for null.
bool KuiMarket::addDialogData() {
    if (!g_pCoreShell || !m_pBackground)
        return false;
    const std::string closePath = g_LowerAscii(utf2gbk(kClose));
    eng::Texture *pNormal = PakPicture(closePath, 0), *pSelected = PakPicture(closePath, 1);
    if (!pNormal || !pSelected)
        return false;
    eng::MenuItemSprite *pClose =
        eng::MenuItemSprite::create(eng::Sprite::createWithTexture(pNormal), eng::Sprite::createWithTexture(pSelected),
                                    nullptr, [this](eng::Ref *s) { closeCallBackFunc(s); });
    if (!pClose)
        return false;
    ApplyLayoutInParent(pClose, m_pBackground, kFile, "Market.Close");
    eng::Menu *pMenu = eng::Menu::create({pClose});
    if (!pMenu)
        return false;
    // Makes a clickable text in the menu and returns its label, so that the caller can change the
    // wording later without touching the menu item.
    auto text = [&](const std::string &s, const char *pSection, std::function<void(eng::Ref *)> fn) {
        eng::Label *l = eng::Label::create(s, kFont, FONT_SIZE);
        if (!l)
            return l;
        l->setColor(eng::Color3B(169, 211, 190));
        if (eng::MenuItemLabel *item = eng::MenuItemLabel::create(l, std::move(fn))) {
            ApplyLayoutInParent(item, m_pBackground, kFile, pSection);
            pMenu->addChild(item);
        }
        return l;
    };
    // The filter number is captured by value, so each handler keeps its own f after the loop has
    // moved on. Row 0 is the starting row, the same one UpdateSelf goes back to.
    for (int f = 0; f < market::FILTER_COUNT; ++f)
        m_pFilterLabels[f] = text(market::FilterText(f, 0), kFilterSections[f], [this, f](eng::Ref *) { selectFilter(f); });
    m_pTimeLabel = text("Còn: 0 giờ", "Market.SelfItemTime", [this](eng::Ref *s) { selfItemTimeCallback(s); });
    ApplyLayoutInParent(pMenu, m_pBackground, kFile, "Market.Menu");
    // The menu and the edit box sit two steps below the panel's priority number and the button
    // layer one step below, so they are served before the panel, which claims touches on its
    // picture.
    pMenu->setTouchPriority(TOUCH_PRIORITY - 2);
    m_pBackground->addChild(pMenu);

    m_pWidgets = eng::WidgetLayer::create();
    if (m_pWidgets) {
        m_pWidgets->setTouchMode(eng::TouchMode::OneByOne);
        m_pWidgets->setTouchPriority(TOUCH_PRIORITY - 1);
        m_pBackground->addChild(m_pWidgets);
        m_pNameBox = eng::EditBox::create(SizeOf("Market.FindEdit"), kEditBackground);
        if (m_pNameBox) {
            m_pNameBox->setFontColor(eng::Color3B(255, 255, 0));
            m_pNameBox->setFontSize(EDIT_FONT_SIZE);
            m_pNameBox->setInputMode(eng::EditBoxInputMode::Any);
            m_pNameBox->setReturnType(eng::kEditBoxReturnDone);
            m_pNameBox->setDelegate(this);
            m_pNameBox->setTouchPriority(TOUCH_PRIORITY - 2);
            ApplyLayoutInParent(m_pNameBox, m_pBackground, kFile, "Market.FindEdit");
            m_pWidgets->addChild(m_pNameBox);
        }
        const struct {
            const char *pTitle;
            int nTag;
            const char *pSection;
        } buttons[] = {{"Trang trước", BUTTON_PREV, "Market.PagePrev"},
                       {"Trang kế", BUTTON_NEXT, "Market.PageNext"},
                       {"Tìm", BUTTON_FIND, "Market.FindButton"},
                       {"Làm mới", BUTTON_REFRESH, "Market.RefreshButton"}};
        // The tag picks the case in oktouchEvent. A button that can't be created is left out and
        // the others still work.
        for (const auto &b : buttons) {
            eng::Button *p = eng::Button::create("ui/textbg_1.png", "ui/textbg_2.png");
            if (!p)
                continue;
            p->setScale9Enabled(true);
            p->setContentSize(SizeOf(b.pSection));
            p->setScale(static_cast<float>(F(b.pSection, "Scale")));
            p->setTitleFontSize(FONT_SIZE);
            p->setTitleText(b.pTitle);
            p->setTag(b.nTag);
            ApplyLayoutInParent(p, m_pBackground, kFile, b.pSection);
            p->addTouchEventListener([this](eng::Ref *s, eng::TouchEventType t) { oktouchEvent(s, t); });
            m_pWidgets->addWidget(p);
        }
    }
    m_pPageLabel = eng::Label::create("", kFont, FONT_SIZE, SizeOf("Market.PageLabel"), eng::TextHAlignment::Center);
    if (m_pPageLabel) {
        ApplyLayoutInParent(m_pPageLabel, m_pBackground, kFile, "Market.PageLabel");
        m_pBackground->addChild(m_pPageLabel);
    }
    // The cells get a node of their own, so that Clear can drop the whole grid at once and leave
    // the other widgets alone.
    m_pItemNode = eng::Node::create();
    m_pItemNode->setAnchorPoint(P("KuiMarket.AutoLayout.Anchor.215.0", "AnchorPoint"));
    ApplyLayoutInParent(m_pItemNode, m_pBackground, kFile, "Market.ItemNode");
    m_pBackground->addChild(m_pItemNode, 1);
    // This comes last because it resets the edit box and the filter labels built above. It also
    // sends the first search, so the panel opens with a request already under way.
    UpdateSelf();
    return true;
}

eng::Widget *KuiMarket::button(int nTag) const {
    return m_pWidgets ? dynamic_cast<eng::Widget *>(m_pWidgets->childByTag(nTag)) : nullptr;
}

// Swaps the item node for a new, empty one. The named cell parts go with the old node, so the next
// results are built from scratch instead of reusing cells that carry an earlier price or seller.
void KuiMarket::Clear() {
    if (!m_pBackground)
        return;
    if (m_pItemNode)
        m_pItemNode->removeFromParent(true);
    m_pItemNode = eng::Node::create();
    m_pItemNode->setAnchorPoint(P("KuiMarket.AutoLayout.Anchor.815.0", "AnchorPoint"));
    ApplyLayoutInParent(m_pItemNode, m_pBackground, kFile, "Market.ItemNode");
    m_pBackground->addChild(m_pItemNode, 1);
}

// Sends the current search state. It doesn't look at the waiting time itself; callers that need
// the limit check Allowed first.
void KuiMarket::UpdateGoods() {
    if (!g_pCoreShell || !m_pBackground)
        return;
    Clear();
    char text[market::SEARCH_TEXT_SIZE];
    market::SearchText(m_Filters, m_szName, text);
    g_pCoreShell->SendAuctionSearch(m_nPage, text);
}

// Draws the entries now held in g_cAuctionItem. With no entries it returns early and leaves the
// page label as it was.
void KuiMarket::UpdateData() {
    const int n = g_cAuctionItem.GetCount();
    if (!m_pItemNode || n <= 0)
        return;
    for (int i = 0; i < n; ++i)
        AddObject(g_cAuctionItem.GetEntry(i), i);
    UpdatePage();
}

void KuiMarket::UpdatePage() {
    // Pages count from 0 inside and from 1 on screen.
    if (m_pPageLabel)
        m_pPageLabel->setString(std::to_string(m_nPage + 1));
}

// Draws entry i, or moves it when its parts already exist: each part is looked up by name, created
// only if absent, and then positioned. Returns 0 without a record or an item node, otherwise 1,
// even when an item index outside 1 to MAX_ITEM - 1 means that nothing is drawn.
int KuiMarket::AddObject(const KAuctionEntry *r, int i) {
    if (!r || !m_pItemNode)
        return 0;
    if (!Item || r->nIndex < 1 || r->nIndex >= MAX_ITEM)
        return 1;
    const KItem &item = Item[r->nIndex];
    const float S = static_cast<float>(F("Market.ItemCell", "Size"));
    const float pad = static_cast<float>(F("Market.ItemCell", "BackgroundPadding"));
    int column = 0, row = 0;
    market::GridPlace(i, KuiLayout::ToInt(F("Market.Grid", "Columns")), &column, &row);
    const eng::Vec2 start = P("Market.Grid", "Start"), step = P("Market.Grid", "Step");
    const eng::Vec2 bgOffset = P("Market.Grid", "BackgroundOffset"), stackOffset = P("Market.Grid", "StackOffset");
    const eng::Vec2 iconOffset = P("Market.Grid", "IconOffset");
    // The layout measures rows from the top while Y grows upwards. With a panel height of 600, a
    // start of 100 and a step of 50, row 2 lands at 600 - (100 + 100) = 400.
    const float X = start.x + column * step.x, Y = m_BgSize.height - (start.y + row * step.y);
    // Item 7 gets the names "item_8", "tab_8", "color_8" and so on. ccTouchBegan builds the same
    // names, so both places have to change together.
    const unsigned n = static_cast<unsigned>(r->nIndex) + 1;

    eng::Node *pPicture = m_pItemNode->childByName(Keyed("item_", n));
    if (!pPicture) {
        // The image name is measured within its array, so a name that fills the field without a
        // terminator is still read correctly.
        eng::Texture *t = PakPicture(
            g_LowerAscii(std::string(item.m_szImageName, strnlen(item.m_szImageName, sizeof item.m_szImageName))), 0);
        // An unknown picture falls back to the placeholder icon, and then to an empty sprite. The
        // cell therefore has a picture node in either case, which ccTouchBegan requires before it
        // reacts.
        if (!t)
            t = PakPicture(kUnknownItem, 0);
        pPicture = t ? eng::Sprite::createWithTexture(t) : eng::Sprite::create();
        // Shrinks a picture that spans several cells to one cell: with Size 40, CurWidth 40 and a
        // width of 2 the scale is 40 / 80 = 0.5. Width 1 needs no scaling, and width 0 would make
        // the divisor zero. The height follows the same rule.
        if (item.m_btPicWidth != 1 && item.m_btPicWidth)
            pPicture->setScaleX(static_cast<float>(KuiLayout::Div(S, F("Market.ItemCell", "CurWidth") * item.m_btPicWidth)));
        if (item.m_btPicHeight != 1 && item.m_btPicHeight)
            pPicture->setScaleY(
                static_cast<float>(KuiLayout::Div(S, F("Market.ItemCell", "CurHeight") * item.m_btPicHeight)));
        pPicture->setName(Keyed("item_", n));
        m_pItemNode->addChild(pPicture, 1);
    }
    pPicture->setPosition(X + iconOffset.x, Y + iconOffset.y);
    eng::Node *pTab = m_pItemNode->childByName(Keyed("tab_", n));
    if (!pTab && (pTab = eng::Sprite::create(kTab)) != nullptr) {
        pTab->setName(Keyed("tab_", n));
        // Drawing order within the cell: tab and plate at 0, the picture at 1, border and stack
        // count at 2.
        m_pItemNode->addChild(pTab, 0);
    }
    if (pTab)
        pTab->setPosition(X, Y);
    // The plate covers the entry's own width and height in cells, less the padding. With Size 40,
    // padding 2 and an entry of 2 by 1 it measures 78 by 38.
    const eng::Size plateSize(S * r->nWidth - pad, S * r->nHeight - pad);
    const eng::Vec2 plateAt(X + bgOffset.x, Y + bgOffset.y);
    eng::Node *pPlate = m_pItemNode->childByName(Keyed("color_", n));
    if (!pPlate) {
        eng::ColorLayer *p = eng::ColorLayer::create(eng::Color4B(0, 93, 57, 150), plateSize.width, plateSize.height);
        p->setAnchorPoint(P("KuiMarket.AutoLayout.Anchor.926.0", "AnchorPoint"));
        p->setName(Keyed("color_", n));
        // Name, seller and price are children of the plate, so they move and disappear with it.
        // They are written only when the plate is created; a second call for the same item
        // repositions the plate and keeps its texts.
        auto label = [&](const std::string &s, const char *pSection, float fSize, const char *pAnchor,
                         const eng::Color3B &colour) {
            if (eng::Label *l = eng::Label::create(s, kFont, fSize, SizeOf(pSection), eng::TextHAlignment::Left)) {
                l->setAnchorPoint(P(pAnchor, "AnchorPoint"));
                l->setColor(colour);
                l->setPosition(KuiLayout::Position(kFile, pSection));
                p->addChild(l);
            }
        };
        label(tcvn2utf8(std::string(r->szName, strnlen(r->szName, sizeof r->szName)), 1), "Market.ItemName",
              NAME_FONT_SIZE, "KuiMarket.AutoLayout.Anchor.938.0", market::ColorByQuality(item.GetQuality()));
        label("Người bán: " + tcvn2utf8(std::string(r->szSeller, strnlen(r->szSeller, sizeof r->szSeller)), 1),
              "Market.ItemSeller", NAME_FONT_SIZE, "KuiMarket.AutoLayout.Anchor.946.0", eng::Color3B(0, 255, 0));
        label(market::PriceText(r->nPrice), "Market.ItemPrice", PRICE_FONT_SIZE, "KuiMarket.AutoLayout.Anchor.953.0",
              eng::Color3B(255, 255, 0));
        m_pItemNode->addChild(p, 0);
        pPlate = p;
    }
    pPlate->setPosition(plateAt);
    eng::Node *pBorder = m_pItemNode->childByName(Keyed("border_", n));
    if (!pBorder && (pBorder = BorderLight::create(item.m_btClass, item.m_wEnhanceTimes, plateSize)) != nullptr) {
        pBorder->setContentSize(plateSize);
        pBorder->setName(Keyed("border_", n));
        m_pItemNode->addChild(pBorder, 2);
    }
    if (pBorder)
        pBorder->setPosition(plateAt);
    // Unlike the plate's texts, the count is written again on each call, so the label can start
    // out empty.
    eng::Label *pStack = dynamic_cast<eng::Label *>(m_pItemNode->childByName(Keyed("stack_", n)));
    if (!pStack && (pStack = eng::Label::create("", kFont, FONT_SIZE)) != nullptr) {
        pStack->setAnchorPoint(P("KuiMarket.AutoLayout.Anchor.1001.0", "AnchorPoint"));
        pStack->setName(Keyed("stack_", n));
        m_pItemNode->addChild(pStack, 2);
    }
    if (pStack) {
        KuiShowItemCount(pStack, item);
        pStack->setPosition(plateAt.x + stackOffset.x, plateAt.y + stackOffset.y);
    }
    // Asks the core about this item and turns the plate dark red on the answer MARK_CANNOT_EQUIP.
    // Nothing here restores the colour; a plate built after Clear starts with the normal green
    // again.
    KUiObjAtContRegion mark = {};
    mark.nKind = r->nKind;
    mark.nIndex = r->nIndex;
    mark.nContainer = MARK_CONTAINER;
    if (g_pCoreShell &&
        g_pCoreShell->GetGameData(CORE_DATA_ITEM_MARK, reinterpret_cast<uintptr_t>(&mark), 0) == MARK_CANNOT_EQUIP)
        pPlate->setColor(eng::Color3B(128, 0, 0));
    return 1;
}

// Tells whether a new request may go out, and shows the "too fast" notice when it may not. It
// doesn't start a new wait: a caller that goes ahead has to set m_uNextAllowed itself.
bool KuiMarket::Allowed() {
    if (market::ThrottleAllows(IR_GetCurrentTime(), m_uNextAllowed))
        return true;
    // The previous notice is removed first, so repeated quick taps leave a single one on the
    // panel.
    if (eng::Node *pOld = childByTag(CHILD_NOTICE))
        pOld->removeFromParent(true);
    if (KuiInformation *p = KuiInformation::create(DescText("Xin đừng thao tác quá nhanh").c_str(), NOTICE_KIND,
                                                   nullptr, this, KuiCallbackN(&KuiMarket::inforPadCallback))) {
        addChild(p, NOTICE_Z, CHILD_NOTICE);
        m_bNoticeOpen = true;
    }
    return false;
}

void KuiMarket::inforPadCallback(eng::Node *) { m_bNoticeOpen = false; }

void KuiMarket::CopyName(const std::string &text) {
    // At most 79 characters, cut at a character boundary of the typed UTF-8.
    size_t n = 0, chars = 0;
    // The lead byte gives the length of each character. "Tìm" advances by 1, 2 and 1 bytes, so n
    // ends at 4 and chars at 3.
    while (n < text.size() && chars < market::NAME_TEXT_MAX && n < sizeof m_szName - 1) {
        size_t len = 1;
        const unsigned char c = static_cast<unsigned char>(text[n]);
        if (c >= 0xF0)
            len = 4;
        else if (c >= 0xE0)
            len = 3;
        else if (c >= 0xC0)
            len = 2;
        // A character that would run past the text or the buffer is left out whole. The last byte
        // of m_szName stays free for the terminator.
        if (n + len > text.size() || n + len > sizeof m_szName - 1)
            break;
        n += len;
        ++chars;
    }
    std::memcpy(m_szName, text.data(), n);
    m_szName[n] = 0;
}

void KuiMarket::SetPage(int nPage) {
    if (!Allowed())
        return;
    // The page changes only after the wait check, so a refused tap leaves the shown page and the
    // search state in step.
    m_nPage = nPage;
    m_uNextAllowed = IR_GetCurrentTime() + market::THROTTLE_MS;
    UpdateGoods();
}

// Returns the whole search to its starting state, then sends it. The wait isn't checked here:
// addDialogData needs the first search at once, and the refresh button checks before calling.
void KuiMarket::UpdateSelf() {
    m_nPage = 0;
    m_Filters = market::KFilters{};
    if (m_pNameBox)
        m_pNameBox->setText("");
    m_szName[0] = 0;
    m_bNameSearch = false;
    for (int f = 0; f < market::FILTER_COUNT; ++f)
        if (m_pFilterLabels[f])
            m_pFilterLabels[f]->setString(market::FilterText(f, 0));
    UpdateGoods();
}

void KuiMarket::oktouchEvent(eng::Ref *pSender, eng::TouchEventType type) {
    eng::Button *pButton = dynamic_cast<eng::Button *>(pSender);
    if (!g_pCoreShell || !g_pGameWorld || !pButton)
        return;
    if (!KuiTitleButtonReleased(pButton, type))
        return;
    pButton->setTitleColor(eng::Color3B(255, 255, 255));
    switch (pButton->tag()) {
    case BUTTON_PREV:
        if (m_nPage > 0)
            SetPage(m_nPage - 1);
        break;
    case BUTTON_NEXT:
        // There is no total to compare with, so a full page is taken to mean that another may
        // follow. With fewer than PAGE_RECORDS entries the tap does nothing.
        if (g_cAuctionItem.GetCount() > market::PAGE_RECORDS - 1)
            SetPage(m_nPage + 1);
        break;
    case BUTTON_FIND:
        if (!Allowed())
            break;
        m_uNextAllowed = IR_GetCurrentTime() + market::THROTTLE_MS;
        // The text is taken from the box at the moment of the tap, and the page returns to 0
        // because the old page number belonged to a different result list.
        CopyName(m_pNameBox ? m_pNameBox->text() : std::string());
        m_nPage = 0;
        m_bNameSearch = m_szName[0] != 0;
        UpdateGoods();
        break;
    case BUTTON_REFRESH:
        if (!Allowed())
            break;
        m_uNextAllowed = IR_GetCurrentTime() + market::THROTTLE_MS;
        UpdateSelf();
        break;
    default:
        break;
    }
}

void KuiMarket::selectFilter(int nFilter) {
    if (nFilter < 0 || nFilter >= market::FILTER_COUNT)
        return;
    // Removing the old popup first keeps a single one open when the player goes from one filter to
    // another.
    if (eng::Node *pOld = childByTag(CHILD_POPUP))
        pOld->removeFromParent(true);
    // Ordered by filter number like kFilterSections. The casts to DialogCallback are sound because
    // the popup gets this panel as its target, so the methods run on a KuiMarket.
    static const DialogCallback kCallbacks[market::FILTER_COUNT] = {
        static_cast<DialogCallback>(&KuiMarket::classCallback), static_cast<DialogCallback>(&KuiMarket::seriesCallback),
        static_cast<DialogCallback>(&KuiMarket::levelCallback),
        static_cast<DialogCallback>(&KuiMarket::enhanceTimesCallback),
        static_cast<DialogCallback>(&KuiMarket::attribCallback)};
    PopupMenu *p = PopupMenu::create(this, kCallbacks[nFilter]);
    if (!p)
        return;
    // The row number becomes the button's tag, which filterCallback reads back as the chosen row.
    for (int row = 0; row < market::RowCount(nFilter); ++row)
        p->addButton(kPopupButton, kPopupButton, market::RowLabel(nFilter, row), row, eng::Color3B(0, 255, 0));
    addChild(p, POPUP_Z, CHILD_POPUP);
    m_bPopupOpen = true;
}

// Applies a chosen row to one filter. A null node carries no choice and only clears the open flag.
void KuiMarket::filterCallback(int nFilter, eng::Node *pNode) {
    if (!pNode) {
        m_bPopupOpen = false;
        return;
    }
    if (!Allowed())
        return;
    m_uNextAllowed = IR_GetCurrentTime() + market::THROTTLE_MS;
    const int row = pNode->tag();
    if (row >= 0 && row < market::RowCount(nFilter)) {
        // Picking the row that is already set sends no search and keeps the current page. A
        // different row starts again from page 0.
        if (row != m_Filters.nRow[nFilter]) {
            m_Filters.nRow[nFilter] = row;
            m_nPage = 0;
            UpdateGoods();
        }
        if (m_pFilterLabels[nFilter])
            m_pFilterLabels[nFilter]->setString(market::FilterText(nFilter, row));
    }
    m_bPopupOpen = false;
}

// Finishing the input searches at once from the first page. An empty text does so too, which ends
// a search by name.
void KuiMarket::editBoxReturn(eng::EditBox *pBox) {
    if (!pBox)
        return;
    CopyName(pBox->text());
    m_nPage = 0;
    m_bNameSearch = m_szName[0] != 0;
    UpdateGoods();
}

// Leaving the box with text only remembers the name; the search itself comes from the find button
// or from editBoxReturn. Leaving it empty searches again only if a name was in force, so that the
// list stops being narrowed by it.
void KuiMarket::editBoxEditingDidEnd(eng::EditBox *pBox) {
    if (!pBox)
        return;
    CopyName(pBox->text());
    if (m_szName[0]) {
        m_bNameSearch = true;
        return;
    }
    if (m_bNameSearch) {
        m_nPage = 0;
        UpdateGoods();
    }
    m_bNameSearch = false;
}

void KuiMarket::update(float) {
    if (!m_bOpen || !g_pCoreShell || !m_pTimeLabel)
        return;
    const int nSeconds = Player ? Player[CLIENT_PLAYER_INDEX].m_cTask.GetSaveVal(market::LISTING_TIME_TASK) : 0;
    const std::string s = "Còn " + std::to_string(market::ListingHours(nSeconds)) + " giờ";
    // The label is rewritten only when the text differs, which spares rebuilding it on calls where
    // the hour hasn't changed.
    if (m_pTimeLabel->string() != s)
        m_pTimeLabel->setString(s);
}

// Only asks for the time. The label follows later, when update reads the player's saved task
// value.
void KuiMarket::selfItemTimeCallback(eng::Ref *) {
    if (g_pCoreShell)
        g_pCoreShell->OperationRequest(CORE_OP_QUERY_MARKET_TIME, 0, 0);
}

// Moves a plate's position from the panel to the screen by adding the background's lower left
// corner, its centre less half its size. With the centre at (400, 300), a size of 600 by 400 and a
// plate at (50, 80), the result is (150, 180).
eng::Rect KuiMarket::getRect(const eng::Node *pNode) const {
    const eng::Vec2 p = pNode->position();
    return eng::Rect(p.x + m_BgOrigin.x - m_BgSize.width / 2, p.y + m_BgOrigin.y - m_BgSize.height / 2,
                     pNode->contentSize().width, pNode->contentSize().height);
}

// Highlights the touched item and requests its description. The loop goes through all entries
// without stopping at a hit, because the others have to be set back to white.
bool KuiMarket::ccTouchBegan(eng::Touch *pTouch, eng::TouchEvent *) {
    if (!pTouch || !m_pBackground || !m_pItemNode)
        return false;
    const eng::Vec2 at = pTouch->location();
    for (int i = 0; i < g_cAuctionItem.GetCount(); ++i) {
        const KAuctionEntry *r = g_cAuctionItem.GetEntry(i);
        if (!r)
            continue;
        const unsigned n = static_cast<unsigned>(r->nIndex) + 1;
        eng::Node *pPicture = m_pItemNode->childByName(Keyed("item_", n));
        eng::Node *pPlate = m_pItemNode->childByName(Keyed("color_", n));
        // An entry that AddObject hasn't drawn has no nodes under these names and can't be
        // touched.
        if (!pPicture || !pPlate)
            continue;
        const eng::Rect rect = getRect(pPlate);
        if (rect.contains(at)) {
            pPicture->setColor(eng::Color3B(255, 255, 0));
            KUiItemdObject obj = {r->nKind, r->nIndex, r->nAuctionId, r->nZero[0], r->nZero[1], r->nWidth,
                                  r->nHeight, DESC_CONTAINER, rect.origin.x, rect.origin.y, rect.size.width,
                                  rect.size.height};
            g_RequestItemDesc(DESC_KIND_ITEM, obj, DESC_SOURCE_MARKET);
        } else {
            pPicture->setColor(eng::Color3B(255, 255, 255));
        }
    }
    // The touch is claimed only inside the background picture, tested in the picture's own
    // coordinates from (0, 0) to its size.
    const eng::Vec2 in = m_pBackground->convertToNodeSpace(at);
    return eng::Rect(0, 0, m_BgSize.width, m_BgSize.height).contains(in);
}

void KuiMarket::closeCallBackFunc(eng::Ref *pSender) {
    if (m_bClosed)
        return;
    // Set before the callback runs, so a second close that arrives during it does nothing.
    m_bClosed = true;
    // The callback or the removal from the parent may drop the last other reference. This extra
    // one keeps the object alive until the final release, after which no member may be used.
    retain();
    if (m_pTarget && m_pCallback)
        (m_pTarget->*m_pCallback)(dynamic_cast<eng::Node *>(pSender));
    if (g_pCoreShell)
        g_pCoreShell->OperationRequest(CORE_OP_CLEAR_MARKET, 0, 0);
    removeFromParent(true);
    release();
}
