#pragma once

#include <cstdint>

#include "platform/engine/fwd.h"
#include "ui/base/dialog_callback.h"
#include "ui/base/modal_panel.h"

// The timed bar a server script shows during a lengthy action: a caption over a bar that fills
// with the world's logic frames and closes itself at the end. It claims no touch. Main thread only.
class KuiProgressBar : public KuiModalPanel {
public:
    enum { TOUCH_PRIORITY = -228, TAG_BAR = 1, CAPTION_FONT_SIZE = 12 };
    static constexpr const char *kBackground = "ui/progressbar_back.png";
    static constexpr const char *kBar = "ui/progressbar_bit.png";
    static constexpr const char *kCaptionFont = "fonts/SanFranciscoText-BoldG2.otf";

    // Null when the layer cannot be set up (its background picture does not load). A duration
    // of 0 or below closes the bar at its first update.
    static KuiProgressBar *create(const char *pCaption, int nDuration, eng::Ref *pTarget, DialogCallback pCallback);

    bool init() override;
    void update(float dt) override;
    bool ccTouchBegan(eng::Touch *pTouch, eng::TouchEvent *pEvent) override;

    // The callback with the node (always null here), then the removal.
    void closePopLayer(eng::Node *pNode);

    eng::Sprite *background() const { return m_pBackground; }
    eng::ProgressTimer *bar() const;

    KuiProgressBar() = default;

private:
    void addDialogData(const char *pCaption, int nDuration);

    eng::Size m_winSize;
    eng::Sprite *m_pBackground = nullptr; // a child
    int m_nDuration = 0;
    uint32_t m_uEndFrame = 0;
};
