/*
 * Shows one of three stacked pictures with a title above them, and keeps them sized and centred.
 * Loading a picture stores its frame, then runs layoutParts for geometry and updateLook for
 * visibility; size changes need only the former, press and enable changes only the latter. The
 * parts are children made in init, which has to run before loading, title or colour calls, since
 * those use the pointers directly.
 */
#include "platform/engine/button.h"

#include "platform/engine/label.h"
#include "platform/engine/scale9_sprite.h"
#include "platform/engine/sprite_frame.h"

namespace eng {

Button *Button::create() {
    return createObject<Button>();
}

Button *Button::create(const std::string &normal, const std::string &pressed, const std::string &disabled,
                       TextureResType type) {
    Button *b = create();
    b->loadTextures(normal, pressed, disabled, type);
    return b;
}

bool Button::init() {
    m_touchEnabled = true;
    m_normal = Scale9Sprite::create("");
    m_pressed = Scale9Sprite::create("");
    m_disabled = Scale9Sprite::create("");
    // Order -1 puts the pictures behind children added at 0, and the title's 1 puts it in front of
    // them.
    for (Scale9Sprite *s : {m_normal, m_pressed, m_disabled})
        addChild(s, -1);
    m_title = Label::create("", "", 14);
    addChild(m_title, 1);
    updateLook();
    return true;
}

void Button::load(Scale9Sprite *r, const std::string &file, TextureResType type, bool isNormal) {
    SpriteFrame *f = widgetFrame(file, type);
    r->setSpriteFrame(f);
    if (f && !m_scale9)
        r->setContentSize(f->rect().size);
    // The normal picture alone sets the natural size. It is remembered under nine-slice too, so
    // that switching nine-slice off can return to it. The base setter is enough because
    // layoutParts follows below.
    if (isNormal && f) {
        m_normalSize = f->rect().size;
        if (!m_scale9)
            Widget::setContentSize(m_normalSize);
    }
    layoutParts();
    updateLook();
}

void Button::loadTextures(const std::string &normal, const std::string &pressed, const std::string &disabled,
                          TextureResType type) {
    loadTextureNormal(normal, type);
    loadTexturePressed(pressed, type);
    loadTextureDisabled(disabled, type);
}

void Button::loadTextureNormal(const std::string &file, TextureResType type) {
    load(m_normal, file, type, true);
}

void Button::loadTexturePressed(const std::string &file, TextureResType type) {
    load(m_pressed, file, type, false);
}

void Button::loadTextureDisabled(const std::string &file, TextureResType type) {
    load(m_disabled, file, type, false);
}

void Button::setScale9Enabled(bool on) {
    m_scale9 = on;
    if (!on && m_normalSize.width > 0)
        Widget::setContentSize(m_normalSize);
    layoutParts();
}

void Button::setContentSize(const Size &size) {
    Widget::setContentSize(size);
    layoutParts();
}

void Button::layoutParts() {
    // Lets setContentSize work before init has made the parts.
    if (!m_normal)
        return;
    // At 200 x 80 the centre is (100, 40), and a title offset of (0, 5) puts the title at (100,
    // 45).
    Vec2 centre(m_contentSize.width / 2, m_contentSize.height / 2);
    for (Scale9Sprite *s : {m_normal, m_pressed, m_disabled}) {
        s->setPosition(centre);
        if (m_scale9)
            s->setContentSize(m_contentSize);
        else if (s->texture())
            s->setContentSize(s->originalSize());
    }
    m_title->setPosition(centre.x + m_titleOffset.x, centre.y + m_titleOffset.y);
}

// Disabled is tested before pressed, and a state without a texture falls through: a disabled
// button lacking its own picture shows the pressed one if highlighted, else the normal one.
Scale9Sprite *Button::shownRenderer() const {
    if (!m_enabled && m_disabled->texture())
        return m_disabled;
    if (m_highlighted && m_pressed->texture())
        return m_pressed;
    return m_normal;
}

void Button::updateLook() {
    if (!m_normal)
        return;
    Scale9Sprite *shown = shownRenderer();
    for (Scale9Sprite *s : {m_normal, m_pressed, m_disabled})
        s->setVisible(s == shown);
}

void Button::setTitleText(const std::string &text) {
    m_title->setString(text);
}

const std::string &Button::titleText() const {
    return m_title->string();
}

void Button::setTitleColor(const Color3B &color) {
    m_title->setColor(color);
}

void Button::setTitleFontSize(float size) {
    m_title->setFontSize(size);
}

void Button::setTitleFontName(const std::string &name) {
    m_title->setFontName(name);
}

void Button::setTitleOffset(float x, float y) {
    m_titleOffset = Vec2(x, y);
    layoutParts();
}

void Button::setColor(const Color3B &color) {
    Widget::setColor(color);
    for (Scale9Sprite *s : {m_normal, m_pressed, m_disabled})
        s->setColor(color);
}

// The title fades with the pictures, whereas setColor leaves it alone; its colour comes from
// setTitleColor.
void Button::setOpacity(uint8_t opacity) {
    Widget::setOpacity(opacity);
    for (Scale9Sprite *s : {m_normal, m_pressed, m_disabled})
        s->setOpacity(opacity);
    m_title->setOpacity(opacity);
}

} // namespace eng
