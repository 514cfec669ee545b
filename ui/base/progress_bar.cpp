/*
 * Shows a captioned bar whose fill is worked out from the world's loop counter and an end frame
 * fixed when the bar is built. init makes the background and takes the touch priority;
 * addDialogData needs that background, because it hangs the caption and the bar on it. After that
 * update drives the panel: it looks the bar up by tag, sets the percentage and closes through
 * closePopLayer. Progress is recomputed from m_nDuration and m_uEndFrame at each update, so a
 * skipped update loses nothing.
 */
#include "ui/base/progress_bar.h"

#include "base/code_page.h"
#include "core/world/sub_world_set.h"
#include "platform/engine/director.h"
#include "platform/engine/label.h"
#include "platform/engine/progress_timer.h"
#include "platform/engine/sprite.h"
#include "platform/engine/touch_dispatcher.h"
#include "ui/base/game_globals.h"
#include "ui/base/layout.h"
#include "ui/base/panel_layout.h"
#include "ui/base/popup_layer.h"

namespace {

const char *const kFile = kPanelsLayoutFile;

constexpr auto F = &KuiPanelLayout::G;

uint32_t WorldFrame() {
    return static_cast<uint32_t>(g_SubWorldSet.m_nLoopRate);
}

} // namespace

KuiProgressBar *KuiProgressBar::create(const char *pCaption, int nDuration, eng::Ref *pTarget,
                                       DialogCallback pCallback) {
    return Open<KuiProgressBar>(pTarget, pCallback, true,
                                [&](KuiProgressBar *q) { q->addDialogData(pCaption, nDuration); });
}

bool KuiProgressBar::init() {
    if (!eng::Layer::init())
        return false;
    m_winSize = eng::Director::instance().winSize();
    m_pBackground = eng::Sprite::create(kBackground);
    if (!m_pBackground)
        return false;
    const char *s = "KuiProgressBar.Generated.A";
    m_pBackground->setPosition(static_cast<float>(KuiLayout::Div(m_winSize.width, F(s, "A"))),
                               static_cast<float>(KuiLayout::Div(m_winSize.height, F(s, "B"))));
    addChild(m_pBackground);
    TakeTouches(TOUCH_PRIORITY);
    return true;
}

void KuiProgressBar::addDialogData(const char *pCaption, int nDuration) {
    // Without the shell there is no bar and m_nDuration stays 0; update also does nothing until a
    // shell exists, and then closes the panel.
    if (!g_pCoreShell)
        return;
    m_nDuration = nDuration;
    // A duration of 90 started at frame 1000 ends at frame 1090.
    m_uEndFrame = static_cast<uint32_t>(nDuration) + WorldFrame();
    const eng::Size bg = m_pBackground->contentSize();
    eng::Label *pCaptionLabel =
        eng::Label::create(tcvn2utf8(pCaption ? pCaption : "", 1), kCaptionFont, CAPTION_FONT_SIZE, eng::Size(150, 24),
                           eng::TextHAlignment::Center, eng::TextVAlignment::Center);
    if (pCaptionLabel) {
        pCaptionLabel->setColor(eng::Color3B(255, 255, 0));
        const char *s = "KuiProgressBar.Generated.B";
        pCaptionLabel->setPosition(static_cast<float>(KuiLayout::Div(bg.width, F(s, "A"))),
                                   static_cast<float>(bg.height - F(s, "B")));
        m_pBackground->addChild(pCaptionLabel);
    }
    eng::Sprite *pBit = eng::Sprite::create(kBar);
    eng::ProgressTimer *pBar = pBit ? eng::ProgressTimer::create(pBit) : nullptr;
    // The panel stays up with its caption for now; update finds no bar and closes it.
    if (!pBar)
        return;
    pBar->setPercentage(1);
    pBar->setType(eng::ProgressTimer::Type::Bar);
    // Change along x only, with the midpoint at x 0, makes the bar grow from its left edge to the
    // right.
    pBar->setBarChangeRate(eng::Vec2(1, 0));
    pBar->setMidpoint(eng::Vec2(0, 0));
    pBar->setAnchorPoint(KuiLayout::Point(kFile, "KuiProgressBar.AutoLayout.Anchor.83.0", "AnchorPoint"));
    pBar->setPosition(static_cast<float>(F("KuiProgressBar.Generated.C", "A")),
                      static_cast<float>(F("KuiProgressBar.Generated.C", "B")));
    // The tag is how bar() finds it again; no pointer is kept.
    m_pBackground->addChild(pBar, 1, TAG_BAR);
}

eng::ProgressTimer *KuiProgressBar::bar() const {
    return dynamic_cast<eng::ProgressTimer *>(m_pBackground->childByTag(TAG_BAR));
}

void KuiProgressBar::update(float) {
    if (!m_bOpen || m_bClosed || !g_pCoreShell)
        return;
    eng::ProgressTimer *pBar = bar();
    // A duration of 0 or below has an end frame that may have wrapped below the counter.
    if (!pBar || m_nDuration <= 0) {
        closePopLayer(nullptr);
        return;
    }
    const uint32_t now = WorldFrame();
    if (now >= m_uEndFrame) {
        closePopLayer(nullptr);
        return;
    }
    // Multiplying first keeps the integer division useful: with 50 of 200 frames left, 5000 / 200
    // is 25 and the bar shows 75. With 1 frame of 200 left the result is cut to 0, so the panel
    // closes just before its end frame.
    const uint32_t left = (m_uEndFrame - now) * 100u / static_cast<uint32_t>(m_nDuration);
    if (left > 0)
        pBar->setPercentage(static_cast<float>(100u - left));
    else
        closePopLayer(nullptr);
}

bool KuiProgressBar::ccTouchBegan(eng::Touch *, eng::TouchEvent *) {
    return false;
}

void KuiProgressBar::closePopLayer(eng::Node *pNode) {
    CloseModal(pNode);
}
