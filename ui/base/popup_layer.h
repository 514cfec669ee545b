#pragma once

#include <cstdint>
#include <string>

#include "platform/engine/fwd.h"
#include "platform/engine/layer.h"
#include "ui/base/dialog_callback.h"

// The modal message box: a background, a title, a wrapped text, a row of buttons and an optional
// countdown. Any button or the end of the countdown calls the opener back once and removes the
// box; it is never re-used. It takes every touch at -128 and swallows it; its own buttons,
// registered after it at the same priority, are asked first. Main thread only.
class PopupLayer : public eng::Layer {
public:
    enum { TOUCH_PRIORITY = -128, COUNTDOWN_FONT_SIZE = 14, TEXT_MAX = 64 };

    // Never null. A background picture that does not load leaves a box of size 0 x 0 (logged);
    // its buttons and countdown still work.
    static PopupLayer *create(const char *pBackground, int nKind = 0);

    void setTitle(const char *pTitle, int nFontSize);
    void setContentText(const char *pText, int nFontSize, int nMarginX, int nMarginY);
    void setCallbackFunc(eng::Ref *pTarget, DialogCallback pCallback);
    bool addButton(const char *pNormal, const char *pSelected, const char *pTitle, int nTag, int nFontSize = 20,
                   int nKind = 0);
    // Frame 0 of a .spr picture (name lower-cased) for every state, scaled.
    bool addButton(const char *pSprName, float fScale, const char *pTitle, int nTag, int nFontSize, int nKind = 1);
    // Closing time = core clock now + ms.
    void setShowTime(uint32_t uMs);

    virtual eng::Menu *getMenuButton() const { return m_pMenu; }
    virtual void setMenuButton(eng::Menu *p);
    virtual eng::Sprite *getSpriteBackGround() const { return m_pBackground; }
    virtual void setSpriteBackGround(eng::Sprite *p);
    virtual eng::Scale9Sprite *getSprite9BackGround() const { return m_pBackground9; }
    virtual void setSprite9BackGround(eng::Scale9Sprite *p);
    virtual eng::Label *getLabelTitle() const { return m_pTitle; }
    virtual void setLabelTitle(eng::Label *p);
    virtual eng::Label *getLabelContentText() const { return m_pContent; }
    virtual void setLabelContentText(eng::Label *p);
    virtual eng::Label *getLabelShowTimeText() const { return m_pCountdown; }
    virtual void setLabelShowTimeText(eng::Label *p);

    // The box size the layout measured from (bw, bh); set on entering.
    const eng::Size &boxSize() const { return m_boxSize; }
    uint32_t closingTime() const { return m_uCloseTime; }

    bool init() override;
    void onEnter() override;
    void onExit() override;
    void update(float dt) override;
    void draw() override;
    bool ccTouchBegan(eng::Touch *pTouch, eng::TouchEvent *pEvent) override;

    // Closes the box: the callback with the item (or nothing), then the removal. At most once.
    void buttonCallback(eng::Ref *pSender);

    PopupLayer();
    ~PopupLayer() override;

private:
    template <class T> void hold(T *&slot, T *p);
    bool initWithBackground(const char *pBackground);
    void addItem(eng::MenuItem *pItem, const char *pTitle, int nTag, int nFontSize, const char *pTitleSection,
                 const char *pFirstSection);

    int m_nMarginX = 0;
    int m_nMarginY = 0;
    uint32_t m_uCloseTime = 0;
    eng::Ref *m_pTarget = nullptr;
    DialogCallback m_pCallback = nullptr;
    eng::Menu *m_pMenu = nullptr;
    eng::Sprite *m_pBackground = nullptr;
    eng::Scale9Sprite *m_pBackground9 = nullptr;
    eng::Label *m_pTitle = nullptr;
    eng::Label *m_pContent = nullptr;
    eng::Label *m_pCountdown = nullptr;
    eng::Size m_winSize;
    eng::Size m_boxSize;
    bool m_bClosed = false;
};

// Plays interface sound 0 through the facade when it exists: every dialog does so on creation.
void PlayDialogOpenSound();
// Whether a deadline of the wrapping core clock is still ahead of now.
inline bool IsDeadlineAhead(uint32_t uDeadline, uint32_t uNow) {
    return static_cast<int32_t>(uDeadline - uNow) > 0;
}
