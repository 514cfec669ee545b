// The main scene's description popups: the description of a tapped thing and the comparison
// copy of the worn item beside it.
#include "core/player/buy_sell.h"
#include "core/player/item.h"
#include "core/player/item_list.h"
#include "core/player/player.h"
#include "core/world/core_option.h"
#include "scene/game_world.h"
#include "ui/base/game_globals.h"
#include "ui/base/kui_callback.h"
#include "ui/items/desc.h"

namespace {

// Opens the description of an item or other thing and, for equipment, a second frame with the item
// worn in the same slot. OpenDesc clears earlier frames, creates the description, finds the worn
// item through the detail type and lets PlaceCompareFrame position both frames. The second frame
// has no close callback of its own, so closeDescCallback takes it away together with the first.
enum { ITEM_INDEX_MIN = 1, ITEM_INDEX_MAX = 511, GENRE_EQUIPMENT = 0, DETAIL_MAX = 17, COMPARE_GAP = 5 };

// The equipment slot an item of a detail type is worn in; both rings compare with the first.
int CompareSlot(int nDetail) {
    // Indexed by detail types 0 to 8. Types 0 and 1 are both weapons and share one slot.
    static const int kSlots[] = {EQUIP_SLOT_WEAPON, EQUIP_SLOT_WEAPON, EQUIP_SLOT_BODY,
                                 EQUIP_SLOT_RING1,  EQUIP_SLOT_AMULET, EQUIP_SLOT_FOOT,
                                 EQUIP_SLOT_BELT,   EQUIP_SLOT_HEAD,   EQUIP_SLOT_CUFF};
    if (nDetail < 0 || nDetail > DETAIL_MAX)
        return -1;
    // From 9 upward the detail type is itself the slot number: type 4 gives the amulet slot
    // through the table, type 12 gives slot 12.
    return nDetail < 9 ? kSlots[nDetail] : nDetail;
}

// Finds the item behind a record. For a shop, cell state and index together identify the goods;
// elsewhere nIndex points into the Item array. Null means that there is nothing to compare.
const KItem *DescribedItem(const KUiItemdObject &obj, int nContainer) {
    if (nContainer == DESC_SOURCE_NPC_SHOP) {
        const int nGoods = BuySell.GetItemIndex(obj.nCellState, obj.nIndex);
        return nGoods >= 0 ? BuySell.GetItem(nGoods) : nullptr;
    }
    if (!Item || obj.nIndex < ITEM_INDEX_MIN || obj.nIndex > ITEM_INDEX_MAX)
        return nullptr;
    return &Item[obj.nIndex];
}

} // namespace

// Places the comparison frame left of the first when there is room for its width, otherwise to the
// right beyond the buttons. The first frame is moved along x when needed to keep the two apart.
void GameWorld::PlaceCompareFrame(const eng::Rect &first, float fButtonWidth, const eng::Size &compare,
                                  const eng::Size &visible, eng::Vec2 *pCompare, float *pFirstX) {
    float fFirstX = first.origin.x;
    float x;
    if (first.origin.x >= compare.width) {
        x = first.origin.x - compare.width - COMPARE_GAP;
        // The width may fit while the gap does not: with the first frame at 252 and a width of
        // 250, x is -3, so the first moves to 255 and x becomes 0.
        if (x < 0) {
            fFirstX -= x;
            x = 0;
        }
    } else {
        x = first.origin.x + first.size.width + (fButtonWidth > 0 ? fButtonWidth : static_cast<float>(COMPARE_GAP));
        if (x + compare.width > visible.width) {
            // Both frames shift by the overhang, so their distance stays. With x at 340, a width
            // of 250 and a screen of 500, both move left by 90.
            const float fShift = x + compare.width - visible.width;
            x -= fShift;
            fFirstX -= fShift;
        }
    }
    // Lines up the edges at y plus height, then clamps to the visible area. For a frame taller
    // than the screen the second clamp decides.
    float y = first.origin.y + first.size.height - compare.height;
    if (y < 0)
        y = 0;
    if (y > visible.height - compare.height)
        y = visible.height - compare.height;
    *pCompare = eng::Vec2(x, y);
    *pFirstX = fFirstX;
}

// Replaces any description already open. The comparison is optional: whatever is missing for it,
// the description itself is still shown.
void GameWorld::OpenDesc(int nKind, KUiItemdObject *pRecord, int nContainer) {
    if (!pRecord)
        return;
    // Copied before the old panels are removed, so nothing below depends on pRecord staying valid.
    const KUiItemdObject obj = *pRecord;
    DropStaleFlag(GW_TAG_DESC);
    DropStaleFlag(GW_TAG_DESC_COMPARE);
    if (IsPanelOpen(GW_TAG_DESC))
        removeChildByTag(GW_TAG_DESC, true);
    if (IsPanelOpen(GW_TAG_DESC_COMPARE)) {
        removeChildByTag(GW_TAG_DESC_COMPARE, true);
        SetPanelOpen(GW_TAG_DESC_COMPARE, false);
    }
    KuiDesc *pDesc = KuiDesc::create(nKind, obj, nContainer, this, KuiCallback(&GameWorld::closeDescCallback));
    if (!pDesc)
        return;

    const KItem *pItem = nullptr;
    // Worn equipment is excluded, since it would be compared with itself.
    if (GetCoreOption(CORE_OPTION_EQUIP_COMPARE) && nKind == DESC_KIND_ITEM && nContainer != DESC_SOURCE_EQUIPMENT)
        pItem = DescribedItem(obj, nContainer);
    // A failed step gives slot -1 and then worn index 0, which the range test below rejects, so no
    // separate checks are needed.
    const int nSlot = pItem && pItem->GetGenre() == GENRE_EQUIPMENT ? CompareSlot(pItem->GetDetailType()) : -1;
    const int nWorn = nSlot >= 0 && Player ? Player[CLIENT_PLAYER_INDEX].m_ItemList.GetEquip(nSlot) : 0;
    if (nWorn >= ITEM_INDEX_MIN && nWorn <= ITEM_INDEX_MAX) {
        const KItem &worn = Item[nWorn];
        const KUiItemdObject wornObj = {0, nWorn, 0, 0, 0, worn.m_btWidth, worn.m_btHeight, 5, 0, 0, 0, 0};
        if (KuiDesc *pCompare = KuiDesc::create(DESC_KIND_ITEM, wornObj, DESC_SOURCE_COMPARE, nullptr, nullptr)) {
            addChild(pCompare, HUD_Z, GW_TAG_DESC_COMPARE);
            SetPanelOpen(GW_TAG_DESC_COMPARE, true);
            const eng::Rect first = pDesc->frameRect();
            // A width of 0 tells PlaceCompareFrame that there are no buttons and makes it use the
            // plain gap.
            const float fButtons = pDesc->buttonCount() > 0 ? pDesc->buttonSize().width : 0;
            eng::Vec2 at;
            float fFirstX = first.origin.x;
            PlaceCompareFrame(first, fButtons, pCompare->frameRect().size, visibleSize, &at, &fFirstX);
            pCompare->setFramePosition(at);
            // Only x can change here; the first frame keeps its height on the screen.
            pDesc->setFramePosition(eng::Vec2(fFirstX, first.origin.y));
        }
    }
    AddPanel(pDesc, GW_TAG_DESC);
}

// Clears the description's open flag and removes the comparison frame, which would otherwise
// remain alone on the screen.
void GameWorld::closeDescCallback(eng::Node *) {
    SetPanelOpen(GW_TAG_DESC, false);
    if (IsPanelOpen(GW_TAG_DESC_COMPARE)) {
        removeChildByTag(GW_TAG_DESC_COMPARE, true);
        SetPanelOpen(GW_TAG_DESC_COMPARE, false);
    }
}
