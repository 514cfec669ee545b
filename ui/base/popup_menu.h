#pragma once

#include <cstdint>
#include <string>

#include "platform/engine/fwd.h"
#include "platform/engine/layer.h"
#include "ui/base/dialog_callback.h"

// The pick-one list: a vertical column of text buttons over a transparent full-window layer.
// Choosing an entry calls the opener with that entry's "TextButton"; a touch that no entry takes
// calls it with nothing and goes on to what lies below. Either way the menu removes itself.
//
// The list view's own touch is off: as large as the window, it would otherwise swallow every
// touch. A touch that begins on an entry's button still reaches the list as an intercepting
// ancestor (selection start, scrolling, selection end). The entry chosen at the selection end is
// the one whose button the touch began on: the column offset moves the buttons away from their
// entries' rectangles, so the list's own index (by rectangle) is only the fallback.
// Main thread only.
class PopupMenu : public eng::Layer {
public:
    enum { TOUCH_PRIORITY = -128, ENTRY_HEIGHT = 48, TITLE_FONT_SIZE = 14 };
    static constexpr const char *kButtonName = "TextButton";

    static PopupMenu *create(eng::Ref *pTarget, DialogCallback pCallback);

    // Only the normal picture is loaded (kind 0: files; the 9-slice flag is not used).
    bool addButton(const char *pNormal, const char *pPressed, const char *pTitle, int nTag, const eng::Color3B &color,
                   int nKind = 0, uint8_t nOpacity = 255, bool bScale9 = false);

    // With n entries in a window wh high: 48 x (wh x 0.5 / 48 - n + 1), cut, 0 when negative.
    static int ColumnOffset(float fWindowHeight, int nEntries);

    eng::ListView *listView() const { return m_pList; }
    eng::WidgetLayer *widgetLayer() const { return m_pWidgets; }

    bool init() override;
    void onEnter() override;
    bool ccTouchBegan(eng::Touch *pTouch, eng::TouchEvent *pEvent) override;

    // The callback with the node (or nothing), then the removal; at most once.
    void select(eng::Node *pChosen);

    PopupMenu() = default;

private:
    void addDialogData();

    eng::Ref *m_pTarget = nullptr;
    DialogCallback m_pCallback = nullptr;
    eng::Size m_listSize;
    eng::ColorLayer *m_pBackground = nullptr;
    eng::WidgetLayer *m_pWidgets = nullptr;
    eng::ListView *m_pList = nullptr;
    eng::Node *m_pPressed = nullptr; // the button of the touch in progress (a descendant)
    bool m_bClosed = false;
};
