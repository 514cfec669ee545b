#pragma once

#include "platform/engine/fwd.h"
#include "platform/engine/layer.h"
#include "ui/base/kui_callback.h"
#include "ui/chat/news_list.h"

// A news ticker of the main scene: the server's news scroll right to left through a clipped
// strip, newest first, each for its count or its time; the strip hides when nothing is left.
// It never takes touches. Main thread only.
class KuiNewsMessage : public eng::Layer {
public:
    enum { TOUCH_PRIORITY = -128, CLIP_TAG = 1, FONT_SIZE = 12, SCROLL_INTERVAL_MS = 5 };

    // bStyle: the presentation; the main scene uses the scrolling one (false).
    static KuiNewsMessage *create(bool bStyle, eng::Ref *pTarget, KuiCallbackN pCallback);

    bool init() override;
    void update(float dt) override;

    // Queues a message of the server at the core clock (types 0 and 1 only).
    void MessageArrival(const KNewsMessage *pMsg, const _SYSTEMTIME *pTime);

    KNewsMessageList &messages() { return m_Messages; }
    eng::ColorLayer *strip() const { return m_pStrip; }
    eng::ClippingNode *clip() const { return m_pClip; }
    eng::Label *label() const { return m_pLabel; }
    bool isShown() const { return m_bShown; }
    uint32_t startTime() const { return m_uStartTime; }

private:
    void addDialogData(bool bStyle);
    void Reset();
    // Moves the strip to its hidden (true) or visible place.
    void _removeDelegate(bool bHide);

    eng::Ref *m_pTarget = nullptr;
    KuiCallbackN m_pCallback = nullptr;
    eng::Vec2 m_StripAt;
    eng::Size m_StripSize;
    eng::Size m_WinSize;
    eng::ColorLayer *m_pStrip = nullptr;
    eng::ClippingNode *m_pClip = nullptr;
    eng::Label *m_pLabel = nullptr;
    KNewsMessageList m_Messages;
    uint32_t m_uStartTime = 0;
    uint32_t m_uScrollClock = 0;
    bool m_bStyle = false;
    bool m_bShown = false;
};
