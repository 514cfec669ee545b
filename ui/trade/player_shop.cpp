/*
 * Shows the goods of a stall in a grid, either another player's for viewing or the own one for
 * pricing and opening. UpdateData rebuilds the grid from the core's item list; update then
 * refreshes stack counts, tints and, for the own stall, the switch button. In the own stall a
 * tapped item is kept as pending while the unit chooser and the price pad ask for its price, and
 * their answers can rebuild the grid. The advertisement goes from the edit box to m_szAdv and from
 * there to the core when the stall is switched or the window closes.
 */
#include "ui/trade/player_shop.h"

#include <algorithm>
#include <cstdlib>
#include <cstring>
#include <functional>
#include <string>
#include <vector>

#include "base/code_page.h"
#include "base/get_ini_data.h"
#include "base/sprintf.h"
#include "core/player/item.h"
#include "core/world/core_shell.h"
#include "core/world/core_shell_ids.h"
#include "platform/engine/director.h"
#include "platform/engine/edit_box.h"
#include "platform/engine/label.h"
#include "platform/engine/menu.h"
#include "platform/engine/menu_item.h"
#include "platform/engine/sprite.h"
#include "platform/engine/touch_dispatcher.h"
#include "ui/base/game_globals.h"
#include "ui/base/item_scene.h"
#include "ui/base/kui_callback.h"
#include "ui/base/layout.h"
#include "ui/base/panel_frame.h"
#include "ui/base/popup_layer.h"
#include "ui/character/information.h"
#include "ui/items/border_light.h"
#include "ui/items/desc_layout.h"
#include "ui/items/item_grid.h"
#include "ui/items/item_window.h"
#include "ui/trade/trade_confirm.h"

namespace {

const char *const kFile = kPanelsLayoutFile;
const char *const kUnknownItem = "\\spr\\item\\unknown.spr";
const char *const kChooserBackground = "ui/attribute_btn_1.png";
const char *const kChooserButton = "ui/textbg2_1.png";
const char *const kChooserButtonPressed = "ui/textbg2_2.png";

// The MARK values are answers to CORE_DATA_ITEM_MARK. BAG_CAPACITY bounds both the item queries
// and the buffers they fill.
enum {
    MARK_FIT = 0,
    MARK_CANNOT_EQUIP = 1,
    BOX_WIDTH = 329,
    NAME_HEIGHT = 24,
    BOX_HEIGHT = 26,
    BAG_CAPACITY = 180,
};

// Key of the layout section "KuiPlayerShop.Generated.<letter>".
double G(char cLetter, const char *pKey) {
    char section[40];
    t_snprintf(section, sizeof section, "KuiPlayerShop.Generated.%c", cLetter);
    return KuiLayout::Float(kFile, section, pKey);
}

// One item owns up to four nodes on the background, told apart by suffix: none for the picture,
// then "_color", "_border" and "_stack". RemoveCell must know every suffix used here, or nodes
// would outlive their cell.
std::string Key(uint32_t uId, const char *pSuffix) {
    return KItemGrid::Key(uId) + pSuffix;
}

// Index 0 is refused along with negatives, so a zeroed record never reaches the Item table.
bool ValidIndex(int n) {
    return n >= 1 && n < MAX_ITEM;
}

eng::Node *MakePicture(const KItem &item) {
    const std::string path = KuiItemPicturePath(item);
    int w = 0, h = 0, frames = 0;
    eng::Texture *t = _getinidata.getinidata_one(path.c_str(), 0, &w, &h, &frames, nullptr, 0, 0);
    if (!t)
        t = _getinidata.getinidata_one(kUnknownItem, 0, &w, &h, &frames, nullptr, 0, 0);
    // Without even the fallback the cell still exists, so it can be tapped.
    return t ? eng::Sprite::createWithTexture(t) : eng::Sprite::create();
}

// An empty string counts as blank too, since the loop then finds nothing to object to.
bool IsBlank(const char *p) {
    for (; *p; ++p)
        if (*p != ' ' && *p != '\t' && *p != '\r' && *p != '\n')
            return false;
    return true;
}

// A divisor of 0 centres the caption on that axis; otherwise the caption sits at size divided by
// divisor, so width 100 with divisor 4 puts it at x = 25. If the caption cannot be made, the
// button is still returned and *ppLabel is left untouched.
eng::MenuItemSprite *TextButton(const char *pText, float fDivX, float fDivY, eng::Label **ppLabel,
                                std::function<void(eng::Ref *)> fn) {
    eng::MenuItemSprite *p =
        eng::MenuItemSprite::create(eng::Sprite::create(KuiPlayerShop::kButton),
                                    eng::Sprite::create(KuiPlayerShop::kButtonPressed), nullptr, std::move(fn));
    if (!p)
        return nullptr;
    if (eng::Label *l = eng::Label::create(pText, KuiPlayerShop::kFont, KuiPlayerShop::LABEL_FONT_SIZE)) {
        const eng::Size s = p->contentSize();
        l->setPosition(fDivX ? static_cast<float>(KuiLayout::Div(s.width, fDivX)) : s.width / 2,
                       fDivY ? static_cast<float>(KuiLayout::Div(s.height, fDivY)) : s.height / 2);
        p->addChild(l);
        if (ppLabel)
            *ppLabel = l;
    }
    return p;
}

} // namespace

// The text is cut to ADV_SIZE - 1 bytes after conversion, which leaves room for the terminator.
// The rest of the buffer keeps its old bytes, so readers must stop at the zero.
void KuiPlayerShop::TypedToAdv(const std::string &typed, char (&out)[ADV_SIZE]) {
    const std::string tcvn = utf2tcvn(typed, 1);
    // TCVN3 is one byte per character, so any byte is a character boundary.
    const size_t n = std::min(tcvn.size(), sizeof out - 1);
    std::memcpy(out, tcvn.data(), n);
    out[n] = 0;
}

KuiPlayerShop *KuiPlayerShop::create(const KUiPlayerItem *pOwner, eng::Ref *pTarget, DialogCallback pCallback) {
    // The record is copied before addDialogData, which takes the name from it; the caller's record
    // need not outlive this call. With a null owner the name stays as m_Owner was initialised.
    return Open<KuiPlayerShop>(pTarget, pCallback, true, [&](KuiPlayerShop *q) {
        if (pOwner)
            q->m_Owner = *pOwner;
        q->addDialogData();
    });
}

KuiPlayerShop *KuiPlayerShop::createForSelfStore(const char *pAdvText, eng::Ref *pTarget, DialogCallback pCallback) {
    // The mode flag and the advertisement must be in place before addDialogData: the flag chooses
    // which controls are built, and the text is put into the edit box there.
    return Open<KuiPlayerShop>(pTarget, pCallback, true, [&](KuiPlayerShop *q) {
        q->m_bSelfStore = true;
        if (pAdvText) {
            const size_t n = strnlen(pAdvText, ADV_SIZE - 1);
            std::memcpy(q->m_szAdv, pAdvText, n);
            q->m_szAdv[n] = 0;
        }
        q->addDialogData();
    });
}

bool KuiPlayerShop::init() {
    m_pBackground = KuiFramePanel(this, TOUCH_PRIORITY, kBackground, KuiMissingPicture::REFUSE);
    if (!m_pBackground)
        return false;
    m_WinSize = eng::Director::instance().visibleSize();
    m_pBackground->setPosition(static_cast<float>(KuiLayout::Div(m_WinSize.width, G('A', "A")) - G('A', "B")),
                               static_cast<float>(KuiLayout::Div(m_WinSize.height, G('A', "C"))));
    // Size and position are remembered once, and the hit tests work from these copies. Code that
    // moves or resizes the background later must refresh them, or touches would land beside the
    // cells.
    m_BgSize = m_pBackground->contentSize();
    m_BgOrigin = m_pBackground->position();
    return true;
}

void KuiPlayerShop::addDialogData() {
    if (!g_pCoreShell || !m_pBackground)
        return;
    const float W = m_BgSize.width, H = m_BgSize.height;
    auto nameLabel = [&](const std::string &text, const eng::Vec2 &anchor, eng::TextHAlignment align) {
        eng::Label *p = eng::Label::create(text, kFont, LABEL_FONT_SIZE, eng::Size(BOX_WIDTH, NAME_HEIGHT), align);
        if (p) {
            p->setColor(eng::Color3B(250, 250, 85));
            p->setAnchorPoint(anchor);
        }
        return p;
    };
    if (m_bSelfStore) {
        KUiNpcSummary me = {};
        g_pCoreShell->GetGameData(CORE_DATA_NPC_INFO, reinterpret_cast<uintptr_t>(&me), 0);
        // The name field may be filled to its last byte without a terminator, so its length is
        // bounded by the field size before the conversion.
        m_pName = nameLabel(tcvn2utf8(std::string(me.Name, strnlen(me.Name, sizeof me.Name)), 1), eng::Vec2(0.5f, 0.5f),
                            eng::TextHAlignment::Center);
        if (m_pName) {
            m_pName->setPosition(static_cast<float>(KuiLayout::Div(W, G('B', "A"))),
                                 static_cast<float>(H - G('B', "B")));
            m_pBackground->addChild(m_pName, 2);
        }
        m_pAdvBox = eng::EditBox::create(eng::Size(BOX_WIDTH, BOX_HEIGHT), kAdvBox);
        if (m_pAdvBox) {
            m_pAdvBox->setFontColor(eng::Color3B(255, 255, 255));
            m_pAdvBox->setFontSize(BOX_FONT_SIZE);
            m_pAdvBox->setPlaceHolder("Nhập lời rao");
            m_pAdvBox->setPlaceholderFontSize(BOX_FONT_SIZE);
            m_pAdvBox->setPlaceholderFontColor(eng::Color3B(170, 170, 170));
            // This is only a first limit on the typed text; TypedToAdv cuts again once the text is
            // converted.
            m_pAdvBox->setMaxLength(ADV_SIZE - 1);
            m_pAdvBox->setInputMode(eng::EditBoxInputMode::Any);
            m_pAdvBox->setReturnType(eng::kEditBoxReturnDone);
            m_pAdvBox->setText(tcvn2utf8(m_szAdv, 1));
            m_pAdvBox->setTouchPriority(TOUCH_PRIORITY - 1);
            m_pAdvBox->setPosition(W * 0.5f, static_cast<float>(G('H', "B") + 27));
            m_pBackground->addChild(m_pAdvBox, 2);
        }
        // Read before the button is made, because the caption depends on it; ShowStallState later
        // compares against this value to notice a change.
        m_bStallOpen = StallOpenNow();
        m_pStallButton = TextButton(m_bStallOpen ? "Hủy bày bán" : "Bày bán", static_cast<float>(G('E', "A")),
                                    static_cast<float>(G('E', "B")), &m_pStallLabel,
                                    [this](eng::Ref *s) { confirmStoreCallBackFunc(s); });
        eng::MenuItemSprite *pClose =
            TextButton("Đóng", static_cast<float>(G('G', "A")), static_cast<float>(G('G', "B")), nullptr,
                       [this](eng::Ref *s) { cancelStoreCallBackFunc(s); });
        eng::Menu *pMenu = eng::Menu::create();
        if (pMenu) {
            if (m_pStallButton) {
                m_pStallButton->setPosition(static_cast<float>(G('D', "A")), static_cast<float>(G('D', "B")));
                pMenu->addChild(m_pStallButton);
            }
            if (pClose) {
                pClose->setPosition(static_cast<float>(G('F', "A")), static_cast<float>(G('F', "B")));
                pMenu->addChild(pClose);
            }
            pMenu->setTouchPriority(TOUCH_PRIORITY - 1);
            pMenu->setPosition(static_cast<float>(KuiLayout::Div(W, G('H', "A"))), static_cast<float>(G('H', "B")));
            m_pBackground->addChild(pMenu);
        }
    } else {
        m_pName = nameLabel(tcvn2utf8(std::string(m_Owner.Name, strnlen(m_Owner.Name, sizeof m_Owner.Name)), 1),
                            eng::Vec2(0, 0.5f), eng::TextHAlignment::Left);
        if (m_pName) {
            m_pName->setPosition(static_cast<float>(G('C', "A") + 14), static_cast<float>(H - G('B', "B")));
            m_pBackground->addChild(m_pName, 1);
        }
        eng::MenuItemSprite *pClose = TextButton("Đóng", 0, 0, nullptr, [this](eng::Ref *s) { buttonCallBackFunc(s); });
        if (pClose)
            pClose->setPosition(static_cast<float>(G('I', "A")), static_cast<float>(G('I', "B")));
        if (eng::Menu *pMenu = pClose ? eng::Menu::create({pClose}) : nullptr) {
            pMenu->setTouchPriority(TOUCH_PRIORITY - 2);
            pMenu->setPosition(static_cast<float>(KuiLayout::Div(W, G('J', "A"))), static_cast<float>(G('J', "B")));
            m_pBackground->addChild(pMenu, 3);
        }
    }
    // Comes last: the cells are placed from the background size and hung on the background beside
    // the controls built above.
    UpdateData();
}

bool KuiPlayerShop::StallOpenNow() const {
    return g_pCoreShell && g_pCoreShell->GetGameData(CORE_DATA_NPC_HAS_STALL, 0, 0) != 0;
}

void KuiPlayerShop::ShowStallState() {
    const bool bOpen = StallOpenNow();
    if (bOpen != m_bStallOpen) {
        // The server answered the last switch.
        m_bStallOpen = bOpen;
        m_bSwitchPending = false;
    }
    // The caption is rewritten only when it differs, since update calls this again and again while
    // the window is open.
    if (m_pStallLabel) {
        const char *pText = m_bStallOpen ? "Hủy bày bán" : "Bày bán";
        if (m_pStallLabel->string() != pText)
            m_pStallLabel->setString(pText);
    }
}

void KuiPlayerShop::UpdateData() {
    // The key is copied and the iterator moved on before RemoveCell erases the entry. Erasing
    // through the iterator's own key would leave both the iterator and the key reference dangling.
    for (auto it = m_Cells.begin(); it != m_Cells.end();) {
        const std::string key = it->first;
        ++it;
        RemoveCell(key);
    }
    m_Cells.clear();
    if (!g_pCoreShell || !Item)
        return;
    const unsigned uQuery = m_bSelfStore ? CORE_DATA_BAG_ITEMS : CORE_DATA_STALL_VIEW_ITEMS;
    // Asked twice: first without a buffer for the count, then with a buffer of that size. The
    // count is capped, so an answer of 200 still gives a list of 180, and the walk below stops at
    // whichever of answer and list is shorter.
    const int nCount = static_cast<int>(g_pCoreShell->GetGameData(uQuery, 0, BAG_CAPACITY));
    if (nCount <= 0)
        return;
    std::vector<KUiObjAtRegion> list(static_cast<size_t>(std::min(nCount, static_cast<int>(BAG_CAPACITY))));
    const int nGot = static_cast<int>(g_pCoreShell->GetGameData(uQuery, reinterpret_cast<uintptr_t>(list.data()),
                                                                static_cast<intptr_t>(list.size())));
    for (int i = 0; i < nGot && i < static_cast<int>(list.size()); ++i) {
        const KUiObjAtRegion &r = list[static_cast<size_t>(i)];
        if (!ValidIndex(r.nIndex))
            continue;
        // The own stall lists the whole bag, so unpriced things are left out here. An item counts
        // as priced when the core holds a value for it or when it was priced in this window and is
        // still in m_Priced. A viewed stall skips this test.
        if (m_bSelfStore &&
            (r.nKind != ITEM_KIND || (!Item[r.nIndex].m_nServerValue && !m_Priced.count(Item[r.nIndex].GetID()))))
            continue;
        AddObject(&r, 1);
    }
}

// Returns 0 only for a null record; a count of zero or less and an invalid index still give 1.
// Nodes are looked up by name first and made only when absent, so a repeated pass over the same
// item moves its nodes instead of doubling them.
int KuiPlayerShop::AddObject(const KUiObjAtRegion *pObj, int nCount) {
    if (!pObj)
        return 0;
    if (nCount <= 0)
        return 1;
    if (!m_pBackground || !Item)
        return 1;
    for (int k = 0; k < nCount; ++k) {
        if (!ValidIndex(pObj->nIndex))
            continue;
        const KItem &item = Item[pObj->nIndex];
        const uint32_t uId = item.GetID();
        const std::string key = Key(uId, "");
        // Creating the entry first makes the map size include this item, so the place is size - 1.
        // The first item gets n = 0 at column 0, row 0; the one with n equal to GRID_COLUMNS
        // starts row 1 at column 0. This relies on UpdateData having emptied the map before
        // refilling it.
        KUiItemdObject &entry = m_Cells[key];
        const int n = static_cast<int>(m_Cells.size()) - 1;
        const int col = n % GRID_COLUMNS, row = n / GRID_COLUMNS;
        const int S = KItemGrid::CellSize();
        const int w = pObj->nWidth, h = pObj->nHeight;
        const float H = m_BgSize.height;
        eng::Node *pPicture = m_pBackground->childByName(key);
        if (!pPicture && (pPicture = MakePicture(item)) != nullptr) {
            // Shrinks a picture drawn for several cells to the size of one. With a cell width
            // equal to S, a picture two cells wide gets the scale S / (2 * S) = 0.5. A stored size
            // of 0 is skipped, as it would mean dividing by zero.
            if (item.m_btPicWidth != 1 && item.m_btPicWidth)
                pPicture->setScaleX(static_cast<float>(
                    KuiLayout::Div(S, static_cast<double>(KItemGrid::CellWidth()) * item.m_btPicWidth)));
            if (item.m_btPicHeight != 1 && item.m_btPicHeight)
                pPicture->setScaleY(static_cast<float>(
                    KuiLayout::Div(S, static_cast<double>(KItemGrid::CellHeight()) * item.m_btPicHeight)));
            pPicture->setName(key);
            m_pBackground->addChild(pPicture, 1);
        }
        // The picture is placed by its middle, half of the item's extent in from the cell's edge.
        // Rows are counted from the top while y grows upwards, hence the subtraction from H.
        if (pPicture)
            pPicture->setPosition(static_cast<float>(GRID_X + col * S + col * GRID_GAP + (w * S) / 2),
                                  H - static_cast<float>(GRID_Y + row * S + row * GRID_GAP + (h * S) / 2));
        // The tint is two units smaller than the item's area and its corner lies one unit inside,
        // so a margin of one unit remains on each side. The border uses the same size and corner
        // and therefore covers the tint exactly. For the touch test, too, the tint is the cell's
        // area.
        const eng::Size tintSize(static_cast<float>(S * w - 2), static_cast<float>(S * h - 2));
        const eng::Vec2 corner(static_cast<float>(GRID_X + col * (S + GRID_GAP) + 1),
                               H - static_cast<float>(GRID_Y + row * (S + GRID_GAP) + h * S - 1));
        eng::Node *pTint = m_pBackground->childByName(Key(uId, "_color"));
        if (!pTint)
            if (eng::ColorLayer *p = eng::ColorLayer::create(eng::Color4B(0, 93, 57, KItemGrid::TINT_ALPHA),
                                                             tintSize.width, tintSize.height)) {
                p->setAnchorPoint(KuiLayout::Point(kFile, "KuiPlayerShop.AutoLayout.Anchor.739.0", "AnchorPoint"));
                p->setName(Key(uId, "_color"));
                // Drawing order within a cell is tint 0, picture 1, then border and stack count 2.
                m_pBackground->addChild(p, 0);
                pTint = p;
            }
        if (pTint) {
            pTint->setContentSize(tintSize);
            pTint->setPosition(corner);
        }
        eng::Node *pBorder = m_pBackground->childByName(Key(uId, "_border"));
        if (!pBorder)
            if ((pBorder = BorderLight::create(item.m_btClass, item.m_wEnhanceTimes, tintSize)) != nullptr) {
                pBorder->setName(Key(uId, "_border"));
                m_pBackground->addChild(pBorder, 2);
            }
        if (pBorder) {
            pBorder->setContentSize(tintSize);
            pBorder->setPosition(corner);
        }
        eng::Node *pStack = m_pBackground->childByName(Key(uId, "_stack"));
        if (!pStack)
            if ((pStack = eng::Label::create("", kFont, LABEL_FONT_SIZE)) != nullptr) {
                pStack->setAnchorPoint(KuiLayout::Point(kFile, "KuiPlayerShop.AutoLayout.Anchor.781.0", "AnchorPoint"));
                pStack->setName(Key(uId, "_stack"));
                m_pBackground->addChild(pStack, 2);
            }
        if (pStack)
            pStack->setPosition(corner.x + static_cast<float>(G('N', "A")), corner.y + static_cast<float>(G('N', "B")));
        // nX and nY keep the item's place from the core's list, not its place in this grid. update
        // sends them with the mark query and the pricing steps pass them back to the core.
        entry = KUiItemdObject{pObj->nKind, pObj->nIndex, 0, pObj->nX, pObj->nY, w, h, PRICE_CONTAINER, 0, 0, 0, 0};
    }
    return 1;
}

// The nodes go before the map entry, and a node that was never made is simply not found. The key
// must not be a reference into m_Cells itself, because the caller may still need it after the
// erase.
void KuiPlayerShop::RemoveCell(const std::string &key) {
    if (m_pBackground)
        for (const char *pSuffix : {"_stack", "_border", "_color", ""})
            if (eng::Node *p = m_pBackground->childByName(key + pSuffix))
                p->removeFromParent(true);
    m_Cells.erase(key);
}

void KuiPlayerShop::UpdateItem(const KUiObjAtRegion *pChange, int bAdded) {
    // Every change rebuilds: places follow the order, so a removal would leave a hole that the
    // next add could land on.
    (void)pChange;
    (void)bAdded;
    UpdateData();
}

void KuiPlayerShop::update(float) {
    if (!m_bOpen || !g_pCoreShell || !Item || !m_pBackground)
        return;
    if (m_bSelfStore)
        ShowStallState();
    for (auto &e : m_Cells) {
        const KUiItemdObject &obj = e.second;
        if (!ValidIndex(obj.nIndex))
            continue;
        const KItem &item = Item[obj.nIndex];
        KuiShowItemCount(dynamic_cast<eng::Label *>(m_pBackground->childByName(e.first + "_stack")), item);
        if (eng::Node *pTint = m_pBackground->childByName(e.first + "_color")) {
            // The query is put for the bag container, whereas the stored cell carries
            // PRICE_CONTAINER, so a fresh record is filled instead of passing the cell. An answer
            // other than the two handled marks leaves the tint's colour as it was.
            KUiObjAtContRegion mark = {};
            mark.nKind = obj.nKind;
            mark.nIndex = obj.nIndex;
            mark.nX = obj.nX;
            mark.nY = obj.nY;
            mark.nContainer = ITEM_UI_CONTAINER_BAG;
            const unsigned u = g_pCoreShell->GetGameData(CORE_DATA_ITEM_MARK, reinterpret_cast<uintptr_t>(&mark), 0);
            if (u == MARK_FIT)
                pTint->setColor(eng::Color3B(0, 93, 57));
            else if (u == MARK_CANNOT_EQUIP)
                pTint->setColor(eng::Color3B(128, 0, 0));
        }
    }
}

// Turns a child's position, counted from the background's lower left corner, into screen
// coordinates, with m_BgOrigin as the background's middle. With origin (400, 240) and size 300 by
// 200, a child at (10, 20) starts at (260, 160). The node's position is taken as its lower left
// corner, which suits the tint but not the picture, placed by its middle.
eng::Rect KuiPlayerShop::getRect(const eng::Node *pNode) const {
    const eng::Vec2 p = pNode->position();
    return eng::Rect(p.x + m_BgOrigin.x - m_BgSize.width / 2, p.y + m_BgOrigin.y - m_BgSize.height / 2,
                     pNode->contentSize().width, pNode->contentSize().height);
}

bool KuiPlayerShop::HitTestScreenPoint(const eng::Vec2 &point) const {
    if (!m_pBackground)
        return false;
    return eng::Rect(m_BgOrigin.x - m_BgSize.width / 2, m_BgOrigin.y - m_BgSize.height / 2, m_BgSize.width,
                     m_BgSize.height)
        .contains(point);
}

bool KuiPlayerShop::ccTouchBegan(eng::Touch *pTouch, eng::TouchEvent *) {
    if (!pTouch || !m_pBackground)
        return false;
    const eng::Vec2 at = pTouch->location();
    // Acting may rebuild the map: act on a copy after the walk.
    bool bHit = false;
    KUiItemdObject hit = {};
    // The walk goes on after a hit so that the remaining pictures lose an earlier highlight. Only
    // the first matching cell is taken.
    for (auto &e : m_Cells) {
        eng::Node *pTint = m_pBackground->childByName(e.first + "_color");
        eng::Node *pPicture = m_pBackground->childByName(e.first);
        if (!pTint)
            continue;
        const eng::Rect r = getRect(pTint);
        if (!bHit && r.contains(at)) {
            if (pPicture)
                pPicture->setColor(eng::Color3B(255, 255, 0));
            KuiTouchedCell(e.second, r);
            hit = e.second;
            bHit = true;
        } else if (pPicture) {
            pPicture->setColor(eng::Color3B(255, 255, 255));
        }
    }
    if (bHit) {
        if (m_bSelfStore) {
            // Changes the copy only, not the stored cell: an nY of 8 goes into the pricing steps
            // as 2.
            hit.nY %= 6;
            TryDropItemForSale(&hit, at);
        } else {
            g_RequestItemDesc(DESC_KIND_ITEM, hit, DESC_SOURCE_STALL);
        }
    }
    // A touch on the window is claimed even where there is no cell; one outside it is not.
    return HitTestScreenPoint(at);
}

// Starts pricing an item and returns 1, or returns 0 when the drop is refused. It is refused while
// a chooser or price pad is open, because both work on the single pending record, which a second
// drop would overwrite.
int KuiPlayerShop::TryDropItemForSale(const KUiItemdObject *pObj, const eng::Vec2 &point) {
    if (!m_bSelfStore || m_bPricePadOpen || m_bChooserOpen || !pObj || !HitTestScreenPoint(point) ||
        pObj->nKind != ITEM_KIND || !ValidIndex(pObj->nIndex) || !Item)
        return 0;
    // The item is copied into members because the answers arrive later through callbacks, when the
    // caller's record may be gone. Only the shared base part of m_PendingObj is assigned; its
    // other fields stay zero apart from the container.
    m_bPending = true;
    m_PendingCell = KUiObjAtRegion{pObj->nKind, pObj->nIndex, pObj->nX, pObj->nY, pObj->nWidth, pObj->nHeight};
    m_PendingObj = {};
    static_cast<KUiObjAtRegion &>(m_PendingObj) = m_PendingCell;
    m_PendingObj.nContainer = PRICE_CONTAINER;
    m_PendingInfo = {};
    if (!g_pCoreShell || !g_pCoreShell->GetGameData(CORE_DATA_ITEM_PRICE, reinterpret_cast<uintptr_t>(&m_PendingObj),
                                                    reinterpret_cast<intptr_t>(&m_PendingInfo))) {
        // The core gave no price data, so whatever it may have written is cleared and only the
        // item's name is filled in.
        m_PendingInfo = {};
        const KItem &item = Item[pObj->nIndex];
        const size_t n = strnlen(item.m_szName, std::min(sizeof item.m_szName, static_cast<size_t>(NAME_MAX)));
        std::memcpy(m_PendingInfo.Name, item.m_szName, n);
    }
    // An existing stall value wins and loses its sign, so -500 is offered as 500. Without one, the
    // core's price is used but raised to at least 1, so 0 becomes 1.
    const int nStall = Item[pObj->nIndex].m_nServerValue;
    if (nStall)
        m_PendingInfo.nActionPrice = std::abs(nStall);
    else if (m_PendingInfo.nActionPrice < 1)
        m_PendingInfo.nActionPrice = 1;
    ShowPriceUnitSelector();
    return 1;
}

void KuiPlayerShop::ShowPriceUnitSelector() {
    if (!m_bSelfStore || !m_bPending || m_bChooserOpen)
        return;
    if (eng::Node *pOld = childByTag(CHILD_UNIT_CHOOSER))
        pOld->removeFromParent(true);
    PopupLayer *p = PopupLayer::create(kChooserBackground, 0);
    if (!p)
        return;
    p->setTitle("Xin lựa chọn đơn vị định giá:", TITLE_FONT_SIZE);
    const eng::Vec2 size = DescLayout::Point("KuiDesc.AutoLayout.Size.2131.0", "Size");
    p->setContentSize(eng::Size(size.x, size.y));
    p->addButton(kChooserButton, kChooserButtonPressed, "Ngân lượng", UNIT_TAELS, LABEL_FONT_SIZE);
    p->addButton(kChooserButton, kChooserButtonPressed, "Xu", UNIT_COINS, LABEL_FONT_SIZE);
    p->addButton(kChooserButton, kChooserButtonPressed, "Không định giá", UNIT_NONE, LABEL_FONT_SIZE);
    p->setCallbackFunc(this, static_cast<DialogCallback>(&KuiPlayerShop::priceUnitCallBack));
    addChild(p, CHILD_Z, CHILD_UNIT_CHOOSER);
    // Set only once the chooser is really on screen. Had it been set earlier, a failed creation
    // would block further drops, since priceUnitCallBack is what clears it.
    m_bChooserOpen = true;
}

// The sender's tag is the unit given to addButton. A null sender counts as a cancel and drops the
// pending item.
void KuiPlayerShop::priceUnitCallBack(eng::Node *pNode) {
    m_bChooserOpen = false;
    if (!pNode || !m_bPending) {
        m_bPending = false;
        return;
    }
    switch (pNode->tag()) {
    case UNIT_TAELS:
        OpenPendingPricePad(TRADE_CONFIRM_PRICE_TAELS);
        break;
    case UNIT_COINS:
        OpenPendingPricePad(TRADE_CONFIRM_PRICE_COINS);
        break;
    case UNIT_NONE:
        // Withdraws the price: the core is told first, then the item leaves m_Priced, and only
        // then is the grid rebuilt, because the rebuild's filter reads m_Priced. An item whose
        // core value is still nonzero at that moment stays listed.
        if (g_pCoreShell)
            g_pCoreShell->OperationRequest(CORE_OP_SET_STALL_PRICE, reinterpret_cast<uintptr_t>(&m_PendingObj), 0);
        if (Item && ValidIndex(m_PendingCell.nIndex))
            m_Priced.erase(Item[m_PendingCell.nIndex].GetID());
        m_bPending = false;
        UpdateData();
        break;
    default:
        break;
    }
}

// Both unit choices end here and differ only in nAction. The pad gets the pending members
// themselves, so they must be filled before this call.
void KuiPlayerShop::OpenPendingPricePad(int nAction) {
    if (!m_bPending)
        return;
    if (eng::Node *pOld = childByTag(CHILD_PRICE_PAD))
        pOld->removeFromParent(true);
    KuiTradeConfirm *p = KuiTradeConfirm::create(&m_PendingObj, &m_PendingInfo, nAction, this,
                                                 static_cast<DialogCallback>(&KuiPlayerShop::tradeConfirmCallBack));
    if (!p) {
        // No pad to wait for: further drops work again.
        m_bPricePadOpen = false;
        m_bPending = false;
        return;
    }
    addChild(p, CHILD_Z, CHILD_PRICE_PAD);
    m_bPricePadOpen = true;
}

// A tag of 1 means the price was confirmed; other answers just end the pending state. The item is
// noted in m_Priced so the rebuilt grid shows it even if its value has not reached the Item table
// yet. No request is sent from here.
void KuiPlayerShop::tradeConfirmCallBack(eng::Node *pNode) {
    m_bPricePadOpen = false;
    if (pNode && pNode->tag() == 1 && m_bPending && Item && ValidIndex(m_PendingCell.nIndex)) {
        m_Priced[Item[m_PendingCell.nIndex].GetID()] = m_PendingCell;
        m_bPending = false;
        UpdateData();
    }
    m_bPending = false;
}

// Items priced in this window answer at once. Otherwise the bag is searched for an item that
// already has a stall value, for instance one priced before the window was opened.
bool KuiPlayerShop::HasPricedItem() const {
    if (!m_Priced.empty())
        return true;
    if (!g_pCoreShell || !Item)
        return false;
    KUiObjAtRegion list[BAG_CAPACITY];
    const int n = static_cast<int>(
        g_pCoreShell->GetGameData(CORE_DATA_BAG_ITEMS, reinterpret_cast<uintptr_t>(list), BAG_CAPACITY));
    for (int i = 0; i < n && i < BAG_CAPACITY; ++i)
        if (list[i].nKind == ITEM_KIND && ValidIndex(list[i].nIndex) && Item[list[i].nIndex].m_nServerValue)
            return true;
    return false;
}

// Without an edit box, as in a viewed stall, the stored text stays unchanged.
void KuiPlayerShop::TakeAdvFromBox() {
    if (m_pAdvBox)
        TypedToAdv(m_pAdvBox->text(), m_szAdv);
}

void KuiPlayerShop::PersistStoreName() {
    if (!m_bSelfStore)
        return;
    static_assert(sizeof m_szAdv >= iItemScene::STALL_ADVERT_SIZE, "the stall keeps the whole advertisement");
    // The copy takes a fixed STALL_ADVERT_SIZE bytes, terminator or not, which is why the
    // assertion above demands a source at least that long.
    if (iItemScene *pWorld = KItemSceneLink::Get())
        std::memcpy(pWorld->StallAdvert(), m_szAdv, iItemScene::STALL_ADVERT_SIZE);
    // The core gets the name at most once from here. A stall switch carries the same text and sets
    // this flag too, so closing afterwards does not send it again.
    if (!m_bAdvHandedOver && g_pCoreShell) {
        g_pCoreShell->OperationRequest(CORE_OP_SET_STALL_NAME, reinterpret_cast<uintptr_t>(m_szAdv), 0);
        m_bAdvHandedOver = true;
    }
}

void KuiPlayerShop::CancelSelfStore() {
    if (!g_pCoreShell)
        return;
    // The request toggles the stall, so it is sent only for an open one; for a closed stall it
    // would open it. The view is cleared in both cases.
    if (m_bStallOpen)
        g_pCoreShell->OperationRequest(CORE_OP_STALL_SWITCH, reinterpret_cast<uintptr_t>(m_szAdv), 0);
    g_pCoreShell->OperationRequest(CORE_OP_CLEAR_STALL_VIEW, 0, 0);
    m_bStallOpen = false;
    m_bAdvHandedOver = true;
}

void KuiPlayerShop::confirmStoreCallBackFunc(eng::Ref *pSender) {
    if (!g_pCoreShell)
        return;
    // Brings m_bStallOpen up to date first, since the choice below between closing and opening the
    // stall depends on it.
    ShowStallState();
    // A switch on its way: a second one would undo it on the server.
    if (m_bSwitchPending)
        return;
    TakeAdvFromBox();
    // Puts the stored text back into the box, so the player sees what remains after conversion and
    // cutting.
    if (m_pAdvBox)
        m_pAdvBox->setText(tcvn2utf8(m_szAdv, 1));
    if (m_bStallOpen) {
        CancelSelfStore();
        closePopLayer(dynamic_cast<eng::Node *>(pSender));
        return;
    }
    if (IsBlank(m_szAdv)) {
        // The tag check keeps repeated taps from piling up notices. The window stays open so the
        // text can still be entered.
        if (!childByTag(CHILD_NOTICE))
            if (KuiInformation *p = KuiInformation::create(DescText("Phải nhập lời rao").c_str(), NOTICE_KIND, nullptr,
                                                           nullptr, nullptr))
                addChild(p, NOTICE_Z, CHILD_NOTICE);
        return;
    }
    // Opening needs at least one priced item. The window then stays up, and m_bSwitchPending holds
    // off further taps until ShowStallState sees the state change. With nothing priced, the window
    // just closes and the text is still stored on the way out.
    if (HasPricedItem()) {
        g_pCoreShell->OperationRequest(CORE_OP_STALL_SWITCH, reinterpret_cast<uintptr_t>(m_szAdv), 0);
        m_bAdvHandedOver = true;
        m_bSwitchPending = true;
        return;
    }
    closePopLayer(dynamic_cast<eng::Node *>(pSender));
}

void KuiPlayerShop::cancelStoreCallBackFunc(eng::Ref *pSender) {
    // The box must be read before closing, because closePopLayer stores m_szAdv and not the box's
    // text.
    TakeAdvFromBox();
    closePopLayer(dynamic_cast<eng::Node *>(pSender));
}

void KuiPlayerShop::buttonCallBackFunc(eng::Ref *pSender) {
    closePopLayer(dynamic_cast<eng::Node *>(pSender));
}

// The closing buttons meet here, and a window already closed is left alone. The advertisement is
// stored before CloseModal, while the window's members are still there to read; for a viewed stall
// that step does nothing.
void KuiPlayerShop::closePopLayer(eng::Node *pSender) {
    if (m_bClosed)
        return;
    PersistStoreName();
    CloseModal(pSender);
}
