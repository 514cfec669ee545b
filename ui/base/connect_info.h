#pragma once

#include "platform/engine/fwd.h"
#include "ui/base/dialog_callback.h"
#include "ui/base/modal_panel.h"

// The modal notice of the scenes before the world: one line of text on a fixed picture with a
// back button. It hides one layer of its caller while it is up, swallows every touch, and only
// its back button restores that layer and calls the caller back. Main thread only.
class KuiConnectInfo : public KuiModalPanel {
public:
    enum { TOUCH_PRIORITY = -128, TEXT_FONT_SIZE = 15, Z_CONTENT = 2 };
    // Where callers put it: tag and z-order in their scene.
    enum { CALLER_TAG = 9999, CALLER_Z = 0 };
    static constexpr const char *kBackgroundSprite = "\\spr\\Ui3\\登入界面\\登陆提示\\系统提示.spr";
    static constexpr const char *kBackSprite = "\\Spr\\Ui3\\登入界面\\登陆提示\\返回.spr";
    static constexpr const char *kFont = "SanFranciscoText-RegularG2.ttf";

    // Text is TCVN3 or UTF-8. Null when the background picture does not load; nothing is
    // hidden then.
    static KuiConnectInfo *create(const char *pText, eng::Node *pHidden, eng::Ref *pTarget, DialogCallback pCallback);
    // Puts a notice up in pCaller in place of the one it shows, if any: pHidden is shown again
    // for the old notice and hidden by the new. False when the notice cannot be made.
    static bool ShowIn(eng::Node *pCaller, const char *pText, eng::Node *pHidden, eng::Ref *pTarget,
                       DialogCallback pCallback);

    bool init() override;
    bool ccTouchBegan(eng::Touch *pTouch, eng::TouchEvent *pEvent) override;

    void mainCancelCallback(eng::Ref *pSender);
    // Restores the hidden layer, calls back with the node, removes the notice.
    void closePopLayer(eng::Node *pNode);

    eng::Sprite *background() const { return m_pBackground; }
    eng::Label *label() const { return m_pLabel; }
    eng::Menu *menu() const { return m_pMenu; }
    eng::Node *hiddenLayer() const { return m_pHidden; }

    KuiConnectInfo() = default;
    ~KuiConnectInfo() override { m_pHidden = nullptr; }

private:
    void addDialogData(const char *pText);

    eng::Vec2 m_bgOrigin;
    eng::Size m_bgSize;
    eng::Sprite *m_pBackground = nullptr;
    eng::Label *m_pLabel = nullptr;
    eng::Menu *m_pMenu = nullptr;
    eng::Node *m_pHidden = nullptr; // not owned
};
