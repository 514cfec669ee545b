#pragma once

#include "platform/engine/fwd.h"
#include "platform/engine/layer.h"
#include "ui/base/dialog_callback.h"

// The picks of the wager game.
enum FOLK_PICK {
    FOLK_NONE = -1,
    FOLK_STONE = 0,
    FOLK_CLOTH = 1,
    FOLK_SCISSORS = 2,
};

// The rock-paper-scissors panel of a wager trade: the own pick (accepted only while the own offer
// is locked and not yet confirmed), the partner's pick and the outcome of the hand. A child of the
// trade window's background. Main thread only.
class KuiPlayerFolk : public eng::Layer {
public:
    enum { TOUCH_PRIORITY = -128, FONT_SIZE = 16, PICKS = 3 };
    static constexpr const char *kFont = "fonts/SanFranciscoText-BoldG2.otf";
    static constexpr const char *kBackground = "ui/minigame/ott.png";
    static constexpr const char *kPictures[PICKS] = {"ui/minigame/stone.png", "ui/minigame/cloth.png",
                                                     "ui/minigame/forfex.png"};

    static KuiPlayerFolk *create(eng::Ref *pOwner, DialogCallback pCallback);
    bool init() override;
    bool ccTouchBegan(eng::Touch *, eng::TouchEvent *) override { return false; }

    void onSelect(eng::Ref *pSender);
    // 0..2 shows the partner's pick and the outcome; anything else the waiting look.
    void setDestFolk(int nPick);
    void closePopLayer(eng::Node *) { removeFromParent(true); }
    // 1 the own pick wins, 0 a draw, -1 it loses.
    static int Outcome(int nOwn, int nPartner);

    int ownPick() const { return m_nOwnPick; }
    eng::Label *infoLabel() const { return m_pInfo; }
    eng::Label *partnerLabel() const { return m_pPartner; }
    eng::Label *resultLabel() const { return m_pResult; }
    eng::Sprite *partnerPicture() const { return m_pPartnerPicture; }
    eng::MenuItemSprite *button(int n) const { return n >= 0 && n < PICKS ? m_pButtons[n] : nullptr; }

    KuiPlayerFolk() = default;

private:
    void addDialogData();

    bool m_bOpen = false;
    eng::Ref *m_pOwner = nullptr;
    DialogCallback m_pCallback = nullptr;
    eng::Sprite *m_pBackground = nullptr;
    eng::Label *m_pInfo = nullptr;
    eng::Label *m_pPartner = nullptr;
    eng::Label *m_pResult = nullptr;
    eng::Sprite *m_pPartnerPicture = nullptr;
    eng::MenuItemSprite *m_pButtons[PICKS] = {};
    int m_nOwnPick = FOLK_NONE;
};
