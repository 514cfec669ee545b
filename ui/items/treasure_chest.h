#pragma once

#include <cstddef>
#include <string>

#include "platform/engine/fwd.h"
#include "ui/base/dialog_callback.h"
#include "ui/base/modal_panel.h"
#include "ui/items/item_records.h"

// The treasure chest: a ring of 22 prizes with their chances from the server's text, lit frames
// that run around it for one draw or a series of ten, the request for each result and the won
// prize shown in the centre. The server decides every result. The main scene keeps it under tag
// 45 (not modal). Main thread only.
class KuiTreasureChest : public KuiModalPanel {
public:
    enum {
        SLOTS = 22,
        TOUCH_PRIORITY = -128,
        BUTTON_START = 1,
        BUTTON_TEN = 2,
        BUTTON_CLOSE = 1000,
        SLOT_SIZE = 58,
        CENTRE_SIZE = 54,
        CENTRE_X = 171,
        CENTRE_Y = 202,
        LABEL_FONT_SIZE = 14,
        RATE_FONT_SIZE = 11,
        TINT_ALPHA = 150,
        RUN_UP_PACE = 4,
        ASK_AFTER_STEPS = 79,
        WIN_PAUSE = 20,
        TEN_DRAWS = 10,
    };
    static constexpr const char *kBackground = "\\spr\\Ui3\\TreasureChest\\main.spr";
    static constexpr const char *kDrawButton = "\\spr\\Ui3\\TreasureChest\\开始抽奖按钮.spr";
    static constexpr const char *kCloseButton = "\\spr\\Ui3\\TreasureChest\\关闭a.spr";
    static constexpr const char *kSlideFrame = "\\spr\\Ui3\\TreasureChest\\slide.spr";

    // The chances of the prizes in the text (UTF-8): after the first blank line (or from the
    // start), each number of digits, ',' and '.' right before a '%' with its '%', at most 22, in
    // order. Reads only inside [pText, pText + nLen). Returns the count.
    static int ParseRewardRates(const char *pText, size_t nLen, std::string *pRates);

    // Null when the background, a button frame or the layer cannot be made.
    static KuiTreasureChest *create(const char *pText, eng::Ref *pTarget, DialogCallback pCallback);

    bool init() override;
    void update(float dt) override;
    bool ccTouchBegan(eng::Touch *pTouch, eng::TouchEvent *pEvent) override;

    void UpdateData();
    void SetSlidePos(int nPosition);
    void Clear();
    void buttonCallBackFunc(eng::Ref *pSender);
    void closePopLayer(eng::Ref *pSender);
    eng::Rect getRect(const eng::Node *pNode, int) const;

    // Draw state (tests).
    int drawsLeft() const { return m_nDrawsLeft; }
    int stepA() const { return m_nStepA; }
    int stepB() const { return m_nStepB; }
    int delay() const { return m_nDelay; }
    int pace() const { return m_nPace; }
    bool resultRequested() const { return m_bRequested; }
    bool isLit(int nSlot) const { return nSlot >= 0 && nSlot < SLOTS && m_bLit[nSlot]; }
    const std::string &rate(int nSlot) const { return m_Rates[nSlot >= 0 && nSlot < SLOTS ? nSlot : 0]; }
    const KUiItemdObject &slot(int n) const { return m_Slots[n >= 0 && n < SLOTS ? n : 0]; }
    const KUiItemdObject &centre() const { return m_Centre; }
    eng::Sprite *background() const { return m_pBackground; }
    // The running frame of a slot, or null.
    eng::Node *frame(int nSlot) const;
    // A reference point of the ring, from the panel's top-left corner, y downwards.
    static eng::Vec2 SlotPoint(int nSlot);

    KuiTreasureChest() = default;

private:
    bool addDialogData(const char *pText);
    void Light();
    void StepRunners();
    eng::Node *MakeItemPicture(int nIndex);
    void RemoveSlotNodes(int nSlot);
    void SetCountLabel(eng::Node *pLabel, int nIndex);

    eng::Size m_screen;
    eng::Sprite *m_pBackground = nullptr;
    eng::Size m_panelSize;
    eng::Vec2 m_panelOrigin;
    KUiItemdObject m_Slots[SLOTS] = {};
    KUiItemdObject m_Centre{};
    std::string m_Rates[SLOTS];
    bool m_bLit[SLOTS] = {};
    int m_nStepA = 0;
    int m_nStepB = 0;
    int m_nDrawsLeft = 0;
    int m_nDelay = 0;
    int m_nPace = 0;
    bool m_bRequested = false;
};
