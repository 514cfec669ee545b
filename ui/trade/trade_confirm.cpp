/*
 * Runs a modal popup that takes or shows a number for one item action and turns the confirmation
 * into one request to the core. init() makes the root picture, and addDialogData() then needs that
 * root to copy the records and hang the other widgets on it. From there m_nAction steers
 * everything: which picture is shown, whether the box can be typed in, how update() words the
 * total and which request is sent. The edit callbacks keep an NPC purchase within its limit, and
 * confirming reads the box again before closing.
 */
#include "ui/trade/trade_confirm.h"

#include <algorithm>
#include <cstring>
#include <string>

#include "base/code_page.h"
#include "base/get_ini_data.h"
#include "core/player/buy_sell.h"
#include "core/player/item.h"
#include "core/player/item_list.h"
#include "core/player/player.h"
#include "core/world/core_shell.h"
#include "core/world/core_shell_ids.h"
#include "platform/engine/label.h"
#include "platform/engine/menu.h"
#include "platform/engine/menu_item.h"
#include "platform/engine/sprite.h"
#include "platform/engine/texture.h"
#include "platform/engine/touch_dispatcher.h"
#include "ui/base/dialog_callback.h"
#include "ui/base/game_globals.h"
#include "ui/base/layout.h"
#include "ui/base/popup_layer.h"
#include "ui/base/spr_frames.h"
#include "ui/items/desc.h"

namespace {

// The region kind gates two requests on confirm: an NPC purchase is sent only for kind 9 and a
// currency purchase only for kind 4. The other actions do not check it.
enum {
    REGION_KIND_ITEM = 4,
    REGION_KIND_SHOP_GOODS = 9,
    GENRE_MEDICINE = 1,
};

const char *const kFile = kPanelsLayoutFile;

// Frame 0 of a confirmation picture: its pak path is the GBK form, ASCII letters lower-cased.
eng::Texture *Picture(const char *pUtf8Path, int nFrame = 0) {
    const std::string path = g_SprPakPath(pUtf8Path);
    int w = 0, h = 0, frames = 0;
    return _getinidata.getinidata_one(path.c_str(), nFrame, &w, &h, &frames, nullptr, 0, 0);
}

// Null when the picture cannot be loaded. init() then fails, and addDialogData() stops if it was
// the background.
eng::Sprite *PictureSprite(const char *pUtf8Path, int nFrame = 0) {
    eng::Texture *t = Picture(pUtf8Path, nFrame);
    return t ? eng::Sprite::createWithTexture(t) : nullptr;
}

// Returns the background picture and writes the layout key of its vertical shift to pOffsetKey,
// which must not be null. Several actions share the buying picture but have their own key, so each
// can be shifted separately.
const char *BackgroundOf(int nAction, const char **pOffsetKey) {
    switch (nAction) {
    case TRADE_CONFIRM_SELL:
        *pOffsetKey = "OffsetYSale";
        return KuiTradeConfirm::kBackSell;
    case TRADE_CONFIRM_REPAIR:
        *pOffsetKey = "OffsetYRepair";
        return KuiTradeConfirm::kBackRepair;
    case TRADE_CONFIRM_SPLIT:
        *pOffsetKey = "OffsetYSeparate";
        return KuiTradeConfirm::kBackSplit;
    case TRADE_CONFIRM_PRICE_TAELS:
    case TRADE_CONFIRM_PRICE_COINS:
        *pOffsetKey = "OffsetYSetPrice";
        return KuiTradeConfirm::kBackBuy;
    case TRADE_CONFIRM_STALL_BUY:
        *pOffsetKey = "OffsetYBuyStore";
        return KuiTradeConfirm::kBackBuy;
    // NPC, auction and currency purchases all land here, as would an unknown action.
    default:
        *pOffsetKey = "OffsetYBuy";
        return KuiTradeConfirm::kBackBuy;
    }
}

} // namespace

// The records are copied into the popup by addDialogData(), so the popup keeps no pointer to the
// caller's own.
KuiTradeConfirm *KuiTradeConfirm::create(const KUiObjAtContRegion *pRegion, const KUiItemBuySelInfo *pInfo, int nAction,
                                         eng::Ref *pTarget, DialogCallback pCallback) {
    return Open<KuiTradeConfirm>(pTarget, pCallback, true,
                                 [&](KuiTradeConfirm *q) { q->addDialogData(pRegion, pInfo, nAction); });
}

bool KuiTradeConfirm::init() {
    if (!eng::Layer::init())
        return false;
    m_pRoot = PictureSprite(kRoot);
    if (!m_pRoot)
        return false;
    ApplyLayoutToNode(m_pRoot, kFile, "TradeConfirm.Root");
    const double scale = KuiLayout::Float(kFile, "TradeConfirm.Root", "Scale");
    // A scale of 0 would make the picture vanish, so 0 leaves the scale as it is.
    if (scale != 0)
        m_pRoot->setScale(static_cast<float>(scale));
    addChild(m_pRoot);
    m_RootSize = m_pRoot->contentSize();
    m_RootOrigin = m_pRoot->position();
    TakeTouches(TOUCH_PRIORITY);
    return true;
}

// Each early return leaves the later widgets null, which is why the other methods test m_pEdit and
// m_pTotal before using them.
void KuiTradeConfirm::addDialogData(const KUiObjAtContRegion *pRegion, const KUiItemBuySelInfo *pInfo, int nAction) {
    m_nAction = nAction;
    if (!g_pCoreShell)
        return;
    if (pRegion)
        m_Region = *pRegion;
    if (pInfo)
        m_Info = *pInfo;
    // Must follow the copy of m_Info, whose shop mode selects the balance. It is read once, so a
    // balance that changes while the popup is open does not move the purchase limit.
    m_nOwn = g_pCoreShell->GetOwnValue(m_Info.nShopMode);

    const char *pOffsetKey = "";
    eng::Sprite *pBack = PictureSprite(BackgroundOf(nAction, &pOffsetKey));
    if (!pBack)
        return;
    ApplyLayoutInParent(pBack, m_pRoot, kFile, "TradeConfirm.Background");
    // The shift is subtracted from the laid out position: y 300 with an offset of 20 gives 280.
    pBack->setPosition(pBack->position().x, pBack->position().y - static_cast<float>(KuiLayout::ToInt(KuiLayout::Float(
                                                                      kFile, "TradeConfirm.Background", pOffsetKey))));
    m_pRoot->addChild(pBack);

    eng::MenuItemSprite *pOk = eng::MenuItemSprite::create(PictureSprite(kOk, 0), PictureSprite(kOk, 1), nullptr,
                                                           [this](eng::Ref *s) { confirmCallBackFunc(s); });
    eng::MenuItemSprite *pCancel = eng::MenuItemSprite::create(PictureSprite(kCancel, 0), PictureSprite(kCancel, 1),
                                                               nullptr, [this](eng::Ref *s) { cancelCallBackFunc(s); });
    eng::Menu *pMenu = eng::Menu::create();
    if (pMenu) {
        if (pOk) {
            ApplyLayoutInParent(pOk, m_pRoot, kFile, "TradeConfirm.Ok");
            pMenu->addChild(pOk);
        }
        if (pCancel) {
            ApplyLayoutInParent(pCancel, m_pRoot, kFile, "TradeConfirm.Close");
            pMenu->addChild(pCancel);
        }
        ApplyLayoutInParent(pMenu, m_pRoot, kFile, "TradeConfirm.Menu");
        pMenu->setTouchPriority(TOUCH_PRIORITY);
        m_pRoot->addChild(pMenu);
    }

    // The extra zeroed byte ends the string even when the name fills its whole array.
    char name[sizeof m_Info.Name + 1] = {};
    std::memcpy(name, m_Info.Name, sizeof m_Info.Name);
    m_pName = eng::Label::create(tcvn2utf8(name, 1), kFont, FONT_SIZE);
    if (m_pName) {
        m_pName->setColor(eng::Color3B(255, 255, 0));
        m_pName->setAnchorPoint(KuiLayout::Point(kFile, "KuiTradeConfirm.AutoLayout.Anchor.183.0", "AnchorPoint"));
        ApplyLayoutInParent(m_pName, m_pRoot, kFile, "TradeConfirm.Name");
        m_pRoot->addChild(m_pName);
    }
    // A split has no price. m_pTotal stays null for it, and update() returns early on that.
    if (nAction != TRADE_CONFIRM_SPLIT) {
        m_pTotal = eng::Label::create("", kFont, FONT_SIZE);
        if (m_pTotal) {
            m_pTotal->setAnchorPoint(KuiLayout::Point(kFile, "KuiTradeConfirm.AutoLayout.Anchor.190.0", "AnchorPoint"));
            ApplyLayoutInParent(m_pTotal, m_pRoot, kFile, "TradeConfirm.Price");
            m_pRoot->addChild(m_pTotal);
        }
    }

    const eng::Vec2 size = KuiLayout::Point(kFile, "TradeConfirm.Edit", "Size");
    m_pEdit = eng::EditBox::create(eng::Size(size.x, size.y));
    if (!m_pEdit)
        return;
    m_pEdit->setFontColor(eng::Color3B(255, 255, 255));
    m_pEdit->setFontSize(EDIT_FONT_SIZE);
    int nStart = 1;
    // These purchases take the whole stack, so the box shows its size: a stack of 20 shows 20. An
    // index outside 1 to MAX_ITEM - 1, or an item that does not stack, shows 1.
    if (nAction == TRADE_CONFIRM_STALL_BUY || nAction == TRADE_CONFIRM_AUCTION_BUY) {
        const KItem *pItem =
            Item && m_Region.nIndex >= 1 && m_Region.nIndex < MAX_ITEM ? &Item[m_Region.nIndex] : nullptr;
        nStart = pItem && pItem->m_nMaxStack > 1 ? pItem->m_nStackNum : 1;
    } else if (nAction == TRADE_CONFIRM_NPC_BUY) {
        // Starts at 1, or at 0 when not even one can be bought: owning 50 at a price of 80 gives
        // 50 / 80 = 0.
        nStart = ClampBuyNumber(1);
    }
    m_nLastCount = nStart;
    m_pEdit->setText(std::to_string(nStart));
    ApplyLayoutInParent(m_pEdit, m_pRoot, kFile, "TradeConfirm.Edit");
    m_pEdit->setInputMode(eng::EditBoxInputMode::Numeric);
    m_pEdit->setReturnType(eng::kEditBoxReturnDone);
    // Attached after the first text is set, so that setting it cannot call back into this popup.
    m_pEdit->setDelegate(this);
    m_pEdit->setTouchPriority(TOUCH_PRIORITY - 1);
    // For the remaining actions the number is fixed. Selling and repairing keep the starting 1, so
    // their total is the plain price.
    const bool bTyped = nAction == TRADE_CONFIRM_NPC_BUY || nAction == TRADE_CONFIRM_SPLIT ||
                        nAction == TRADE_CONFIRM_PRICE_TAELS || nAction == TRADE_CONFIRM_PRICE_COINS ||
                        nAction == TRADE_CONFIRM_CURRENCY_BUY;
    m_pEdit->setTouchEnabled(bTyped);
    m_pRoot->addChild(m_pEdit);
}

// Modal: every touch stops here.
bool KuiTradeConfirm::ccTouchBegan(eng::Touch *, eng::TouchEvent *) {
    return true;
}

int KuiTradeConfirm::BoxNumber() const {
    return m_pEdit ? eng::EditBox::parseInt(m_pEdit->text()) : 0;
}

void KuiTradeConfirm::SetBox(int n) {
    if (!m_pEdit)
        return;
    // If setText() reports the change, editBoxTextChanged() sees the flag and returns instead of
    // correcting the text again.
    m_bCorrecting = true;
    m_pEdit->setText(std::to_string(n));
    m_bCorrecting = false;
}

int KuiTradeConfirm::GetNpcBuyItemIndex() const {
    if (m_nAction != TRADE_CONFIRM_NPC_BUY || m_Region.nKind != REGION_KIND_SHOP_GOODS || !Player)
        return -1;
    // The region index counts within the player's current shop, so it has to be translated before
    // the goods can be looked up.
    return BuySell.GetItemIndex(Player[CLIENT_PLAYER_INDEX].m_nBuySellShop, m_Region.nIndex);
}

// Takes the smaller of what the balance pays for and, for medicine, the room left under the
// carrying cap. Owning 1000 at a price of 30 allows 33; if it is medicine with 55 held under a cap
// of 60, only 5 remain.
int KuiTradeConfirm::GetBuyNumberLimit() const {
    const int64_t p = m_Info.nActionPrice;
    // A price of zero or less sets no money limit and also avoids the division.
    int64_t n = p > 0 ? m_nOwn / p : static_cast<int64_t>(NO_LIMIT);
    const int nGoods = GetNpcBuyItemIndex();
    const KItem *pGoods = nGoods >= 0 ? BuySell.GetItem(nGoods) : nullptr;
    if (pGoods && pGoods->GetGenre() == GENRE_MEDICINE && Player && g_pCoreShell) {
        KItemList &list = Player[CLIENT_PLAYER_INDEX].m_ItemList;
        const bool bExpanded =
            static_cast<int>(g_pCoreShell->GetGameData(CORE_DATA_EQUIP_EXPAND, 0, 0)) > EXPANDED_ROWS;
        const int nCap = bExpanded ? static_cast<int>(MEDICINE_CAP_EXPANDED) : static_cast<int>(MEDICINE_CAP);
        // What is held in all three places counts against the one cap.
        int nHeld = 0;
        for (int nPlace : {ITEM_PLACE_BAG, ITEM_PLACE_QUICK, ITEM_PLACE_HAND})
            nHeld += list.CountCommonItem(-1, GENRE_MEDICINE, -1, -1, -1, -1, nPlace);
        n = std::min<int64_t>(n, nCap - nHeld);
    }
    // Holding more than the cap makes the difference negative, for example 60 - 62 = -2, which
    // becomes 0.
    return static_cast<int>(std::max<int64_t>(n, 0));
}

// Typing past the limit restores the last accepted number instead of jumping to the limit: with a
// limit of 33, going from 3 to 35 puts 3 back.
void KuiTradeConfirm::editBoxTextChanged(eng::EditBox *pBox, const std::string &) {
    if (m_bCorrecting || pBox != m_pEdit || m_nAction != TRADE_CONFIRM_NPC_BUY)
        return;
    const int v = BoxNumber();
    const int nLimit = GetBuyNumberLimit();
    if (v <= nLimit) {
        m_nLastCount = v;
        return;
    }
    // The last number is clamped again because the limit is worked out afresh on each call and may
    // have dropped since that number was accepted.
    m_nLastCount = std::max(0, std::min(m_nLastCount, nLimit));
    SetBox(m_nLastCount);
}

// Unlike the check while typing, the end of editing clamps to the nearest allowed number, so a
// negative entry becomes 0. Split counts and stall prices are left as typed.
void KuiTradeConfirm::editBoxEditingDidEnd(eng::EditBox *pBox) {
    if (pBox != m_pEdit)
        return;
    if (m_nAction == TRADE_CONFIRM_NPC_BUY) {
        m_nLastCount = ClampBuyNumber(BoxNumber());
        SetBox(m_nLastCount);
    } else if (m_nAction == TRADE_CONFIRM_CURRENCY_BUY) {
        SetBox(std::max(0, std::min(BoxNumber(), static_cast<int>(CURRENCY_BUY_MAX))));
    }
}

void KuiTradeConfirm::update(float) {
    if (!g_pCoreShell || !m_pTotal || !m_pEdit || m_bClosed)
        return;
    // Both factors are 64-bit, so a product such as 100,000 * 30,000 = 3,000,000,000 does not
    // overflow an int.
    const int64_t v = BoxNumber();
    const int64_t p = m_Info.nActionPrice;
    std::string text;
    switch (m_nAction) {
    case TRADE_CONFIRM_NPC_BUY:
        text = KuiDesc::AmountText(v * p) + (m_Info.nShopMode >= 0 ? KuiDesc::CurrencySuffix(m_Info.nShopMode) : "");
        break;
    case TRADE_CONFIRM_PRICE_TAELS:
        text = KuiDesc::AmountText(v) + KuiDesc::CurrencySuffix(CURRENCY_MONEY);
        break;
    case TRADE_CONFIRM_PRICE_COINS:
        text = KuiDesc::AmountText(v) + KuiDesc::CurrencySuffix(CURRENCY_COIN);
        break;
    case TRADE_CONFIRM_STALL_BUY:
    case TRADE_CONFIRM_AUCTION_BUY:
        // The sign of the price carries the currency: -50 is shown as 50 coins, 50 as money. The
        // price covers the whole stack, so it is not multiplied by the number in the box.
        text = KuiDesc::AmountText(p < 0 ? -p : p) + KuiDesc::CurrencySuffix(p > 0 ? CURRENCY_MONEY : CURRENCY_COIN);
        break;
    case TRADE_CONFIRM_CURRENCY_BUY: {
        const char *pName = g_pCoreShell->GetTextItemCurrency();
        text = KuiDesc::AmountText(v * p) + " " + (pName ? pName : "");
        break;
    }
    case TRADE_CONFIRM_SELL:
    case TRADE_CONFIRM_REPAIR:
        text = std::to_string(v * p) + KuiDesc::CurrencySuffix(CURRENCY_MONEY);
        break;
    default:
        break;
    }
    const std::string shown = tcvn2utf8(text, 1);
    // Runs on every update, so the label is touched only when its text really differs.
    if (m_pTotal->string() != shown)
        m_pTotal->setString(shown);
}

// The closed check keeps a second tap from sending the request twice. The popup closes with tag 1
// even when a count of 0 meant that nothing was sent, so the tag tells that the player confirmed,
// not that a request went out.
void KuiTradeConfirm::confirmCallBackFunc(eng::Ref *pSender) {
    if (m_bClosed)
        return;
    if (g_pCoreShell) {
        // The core receives the address of this member as an integer, so it is valid only while
        // the popup exists.
        const uintptr_t region = reinterpret_cast<uintptr_t>(&m_Region);
        const int v = BoxNumber();
        switch (m_nAction) {
        case TRADE_CONFIRM_NPC_BUY: {
            // Clamped again here, since the box may still hold a number that the edit callbacks
            // have not settled.
            const int n = ClampBuyNumber(v);
            if (m_Region.nKind == REGION_KIND_SHOP_GOODS && n > 0)
                g_pCoreShell->OperationRequest(CORE_OP_BUY, region, n);
            break;
        }
        case TRADE_CONFIRM_SELL:
            g_pCoreShell->OperationRequest(CORE_OP_SELL, region, 0);
            break;
        case TRADE_CONFIRM_REPAIR:
            g_pCoreShell->OperationRequest(CORE_OP_REPAIR, region, 0);
            break;
        case TRADE_CONFIRM_SPLIT:
            if (v >= 1)
                g_pCoreShell->OperationRequest(CORE_OP_SPLIT_STACK, region, v);
            break;
        case TRADE_CONFIRM_PRICE_TAELS:
            g_pCoreShell->OperationRequest(CORE_OP_SET_STALL_PRICE, region, v);
            break;
        case TRADE_CONFIRM_PRICE_COINS:
            // A negative price marks coins, the same convention update() reads for stall
            // purchases: 50 typed is sent as -50.
            g_pCoreShell->OperationRequest(CORE_OP_SET_STALL_PRICE, region, -static_cast<intptr_t>(v));
            break;
        case TRADE_CONFIRM_STALL_BUY:
            g_pCoreShell->OperationRequest(CORE_OP_BUY_FROM_STALL, region, m_Info.nActionPrice);
            break;
        case TRADE_CONFIRM_AUCTION_BUY:
            // The auction id travels as the pointer's value.
            g_pCoreShell->SendAuctionAction(reinterpret_cast<void *>(static_cast<intptr_t>(m_Info.nExtra)),
                                            m_Info.nActionPrice);
            break;
        case TRADE_CONFIRM_CURRENCY_BUY: {
            // Applies the cap again in case the end of editing has not yet done so.
            const int n = std::min(v, static_cast<int>(CURRENCY_BUY_MAX));
            if (m_Region.nKind == REGION_KIND_ITEM && n > 0)
                g_pCoreShell->OperationRequest(CORE_OP_BUY_TEXT_ITEM, region, n);
            break;
        }
        default:
            break;
        }
    }
    Close(pSender, 1);
}

void KuiTradeConfirm::cancelCallBackFunc(eng::Ref *pSender) {
    if (!m_bClosed)
        Close(pSender, 0);
}

void KuiTradeConfirm::Close(eng::Ref *pSender, int nTag) {
    eng::Node *pNode = dynamic_cast<eng::Node *>(pSender);
    // The tag has to be set before CloseModal(), because it is the answer the opener's callback
    // reads. A sender that is not a node is passed on as null, without a tag.
    if (pNode)
        pNode->setTag(nTag);
    CloseModal(pNode);
}
