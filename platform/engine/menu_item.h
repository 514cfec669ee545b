#pragma once

#include <functional>
#include <string>

#include "platform/engine/node.h"

namespace eng {

// A menu entry: a content rectangle, a callback run on activation, an enabled switch and a
// selected look. The plain item has a content size only.
class MenuItem : public Node {
public:
    using Callback = std::function<void(Ref *sender)>;

    static MenuItem *create();
    static MenuItem *create(Callback callback);
    bool init() override;

    void setCallback(Callback callback) { m_callback = std::move(callback); }
    // Runs the callback (enabled items only).
    virtual void activate();
    virtual void selected() { m_selected = true; }
    virtual void unselected() { m_selected = false; }
    bool isSelected() const { return m_selected; }
    virtual void setEnabled(bool on) { m_enabled = on; }
    bool isEnabled() const { return m_enabled; }
    void setCustomState(int state) { m_customState = state; }
    int customState() const { return m_customState; }
    // In the item's own space.
    Rect rect() const { return Rect(0, 0, m_contentSize.width, m_contentSize.height); }

    MenuItem();

protected:
    Callback m_callback;
    bool m_selected = false;
    bool m_enabled = true;
    int m_customState = 0;
};

// Three looks from nodes (selected and disabled may be null: the normal one stands in).
class MenuItemSprite : public MenuItem {
public:
    static MenuItemSprite *create(Node *normal, Node *selected = nullptr, Node *disabled = nullptr,
                                  Callback callback = nullptr);
    bool initWithNodes(Node *normal, Node *selected, Node *disabled, Callback callback);

    void setNormalImage(Node *node);
    void setSelectedImage(Node *node);
    void setDisabledImage(Node *node);
    Node *normalImage() const { return m_normal; }
    Node *selectedImage() const { return m_selectedImage; }
    Node *disabledImage() const { return m_disabled; }

    void selected() override;
    void unselected() override;
    void setEnabled(bool on) override;
    void setColor(const Color3B &color) override;
    void setOpacity(uint8_t opacity) override;

protected:
    void replace(Node *&slot, Node *node);
    void updateLook();
    Node *m_normal = nullptr, *m_selectedImage = nullptr, *m_disabled = nullptr;
};

// Three looks from picture files (selected and disabled may be empty). Null when the normal
// picture does not load.
class MenuItemImage : public MenuItemSprite {
public:
    static MenuItemImage *create(const std::string &normal, const std::string &selected = "",
                                 const std::string &disabled = "", Callback callback = nullptr);
    static MenuItemImage *create(const std::string &normal, const std::string &selected, Callback callback);
};

// A label (or any node) as an item; its content size follows the label's.
class MenuItemLabel : public MenuItem {
public:
    static MenuItemLabel *create(Node *label, Callback callback = nullptr);
    void setLabel(Node *label);
    Node *label() const { return m_label; }
    void setColor(const Color3B &color) override;
    void setOpacity(uint8_t opacity) override;

private:
    Node *m_label = nullptr;
};

} // namespace eng
