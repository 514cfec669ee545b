#pragma once

#include <cstdint>

#include "core/world/ui_records.h"
#include "platform/engine/edit_box.h"
#include "platform/engine/fwd.h"
#include "ui/base/dialog_callback.h"
#include "ui/base/modal_panel.h"

// The commercial actions the confirmation asks a count or a price for.
enum TRADE_CONFIRM_ACTION {
    TRADE_CONFIRM_NPC_BUY = 0,
    TRADE_CONFIRM_SELL = 1,
    TRADE_CONFIRM_REPAIR = 2,
    TRADE_CONFIRM_SPLIT = 4,
    TRADE_CONFIRM_PRICE_TAELS = 5,
    TRADE_CONFIRM_PRICE_COINS = 6,
    TRADE_CONFIRM_STALL_BUY = 7,
    TRADE_CONFIRM_AUCTION_BUY = 8,
    TRADE_CONFIRM_CURRENCY_BUY = 9,
};

// The small modal popup that asks for the count or price of one commercial action on one item,
// shows the total and sends the action when confirmed. It claims every touch at -128; its edit
// box (-129) and its menu (-128, registered after it) are asked first. The opener's callback
// runs exactly once, with a sender whose tag is 1 (confirmed) or 0 (cancelled). Main thread only.
class KuiTradeConfirm : public KuiModalPanel, public eng::EditBoxDelegate {
public:
    enum {
        TOUCH_PRIORITY = -128,
        FONT_SIZE = 14,
        EDIT_FONT_SIZE = 24,
        CURRENCY_BUY_MAX = 32767,
        MEDICINE_CAP = 60,
        MEDICINE_CAP_EXPANDED = 65,
        EXPANDED_ROWS = 5,
        NO_LIMIT = 2147483647,
    };
    static constexpr const char *kFont = "fonts/SanFranciscoText-BoldG2.otf";
    // Readable forms of the pak paths (GBK in the paks).
    static constexpr const char *kRoot = "\\Spr\\Ui3\\特殊对话条\\输入文字条.spr";
    static constexpr const char *kBackBuy = "\\Spr\\Ui3\\特殊对话条\\输入文字条－买进.spr";
    static constexpr const char *kBackSell = "\\Spr\\Ui3\\特殊对话条\\输入文字条－卖出.spr";
    static constexpr const char *kBackRepair = "\\Spr\\Ui3\\特殊对话条\\输入文字条－修理.spr";
    static constexpr const char *kBackSplit = "\\Spr\\Ui3\\特殊对话条\\输入文字条－修理2.spr";
    static constexpr const char *kOk = "\\Spr\\Ui3\\特殊对话条\\输入文字条－确定.spr";
    static constexpr const char *kCancel = "\\Spr\\Ui3\\特殊对话条\\输入文字条－取消.spr";

    // Null when the root picture cannot be read: the opener then has no confirmation to wait for.
    static KuiTradeConfirm *create(const KUiObjAtContRegion *pRegion, const KUiItemBuySelInfo *pInfo, int nAction,
                                   eng::Ref *pTarget, DialogCallback pCallback);

    bool init() override;
    void update(float dt) override;
    bool ccTouchBegan(eng::Touch *pTouch, eng::TouchEvent *pEvent) override;
    void editBoxTextChanged(eng::EditBox *pBox, const std::string &text) override;
    void editBoxEditingDidEnd(eng::EditBox *pBox) override;

    void confirmCallBackFunc(eng::Ref *pSender);
    void cancelCallBackFunc(eng::Ref *pSender);

    // Goods index of an NPC purchase (kind 9), else -1.
    int GetNpcBuyItemIndex() const;
    int GetBuyNumberLimit() const;
    int ClampBuyNumber(int n) const { return n < 0 ? 0 : n > GetBuyNumberLimit() ? GetBuyNumberLimit() : n; }

    bool isOpen() const { return m_bOpen; }
    int action() const { return m_nAction; }
    eng::EditBox *editBox() const { return m_pEdit; }
    eng::Label *totalLabel() const { return m_pTotal; }
    eng::Label *nameLabel() const { return m_pName; }
    const KUiItemBuySelInfo &info() const { return m_Info; }

    KuiTradeConfirm() = default;

private:
    void addDialogData(const KUiObjAtContRegion *pRegion, const KUiItemBuySelInfo *pInfo, int nAction);
    void Close(eng::Ref *pSender, int nTag);
    int BoxNumber() const;
    void SetBox(int n);

    eng::Vec2 m_RootOrigin;
    eng::Size m_RootSize;
    eng::Sprite *m_pRoot = nullptr;
    eng::Label *m_pName = nullptr;
    eng::Label *m_pTotal = nullptr;
    eng::EditBox *m_pEdit = nullptr;
    KUiObjAtContRegion m_Region = {};
    KUiItemBuySelInfo m_Info = {};
    int m_nOwn = 0;
    int m_nLastCount = 0;
    bool m_bCorrecting = false;
    int m_nAction = TRADE_CONFIRM_NPC_BUY;
};
