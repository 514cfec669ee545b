/*
 * Shows the goods of an NPC shop or of the currency shop in a modal window, one page at a time.
 * Once init() has made the background, addDialogData() adds the buttons and labels and ends in
 * UpdateData(), which fetches the goods list and draws page 0 through SetPage() and DrawCell().
 * The nodes of a cell are found again by name and 1-based position, so ccTouchBegan() has to count
 * goods in step with the drawing. Shop row, currency and price rate are read from the client
 * player at each use, not stored in the window.
 */
#include "ui/items/shop.h"

#include <cstring>

#include "base/code_page.h"
#include "base/get_ini_data.h"
#include "base/sprintf.h"
#include "core/player/buy_sell.h"
#include "core/player/item.h"
#include "core/player/player.h"
#include "core/world/core_shell.h"
#include "core/world/core_shell_ids.h"
#include "platform/engine/button.h"
#include "platform/engine/label.h"
#include "platform/engine/menu.h"
#include "platform/engine/menu_item.h"
#include "platform/engine/sprite.h"
#include "platform/engine/touch.h"
#include "platform/engine/touch_dispatcher.h"
#include "platform/engine/widget_layer.h"
#include "ui/base/game_globals.h"
#include "ui/base/layout.h"
#include "ui/base/panel_colours.h"
#include "ui/base/panel_frame.h"
#include "ui/base/panel_layout.h"
#include "ui/base/popup_layer.h"
#include "ui/items/border_light.h"
#include "ui/items/desc.h"
#include "ui/items/item_grid.h"
#include "ui/items/item_window.h"

namespace {

const char *const kFile = kPanelsLayoutFile;
using namespace KuiColour;
const eng::Color3B kRateColour(0, 255, 0);
const eng::Color3B kTintUsable(0, 93, 57);
const eng::Color3B kTintUnusable(128, 0, 0);
constexpr unsigned kMarkUnusable = 1;

using KuiPanelLayout::Anchor;

const KPlayer *Me() {
    return Player ? &Player[CLIENT_PLAYER_INDEX] : nullptr;
}
int ShopRow() {
    return Me() ? Me()->m_nBuySellShop : -1;
}
int ShopCurrency() {
    return Me() ? Me()->m_nBuySellWord : 0;
}
// A percentage: without a player the fallback of 100 leaves prices unchanged, while the row falls
// back to -1 and the currency to 0.
int ShopRate() {
    return Me() ? Me()->m_btPriceRate : 100;
}

// Frame 0 of a picture path (server data: copied bounded, then lower-cased), or of the unknown
// picture.
eng::Texture *PictureOf(const KItem &item) {
    const std::string path = KuiItemPicturePath(item);
    int w = 0, h = 0, frames = 0;
    eng::Texture *t =
        path.empty() ? nullptr : _getinidata.getinidata_one(path.c_str(), 0, &w, &h, &frames, nullptr, 1, 0);
    // Reached for an empty path as well as for a picture that would not load. The result can still
    // be null, which DrawCell() answers with an empty sprite.
    if (!t)
        t = _getinidata.getinidata_one("\\spr\\item\\unknown.spr", 0, &w, &h, &frames, nullptr, 1, 0);
    return t;
}

// Builds the name of one part of a cell, so "item" and 3 give "item_3". DrawCell() stores nodes
// under these names and ccTouchBegan() looks them up, so both must use the same prefixes and
// numbering.
std::string NodeKey(const char *pPrefix, int n) {
    char key[32];
    t_snprintf(key, sizeof(key), "%s_%d", pPrefix, n);
    return key;
}

} // namespace

std::string KuiShop::PriceText(int nShopPrice, int nBasePrice, int nRate, int nCurrency) {
    // The item's own shop price wins and 0 means the base price. Widening comes before the
    // multiplication, as 30000000 * 120 would not fit in 32 bits. The division truncates: a price
    // of 55 at rate 110 gives 6050 / 100 = 60.
    const long long price = static_cast<long long>(nShopPrice != 0 ? nShopPrice : nBasePrice) * nRate / 100;
    static const std::string s_Price = g_Utf8ToTcvn("Giá: ");
    return s_Price + KuiDesc::AmountText(price) + KuiDesc::CurrencySuffix(nCurrency);
}

KuiShop *KuiShop::create(int nKind, eng::Ref *pTarget, DialogCallback pCallback) {
    // A modal window without its close button would keep the scene locked. The shop plays its own
    // sound: the currency shop's differs.
    KuiShop *p = Open<KuiShop>(pTarget, pCallback, false, [&](KuiShop *q) {
        // The kind must be set before addDialogData(), because UpdateData() chooses the goods list
        // by it.
        q->m_nKind = nKind;
        return q->addDialogData();
    });
    if (p && g_pCoreShell) {
        if (ShopCurrency() == 1)
            g_pCoreShell->OperationRequest(CORE_OP_PLAY_SOUND, reinterpret_cast<uintptr_t>(kCurrencySound), 0);
        else
            PlayDialogOpenSound();
    }
    return p;
}

bool KuiShop::init() {
    m_pBackground = KuiFramePanel(this, TOUCH_PRIORITY, kBackground, KuiMissingPicture::REFUSE);
    if (!m_pBackground)
        return false;
    ApplyLayoutToNode(m_pBackground, kFile, "Shop.Root");
    // DrawCell() measures its rows down from this height, so it is taken after the layout has been
    // applied to the background.
    m_panelSize = m_pBackground->contentSize();
    m_panelOrigin = m_pBackground->position();
    return true;
}

bool KuiShop::addDialogData() {
    if (!g_pCoreShell)
        return true;
    eng::MenuItemSprite *pClose = g_MakeSprButton(kCloseSprite, [this](eng::Ref *s) { closeCallBackFunc(s); });
    if (!pClose)
        return false;
    ApplyLayoutToNode(pClose, kFile, "Shop.Close");
    pClose->setName("Shop.Close");
    eng::Menu *pMenu = eng::Menu::create({pClose});
    if (!pMenu)
        return false;
    ApplyLayoutInParent(pMenu, m_pBackground, kFile, "Shop.Menu");
    m_pBackground->addChild(pMenu);

    static constexpr auto kRateFormat = g_MakeTcvn("Tỉ giá vật phẩm: %d%%");
    char text[64];
    // The doubled percent sign in the format prints as one, so a rate of 120 ends in "120%".
    t_snprintf(text, sizeof(text), kRateFormat.c_str(), ShopRate());
    if (eng::Label *pRate = eng::Label::create(tcvn2utf8(text, 1), KItemGrid::kLabelFont, LABEL_FONT_SIZE)) {
        pRate->setColor(kRateColour);
        pRate->setAnchorPoint(Anchor("KuiShop.AutoLayout.Anchor.115.0"));
        ApplyLayoutInParent(pRate, m_pBackground, kFile, "Shop.TaxLabel");
        m_pBackground->addChild(pRate);
        m_pRateLabel = pRate;
    }

    // Asked before the window claims a touch inside its background.
    m_pWidgets = KuiAddWidgetLayer(m_pBackground, TOUCH_PRIORITY - 1);
    if (!m_pWidgets)
        return false;
    struct PageButton {
        int nTag;
        const char *pTitle;
        const char *pSection;
    };
    const PageButton buttons[] = {{BUTTON_PREVIOUS, "Trang trước", "Shop.LeftPage"},
                                  {BUTTON_NEXT, "Trang kế", "Shop.RightPage"}};
    const float scale = static_cast<float>(KuiLayout::Float(kFile, "Shop.PageButton", "Scale"));
    for (const PageButton &row : buttons) {
        eng::Button *b = KuiAddTitledButton(m_pWidgets, "ui/textbg_1.png", "ui/textbg_2.png", LABEL_FONT_SIZE,
                                            tcvn2utf8(g_Utf8ToTcvn(row.pTitle), 1), row.nTag,
                                            [this](eng::Ref *s, eng::TouchEventType t) { oktouchEvent(s, t); });
        // A page button that cannot be made is left out and the window still opens, unlike a
        // missing close button or widget layer, which make this method fail.
        if (!b)
            continue;
        b->setScale(scale);
        ApplyLayoutInParent(b, m_pBackground, kFile, row.pSection);
    }
    // UpdateData() returns before SetPage() when there are no goods, so this call is what provides
    // an item node for an empty shop. With goods, SetPage() replaces the node at once.
    NewItemNode("KuiShop.AutoLayout.Anchor.146.0");
    UpdateData();
    return true;
}

// Replaces the parent of all cells. Removing the old node takes the pictures, tints, borders and
// labels of the last page with it, so the cell names are free again for the next page. The member
// is null when creation fails, and its users test for that.
void KuiShop::NewItemNode(const char *pAnchorSection) {
    if (m_pItemNode)
        m_pBackground->removeChild(m_pItemNode, true);
    m_pItemNode = eng::Node::create();
    if (!m_pItemNode)
        return;
    m_pItemNode->setAnchorPoint(Anchor(pAnchorSection));
    ApplyLayoutToNode(m_pItemNode, kFile, "Shop.ItemNode");
    m_pBackground->addChild(m_pItemNode, 1);
}

// The choice follows the player's shop currency, not m_nKind: currency 0 gets the normal grid,
// every other value the special one with name and price beside the picture.
bool KuiShop::IsSpecialGrid() const {
    return ShopCurrency() != 0;
}

void KuiShop::Clear() {
    m_Goods.clear();
    m_Goods.shrink_to_fit();
    m_nPageCount = 0;
    // Read again at each refresh because the two grids have their own page sizes. It must be known
    // before the goods are fetched, since UpdateData() passes it along with the request.
    m_nPageSize = KuiLayout::ToInt(
        KuiLayout::Float(kFile, IsSpecialGrid() ? "Shop.SpecialGrid" : "Shop.NormalGrid", "PageMaxItems"));
}

void KuiShop::UpdateData() {
    Clear();
    if (!g_pCoreShell)
        return;
    const unsigned id = m_nKind == KIND_CURRENCY ? CORE_DATA_TEXT_SHOP_GOODS : CORE_DATA_NPC_SHOP_GOODS;
    // The first request has no buffer and only returns the number of records; the second one,
    // below, fills a buffer of that size.
    const unsigned count = g_pCoreShell->GetGameData(id, 0, 0);
    if (count == 0)
        return;
    m_Goods.resize(count);
    const unsigned filled = g_pCoreShell->GetGameData(id, reinterpret_cast<uintptr_t>(m_Goods.data()), m_nPageSize);
    // The smaller number counts: 12 announced and 10 filled keeps 10 records, so no zeroed entries
    // are drawn, and a larger answer never grows the list past the buffer that was handed over.
    m_Goods.resize(filled < count ? filled : count);
    if (m_Goods.empty())
        return;
    // Takes the last record's page as the highest one, which relies on the list being ordered by
    // page. A last nPage of 2 gives 3 pages.
    m_nPageCount = m_Goods.back().nPage + 1;
    SetPage(0);
}

// The old cells are dropped before the page is checked, so a refused page leaves an empty grid and
// m_nCurrentPage as it was. oktouchEvent() checks the range before it calls this.
void KuiShop::SetPage(int nPage) {
    NewItemNode("KuiShop.AutoLayout.Anchor.701.0");
    if (nPage < 0 || nPage >= m_nPageCount || m_Goods.empty() || !m_pItemNode)
        return;
    int slot = 0;
    for (const KGoods &g : m_Goods)
        if (g.nPage == nPage)
            slot += IsSpecialGrid() ? AddObjectS(&g, slot) : AddObject(&g, slot);
    m_nCurrentPage = nPage;
}

// Resolves a record by the kind of shop. In the currency shop nIndex is an item pool index and
// must lie in 1..511; in an NPC shop it is a position in the shop row, which BuySell maps to a
// goods index, negative when there is none. Null means the record is neither drawn nor tappable.
const KItem *KuiShop::GoodsItem(const KUiDraggedObject &obj) const {
    if (m_nKind == KIND_CURRENCY)
        return g_IsGridItemIndex(obj.nIndex) && Item ? &Item[obj.nIndex] : nullptr;
    const int goods = BuySell.GetItemIndex(ShopRow(), obj.nIndex);
    return goods >= 0 ? BuySell.GetItem(goods) : nullptr;
}

int KuiShop::AddObject(const KGoods *pRecord, int nSlot) {
    return DrawCell(pRecord, nSlot, false);
}

int KuiShop::AddObjectS(const KGoods *pRecord, int nSlot) {
    return DrawCell(pRecord, nSlot, true);
}

// Draws one record as up to four named nodes under m_pItemNode: the tab and tint at order 0, the
// picture at 1 and the border light at 2. A node already present under its name is reused, so each
// part is looked up before it is made.
int KuiShop::DrawCell(const KGoods *pRecord, int nSlot, bool bSpecial) {
    if (!pRecord || !m_pItemNode)
        return 0;
    const KItem *pItem = GoodsItem(pRecord->obj);
    if (!pItem)
        return 0;
    const char *grid = bSpecial ? "Shop.SpecialGrid" : "Shop.NormalGrid";
    const float size = static_cast<float>(KuiLayout::Float(kFile, "Shop.ItemCell", "Size"));
    const float curWidth = static_cast<float>(KuiLayout::Float(kFile, "Shop.ItemCell", "CurWidth"));
    const float curHeight = static_cast<float>(KuiLayout::Float(kFile, "Shop.ItemCell", "CurHeight"));
    const float inset = static_cast<float>(KuiLayout::Float(kFile, "Shop.ItemCell", "Inset"));
    int columns = KuiLayout::ToInt(KuiLayout::Float(kFile, grid, "Columns"));
    // A missing key must not divide by zero.
    if (columns < 1)
        columns = 1;
    const eng::Vec2 start = KuiLayout::Point(kFile, grid, "Start");
    const eng::Vec2 step = KuiLayout::Point(kFile, grid, "Step");
    const eng::Vec2 tabOffset = KuiLayout::Point(kFile, grid, "TabOffset");
    const eng::Vec2 bgOffset = KuiLayout::Point(kFile, grid, "BgOffset");
    const eng::Vec2 itemOffset = KuiLayout::Point(kFile, grid, "ItemOffset");

    // With a page size of 10 and 5 columns, slot 7 gives pos 7, n 8, row 1 and column 2. Slots
    // past the page size wrap to the start; a page size of 0 skips the modulo, which would
    // otherwise divide by zero.
    const int pos = m_nPageSize > 0 ? nSlot % m_nPageSize : nSlot;
    const int n = pos + 1;
    const int row = pos / columns, column = pos % columns;

    eng::Texture *pTexture = PictureOf(*pItem);
    auto *pPicture = dynamic_cast<eng::Sprite *>(m_pItemNode->childByName(NodeKey("item", n)));
    if (pPicture) {
        if (pTexture)
            pPicture->setTexture(pTexture);
        // Clears the stretch a former item may have left on a reused picture, as the scaling below
        // is skipped for items one cell wide or high.
        pPicture->setScale(1);
    } else {
        pPicture = pTexture ? eng::Sprite::createWithTexture(pTexture) : eng::Sprite::create();
        if (!pPicture)
            return 0;
        m_pItemNode->addChild(pPicture, 1, NodeKey("item", n));
    }
    // Shrinks a picture several cells wide into one cell: with size 50, curWidth 40 and a width of
    // 2 the factor is 50 / 80 = 0.625. The zero tests keep a missing layout key or width from
    // dividing by zero.
    if (pItem->m_btPicWidth != 1 && pItem->m_btPicWidth != 0 && curWidth != 0)
        pPicture->setScaleX(size / (curWidth * pItem->m_btPicWidth));
    if (pItem->m_btPicHeight != 1 && pItem->m_btPicHeight != 0 && curHeight != 0)
        pPicture->setScaleY(size / (curHeight * pItem->m_btPicHeight));

    eng::Node *pTab = m_pItemNode->childByName(NodeKey("tab", n));
    if (!pTab) {
        pTab = eng::Sprite::create(bSpecial ? "ui/shoptab.png" : "ui/itembg.png");
        if (!pTab)
            pTab = eng::Sprite::create();
        if (pTab)
            m_pItemNode->addChild(pTab, 0, NodeKey("tab", n));
    }
    // Spans the cells the record covers, less the inset: size 50, width 2 and inset 4 give 96. The
    // border light uses the same size.
    const eng::Size tintSize(size * pRecord->obj.nWidth - inset, size * pRecord->obj.nHeight - inset);
    eng::Node *pTint = m_pItemNode->childByName(NodeKey("color", n));
    if (!pTint) {
        eng::ColorLayer *pLayer = eng::ColorLayer::create(
            eng::Color4B(kTintUsable.r, kTintUsable.g, kTintUsable.b, TINT_ALPHA), tintSize.width, tintSize.height);
        if (pLayer) {
            pLayer->setAnchorPoint(
                Anchor(bSpecial ? "KuiShop.AutoLayout.Anchor.587.0" : "KuiShop.AutoLayout.Anchor.446.0"));
            m_pItemNode->addChild(pLayer, 0, NodeKey("color", n));
            pTint = pLayer;
            // The name and price labels are children of the tint layer, so they move with it and
            // are made only when it is.
            if (bSpecial) {
                struct LabelRow {
                    const char *pSection;
                    const char *pAnchor;
                    eng::Color3B colour;
                    std::string text;
                };
                // strnlen bounds the name by its array, so a name that fills m_szName without a
                // terminator is not read past its end.
                const LabelRow labels[] = {
                    {"Shop.SpecialItemName", "KuiShop.AutoLayout.Anchor.597.0", eng::Color3B(0, 255, 0),
                     std::string(pItem->m_szName, strnlen(pItem->m_szName, sizeof(pItem->m_szName)))},
                    {"Shop.SpecialItemPrice", "KuiShop.AutoLayout.Anchor.604.0", kYellow,
                     PriceText(pItem->m_nShopPrice, pItem->m_nPrice, ShopRate(), ShopCurrency())},
                };
                for (const LabelRow &l : labels) {
                    const eng::Vec2 box = KuiLayout::Point(kFile, l.pSection, "Size");
                    const int font = KuiLayout::ToInt(KuiLayout::Float(kFile, l.pSection, "FontSize"));
                    eng::Label *pLabel =
                        eng::Label::create(tcvn2utf8(l.text, 1), KItemGrid::kLabelFont, static_cast<float>(font),
                                           eng::Size(box.x, box.y), eng::TextHAlignment::Left);
                    if (!pLabel)
                        continue;
                    pLabel->setColor(l.colour);
                    pLabel->setAnchorPoint(Anchor(l.pAnchor));
                    ApplyLayoutToNode(pLabel, kFile, l.pSection);
                    pLayer->addChild(pLabel, 0, std::string(l.pSection));
                }
            }
        }
    }
    if (!m_pItemNode->childByName(NodeKey("border", n))) {
        if (BorderLight *pLight = BorderLight::create(pItem->m_btClass, pItem->m_wEnhanceTimes, tintSize)) {
            pLight->setContentSize(tintSize);
            m_pItemNode->addChild(pLight, 2, NodeKey("border", n));
        }
    }
    const float bx = column * step.x + start.x;
    // Rows count downwards while y grows upwards, hence the subtraction. With a panel height of
    // 600, start.y 80 and step.y 90, row 1 lies at 600 - 170 = 430.
    const float by = m_panelSize.height - (row * step.y + start.y);
    if (pTab)
        pTab->setPosition(bx + tabOffset.x, by + tabOffset.y);
    if (pTint)
        pTint->setPosition(bx + bgOffset.x, by + bgOffset.y);
    if (eng::Node *pBorder = m_pItemNode->childByName(NodeKey("border", n)))
        pBorder->setPosition(bx + bgOffset.x, by + bgOffset.y);
    pPicture->setPosition(bx + itemOffset.x, by + itemOffset.y);

    if (pTint && g_pCoreShell) {
        // Asks the core about this item for the client player. Only the answer kMarkUnusable
        // recolours the tint; otherwise it keeps the colour it has, which is the usable one on a
        // new layer.
        KUiObjAtContRegion query{};
        query.nKind = pRecord->obj.nKind;
        query.nIndex = pRecord->obj.nIndex;
        query.nContainer = TAP_CONTAINER;
        if (g_pCoreShell->GetGameData(CORE_DATA_ITEM_MARK, reinterpret_cast<uintptr_t>(&query), 0) == kMarkUnusable)
            pTint->setColor(kTintUnusable);
    }
    return 1;
}

// Converts both corners to world space, because touches are compared there: a box 40 wide under a
// parent scaled by 2 comes out 80 wide. A null or unattached node gives an empty rectangle. The
// second argument is not used.
eng::Rect KuiShop::getRect(const eng::Node *pNode, int) const {
    if (!pNode || !pNode->parent())
        return eng::Rect();
    const eng::Rect box = pNode->boundingBox();
    const eng::Vec2 a = pNode->parent()->convertToWorldSpace(box.origin);
    const eng::Vec2 b =
        pNode->parent()->convertToWorldSpace(eng::Vec2(box.origin.x + box.size.width, box.origin.y + box.size.height));
    return eng::Rect(a.x, a.y, b.x - a.x, b.y - a.y);
}

bool KuiShop::ccTouchBegan(eng::Touch *pTouch, eng::TouchEvent *) {
    const eng::Vec2 location = pTouch->location();
    int k = 0;
    for (const KGoods &g : m_Goods) {
        if (g.nPage != m_nCurrentPage || !GoodsItem(g.obj))
            continue;
        if (m_nKind == KIND_NPC && BuySell.GetItemIndex(ShopRow(), g.obj.nIndex) < 0)
            continue;
        // Counts only goods of the shown page that have an item, which keeps k equal to the n that
        // DrawCell() used in the node names. It has to rise before the checks below, or one
        // missing node would shift all later cells.
        ++k;
        if (!m_pItemNode)
            continue;
        eng::Node *pPicture = m_pItemNode->childByName(NodeKey("item", k));
        eng::Node *pTint = m_pItemNode->childByName(NodeKey("color", k));
        if (!pPicture || !pTint)
            continue;
        const eng::Rect r = getRect(pTint, 0);
        if (!r.contains(location)) {
            pPicture->setColor(kWhite);
            continue;
        }
        pPicture->setColor(kYellow);
        const bool bNpc = m_nKind == KIND_NPC;
        // An NPC shop position means nothing without its row, so the row travels in nCellState;
        // currency goods carry a pool index and 0 there. The tint rectangle goes along in world
        // coordinates.
        KUiItemdObject obj{bNpc ? UI_OBJ_SHOP_GOODS : UI_OBJ_ITEM,
                           g.obj.nIndex,
                           bNpc ? ShopRow() : 0,
                           g.obj.nX,
                           g.obj.nY,
                           g.obj.nWidth,
                           g.obj.nHeight,
                           TAP_CONTAINER,
                           r.origin.x,
                           r.origin.y,
                           r.size.width,
                           r.size.height};
        g_RequestItemDesc(DESC_KIND_ITEM, obj, bNpc ? DESC_SOURCE_NPC_SHOP : DESC_SOURCE_CURRENCY_SHOP);
        return true;
    }
    // No cell was hit: the touch is still claimed when it lies on the background, so empty parts
    // of the window do not let it through.
    const eng::Vec2 p = m_pBackground->convertToNodeSpace(location);
    const eng::Size s = m_pBackground->contentSize();
    return eng::Rect(0, 0, s.width, s.height).contains(p);
}

void KuiShop::oktouchEvent(eng::Ref *pSender, eng::TouchEventType type) {
    eng::Button *b = dynamic_cast<eng::Button *>(pSender);
    if (!b || !g_pCoreShell || !g_ItemWindowScene())
        return;
    if (!KuiTitleButtonReleased(b, type))
        return;
    b->setTitleColor(kWhite);
    // Steps stop at both ends without wrapping: with 3 pages, page 2 has no next one because 2 + 1
    // is not below 3.
    if (b->tag() == BUTTON_PREVIOUS && m_nCurrentPage - 1 >= 0)
        SetPage(m_nCurrentPage - 1);
    else if (b->tag() == BUTTON_NEXT && m_nCurrentPage + 1 < m_nPageCount)
        SetPage(m_nCurrentPage + 1);
}

void KuiShop::closeCallBackFunc(eng::Ref *) {
    CloseModal(this);
}
