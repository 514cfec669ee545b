/*
 * Shows a picture through a child sprite and keeps the widget's content size equal to the
 * picture's. init() must have made the sprite before a picture, colour or opacity is set.
 */
#include "platform/engine/image_view.h"

#include "platform/engine/sprite.h"
#include "platform/engine/sprite_frame.h"

namespace eng {

ImageView *ImageView::create() {
    return createObject<ImageView>();
}

ImageView *ImageView::create(const std::string &file, TextureResType type) {
    ImageView *v = create();
    // The result is ignored, so a picture that cannot be loaded still yields a view, without a
    // picture.
    v->loadTexture(file, type);
    return v;
}

bool ImageView::init() {
    m_sprite = Sprite::create();
    m_sprite->setAnchorPoint(Vec2(0, 0));
    addChild(m_sprite, -1);
    return true;
}

bool ImageView::loadTexture(const std::string &file, TextureResType type) {
    SpriteFrame *f = widgetFrame(file, type);
    if (!f)
        return false;
    m_sprite->setSpriteFrame(f);
    setContentSize(f->originalSize());
    return true;
}

bool ImageView::loadTexture(Texture *texture) {
    if (!texture)
        return false;
    m_sprite->setTexture(texture);
    const Size &cs = texture->contentSize();
    // The sprite may still hold the rectangle of an earlier frame, so it is set to the whole
    // texture.
    m_sprite->setTextureRect(Rect(0, 0, cs.width, cs.height));
    setContentSize(cs);
    return true;
}

void ImageView::setColor(const Color3B &color) {
    Widget::setColor(color);
    // Passed on because the sprite, not the widget, draws the picture.
    m_sprite->setColor(color);
}

void ImageView::setOpacity(uint8_t opacity) {
    Widget::setOpacity(opacity);
    m_sprite->setOpacity(opacity);
}

} // namespace eng
