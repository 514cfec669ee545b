/*
 * Shows queued message boxes one at a time above the scene. Each visit moves new boxes into the
 * overlay's own queue and, when none is on screen, builds the next as a subtree of dim layer,
 * panel and labels just before drawing. showNext turns touch handling on; a tap on OK or the
 * Return key leads to close, which turns it off. A bare file-wide pointer lets the Return handler
 * find the overlay.
 */
#include "platform/engine/message_box_overlay.h"

#include <algorithm>

#include "platform/engine/defaults.h"
#include "platform/engine/director.h"
#include "platform/engine/label.h"

namespace eng {

namespace {
MessageBoxOverlay *g_overlay = nullptr;
constexpr float kPad = 12;
constexpr float kFontSize = 16;
} // namespace

MessageBoxOverlay *MessageBoxOverlay::create() {
    return createObject<MessageBoxOverlay>();
}

MessageBoxOverlay *MessageBoxOverlay::install() {
    MessageBoxOverlay *o = create();
    Director::instance().setOverlay(o);
    return o;
}

MessageBoxOverlay *MessageBoxOverlay::current() {
    // The pointer names the overlay initialised last, so it counts only while the director still
    // uses that one.
    return g_overlay && Director::instance().overlay() == g_overlay ? g_overlay : nullptr;
}

bool MessageBoxOverlay::init() {
    Layer::init();
    setTouchMode(TouchMode::OneByOne);
    setTouchPriority(defaults::kMessageBoxTouchPriority);
    g_overlay = this;
    return true;
}

MessageBoxOverlay::~MessageBoxOverlay() {
    // A newer overlay may have taken the pointer already, and then it must stay.
    if (g_overlay == this)
        g_overlay = nullptr;
}

void MessageBoxOverlay::showNext() {
    if (m_box) {
        m_box->removeFromParent();
        // m_ok points into the box's subtree, so it must be cleared along with m_box.
        m_box = nullptr;
        m_ok = nullptr;
    }
    if (m_queue.empty()) {
        m_showing = false;
        setTouchEnabled(false);
        return;
    }
    m_shown = m_queue.front();
    m_queue.pop_front();
    m_showing = true;

    const Director &d = Director::instance();
    Size vs = d.visibleSize();
    Vec2 origin = d.visibleOrigin();
    Node *box = Node::create();
    box->setPosition(origin);
    box->addChild(ColorLayer::create(Color4B(0, 0, 0, 160), vs.width, vs.height));

    // 80 percent of the width, held between 60 and 480: a width of 400 gives 320, 1000 gives 480
    // and 50 gives 60.
    float panelW = std::max(60.0f, std::min(vs.width * 0.8f, 480.0f));
    Label *title = Label::create(m_shown.title, "", kFontSize, Size(panelW - 2 * kPad, 0), TextHAlignment::Center);
    Label *text = Label::create(m_shown.text, "", kFontSize, Size(panelW - 2 * kPad, 0), TextHAlignment::Center);
    Label *ok = Label::create("OK", "", kFontSize + 2);
    float panelH =
        kPad + title->contentSize().height + kPad + text->contentSize().height + kPad + ok->contentSize().height + kPad;
    panelH = std::min(panelH, vs.height);
    ColorLayer *panel = ColorLayer::create(Color4B(40, 40, 60, 240), panelW, panelH);
    // With the anchor ignored, the panel's lower left corner and not its middle would land on the
    // centre.
    panel->setIgnoreAnchorPointForPosition(false);
    panel->setAnchorPoint(Vec2(0.5f, 0.5f));
    panel->setPosition(vs.width / 2, vs.height / 2);
    box->addChild(panel);

    // Laid out from the top: with heights of 20, 60 and 22 the panel is 150 high, the title's top
    // is at 138 and the text's at 106. The text then ends at 46, 12 above OK's top at 34.
    float y = panelH - kPad;
    for (Label *l : {title, text}) {
        l->setAnchorPoint(Vec2(0.5f, 1));
        l->setPosition(panelW / 2, y);
        panel->addChild(l);
        y -= l->contentSize().height + kPad;
    }
    ok->setAnchorPoint(Vec2(0.5f, 0));
    ok->setPosition(panelW / 2, kPad);
    ok->setColor(Color3B(255, 220, 120));
    panel->addChild(ok);
    addChild(box);
    m_box = box;
    m_ok = ok;
    setTouchEnabled(true);
}

void MessageBoxOverlay::close() {
    if (!m_showing)
        return;
    m_showing = false;
    if (m_box) {
        m_box->removeFromParent();
        m_box = nullptr;
        m_ok = nullptr;
    }
    setTouchEnabled(false);
    // The next box comes up on the next frame's visit.
}

Rect MessageBoxOverlay::okRect() const {
    if (!m_ok)
        return Rect();
    // A margin around the word makes the button easy to hit.
    Rect r =
        m_ok->nodeToWorldTransform().applyToRect(Rect(0, 0, m_ok->contentSize().width, m_ok->contentSize().height));
    // A 30 by 20 word at (100, 50) gives a 54 by 32 button at (88, 44).
    return Rect(r.minX() - kPad, r.minY() - kPad / 2, r.size.width + 2 * kPad, r.size.height + kPad);
}

void MessageBoxOverlay::visit() {
    for (MessageBoxEntry &e : takeMessageBoxesToShow())
        m_queue.push_back(std::move(e));
    // Comes before the drawing, so a new box appears in this same frame.
    if (!m_showing && !m_queue.empty())
        showNext();
    Layer::visit();
}

bool MessageBoxOverlay::ccTouchBegan(Touch *touch, TouchEvent *) {
    if (!m_showing)
        return false;
    // Kept for ccTouchEnded: a touch must both start and end on OK to close the box.
    m_pressedOk = okRect().contains(touch->location());
    return true; // modal: every touch stops here
}

void MessageBoxOverlay::ccTouchEnded(Touch *touch, TouchEvent *) {
    if (m_showing && m_pressedOk && okRect().contains(touch->location()))
        close();
    m_pressedOk = false;
}

bool messageBoxOverlayTakesReturn() {
    MessageBoxOverlay *o = MessageBoxOverlay::current();
    if (!o || !o->isShowing())
        return false;
    o->close();
    return true;
}

} // namespace eng
