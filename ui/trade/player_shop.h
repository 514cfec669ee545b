#pragma once

#include <cstdint>
#include <map>
#include <string>

#include "core/world/ui_records.h"
#include "platform/engine/fwd.h"
#include "platform/engine/sprite.h"
#include "ui/base/dialog_callback.h"
#include "ui/base/modal_panel.h"
#include "ui/items/item_records.h"

// The stall window in one of two modes fixed at creation: browsing another player's stall
// (create), where a tap on an item opens its description with the buy button, or setting up the
// own stall (createForSelfStore), where bag items get a price in silver or coins and the stall
// is opened and closed with an advertisement. Cells are placed by order, five to a row. The
// window sends only prices, the advertisement and the stall switch; it redraws what the core
// reports. It swallows touches inside its background. Main thread only.
class KuiPlayerShop : public KuiModalPanel {
public:
    enum {
        TOUCH_PRIORITY = -128,
        LABEL_FONT_SIZE = 14,
        BOX_FONT_SIZE = 18,
        TITLE_FONT_SIZE = 16,
        ADV_SIZE = 32, // 31 bytes of TCVN3 and a terminator
        GRID_X = 32,
        GRID_Y = 95,
        GRID_COLUMNS = 5,
        GRID_GAP = 6,
        CHILD_PRICE_PAD = 1003,
        CHILD_NOTICE = 1004,
        CHILD_UNIT_CHOOSER = 1005,
        CHILD_Z = 3,
        NOTICE_Z = 10,
        UNIT_TAELS = 28,
        UNIT_COINS = 29,
        UNIT_NONE = 30,
        NOTICE_KIND = -2,
        PRICE_CONTAINER = 5,
        ITEM_KIND = 4,
        NAME_MAX = 79,
    };
    static constexpr const char *kFont = "fonts/SanFranciscoText-BoldG2.otf";
    static constexpr const char *kBackground = "ui/playershop.png";
    static constexpr const char *kAdvBox = "spr/uigiaodien/chatbar.png";
    static constexpr const char *kButton = "ui/textbg_1.png";
    static constexpr const char *kButtonPressed = "ui/textbg_2.png";

    // Browse mode; a null owner gives an empty one.
    static KuiPlayerShop *create(const KUiPlayerItem *pOwner, eng::Ref *pTarget, DialogCallback pCallback);
    // Own-stall mode with the saved advertisement (TCVN3, cut to 31 bytes).
    static KuiPlayerShop *createForSelfStore(const char *pAdvText, eng::Ref *pTarget, DialogCallback pCallback);

    bool init() override;
    void update(float dt) override;
    bool ccTouchBegan(eng::Touch *pTouch, eng::TouchEvent *pEvent) override;

    // Offers an item for pricing; whether the window took it.
    int TryDropItemForSale(const KUiItemdObject *pObj, const eng::Vec2 &point);
    // A null change redraws everything.
    void UpdateItem(const KUiObjAtRegion *pChange, int bAdded);
    void UpdateData();
    void closePopLayer(eng::Node *pSender);
    void buttonCallBackFunc(eng::Ref *pSender);
    void cancelStoreCallBackFunc(eng::Ref *pSender);
    void confirmStoreCallBackFunc(eng::Ref *pSender);
    void priceUnitCallBack(eng::Node *pNode);
    void tradeConfirmCallBack(eng::Node *pNode);
    eng::Rect getRect(const eng::Node *pNode) const;
    bool HitTestScreenPoint(const eng::Vec2 &point) const;

    bool isOpen() const { return m_bOpen; }
    bool isSelfStore() const { return m_bSelfStore; }
    bool isPricing() const { return m_bPricePadOpen || m_bChooserOpen; }
    const char *advertisement() const { return m_szAdv; }
    eng::EditBox *advBox() const { return m_pAdvBox; }
    eng::Label *nameLabel() const { return m_pName; }
    eng::MenuItemSprite *stallButton() const { return m_pStallButton; }
    eng::Label *stallButtonLabel() const { return m_pStallLabel; }
    eng::Node *background() const { return m_pBackground; }
    const std::map<std::string, KUiItemdObject> &cells() const { return m_Cells; }
    const std::map<unsigned, KUiDraggedObject> &pricedItems() const { return m_Priced; }

    // The advertisement as the server takes it: TCVN3 of the typed text, cut at 31 bytes.
    static void TypedToAdv(const std::string &typed, char (&out)[ADV_SIZE]);

    KuiPlayerShop() = default;

private:
    void addDialogData();
    int AddObject(const KUiObjAtRegion *pObj, int nCount);
    void RemoveCell(const std::string &key);
    void ShowPriceUnitSelector();
    void OpenPendingPricePad(int nAction);
    void TakeAdvFromBox();
    void PersistStoreName();
    void CancelSelfStore();
    bool HasPricedItem() const;
    bool StallOpenNow() const;
    void ShowStallState();

    eng::Vec2 m_BgOrigin;
    eng::Size m_BgSize;
    eng::Size m_WinSize;
    eng::Sprite *m_pBackground = nullptr;
    std::map<std::string, KUiItemdObject> m_Cells;
    std::map<unsigned, KUiDraggedObject> m_Priced;
    KUiPlayerItem m_Owner = {};
    bool m_bSelfStore = false;
    bool m_bStallOpen = false;
    // A switch was sent and the core's stall state has not changed since.
    bool m_bSwitchPending = false;
    bool m_bAdvHandedOver = false;
    bool m_bPricePadOpen = false;
    bool m_bChooserOpen = false;
    bool m_bPending = false;
    KUiObjAtRegion m_PendingCell = {};
    KUiObjAtContRegion m_PendingObj = {};
    KUiItemBuySelInfo m_PendingInfo = {};
    eng::EditBox *m_pAdvBox = nullptr;
    eng::Label *m_pName = nullptr;
    eng::MenuItemSprite *m_pStallButton = nullptr;
    eng::Label *m_pStallLabel = nullptr;
    char m_szAdv[ADV_SIZE] = {};
};
