/*
 * Keeps a vertical list of widgets inside one inner node and scrolls by moving that node, not the
 * items. Changes to items, gravity or size only set a dirty flag; the layout is redone by the next
 * update, visit, touch start or scroll call. Touch handlers and the timed animation both write the
 * same offset, which placeInner turns into a position. A touch start stops a running animation,
 * and a release past an end starts a new one.
 */
#include "platform/engine/list_view.h"

#include <GLES2/gl2.h>
#include <algorithm>
#include <cmath>

#include "platform/engine/defaults.h"
#include "platform/engine/director.h"
#include "platform/engine/gl_state.h"

namespace eng {

ListView *ListView::create() {
    return createObject<ListView>();
}

bool ListView::init() {
    m_touchEnabled = true;
    m_inner = Node::create();
    // The list holds its own reference, given back in the destructor, so the pointer stays valid
    // apart from the child list.
    m_inner->retain();
    addChild(m_inner);
    return true;
}

ListView::~ListView() {
    for (Widget *w : m_items)
        w->release();
    if (m_inner)
        m_inner->release();
}

void ListView::onEnter() {
    Layout::onEnter();
    scheduleUpdate();
}

void ListView::setGravity(ListViewGravity gravity) {
    m_gravity = gravity;
    m_dirty = true;
}

void ListView::pushBackCustomItem(Widget *item) {
    insertCustomItem(item, static_cast<int>(m_items.size()));
}

// An index equal to the count appends. Each item is retained here for m_items, besides its place
// in the tree.
void ListView::insertCustomItem(Widget *item, int index) {
    if (!item || index < 0 || index > static_cast<int>(m_items.size()))
        return;
    item->retain();
    m_items.insert(m_items.begin() + index, item);
    m_inner->addChild(item);
    m_dirty = true;
}

void ListView::removeItem(int index) {
    if (index < 0 || index >= static_cast<int>(m_items.size()))
        return;
    Widget *w = m_items[static_cast<size_t>(index)];
    m_items.erase(m_items.begin() + index);
    // The reference held for m_items keeps the widget alive through the removal; it is released
    // only afterwards.
    w->removeFromParent();
    w->release();
    if (m_selected >= static_cast<int>(m_items.size()))
        m_selected = -1;
    m_dirty = true;
}

void ListView::moveItemToEnd(int index) {
    if (index < 0 || index >= static_cast<int>(m_items.size()))
        return;
    Widget *w = m_items[static_cast<size_t>(index)];
    // Rotating keeps the order of the others: A, B, C with index 0 becomes B, C, A.
    std::rotate(m_items.begin() + index, m_items.begin() + index + 1, m_items.end());
    // Drawn last among its z, as an item pushed anew is.
    m_inner->reorderChild(w, w->zOrder());
    m_dirty = true;
}

// On an empty list this passes -1, which removeItem ignores.
void ListView::removeLastItem() {
    removeItem(static_cast<int>(m_items.size()) - 1);
}

void ListView::removeAllItems() {
    while (!m_items.empty())
        removeLastItem();
    m_offset = 0;
}

Widget *ListView::itemAt(int index) const {
    if (index < 0 || index >= static_cast<int>(m_items.size()))
        return nullptr;
    return m_items[static_cast<size_t>(index)];
}

// Uses the total height from the last layout. Items shorter than the view give 0, so there is
// nothing to scroll.
float ListView::maxScroll() const {
    return std::max(0.0f, m_total - m_contentSize.height);
}

void ListView::setContentSize(const Size &size) {
    Layout::setContentSize(size);
    m_dirty = true;
}

// Stacks items downwards from y = m_total, so the last one ends at 0. Heights 60 and 90 give a
// total of 150, with the items' lower edges at 90 and 0.
void ListView::refreshView() {
    m_total = 0;
    for (Widget *w : m_items)
        m_total += w->contentSize().height * w->scaleY();
    float y = m_total;
    float W = m_contentSize.width;
    for (Widget *w : m_items) {
        float iw = w->contentSize().width * w->scaleX(), ih = w->contentSize().height * w->scaleY();
        y -= ih;
        float x = 0;
        if (m_gravity == ListViewGravity::Right)
            x = W - iw;
        else if (m_gravity == ListViewGravity::CenterHorizontal)
            x = (W - iw) / 2;
        // A position places the anchor point, so the anchor's share of the scaled size is added to
        // the lower left corner. A 40 wide item with anchor 0.5 at x 10 is set to 30.
        Vec2 a = w->isIgnoreAnchorPointForPosition() ? Vec2() : w->anchorPoint();
        w->setPosition(x + a.x * iw, y + a.y * ih);
    }
    m_dirty = false;
    // A drag or an animation may hold the offset past an end for a while, so it is clamped only
    // when neither runs.
    if (!m_tracking && !m_animating)
        m_offset = std::min(std::max(0.0f, m_offset), maxScroll());
    placeInner();
}

// Offset 0 puts the top of the items at the top of the view. With view height 100 and total 150,
// the inner node goes from -50 at offset 0 to 0 at the largest offset, 50.
void ListView::placeInner() {
    m_inner->setPosition(0, m_contentSize.height - m_total + m_offset);
}

// The layout comes first so that the inner node is placed with the current total; clearing the
// animation stops update from overwriting the jump.
void ListView::jumpToTop() {
    refreshView();
    m_animating = false;
    m_offset = 0;
    placeInner();
}

void ListView::jumpToBottom() {
    refreshView();
    m_animating = false;
    m_offset = maxScroll();
    placeInner();
}

void ListView::animateTo(float target, float seconds) {
    // Jumps at once, which also keeps update from dividing by a zero duration.
    if (seconds <= 0) {
        m_animating = false;
        m_offset = target;
        placeInner();
        return;
    }
    m_animating = true;
    m_from = m_offset;
    m_to = target;
    m_elapsed = 0;
    m_duration = seconds;
}

void ListView::scrollToTop(float seconds, bool) {
    refreshView();
    animateTo(0, seconds);
}

void ListView::scrollToBottom(float seconds, bool) {
    refreshView();
    animateTo(maxScroll(), seconds);
}

void ListView::update(float dt) {
    if (m_dirty)
        refreshView();
    if (!m_animating)
        return;
    m_elapsed += dt;
    float t = std::min(1.0f, m_elapsed / m_duration);
    // Starts fast and slows towards the end: halfway through the time, 0.75 of the way is done, so
    // a move from 0 to 50 stands at 37.5.
    float eased = 1 - (1 - t) * (1 - t);
    m_offset = m_from + (m_to - m_from) * eased;
    if (t >= 1)
        m_animating = false, m_offset = m_to;
    placeInner();
}

void ListView::visit() {
    if (!m_visible)
        return;
    // Catches changes made after this frame's update, so the items are not drawn in an old layout.
    if (m_dirty)
        refreshView();
    // Scissor in frame pixels (GL's origin: bottom left), within any scissor already on.
    const Director &d = Director::instance();
    Rect box = nodeToWorldTransform().applyToRect(Rect(0, 0, m_contentSize.width, m_contentSize.height));
    float sx = d.scaleX() > 0 ? d.scaleX() : 1, sy = d.scaleY() > 0 ? d.scaleY() : 1;
    // Lower edges round down and upper edges round up, so a partly covered pixel stays inside the
    // box.
    int x0 = static_cast<int>(std::floor((box.minX() - d.visibleOrigin().x) * sx));
    int y0 = static_cast<int>(std::floor((box.minY() - d.visibleOrigin().y) * sy));
    int x1 = static_cast<int>(std::ceil((box.maxX() - d.visibleOrigin().x) * sx));
    int y1 = static_cast<int>(std::ceil((box.maxY() - d.visibleOrigin().y) * sy));
    GLboolean was = glIsEnabled(GL_SCISSOR_TEST);
    GLint old[4] = {0, 0, 0, 0};
    if (was) {
        glGetIntegerv(GL_SCISSOR_BOX, old);
        x0 = std::max(x0, old[0]), y0 = std::max(y0, old[1]);
        x1 = std::min(x1, old[0] + old[2]), y1 = std::min(y1, old[1] + old[3]);
    }
    // Pending drawing is flushed before the scissor changes, and again after the children, so that
    // each batch is drawn under its own scissor.
    glstate::flushPending();
    glEnable(GL_SCISSOR_TEST);
    // Boxes that do not overlap would give a negative size, which GL rejects; zero cuts everything
    // away.
    glScissor(x0, y0, std::max(0, x1 - x0), std::max(0, y1 - y0));
    Layout::visit();
    glstate::flushPending();
    if (was)
        glScissor(old[0], old[1], old[2], old[3]);
    else
        glDisable(GL_SCISSOR_TEST);
}

void ListView::send(ListViewEventType type) {
    if (m_listListener) {
        // The listener may drop the last other reference to the list or set a new listener, so the
        // list is retained and a copy is called.
        retain();
        Listener l = m_listListener;
        l(this, type);
        release();
    }
}

// Lays out first so the hit test sees current positions. The first item containing the point wins;
// with no hit the index stays -1, and the start event is sent all the same.
void ListView::interceptBegan(const Vec2 &world) {
    if (m_dirty)
        refreshView();
    m_tracking = true;
    m_scrolling = false;
    m_animating = false;
    m_start = m_last = world;
    m_selected = -1;
    for (size_t i = 0; i < m_items.size(); ++i) {
        Widget *w = m_items[i];
        Vec2 p = w->convertToNodeSpace(world);
        if (Rect(0, 0, w->contentSize().width, w->contentSize().height).contains(p)) {
            m_selected = static_cast<int>(i);
            break;
        }
    }
    // An item may be smaller than what it holds (grid rows of no height): a touched widget of
    // its own selects it then.
    for (size_t i = 0; i < m_items.size() && m_selected < 0; ++i)
        for (Node *c : m_items[i]->children()) {
            auto *w = dynamic_cast<Widget *>(c);
            if (w && w->isTouchEnabled() && w->isVisible() && w->hitTest(world)) {
                m_selected = static_cast<int>(i);
                break;
            }
        }
    send(ListViewEventType::SelectedItemStart);
}

bool ListView::interceptMoved(const Vec2 &world) {
    if (!m_tracking)
        return false;
    bool tookOver = false;
    if (!m_scrolling) {
        float dx = world.x - m_start.x, dy = world.y - m_start.y;
        // The distance counts in any direction, so a sideways move also starts scrolling. True is
        // returned only for the move that crosses the threshold.
        if (std::sqrt(dx * dx + dy * dy) > defaults::kListScrollThreshold) {
            m_scrolling = true;
            tookOver = true;
        }
    }
    if (m_scrolling) {
        // Measured from the previous move, not from the start, so the list does not jump when
        // scrolling begins. Moves from y 100 to 105 and then 110 scroll by 5.
        float dy = world.y - m_last.y;
        float maxS = maxScroll();
        if (m_bounce) {
            // Past the ends the drag counts half.
            if (m_offset < 0 || m_offset > maxS)
                dy *= 0.5f;
            m_offset += dy;
        } else {
            m_offset = std::min(std::max(0.0f, m_offset + dy), maxS);
        }
        placeInner();
    }
    m_last = world;
    return tookOver;
}

void ListView::interceptEnded(const Vec2 &world) {
    if (!m_tracking)
        return;
    // Stored before the end event goes out, so the listener can read it.
    m_touchEnd = world;
    m_tracking = false;
    if (!m_scrolling) {
        send(ListViewEventType::SelectedItemEnd);
        return;
    }
    m_scrolling = false;
    float maxS = maxScroll();
    if (m_offset < 0)
        animateTo(0, defaults::kListBounceSeconds);
    else if (m_offset > maxS)
        animateTo(maxS, defaults::kListBounceSeconds);
}

// Sends no event and leaves the touch end position alone; a list dragged past an end still springs
// back.
void ListView::interceptCancelled() {
    bool wasScrolling = m_scrolling;
    m_tracking = m_scrolling = false;
    if (wasScrolling) {
        float maxS = maxScroll();
        if (m_offset < 0 || m_offset > maxS)
            animateTo(std::min(std::max(0.0f, m_offset), maxS), defaults::kListBounceSeconds);
    }
}

} // namespace eng
