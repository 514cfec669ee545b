/*
 * Collects bag items into a map keyed by item id and sends those ids to the core when the player
 * confirms. The title picks one of two layouts before anything is built: a counted grid on a
 * background picture, or a scaled workshop frame that takes one weapon and one stone. Adding or
 * removing an item strips the cells' nodes, changes the map and redraws, with node names made from
 * the key plus a suffix. Confirming closes the grid layout, while the workshop stays open so that
 * an effect timed in game loops can run and then close it.
 */
#include "ui/items/exchange_item.h"

#include <algorithm>
#include <cmath>
#include <cstdint>
#include <cstdlib>
#include <cstring>

#include "base/sprintf.h"
#include "base/tab_file.h"
#include "core/player/item.h"
#include "core/world/core_shell.h"
#include "core/world/core_shell_ids.h"
#include "core/world/sub_world_set.h"
#include "platform/engine/action.h"
#include "platform/engine/director.h"
#include "platform/engine/draw_node.h"
#include "platform/engine/label.h"
#include "platform/engine/menu.h"
#include "platform/engine/menu_item.h"
#include "platform/engine/sprite.h"
#include "platform/engine/touch.h"
#include "platform/engine/touch_dispatcher.h"
#include "ui/base/dialog_callback.h"
#include "ui/base/game_globals.h"
#include "ui/base/layout.h"
#include "ui/base/panel_colours.h"
#include "ui/base/panel_layout.h"
#include "ui/base/popup_layer.h"
#include "ui/items/border_light.h"
#include "ui/items/item_grid.h"
#include "ui/items/item_window.h"

namespace {

const char *const kFile = kPanelsLayoutFile;
using namespace KuiColour;
const eng::Color3B kTint(0, 93, 57);
const char *const kGrid = "ExchangeItem.Grid";
const eng::Color3B kSwapBrown(101, 62, 32);
const eng::Color3B kSwapGreen(39, 108, 62);
const eng::Color3B kSwapRefused(168, 50, 35);
const eng::Color3B kSwapChecking(50, 102, 139);
const char *const kChooseBoth = "Chọn 1 Vũ Khí Xanh và 1 Hoán Binh Thạch";

// The workshop's fixed texts, in its 600 x 500 units.
struct SwapText {
    const char *pText;
    float x, y;
    eng::Color3B colour;
    int nFontSize;
    float boxW, boxH;
};
// These are positions in kSwapTexts: buildHoanBinhFrame counts rows and keeps the labels at 5 and
// 6 for later writing. Inserting or moving a row means changing these numbers too, or status and
// progress text land in the wrong label.
enum { SWAP_STATUS_ROW = 5, SWAP_PROGRESS_ROW = 6 };
// Each x, y is the centre of its text, with y growing upwards. A box width of 0 lets the label
// size itself; the last two rows have a fixed box because their text is replaced while the panel
// is open.
const SwapText kSwapTexts[] = {
    {"HOÁN BINH VŨ KHÍ", 300, 466, eng::Color3B(248, 211, 119), 27, 0, 0},
    {"Thợ Rèn Hoàng Kim  •  Ba Lăng Huyện (1622, 3193)", 300, 435, eng::Color3B(238, 220, 174), 14, 0, 0},
    {"Vũ Khí Xanh", 164, 190, eng::Color3B(72, 39, 19), 17, 0, 0},
    {"Hoán Binh Thạch", 461, 226, eng::Color3B(72, 39, 19), 16, 0, 0},
    {"Chi phí: 500 vạn lượng", 300, 157, eng::Color3B(247, 218, 159), 19, 0, 0},
    {"Chọn 1 Vũ Khí Xanh và 1 Hoán Binh Thạch", 300, 124, eng::Color3B(82, 45, 25), 13, 540, 24},
    {"", 300, 37, eng::Color3B(180, 230, 255), 14, 440, 22},
};

// cx, cy is the centre of the picture and boxW, boxH the space it is scaled to fit; plateX, plateY
// is the lower left corner of the coloured plate. The two must agree: for the weapon, 57 + 214 / 2
// = 164 and 208 + 190 / 2 = 303, which are cx and cy.
struct SwapSlot {
    float cx, cy, boxW, boxH, plateX, plateY, plateW, plateH;
};
const SwapSlot kWeaponSlot = {164, 303, 148, 152, 57, 208, 214, 190};
const SwapSlot kStoneSlot = {461, 317, 86, 90, 390, 246, 142, 142};

using KuiPanelLayout::Anchor;

std::string EntryKey(uint32_t uId) {
    return KItemGrid::Key(uId);
}

std::string CountText(size_t nEntries, int nCapacity) {
    char text[64];
    t_snprintf(text, sizeof(text), "Số lượng %d/%d", static_cast<int>(nEntries), nCapacity);
    return text;
}

} // namespace

// The order matters. The mode is set before init, which builds a different tree for each;
// addDialogData needs the nodes init made; Opened comes last, on a complete panel. A null title
// counts as empty. When init fails the new object is released at once and the caller gets null,
// otherwise the object is autoreleased.
KuiExchangeItem *KuiExchangeItem::create(const char *pTitle, int nCount, eng::Ref *pTarget, KuiCallbackN pCallback) {
    const std::string title = pTitle ? pTitle : "";
    auto *p = new KuiExchangeItem();
    p->m_bWeaponSwapMode = title.find(kWeaponSwapTitle) != std::string::npos;
    if (!p->init()) {
        p->release();
        return nullptr;
    }
    p->autorelease();
    p->m_Title = title;
    p->m_nCount = nCount;
    p->addDialogData(title.c_str(), nCount);
    p->Opened(pTarget, pCallback, g_pCoreShell != nullptr);
    return p;
}

// The panel owns the weapon tables that WeaponTable loaded. A table that was not loaded is null,
// and deleting null does nothing.
KuiExchangeItem::~KuiExchangeItem() {
    for (KTabFile *&p : m_pTables) {
        delete p;
        p = nullptr;
    }
}

// Touches are taken only at the very end, so a panel that fails to build returns false without
// having asked for them.
bool KuiExchangeItem::init() {
    if (!eng::Layer::init())
        return false;
    if (!m_bWeaponSwapMode) {
        m_pBackground = eng::Sprite::create(kBackground);
        if (!m_pBackground)
            return false;
        eng::Vec2 at = KuiLayout::Position(kFile, "ExchangeItem.Root");
        KuiLayout::ApplyContentAlign(m_pBackground, kFile, "ExchangeItem.Root", &at);
        m_pBackground->setPosition(at);
        KuiLayout::RegisterSafeAreaPosition(m_pBackground, kFile, "ExchangeItem.Root");
        addChild(m_pBackground);
        // getRect and updateItem calculate from this cached size, and getRect also from the cached
        // origin, so both must be set after the background has its position.
        m_BgSize = m_pBackground->contentSize();
        m_BgOrigin = m_pBackground->position();

        auto callback = [this](eng::Ref *s) { buttonCallBackFunc(s); };
        const float scale = static_cast<float>(KuiLayout::Float(kFile, "ExchangeItem.Button", "Scale"));
        eng::MenuItemSprite *pOk = g_MakeSprButton(kConfirmButton, callback);
        eng::MenuItemSprite *pCancel = pOk ? g_MakeSprButton(kCancelButton, callback) : nullptr;
        // Without both buttons the modal panel could not be closed.
        if (!pOk || !pCancel)
            return false;
        pOk->setTag(BUTTON_CONFIRM);
        pOk->setPosition(KuiLayout::Position(kFile, "ExchangeItem.Ok"));
        pOk->setScale(scale);
        pCancel->setTag(BUTTON_CANCEL);
        pCancel->setPosition(KuiLayout::Position(kFile, "ExchangeItem.Close"));
        pCancel->setScale(scale);
        eng::Menu *pMenu = eng::Menu::create({pOk, pCancel});
        if (!pMenu)
            return false;
        pMenu->setPosition(KuiLayout::PositionInParent(kFile, "ExchangeItem.Menu", m_pBackground));
        m_pBackground->addChild(pMenu, 3);
    } else {
        // The builder returns nothing, so its success is read from the members it fills in.
        buildHoanBinhFrame();
        // The workshop must at least be closable.
        if (!m_pFrame || !m_pCloseItem)
            return false;
    }
    TakeTouches(TOUCH_PRIORITY);
    return true;
}

// A negative count becomes 0, and addItem then refuses each new item in either mode. The workshop
// needs only its status line here, since buildHoanBinhFrame has already made its labels.
void KuiExchangeItem::addDialogData(const char *pTitle, int nCapacity) {
    // The grid and the id list never hold more than one hand-in message carries.
    m_nCapacity = std::min(std::max(nCapacity, 0), static_cast<int>(MAX_IDS));
    if (m_bWeaponSwapMode) {
        setHoanBinhStatus("Chọn 1 Vũ Khí Xanh và 1 Hoán Binh Thạch", kSwapBrown);
        return;
    }
    if (!m_pBackground)
        return;
    const eng::Vec2 start = KuiLayout::Point(kFile, kGrid, "Start");
    // The casts cut the start point to whole units, so 12.7 becomes 12.
    m_GridOrigin =
        eng::Vec2(static_cast<float>(static_cast<int>(start.x)), static_cast<float>(static_cast<int>(start.y)));
    const eng::Vec2 box = KuiLayout::Point(kFile, "ExchangeItem.Content", "Size");
    if (eng::Label *p = eng::Label::create(pTitle ? pTitle : "", kFont, LABEL_FONT_SIZE, eng::Size(box.x, box.y),
                                           eng::TextHAlignment::Left)) {
        p->setColor(kYellow);
        p->setAnchorPoint(Anchor("KuiExchangeItem.AutoLayout.Anchor.134.0"));
        p->setPosition(KuiLayout::PositionInParent(kFile, "ExchangeItem.Content", m_pBackground));
        m_pBackground->addChild(p, 2);
    }
    // m_pCount shows the number of items here but is the status line in the workshop, where
    // setHoanBinhStatus writes to it.
    m_pCount = eng::Label::create(CountText(0, m_nCapacity), kFont, LABEL_FONT_SIZE);
    if (m_pCount) {
        m_pCount->setColor(kGreen);
        m_pCount->setAnchorPoint(Anchor("KuiExchangeItem.AutoLayout.Anchor.144.0"));
        m_pCount->setPosition(KuiLayout::PositionInParent(kFile, "ExchangeItem.ItemInfo", m_pBackground));
        m_pBackground->addChild(m_pCount, 2);
    }
}

void KuiExchangeItem::RemoveCellNodes() {
    eng::Node *pParent = m_bWeaponSwapMode ? m_pFrame : m_pBackground;
    if (!pParent)
        return;
    // The nodes are found through the keys in m_Entries, so this has to run before an entry is
    // erased; afterwards its nodes could no longer be named and would stay on screen. The empty
    // suffix stands for the picture itself, which carries the bare key.
    for (const auto &e : m_Entries)
        for (const char *suffix : {"_stack", "_border", "_color", ""})
            pParent->removeChildByName(e.first + suffix, true);
}

bool KuiExchangeItem::addItem(const KUiItemdObject *pRecord) {
    if (!pRecord || !g_IsGridItemIndex(pRecord->nIndex))
        return false;
    // The key comes from the item's id and not from its index, so placing the same item again
    // finds its existing entry.
    const std::string key = EntryKey(Item[pRecord->nIndex].GetID());
    if (m_bWeaponSwapMode) {
        const KItem &offered = Item[pRecord->nIndex];
        // The stone test is two comparisons, while the weapon test may load and scan a table, so
        // the cheap one goes first and a stone never reaches the table.
        const bool bStone = IsSwapStone(offered);
        const bool bWeapon = !bStone && IsListedWeapon(offered);
        if (!bStone && !bWeapon) {
            setHoanBinhStatus("Chỉ nhận Vũ Khí Xanh hoặc Hoán Binh Thạch", kSwapRefused);
            return false;
        }
        // Allows one entry of each kind, which lets the confirm button check only that there are
        // two. An item already placed matches its own entry, so offering it again in this mode is
        // refused as well.
        for (const auto &e : m_Entries) {
            if (!g_IsGridItemIndex(e.second.nIndex))
                continue;
            const KItem &placed = Item[e.second.nIndex];
            if ((bWeapon && IsListedWeapon(placed)) || (bStone && IsSwapStone(placed))) {
                setHoanBinhStatus("Mỗi ô chỉ nhận 1 nguyên liệu", kSwapRefused);
                return false;
            }
        }
    }
    // A full grid refuses silently; an item already placed is only written again.
    if (m_Entries.count(key) == 0 && static_cast<int>(m_Entries.size()) >= m_nCapacity)
        return false;
    // Every cell is rebuilt because the map is sorted by key: a new entry can land in the middle
    // and push later ones to other cells. updateItem positions a border only when it creates it,
    // so a border left over would stay at its old cell.
    RemoveCellNodes();
    KUiItemdObject &e = m_Entries[key];
    // Kind, index, position and size are copied from the record, but the container is written as
    // the bag whatever the record said.
    e = KUiItemdObject{pRecord->nKind,   pRecord->nIndex,       -1, pRecord->nX, pRecord->nY, pRecord->nWidth,
                       pRecord->nHeight, ITEM_UI_CONTAINER_BAG, 0,  0,           0,           0};
    updateItem();
    return true;
}

// Call this while Item still holds the object at that index, because the key is worked out from
// its id. A null or invalid record erases nothing; the nodes are then simply rebuilt by the
// redraw.
void KuiExchangeItem::removeItem(const KUiItemdObject *pRecord) {
    RemoveCellNodes();
    if (pRecord && g_IsGridItemIndex(pRecord->nIndex))
        m_Entries.erase(EntryKey(Item[pRecord->nIndex].GetID()));
    updateItem();
}

// Tries the item's own picture, then the unknown picture, then an empty sprite. The empty sprite
// still matters: ccTouchBegan skips an entry without a picture node, so the cell would not respond
// to touch.
eng::Node *KuiExchangeItem::MakePicture(int nIndex) const {
    const KItem &item = Item[nIndex];
    // strnlen stops at the end of the array, so a name that fills it without a terminator is not
    // read past its end.
    const std::string path(item.m_szImageName, strnlen(item.m_szImageName, sizeof(item.m_szImageName)));
    eng::Node *p = path.empty() ? nullptr : g_MakeSprFrame(path.c_str(), 0);
    if (!p)
        p = g_MakeSprFrame(KItemGrid::kUnknownPicture, 0);
    if (!p)
        p = eng::Sprite::create();
    if (!p)
        return nullptr;
    const int cell = KItemGrid::CellSize(), cw = KItemGrid::CellWidth(), ch = KItemGrid::CellHeight();
    // Shrinks a picture spanning several cells to the size of one. With a cell size and cell width
    // of 40, a picture 2 cells wide gets 40 / 80 = 0.5. A width of 1 keeps the natural scale, and
    // 0 is left out because it would divide by zero; the height follows the same rule.
    if (item.m_btPicWidth != 1 && item.m_btPicWidth != 0 && cw != 0)
        p->setScaleX(static_cast<float>(cell) / static_cast<float>(item.m_btPicWidth * cw));
    if (item.m_btPicHeight != 1 && item.m_btPicHeight != 0 && ch != 0)
        p->setScaleY(static_cast<float>(cell) / static_cast<float>(item.m_btPicHeight * ch));
    return p;
}

// Nodes that exist are found by name and moved, missing ones are created. The drawing order inside
// the background is tint 0, picture 1, border and count 2, and the button menu 3 on top.
void KuiExchangeItem::updateItem() {
    if (m_bWeaponSwapMode) {
        updateHoanBinhItems();
        return;
    }
    if (!m_pBackground)
        return;
    if (m_pCount)
        m_pCount->setString(CountText(m_Entries.size(), m_nCapacity));
    // A missing column count would divide by zero.
    const int cols = std::max(1, static_cast<int>(KuiLayout::Float(kFile, kGrid, "Columns")));
    const float gap = static_cast<float>(KuiLayout::Float(kFile, kGrid, "Gap"));
    const float inset = static_cast<float>(KuiLayout::Float(kFile, kGrid, "CellInset"));
    const float offset = static_cast<float>(KuiLayout::Float(kFile, kGrid, "CellOffset"));
    const eng::Vec2 labelOffset = KuiLayout::Point(kFile, "ExchangeItem.CountLabel", "Offset");
    const int cell = KItemGrid::CellSize();
    const float P = static_cast<float>(cell) + gap;
    const float H = m_BgSize.height;
    // The counter advances for skipped entries too, so an entry whose index is no longer valid
    // leaves a gap instead of shifting the ones after it.
    int i = -1;
    for (const auto &e : m_Entries) {
        ++i;
        const KUiItemdObject &obj = e.second;
        if (!g_IsGridItemIndex(obj.nIndex))
            continue;
        const KItem &item = Item[obj.nIndex];
        // Cells fill row by row: with 4 columns, the sixth entry has i = 5 and goes to row 1,
        // column 1.
        const int row = i / cols, col = i % cols;
        eng::Node *pPicture = m_pBackground->childByName(e.first);
        if (!pPicture) {
            pPicture = MakePicture(obj.nIndex);
            if (!pPicture)
                continue;
            m_pBackground->addChild(pPicture, 1, e.first);
        }
        // The layout measures down from the top while nodes are placed upwards from the bottom,
        // hence H minus the offset. With H = 400, an origin y of 50, a pitch of 42 and a cell of
        // 40, a one-cell item in row 1 is centred at 400 - (50 + 42 + 20) = 288.
        pPicture->setPosition(m_GridOrigin.x + col * P + cell * obj.nWidth / 2.0f,
                              H - (m_GridOrigin.y + row * P + cell * obj.nHeight / 2.0f));
        // Inset and offset work as a pair: the offset moves the lower left corner inwards and the
        // inset reduces the size. An inset of 2 with an offset of 1 leaves a margin of 1 on all
        // four sides.
        const eng::Size tintSize(cell * obj.nWidth - inset, cell * obj.nHeight - inset);
        const eng::Vec2 corner(m_GridOrigin.x + col * P + offset,
                               H - (m_GridOrigin.y + row * P + cell * obj.nHeight - offset));
        eng::Node *pTint = m_pBackground->childByName(e.first + "_color");
        if (!pTint) {
            if (eng::ColorLayer *p = eng::ColorLayer::create(eng::Color4B(kTint.r, kTint.g, kTint.b, TINT_ALPHA),
                                                             tintSize.width, tintSize.height)) {
                p->setAnchorPoint(Anchor("KuiExchangeItem.AutoLayout.Anchor.405.0"));
                m_pBackground->addChild(p, 0, e.first + "_color");
                pTint = p;
            }
        }
        if (pTint)
            pTint->setPosition(corner);
        // The border takes the item's class and enhancement at creation and is not refreshed while
        // its node exists; the redraws from addItem and removeItem delete it first.
        if (!m_pBackground->childByName(e.first + "_border"))
            if (BorderLight *pLight = BorderLight::create(item.m_btClass, item.m_wEnhanceTimes, tintSize)) {
                pLight->setContentSize(tintSize);
                pLight->setPosition(corner);
                m_pBackground->addChild(pLight, 2, e.first + "_border");
            }
        auto *pLabel = dynamic_cast<eng::Label *>(m_pBackground->childByName(e.first + "_stack"));
        if (!pLabel) {
            pLabel = eng::Label::create("", kFont, LABEL_FONT_SIZE);
            if (pLabel) {
                pLabel->setAnchorPoint(Anchor("KuiExchangeItem.AutoLayout.Anchor.444.0"));
                m_pBackground->addChild(pLabel, 2, e.first + "_stack");
            }
        }
        if (!pLabel)
            continue;
        KuiShowItemCount(pLabel, item);
        if (pTint)
            pLabel->setPosition(pTint->position().x + labelOffset.x, pTint->position().y + labelOffset.y);
    }
}

// Returns the node's rectangle in the coordinates used for touches, treating the node's position
// as its lower left corner.
eng::Rect KuiExchangeItem::getRect(const eng::Node *pNode) const {
    if (m_bWeaponSwapMode && m_pFrame) {
        // The frame is scaled, so the position goes through its transform and the size is
        // multiplied by hand. At a frame scale of 0.5, the 214 x 190 weapon plate covers 107 x 95
        // on screen.
        const eng::Vec2 origin = m_pFrame->convertToWorldSpace(pNode->position());
        return eng::Rect(origin.x, origin.y, pNode->contentSize().width * m_pFrame->scaleX(),
                         pNode->contentSize().height * m_pFrame->scaleY());
    }
    // The background's position is taken as its centre, so subtracting half its size gives its
    // lower left corner. No scale is applied in this mode.
    const float dx = m_BgOrigin.x - m_BgSize.width / 2, dy = m_BgOrigin.y - m_BgSize.height / 2;
    return eng::Rect(pNode->position().x + dx, pNode->position().y + dy, pNode->contentSize().width,
                     pNode->contentSize().height);
}

// Highlights the entry under the touch and asks for its description, and turns the others back to
// white, which also clears an earlier highlight. The tint gives the touch area, so an entry
// lacking a tint or picture is passed over.
bool KuiExchangeItem::ccTouchBegan(eng::Touch *pTouch, eng::TouchEvent *) {
    eng::Node *pParent = m_bWeaponSwapMode ? m_pFrame : m_pBackground;
    if (!pParent)
        return false;
    const eng::Vec2 location = pTouch->location();
    for (auto &e : m_Entries) {
        if (!g_IsGridItemIndex(e.second.nIndex))
            continue;
        eng::Node *pTint = pParent->childByName(e.first + "_color");
        eng::Node *pPicture = pParent->childByName(e.first);
        if (!pTint || !pPicture)
            continue;
        const eng::Rect r = getRect(pTint);
        if (r.contains(location)) {
            pPicture->setColor(kYellow);
            KuiTouchedCell(e.second, r);
            g_RequestItemDesc(DESC_KIND_ITEM, e.second, DESC_SOURCE_EXCHANGE);
        } else {
            pPicture->setColor(kWhite);
        }
    }
    // Only a touch inside the panel is claimed. The test is made in the parent's own units, so it
    // holds for the scaled frame as well, where m_BgSize is the unscaled size.
    const eng::Vec2 p = pParent->convertToNodeSpace(location);
    return eng::Rect(0, 0, m_BgSize.width, m_BgSize.height).contains(p);
}

void KuiExchangeItem::buttonCallBackFunc(eng::Ref *pSender) {
    auto *pNode = dynamic_cast<eng::Node *>(pSender);
    // While the effect runs, no button may act, including the close button; update closes the
    // panel when the time is up.
    if (m_bWeaponSwapMode && m_bEffectRunning)
        return;
    // addItem admits at most one weapon and one stone, so a count of two means both are there.
    if (m_bWeaponSwapMode && pNode && pNode->tag() == BUTTON_CONFIRM && m_Entries.size() != 2) {
        setHoanBinhStatus(kChooseBoth, kSwapRefused);
        return;
    }
    if (pNode && pNode->tag() == BUTTON_CONFIRM) {
        // The array's address travels as an integer and the array ends with this block, so the
        // core has to read the ids during the call. Entries whose index is no longer valid are
        // left out of the count.
        int ids[MAX_IDS] = {};
        int n = 0;
        for (const auto &e : m_Entries) {
            if (n >= m_nCapacity || n >= MAX_IDS)
                break;
            if (g_IsGridItemIndex(e.second.nIndex))
                ids[n++] = static_cast<int>(Item[e.second.nIndex].GetID());
        }
        // The core sends nothing for an empty list.
        if (g_pCoreShell)
            g_pCoreShell->OperationRequest(CORE_OP_EXCHANGE_ITEMS, reinterpret_cast<uintptr_t>(ids), n);
        // The workshop stays open after sending, because startHoanBinhEffect needs a live panel to
        // show its progress. In the grid layout, confirm falls through to the close below, as
        // cancel does in both.
        if (m_bWeaponSwapMode) {
            setHoanBinhStatus("Đang kiểm tra nguyên liệu...", kSwapChecking);
            return;
        }
    }
    closePopLayer(pNode);
}

// Above a width of 670 the frame fits the width left after 362 units and the height less 12; 800 x
// 480 gives min(438 / 600, 468 / 500) = 0.73. At 670 or less the width limit is fixed at
// 0.5133333, which is 308 / 600, the value the first formula reaches at 670, so the size does not
// jump there. The frame is never enlarged beyond 1.
float KuiExchangeItem::HoanBinhScale(float W, float H) {
    const float s0 = W - 350 > 320 ? std::min((W - 362) / SWAP_FRAME_WIDTH, (H - 12) / SWAP_FRAME_HEIGHT)
                                   : std::min((H - 12) / SWAP_FRAME_HEIGHT, 0.5133333f);
    return std::min(s0, 1.0f);
}

// A box of zero width makes a label that sizes itself, otherwise the text is centred in the box.
// With no parent, the label is returned unattached and without its colour or position; the result
// can also be null.
eng::Label *KuiExchangeItem::addPlainLabel(eng::Node *pParent, const std::string &text, const eng::Vec2 &at,
                                           const eng::Color3B &colour, const eng::Vec2 &anchor, const eng::Size &box,
                                           int nFontSize) {
    eng::Label *p = box.width > 0 ? eng::Label::create(text, kPlainFont, static_cast<float>(nFontSize), box,
                                                       eng::TextHAlignment::Center, eng::TextVAlignment::Center)
                                  : eng::Label::create(text, kPlainFont, static_cast<float>(nFontSize));
    if (!p || !pParent)
        return p;
    p->setColor(colour);
    p->setAnchorPoint(anchor);
    p->setPosition(at);
    pParent->addChild(p, 8);
    return p;
}

// Divides the circle into 48 steps of 7.5 degrees, leaves out one step in three and fills 72
// percent of the others, giving 32 dashes of 5.4 degrees. Phase 0 leaves out steps 1, 4, 7 and so
// on, phase 1 steps 0, 3, 6. The ring is drawn around the node's own origin, so rotating the node
// spins it in place.
eng::DrawNode *KuiExchangeItem::makeDashedRing(const eng::Color4F &colour, int nPhase, float fRadius) {
    eng::DrawNode *p = eng::DrawNode::create();
    if (!p)
        return nullptr;
    const float k2Pi = 6.28318530718f;
    for (int i = 0; i < 48; ++i) {
        if ((nPhase + i) % 3 == 1)
            continue;
        const float a0 = k2Pi * i / 48, a1 = k2Pi * (i + 0.72f) / 48;
        p->drawSegment(eng::Vec2(fRadius * std::cos(a0), fRadius * std::sin(a0)),
                       eng::Vec2(fRadius * std::cos(a1), fRadius * std::sin(a1)), 1.15f, colour);
    }
    return p;
}

// The first face is fully transparent, so the button at rest shows only its caption over whatever
// the frame draws there. The tag is what buttonCallBackFunc uses to recognise confirm.
eng::MenuItem *KuiExchangeItem::makeTextButtonItem(const char *pText, const eng::Size &size, int nTag, int nFontSize) {
    auto layer = [&size](uint8_t r, uint8_t g, uint8_t b, uint8_t a) {
        return eng::ColorLayer::create(eng::Color4B(r, g, b, a), size.width, size.height);
    };
    eng::MenuItemSprite *p = eng::MenuItemSprite::create(layer(0, 0, 0, 0), layer(255, 196, 82, 48), layer(0, 0, 0, 92),
                                                         [this](eng::Ref *s) { buttonCallBackFunc(s); });
    if (!p)
        return nullptr;
    p->setTag(nTag);
    if (eng::Label *pLabel = eng::Label::create(pText, kPlainFont, static_cast<float>(nFontSize))) {
        pLabel->setColor(eng::Color3B(250, 208, 106));
        pLabel->setAnchorPoint(eng::Vec2(0.5f, 0.5f));
        pLabel->setPosition(size.width / 2, size.height / 2);
        p->addChild(pLabel, 3);
    }
    return p;
}

// Builds the workshop in 600 x 500 units and leaves fitting the screen to the frame's scale, so
// the positions below need no adjusting. Most pieces are optional and skipped when they cannot be
// made; init decides whether enough exists.
void KuiExchangeItem::buildHoanBinhFrame() {
    const eng::Size win = eng::Director::instance().winSize();
    if (eng::ColorLayer *pDim = eng::ColorLayer::create(eng::Color4B(0, 0, 0, 105), win.width, win.height))
        addChild(pDim, 0);
    eng::ColorLayer *pFrame = eng::ColorLayer::create(eng::Color4B(0, 0, 0, 0), SWAP_FRAME_WIDTH, SWAP_FRAME_HEIGHT);
    if (!pFrame)
        return;
    const float s = HoanBinhScale(win.width, win.height);
    pFrame->setAnchorPoint(eng::Vec2(0, 0));
    pFrame->setScale(s);
    // The frame sits 8 units from the left edge and is centred vertically using its scaled height:
    // at 480 high and scale 0.73 it is 365 tall, so y is 57.5.
    pFrame->setPosition(8, (win.height - SWAP_FRAME_HEIGHT * s) / 2);
    addChild(pFrame, 1);
    m_pFrame = pFrame;
    m_BgSize = eng::Size(SWAP_FRAME_WIDTH, SWAP_FRAME_HEIGHT);
    m_BgOrigin = pFrame->position();
    if (eng::Sprite *pPicture = eng::Sprite::create(kWeaponSwapFrame)) {
        const eng::Size size = pPicture->contentSize();
        // The picture is stretched to fill the frame whatever its own size; the check prevents a
        // division by zero. Without the picture the frame still works.
        if (size.width > 0 && size.height > 0) {
            pPicture->setAnchorPoint(eng::Vec2(0, 0));
            pPicture->setPosition(0, 0);
            pPicture->setScaleX(SWAP_FRAME_WIDTH / size.width);
            pPicture->setScaleY(SWAP_FRAME_HEIGHT / size.height);
            pFrame->addChild(pPicture, 0);
        }
    }
    int row = 0;
    for (const SwapText &t : kSwapTexts) {
        eng::Label *p = addPlainLabel(pFrame, t.pText, eng::Vec2(t.x, t.y), t.colour, eng::Vec2(0.5f, 0.5f),
                                      eng::Size(t.boxW, t.boxH), t.nFontSize);
        if (row == SWAP_STATUS_ROW)
            m_pCount = p;
        else if (row == SWAP_PROGRESS_ROW)
            m_pProgressText = p;
        ++row;
    }
    m_pConfirmItem = makeTextButtonItem("XÁC NHẬN", eng::Size(284, 54), BUTTON_CONFIRM, 25);
    m_pCloseItem = makeTextButtonItem("X", eng::Size(42, 42), BUTTON_CANCEL, 23);
    if (eng::Menu *pMenu = eng::Menu::create()) {
        pMenu->setPosition(0, 0);
        pMenu->setTouchPriority(SWAP_MENU_PRIORITY);
        if (m_pConfirmItem) {
            m_pConfirmItem->setPosition(300, 87);
            pMenu->addChild(m_pConfirmItem);
        }
        if (m_pCloseItem) {
            m_pCloseItem->setPosition(558, 462);
            pMenu->addChild(m_pCloseItem);
        }
        pFrame->addChild(pMenu, 20);
    }
    // The bar starts hidden and 1 unit wide; startHoanBinhEffect shows it and update sets its
    // width.
    if (eng::ColorLayer *pBar = eng::ColorLayer::create(eng::Color4B(54, 174, 244, 245), 1, SWAP_BAR_HEIGHT)) {
        pBar->setPosition(78, 32);
        pBar->setVisible(false);
        pFrame->addChild(pBar, 8);
        m_pProgressBar = pBar;
    }
    // Both rings share the centre (300, 272). The outer radius of 222 reaches from y = 50 to y =
    // 494, just inside the 500-unit frame, and the different phases keep the gaps from lining up
    // at the start.
    m_pOuterRing = makeDashedRing(eng::Color4F(1.0f, 0.7f, 0.2f, 0.86f), 0, 222);
    m_pInnerRing = makeDashedRing(eng::Color4F(0.25f, 0.72f, 1.0f, 0.8f), 1, 210);
    for (eng::Node *p : {m_pOuterRing, m_pInnerRing})
        if (p) {
            p->setPosition(300, 272);
            p->setVisible(false);
            pFrame->addChild(p, 6);
        }
}

void KuiExchangeItem::setHoanBinhStatus(const std::string &text, const eng::Color3B &colour) {
    if (!m_pCount)
        return;
    m_pCount->setString(text);
    m_pCount->setColor(colour);
}

bool KuiExchangeItem::IsSwapStone(const KItem &item) {
    return item.GetGenre() == SWAP_STONE_GENRE && item.GetDetailType() == SWAP_STONE_DETAIL;
}

// Loads each table on first use and keeps it for the life of the panel. The attempt is recorded
// before loading, so a failed load is not repeated and later calls return null. Any detail type
// other than melee selects the range table, so the caller must check the type first.
KTabFile *KuiExchangeItem::WeaponTable(int nDetail) {
    const int n = nDetail == WEAPON_DETAIL_MELEE ? 0 : 1;
    if (!m_bTablesTried[n]) {
        m_bTablesTried[n] = true;
        auto *p = new KTabFile();
        if (p->Load(n == 0 ? kMeleeWeapons : kRangeWeapons) && p->GetHeight() > 1)
            m_pTables[n] = p;
        else
            delete p;
    }
    return m_pTables[n];
}

// A weapon counts only if its class and genre are 0 and some table row matches its genre, detail,
// particular and level. If the table could not be loaded, no weapon of that type is accepted.
bool KuiExchangeItem::IsListedWeapon(const KItem &item) {
    if (item.m_btClass != 0 || item.GetGenre() != 0)
        return false;
    const int detail = item.GetDetailType();
    if (detail != WEAPON_DETAIL_MELEE && detail != WEAPON_DETAIL_RANGE)
        return false;
    KTabFile *pTable = WeaponTable(detail);
    if (!pTable)
        return false;
    const int want[4] = {item.GetGenre(), detail, item.GetParticular(), item.m_btLevel};
    const int columns[4] = {2, 3, 4, 12};
    // The first row is skipped and the height itself is included, so the scan runs over rows 2 to
    // GetHeight().
    for (int row = 2; row <= pTable->GetHeight(); ++row) {
        bool bMatch = true;
        for (int c = 0; c < 4 && bMatch; ++c) {
            char cell[32] = "";
            pTable->GetString(row, columns[c], "", cell, sizeof(cell));
            // An empty cell must not match. atoi would turn it into 0, which equals the wanted
            // genre, so it is read as -1 instead.
            const int v = cell[0] ? std::atoi(cell) : -1;
            bMatch = v == want[c];
        }
        if (bMatch)
            return true;
    }
    return false;
}

// Workshop counterpart of the grid drawing: each entry goes to a fixed slot chosen by its kind
// instead of a running cell number.
void KuiExchangeItem::updateHoanBinhItems() {
    if (!m_pFrame)
        return;
    // While the effect runs, the status line is left alone, so a redraw does not bring back the
    // selection text that startHoanBinhEffect cleared.
    if (!m_bEffectRunning) {
        const int n = static_cast<int>(m_Entries.size());
        if (n == 0) {
            setHoanBinhStatus(kChooseBoth, kSwapBrown);
        } else {
            char text[64];
            t_snprintf(text, sizeof(text), "Đã chọn %d/2 nguyên liệu", n);
            setHoanBinhStatus(text, n == 2 ? kSwapGreen : kSwapBrown);
        }
    }
    for (const auto &e : m_Entries) {
        if (!g_IsGridItemIndex(e.second.nIndex))
            continue;
        const KItem &item = Item[e.second.nIndex];
        // Whatever is not a listed weapon goes to the stone slot; this relies on addItem having
        // refused other items.
        const SwapSlot &slot = IsListedWeapon(item) ? kWeaponSlot : kStoneSlot;
        eng::Node *pPicture = m_pFrame->childByName(e.first);
        if (!pPicture) {
            const std::string path(item.m_szImageName, strnlen(item.m_szImageName, sizeof(item.m_szImageName)));
            pPicture = path.empty() ? nullptr : g_MakeSprFrame(path.c_str(), 0);
            if (!pPicture)
                pPicture = g_MakeSprFrame(KItemGrid::kUnknownPicture, 0);
            if (!pPicture)
                continue;
            const eng::Size size = pPicture->contentSize();
            // The smaller ratio keeps the picture's proportions and keeps it inside the box; it
            // can also enlarge. A 74 x 38 picture in the 148 x 152 weapon box gets min(2, 4) = 2.
            // The lower bound of 1 avoids dividing by an empty size.
            pPicture->setScale(
                std::min(slot.boxW / std::max(size.width, 1.0f), slot.boxH / std::max(size.height, 1.0f)));
            m_pFrame->addChild(pPicture, 12, e.first);
        }
        pPicture->setPosition(slot.cx, slot.cy);
        eng::Node *pPlate = m_pFrame->childByName(e.first + "_color");
        if (!pPlate) {
            // The plate is also the touch area, since ccTouchBegan looks it up by this name. Its
            // anchor has to stay at the lower left corner, which getRect assumes.
            if (eng::ColorLayer *p = eng::ColorLayer::create(eng::Color4B(31, 133, 75, 36), slot.plateW, slot.plateH)) {
                p->setAnchorPoint(eng::Vec2(0, 0));
                m_pFrame->addChild(p, 5, e.first + "_color");
                pPlate = p;
            }
        }
        if (pPlate)
            pPlate->setPosition(slot.plateX, slot.plateY);
        auto *pLabel = dynamic_cast<eng::Label *>(m_pFrame->childByName(e.first + "_stack"));
        if (!pLabel) {
            pLabel = eng::Label::create("", kPlainFont, 15);
            if (pLabel) {
                pLabel->setAnchorPoint(eng::Vec2(1, 0));
                m_pFrame->addChild(pLabel, 14, e.first + "_stack");
            }
        }
        if (!pLabel)
            continue;
        char text[16] = "";
        // An enhanced item of genre 0 shows its level, such as +7, and a stackable item its
        // number. Anything else gets an empty text, which also clears an old one.
        if (item.GetGenre() == 0 && item.m_wEnhanceTimes > 0)
            t_snprintf(text, sizeof(text), "+%d", static_cast<int>(item.m_wEnhanceTimes));
        else if (item.m_nMaxStack > 1)
            t_snprintf(text, sizeof(text), "%d", item.m_nStackNum);
        pLabel->setString(text);
        pLabel->setColor(kWhite);
        // The label is anchored at its lower right corner, so longer numbers grow to the left and
        // stay on the plate. For the weapon slot that corner is (57 + 214 - 8, 208 + 7) = (263,
        // 215).
        pLabel->setPosition(slot.plateX + slot.plateW - 8, slot.plateY + 7);
    }
}

// Starts the timed effect and returns false when it cannot: outside the workshop mode, when
// already running, or for fewer than 1 loop. The last check also matters to update, which divides
// by the total.
bool KuiExchangeItem::startHoanBinhEffect(const std::string &, int nLoops) {
    if (!m_bWeaponSwapMode || nLoops < 1 || m_bEffectRunning)
        return false;
    m_nTotalLoops = nLoops;
    m_bEffectRunning = true;
    // The end is an absolute value of the game loop counter: started at loop 1000 with 90 loops,
    // the effect ends at 1090.
    m_nEndLoop = g_SubWorldSet.m_nLoopRate + nLoops;
    for (eng::MenuItem *p : {m_pConfirmItem, m_pCloseItem})
        if (p)
            p->setEnabled(false);
    if (m_pProgressBar)
        m_pProgressBar->setVisible(true);
    if (m_pOuterRing) {
        m_pOuterRing->setVisible(true);
        // The rings turn without end in opposite directions, one turn in 2.8 seconds and the other
        // in 2.1. Nothing here stops them, as the panel closes when the effect ends.
        m_pOuterRing->runAction(eng::RepeatForever::create(eng::RotateBy::create(2.8f, 360)));
    }
    if (m_pInnerRing) {
        m_pInnerRing->setVisible(true);
        m_pInnerRing->runAction(eng::RepeatForever::create(eng::RotateBy::create(2.1f, -360)));
    }
    setHoanBinhStatus("", kWhite);
    return true;
}

// Progress comes from the game loop counter and not from the frame time, so it follows the game's
// pace. The closed flag keeps a finished panel from being closed a second time from here.
void KuiExchangeItem::update(float) {
    if (!m_bWeaponSwapMode || !m_bEffectRunning || m_nTotalLoops < 1 || m_bClosed)
        return;
    const int remaining = std::max(0, m_nEndLoop - g_SubWorldSet.m_nLoopRate);
    // With 90 loops in total and 30 left, the fraction is 1 - 30 / 90, so two thirds of the bar is
    // filled. Its width is held between 1 unit and the full width.
    const float fraction = 1.0f - static_cast<float>(remaining) / static_cast<float>(m_nTotalLoops);
    if (m_pProgressBar) {
        const float full = static_cast<float>(SWAP_BAR_WIDTH);
        const float width = fraction >= 1 ? full : (fraction <= 0 ? 1.0f : std::max(1.0f, full * fraction));
        m_pProgressBar->setContentSize(eng::Size(width, SWAP_BAR_HEIGHT));
    }
    if (m_pProgressText) {
        char text[64];
        // Rounds up to whole seconds, so 0 appears only when no loops remain. At 20 loops a
        // second, 21 loops left would show 2.
        t_snprintf(text, sizeof(text), "Đang hoán binh... %d giây",
                   (remaining + LOOPS_PER_SECOND - 1) / LOOPS_PER_SECOND);
        m_pProgressText->setString(text);
    }
    // There is no sender at this point, so null is passed on to CloseModal.
    if (remaining == 0)
        closePopLayer(nullptr);
}

void KuiExchangeItem::closePopLayer(eng::Node *pNode) {
    CloseModal(pNode);
}
