#pragma once

#include <functional>
#include <string>

#include "platform/engine/node.h"

namespace eng {

class Scale9Sprite;
class Sprite;
class Texture;

// Touch event codes handed to widget listeners.
enum class TouchEventType { Began = 0, Moved = 1, Ended = 2, Canceled = 3 };
// Where a widget's pictures come from: files, or named frames (texture-cache keys here).
enum class TextureResType { Local = 0, Plist = 1 };

// The widget base: a node with touch and enabled switches, a listener, a string tag and a custom
// state. Touch entry points take world points; the widget layer calls them.
class Widget : public Node {
public:
    using TouchListener = std::function<void(Ref *sender, TouchEventType type)>;

    static Widget *create();
    bool init() override;

    void setTouchEnabled(bool on) { m_touchEnabled = on; }
    bool isTouchEnabled() const { return m_touchEnabled; }
    void setEnabled(bool on);
    bool isEnabled() const { return m_enabled; }
    void addTouchEventListener(TouchListener listener) { m_listener = std::move(listener); }
    void setStringTag(const std::string &tag) { m_stringTag = tag; }
    const std::string &stringTag() const { return m_stringTag; }
    void setCustomState(int state) { m_customState = state; }
    int customState() const { return m_customState; }
    bool isHighlighted() const { return m_highlighted; }

    // The point inside the widget's content rectangle.
    virtual bool hitTest(const Vec2 &world) const;
    // Visible with all ancestors, touch on and enabled.
    bool canTakeTouch() const;
    // A clipping ancestor (a list view) leaves the point out.
    bool isClippedOut(const Vec2 &world) const;
    // Draws its children cut to its rectangle.
    virtual bool clipsChildren() const { return false; }
    // False for widgets that take touches through a handler of their own (the edit box).
    virtual bool takesLayerTouches() const { return true; }

    // Began returns true to take the touch.
    virtual bool onTouchBegan(const Vec2 &world);
    virtual void onTouchMoved(const Vec2 &world);
    virtual void onTouchEnded(const Vec2 &world);
    virtual void onTouchCancelled(const Vec2 &world);

    // Depth-first search of widget descendants.
    Widget *widgetByTag(int tag) const;
    Widget *widgetByName(const std::string &name) const;

    Widget();

protected:
    virtual void onPressStateChanged() {}
    virtual void onEnabledChanged() {}
    void setHighlighted(bool on);
    void sendTouchEvent(TouchEventType type);

    bool m_touchEnabled = false;
    bool m_enabled = true;
    bool m_highlighted = false;
    TouchListener m_listener;
    std::string m_stringTag;
    int m_customState = 0;
};

class SpriteFrame;
// A widget's picture: for Plist a named frame of the sprite-frame cache, then a texture-cache key;
// for Local (and as the last resort) a file. Null when none loads.
SpriteFrame *widgetFrame(const std::string &name, TextureResType type);
Texture *widgetTexture(const std::string &name, TextureResType type);

} // namespace eng
