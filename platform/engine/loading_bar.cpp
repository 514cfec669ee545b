/*
 * Shows part of one picture by narrowing the inner sprite's texture rectangle and shifting the
 * sprite to match. Loading, direction and percent changes all end in updateBar(), which does
 * nothing until there is a texture, so they can come in any order after init().
 */
#include "platform/engine/loading_bar.h"

#include <algorithm>

#include "platform/engine/sprite.h"
#include "platform/engine/sprite_frame.h"

namespace eng {

LoadingBar *LoadingBar::create() {
    return createObject<LoadingBar>();
}

LoadingBar *LoadingBar::create(const std::string &file, float percent) {
    LoadingBar *b = create();
    // The result is ignored: a file with no frame still gives a bar, without a picture.
    b->loadTexture(file);
    b->setPercent(percent);
    return b;
}

bool LoadingBar::init() {
    m_bar = Sprite::create();
    // With the anchor at the lower left, updateBar() can use the strip's left edge as its
    // position.
    m_bar->setAnchorPoint(Vec2(0, 0));
    addChild(m_bar, -1);
    return true;
}

bool LoadingBar::loadTexture(const std::string &file, TextureResType type) {
    SpriteFrame *f = widgetFrame(file, type);
    if (!f)
        return false;
    m_bar->setTexture(f->texture());
    m_frameRect = f->rect();
    setContentSize(f->rect().size);
    updateBar();
    return true;
}

void LoadingBar::setDirection(Direction d) {
    m_direction = d;
    updateBar();
}

void LoadingBar::setPercent(float percent) {
    m_percent = std::min(100.0f, std::max(0.0f, percent));
    updateBar();
}

void LoadingBar::updateBar() {
    Texture *t = m_bar->texture();
    if (!t)
        return;
    const Size &cs = m_frameRect.size;
    float w = cs.width * m_percent / 100.0f;
    // At 25 percent of a width of 200, w is 50; Right gives x = 150, so the last quarter shows at
    // its usual place.
    float x = m_direction == Direction::Left ? 0 : cs.width - w;
    m_bar->setTextureRect(Rect(m_frameRect.minX() + x, m_frameRect.minY(), w, cs.height));
    m_bar->setPosition(x, 0);
}

void LoadingBar::setColor(const Color3B &color) {
    Widget::setColor(color);
    m_bar->setColor(color);
}

void LoadingBar::setOpacity(uint8_t opacity) {
    Widget::setOpacity(opacity);
    m_bar->setOpacity(opacity);
}

} // namespace eng
