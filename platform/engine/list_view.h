#pragma once

#include <functional>
#include <vector>

#include "platform/engine/layout.h"

namespace eng {

enum class ListViewGravity { Left = 0, Right = 1, CenterHorizontal = 2 };
enum class ListViewEventType { SelectedItemStart = 0, SelectedItemEnd = 1 };

// A vertical scrolling list of widgets, laid out top to bottom by their content size with no
// margin, x by gravity, and cut to the view's rectangle. Items may draw outside their own height.
//
// A touch that begins on the list or on a widget inside it reaches the list too (the widget layer
// hands it over): selection start with the item under the touch as the current selected index;
// then either a move of more than 8 units, which scrolls and cancels the pressed widget (no
// selection end follows), or the release, which sends selection end. Scrolling stops at the ends;
// with bounce on it drags past them and springs back in 0.3 s.
class ListView : public Layout {
public:
    using Listener = std::function<void(Ref *sender, ListViewEventType type)>;

    static ListView *create();
    bool init() override;
    ~ListView() override;

    // Only vertical lists exist; kept for callers that set it.
    void setDirection(int direction) { m_directionCode = direction; }
    void setGravity(ListViewGravity gravity);
    void setBounceEnabled(bool on) { m_bounce = on; }
    bool isBounceEnabled() const { return m_bounce; }
    void addEventListener(Listener listener) { m_listListener = std::move(listener); }

    void pushBackCustomItem(Widget *item);
    // Index 0..count; out of range does nothing.
    void insertCustomItem(Widget *item, int index);
    void removeItem(int index);
    // The item at index becomes the last one without leaving the tree (a row reused for the
    // newest line keeps its nodes, actions and touch state); out of range does nothing.
    void moveItemToEnd(int index);
    void removeLastItem();
    void removeAllItems();
    // Null when out of range.
    Widget *itemAt(int index) const;
    const std::vector<Widget *> &items() const { return m_items; }
    int currentSelectedIndex() const { return m_selected; }
    // Where the last touch the list followed ended (world space).
    const Vec2 &touchEndPosition() const { return m_touchEnd; }

    // Lays the items out now.
    void refreshView();
    void jumpToTop();
    void jumpToBottom();
    void scrollToTop(float seconds, bool attenuated);
    void scrollToBottom(float seconds, bool attenuated);
    // 0 shows the top; maxScroll() the bottom.
    float scrollOffset() const { return m_offset; }
    float maxScroll() const;

    bool clipsChildren() const override { return true; }
    void setContentSize(const Size &size) override;
    void visit() override;
    void update(float dt) override;
    void onEnter() override;

    // From the widget layer, for a touch that began on the list or inside it. Moved returns true
    // when the list took the touch over (the pressed widget is to be cancelled).
    void interceptBegan(const Vec2 &world);
    bool interceptMoved(const Vec2 &world);
    void interceptEnded(const Vec2 &world);
    void interceptCancelled();
    bool onTouchBegan(const Vec2 &) override { return true; }
    void onTouchMoved(const Vec2 &) override {}
    void onTouchEnded(const Vec2 &) override {}
    void onTouchCancelled(const Vec2 &) override {}

private:
    void placeInner();
    void animateTo(float target, float seconds);
    void send(ListViewEventType type);

    Node *m_inner = nullptr;
    std::vector<Widget *> m_items;
    ListViewGravity m_gravity = ListViewGravity::CenterHorizontal;
    int m_directionCode = 1;
    bool m_bounce = false;
    bool m_dirty = true;
    float m_total = 0;
    float m_offset = 0;
    int m_selected = -1;
    Listener m_listListener;

    bool m_tracking = false, m_scrolling = false;
    Vec2 m_start, m_last, m_touchEnd;
    bool m_animating = false;
    float m_from = 0, m_to = 0, m_elapsed = 0, m_duration = 0;
};

} // namespace eng
