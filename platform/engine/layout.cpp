/*
 * Keeps a single background node behind a widget's other children and holds it to the widget's
 * size, colour and opacity. The file and its type are remembered, so the node can be built again
 * when nine-slice is switched. Each size change goes through layoutBackground(), which centres the
 * node and, in nine-slice mode, also stretches it.
 */
#include "platform/engine/layout.h"

#include "platform/engine/defaults.h"
#include "platform/engine/scale9_sprite.h"
#include "platform/engine/sprite.h"
#include "platform/engine/sprite_frame.h"

namespace eng {

Layout::Layout() {
    m_anchor = Vec2(defaults::kNode.anchorX, defaults::kNode.anchorY);
    m_ignoreAnchor = defaults::kNode.ignoreAnchor;
}

Layout *Layout::create() {
    return createObject<Layout>();
}

bool Layout::init() {
    return true;
}

void Layout::removeBackGroundImage() {
    if (m_background)
        m_background->removeFromParent();
    m_background = nullptr;
}

void Layout::setBackGroundImage(const std::string &file, TextureResType type) {
    m_backgroundFile = file;
    m_backgroundType = type;
    // The old node goes before the lookup, so a file that yields no frame leaves the layout
    // without a background.
    removeBackGroundImage();
    SpriteFrame *f = widgetFrame(file, type);
    if (!f)
        return;
    if (m_scale9) {
        Scale9Sprite *s = Scale9Sprite::create("");
        s->setSpriteFrame(f);
        m_background = s;
    } else {
        m_background = Sprite::createWithSpriteFrame(f);
    }
    m_background->setColor(m_color);
    m_background->setOpacity(m_opacity);
    addChild(m_background, -1000);
    layoutBackground();
}

void Layout::setBackGroundImageScale9Enabled(bool on) {
    if (m_scale9 == on)
        return;
    m_scale9 = on;
    // The two modes use different node classes, so a switch has to rebuild the picture from the
    // remembered file; before a file is set only the flag changes.
    if (!m_backgroundFile.empty())
        setBackGroundImage(m_backgroundFile, m_backgroundType);
}

void Layout::layoutBackground() {
    if (!m_background)
        return;
    m_background->setAnchorPoint(Vec2(0.5f, 0.5f));
    m_background->setPosition(m_contentSize.width / 2, m_contentSize.height / 2);
    if (m_scale9)
        m_background->setContentSize(m_contentSize);
}

void Layout::setContentSize(const Size &size) {
    Widget::setContentSize(size);
    layoutBackground();
}

void Layout::setColor(const Color3B &color) {
    Widget::setColor(color);
    if (m_background)
        m_background->setColor(color);
}

void Layout::setOpacity(uint8_t opacity) {
    Widget::setOpacity(opacity);
    if (m_background)
        m_background->setOpacity(opacity);
}

} // namespace eng
