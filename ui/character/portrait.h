#pragma once

#include "platform/engine/fwd.h"
#include "ui/base/kui_callback.h"
#include "ui/base/modal_panel.h"

// The portrait chooser: the portraits that suit the character's sex in a list; a pick sends its
// number to the server and closes the chooser. Main thread only.
class KuiPortrait : public KuiModalPanel {
public:
    enum { TOUCH_PRIORITY = -128, PORTRAIT_COUNT = 35, TAG_CLOSE = 2, FACE_PATH_SIZE = 80 };
    static constexpr const char *kLayoutFile = "ui_panels.ini";
    static constexpr const char *kItemName = "TextButton";
    // 1 for the portraits of female characters, by portrait number − 1.
    static const int s_PortraitSexTable[PORTRAIT_COUNT];

    // Null when init fails.
    static KuiPortrait *create(bool bMale, eng::Ref *pTarget, KuiCallbackN pCallback);

    bool init() override;
    bool ccTouchBegan(eng::Touch *pTouch, eng::TouchEvent *pEvent) override;

    void oktouchEvent(eng::Ref *pSender, eng::TouchEventType type);
    void selectedItemEvent(eng::Ref *pSender, eng::ListViewEventType type);
    void closePopLayer(eng::Node *pSender);

    eng::ListView *list() const { return m_pList; }
    eng::ColorLayer *root() const { return m_pRoot; }

    KuiPortrait() = default;

private:
    void addDialogData(bool bMale);

    eng::Vec2 m_RootPos;
    eng::Size m_RootSize;
    eng::Size m_WinSize;
    eng::ColorLayer *m_pRoot = nullptr;
    eng::ListView *m_pList = nullptr;
};
