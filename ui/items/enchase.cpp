/*
 * Runs a modal window of five pages in which items lie in three slots and a grid, and a start
 * button asks the core to carry out the current page's operation. addDialogData builds the
 * controls once. After that UpdateData and UpdateItem mirror the core's records into m_Cells and
 * into background children named after the item's key, and Refresh keeps their counts, tints and
 * the title current. Start only plays an effect; the request goes to the core from
 * playEffectCallback. m_bEffect ties these together: while it is set, cells ignore touches and
 * Start does nothing.
 */
#include "ui/items/enchase.h"

#include <algorithm>
#include <cstring>
#include <new>
#include <vector>

#include "base/code_page.h"
#include "base/get_ini_data.h"
#include "base/sprintf.h"
#include "core/player/item.h"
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
#include "ui/base/layout.h"
#include "ui/base/panel_colours.h"
#include "ui/base/panel_frame.h"
#include "ui/base/panel_layout.h"
#include "ui/base/popup_layer.h"
#include "ui/base/sprite_viewer.h"
#include "ui/items/border_light.h"
#include "ui/items/item_grid.h"
#include "ui/items/item_window.h"

namespace {

const char *const kFile = kPanelsLayoutFile;
const char *const kButtonNormal = "ui/btn_sel_1.png";
const char *const kButtonPressed = "ui/btn_sel_2.png";
using namespace KuiColour;
const eng::Color3B kCaption(120, 100, 0);
const eng::Color3B kEnhanceMid(156, 32, 239);
const eng::Color3B kButtonTitle(169, 211, 190);
const eng::Color3B kButtonTitlePressed(209, 251, 230);
const eng::Color3B kTintUsable(0, 93, 57);
const eng::Color3B kTintUnusable(128, 0, 0);
const eng::Color3B kTintPriced(101, 73, 21);

// The core's answers to CORE_DATA_ITEM_MARK, as Refresh reads them. Any other answer leaves a
// cell's tint as it was.
enum { ITEM_MARK_USABLE = 0, ITEM_MARK_UNUSABLE = 1, ITEM_MARK_PRICED = 2 };
// EFFECT_X0 and EFFECT_X1 are the x positions of the two effect sprites. EFFECT_TOP is measured
// down from the background's upper edge, so it is subtracted from the height before use.
enum { BUTTON_TITLE_SIZE = 14, EFFECT_X0 = 24, EFFECT_X1 = 204, EFFECT_TOP = 378 };

// One line of text beside a slot. bRed picks kRed over kCaption, and the table sets it on the
// captions that tell the player to put nothing there.
struct Caption {
    const char *pText;
    bool bRed;
};
struct Page {
    const char *pTitle;
    Caption captions[KuiEnchase::CAPTIONS];
    const char *pRules;
};

// The row number is the page number everywhere: it is the tag of the page's button, the index of
// its group and the value sent with CORE_OP_ENCHASE. Reordering rows therefore changes which
// operation the core is asked for.
const Page kPages[KuiEnchase::PAGES] = {
    {"Nâng cấp",
     {{"Tùy chọn trang bị", false}, {"Vật liệu", false}, {"Tùy chọn vật phẩm", false}, {"Không đặt ở đây", true}},
     "* Nguyên liệu cần thiết: Trang bị tùy chọn, nguyên liệu tương ứng, 1 lượng tiền nhất định\n* Quy tắc: đem tất "
     "cả nguyên liệu đặt vào ô bên tay trái, nhấn vào nút nâng cấp. Sau khi thành công Trang bị sẽ thay đổi theo "
     "công dụng của nguyên liệu; thất bại mất nguyên liệu."},
    {"Tinh chế",
     {{"Tùy chọn vật phẩm", false},
      {"Tùy chọn vật phẩm", false},
      {"Tùy chọn vật phẩm", false},
      {"Không đặt ở đây", true}},
     "* Nguyên liệu cần thiết: 3 vật phẩm cùng loại có đẳng cấp giống nhau, 1 lượng tiền nhất định\n* Quy tắc: Đem 3 "
     "vật phẩm cùng loại đặt vào 3 ô phía bên tay trái, bấm vào nút chế tạo bên dưới. Sau khi thành công sẽ sản sinh "
     "ra một vật phẩm cùng loại cao cấp; thất bại bạn sẽ mất một vật phẩm."},
    {"Lấy",
     {{"Trang bị màu xanh", false}, {"Huyền tinh", false}, {"Nguyên khoáng", false}, {"Tùy chọn nguyên liệu", false}},
     "* Nguyên liệu cần thiết: Thuộc tính khoáng nguyên, nguyên thạch, Trang bị màu xanh, Huyền tinh khoáng thạch, 1 "
     "lượng tiền nhất định, Khoáng thạch thần bí, Phúc duyên lộ, Thủy tinh\n* Quy tắc: Đem những nguyên liệu đặt vào "
     "ô bên trái tương ứng, nhấn vào nút chế tạo. Sau khi thành công sẽ 1~cấp 10 khoáng thạch thuộc tính, thất bại "
     "các nguyên liệu sẽ bị mất hết. (Khoáng thạch thuộc tính âm cần phải cùng ngũ hành với trang bị)"},
    {"Chế tạo",
     {{"Trang bị xanh trắng", false}, {"Huyền tinh", false}, {"Không đặt ở đây", true}, {"Không đặt ở đây", true}},
     "* Nguyên liệu cần thiết: Trang bị xanh hoặc trắng (Không phải đồ trang sức), Huyền tinh khoáng thạch, 1 lượng "
     "tiền nhất định\n* Quy tắc: đem tất cả nguyên liệu đặt vào ô bên tay trái, nhấn vào nút chế tạo. Sau khi thành "
     "công sẽ có được một Trang bị Huyền Tinh, những hàng thuộc tính cơ bản của Trang bị Huyền Tinh sẽ giống với "
     "nguyên liệu trang bị sử dụng; thất bại tất cả nguyên liệu đều mất hết."},
    {"Khảm nạm",
     {{"Trang bị Huyền Tinh", false}, {"Huyền tinh", false}, {"Đá thuộc tính", false}, {"Tùy chọn nguyên liệu", false}},
     "* Nguyên liệu cần thiết: Trang bị Huyền Tinh, Khoáng thạch có thuộc tính, Huyền tinh khoáng thạch, 1 lượng tiền "
     "nhất định, Khoáng thạch thần bí, Phúc duyên lộ, Thủy tinh\n* Quy tắc: Đem tất cả nguyên liệu cần thiết bỏ vào ô "
     "tương ứng bên trái, nhấn vào nút khảm nạm. Sau khi thành công Trang bị Huyền Tinh đó sẽ có dòng tương ứng với "
     "thuộc tính có trên khoáng thạch, thất bại tất cả nguyên liệu mất hết."},
};

// Centre and size of a slot in background units, with cy counted down from the top edge. Node
// coordinates count upwards, so users of it write H - cy.
struct SlotBox {
    float cx, cy, w, h;
};
// Indexed by a slot record's nY. Slot 1, for example, is centred at x 199 and 38 wide, so it spans
// 180 to 218.
const SlotBox kSlots[KuiEnchase::SLOTS] = {{110, 225, 80, 164}, {199, 169, 38, 38}, {202, 284, 38, 38}};

// Layout keys of one label: pBox gives its size, pAnchor its anchor point, and pSection holds x
// under "A" and y under "B".
struct LabelPlace {
    const char *pBox;
    const char *pAnchor;
    const char *pSection;
};
const LabelPlace kCaptionPlaces[KuiEnchase::CAPTIONS] = {
    {"KuiEnchase.AutoLayout.Size.144.0", "KuiEnchase.AutoLayout.Anchor.145.0", "KuiEnchase.Generated.D"},
    {"KuiEnchase.AutoLayout.Size.150.0", "KuiEnchase.AutoLayout.Anchor.151.0", "KuiEnchase.Generated.E"},
    {"KuiEnchase.AutoLayout.Size.156.0", "KuiEnchase.AutoLayout.Anchor.157.0", "KuiEnchase.Generated.F"},
    {"KuiEnchase.AutoLayout.Size.162.0", "KuiEnchase.AutoLayout.Anchor.163.0", "KuiEnchase.Generated.G"},
};
// One row per page, in the order of kPages. These y values count from the bottom of the page
// group, unlike those of the title and captions, which count down from the top of the background.
const LabelPlace kRulesPlaces[KuiEnchase::PAGES] = {
    {"KuiEnchase.AutoLayout.Size.201.0", "KuiEnchase.AutoLayout.Anchor.202.0", "KuiEnchase.Generated.J"},
    {"KuiEnchase.AutoLayout.Size.217.0", "KuiEnchase.AutoLayout.Anchor.218.0", "KuiEnchase.Generated.K"},
    {"KuiEnchase.AutoLayout.Size.232.0", "KuiEnchase.AutoLayout.Anchor.233.0", "KuiEnchase.Generated.L"},
    {"KuiEnchase.AutoLayout.Size.247.0", "KuiEnchase.AutoLayout.Anchor.248.0", "KuiEnchase.Generated.M"},
    {"KuiEnchase.AutoLayout.Size.262.0", "KuiEnchase.AutoLayout.Anchor.263.0", "KuiEnchase.Generated.N"},
};

constexpr auto F = &KuiPanelLayout::G;
constexpr auto P = &KuiPanelLayout::Point;
constexpr auto BoxSize = &KuiPanelLayout::SizeOf;
using KuiPanelLayout::Anchor;
// The window's texts are kept as TCVN3 and shown converted.
std::string Shown(const char *pUtf8) {
    // The literal goes to TCVN3 and back, so what reaches a label or button is UTF-8 again.
    return tcvn2utf8(g_Utf8ToTcvn(pUtf8), 1);
}

// Has to pass before an index is used on Item[]. Cells outlive single frames, so Refresh and
// ccTouchBegan test the stored index again instead of relying on the check made when the cell was
// added.
bool ValidIndex(int nIndex) {
    return g_IsGridItemIndex(nIndex);
}

// Only the texture is wanted; the values returned through w, h and frames are dropped. The result
// can be null, and AddObject then falls back to another picture.
eng::Texture *SprTexture(const std::string &path) {
    int w = 0, h = 0, frames = 0;
    return _getinidata.getinidata_one(path.c_str(), 0, &w, &h, &frames, nullptr, 1, 0);
}

} // namespace

// addDialogData draws on m_pBackground and m_BgSize, which init sets, so it must run after init.
// It reports failure when the button layer, the close button or its menu cannot be made; other
// missing controls are tolerated.
KuiEnchase *KuiEnchase::create(eng::Ref *pTarget, KuiCallbackN pCallback) {
    // A modal window without its close button would keep the scene's touch.
    return Open<KuiEnchase>(pTarget, pCallback, true, [&](KuiEnchase *q) { return q->addDialogData(); });
}

KuiEnchase::~KuiEnchase() {
    m_Cells.clear();
}

bool KuiEnchase::init() {
    m_screen = eng::Director::instance().winSize();
    m_pBackground = KuiFramePanel(this, TOUCH_PRIORITY, kBackground, KuiMissingPicture::REFUSE);
    if (!m_pBackground)
        return false;
    const eng::Size bg = m_pBackground->contentSize();
    const char *pRoot = "KuiEnchase.Generated.A";
    m_pBackground->setPosition(static_cast<float>(F(pRoot, "A") + KuiLayout::Div(bg.width, F(pRoot, "B"))),
                               static_cast<float>(KuiLayout::Div(m_screen.height, F(pRoot, "C")) + F(pRoot, "D")));
    // Size and position are cached here. getRect and each conversion from a top-based y rely on
    // them, so code that moves or resizes the background later must update both.
    m_BgSize = bg;
    m_BgOrigin = m_pBackground->position();
    return true;
}

// Page buttons carry their page number as tag, which is why the tag can index the array directly.
// Tags that belong to no button give null.
eng::Button *KuiEnchase::button(int nTag) const {
    if (nTag >= 0 && nTag < PAGES)
        return m_pPageButtons[nTag];
    if (nTag == BUTTON_START)
        return m_pStart;
    if (nTag == BUTTON_CANCEL)
        return m_pCancel;
    return nullptr;
}

eng::Node *KuiEnchase::pageGroup(int n) const {
    return n >= 0 && n < PAGES ? m_pPageGroups[n] : nullptr;
}

// Looks the sprite up by tag on every call instead of keeping a pointer, so one that has already
// left the background comes back as null and not as a dangling pointer.
KuiShowSprite *KuiEnchase::effect(int n) const {
    if (!m_pBackground || n < 0 || n > 1)
        return nullptr;
    return dynamic_cast<KuiShowSprite *>(m_pBackground->childByTag(n == 0 ? TAG_EFFECT_FIRST : TAG_EFFECT_SECOND));
}

// The order matters: the button layer comes first because makeButton and the captions attach to
// it, and UpdateData and setPage come last because setPage fills labels and colours buttons
// created above.
bool KuiEnchase::addDialogData() {
    if (!g_pCoreShell)
        return true; // an empty background
    const float H = m_BgSize.height;
    // One below the window's own priority, as for the page groups further down, so that a button
    // gets a touch before ccTouchBegan claims it for the window.
    m_pButtons = KuiAddWidgetLayer(m_pBackground, TOUCH_PRIORITY - 1, 3);
    if (!m_pButtons)
        return false;
    const eng::Size groupSize = BoxSize("KuiEnchase.AutoLayout.Size.101.0");
    const eng::Size pageButtonSize = BoxSize("KuiEnchase.AutoLayout.Size.102.0");
    const eng::Vec2 groupAt(static_cast<float>(F("KuiEnchase.AutoLayout.PointExpr.103.0", "N0")),
                            static_cast<float>(F("KuiEnchase.AutoLayout.PointExpr.103.0", "N1")));

    // Every button made here shares one listener, and touchOtherBtnEvent tells them apart by tag
    // alone. A new button therefore needs a tag outside 0 to PAGES - 1 that differs from
    // BUTTON_START and BUTTON_CANCEL.
    auto makeButton = [this](const std::string &title, const eng::Size &size, int nTag) -> eng::Button * {
        eng::Button *b = eng::Button::create(kButtonNormal, kButtonPressed);
        if (!b)
            return nullptr;
        b->setScale9Enabled(true);
        b->setContentSize(size);
        b->setTouchEnabled(true);
        b->setTitleFontSize(BUTTON_TITLE_SIZE);
        b->setTitleColor(kButtonTitle);
        b->setTitleText(title);
        b->setTag(nTag);
        b->addTouchEventListener([this](eng::Ref *s, eng::TouchEventType t) { touchOtherBtnEvent(s, t); });
        m_pButtons->addWidget(b);
        return b;
    };
    const char *pPageRow = "KuiEnchase.Generated.B";
    for (int i = 0; i < PAGES; ++i) {
        eng::Button *b = makeButton(Shown(kPages[i].pTitle), pageButtonSize, i);
        if (!b)
            continue;
        // Buttons stand edge to edge: each page moves right by one full button width, while the
        // layout values shift the row as a whole.
        b->setPosition(static_cast<float>(pageButtonSize.width * i +
                                          KuiLayout::Div(pageButtonSize.width, F(pPageRow, "A")) + F(pPageRow, "B")),
                       static_cast<float>(H - F(pPageRow, "C")));
        m_pPageButtons[i] = b;
    }

    // Creates an empty label and attaches it to pParent. With bFromTop, y is turned over against
    // the background height: for a height of 400 and a layout value of 30 the label sits at 370.
    // Without it the value is used as it stands.
    auto makeLabel = [this, H](float fSize, const LabelPlace &place, eng::TextHAlignment align, bool bFromTop,
                               eng::Node *pParent) -> eng::Label * {
        eng::Label *p = eng::Label::create("", kFont, fSize, BoxSize(place.pBox), align, eng::TextVAlignment::Center);
        if (!p)
            return nullptr;
        p->setAnchorPoint(Anchor(place.pAnchor));
        const float y = static_cast<float>(F(place.pSection, "B"));
        p->setPosition(static_cast<float>(F(place.pSection, "A")), bFromTop ? H - y : y);
        pParent->addChild(p, 1);
        return p;
    };
    // Stays empty until Refresh finds an enhanced item in the first slot.
    m_pTitle =
        makeLabel(TITLE_FONT_SIZE,
                  {"KuiEnchase.AutoLayout.Size.138.0", "KuiEnchase.AutoLayout.Anchor.139.0", "KuiEnchase.Generated.C"},
                  eng::TextHAlignment::Center, true, m_pButtons);
    if (m_pTitle)
        m_pTitle->setColor(kYellow);
    for (int i = 0; i < CAPTIONS; ++i) {
        m_pCaptions[i] = makeLabel(CAPTION_FONT_SIZE, kCaptionPlaces[i], eng::TextHAlignment::Center, true, m_pButtons);
        if (m_pCaptions[i])
            m_pCaptions[i]->setColor(kCaption);
    }

    m_pStart = makeButton(Shown("Bắt đầu"), BoxSize("KuiEnchase.AutoLayout.Size.172.0"), BUTTON_START);
    if (m_pStart)
        m_pStart->setPosition(static_cast<float>(F("KuiEnchase.Generated.H", "A")),
                              static_cast<float>(F("KuiEnchase.Generated.H", "B")));
    m_pCancel = makeButton(Shown("Hủy bỏ"), BoxSize("KuiEnchase.AutoLayout.Size.185.0"), BUTTON_CANCEL);
    if (m_pCancel)
        m_pCancel->setPosition(static_cast<float>(F("KuiEnchase.Generated.I", "A")),
                               static_cast<float>(F("KuiEnchase.Generated.I", "B")));

    // Each page has a group that holds only its rules text. Group 0 starts visible to match the
    // setPage(0) below, because setPage does not switch groups; touchOtherBtnEvent does that
    // itself.
    for (int i = 0; i < PAGES; ++i) {
        eng::WidgetLayer *g = eng::WidgetLayer::create();
        if (!g)
            continue;
        g->setContentSize(groupSize);
        g->setPosition(groupAt);
        // Asked before the window claims a touch.
        g->setTouchPriority(TOUCH_PRIORITY - 1);
        g->setVisible(i == 0);
        m_pBackground->addChild(g, 2);
        m_pPageGroups[i] = g;
        if (eng::Label *p = makeLabel(RULES_FONT_SIZE, kRulesPlaces[i], eng::TextHAlignment::Left, false, g)) {
            p->setString(Shown(kPages[i].pRules));
            p->setColor(kYellow);
        }
    }

    eng::MenuItemSprite *pClose = g_MakeSprButton(kCloseButton, [this](eng::Ref *s) { closePopLayer(s); });
    if (!pClose)
        return false;
    pClose->setPosition(static_cast<float>(F("KuiEnchase.Generated.O", "A")),
                        static_cast<float>(F("KuiEnchase.Generated.O", "B")));
    pClose->setScale(static_cast<float>(F("KuiEnchase.GeneratedScale.A", "A")));
    eng::Menu *pMenu = eng::Menu::create({pClose});
    if (!pMenu)
        return false;
    pMenu->setPosition(static_cast<float>(KuiLayout::Div(m_BgSize.width, F("KuiEnchase.Generated.P", "A"))),
                       static_cast<float>(F("KuiEnchase.Generated.P", "B")));
    m_pBackground->addChild(pMenu, 4);

    // Items the core already holds are shown at once, and setPage(0) then gives the captions their
    // first texts.
    UpdateData();
    setPage(0);
    return true;
}

// Removes the nodes AddObject creates for one item. The empty suffix stands for the picture, which
// is named by the bare key. A further decoration added in AddObject needs its suffix here too, or
// it would stay behind when the item goes.
void KuiEnchase::RemoveCellNodes(const std::string &key) {
    if (!m_pBackground)
        return;
    for (const char *suffix : {"_stack", "_border", "_color", ""})
        m_pBackground->removeChildByName(key + suffix, true);
}

// Rebuilds all cells from the core: old nodes and records go first, then the slots are read, then
// the grid. Without a core the window is left with no cells.
void KuiEnchase::UpdateData() {
    if (!m_pBackground)
        return;
    for (const auto &e : m_Cells)
        if (ValidIndex(e.second.nIndex))
            RemoveCellNodes(e.first);
    m_Cells.clear();
    if (!g_pCoreShell)
        return;
    KUiDraggedObject slots[SLOTS] = {};
    g_pCoreShell->GetGameData(CORE_DATA_ENCHASE_SLOTS, reinterpret_cast<uintptr_t>(slots), SLOTS);
    // Empty slots need no test here, since AddObject drops records whose index is not valid.
    for (const KUiDraggedObject &r : slots)
        AddObject(&r, 1, ITEM_UI_CONTAINER_COMPOUND);
    // The count first, then exactly as many records as the second call fills.
    const unsigned nCount = g_pCoreShell->GetGameData(CORE_DATA_ENCHASE_ITEMS, 0, 0);
    if (nCount == 0)
        return;
    std::vector<KUiDraggedObject> grid;
    // The count comes from the core. If it is too large to allocate, the grid is left out and the
    // slots added above remain.
    try {
        grid.resize(nCount);
    } catch (const std::bad_alloc &) {
        return;
    } catch (const std::length_error &) {
        return;
    }
    // Limits the loop to the records that both exist and were filled. If 5 were announced and the
    // second call answers 3, three are read; if it answers 7, the loop still stops at 5, the size
    // of the vector.
    const unsigned nFilled = std::min<unsigned>(
        nCount, g_pCoreShell->GetGameData(CORE_DATA_ENCHASE_ITEMS, reinterpret_cast<uintptr_t>(grid.data()),
                                          static_cast<intptr_t>(nCount)));
    for (unsigned i = 0; i < nFilled; ++i)
        AddObject(&grid[i], 1, ITEM_UI_CONTAINER_COMPOUND_BOX);
}

// Takes one change from the core; a null record means everything may have changed and leads to a
// full rebuild.
void KuiEnchase::UpdateItem(const KUiObjAtRegion *pRecord, int bPlaced, int nContainer) {
    if (!pRecord) {
        UpdateData();
        return;
    }
    if (!ValidIndex(pRecord->nIndex))
        return;
    if (bPlaced) {
        AddObject(pRecord, 1, nContainer);
        return;
    }
    // The key comes from the item's ID, so the entry in Item[] must still hold the item when its
    // removal is reported. The container plays no part: if an item moves, its removal has to
    // arrive before its new placement, or the new cell is taken away.
    const std::string key = KItemGrid::Key(Item[pRecord->nIndex].GetID());
    RemoveCellNodes(key);
    m_Cells.erase(key);
}

// Creates or moves the cell of one item. Nodes are found by name first, so a second call for the
// same item does not stack up duplicates. The result is 0 only for a null record; records that are
// refused also return 1, so it does not tell whether a cell exists.
int KuiEnchase::AddObject(const KUiDraggedObject *r, int, int nContainer) {
    if (!r)
        return 0;
    if (!ValidIndex(r->nIndex) || !m_pBackground)
        return 1;
    const bool bSlot = nContainer == ITEM_UI_CONTAINER_COMPOUND;
    // nY selects the row of kSlots below, so a value outside 0 to SLOTS - 1 would read past the
    // table.
    if (bSlot && (r->nY < 0 || r->nY >= SLOTS))
        return 1;
    const KItem &item = Item[r->nIndex];
    const std::string key = KItemGrid::Key(item.GetID());
    const float H = m_BgSize.height;
    const int cellW = KItemGrid::CellWidth(), cellH = KItemGrid::CellHeight();

    eng::Node *pPicture = m_pBackground->childByName(key);
    if (!pPicture) {
        // Tries the item's own picture, then the picture for unknown items, and at last an empty
        // sprite, so that the cell can still be tinted and touched.
        const std::string path = KuiItemPicturePath(item);
        eng::Texture *pTexture = path.empty() ? nullptr : SprTexture(path);
        if (!pTexture)
            pTexture = SprTexture(KItemGrid::kUnknownPicture);
        pPicture = pTexture ? eng::Sprite::createWithTexture(pTexture) : eng::Sprite::create();
        if (!pPicture)
            return 1;
        m_pBackground->addChild(pPicture, 1, key);
    }
    // Keyed by item ID: adding the same item again overwrites its record, so an item has one cell
    // even after changing container.
    m_Cells[key] = KUiItemdObject{r->nKind, r->nIndex, 0, r->nX, r->nY, r->nWidth, r->nHeight, nContainer, 0, 0, 0, 0};

    eng::Size tintSize;
    eng::Vec2 tintAt, labelAt, borderAt;
    if (bSlot) {
        const SlotBox &s = kSlots[r->nY];
        // The first slot uses one scale from the layout for whatever lies in it. The other two
        // squeeze a picture of several cells into the slot: two cells of 40 in a slot 38 wide give
        // 38 / 80 = 0.475. Widths and heights of 0 or 1 skip the division.
        if (r->nY == 0) {
            pPicture->setScale(static_cast<float>(F("KuiEnchase.Generated.Y", "A")));
        } else {
            if (item.m_btPicWidth != 1 && item.m_btPicWidth != 0 && cellW != 0)
                pPicture->setScaleX(s.w / static_cast<float>(cellW * item.m_btPicWidth));
            if (item.m_btPicHeight != 1 && item.m_btPicHeight != 0 && cellH != 0)
                pPicture->setScaleY(s.h / static_cast<float>(cellH * item.m_btPicHeight));
        }
        pPicture->setPosition(s.cx, H - s.cy);
        tintSize = eng::Size(s.w, s.h);
        const char *R = "KuiEnchase.Generated.R", *S = "KuiEnchase.Generated.S", *T = "KuiEnchase.Generated.T";
        // Steps from the slot's centre to its lower left corner, which is what getRect expects of
        // a tint's position. If both divisors are 2, the first slot gives x = 110 - 40 = 70 and y
        // = H - 225 - 82.
        tintAt = eng::Vec2(static_cast<float>(s.cx - KuiLayout::Div(s.w, F(R, "A"))),
                           static_cast<float>(H - s.cy - KuiLayout::Div(s.h, F(R, "B"))));
        labelAt = eng::Vec2(static_cast<float>(s.cx - KuiLayout::Div(s.w, F(S, "A")) + F(S, "B")),
                            static_cast<float>(H - s.cy - KuiLayout::Div(s.h, F(S, "C")) + F(S, "D")));
        borderAt = eng::Vec2(static_cast<float>(s.cx - KuiLayout::Div(s.w, F(T, "A"))),
                             static_cast<float>(H - s.cy - KuiLayout::Div(s.h, F(T, "B"))));
    } else {
        // Here nX and nY are grid cells and nWidth and nHeight the item's size in cells, whereas
        // for a slot only nY counts.
        const int x = r->nX, y = r->nY, n = r->nWidth, m = r->nHeight;
        if (item.m_btPicWidth != 1 && item.m_btPicWidth != 0 && cellW != 0)
            pPicture->setScaleX(static_cast<float>(F("KuiEnchase.AutoLayout.ValueExpr.993.0", "N0")) /
                                static_cast<float>(cellW * item.m_btPicWidth));
        if (item.m_btPicHeight != 1 && item.m_btPicHeight != 0 && cellH != 0)
            pPicture->setScaleY(static_cast<float>(F("KuiEnchase.AutoLayout.ValueExpr.995.0", "N0")) /
                                static_cast<float>(cellH * item.m_btPicHeight));
        // The 19 per cell leads from the item's upper left corner to its middle: an item 2 wide
        // and 3 high adds 38 across and 57 down.
        pPicture->setPosition(static_cast<float>(GRID_X0 + GRID_PITCH * x + 19 * n),
                              H - static_cast<float>(GRID_Y0 + GRID_PITCH * y + 19 * m));
        // Two units smaller than the cells it covers and moved in by one, so a rim of one unit
        // stays free on each side.
        tintSize = eng::Size(static_cast<float>(GRID_CELL * n - 2), static_cast<float>(GRID_CELL * m - 2));
        tintAt = eng::Vec2(static_cast<float>(GRID_X0 + 1 + GRID_PITCH * x),
                           H - static_cast<float>(GRID_Y0 - 1 + GRID_PITCH * y + GRID_CELL * m));
        borderAt = tintAt;
        labelAt = eng::Vec2(tintAt.x + static_cast<float>(F("KuiEnchase.Generated.W", "A")),
                            tintAt.y + static_cast<float>(F("KuiEnchase.Generated.W", "B")));
    }

    // The tint lies at depth 0, the picture at 1, the count and border at 2, so the colour shows
    // behind the picture. It starts as usable until Refresh has asked the core.
    eng::Node *pTint = m_pBackground->childByName(key + "_color");
    if (!pTint) {
        if (eng::ColorLayer *p =
                eng::ColorLayer::create(eng::Color4B(kTintUsable.r, kTintUsable.g, kTintUsable.b, TINT_ALPHA),
                                        tintSize.width, tintSize.height)) {
            p->setAnchorPoint(Anchor("KuiEnchase.AutoLayout.Anchor.932.0"));
            m_pBackground->addChild(p, 0, key + "_color");
            pTint = p;
        }
    }
    // Applied to a tint that already existed as well, because an item that goes from grid to slot
    // needs another size. Touches are tested against this box.
    if (pTint) {
        pTint->setContentSize(tintSize);
        pTint->setPosition(tintAt);
    }
    // Created without text; Refresh supplies the count.
    eng::Node *pLabel = m_pBackground->childByName(key + "_stack");
    if (!pLabel) {
        if (eng::Label *p = eng::Label::create("", KItemGrid::kLabelFont, KItemGrid::LABEL_FONT_SIZE)) {
            p->setAnchorPoint(Anchor("KuiEnchase.AutoLayout.Anchor.943.0"));
            m_pBackground->addChild(p, 2, key + "_stack");
            pLabel = p;
        }
    }
    if (pLabel)
        pLabel->setPosition(labelAt);
    if (!m_pBackground->childByName(key + "_border"))
        if (BorderLight *pLight = BorderLight::create(item.m_btClass, item.m_wEnhanceTimes, tintSize)) {
            pLight->setContentSize(tintSize);
            pLight->setPosition(borderAt);
            m_pBackground->addChild(pLight, 2, key + "_border");
        }
    return 1;
}

// Switches captions, button colours and the page number used for the next operation, and tells the
// core about it on every call, even when the page stays the same. Page numbers out of range are
// ignored.
void KuiEnchase::setPage(int nPage) {
    if (nPage < 0 || nPage >= PAGES)
        return;
    for (int i = 0; i < CAPTIONS; ++i)
        if (m_pCaptions[i]) {
            m_pCaptions[i]->setString(Shown(kPages[nPage].captions[i].pText));
            m_pCaptions[i]->setColor(kPages[nPage].captions[i].bRed ? kRed : kCaption);
        }
    if (g_pCoreShell)
        g_pCoreShell->OperationRequest(CORE_OP_ENCHASE_STATE, 1, 0);
    // The effect is stopped before m_nPage changes because playEffectCallback sends m_nPage when
    // it runs. Otherwise an operation started on one page could be requested as that of another.
    // Pressing the current page's button lets the effect go on.
    if (nPage != m_nPage) {
        StopEffect();
        m_nPage = nPage;
    }
    for (int i = 0; i < PAGES; ++i)
        if (m_pPageButtons[i])
            m_pPageButtons[i]->setTitleColor(i == nPage ? kYellow : kWhite);
}

// Clearing the flag also cancels the pending operation: playEffectCallback sends nothing once
// m_bEffect is false.
void KuiEnchase::StopEffect() {
    if (!m_bEffect)
        return;
    m_bEffect = false;
    for (int n = 0; n < 2; ++n)
        if (KuiShowSprite *p = effect(n))
            p->removeFromParent(true);
}

// The name travels as a pointer cast to an integer, so pFile must stay valid at least for the
// duration of the call.
void KuiEnchase::PlaySound(const char *pFile) {
    if (g_pCoreShell)
        g_pCoreShell->OperationRequest(CORE_OP_PLAY_SOUND, reinterpret_cast<uintptr_t>(pFile), 0);
}

// Shared listener of the page, start and cancel buttons. Press and move only recolour the title;
// the action happens on release.
void KuiEnchase::touchOtherBtnEvent(eng::Ref *pSender, eng::TouchEventType type) {
    eng::Button *b = dynamic_cast<eng::Button *>(pSender);
    if (!b || !g_pCoreShell || !g_ItemWindowScene())
        return;
    switch (type) {
    case eng::TouchEventType::Began:
    case eng::TouchEventType::Moved:
        b->setTitleColor(kButtonTitlePressed);
        return;
    case eng::TouchEventType::Ended:
        break;
    default:
        return;
    }
    b->setTitleColor(kButtonTitle);
    const int tag = b->tag();
    // Group visibility is changed here and the rest in setPage, so both steps are needed for a
    // complete page change.
    if (tag >= 0 && tag < PAGES) {
        for (int i = 0; i < PAGES; ++i)
            if (m_pPageGroups[i])
                m_pPageGroups[i]->setVisible(i == tag);
        setPage(tag);
        return;
    }
    // Cancels a running effect and nothing else: the window stays open and the items stay in
    // place. As the core is asked only from the effect's callback, there is no request to take
    // back.
    if (tag == BUTTON_CANCEL) {
        StopEffect();
        return;
    }
    // A second press while the effect runs is ignored; it would add sprites under tags already in
    // use and a second callback.
    if (tag != BUTTON_START || m_bEffect)
        return;
    PlaySound(kStartSound);
    const std::string path = utf2gbk(kEffect);
    const float H = m_BgSize.height;
    for (int n = 0; n < 2; ++n) {
        // Only the first sprite gets the callback. Two sprites play, but the core must be asked
        // once per start.
        KuiShowSprite *p = n == 0 ? KuiShowSprite::create(this, KuiCallback(&KuiEnchase::playEffectCallback))
                                  : KuiShowSprite::create(nullptr, nullptr);
        if (!p)
            continue;
        p->initWithFilePath(path.c_str(), n == 0 ? EFFECT_X0 : EFFECT_X1, static_cast<int>(H - EFFECT_TOP),
                            EFFECT_WIDTH, EFFECT_HEIGHT, false, 0, 0);
        m_pBackground->addChild(p, 5, n == 0 ? TAG_EFFECT_FIRST : TAG_EFFECT_SECOND);
    }
    m_bEffect = true;
}

// Sends the page number as the operation, provided the effect was not stopped meanwhile. The flag
// is tested before it is cleared, and clearing it makes Start and the cells respond again. The
// sound does not depend on the request having been sent.
void KuiEnchase::playEffectCallback(eng::Node *) {
    if (m_bEffect && m_nPage >= 0 && m_nPage < PAGES && g_pCoreShell)
        g_pCoreShell->OperationRequest(CORE_OP_ENCHASE, static_cast<uintptr_t>(m_nPage), 0);
    PlaySound(kDoneSound);
    m_bEffect = false;
}

// Converts a child's box from background to window coordinates. Position minus half the size is
// the background's lower left corner, which holds only while it is anchored at its centre and not
// scaled. A background 400 wide centred at x 500 starts at 300, so a child at 70 lands at 370.
eng::Rect KuiEnchase::getRect(const eng::Node *pNode) const {
    const float dx = m_BgOrigin.x - m_BgSize.width / 2, dy = m_BgOrigin.y - m_BgSize.height / 2;
    return eng::Rect(pNode->position().x + dx, pNode->position().y + dy, pNode->contentSize().width,
                     pNode->contentSize().height);
}

// Refresh uses g_pCoreShell without testing it, so the test here is its precondition.
void KuiEnchase::update(float) {
    if (m_bOpen && g_pCoreShell)
        Refresh();
}

// Runs on every update, so tints and the title are compared first and set only when they differ.
// The cells are taken from m_Cells as they are; items that come or go are the business of
// UpdateData and UpdateItem.
void KuiEnchase::Refresh() {
    int nLevel = 0;
    for (const auto &e : m_Cells) {
        const KUiItemdObject &obj = e.second;
        if (!ValidIndex(obj.nIndex))
            continue;
        const KItem &item = Item[obj.nIndex];
        // Only the first slot supplies the level for the title. With that slot empty, nLevel stays
        // 0 and the title is cleared.
        if (obj.nContainer == ITEM_UI_CONTAINER_COMPOUND && obj.nX == 0 && obj.nY == 0)
            nLevel = item.m_wEnhanceTimes;
        KuiShowItemCount(dynamic_cast<eng::Label *>(m_pBackground->childByName(e.first + "_stack")), item);
        if (eng::Node *pTint = m_pBackground->childByName(e.first + "_color")) {
            // The question is always put as if the item lay in the bag, whichever container holds
            // it in this window.
            KUiObjAtContRegion query{};
            query.nKind = obj.nKind;
            query.nIndex = obj.nIndex;
            query.nContainer = ITEM_UI_CONTAINER_BAG;
            const unsigned mark =
                g_pCoreShell->GetGameData(CORE_DATA_ITEM_MARK, reinterpret_cast<uintptr_t>(&query), 0);
            // Starts from the present colour, so an answer other than the three marks changes
            // nothing.
            eng::Color3B tint = pTint->color();
            if (mark == ITEM_MARK_USABLE)
                tint = kTintUsable;
            else if (mark == ITEM_MARK_UNUSABLE)
                tint = kTintUnusable;
            else if (mark == ITEM_MARK_PRICED)
                tint = kTintPriced;
            if (!(pTint->color() == tint))
                pTint->setColor(tint);
        }
    }
    if (!m_pTitle)
        return;
    std::string title;
    eng::Color3B colour = kYellow;
    // The level appears on page 0 only; elsewhere the empty title replaces an old one. Levels 1 to
    // 4 are white, 5 to 9 kEnhanceMid, and 10 upwards yellow.
    if (nLevel > 0 && m_nPage == 0) {
        char text[48];
        t_snprintf(text, sizeof(text), "Cường hoá +%d", nLevel);
        title = text;
        // Unlike the cells' labels: 5 already counts as high here.
        colour = nLevel > 9 ? kYellow : (nLevel <= 4 ? kWhite : kEnhanceMid);
    }
    if (m_pTitle->string() != title)
        m_pTitle->setString(title);
    if (!title.empty() && !(m_pTitle->color() == colour))
        m_pTitle->setColor(colour);
}

// Marks the touched cell and asks for its description, then claims the touch if it falls on the
// background. While an effect runs the cells are passed over, but the window still claims touches
// on itself. Touches outside return false.
bool KuiEnchase::ccTouchBegan(eng::Touch *pTouch, eng::TouchEvent *) {
    if (!m_pBackground)
        return false;
    const eng::Vec2 location = pTouch->location();
    if (!m_bEffect) {
        // Goes through all cells without stopping at a hit, because those not touched must turn
        // white again. Touching an empty spot thus clears the highlight.
        for (auto &e : m_Cells) {
            if (!ValidIndex(e.second.nIndex))
                continue;
            eng::Node *pTint = m_pBackground->childByName(e.first + "_color");
            if (!pTint)
                continue;
            eng::Node *pPicture = m_pBackground->childByName(e.first);
            // The tint's box is tested rather than the picture's, since it has the size of the
            // whole cell however the picture is scaled.
            const eng::Rect r = getRect(pTint);
            if (r.contains(location) && pPicture) {
                pPicture->setColor(kYellow);
                KuiTouchedCell(e.second, r);
                g_RequestItemDesc(DESC_KIND_ITEM, e.second,
                                  e.second.nContainer == ITEM_UI_CONTAINER_COMPOUND ? DESC_SOURCE_ENCHASE_SLOT
                                                                                    : DESC_SOURCE_ENCHASE_GRID);
            } else if (pPicture) {
                pPicture->setColor(kWhite);
            }
        }
    }
    const eng::Vec2 p = m_pBackground->convertToNodeSpace(location);
    return eng::Rect(0, 0, m_BgSize.width, m_BgSize.height).contains(p);
}

void KuiEnchase::closePopLayer(eng::Ref *) {
    CloseModal(this);
}
