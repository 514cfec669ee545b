#pragma once

#include <deque>

#include "platform/engine/layer.h"
#include "platform/engine/message_box.h"

namespace eng {

class ColorLayer;
class Label;

// The director's overlay that shows queued message boxes one at a time above any scene: a dim
// full-screen layer, a panel, the title, the text wrapped in the panel and one "OK" button. While a
// box shows, a swallowing handler below every other priority takes all touches; a tap on OK or the
// Return key closes it, and the next queued box shows on the next frame.
class MessageBoxOverlay : public Layer {
public:
    static MessageBoxOverlay *create();
    // Makes one and sets it as the director's overlay; returns it.
    static MessageBoxOverlay *install();
    // The installed overlay, or null.
    static MessageBoxOverlay *current();
    bool init() override;
    ~MessageBoxOverlay() override;

    bool isShowing() const { return m_showing; }
    const MessageBoxEntry &shown() const { return m_shown; }
    size_t waiting() const { return m_queue.size(); }
    // The OK button's rectangle in world space.
    Rect okRect() const;
    void close();

    void visit() override;
    bool ccTouchBegan(Touch *touch, TouchEvent *event) override;
    void ccTouchEnded(Touch *touch, TouchEvent *event) override;

private:
    void showNext();
    std::deque<MessageBoxEntry> m_queue;
    MessageBoxEntry m_shown;
    bool m_showing = false;
    bool m_pressedOk = false;
    Node *m_box = nullptr;
    Label *m_ok = nullptr;
};

// The Return key: closes the box on screen; false when none shows.
bool messageBoxOverlayTakesReturn();

} // namespace eng
