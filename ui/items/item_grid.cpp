/*
 * Draws the shown page of an item grid as named child nodes on a background and turns touches on
 * it into a tap or a drop. After Init, UpdateData asks the core for the item list and feeds it to
 * AddObject, which keeps what lies on the shown page and records it in m_Cells. Refresh walks that
 * map to bring counts and tints up to date, while pushed changes enter through UpdateItem.
 * TouchBegan, TouchMoved and TouchEnded share m_Drag, a copy that outlives a page change in
 * mid-drag. Nodes and map entries use the same keys, so they have to change together.
 */
#include "ui/items/item_grid.h"

#include <cstring>
#include <vector>

#include "base/get_ini_data.h"
#include "base/sprintf.h"
#include "core/player/item.h"
#include "core/world/core_shell.h"
#include "core/world/core_shell_ids.h"
#include "platform/engine/button.h"
#include "platform/engine/label.h"
#include "platform/engine/layer.h"
#include "platform/engine/sprite.h"
#include "platform/engine/texture_cache.h"
#include "ui/base/dialog_callback.h"
#include "ui/base/game_globals.h"
#include "ui/base/layout.h"
#include "ui/base/panel_colours.h"
#include "ui/base/spr_frames.h"
#include "ui/items/border_light.h"

namespace {

using namespace KuiColour;
const eng::Color3B kTintUsable(0, 93, 57);
const eng::Color3B kTintUnusable(128, 0, 0);
const eng::Color3B kTintPriced(101, 73, 21);
const eng::Color3B kEnhanceHigh(255, 255, 0);
const eng::Color3B kEnhanceMid(156, 32, 239);

constexpr const char *kBagFallback = "spr/uigiaodien/hanhtrang.png";

// Values Refresh compares with the core's answer to CORE_DATA_ITEM_MARK; any other answer leaves
// the tint as it was.
enum { ITEM_MARK_USABLE = 0, ITEM_MARK_UNUSABLE = 1, ITEM_MARK_PRICED = 2 };

int CommonInt(const char *pKey) {
    return KuiLayout::ToInt(KuiLayout::Float(kPanelsLayoutFile, "ItemGrid.Common", pKey));
}

eng::Texture *SprTexture(const std::string &path) {
    int w = 0, h = 0, frames = 0;
    return _getinidata.getinidata_one(path.c_str(), 0, &w, &h, &frames, nullptr, 1, 0);
}

// Has to hold before an index is used on the Item pool.
bool Valid(int nIndex) {
    return g_IsGridItemIndex(nIndex);
}

} // namespace

// A name that fills its buffer without a terminator ends at the buffer's size; an empty name gives
// an empty path, which MakePicture takes as no picture.
std::string KuiItemPicturePath(const KItem &item) {
    // Server data: bounded copy before lower-casing.
    return g_LowerAscii(std::string(item.m_szImageName, strnlen(item.m_szImageName, sizeof(item.m_szImageName))));
}

// The text starts empty, so a label whose item lost its stack or enhancement is cleared. Refresh
// calls this for its cells, hence the comparisons before the label is touched.
void KuiShowItemCount(eng::Label *pLabel, const KItem &item) {
    if (!pLabel)
        return;
    char text[16] = "";
    eng::Color3B colour = kWhite;
    if (item.GetGenre() != 0 && item.m_nMaxStack > 1) {
        t_snprintf(text, sizeof(text), "%d", item.m_nStackNum);
    } else if (item.GetGenre() == 0 && item.m_wEnhanceTimes > 0) {
        const int n = item.m_wEnhanceTimes;
        t_snprintf(text, sizeof(text), "+%d", n);
        colour = n > 9 ? kEnhanceHigh : (n > 5 ? kEnhanceMid : kWhite);
    }
    if (pLabel->string() != text)
        pLabel->setString(text);
    if (!(pLabel->color() == colour))
        pLabel->setColor(colour);
}

int KItemGrid::CellSize() {
    return CommonInt("CellSize");
}
int KItemGrid::CellWidth() {
    return CommonInt("CellWidth");
}
int KItemGrid::CellHeight() {
    return CommonInt("CellHeight");
}

// The map sorts these keys as text, so item_10 comes before item_9; that order decides which cell
// is visited last in the touch loops.
std::string KItemGrid::Key(uint32_t uId) {
    char key[32];
    t_snprintf(key, sizeof(key), "item_%u", uId);
    return key;
}

// Has to run before anything is drawn. The cell sizes are read here once and kept, so a layout
// value changed later has no effect on this grid until the next Init.
void KItemGrid::Init(eng::Node *pBackground, const KItemGridGeometry &geometry, const KOptions &options) {
    m_pBackground = pBackground;
    m_Geometry = geometry;
    m_Options = options;
    m_nCellSize = CellSize();
    m_nCellWidth = CellWidth();
    m_nCellHeight = CellHeight();
}

// A page number outside 0 to 5 is ignored; a slot that was not set stays null, and the loops over
// the buttons skip it.
void KItemGrid::SetPageButton(int nPage, eng::Button *pButton) {
    if (nPage >= 0 && nPage < PAGES)
        m_pPageButtons[nPage] = pButton;
}

eng::Vec2 KItemGrid::ToBackground(const eng::Vec2 &location) const {
    return m_pBackground ? m_pBackground->convertToNodeSpace(location) : location;
}

// Adds the background's lower left corner to the node's position. This takes the background's
// position as its centre and the node's position as the origin of its rectangle, whatever the
// node's anchor. The background must exist.
eng::Rect KItemGrid::getRect(const eng::Node *pNode) const {
    const eng::Size bg = m_pBackground->contentSize();
    const eng::Vec2 corner(m_pBackground->position().x - bg.width / 2, m_pBackground->position().y - bg.height / 2);
    return eng::Rect(pNode->position().x + corner.x, pNode->position().y + corner.y, pNode->contentSize().width,
                     pNode->contentSize().height);
}

// Rows count down from the top while y grows upwards, hence the subtraction from H. With cell size
// 40, gap 2, origin (10, 50) and H 500, a picture 1 wide and 2 high at column 2, row 1 is centred
// at 10 + 84 + 20 = 114 and 500 - (50 + 42 + 40) = 368.
eng::Vec2 KItemGrid::PictureCentre(int c, int r, int w, int h) const {
    const float P = static_cast<float>(m_nCellSize) + m_Geometry.fGap;
    const float H = m_pBackground->contentSize().height;
    return eng::Vec2(m_Geometry.fX0 + c * P + m_nCellSize * w / 2.0f,
                     H - (m_Geometry.fY0 + r * P + m_nCellSize * h / 2.0f));
}

// The lower left corner of the item's area, moved inwards by fOffset on both axes. With the
// numbers of PictureCentre's example and an offset of 1 it is (95, 329).
eng::Vec2 KItemGrid::CellCorner(int c, int r, int h) const {
    const float P = static_cast<float>(m_nCellSize) + m_Geometry.fGap;
    const float H = m_pBackground->contentSize().height;
    return eng::Vec2(m_Geometry.fX0 + c * P + m_Geometry.fOffset,
                     H - (m_Geometry.fY0 + r * P + m_nCellSize * h - m_Geometry.fOffset));
}

// Tries the item's own picture, then the optional bag fallback, then the unknown picture, and ends
// with a sprite without texture. Null comes back only when the sprite itself cannot be made.
eng::Node *KItemGrid::MakePicture(int nIndex) {
    const KItem &item = Item[nIndex];
    const std::string path = KuiItemPicturePath(item);
    eng::Texture *pTexture = path.empty() ? nullptr : SprTexture(path);
    // The path is already lower-cased, so these searches have to be in lower case as well.
    if (!pTexture && m_Options.bPictureFallback &&
        (path.find("\\spr\\item\\") != std::string::npos || path.find("zijinzhendan.spr") != std::string::npos))
        pTexture = eng::TextureCache::instance().addImage(kBagFallback);
    if (!pTexture)
        pTexture = SprTexture(g_LowerAscii(kUnknownPicture));
    // Without even the last fallback the cell still exists, so it can be tapped and moved.
    eng::Sprite *pSprite = pTexture ? eng::Sprite::createWithTexture(pTexture) : eng::Sprite::create();
    if (!pSprite)
        return nullptr;
    // A picture drawn for several cells is shrunk into one; a size of 0 keeps that axis.
    if (item.m_btPicWidth != 1 && item.m_btPicWidth != 0 && m_nCellWidth != 0)
        pSprite->setScaleX(static_cast<float>(m_nCellSize) / (item.m_btPicWidth * m_nCellWidth));
    // With a cell size and a cell height of 40, a picture two cells high gets 40 / (2 * 40) = 0.5.
    if (item.m_btPicHeight != 1 && item.m_btPicHeight != 0 && m_nCellHeight != 0)
        pSprite->setScaleY(static_cast<float>(m_nCellSize) / (item.m_btPicHeight * m_nCellHeight));
    return pSprite;
}

// Returns 0 for a null record, a missing background or an item on another page, otherwise 1, even
// where nothing could be drawn. Existing nodes are looked up by key and reused, so adding the same
// item again does not duplicate them.
int KItemGrid::AddObject(const KUiDraggedObject *r, int) {
    if (!r || !m_pBackground)
        return 0;
    // nY counts rows through all pages: 14 is page 14 / 6 = 2, row 2 there. UpdateData relies on
    // this test to sort out the other pages' items.
    if (r->nY < 0 || r->nY / ROWS != m_nShownPage)
        return 0;
    if (!Valid(r->nIndex) || r->nX < 0 || r->nX >= COLUMNS)
        return 1;
    const KItem &item = Item[r->nIndex];
    const std::string key = Key(item.GetID());
    const int row = r->nY - ROWS * m_nShownPage;

    eng::Node *pPicture = m_pBackground->childByName(key);
    if (!pPicture) {
        pPicture = MakePicture(r->nIndex);
        if (!pPicture)
            return 1;
        // The layers are tint 0, picture 1, border and count 2, so the count is drawn over the
        // picture and the tint behind it.
        m_pBackground->addChild(pPicture, 1, key);
    }
    pPicture->setPosition(PictureCentre(r->nX, row, r->nWidth, r->nHeight));

    KCell &cell = m_Cells[key];
    // The row is stored relative to the page, not as the record's nY. Whoever sends it back to the
    // core has to add ROWS times the page again.
    cell.obj =
        KUiItemdObject{r->nKind, r->nIndex, 0, r->nX, row, r->nWidth, r->nHeight, ITEM_UI_CONTAINER_BAG, 0, 0, 0, 0};
    cell.uId = item.GetID();

    const eng::Size tintSize(m_nCellSize * r->nWidth - m_Geometry.fInset, m_nCellSize * r->nHeight - m_Geometry.fInset);
    const eng::Vec2 corner = CellCorner(r->nX, row, r->nHeight);
    eng::Node *pTint = m_pBackground->childByName(key + "_color");
    if (!pTint) {
        // A new tint starts in the usable colour; the next Refresh replaces it if the core answers
        // otherwise.
        eng::ColorLayer *pLayer = eng::ColorLayer::create(
            eng::Color4B(kTintUsable.r, kTintUsable.g, kTintUsable.b, TINT_ALPHA), tintSize.width, tintSize.height);
        if (pLayer) {
            pLayer->setAnchorPoint(m_Geometry.tintAnchor);
            m_pBackground->addChild(pLayer, 0, key + "_color");
            pTint = pLayer;
        }
    }
    if (pTint)
        pTint->setPosition(corner);

    if (!m_pBackground->childByName(key + "_border")) {
        if (BorderLight *pLight = BorderLight::create(item.m_btClass, item.m_wEnhanceTimes, tintSize)) {
            pLight->setContentSize(tintSize);
            pLight->setPosition(corner);
            m_pBackground->addChild(pLight, 2, key + "_border");
        }
    }

    eng::Node *pLabel = m_pBackground->childByName(key + "_stack");
    if (!pLabel) {
        if (eng::Label *p = eng::Label::create("", kLabelFont, LABEL_FONT_SIZE)) {
            p->setAnchorPoint(m_Geometry.labelAnchor);
            m_pBackground->addChild(p, 2, key + "_stack");
            pLabel = p;
        }
    }
    // The count hangs on the tint's position, so the tint has to be placed first.
    if (pLabel && pTint)
        pLabel->setPosition(pTint->position().x + m_Geometry.labelOffset.x,
                            pTint->position().y + m_Geometry.labelOffset.y);
    // These pointers do not own the nodes. They spare Refresh a search by name and are valid only
    // as long as the children stay on the background, which is why RemoveNodes clears them.
    cell.pLabel = dynamic_cast<eng::Label *>(pLabel);
    cell.pTint = pTint;
    return 1;
}

// Without a core the counts are still refreshed, but the tints keep their colour.
void KItemGrid::Refresh() {
    if (!m_pBackground)
        return;
    for (auto &entry : m_Cells) {
        const KUiItemdObject &obj = entry.second.obj;
        if (!Valid(obj.nIndex))
            continue;
        const KItem &item = Item[obj.nIndex];
        KuiShowItemCount(entry.second.pLabel, item);
        eng::Node *pTint = entry.second.pTint;
        if (!pTint || !g_pCoreShell)
            continue;
        // The core gets the address of this local record as an integer, so the record has to live
        // until the call returns.
        KUiObjAtContRegion query{};
        query.nKind = obj.nKind;
        query.nIndex = obj.nIndex;
        query.nContainer = ITEM_UI_CONTAINER_BAG;
        const unsigned mark = g_pCoreShell->GetGameData(CORE_DATA_ITEM_MARK, reinterpret_cast<uintptr_t>(&query), 0);
        // Starting from the present colour means that an unknown mark, or the priced mark without
        // bStallTint, changes nothing.
        eng::Color3B tint = pTint->color();
        if (mark == ITEM_MARK_USABLE)
            tint = kTintUsable;
        else if (mark == ITEM_MARK_UNUSABLE)
            tint = kTintUnusable;
        else if (mark == ITEM_MARK_PRICED && m_Options.bStallTint)
            tint = kTintPriced;
        if (!(pTint->color() == tint))
            pTint->setColor(tint);
    }
}

// Takes the nodes away but leaves the map entry, so UpdateData can call it while it walks m_Cells.
// Callers check the background first.
void KItemGrid::RemoveNodes(const std::string &key) {
    auto it = m_Cells.find(key);
    if (it != m_Cells.end()) {
        // Cleared before the children go, so that Refresh cannot follow a pointer to a removed
        // node.
        it->second.pLabel = nullptr;
        it->second.pTint = nullptr;
    }
    m_pBackground->removeChildByName(key + "_stack", true);
    m_pBackground->removeChildByName(key + "_border", true);
    m_pBackground->removeChildByName(key + "_color", true);
    m_pBackground->removeChildByName(key, true);
}

// Leaves m_Drag alone: a caller that removes the item being dragged has to clear the drag itself.
void KItemGrid::RemoveCell(uint32_t uId) {
    if (!m_pBackground)
        return;
    const std::string key = Key(uId);
    RemoveNodes(key);
    m_Cells.erase(key);
}

void KItemGrid::SetTitles(const eng::Color3B &color) {
    for (eng::Button *p : m_pPageButtons)
        if (p)
            p->setTitleColor(color);
}

// Shows another page by dropping the old cells and asking the core for the whole list again.
// Asking for the page already shown only colours its button; Redraw is the way to force it.
void KItemGrid::UpdateData(int nPage) {
    if (nPage < 0 || nPage >= PAGES || !m_pBackground)
        return;
    // Only the chosen title is coloured here, so callers turn the others white beforehand with
    // SetTitles or a loop of their own.
    if (m_pPageButtons[nPage])
        m_pPageButtons[nPage]->setTitleColor(kYellow);
    if (nPage == m_nShownPage)
        return;
    m_nShownPage = nPage;
    // The dragged item's nodes stay, because TouchMoved turns pages in mid-drag and the picture
    // has to remain under the finger. TouchEnded puts them back or removes them.
    for (auto &entry : m_Cells)
        if (Valid(entry.second.obj.nIndex) && entry.second.obj.nIndex != m_Drag.obj.nIndex)
            RemoveNodes(entry.first);
    // The dragged item loses its entry too; from here on it is known through m_Drag until its own
    // page is shown again.
    m_Cells.clear();
    if (m_SetMarks)
        m_SetMarks(nPage);
    if (!g_pCoreShell)
        return;
    // The first call, without a buffer, asks for the number of records; the second fills a buffer
    // of that size.
    const unsigned count = g_pCoreShell->GetGameData(m_Options.uItemsQuery, 0, 0);
    if (count == 0)
        return;
    std::vector<KUiDraggedObject> items(count);
    const unsigned filled = g_pCoreShell->GetGameData(m_Options.uItemsQuery, reinterpret_cast<uintptr_t>(items.data()),
                                                      static_cast<intptr_t>(count));
    // Bounded by both numbers, so a second answer larger than the first cannot lead past the
    // buffer.
    for (unsigned i = 0; i < filled && i < count; ++i)
        AddObject(&items[i], 1);
}

// Page -1 makes UpdateData see a change. If no page was shown before, it gets -1 back and does
// nothing.
void KItemGrid::Redraw() {
    const int page = m_nShownPage;
    m_nShownPage = -1;
    UpdateData(page);
}

// A change on the shown page touches one cell; a change elsewhere may turn to that page, which
// then draws the item from the core's list and not from this record.
void KItemGrid::UpdateItem(const KUiObjAtRegion *r, int bPlaced) {
    if (!r) {
        Redraw();
        return;
    }
    // Records from outside the grid's room change nothing.
    if (!Valid(r->nIndex) || r->nY < 0 || r->nY >= ROWS * PAGES || r->nX < 0 || r->nX >= COLUMNS)
        return;
    const int page = r->nY / ROWS;
    if (page == m_nShownPage) {
        // Removal takes the server id from the pool entry, so the entry must still hold it at this
        // point.
        if (bPlaced)
            AddObject(r, 1);
        else
            RemoveCell(Item[r->nIndex].GetID());
        return;
    }
    if (!bPlaced && !m_Options.bPageOnRemoval)
        return;
    SetTitles(kWhite);
    UpdateData(page);
}

// Visibility lives in the nodes and not in the cell: the entry stays in m_Cells while hidden, and
// TouchBegan reads the tint's visibility where the option asks for it.
void KItemGrid::ShowItem(const KUiItemdObject *pRecord, bool bShow) {
    if (!m_pBackground)
        return;
    for (auto &entry : m_Cells) {
        if (pRecord && entry.second.obj.nIndex != pRecord->nIndex)
            continue;
        for (const char *suffix : {"_stack", "_border", "_color", ""})
            if (eng::Node *p = m_pBackground->childByName(entry.first + suffix))
                p->setVisible(bShow);
    }
}

bool KItemGrid::Claims(const eng::Vec2 &location) const {
    if (!m_pBackground)
        return false;
    const eng::Vec2 p = ToBackground(location);
    const eng::Size s = m_pBackground->contentSize();
    return eng::Rect(0, 0, s.width, s.height).contains(p);
}

// Goes through every cell instead of stopping at the first hit, so that earlier highlights turn
// white again. If areas overlap, the last cell in key order is the one picked.
bool KItemGrid::TouchBegan(const eng::Vec2 &location) {
    if (!m_pBackground)
        return false;
    bool bPicked = false;
    for (auto &entry : m_Cells) {
        if (!Valid(entry.second.obj.nIndex))
            continue;
        eng::Node *pTint = m_pBackground->childByName(entry.first + "_color");
        eng::Node *pPicture = m_pBackground->childByName(entry.first);
        if (!pTint)
            continue;
        const bool bUsable = !m_Options.bPickNeedsVisibleTint || pTint->isVisible();
        if (bUsable && getRect(pTint).contains(location) && pPicture) {
            pPicture->setColor(kYellow);
            // Copied by value with its page, since the cell may be gone when the drag ends and the
            // row means nothing without the page.
            m_Drag = KDrag{entry.second.obj, entry.second.uId, m_nShownPage};
            bPicked = true;
        } else if (!getRect(pTint).contains(location) && pPicture) {
            pPicture->setColor(kWhite);
        }
    }
    return bPicked;
}

// Only the picture follows the finger; tint, border and count are hidden until the release.
void KItemGrid::TouchMoved(const eng::Vec2 &location) {
    if (!IsDragging() || !m_pBackground)
        return;
    const std::string key = Key(m_Drag.uId);
    for (const char *suffix : {"_stack", "_color", "_border"})
        if (eng::Node *p = m_pBackground->childByName(key + suffix))
            p->setVisible(false);
    if (eng::Node *p = m_pBackground->childByName(key))
        p->setPosition(ToBackground(location));
    // Holding the item over a page button turns to that page, which is how an item is carried from
    // one page to another.
    for (int i = 0; i < PAGES; ++i) {
        eng::Button *b = m_pPageButtons[i];
        if (!b)
            continue;
        const eng::Rect r = getRect(b);
        // getRect takes the position as the origin, but here it is the button's centre, so the
        // rectangle moves by half its size. An origin of (400, 250) and a size of 60 x 40 give
        // (370, 230) to (430, 270).
        const eng::Rect centred(r.origin.x - r.size.width / 2, r.origin.y - r.size.height / 2, r.size.width,
                                r.size.height);
        if (centred.contains(location)) {
            SetTitles(kWhite);
            UpdateData(i);
            break;
        }
    }
}

// Ends the drag and tells a tap from a drop. It moves no item itself; the picture goes back to its
// old cell and the window decides from the result what to request.
KItemGrid::KTouchEnd KItemGrid::TouchEnded(const eng::Vec2 &location) {
    KTouchEnd out;
    if (!IsDragging() || !m_pBackground)
        return out;
    out.bDragged = true;
    out.drag = m_Drag;
    // Cleared early; what follows works on the copy in out.drag.
    ClearDrag();
    const std::string key = Key(out.drag.uId);
    if (m_nShownPage == out.drag.nPage) {
        for (const char *suffix : {"_stack", "_color", "_border"})
            if (eng::Node *p = m_pBackground->childByName(key + suffix))
                p->setVisible(true);
        if (eng::Node *p = m_pBackground->childByName(key))
            p->setPosition(PictureCentre(out.drag.obj.nX, out.drag.obj.nY, out.drag.obj.nWidth, out.drag.obj.nHeight));
    } else {
        // With another page shown, the dragged nodes have no cell any more and would stay on this
        // page.
        RemoveNodes(key);
    }
    for (auto &entry : m_Cells) {
        KUiItemdObject &obj = entry.second.obj;
        if (!Valid(obj.nIndex))
            continue;
        eng::Node *pTint = m_pBackground->childByName(entry.first + "_color");
        if (!pTint)
            continue;
        eng::Node *pPicture = m_pBackground->childByName(entry.first);
        const eng::Rect r = getRect(pTint);
        if (r.contains(location) && pPicture) {
            pPicture->setColor(kYellow);
            KuiTouchedCell(obj, r);
            // A release over the item's own cell counts as a tap, however far the finger went in
            // between.
            if (obj.nIndex == out.drag.obj.nIndex) {
                out.bTap = true;
                out.tap = obj;
                // Back to the row through all pages: row 2 on page 3 becomes 2 + 18 = 20.
                out.tap.nY = obj.nY + ROWS * m_nShownPage;
                out.tap.fRectX = out.tap.fRectY = out.tap.fRectWidth = out.tap.fRectHeight = 0;
            }
        } else if (pPicture) {
            pPicture->setColor(kWhite);
        }
    }
    return out;
}
