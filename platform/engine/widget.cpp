/*
 * Implements the base widget: its switches, its listener, the hit tests that decide whether a
 * touch may reach it, and the lookup of child widgets and pictures. A touch passes through the
 * onTouch methods, which first update the highlight and then tell the listener, so the listener
 * sees the new state.
 */
#include "platform/engine/widget.h"

#include "platform/engine/defaults.h"
#include "platform/engine/sprite_frame.h"
#include "platform/engine/texture_cache.h"

namespace eng {

Widget::Widget() {
    m_anchor = Vec2(defaults::kSprite.anchorX, defaults::kSprite.anchorY);
    m_ignoreAnchor = defaults::kSprite.ignoreAnchor;
}

Widget *Widget::create() {
    return createObject<Widget>();
}

bool Widget::init() {
    return true;
}

// The hook runs only on a real change, so setting the same value twice costs a subclass nothing.
void Widget::setEnabled(bool on) {
    if (m_enabled == on)
        return;
    m_enabled = on;
    onEnabledChanged();
}

void Widget::setHighlighted(bool on) {
    if (m_highlighted == on)
        return;
    m_highlighted = on;
    onPressStateChanged();
}

void Widget::sendTouchEvent(TouchEventType type) {
    if (m_listener) {
        // The listener may drop the last other reference to this widget.
        retain();
        // Calling a copy keeps the running function alive if the listener replaces itself on this
        // widget.
        TouchListener l = m_listener;
        l(this, type);
        release();
    }
}

bool Widget::hitTest(const Vec2 &world) const {
    Vec2 p = convertToNodeSpace(world);
    return Rect(0, 0, m_contentSize.width, m_contentSize.height).contains(p);
}

// Only visibility is checked up to the root; a disabled parent does not stop its children.
bool Widget::canTakeTouch() const {
    if (!m_touchEnabled || !m_enabled)
        return false;
    for (const Node *n = this; n; n = n->parent())
        if (!n->isVisible())
            return false;
    return true;
}

// Starts at the parent, so a widget's own clipping never counts against it. Plain nodes on the way
// up are passed over.
bool Widget::isClippedOut(const Vec2 &world) const {
    for (const Node *n = parent(); n; n = n->parent()) {
        const Widget *w = dynamic_cast<const Widget *>(n);
        if (w && w->clipsChildren() && !w->hitTest(world))
            return true;
    }
    return false;
}

bool Widget::onTouchBegan(const Vec2 &) {
    setHighlighted(true);
    sendTouchEvent(TouchEventType::Began);
    return true;
}

void Widget::onTouchMoved(const Vec2 &world) {
    setHighlighted(hitTest(world));
    sendTouchEvent(TouchEventType::Moved);
}

void Widget::onTouchEnded(const Vec2 &world) {
    // Measured before the highlight hook runs, so a subclass that changes its size there cannot
    // alter the outcome. A release outside the rectangle reports Canceled.
    bool inside = hitTest(world);
    setHighlighted(false);
    sendTouchEvent(inside ? TouchEventType::Ended : TouchEventType::Canceled);
}

void Widget::onTouchCancelled(const Vec2 &) {
    setHighlighted(false);
    sendTouchEvent(TouchEventType::Canceled);
}

namespace {

// Tests a widget before its descendants and never the root itself. Plain nodes are searched
// through, so widgets below them are found too.
template <class Pred> Widget *findWidget(const Node *root, Pred pred) {
    for (Node *c : root->children()) {
        Widget *w = dynamic_cast<Widget *>(c);
        if (w && pred(w))
            return w;
        if (Widget *found = findWidget(c, pred))
            return found;
    }
    return nullptr;
}

} // namespace

Widget *Widget::widgetByTag(int tag) const {
    return findWidget(this, [tag](Widget *w) { return w->tag() == tag; });
}

Widget *Widget::widgetByName(const std::string &name) const {
    return findWidget(this, [&name](Widget *w) { return w->name() == name; });
}

SpriteFrame *widgetFrame(const std::string &name, TextureResType type) {
    if (name.empty())
        return nullptr;
    if (type == TextureResType::Plist)
        if (SpriteFrame *f = SpriteFrameCache::instance().spriteFrameByName(name))
            return f;
    return SpriteFrame::create(widgetTexture(name, type));
}

// For Plist a cached texture under this key wins; otherwise the name goes to addImage, as it does
// for Local.
Texture *widgetTexture(const std::string &name, TextureResType type) {
    if (name.empty())
        return nullptr;
    if (type == TextureResType::Plist)
        if (Texture *t = TextureCache::instance().textureForKey(name))
            return t;
    return TextureCache::instance().addImage(name);
}

} // namespace eng
