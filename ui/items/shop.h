#pragma once

#include <cstdint>
#include <string>
#include <vector>

#include "platform/engine/fwd.h"
#include "ui/base/dialog_callback.h"
#include "ui/base/modal_panel.h"
#include "ui/items/item_records.h"

class KItem;

// The NPC shop (kind 0: the goods of the player's shop row) and the currency shop (kind 1: the
// text items), page by page over "ui/npcshop.png" with the price rate; a shop priced in anything
// but money uses the special grid, whose cells also show the goods' names and prices. A tap on
// goods opens their description. The main scene keeps it under tag 21, modal. Main thread only.
class KuiShop : public KuiModalPanel {
public:
    enum {
        TOUCH_PRIORITY = -128,
        KIND_NPC = 0,
        KIND_CURRENCY = 1,
        BUTTON_PREVIOUS = 1,
        BUTTON_NEXT = 2,
        LABEL_FONT_SIZE = 14,
        TINT_ALPHA = 150,
        TAP_CONTAINER = 10,
    };
    static constexpr const char *kBackground = "ui/npcshop.png";
    static constexpr const char *kCloseSprite = "\\spr\\Ui3\\买卖\\新奇珍阁界面\\购物车关闭按键_vn.spr";
    static constexpr const char *kCurrencySound = "sound/sound_c002.wav";

    // A goods record as the facade fills it: the cell record and its page.
    struct KGoods {
        KUiDraggedObject obj;
        int nPage;
    };
    static_assert(sizeof(KGoods) == 28, "the facade's goods records");

    // Null when the layer cannot be set up or the close button cannot be made.
    static KuiShop *create(int nKind, eng::Ref *pTarget, DialogCallback pCallback);
    // The shown price of goods (TCVN3): shop price (base price when 0) x rate / 100, in "vạn"
    // above 10000, then the unit of the currency kind.
    static std::string PriceText(int nShopPrice, int nBasePrice, int nRate, int nCurrency);

    bool init() override;
    bool ccTouchBegan(eng::Touch *pTouch, eng::TouchEvent *pEvent) override;

    void UpdateData();
    void SetPage(int nPage);
    int AddObject(const KGoods *pRecord, int nSlot);
    int AddObjectS(const KGoods *pRecord, int nSlot);
    void Clear();
    eng::Rect getRect(const eng::Node *pNode, int) const;
    void oktouchEvent(eng::Ref *pSender, eng::TouchEventType type);
    void closeCallBackFunc(eng::Ref *pSender);

    int kind() const { return m_nKind; }
    int count() const { return static_cast<int>(m_Goods.size()); }
    int pageSize() const { return m_nPageSize; }
    int pageCount() const { return m_nPageCount; }
    int currentPage() const { return m_nCurrentPage; }
    eng::Sprite *background() const { return m_pBackground; }
    eng::Node *itemNode() const { return m_pItemNode; }
    eng::Node *rateLabel() const { return m_pRateLabel; }
    eng::WidgetLayer *widgetLayer() const { return m_pWidgets; }

    KuiShop() = default;

private:
    bool addDialogData();
    void NewItemNode(const char *pAnchorSection);
    // The goods item of a record, or null.
    const KItem *GoodsItem(const KUiDraggedObject &obj) const;
    int DrawCell(const KGoods *pRecord, int nSlot, bool bSpecial);
    bool IsSpecialGrid() const;

    int m_nKind = KIND_NPC;
    eng::Sprite *m_pBackground = nullptr;
    eng::Node *m_pItemNode = nullptr;
    eng::Node *m_pRateLabel = nullptr;
    eng::WidgetLayer *m_pWidgets = nullptr;
    std::vector<KGoods> m_Goods;
    int m_nPageSize = 0;
    int m_nPageCount = 0;
    int m_nCurrentPage = 0;
    eng::Size m_panelSize;
    eng::Vec2 m_panelOrigin;
};
