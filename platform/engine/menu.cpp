/*
 * Finds the item under a touch, moves the highlight as the touch moves and activates the item
 * under it on release. m_state lets one touch in at a time: began sets TrackingTouch, and ended,
 * cancelled or onExit() return it to Waiting. m_selectedItem holds a reference to the item last
 * tracked and stays set after the touch ends. The alignments place items only when called, so
 * items added or resized later need another call.
 */
#include "platform/engine/menu.h"

#include "platform/engine/defaults.h"
#include "platform/engine/director.h"
#include "platform/engine/touch_dispatcher.h"

namespace eng {

namespace {

// The children that are menu items, in order; the alignments skip every other node.
std::vector<MenuItem *> menuItems(const std::vector<Node *> &children) {
    std::vector<MenuItem *> items;
    for (Node *c : children)
        if (MenuItem *m = dynamic_cast<MenuItem *>(c))
            items.push_back(m);
    return items;
}

} // namespace

Menu::Menu() = default;

Menu::~Menu() {
    if (m_selectedItem)
        m_selectedItem->release();
}

Menu *Menu::create() {
    return create({});
}

Menu *Menu::create(std::initializer_list<MenuItem *> items) {
    Menu *m = new Menu();
    if (!m->initWithItems(items)) {
        delete m;
        return nullptr;
    }
    m->autorelease();
    return m;
}

bool Menu::init() {
    return initWithItems({});
}

bool Menu::initWithItems(std::initializer_list<MenuItem *> items) {
    Layer::init();
    setTouchPriority(defaults::kMenuTouchPriority);
    setTouchMode(TouchMode::OneByOne);
    setTouchEnabled(true);
    m_enabled = true;
    const Size &vs = Director::instance().visibleSize();
    setPosition(vs.width / 2, vs.height / 2);
    // Later items get a higher z and lie on top; a null entry is skipped without using up a
    // number.
    int z = 0;
    for (MenuItem *item : items)
        if (item)
            addChild(item, z++);
    setSelectedItem(nullptr);
    m_state = State::Waiting;
    return true;
}

void Menu::setSelectedItem(MenuItem *item) {
    // Retaining the new item before releasing the old one keeps it alive when both are the same.
    if (item)
        item->retain();
    if (m_selectedItem)
        m_selectedItem->release();
    m_selectedItem = item;
}

void Menu::registerWithTouchDispatcher() {
    // Registers as a targeted handler whatever touchMode() says.
    TouchDispatcher::instance().addTargetedDelegate(this, touchPriority(), true);
}

MenuItem *Menu::itemAt(const Vec2 &world) const {
    // Sorting first makes the reverse walk below meet the topmost item first; it reorders the
    // children, hence the cast in a const method.
    const_cast<Menu *>(this)->sortAllChildren();
    const std::vector<Node *> &kids = children();
    for (auto it = kids.rbegin(); it != kids.rend(); ++it) {
        MenuItem *item = dynamic_cast<MenuItem *>(*it);
        if (!item || !item->isVisible() || !item->isEnabled())
            continue;
        if (item->rect().contains(item->convertToNodeSpace(world)))
            return item;
    }
    return nullptr;
}

MenuItem *Menu::itemForTouch(Touch *touch) const {
    return touch ? itemAt(touch->location()) : nullptr;
}

void Menu::activateItem(MenuItem *item) {
    if (!item)
        return;
    // The look changes before the callback runs, so the callback sees the new isSelected() value.
    if (m_checkBoxMode) {
        if (item->isSelected())
            item->unselected();
        else
            item->selected();
    }
    item->activate();
}

bool Menu::ccTouchBegan(Touch *touch, TouchEvent *) {
    if (m_state != State::Waiting || !m_enabled)
        return false;
    for (const Node *n = this; n; n = n->parent())
        if (!n->isVisible())
            return false;
    MenuItem *item = itemForTouch(touch);
    setSelectedItem(item);
    // Refusing here leaves the state at Waiting, so the menu can still take the next touch.
    if (!item)
        return false;
    m_state = State::TrackingTouch;
    if (!m_checkBoxMode)
        item->selected();
    return true;
}

void Menu::ccTouchMoved(Touch *touch, TouchEvent *) {
    if (m_state != State::TrackingTouch)
        return;
    MenuItem *item = itemForTouch(touch);
    if (item == m_selectedItem)
        return;
    if (m_selectedItem && !m_checkBoxMode)
        m_selectedItem->unselected();
    // Off all items this stores null; sliding back onto an item picks it up again, so the touch
    // may end on another item than it began on.
    setSelectedItem(item);
    if (item && !m_checkBoxMode)
        item->selected();
}

void Menu::ccTouchEnded(Touch *touch, TouchEvent *) {
    if (m_state != State::TrackingTouch)
        return;
    // Set before the callback runs, so the callback finds the menu waiting again.
    m_state = State::Waiting;
    retain(); // an item's callback may close the menu
    // Looked up again at the release point, so the item activated may differ from m_selectedItem.
    MenuItem *under = itemForTouch(touch);
    if (m_selectedItem && !m_checkBoxMode)
        m_selectedItem->unselected();
    if (under)
        activateItem(under);
    release();
}

void Menu::ccTouchCancelled(Touch *, TouchEvent *) {
    if (m_state != State::TrackingTouch)
        return;
    if (m_selectedItem && !m_checkBoxMode)
        m_selectedItem->unselected();
    m_state = State::Waiting;
}

void Menu::onExit() {
    // Leaving in the middle of a touch must reset the state, or ccTouchBegan() would refuse
    // touches when the menu is shown again.
    if (m_state == State::TrackingTouch) {
        if (m_selectedItem && !m_checkBoxMode)
            m_selectedItem->unselected();
        m_state = State::Waiting;
    }
    Layer::onExit();
}

void Menu::alignItemsVerticallyWithPadding(float padding) {
    std::vector<MenuItem *> items = menuItems(children());
    float total = 0;
    for (MenuItem *m : items)
        total += m->contentSize().height * m->scaleY();
    // There is one gap fewer than items; the empty case is apart because size() - 1 is unsigned
    // and would wrap.
    total += padding * (items.empty() ? 0 : static_cast<float>(items.size() - 1));
    // Heights 40 and 20 with padding 10 make a total of 70: y starts at 35, and the items go to 15
    // and -25.
    float y = total / 2;
    for (MenuItem *m : items) {
        float h = m->contentSize().height * m->scaleY();
        m->setPosition(0, y - h / 2);
        y -= h + padding;
    }
}

void Menu::alignItemsHorizontallyWithPadding(float padding) {
    std::vector<MenuItem *> items = menuItems(children());
    float total = 0;
    for (MenuItem *m : items)
        total += m->contentSize().width * m->scaleX();
    total += padding * (items.empty() ? 0 : static_cast<float>(items.size() - 1));
    // Runs left to right from the negative half: widths 40 and 20 with padding 10 start at -35 and
    // put the items at -15 and 25.
    float x = -total / 2;
    for (MenuItem *m : items) {
        float w = m->contentSize().width * m->scaleX();
        m->setPosition(x + w / 2, 0);
        x += w + padding;
    }
}

} // namespace eng
