#include "platform/engine/loading_bar.h"

#include <algorithm>

#include "platform/engine/sprite.h"

namespace eng {

LoadingBar *LoadingBar::create() {
    return createObject<LoadingBar>();
}

LoadingBar *LoadingBar::create(const std::string &file, float percent) {
    LoadingBar *b = create();
    b->loadTexture(file);
    b->setPercent(percent);
    return b;
}

bool LoadingBar::init() {
    m_bar = Sprite::create();
    m_bar->setAnchorPoint(Vec2(0, 0));
    addChild(m_bar, -1);
    return true;
}

bool LoadingBar::loadTexture(const std::string &file, TextureResType type) {
    Texture *t = widgetTexture(file, type);
    if (!t)
        return false;
    m_bar->setTexture(t);
    setContentSize(t->contentSize());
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
    const Size &cs = t->contentSize();
    float w = cs.width * m_percent / 100.0f;
    float x = m_direction == Direction::Left ? 0 : cs.width - w;
    m_bar->setTextureRect(Rect(x, 0, w, cs.height));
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
