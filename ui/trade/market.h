#pragma once

#include <cstdint>
#include <string>

#include "platform/engine/edit_box.h"
#include "platform/engine/fwd.h"
#include "platform/engine/layer.h"
#include "platform/engine/sprite.h"
#include "platform/engine/widget.h"
#include "ui/base/dialog_callback.h"
#include "ui/trade/market_tables.h"

struct KAuctionEntry;

// The auction market: filters, a name search, pages of at most ten goods the server answers
// with, a tap that opens a good's description (and from there its purchase), and the hours left
// of the own listing. Throttled requests go at most once a second. It draws what the auction
// list holds and sends only searches and the listing-time question. Main thread only.
class KuiMarket : public eng::Layer, public eng::EditBoxDelegate {
public:
    enum {
        TOUCH_PRIORITY = -128,
        FONT_SIZE = 14,
        EDIT_FONT_SIZE = 20,
        CHILD_POPUP = 1002,
        CHILD_NOTICE = 26,
        POPUP_Z = 2,
        NOTICE_Z = 7,
        BUTTON_PREV = 1,
        BUTTON_NEXT = 2,
        BUTTON_FIND = 3,
        BUTTON_REFRESH = 4,
        NOTICE_KIND = -2,
        DESC_CONTAINER = 17,
        ITEM_KIND = 4,
    };
    static constexpr const char *kFont = "fonts/SanFranciscoText-BoldG2.otf";
    static constexpr const char *kBackground = "ui/market.png";
    static constexpr const char *kTab = "ui/markettab.png";
    static constexpr const char *kEditBackground = "ui/editbg.png";
    static constexpr const char *kPopupButton = "ui/btn_sel.png";
    // Readable form of the pak path (GBK in the paks).
    static constexpr const char *kClose = "\\spr\\Ui3\\买卖\\新奇珍阁界面\\奇珍阁关闭按键_vn.spr";

    // Null when the layer or its close button cannot be made: a modal panel must be closable.
    static KuiMarket *create(eng::Ref *pTarget, DialogCallback pCallback);
    ~KuiMarket() override;

    bool init() override;
    void update(float dt) override;
    bool ccTouchBegan(eng::Touch *pTouch, eng::TouchEvent *pEvent) override;
    void editBoxEditingDidEnd(eng::EditBox *pBox) override;
    void editBoxReturn(eng::EditBox *pBox) override;

    void UpdateData();
    void UpdateGoods();
    int AddObject(const KAuctionEntry *pRecord, int i);
    void Clear();
    void SetPage(int nPage);
    void UpdatePage();
    void UpdateSelf();
    void oktouchEvent(eng::Ref *pSender, eng::TouchEventType type);
    void selectFilter(int nFilter);
    void filterCallback(int nFilter, eng::Node *pNode);
    void classCallback(eng::Node *pNode) { filterCallback(market::FILTER_CLASS, pNode); }
    void seriesCallback(eng::Node *pNode) { filterCallback(market::FILTER_SERIES, pNode); }
    void levelCallback(eng::Node *pNode) { filterCallback(market::FILTER_LEVEL, pNode); }
    void enhanceTimesCallback(eng::Node *pNode) { filterCallback(market::FILTER_ENHANCE, pNode); }
    void attribCallback(eng::Node *pNode) { filterCallback(market::FILTER_ATTRIB, pNode); }
    void selfItemTimeCallback(eng::Ref *pSender);
    void closeCallBackFunc(eng::Ref *pSender);
    void inforPadCallback(eng::Node *pNode);
    eng::Rect getRect(const eng::Node *pNode) const;

    bool isOpen() const { return m_bOpen; }
    int page() const { return m_nPage; }
    int filterRow(int nFilter) const { return m_Filters.nRow[nFilter]; }
    const char *nameText() const { return m_szName; }
    bool isNameSearch() const { return m_bNameSearch; }
    uint32_t nextAllowed() const { return m_uNextAllowed; }
    eng::Label *pageLabel() const { return m_pPageLabel; }
    eng::Label *filterLabel(int nFilter) const { return m_pFilterLabels[nFilter]; }
    eng::Label *timeLabel() const { return m_pTimeLabel; }
    eng::EditBox *nameBox() const { return m_pNameBox; }
    eng::Node *itemNode() const { return m_pItemNode; }
    eng::Node *background() const { return m_pBackground; }
    eng::Widget *button(int nTag) const;

    KuiMarket() = default;

private:
    bool addDialogData();
    // Whether a throttled request may go now; shows the notice when not.
    bool Allowed();
    void CopyName(const std::string &text);

    bool m_bOpen = false;
    bool m_bClosed = false;
    eng::Ref *m_pTarget = nullptr;
    DialogCallback m_pCallback = nullptr;
    eng::Sprite *m_pBackground = nullptr;
    eng::Vec2 m_BgOrigin;
    eng::Size m_BgSize;
    eng::Node *m_pItemNode = nullptr;
    int m_nPage = 0;
    eng::Label *m_pPageLabel = nullptr;
    char m_szName[80] = {};
    bool m_bNameSearch = false;
    eng::EditBox *m_pNameBox = nullptr;
    market::KFilters m_Filters;
    bool m_bPopupOpen = false;
    bool m_bNoticeOpen = false;
    eng::Label *m_pFilterLabels[market::FILTER_COUNT] = {};
    eng::Label *m_pTimeLabel = nullptr;
    eng::WidgetLayer *m_pWidgets = nullptr;
    uint32_t m_uNextAllowed = 0;
};
