/*
 * Builds the ticker's strip from layout values and drives it once per frame. A new message only
 * enters m_Messages; update later picks it, has Reset put its text in the label and start the
 * scroll, and moves the label to the x the list computes. When a message has passed, the list
 * rotates and the next pick follows in the same frame. m_bShown remembers where the strip stands,
 * so it is moved on a change and not on each frame.
 */
#include "ui/chat/news_message.h"

#include "base/code_page.h"
#include "core/world/core_time.h"
#include "platform/engine/clipping_node.h"
#include "platform/engine/director.h"
#include "platform/engine/draw_node.h"
#include "platform/engine/label.h"
#include "ui/base/dialog_callback.h"
#include "ui/base/layout.h"
#include "ui/base/panel_layout.h"
#include "ui/base/panel_maker.h"

namespace {

const char *const kFile = kPanelsLayoutFile;
const char *const kBoldFont = "fonts/SanFranciscoText-BoldG2.otf";

// F is bound to KuiPanelLayout::G here, so its results are cast to float wherever the engine wants
// a coordinate.
constexpr auto F = &KuiPanelLayout::G;

using KuiPanelLayout::Anchor;

} // namespace

// When a replacement maker is set, its object is returned as it is: neither the arguments nor
// addDialogData reach it. m_bShown starts true with an empty queue, so the first update without a
// message moves the strip to its hidden place.
KuiNewsMessage *KuiNewsMessage::create(bool bStyle, eng::Ref *pTarget, KuiCallbackN pCallback) {
    if (KuiPanelMaker<KuiNewsMessage>::IsSet())
        return KuiPanelMaker<KuiNewsMessage>::Make();
    KuiNewsMessage *p = eng::createObject<KuiNewsMessage>();
    if (!p)
        return nullptr;
    p->addDialogData(bStyle);
    p->m_pTarget = pTarget;
    p->m_pCallback = pCallback;
    p->m_bStyle = bStyle;
    p->m_bShown = true;
    return p;
}

bool KuiNewsMessage::init() {
    if (!eng::Layer::init())
        return false;
    setTouchEnabled(false);
    // Without this update never runs, and queued messages would neither be picked nor scrolled.
    scheduleUpdate();
    setTouchMode(eng::TouchMode::OneByOne);
    setTouchPriority(TOUCH_PRIORITY);
    return true;
}

// Each early return leaves the later members null. update, Reset and _removeDelegate test the
// strip and label for that reason, so the list keeps running even with nothing to draw.
void KuiNewsMessage::addDialogData(bool) {
    m_WinSize = eng::Director::instance().visibleSize();
    const char *const kSize = "KuiNewsMessage.AutoLayout.Size.112.0";
    // The width follows the window: with a visible width of 960, W0 = 2 and W1 = 80 it would be
    // 960 / 2 - 80 = 400.
    const float fW = static_cast<float>(KuiLayout::Div(m_WinSize.width, F(kSize, "W0")) - F(kSize, "W1"));
    const float fH = static_cast<float>(F(kSize, "H1"));
    m_pStrip = eng::ColorLayer::create(eng::Color4B(255, 255, 255, 0), fW, fH);
    if (!m_pStrip)
        return;
    m_pStrip->setPosition(static_cast<float>(F("KuiNewsMessage.Generated.A", "A")),
                          static_cast<float>(F("KuiNewsMessage.Generated.A", "B")));
    addChild(m_pStrip);
    m_StripSize = m_pStrip->contentSize();
    m_StripAt = m_pStrip->position();

    if (eng::ColorLayer *pShade = eng::ColorLayer::create(eng::Color4B(0, 0, 0, 120), fW, fH)) {
        const char *const c = "KuiNewsMessage.Generated.C";
        pShade->setAnchorPoint(Anchor("KuiNewsMessage.AutoLayout.Anchor.131.0"));
        const eng::Size s = pShade->contentSize();
        pShade->setPosition(
            static_cast<float>(KuiLayout::Div(m_StripSize.width, F(c, "A")) - KuiLayout::Div(s.width, F(c, "B"))),
            static_cast<float>(KuiLayout::Div(m_StripSize.height, F(c, "C")) - KuiLayout::Div(s.height, F(c, "D"))));
        m_pStrip->addChild(pShade);
    }

    eng::DrawNode *pStencil = eng::DrawNode::create();
    m_pClip = eng::ClippingNode::create(pStencil);
    if (!m_pClip || !pStencil)
        return;
    // The stencil covers the strip's full width and height, so the label shows just while it is
    // inside that rectangle.
    const eng::Vec2 rect[4] = {eng::Vec2(0, 0), eng::Vec2(fW, 0), eng::Vec2(fW, fH), eng::Vec2(0, fH)};
    pStencil->drawPolygon(rect, 4, eng::Color4F(1, 1, 1, 1), 0, eng::Color4F(1, 1, 1, 1));
    m_pClip->setContentSize(m_StripSize);
    m_pClip->setAnchorPoint(Anchor("KuiNewsMessage.AutoLayout.Anchor.139.0"));
    m_pClip->setPosition(static_cast<float>(KuiLayout::Div(m_StripSize.width, F("KuiNewsMessage.Generated.D", "A"))),
                         static_cast<float>(KuiLayout::Div(m_StripSize.height, F("KuiNewsMessage.Generated.D", "B"))));
    m_pStrip->addChild(m_pClip, 0, CLIP_TAG);

    m_pLabel = eng::Label::create("", kBoldFont, FONT_SIZE);
    if (!m_pLabel)
        return;
    m_pLabel->setColor(eng::Color3B(255, 255, 0));
    m_pLabel->setAnchorPoint(Anchor("KuiNewsMessage.AutoLayout.Anchor.154.0"));
    m_pLabel->setPosition(static_cast<float>(F("KuiNewsMessage.Generated.E", "A")),
                          static_cast<float>(F("KuiNewsMessage.Generated.E", "B")));
    m_pClip->addChild(m_pLabel);
}

void KuiNewsMessage::MessageArrival(const KNewsMessage *pMsg, const _SYSTEMTIME *pTime) {
    // Stamped with the same clock that update gives to PickAMessage, since a timed message's age
    // is measured between the two.
    m_Messages.MessageArrival(pMsg, pTime, IR_GetCurrentTime());
}

void KuiNewsMessage::Reset() {
    const KNewsMessageNode *pNode = m_Messages.current();
    if (!pNode)
        return;
    m_uStartTime = m_uScrollClock = IR_GetCurrentTime();
    int nLabelWidth = 0;
    if (m_pLabel) {
        m_pLabel->setString(tcvn2utf8(pNode->sMsg, static_cast<size_t>(pNode->nMsgLen), 1));
        m_pLabel->setOpacity(255);
        // Measured after setString, because the scroll distance depends on the new text. Without a
        // label the width stays 0 and the scroll still advances.
        nLabelWidth = KuiLayout::ToInt(m_pLabel->contentSize().width);
    }
    m_Messages.ResetScroll(KuiLayout::ToInt(m_StripSize.width), nLabelWidth);
}

void KuiNewsMessage::update(float dt) {
    if (m_Messages.current()) {
        if (IR_IsTimePassed(SCROLL_INTERVAL_MS, m_uScrollClock) && m_Messages.ScrollMsg(dt))
            m_Messages.Rotate();
    }
    // Tested again instead of in an else, so that a message finished just above is replaced before
    // this frame is drawn.
    if (!m_Messages.current()) {
        if (m_Messages.PickAMessage(IR_GetCurrentTime()))
            Reset();
        if (!m_Messages.current()) {
            if (m_bShown) {
                m_bShown = false;
                _removeDelegate(true);
            }
            return;
        }
    }
    if (!m_bShown) {
        m_bShown = true;
        _removeDelegate(false);
    }
    if (m_pLabel)
        m_pLabel->setPosition(static_cast<float>(m_Messages.textX()),
                              static_cast<float>(F("KuiNewsMessage.Generated.H", "A")));
}

void KuiNewsMessage::_removeDelegate(bool bHide) {
    if (!m_pStrip)
        return;
    // The hidden x is a multiple of the window width and so moves with the screen size, while the
    // visible place is read straight from the layout.
    if (bHide)
        m_pStrip->setPosition(static_cast<float>(m_WinSize.width * F("KuiNewsMessage.Generated.F", "A")),
                              static_cast<float>(F("KuiNewsMessage.Generated.F", "B")));
    else
        m_pStrip->setPosition(static_cast<float>(F("KuiNewsMessage.Generated.G", "A")),
                              static_cast<float>(F("KuiNewsMessage.Generated.G", "B")));
}
