#pragma once

#include <string>

#include "core/world/ui_records.h"
#include "platform/engine/fwd.h"
#include "platform/engine/widget.h"
#include "ui/base/kui_callback.h"
#include "ui/base/modal_panel.h"

// Kinds of the information popup beside the request kinds of the system messages (a request
// kind answers through the facade with the player record).
enum INFORMATION_KIND {
    INFORMATION_KIND_COUNTDOWN = -3, // the reconnect count-down: reconnect now or quit
    INFORMATION_KIND_NOTICE = -2,    // a plain notice
    INFORMATION_KIND_FATAL = -1,     // a fatal account or version message: quits
    INFORMATION_KIND_REVIVE_HOME = 3,
    INFORMATION_KIND_TEAM_INVITE = 8,
    INFORMATION_KIND_TEAM_APPLY = 9,
    INFORMATION_KIND_FRIEND_REQUEST = 12,
    INFORMATION_KIND_TRADE_INVITE = 13,
    INFORMATION_KIND_GAME_INVITE = 14,
    INFORMATION_KIND_TONG_APPLY = 15,
};

// The game's one yes/no box: a text and one or two buttons chosen by its kind. Every button
// closes it; the accepting or refusing answer goes to the facade or the main scene first. It
// claims every touch at -128 (its buttons sit one priority before it). Main thread only.
class KuiInformation : public KuiModalPanel {
public:
    enum { TOUCH_PRIORITY = -128 };
    static constexpr const char *kBackground = "\\Spr\\Ui3\\NPC对话条\\对话条2.spr";
    static constexpr const char *kAccept = "1";
    static constexpr const char *kRefuse = "0";

    // The text (TCVN3) and the player record are copied. Null without the background picture.
    static KuiInformation *create(const char *pText, int nKind, const KUiPlayerItem *pPlayer, eng::Ref *pTarget,
                                  KuiCallbackN pCallback);

    bool init() override;
    bool ccTouchBegan(eng::Touch *, eng::TouchEvent *) override { return true; }

    // The buttons' listener (nType an eng::TouchEventType).
    void touchEvent(eng::Ref *pSender, int nType);
    void buttonCallBackFunc(eng::Ref *pSender);
    // The opener's callback with the sender, then the removal.
    void closePopLayer(eng::Node *pSender);
    void closeSelf() { closePopLayer(this); }

    const std::string &text() const { return m_Text; }
    int kind() const { return m_nKind; }
    const KUiPlayerItem &player() const { return m_Player; }
    bool isOpen() const { return m_bOpen; }
    eng::Sprite *background() const { return m_pBackground; }
    eng::Label *label() const { return m_pLabel; }
    eng::WidgetLayer *widgets() const { return m_pWidgets; }
    // The button whose answer is that key, or null.
    eng::Button *button(const char *pKey) const;

private:
    void addDialogData(const char *pText, int nKind, const KUiPlayerItem *pPlayer);
    void addButton(const char *pCaption, const char *pSection, int nTag, const char *pKey);
    void runAction(int nTag, bool bAccept);

    eng::Vec2 m_BackgroundAt;
    eng::Size m_BackgroundSize;
    eng::Sprite *m_pBackground = nullptr;
    eng::Label *m_pLabel = nullptr;
    eng::WidgetLayer *m_pWidgets = nullptr;
    KUiPlayerItem m_Player{};
    int m_nKind = -1;
    std::string m_Text;
};
