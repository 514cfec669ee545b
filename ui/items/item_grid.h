#pragma once

#include <cstdint>
#include <functional>
#include <map>
#include <string>

#include "platform/engine/fwd.h"
#include "platform/engine/geometry.h"
#include "ui/items/item_records.h"

class KItem;

// The count an item's cell shows: "+n" for enhanced equipment (yellow from 10, purple from 6,
// white below), the stack of a stackable item, otherwise nothing; set on the label only where it
// differs.
void KuiShowItemCount(eng::Label *pLabel, const KItem &item);
// The item's picture path: its name as the server sent it, bounded, the ASCII letters lower-cased.
std::string KuiItemPicturePath(const KItem &item);

// Where a grid's cells lie on its background, in background units from its top-left corner.
struct KItemGridGeometry {
    float fX0 = 0, fY0 = 0;
    float fGap = 0;
    float fInset = 0;
    float fOffset = 0;
    eng::Vec2 tintAnchor;
    eng::Vec2 labelAnchor;
    eng::Vec2 labelOffset;
};

// The cells of a paged 5 x 6 item grid laid over a window's background: four keyed children per
// cell ("item_%u" picture, "_color" tint, "_border" light, "_stack" count label, %u the item's
// server id), the map of the shown page's cells in key order, the per-frame refresh, pushed
// changes and the touch life cycle up to the tap or the drop, which the window then handles.
// Shared by the bag and the storage box; main thread only.
class KItemGrid {
public:
    enum { COLUMNS = 5, ROWS = 6, PAGES = 6, LABEL_FONT_SIZE = 14, TINT_ALPHA = 150 };
    static constexpr const char *kLabelFont = "fonts/SanFranciscoText-BoldG2.otf";
    static constexpr const char *kUnknownPicture = "\\spr\\item\\unknown.spr";

    // Differences between the windows that use the grid.
    struct KOptions {
        unsigned uItemsQuery = 0;           // CORE_DATA_BAG_ITEMS or CORE_DATA_STORE_BOX_ITEMS
        bool bPickNeedsVisibleTint = false; // the bag: a hidden cell cannot be picked
        bool bStallTint = false;            // the bag: mark 2 is the stall colour
        bool bPageOnRemoval = false;        // the box: a removal on another page shows it
        bool bPictureFallback = false;      // the bag's extra picture step
    };

    struct KCell {
        KUiItemdObject obj;
        uint32_t uId;
        // The refresh's nodes, kept from the keyed look-up (children of the background).
        eng::Label *pLabel;
        eng::Node *pTint;
    };
    struct KDrag {
        KUiItemdObject obj;
        uint32_t uId;
        int nPage;
    };
    struct KTouchEnd {
        bool bDragged = false; // a drag was under way
        bool bTap = false;
        KUiItemdObject tap{}; // the description record of a tap
        KDrag drag{};
    };

    // The cell sizes of "ItemGrid.Common", truncated to integers.
    static int CellSize();
    static int CellWidth();
    static int CellHeight();

    void Init(eng::Node *pBackground, const KItemGridGeometry &geometry, const KOptions &options);
    void SetPageButton(int nPage, eng::Button *pButton);
    // Run by UpdateData before the cells are drawn: the window's locked-cell marks for the page.
    void SetMarkHandler(std::function<void(int)> fn) { m_SetMarks = std::move(fn); }

    int AddObject(const KUiDraggedObject *pRecord, int nCount);
    void Refresh();
    void RemoveCell(uint32_t uId);
    void UpdateData(int nPage);
    // A null record (redraw) is the caller's to allow.
    void UpdateItem(const KUiObjAtRegion *pRecord, int bPlaced);
    void Redraw();
    // The four nodes of one cell, or of every cell for null.
    void ShowItem(const KUiItemdObject *pRecord, bool bShow);

    // Touch in screen coordinates. Began answers whether a cell was picked; Claims whether the
    // touch lies on the background.
    bool TouchBegan(const eng::Vec2 &location);
    bool Claims(const eng::Vec2 &location) const;
    void TouchMoved(const eng::Vec2 &location);
    KTouchEnd TouchEnded(const eng::Vec2 &location);

    eng::Rect getRect(const eng::Node *pNode) const;
    bool IsDragging() const { return m_Drag.obj.nIndex != 0; }
    const KDrag &drag() const { return m_Drag; }
    void ClearDrag() { m_Drag = KDrag{}; }
    int ShownPage() const { return m_nShownPage; }
    const std::map<std::string, KCell> &cells() const { return m_Cells; }
    eng::Node *background() const { return m_pBackground; }
    // The background point of a screen point.
    eng::Vec2 ToBackground(const eng::Vec2 &location) const;

    static std::string Key(uint32_t uId);

private:
    void RemoveNodes(const std::string &key);
    void SetTitles(const eng::Color3B &color);
    eng::Vec2 PictureCentre(int nColumn, int nRow, int nWidth, int nHeight) const;
    eng::Vec2 CellCorner(int nColumn, int nRow, int nHeight) const;
    eng::Node *MakePicture(int nIndex);

    eng::Node *m_pBackground = nullptr;
    KItemGridGeometry m_Geometry;
    KOptions m_Options;
    int m_nCellSize = 0, m_nCellWidth = 0, m_nCellHeight = 0;
    eng::Button *m_pPageButtons[PAGES] = {};
    std::function<void(int)> m_SetMarks;
    std::map<std::string, KCell> m_Cells;
    KDrag m_Drag{};
    int m_nShownPage = -1;
};
