#pragma once

#include <string>
#include <string_view>

#include "core/world/game_world.h"
#include "platform/engine/fwd.h"
#include "ui/base/dialog_callback.h"
#include "ui/base/modal_panel.h"
#include "ui/items/item_grid.h"

// The bag window: six pages of 5 x 6 cells over "ui/item.png" with the money, coin, bound-coin
// and potion-limit labels, page buttons, the own-stall, sort and item-lock buttons. A tap opens
// the item's description, a drag moves the item or, dropped outside every window, throws it
// away. The main scene keeps it under tag 5 (raised to 27 while dragging). Main thread only.
class KuiItem : public KuiModalPanel, public iInventoryPanel {
public:
    enum {
        TOUCH_PRIORITY = -128,
        BUTTON_STALL = 1000,
        BUTTON_SORT = 1001,
        BUTTON_LOCK = 1002,
        BUTTON_UNLOCK = 1003,
        BUTTON_TITLE_SIZE = 13,
        PAGE_TITLE_SIZE = 14,
        LABEL_FONT_SIZE = 14,
        GRID_X = 32,
        GRID_Y = 56,
        GRID_GAP = 6,
        GRID_INSET = 2,
        GRID_OFFSET = 1,
        TASK_POTION_CARRIED = 2034,
        TASK_POTION_LIMIT = 2035,
        OWN_VALUE_COIN = 1,
        OWN_VALUE_BOUND_COIN = 2,
    };
    static constexpr const char *kBackground = "ui/item.png";

    // Null when the layer cannot be set up or the close button cannot be made.
    static KuiItem *create(bool bGiveMode, eng::Ref *pTarget, DialogCallback pCallback);

    bool init() override;
    void update(float dt) override;
    bool ccTouchBegan(eng::Touch *pTouch, eng::TouchEvent *pEvent) override;
    void ccTouchMoved(eng::Touch *pTouch, eng::TouchEvent *pEvent) override;
    void ccTouchEnded(eng::Touch *pTouch, eng::TouchEvent *pEvent) override;

    // iInventoryPanel; a null record redraws the shown page.
    void UpdateItem(KUiObjAtContRegion *pRecord, int bPlaced) override;
    void RemoveConfirmedItem(uint32_t uServerId) override;
    void ShowItem(const KUiItemdObject *pRecord, bool bShow) { m_Grid.ShowItem(pRecord, bShow); }
    int AddObject(const KUiDraggedObject *pRecord, int nCount) { return m_Grid.AddObject(pRecord, nCount); }
    void UpdateData(int nPage) { m_Grid.UpdateData(nPage); }

    void closePopLayer(eng::Ref *pSender);
    void buttonEvent(eng::Ref *pSender, eng::TouchEventType type);
    void pageEvent(eng::Ref *pSender, eng::TouchEventType type);

    KItemGrid &grid() { return m_Grid; }
    eng::Sprite *background() const { return m_pBackground; }
    eng::WidgetLayer *widgetLayer() const { return m_pWidgets; }
    eng::Button *pageButton(int nPage) const {
        return nPage >= 0 && nPage < KItemGrid::PAGES ? m_pPages[nPage] : nullptr;
    }
    eng::Label *moneyLabel() const { return m_pMoney; }
    eng::Label *coinLabel() const { return m_pCoin; }
    eng::Label *boundCoinLabel() const { return m_pBoundCoin; }
    eng::Label *potionLabel() const { return m_pPotion; }
    bool isGiveMode() const { return m_bGiveMode; }

    KuiItem() = default;

private:
    bool addDialogData();
    void SetMarks(int nPage);
    void Drop(const KItemGrid::KTouchEnd &end, const eng::Vec2 &location);
    void SetLabel(eng::Label *pLabel, std::string &shown, std::string_view tcvn);

    bool m_bGiveMode = false;
    eng::Sprite *m_pBackground = nullptr;
    eng::WidgetLayer *m_pWidgets = nullptr;
    eng::Button *m_pPages[KItemGrid::PAGES] = {};
    eng::Label *m_pPotion = nullptr;
    eng::Label *m_pMoney = nullptr;
    eng::Label *m_pCoin = nullptr;
    eng::Label *m_pBoundCoin = nullptr;
    std::string m_shownPotion, m_shownMoney, m_shownCoin, m_shownBoundCoin;
    KItemGrid m_Grid;
};
