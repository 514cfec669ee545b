#pragma once

#include <initializer_list>

#include "platform/engine/layer.h"
#include "platform/engine/menu_item.h"

namespace eng {

// A layer of menu items tracking one touch at a time: a swallowing targeted handler at its touch
// priority (-128 by default). Began is refused while the menu is disabled, not waiting, or it or
// an ancestor is hidden; with an item under the touch the menu takes it, gives the item its
// selected look and tracks. Moved moves the look to the item now under the touch; ended takes the
// look off, activates the item under the touch and waits again; cancelled does the same without
// activating. In check-box mode activation toggles the item's kept pressed look instead.
// Subclasses may replace all four handlers and use the pieces below.
class Menu : public Layer {
public:
    enum class State { Waiting, TrackingTouch };

    static Menu *create();
    static Menu *create(std::initializer_list<MenuItem *> items);
    bool init() override;
    bool initWithItems(std::initializer_list<MenuItem *> items);

    void setEnabled(bool on) { m_enabled = on; }
    bool isEnabled() const { return m_enabled; }
    State state() const { return m_state; }
    void setState(State state) { m_state = state; }
    MenuItem *selectedItem() const { return m_selectedItem; }
    // Held (retained) while selected, so an item removed meanwhile stays valid.
    void setSelectedItem(MenuItem *item);
    void setCheckBoxMode(bool on) { m_checkBoxMode = on; }
    bool isCheckBoxMode() const { return m_checkBoxMode; }

    // The topmost visible, enabled item whose content rectangle holds the touch; null if none.
    MenuItem *itemForTouch(Touch *touch) const;
    MenuItem *itemAt(const Vec2 &world) const;
    // Runs the item's callback; in check-box mode toggles its kept look first.
    void activateItem(MenuItem *item);

    // The line-up replaces the items' positions, centred on the menu's origin.
    void alignItemsVertically() { alignItemsVerticallyWithPadding(5); }
    void alignItemsVerticallyWithPadding(float padding);
    void alignItemsHorizontally() { alignItemsHorizontallyWithPadding(5); }
    void alignItemsHorizontallyWithPadding(float padding);

    void registerWithTouchDispatcher() override;
    bool ccTouchBegan(Touch *touch, TouchEvent *event) override;
    void ccTouchMoved(Touch *touch, TouchEvent *event) override;
    void ccTouchEnded(Touch *touch, TouchEvent *event) override;
    void ccTouchCancelled(Touch *touch, TouchEvent *event) override;
    void onExit() override;
    ~Menu() override;

    Menu();

protected:
    bool m_enabled = true;
    State m_state = State::Waiting;
    MenuItem *m_selectedItem = nullptr;
    bool m_checkBoxMode = false;
};

} // namespace eng
