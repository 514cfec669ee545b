/*
 * Routes each touch to one widget and to the list views around it. A began touch picks the target
 * and stores it in m_pressed and m_lists, each entry holding a reference; moves and the end use
 * those stored targets without searching again. A list may take the touch over while it moves,
 * which cancels the pressed widget.
 */
#include "platform/engine/widget_layer.h"

#include <algorithm>

#include "platform/engine/list_view.h"
#include "platform/engine/widget.h"

namespace eng {

WidgetLayer *WidgetLayer::create() {
    return createObject<WidgetLayer>();
}

bool WidgetLayer::init() {
    Layer::init();
    setTouchMode(TouchMode::OneByOne);
    setTouchEnabled(true);
    return true;
}

WidgetLayer::~WidgetLayer() {
    drop();
}

void WidgetLayer::addWidget(Widget *widget) {
    if (widget)
        addChild(widget);
}

void WidgetLayer::removeWidget(Widget *widget) {
    // Only direct children are removed; a widget nested in another one stays where it is.
    if (widget && widget->parent() == this)
        removeChild(widget);
}

namespace {

template <class Pred> Widget *findIn(const Node *root, Pred pred) {
    for (Node *c : root->children()) {
        Widget *w = dynamic_cast<Widget *>(c);
        if (w && pred(w))
            return w;
        if (Widget *f = findIn(c, pred))
            return f;
    }
    return nullptr;
}

// Topmost first: later children draw over earlier ones, descendants over their parent.
Widget *topmost(Node *root, const Vec2 &p) {
    // The reverse walk below matches the drawing order only once the children are sorted.
    root->sortAllChildren();
    const std::vector<Node *> &kids = root->children();
    for (auto it = kids.rbegin(); it != kids.rend(); ++it) {
        Node *c = *it;
        if (!c->isVisible())
            continue;
        // Children come before their parent and regardless of its rectangle, so one that sticks
        // out can still be hit unless an ancestor clips it.
        if (Widget *w = topmost(c, p))
            return w;
        Widget *w = dynamic_cast<Widget *>(c);
        if (w && w->takesLayerTouches() && w->canTakeTouch() && w->hitTest(p) && !w->isClippedOut(p))
            return w;
    }
    return nullptr;
}

} // namespace

Widget *WidgetLayer::widgetByTag(int tag) const {
    return findIn(this, [tag](Widget *w) { return w->tag() == tag; });
}

Widget *WidgetLayer::widgetByName(const std::string &name) const {
    return findIn(this, [&name](Widget *w) { return w->name() == name; });
}

Widget *WidgetLayer::widgetAt(const Vec2 &world) const {
    return topmost(const_cast<WidgetLayer *>(this), world);
}

// Only gives back the references; no touch method is called on the targets.
void WidgetLayer::drop() {
    if (m_pressed)
        m_pressed->release();
    m_pressed = nullptr;
    for (ListView *l : m_lists)
        l->release();
    m_lists.clear();
}

bool WidgetLayer::ccTouchBegan(Touch *touch, TouchEvent *) {
    if (!isVisible())
        return false;
    for (Node *n = parent(); n; n = n->parent())
        if (!n->isVisible())
            return false;
    Vec2 p = touch->location();
    Widget *w = widgetAt(p);
    if (!w)
        return false;
    drop();
    // Starts at the hit widget itself, so a list that was hit is included, and nested lists are
    // stored innermost first.
    for (Node *n = w; n; n = n->parent())
        if (ListView *l = dynamic_cast<ListView *>(n)) {
            l->retain();
            m_lists.push_back(l);
        }
    // A list that was hit directly gets the touch only through its intercept calls, and m_pressed
    // stays null.
    if (!dynamic_cast<ListView *>(w)) {
        w->retain();
        m_pressed = w;
        w->onTouchBegan(p);
    }
    std::vector<ListView *> lists = m_lists;
    for (ListView *l : lists)
        l->interceptBegan(p);
    return true;
}

void WidgetLayer::ccTouchMoved(Touch *touch, TouchEvent *) {
    Vec2 p = touch->location();
    bool cancel = false;
    std::vector<ListView *> lists = m_lists;
    // The call stands left of the || so that every list sees the move. With two lists, a true from
    // the first does not skip the second.
    for (ListView *l : lists)
        cancel = l->interceptMoved(p) || cancel;
    if (!m_pressed)
        return;
    Widget *w = m_pressed;
    if (cancel) {
        // Cleared before the callback, so a drop() made from inside it cannot release the widget a
        // second time.
        m_pressed = nullptr;
        w->onTouchCancelled(p);
        w->release();
        return;
    }
    w->onTouchMoved(p);
}

void WidgetLayer::finishTouch(const Vec2 &p, bool cancelled) {
    Widget *w = m_pressed;
    std::vector<ListView *> lists;
    // The references move to locals first; if a callback makes the layer exit, drop() finds
    // nothing left to release.
    lists.swap(m_lists);
    m_pressed = nullptr;
    if (w) {
        if (cancelled)
            w->onTouchCancelled(p);
        else
            w->onTouchEnded(p);
        w->release();
    }
    for (ListView *l : lists) {
        if (cancelled)
            l->interceptCancelled();
        else
            l->interceptEnded(p);
        l->release();
    }
}

void WidgetLayer::ccTouchEnded(Touch *touch, TouchEvent *) {
    finishTouch(touch->location(), false);
}

void WidgetLayer::ccTouchCancelled(Touch *touch, TouchEvent *) {
    finishTouch(touch->location(), true);
}

void WidgetLayer::onExit() {
    drop();
    Layer::onExit();
}

} // namespace eng
