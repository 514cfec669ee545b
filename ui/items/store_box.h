#pragma once

#include <string>

#include "platform/engine/fwd.h"
#include "ui/base/dialog_callback.h"
#include "ui/base/modal_panel.h"
#include "ui/items/item_grid.h"

// The storage box: six rooms of 5 x 6 cells over "ui/box.png", the stored money, deposit,
// withdraw and sort buttons and six room buttons. Items move inside the box by dragging; a drop
// outside it sends nothing. The main scene keeps it under tag 19, modal. Main thread only.
class KuiStoreBox : public KuiModalPanel {
public:
    enum {
        TOUCH_PRIORITY = -128,
        BUTTON_SAVE_MONEY = 1,
        BUTTON_GET_MONEY = 2,
        BUTTON_SORT = 3,
        TAG_SAVE_DIALOG = 1002,
        TAG_GET_DIALOG = 1003,
        DIALOG_Z = 2,
        MONEY_INPUT_MAX_LEN = 16,
        BUTTON_TITLE_SIZE = 13,
        ROOM_TITLE_SIZE = 14,
        LABEL_FONT_SIZE = 14,
        EXCHANGE_TO_BOX = 1,
        EXCHANGE_TO_BAG = 0,
    };
    // The most money the box holds.
    static constexpr long long kStoreMoneyCap = 1000000000;
    static constexpr const char *kBackground = "ui/box.png";

    // Null when the layer cannot be set up or the close button cannot be made.
    static KuiStoreBox *create(eng::Ref *pTarget, DialogCallback pCallback);
    // The deposit bound for a bag and stored amount: the bag money, or what is left below the cap.
    static int DepositBound(int nBagMoney, int nStoredMoney);

    bool init() override;
    void update(float dt) override;
    bool ccTouchBegan(eng::Touch *pTouch, eng::TouchEvent *pEvent) override;
    void ccTouchMoved(eng::Touch *pTouch, eng::TouchEvent *pEvent) override;
    void ccTouchEnded(eng::Touch *pTouch, eng::TouchEvent *pEvent) override;

    void UpdateItem(KUiObjAtRegion *pRecord, int bPlaced);
    int AddObject(const KUiDraggedObject *pRecord, int nCount) { return m_Grid.AddObject(pRecord, nCount); }
    void UpdateData(int nRoom) { m_Grid.UpdateData(nRoom); }

    void closePopLayer(eng::Ref *pSender);
    void buttonEvent(eng::Ref *pSender, eng::TouchEventType type);
    void roomEvent(eng::Ref *pSender, eng::TouchEventType type);
    void moneyDialogCallback(eng::Node *pNode);

    KItemGrid &grid() { return m_Grid; }
    eng::Sprite *background() const { return m_pBackground; }
    eng::WidgetLayer *widgetLayer() const { return m_pWidgets; }
    eng::Button *roomButton(int nRoom) const {
        return nRoom >= 0 && nRoom < KItemGrid::PAGES ? m_pRooms[nRoom] : nullptr;
    }
    eng::Button *actionButton(int nTag) const;
    eng::Label *moneyLabel() const { return m_pMoney; }
    bool isMoneyDialogOpen() const { return m_bMoneyDialog; }

    KuiStoreBox() = default;

private:
    bool addDialogData();
    void SetMarks(int nRoom);
    void OpenMoneyDialog(bool bDeposit);

    eng::Sprite *m_pBackground = nullptr;
    eng::WidgetLayer *m_pWidgets = nullptr;
    eng::Button *m_pRooms[KItemGrid::PAGES] = {};
    eng::Button *m_pActions[3] = {};
    eng::Label *m_pMoney = nullptr;
    std::string m_shownMoney;
    eng::Vec2 m_start;
    float m_fGap = 0;
    int m_nStoredMoney = 0;
    bool m_bMoneyDialog = false;
    bool m_bDepositDialog = false;
    KItemGrid m_Grid;
};
