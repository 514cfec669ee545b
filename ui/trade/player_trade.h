/*
 * Declares a modal panel that keeps a mirrored set of state for the two sides of an exchange: a
 * map of cells, a grid node, a start position, a counter and a money label. The public update
 * methods take in changes, while the private object helpers take bOwn to choose the side they work
 * on. Typed money arrives through the edit box delegate, and the amounts offered and available are
 * held as separate numbers. Accessors hand out the widgets and both maps.
 */
#pragma once

#include <cstdint>
#include <map>
#include <string>

#include "core/world/ui_records.h"
#include "platform/engine/edit_box.h"
#include "platform/engine/fwd.h"
#include "ui/base/dialog_callback.h"
#include "ui/base/modal_panel.h"
#include "ui/items/item_records.h"

// The window in which two players exchange items and money, or play the wager game over a
// trade (mode non-zero). It never moves items itself: the description popups put items in and
// take them out, and the window redraws what the core reports. Lock and confirm follow the
// server's trade state. It swallows touches inside its background. Main thread only.
class KuiPlayerTrade : public KuiModalPanel, public eng::EditBoxDelegate {
public:
    enum {
        TOUCH_PRIORITY = -128,
        NAME_FONT_SIZE = 16,
        LABEL_FONT_SIZE = 14,
        MONEY_FONT_SIZE = 24,
        // Nine digits reach at most 999,999,999, which fits the int money fields; a tenth digit
        // could pass 2,147,483,647.
        MONEY_MAX_LENGTH = 9,
        CHILD_FOLK = 1002,
        OWN_CONTAINER = 6,
        PARTNER_CONTAINER = 7,
        OWN_DESC_CODE = 8,
        PARTNER_DESC_CODE = 9,
        MONEY_KIND = 1,
        // Zero stays free to be a real pick, so compare with this value instead of testing for
        // zero.
        NO_PICK = -1,
    };
    static constexpr const char *kFont = "fonts/SanFranciscoText-BoldG2.otf";
    static constexpr const char *kBackground = "ui/trade.png";

    static KuiPlayerTrade *create(const KUiPlayerItem *pPartner, int nMode, eng::Ref *pTarget,
                                  DialogCallback pCallback);

    bool init() override;
    bool ccTouchBegan(eng::Touch *pTouch, eng::TouchEvent *pEvent) override;
    void editBoxEditingDidBegin(eng::EditBox *pBox) override;
    void editBoxEditingDidEnd(eng::EditBox *pBox) override;

    void UpdateTradeOperData(int nPartnerPick);
    void UpdateSelfItems(const KUiObjAtRegion *pChange, int bAdded);
    void UpdateOtherItems(const KUiObjAtRegion *pChange, int bAdded);
    // 1 (offers emptied, the window stays) after a wager hand; 0 when the trade is over.
    int UpdateTradeEnd(int bHandOver);
    void clearData();
    void closeTrade();
    void closePopLayer(eng::Node *pSender);
    void buttonCallBackFunc(eng::Ref *pSender);
    void okCallBackFunc(eng::Ref *pSender);
    void tradeCallBackFunc(eng::Ref *pSender);
    void viewEquipCallBackFunc(eng::Ref *pSender);
    void tradeFolkCallBackFunc(eng::Node *pNode);

    bool isOpen() const { return m_bOpen; }
    int mode() const { return m_nMode; }
    int ownPick() const { return m_nOwnPick; }
    int moneyOffered() const { return m_nMoneyOffered; }
    int moneyAvailable() const { return m_nMoneyAvailable; }
    // The widget pointers start out null, so a caller must check them before use.
    eng::Label *statusLabel() const { return m_pStatus; }
    eng::Label *ownMoneyLabel() const { return m_pOwnMoney; }
    eng::Label *partnerMoneyLabel() const { return m_pPartnerMoney; }
    eng::Label *partnerNameLabel() const { return m_pPartnerName; }
    eng::EditBox *moneyBox() const { return m_pMoneyBox; }
    eng::MenuItemSprite *lockButton() const { return m_pLock; }
    eng::MenuItemSprite *tradeButton() const { return m_pTrade; }
    eng::Node *ownGrid() const { return m_pOwnGrid; }
    eng::Node *partnerGrid() const { return m_pPartnerGrid; }
    // Hands out the live map, not a copy: an iterator kept across a change to the cells may go
    // stale.
    const std::map<unsigned, KUiItemdObject> &ownCells() const { return m_OwnCells; }
    const std::map<unsigned, KUiItemdObject> &partnerCells() const { return m_PartnerCells; }

    KuiPlayerTrade() = default;

private:
    void addDialogData(int nMode);
    void OnModififyMoney();
    void OnAdjustedMoney();
    void ShowMoney(eng::Label *pLabel, int nAmount);
    int AddObject(const KUiObjAtRegion *pChange, bool bOwn);
    void RemoveObject(const KUiObjAtRegion *pChange, bool bOwn);
    void ClearSide(bool bOwn);
    eng::Rect getRectItem(const eng::Node *pNode) const;

    // Each side has its own map, so the same key can be in use on both sides without a clash.
    std::map<unsigned, KUiItemdObject> m_OwnCells;
    std::map<unsigned, KUiItemdObject> m_PartnerCells;
    eng::Vec2 m_BgOrigin;
    eng::Size m_BgSize;
    // These are plain pointers and the class declares no destructor to release them, so they must
    // not be treated as owning.
    eng::Sprite *m_pBackground = nullptr;
    eng::Node *m_pOwnGrid = nullptr;
    eng::Node *m_pPartnerGrid = nullptr;
    eng::MenuItemSprite *m_pLock = nullptr;
    eng::MenuItemSprite *m_pTrade = nullptr;
    eng::Label *m_pStatus = nullptr;
    eng::Label *m_pPartnerName = nullptr;
    eng::Label *m_pPartnerMoney = nullptr;
    eng::Label *m_pOwnMoney = nullptr;
    eng::EditBox *m_pMoneyBox = nullptr;
    eng::Vec2 m_OwnStart, m_PartnerStart;
    unsigned m_uOwnCounter = 0, m_uPartnerCounter = 0;
    // Held by value and zeroed, so it can be read before a partner has been stored.
    KUiPlayerItem m_Partner = {};
    int m_nMoneyAvailable = 0;
    int m_nMoneyOffered = 0;
    int m_nMode = 0;
    int m_nOwnPick = NO_PICK;
};
