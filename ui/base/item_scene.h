#pragma once

#include "ui/base/scene_link.h"

namespace eng {
class Node;
struct Vec2;
} // namespace eng
struct KUiItemdObject;

// What the item windows and the description's actions ask of the main scene: which panels are
// open (by their tags), whether items may move, the bag's rise while an item is dragged, the
// stall and the hand-in the items go to, and which panel a point lies on.
class iItemScene {
public:
    enum { STALL_ADVERT_SIZE = 32 };

    virtual bool IsPanelOpen(int nTag) const = 0;
    // While a trading or input window is open the bag moves and throws nothing.
    virtual bool isDisablePickPut() = 0;
    virtual void SetItemPadDragPriority(bool bDragging) = 0;
    virtual bool TryDropItemToPlayerShop(KUiItemdObject *pRecord, const eng::Vec2 &point) = 0;
    // The own stall in set-up mode; false while it cannot be opened.
    virtual bool OpenSelfPlayerShop(const char *pAdvText) = 0;
    // The stall's advertisement, STALL_ADVERT_SIZE bytes kept for the next opening.
    virtual char *StallAdvert() = 0;
    virtual bool IsPointOnOtherPanel(const eng::Vec2 &point, const eng::Node *pAsker) = 0;
    virtual void AddExchangeItem(KUiItemdObject *pRecord) = 0;
    virtual void RemoveExchangeItem(KUiItemdObject *pRecord) = 0;

protected:
    ~iItemScene() = default;
};
using KItemSceneLink = KSceneLink<iItemScene>;
