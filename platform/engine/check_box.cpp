/*
 * Draws a toggle from five sprites stacked on the same centre and switches between them by
 * visibility alone. init makes the sprites, loadTextures fills them from frames or from whole
 * textures, and updateLook picks the visible ones from the enabled, highlighted and selected
 * flags. A release inside flips the selection, refreshes the look and then calls the listener.
 */
#include "platform/engine/check_box.h"

#include "platform/engine/sprite.h"
#include "platform/engine/sprite_frame.h"

namespace eng {

CheckBox *CheckBox::create() {
    return createObject<CheckBox>();
}

CheckBox *CheckBox::create(const std::string &background, const std::string &backgroundSelected,
                           const std::string &cross, const std::string &backgroundDisabled,
                           const std::string &crossDisabled, TextureResType type) {
    CheckBox *c = create();
    c->loadTextures(background, backgroundSelected, cross, backgroundDisabled, crossDisabled, type);
    return c;
}

bool CheckBox::init() {
    m_touchEnabled = true;
    for (int i = 0; i < kParts; ++i) {
        m_parts[i] = Sprite::create();
        // Crosses at -1 cover the backgrounds at -2, and both stay behind children added at 0.
        addChild(m_parts[i], i == kCross || i == kCrossDisabled ? -1 : -2);
    }
    updateLook();
    return true;
}

void CheckBox::loadTextures(const std::string &background, const std::string &backgroundSelected,
                            const std::string &cross, const std::string &backgroundDisabled,
                            const std::string &crossDisabled, TextureResType type) {
    // The order has to match the enum from kBack to kCrossDisabled, as the index pairs each frame
    // with its sprite.
    SpriteFrame *f[kParts] = {widgetFrame(background, type), widgetFrame(backgroundSelected, type),
                              widgetFrame(cross, type), widgetFrame(backgroundDisabled, type),
                              widgetFrame(crossDisabled, type)};
    for (int i = 0; i < kParts; ++i) {
        if (f[i]) {
            m_parts[i]->setSpriteFrame(f[i]);
        } else {
            // Empties the part, so a reload drops the old picture and updateLook finds no texture.
            m_parts[i]->setTexture(nullptr);
            m_parts[i]->setTextureRect(Rect());
        }
    }
    // Without a background the earlier size stays. A 40 x 40 one puts every part at (20, 20).
    if (f[kBack])
        setContentSize(f[kBack]->originalSize());
    for (Sprite *s : m_parts)
        s->setPosition(m_contentSize.width / 2, m_contentSize.height / 2);
    updateLook();
}

void CheckBox::loadTextures(Texture *background, Texture *backgroundSelected, Texture *cross,
                            Texture *backgroundDisabled, Texture *crossDisabled) {
    Texture *t[kParts] = {background, backgroundSelected, cross, backgroundDisabled, crossDisabled};
    for (int i = 0; i < kParts; ++i) {
        m_parts[i]->setTexture(t[i]);
        Size cs = t[i] ? t[i]->contentSize() : Size();
        m_parts[i]->setTextureRect(Rect(0, 0, cs.width, cs.height));
    }
    if (background)
        setContentSize(background->contentSize());
    for (Sprite *s : m_parts)
        s->setPosition(m_contentSize.width / 2, m_contentSize.height / 2);
    updateLook();
}

void CheckBox::setSelected(bool on) {
    m_selected = on;
    updateLook();
}

// kBackSelected follows the press, not m_selected; without a texture for it the plain background
// stays visible during a press. While disabled, only the two disabled parts can show.
void CheckBox::updateLook() {
    bool off = !m_enabled;
    m_parts[kBack]->setVisible(!off && !(m_highlighted && m_parts[kBackSelected]->texture()));
    m_parts[kBackSelected]->setVisible(!off && m_highlighted && m_parts[kBackSelected]->texture());
    m_parts[kCross]->setVisible(!off && m_selected);
    m_parts[kBackDisabled]->setVisible(off);
    m_parts[kCrossDisabled]->setVisible(off && m_selected);
}

void CheckBox::onTouchEnded(const Vec2 &world) {
    // Tested before the base class handles the release, so nothing that runs in there can change
    // the answer.
    bool inside = hitTest(world);
    Widget::onTouchEnded(world);
    if (!inside)
        return;
    setSelected(!m_selected);
    if (m_checkListener) {
        // The listener may drop the last reference to this box or replace itself through
        // addEventListener; the retain and the copy keep both alive until the call returns.
        retain();
        Listener l = m_checkListener;
        l(this, m_selected ? CheckBoxEventType::Selected : CheckBoxEventType::Unselected);
        release();
    }
}

void CheckBox::setOpacity(uint8_t opacity) {
    Widget::setOpacity(opacity);
    for (Sprite *s : m_parts)
        s->setOpacity(opacity);
}

void CheckBox::setColor(const Color3B &color) {
    Widget::setColor(color);
    for (Sprite *s : m_parts)
        s->setColor(color);
}

} // namespace eng
