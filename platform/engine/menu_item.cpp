/*
 * Builds menu entries on top of Node: a plain item that runs a callback, one that switches between
 * up to three pictures, one that loads those pictures from files, and one that wraps a label.
 * Pictures and labels are child nodes, so the tree owns them and the items keep bare pointers. A
 * change of picture, selection or enabled state ends in updateLook, which picks the visible
 * picture. Colour and opacity are passed on by hand, as Node does not cascade them.
 */
#include "platform/engine/menu_item.h"

#include "platform/engine/defaults.h"
#include "platform/engine/sprite.h"

namespace eng {

MenuItem::MenuItem() {
    // Node's constructor has already filled both fields with the plain node's defaults; the
    // sprite's replace them here.
    m_anchor = Vec2(defaults::kSprite.anchorX, defaults::kSprite.anchorY);
    m_ignoreAnchor = defaults::kSprite.ignoreAnchor;
}

MenuItem *MenuItem::create() {
    return createObject<MenuItem>();
}

MenuItem *MenuItem::create(Callback callback) {
    MenuItem *m = create();
    m->setCallback(std::move(callback));
    return m;
}

bool MenuItem::init() {
    return true;
}

void MenuItem::activate() {
    if (!m_enabled || !m_callback)
        return;
    // The callback may remove this item from its menu.
    retain();
    // Runs a copy, because the callback may call setCallback on this item and so destroy the
    // function object that is still running.
    Callback cb = m_callback;
    cb(this);
    release();
}

MenuItemSprite *MenuItemSprite::create(Node *normal, Node *selected, Node *disabled, Callback callback) {
    MenuItemSprite *m = new MenuItemSprite();
    if (!m->initWithNodes(normal, selected, disabled, std::move(callback))) {
        delete m;
        return nullptr;
    }
    m->autorelease();
    return m;
}

bool MenuItemSprite::initWithNodes(Node *normal, Node *selected, Node *disabled, Callback callback) {
    if (!normal)
        return false;
    setCallback(std::move(callback));
    setNormalImage(normal);
    setSelectedImage(selected);
    setDisabledImage(disabled);
    return true;
}

// Swaps one picture: the old child goes, which may free it, and the new one sits with its lower
// left corner on the item's origin. Setting the same node again changes nothing.
void MenuItemSprite::replace(Node *&slot, Node *node) {
    if (slot == node)
        return;
    if (slot)
        removeChild(slot);
    slot = node;
    if (node) {
        node->setAnchorPoint(Vec2(0, 0));
        node->setPosition(0, 0);
        addChild(node);
    }
    updateLook();
}

void MenuItemSprite::setNormalImage(Node *node) {
    replace(m_normal, node);
    // The item's size, and so its rect, comes from the normal picture alone; a null one keeps the
    // last size.
    if (node)
        setContentSize(node->contentSize());
}

void MenuItemSprite::setSelectedImage(Node *node) {
    replace(m_selectedImage, node);
}

void MenuItemSprite::setDisabledImage(Node *node) {
    replace(m_disabled, node);
}

// Falls back to the normal picture when the wanted one is null. A disabled item ignores selection:
// selected, disabled and without a disabled picture, it shows the normal one.
void MenuItemSprite::updateLook() {
    Node *shown = m_normal;
    if (!m_enabled && m_disabled)
        shown = m_disabled;
    else if (m_enabled && m_selected && m_selectedImage)
        shown = m_selectedImage;
    for (Node *n : {m_normal, m_selectedImage, m_disabled})
        if (n)
            n->setVisible(n == shown);
}

void MenuItemSprite::selected() {
    MenuItem::selected();
    updateLook();
}

void MenuItemSprite::unselected() {
    MenuItem::unselected();
    updateLook();
}

void MenuItemSprite::setEnabled(bool on) {
    MenuItem::setEnabled(on);
    updateLook();
}

void MenuItemSprite::setColor(const Color3B &color) {
    MenuItem::setColor(color);
    for (Node *n : {m_normal, m_selectedImage, m_disabled})
        if (n)
            n->setColor(color);
}

void MenuItemSprite::setOpacity(uint8_t opacity) {
    MenuItem::setOpacity(opacity);
    for (Node *n : {m_normal, m_selectedImage, m_disabled})
        if (n)
            n->setOpacity(opacity);
}

MenuItemImage *MenuItemImage::create(const std::string &normal, const std::string &selected,
                                     const std::string &disabled, Callback callback) {
    Sprite *n = Sprite::create(normal);
    if (!n)
        return nullptr;
    Sprite *s = selected.empty() ? nullptr : Sprite::create(selected);
    Sprite *d = disabled.empty() ? nullptr : Sprite::create(disabled);
    MenuItemImage *m = new MenuItemImage();
    // The result needs no check, as n is not null here.
    m->initWithNodes(n, s, d, std::move(callback));
    m->autorelease();
    return m;
}

MenuItemImage *MenuItemImage::create(const std::string &normal, const std::string &selected, Callback callback) {
    return create(normal, selected, "", std::move(callback));
}

MenuItemLabel *MenuItemLabel::create(Node *label, Callback callback) {
    MenuItemLabel *m = createObject<MenuItemLabel>();
    m->setCallback(std::move(callback));
    m->setLabel(label);
    return m;
}

void MenuItemLabel::setLabel(Node *label) {
    if (m_label)
        removeChild(m_label);
    m_label = label;
    if (label) {
        label->setAnchorPoint(Vec2(0, 0));
        label->setPosition(0, 0);
        addChild(label);
        setContentSize(label->contentSize());
    }
}

void MenuItemLabel::setColor(const Color3B &color) {
    MenuItem::setColor(color);
    if (m_label)
        m_label->setColor(color);
}

void MenuItemLabel::setOpacity(uint8_t opacity) {
    MenuItem::setOpacity(opacity);
    if (m_label)
        m_label->setOpacity(opacity);
}

} // namespace eng
