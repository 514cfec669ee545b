/*
 * Runs the window where two players exchange items and money: it draws both offers, turns the
 * buttons into core requests and redraws from what the core reports. The widgets are built by
 * addDialogData on the background that init has placed, and the size and position cached there
 * drive later drawing and hit-testing. Item changes enter through UpdateSelfItems and
 * UpdateOtherItems, which keep a cell map per side in step with grid nodes named after the item
 * id. Lock and decision flags are not stored; UpdateTradeOperData asks the core for them again
 * after a lock or decision request. A typed amount stays local until the lock button sends it.
 * With a non-zero mode the decision also carries a pick made in the KuiPlayerFolk child.
 */
#include "ui/trade/player_trade.h"

#include <algorithm>
#include <cstring>
#include <string>

#include "base/code_page.h"
#include "base/get_ini_data.h"
#include "base/sprintf.h"
#include "core/npc/npc.h"
#include "core/player/item.h"
#include "core/world/core_shell.h"
#include "core/world/core_shell_ids.h"
#include "platform/engine/director.h"
#include "platform/engine/label.h"
#include "platform/engine/menu.h"
#include "platform/engine/menu_item.h"
#include "platform/engine/scale9_sprite.h"
#include "platform/engine/sprite.h"
#include "platform/engine/touch_dispatcher.h"
#include "ui/base/desc_opener.h"
#include "ui/base/game_globals.h"
#include "ui/base/layout.h"
#include "ui/base/panel_frame.h"
#include "ui/base/panel_layout.h"
#include "ui/base/popup_layer.h"
#include "ui/items/border_light.h"
#include "ui/items/desc_layout.h"
#include "ui/items/item_grid.h"
#include "ui/items/money_text.h"
#include "ui/trade/player_folk.h"

namespace {

const char *const kFile = kPanelsLayoutFile;
const char *const kCell = "PlayerTrade.ItemCell";
const char *const kUnknownItem = "\\spr\\item\\unknown.spr";

// The first four values are the argument TradeFlag passes with CORE_DATA_TRADE_STATE, one per
// flag. MARK_CANNOT_EQUIP is compared with the answer to CORE_DATA_ITEM_MARK, and REGION_KIND_ITEM
// fills the kind in that query.
enum {
    TRADE_OWN_LOCK = 1,
    TRADE_OWN_DECISION = 2,
    TRADE_PARTNER_LOCK = 3,
    TRADE_PARTNER_DECISION = 4,
    MARK_CANNOT_EQUIP = 1,
    REGION_KIND_ITEM = 4,
};

constexpr auto F = &KuiPanelLayout::G;

// Without a core every flag reads as false, the same as a trade where nobody has locked or
// decided.
bool TradeFlag(int n) {
    return g_pCoreShell && g_pCoreShell->GetGameData(CORE_DATA_TRADE_STATE, n, 0) != 0;
}

// Builds the node name that ties an item's picture (empty suffix), "_color", "_border" and
// "_stack" nodes together, so AddObject, RemoveObject and ccTouchBegan must use the same suffixes.
// Item 57 gives "item_57" and "item_57_border". The longest result is 5 + 10 + 7 characters plus
// the terminator, 23 bytes, well inside the buffer.
std::string Key(uint32_t uId, const char *pSuffix) {
    char s[48];
    t_snprintf(s, sizeof s, "item_%u%s", uId, pSuffix);
    return s;
}

// Falls back to the unknown-item picture when the item's own one does not load. The result can
// still be null if that fails too, so the caller checks it.
eng::Texture *ItemTexture(const KItem &item) {
    const std::string path = KuiItemPicturePath(item);
    int w = 0, h = 0, frames = 0;
    eng::Texture *t = _getinidata.getinidata_one(path.c_str(), 0, &w, &h, &frames, nullptr, 0, 0);
    if (!t)
        t = _getinidata.getinidata_one(kUnknownItem, 0, &w, &h, &frames, nullptr, 0, 0);
    return t;
}

} // namespace

KuiPlayerTrade *KuiPlayerTrade::create(const KUiPlayerItem *pPartner, int nMode, eng::Ref *pTarget,
                                       DialogCallback pCallback) {
    // addDialogData dereferences m_pBackground without a check, so it relies on init having
    // succeeded before this lambda runs. The partner record is copied first because the name line
    // is built from it; a null partner leaves m_Partner as it was constructed.
    return Open<KuiPlayerTrade>(pTarget, pCallback, true, [&](KuiPlayerTrade *q) {
        if (pPartner)
            q->m_Partner = *pPartner;
        q->addDialogData(nMode);
    });
}

bool KuiPlayerTrade::init() {
    // A missing background picture makes init fail instead of giving an empty frame, since the
    // other widgets are children of that node.
    m_pBackground = KuiFramePanel(this, TOUCH_PRIORITY, kBackground, KuiMissingPicture::REFUSE);
    if (!m_pBackground)
        return false;
    ApplyLayoutToNode(m_pBackground, kFile, "PlayerTrade.Root");
    // Cached after the layout has been applied, because the layout may move the node. Code that
    // moves or resizes the background later must refresh both values, or getRectItem and the cell
    // positions will be off.
    m_BgSize = m_pBackground->contentSize();
    m_BgOrigin = m_pBackground->position();
    return true;
}

void KuiPlayerTrade::addDialogData(int nMode) {
    if (!g_pCoreShell)
        return;
    auto start = [](const char *pSection) {
        const eng::Vec2 p = KuiLayout::Point(kFile, pSection, "Start");
        return eng::Vec2(static_cast<float>(KuiLayout::ToInt(p.x)), static_cast<float>(KuiLayout::ToInt(p.y)));
    };
    m_OwnStart = start("PlayerTrade.SelfItems");
    m_PartnerStart = start("PlayerTrade.OtherItems");
    // Each side has its own container node, so ClearSide can drop one side's pictures without
    // touching the labels and buttons, and the same item id on both sides cannot clash by name.
    m_pOwnGrid = eng::Node::create();
    m_pPartnerGrid = eng::Node::create();
    m_pBackground->addChild(m_pOwnGrid);
    m_pBackground->addChild(m_pPartnerGrid);

    // Returns null when the label cannot be created, which is why the label members are tested
    // before use elsewhere.
    auto label = [this](const std::string &text, float fSize, const eng::Color3B &colour, const char *pAnchor,
                        const char *pSection) {
        eng::Label *p = eng::Label::create(text, kFont, fSize);
        if (!p)
            return p;
        p->setColor(colour);
        p->setAnchorPoint(KuiLayout::Point(kFile, pAnchor, "AnchorPoint"));
        ApplyLayoutInParent(p, m_pBackground, kFile, pSection);
        m_pBackground->addChild(p);
        return p;
    };
    // The extra zeroed byte ends the string even when the name fills its whole field without a
    // terminator.
    char name[sizeof m_Partner.Name + 1] = {};
    std::memcpy(name, m_Partner.Name, sizeof m_Partner.Name);
    char line[96];
    // The name is merged into the line before tcvn2utf8 converts it, so the format text and the
    // name must share one encoding at this point. DescText supplies the format in that form.
    t_snprintf(line, sizeof line, DescText("%s cấp %d").c_str(), name, m_Partner.nData);
    m_pPartnerName = label(tcvn2utf8(line, 1), NAME_FONT_SIZE, eng::Color3B(255, 255, 0),
                           "KuiPlayerTrade.AutoLayout.Anchor.126.0", "PlayerTrade.OtherName");

    eng::MenuItemSprite *pView =
        eng::MenuItemSprite::create(eng::Sprite::create("ui/textbg_1.png"), eng::Sprite::create("ui/textbg_2.png"),
                                    nullptr, [this](eng::Ref *s) { viewEquipCallBackFunc(s); });
    if (pView) {
        pView->setScale(static_cast<float>(F("PlayerTrade.ViewEquip", "Scale")));
        if (eng::Label *pText = eng::Label::create("Xem tin tức", kFont, LABEL_FONT_SIZE)) {
            pText->setColor(eng::Color3B(255, 255, 0));
            pText->setAnchorPoint(KuiLayout::Point(kFile, "KuiPlayerTrade.AutoLayout.Anchor.136.0", "AnchorPoint"));
            pText->setPosition(KuiLayout::Position(kFile, "PlayerTrade.ViewEquipLabel"));
            pView->addChild(pText);
        }
        if (eng::Menu *pMenu = eng::Menu::create({pView})) {
            const eng::Vec2 at = KuiLayout::Position(kFile, "PlayerTrade.ViewEquipMenu");
            // Measured from the top right corner of the background: the button's width divided by
            // N0 is taken off the right edge, then the layout offset is added. With a width of
            // 600, a button of 80, N0 of 2 and an offset of -10, x is 600 - 40 - 10 = 550.
            pMenu->setPosition(static_cast<float>(m_BgSize.width -
                                                  KuiLayout::Div(pView->contentSize().width,
                                                                 F("KuiPlayerTrade.AutoLayout.PointExpr.143.0", "N0")) +
                                                  at.x),
                               m_BgSize.height + at.y);
            m_pBackground->addChild(pMenu);
        }
    }
    m_pStatus = label("", NAME_FONT_SIZE, eng::Color3B(255, 255, 0), "KuiPlayerTrade.AutoLayout.Anchor.149.0",
                      "PlayerTrade.TradeInfo");

    m_pLock =
        eng::MenuItemSprite::create(eng::Sprite::create("ui/trade_1_1.png"), eng::Sprite::create("ui/trade_1_2.png"),
                                    nullptr, [this](eng::Ref *s) { okCallBackFunc(s); });
    m_pTrade =
        eng::MenuItemSprite::create(eng::Sprite::create("ui/trade_2_1.png"), eng::Sprite::create("ui/trade_2_2.png"),
                                    nullptr, [this](eng::Ref *s) { tradeCallBackFunc(s); });
    eng::Menu *pButtons = eng::Menu::create();
    if (pButtons) {
        const float fScale = static_cast<float>(F("PlayerTrade.BottomButton", "Scale"));
        if (m_pLock) {
            m_pLock->setScale(fScale);
            const eng::Vec2 at = KuiLayout::Position(kFile, "PlayerTrade.Ok");
            // The x value is relative to the menu, not to the background's left edge, so a
            // negative value puts the button to the left of the menu's own position. The width is
            // multiplied by the scale because contentSize does not include it.
            m_pLock->setPosition(
                static_cast<float>(
                    -KuiLayout::Div(m_BgSize.width, F("KuiPlayerTrade.AutoLayout.PointExpr.159.0", "N0")) +
                    KuiLayout::Div(fScale * m_pLock->contentSize().width,
                                   F("KuiPlayerTrade.AutoLayout.PointExpr.159.0", "N1")) +
                    at.x),
                at.y);
            pButtons->addChild(m_pLock);
        }
        if (m_pTrade) {
            m_pTrade->setScale(fScale);
            m_pTrade->setPosition(KuiLayout::Position(kFile, "PlayerTrade.TradeButton"));
            // Stays disabled until UpdateTradeOperData finds both sides locked, or the player's
            // own decision already made.
            m_pTrade->setEnabled(false);
            pButtons->addChild(m_pTrade);
        }
        pButtons->setCheckBoxMode(true);
        ApplyLayoutInParent(pButtons, m_pBackground, kFile, "PlayerTrade.BottomMenu");
        m_pBackground->addChild(pButtons);
    }
    m_pOwnMoney = label(tcvn2utf8(MoneyText(0, MoneyUnitSilver()), 1), NAME_FONT_SIZE, eng::Color3B(0, 255, 0),
                        "KuiPlayerTrade.AutoLayout.Anchor.175.0", "PlayerTrade.SelfMoney");
    const eng::Vec2 boxSize = KuiLayout::Point(kFile, "PlayerTrade.SelfMoneyBox", "Size");
    m_pMoneyBox = eng::EditBox::create(eng::Size(boxSize.x, boxSize.y));
    if (m_pMoneyBox) {
        m_pMoneyBox->setAnchorPoint(KuiLayout::Point(kFile, "KuiPlayerTrade.AutoLayout.Anchor.190.0", "AnchorPoint"));
        ApplyLayoutInParent(m_pMoneyBox, m_pBackground, kFile, "PlayerTrade.SelfMoneyBox");
        m_pMoneyBox->setFontColor(eng::Color3B(255, 255, 255));
        m_pMoneyBox->setFontSize(MONEY_FONT_SIZE);
        m_pMoneyBox->setMaxLength(MONEY_MAX_LENGTH);
        m_pMoneyBox->setInputMode(eng::EditBoxInputMode::Numeric);
        m_pMoneyBox->setReturnType(eng::kEditBoxReturnDone);
        m_pMoneyBox->setDelegate(this);
        // One below the panel's priority, so the box is offered a touch before the panel, whose
        // ccTouchBegan claims everything inside the background.
        m_pMoneyBox->setTouchPriority(TOUCH_PRIORITY - 1);
        m_pBackground->addChild(m_pMoneyBox, 1);
    }
    m_pPartnerMoney = label(tcvn2utf8(MoneyText(0, MoneyUnitSilver()), 1), NAME_FONT_SIZE, eng::Color3B(250, 250, 85),
                            "KuiPlayerTrade.AutoLayout.Anchor.197.0", "PlayerTrade.OtherMoney");

    m_nMoneyAvailable = static_cast<int>(g_pCoreShell->GetGameData(CORE_DATA_BAG_MONEY, 0, 0));
    // Runs before m_nMode is assigned and before the folk child exists, so this first refresh sets
    // only the buttons, the status line and the money box.
    UpdateTradeOperData(NO_PICK);
    m_nOwnPick = NO_PICK;
    m_nMode = nMode;
    if (nMode)
        if (KuiPlayerFolk *pFolk =
                KuiPlayerFolk::create(this, static_cast<DialogCallback>(&KuiPlayerTrade::tradeFolkCallBackFunc))) {
            // Starts without a partner pick; UpdateTradeOperData passes one on when both sides
            // have decided. The CHILD_FOLK tag is how the later lookups find this child.
            pFolk->setDestFolk(NO_PICK);
            m_pBackground->addChild(pFolk, 0, CHILD_FOLK);
        }
}

// Maps the four core flags to the buttons, the status line and the money box. For example, with
// both locks set and no decision, the trade button is enabled and the status says the partner has
// locked. With only the own lock set, the button stays disabled and the status waits for the
// partner's lock.
void KuiPlayerTrade::UpdateTradeOperData(int nPartnerPick) {
    if (!g_pCoreShell)
        return;
    const bool bOwnLock = TradeFlag(TRADE_OWN_LOCK), bOwnDecided = TradeFlag(TRADE_OWN_DECISION);
    const bool bPartnerLock = TradeFlag(TRADE_PARTNER_LOCK), bPartnerDecided = TradeFlag(TRADE_PARTNER_DECISION);
    if (m_pLock) {
        if (bOwnLock)
            m_pLock->selected();
        else
            m_pLock->unselected();
    }
    const char *pStatus = nullptr;
    if (bOwnDecided) {
        // Both picks are in, so the partner's is handed to the folk child and the function returns
        // early. The buttons, status and money box keep their last state from here on.
        if (m_nMode && bPartnerDecided) {
            if (KuiPlayerFolk *pFolk =
                    m_pBackground ? dynamic_cast<KuiPlayerFolk *>(m_pBackground->childByTag(CHILD_FOLK)) : nullptr)
                pFolk->setDestFolk(nPartnerPick);
            return;
        }
        if (m_pTrade) {
            m_pTrade->selected();
            m_pTrade->setEnabled(true);
        }
        pStatus = m_nMode ? "Đợi đối phương chọn" : "Chờ xác nhận";
    } else {
        if (m_pTrade) {
            m_pTrade->unselected();
            // A decision needs both locks, so neither side can decide while the other may still
            // change its offer.
            m_pTrade->setEnabled(bOwnLock && bPartnerLock);
        }
        if (!bPartnerLock)
            pStatus = "Chờ đối phương khóa giao dịch";
        else if (!bPartnerDecided)
            pStatus = "Đối phương đã khóa giao dịch";
        else
            pStatus = m_nMode ? "Đối phương đã khóa" : "Đối phương đã xác nhận";
    }
    if (m_pStatus && pStatus)
        m_pStatus->setString(tcvn2utf8(DescText(pStatus), 1));
    // The amount is frozen once the own lock is set, because okCallBackFunc has already sent it.
    if (m_pMoneyBox)
        m_pMoneyBox->setTouchEnabled(!bOwnLock);
}

// The label showing the offered amount is hidden while typing; editBoxEditingDidEnd shows it
// again.
void KuiPlayerTrade::editBoxEditingDidBegin(eng::EditBox *) {
    if (m_pOwnMoney)
        m_pOwnMoney->setVisible(false);
}

void KuiPlayerTrade::editBoxEditingDidEnd(eng::EditBox *pBox) {
    if (!pBox)
        return;
    // The box's tag, not its text, holds the requested amount from here on. Typing "5000" leaves
    // the tag at 5000 and the text empty, and the label then shows the amount after
    // OnModififyMoney has limited it.
    pBox->setTag(eng::EditBox::parseInt(pBox->text()));
    pBox->setText("");
    if (m_pOwnMoney)
        m_pOwnMoney->setVisible(true);
    OnModififyMoney();
}

void KuiPlayerTrade::ShowMoney(eng::Label *pLabel, int nAmount) {
    if (pLabel)
        pLabel->setString(tcvn2utf8(MoneyText(nAmount, MoneyUnitSilver()), 1));
}

// Moves money between the available and offered amounts while keeping their sum. With 1000
// available, 300 offered and a tag of 2000, the sum is 1300, so 1300 is offered and 0 remains.
// Running it again with the same tag gives the same result, which lets OnAdjustedMoney repeat it
// after editing has ended.
void KuiPlayerTrade::OnModififyMoney() {
    if (!m_pMoneyBox)
        return;
    // The tag can be negative if a negative number was parsed, and that counts as an offer of
    // nothing.
    int n = std::max(0, m_pMoneyBox->tag());
    // Added in 64 bits because two large int amounts could overflow before the limit is applied.
    const int64_t total = static_cast<int64_t>(m_nMoneyAvailable) + m_nMoneyOffered;
    n = static_cast<int>(std::min<int64_t>(n, total));
    m_nMoneyOffered = n;
    m_nMoneyAvailable = static_cast<int>(total - n);
    ShowMoney(m_pOwnMoney, m_nMoneyOffered);
}

// Applies the limit once more and sends the amount. It uses g_pCoreShell without a test, so the
// caller must have checked it, as okCallBackFunc does.
void KuiPlayerTrade::OnAdjustedMoney() {
    OnModififyMoney();
    // The core receives the address of this local pair, so the pointer is valid only during the
    // request.
    const int32_t pair[2] = {MONEY_KIND, m_nMoneyOffered};
    g_pCoreShell->OperationRequest(CORE_OP_TRADE_MOVE_MONEY, reinterpret_cast<uintptr_t>(pair), 0);
}

void KuiPlayerTrade::okCallBackFunc(eng::Ref *) {
    if (!g_pCoreShell)
        return;
    // The amount goes out before the lock request, so the core has the final figure when it is
    // asked to lock.
    OnAdjustedMoney();
    g_pCoreShell->OperationRequest(CORE_OP_TRADE_LOCK, 0, 0);
    if (m_nMode)
        if (KuiPlayerFolk *pFolk = dynamic_cast<KuiPlayerFolk *>(m_pBackground->childByTag(CHILD_FOLK)))
            pFolk->setDestFolk(NO_PICK);
    // Re-reads the flags, so the button shows the lock state the core reports and not merely that
    // it was pressed.
    UpdateTradeOperData(NO_PICK);
}

void KuiPlayerTrade::tradeCallBackFunc(eng::Ref *) {
    if (!g_pCoreShell)
        return;
    if (m_nMode) {
        // In this mode a decision must carry a pick. Without one nothing is sent, and the refresh
        // below puts the button back to the state the core reports.
        if (m_nOwnPick != NO_PICK)
            g_pCoreShell->OperationRequest(CORE_OP_TRADE_DECIDE, 0, m_nOwnPick);
    } else {
        g_pCoreShell->OperationRequest(CORE_OP_TRADE_DECIDE, 0, 0);
    }
    UpdateTradeOperData(NO_PICK);
}

void KuiPlayerTrade::viewEquipCallBackFunc(eng::Ref *) {
    if (!g_pCoreShell || !Npc || m_Partner.nIndex < 1 || m_Partner.nIndex >= MAX_NPC)
        return;
    // The name is taken from the live Npc slot, not from the copy in m_Partner, so the index has
    // to be in 1..MAX_NPC-1 first. The core gets a pointer into that slot.
    g_pCoreShell->OperationRequest(CORE_OP_VIEW_EQUIP, reinterpret_cast<uintptr_t>(Npc[m_Partner.nIndex].m_Name), 0);
}

// The chosen pick arrives as the sender's tag and is kept until tradeCallBackFunc sends it. With
// mode 0 it is ignored.
void KuiPlayerTrade::tradeFolkCallBackFunc(eng::Node *pNode) {
    if (m_nMode && pNode)
        m_nOwnPick = pNode->tag();
}

void KuiPlayerTrade::UpdateSelfItems(const KUiObjAtRegion *pChange, int bAdded) {
    if (!pChange)
        return;
    // For money, nIndex is the amount and not an item slot, so this case must come before the
    // range check. An amount of 0 would otherwise be dropped, and other amounts could be taken for
    // items.
    if (pChange->nKind == MONEY_KIND) {
        m_nMoneyOffered = pChange->nIndex;
        // The tag has to follow the reported amount, because the next OnModififyMoney reads the
        // tag and would otherwise bring back the older figure.
        if (m_pMoneyBox)
            m_pMoneyBox->setTag(pChange->nIndex);
        ShowMoney(m_pOwnMoney, pChange->nIndex);
        return;
    }
    if (pChange->nIndex < 1 || pChange->nIndex >= MAX_ITEM)
        return;
    if (bAdded)
        AddObject(pChange, true);
    else
        RemoveObject(pChange, true);
}

void KuiPlayerTrade::UpdateOtherItems(const KUiObjAtRegion *pChange, int bAdded) {
    if (!pChange)
        return;
    if (pChange->nKind == MONEY_KIND) {
        // The partner's amount is only displayed; it plays no part in the player's own money sum.
        ShowMoney(m_pPartnerMoney, pChange->nIndex);
        return;
    }
    if (pChange->nIndex < 1 || pChange->nIndex >= MAX_ITEM)
        return;
    if (bAdded)
        AddObject(pChange, false);
    else
        RemoveObject(pChange, false);
}

// Draws one item and records its cell. It returns 0 only for a null change; an item that is
// skipped for a bad index, a missing grid or an empty picture name still returns 1, so the result
// does not show that something was drawn.
int KuiPlayerTrade::AddObject(const KUiObjAtRegion *pChange, bool bOwn) {
    if (!pChange)
        return 0;
    eng::Node *pGrid = bOwn ? m_pOwnGrid : m_pPartnerGrid;
    if (!Item || pChange->nIndex < 1 || pChange->nIndex >= MAX_ITEM || !pGrid)
        return 1;
    const KItem &item = Item[pChange->nIndex];
    if (!item.m_szImageName[0])
        return 1;
    // Map keys come from a counter per side while nodes are named by item id, which is why
    // RemoveObject finds the map entry by nIndex and not by key.
    const unsigned uKey = bOwn ? ++m_uOwnCounter : ++m_uPartnerCounter;
    const eng::Vec2 start = bOwn ? m_OwnStart : m_PartnerStart;
    const float size = static_cast<float>(F(kCell, "Size"));
    const float gap = static_cast<float>(F(kCell, "Gap"));
    const float padding = static_cast<float>(F(kCell, "BackgroundPadding"));
    const eng::Vec2 inset = KuiLayout::Point(kFile, kCell, "BackgroundInset");
    const eng::Vec2 stackOffset = KuiLayout::Point(kFile, kCell, "StackOffset");
    const float x = static_cast<float>(pChange->nX), y = static_cast<float>(pChange->nY);
    const float w = static_cast<float>(pChange->nWidth), h = static_cast<float>(pChange->nHeight);
    const uint32_t uId = item.GetID();
    const float H = m_BgSize.height;

    eng::Sprite *pPicture = dynamic_cast<eng::Sprite *>(pGrid->childByName(Key(uId, "")));
    if (!pPicture) {
        eng::Texture *t = ItemTexture(item);
        pPicture = t ? eng::Sprite::createWithTexture(t) : nullptr;
        if (pPicture) {
            // Pictures covering several cells are shrunk by their cell count; 0 and 1 both leave
            // the scale alone, which also keeps a zero out of the divisor.
            if (item.m_btPicWidth != 1 && item.m_btPicWidth)
                pPicture->setScaleX(static_cast<float>(KuiLayout::Div(size, F(kCell, "CurWidth") * item.m_btPicWidth)));
            if (item.m_btPicHeight != 1 && item.m_btPicHeight)
                pPicture->setScaleY(
                    static_cast<float>(KuiLayout::Div(size, F(kCell, "CurHeight") * item.m_btPicHeight)));
            pPicture->setName(Key(uId, ""));
            pGrid->addChild(pPicture, 1);
        }
    }
    // Cells count down from the top while node positions count up from the bottom, hence H minus
    // the offset; half the item's size is added to reach its centre. With start (30, 100), size
    // 40, gap 4, H 600 and a 1x2 item at cell (2, 1), x is 30 + 80 + 8 + 20 = 138 and y is 600 -
    // (100 + 40 + 4 + 40) = 416.
    if (pPicture)
        pPicture->setPosition(start.x + size * x + gap * x + size * w / 2,
                              H - (start.y + size * y + gap * y + size * h / 2));
    // The trailing zeros are placeholders; ccTouchBegan writes the item's screen rectangle into
    // the record when it is tapped.
    KUiItemdObject obj = {pChange->nKind,
                          pChange->nIndex,
                          static_cast<int>(uKey),
                          pChange->nX,
                          pChange->nY,
                          pChange->nWidth,
                          pChange->nHeight,
                          bOwn ? OWN_CONTAINER : PARTNER_CONTAINER,
                          0,
                          0,
                          0,
                          0};
    (bOwn ? m_OwnCells : m_PartnerCells)[uKey] = obj;

    const eng::Size tintSize(size * w - padding, size * h - padding);
    // The lower left corner of the item's area, so the full height is subtracted here where the
    // picture used half. The item from the example above, with no inset, gets (118, 376).
    const eng::Vec2 corner(start.x + size * x + gap * x + inset.x,
                           H - (start.y + size * y + gap * y + size * h + inset.y));
    eng::Node *pTint = pGrid->childByName(Key(uId, "_color"));
    if (!pTint) {
        eng::ColorLayer *p = eng::ColorLayer::create(eng::Color4B(0, 93, 57, 150), tintSize.width, tintSize.height);
        if (p) {
            p->setAnchorPoint(KuiLayout::Point(
                kFile, bOwn ? "KuiPlayerTrade.AutoLayout.Anchor.929.0" : "KuiPlayerTrade.AutoLayout.Anchor.767.0",
                "AnchorPoint"));
            p->setName(Key(uId, "_color"));
            // Layers within the grid are the tint at 0, the picture at 1, and the border and count
            // at 2, so the count stays readable over the picture.
            pGrid->addChild(p, 0);
            pTint = p;
        }
    }
    if (pTint) {
        // Set for a reused tint as well, since the item may have come back at another cell.
        // ccTouchBegan tests taps against this node, so its size and position also define the
        // tappable area.
        pTint->setContentSize(tintSize);
        pTint->setPosition(corner);
        KUiObjAtContRegion mark = {};
        mark.nKind = REGION_KIND_ITEM;
        mark.nIndex = pChange->nIndex;
        mark.nContainer = bOwn ? OWN_CONTAINER : PARTNER_CONTAINER;
        // An item the core marks as not equippable gets a dark red tint in place of the green.
        if (g_pCoreShell &&
            g_pCoreShell->GetGameData(CORE_DATA_ITEM_MARK, reinterpret_cast<uintptr_t>(&mark), 0) == MARK_CANNOT_EQUIP)
            pTint->setColor(eng::Color3B(128, 0, 0));
    }
    if (!pGrid->childByName(Key(uId, "_border")))
        if (BorderLight *pBorder = BorderLight::create(item.m_btClass, item.m_wEnhanceTimes, tintSize)) {
            pBorder->setContentSize(tintSize);
            pBorder->setPosition(corner);
            pBorder->setName(Key(uId, "_border"));
            pGrid->addChild(pBorder, 2);
        }
    if (!pGrid->childByName(Key(uId, "_stack")))
        if (eng::Label *pStack = eng::Label::create("", kFont, LABEL_FONT_SIZE)) {
            pStack->setAnchorPoint(KuiLayout::Point(
                kFile, bOwn ? "KuiPlayerTrade.AutoLayout.Anchor.970.0" : "KuiPlayerTrade.AutoLayout.Anchor.808.0",
                "AnchorPoint"));
            pStack->setName(Key(uId, "_stack"));
            KuiShowItemCount(pStack, item);
            pStack->setPosition(corner.x + stackOffset.x, corner.y + stackOffset.y);
            pGrid->addChild(pStack, 2);
        }
    return 1;
}

// Nodes are looked up by the id read from the item slot, so the slot must still hold the removed
// item when this runs. The index is not checked here; UpdateSelfItems and UpdateOtherItems have
// already limited it to 1..MAX_ITEM-1.
void KuiPlayerTrade::RemoveObject(const KUiObjAtRegion *pChange, bool bOwn) {
    eng::Node *pGrid = bOwn ? m_pOwnGrid : m_pPartnerGrid;
    if (!pGrid || !Item)
        return;
    const uint32_t uId = Item[pChange->nIndex].GetID();
    for (const char *pSuffix : {"_stack", "_border", "_color", ""})
        if (eng::Node *p = pGrid->childByName(Key(uId, pSuffix)))
            p->removeFromParent(true);
    std::map<unsigned, KUiItemdObject> &cells = bOwn ? m_OwnCells : m_PartnerCells;
    for (auto it = cells.begin(); it != cells.end(); ++it)
        if (it->second.nIndex == pChange->nIndex) {
            // The loop must stop right after the erase, because the iterator is no longer valid.
            cells.erase(it);
            break;
        }
}

// Nodes and records go together, since ccTouchBegan walks the map and looks up the nodes by name.
// The key counter is left alone, so later keys keep rising.
void KuiPlayerTrade::ClearSide(bool bOwn) {
    eng::Node *pGrid = bOwn ? m_pOwnGrid : m_pPartnerGrid;
    std::map<unsigned, KUiItemdObject> &cells = bOwn ? m_OwnCells : m_PartnerCells;
    if (pGrid)
        pGrid->removeAllChildren(true);
    cells.clear();
}

void KuiPlayerTrade::clearData() {
    m_nMoneyOffered = 0;
    if (m_pMoneyBox) {
        m_pMoneyBox->setText("");
        m_pMoneyBox->setTag(0);
    }
    ShowMoney(m_pOwnMoney, 0);
    // The bag amount is read afresh from the core, because after a trade it can no longer be
    // worked out from the earlier available and offered sums.
    if (g_pCoreShell)
        m_nMoneyAvailable = static_cast<int>(g_pCoreShell->GetGameData(CORE_DATA_BAG_MONEY, 0, 0));
    ClearSide(true);
    ClearSide(false);
}

// Returns 1 when it has emptied both sides and left the window open, which takes a hand-over and a
// non-zero mode. In the other cases nothing is touched and the result is 0.
int KuiPlayerTrade::UpdateTradeEnd(int bHandOver) {
    if (bHandOver && m_nMode) {
        clearData();
        return 1;
    }
    return 0;
}

// Shifts a grid node's position from background coordinates to those of the background's parent.
// It assumes the background is anchored at its centre: at (480, 320) with size 600x500 its corner
// is (180, 70), so a node at (118, 376) starts at (298, 446).
eng::Rect KuiPlayerTrade::getRectItem(const eng::Node *pNode) const {
    const eng::Vec2 p = pNode->position();
    return eng::Rect(p.x + m_BgOrigin.x - m_BgSize.width / 2, p.y + m_BgOrigin.y - m_BgSize.height / 2,
                     pNode->contentSize().width, pNode->contentSize().height);
}

bool KuiPlayerTrade::ccTouchBegan(eng::Touch *pTouch, eng::TouchEvent *) {
    if (!pTouch || !m_pBackground)
        return false;
    const eng::Vec2 at = pTouch->location();
    iDescOpener *pWorld = KDescOpenerLink::Get();
    // Both sides are walked to the end without stopping at a hit, because the items that were not
    // hit must lose the yellow highlight of an earlier tap.
    for (bool bOwn : {true, false}) {
        eng::Node *pGrid = bOwn ? m_pOwnGrid : m_pPartnerGrid;
        if (!pGrid || !Item)
            continue;
        for (auto &entry : bOwn ? m_OwnCells : m_PartnerCells) {
            KUiItemdObject &obj = entry.second;
            if (obj.nIndex < 1 || obj.nIndex >= MAX_ITEM)
                continue;
            const uint32_t uId = Item[obj.nIndex].GetID();
            eng::Node *pTint = pGrid->childByName(Key(uId, "_color"));
            eng::Node *pPicture = pGrid->childByName(Key(uId, ""));
            // The tint supplies the hit area, so an item without one cannot be tapped, while a
            // missing picture only loses the highlight.
            if (!pTint)
                continue;
            const eng::Rect r = getRectItem(pTint);
            if (r.contains(at)) {
                if (pPicture)
                    pPicture->setColor(eng::Color3B(255, 255, 0));
                obj.fRectX = r.origin.x;
                obj.fRectY = r.origin.y;
                obj.fRectWidth = r.size.width;
                obj.fRectHeight = r.size.height;
                if (pWorld) {
                    // The opener gets a pointer to a copy, so whatever it writes there cannot
                    // alter the record in the cell map.
                    KUiItemdObject copy = obj;
                    pWorld->OpenDesc(DESC_KIND_ITEM, &copy, bOwn ? OWN_DESC_CODE : PARTNER_DESC_CODE);
                }
            } else if (pPicture) {
                pPicture->setColor(eng::Color3B(255, 255, 255));
            }
        }
    }
    // The touch is claimed anywhere inside the background, on an item or not, so it does not fall
    // through to what lies behind the window.
    const eng::Vec2 in = m_pBackground->convertToNodeSpace(at);
    return eng::Rect(0, 0, m_BgSize.width, m_BgSize.height).contains(in);
}

// Closes the window without sending a cancel request, unlike buttonCallBackFunc.
void KuiPlayerTrade::closeTrade() {
    CloseModal(nullptr);
}

void KuiPlayerTrade::closePopLayer(eng::Node *pSender) {
    CloseModal(pSender);
}

void KuiPlayerTrade::buttonCallBackFunc(eng::Ref *pSender) {
    // The cancel request is sent before closing, so no member is used after the panel has been
    // told to close. The window closes even when there is no core to notify.
    if (g_pCoreShell)
        g_pCoreShell->OperationRequest(CORE_OP_TRADE_CANCEL, 0, 0);
    closePopLayer(dynamic_cast<eng::Node *>(pSender));
}
