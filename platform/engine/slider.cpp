/*
 * Builds a slider from child sprites: a bar, a progress picture cut to the percent, and three ball
 * pictures of which one shows. Loaders, setPercent() and state changes all end in updateLook(),
 * which derives the look afresh from the percent and content size. Touches turn a world position
 * into a percent, and only they reach the listener.
 */
#include "platform/engine/slider.h"

#include <algorithm>
#include <cmath>

#include "platform/engine/sprite.h"
#include "platform/engine/sprite_frame.h"

namespace eng {

Slider *Slider::create() {
    return createObject<Slider>();
}

bool Slider::init() {
    m_touchEnabled = true;
    m_bar = Sprite::create();
    m_progress = Sprite::create();
    m_bar->setAnchorPoint(Vec2(0, 0.5f));
    m_progress->setAnchorPoint(Vec2(0, 0.5f));
    addChild(m_bar, -3);
    addChild(m_progress, -2);
    for (Sprite *&b : m_ball) {
        b = Sprite::create();
        addChild(b, -1);
    }
    updateLook();
    return true;
}

namespace {

// setSpriteFrame() ignores null, so a missing picture is cleared by hand. The null texture tells
// updateLook() that there is no picture, and the empty rectangle keeps the sprite from drawing a
// solid quad.
void show(Sprite *s, SpriteFrame *f) {
    if (f) {
        s->setSpriteFrame(f);
        return;
    }
    s->setTexture(nullptr);
    s->setTextureRect(Rect());
}

} // namespace

void Slider::loadBarTexture(const std::string &file, TextureResType type) {
    SpriteFrame *f = widgetFrame(file, type);
    show(m_bar, f);
    if (f)
        setContentSize(f->rect().size);
    updateLook();
}

void Slider::loadProgressBarTexture(const std::string &file, TextureResType type) {
    SpriteFrame *f = widgetFrame(file, type);
    show(m_progress, f);
    m_progressRect = f ? f->rect() : Rect();
    updateLook();
}

void Slider::loadSlidBallTextures(const std::string &normal, const std::string &pressed, const std::string &disabled,
                                  TextureResType type) {
    show(m_ball[0], widgetFrame(normal, type));
    show(m_ball[1], widgetFrame(pressed, type));
    show(m_ball[2], widgetFrame(disabled, type));
    updateLook();
}

void Slider::setPercent(int percent) {
    m_percent = std::min(100, std::max(0, percent));
    updateLook();
}

void Slider::updateLook() {
    float w = m_contentSize.width, h = m_contentSize.height;
    m_bar->setPosition(0, h / 2);
    if (m_progress->texture()) {
        const Rect &r = m_progressRect;
        // Cut from the stored full rectangle, since the sprite's own is already shortened: at 25
        // percent a 200 wide picture shows its left 50.
        m_progress->setTextureRect(Rect(r.minX(), r.minY(), r.size.width * m_percent / 100.0f, r.size.height));
        m_progress->setPosition(0, h / 2);
    }
    // Disabled wins over pressed, and a state without a picture falls through to the next, at last
    // to ball 0.
    int shown = !m_enabled && m_ball[2]->texture() ? 2 : (m_highlighted && m_ball[1]->texture() ? 1 : 0);
    for (int i = 0; i < 3; ++i) {
        m_ball[i]->setVisible(i == shown);
        m_ball[i]->setPosition(w * m_percent / 100.0f, h / 2);
    }
}

int Slider::percentAt(const Vec2 &world) const {
    Vec2 p = convertToNodeSpace(world);
    // Without a width there is nothing to divide by, so the percent stays.
    if (m_contentSize.width <= 0)
        return m_percent;
    float pc = p.x / m_contentSize.width * 100.0f;
    return std::min(100, std::max(0, static_cast<int>(std::lround(pc))));
}

void Slider::changed() {
    if (m_sliderListener) {
        // The listener may drop the last outside reference to the slider or replace itself, so
        // both the slider and a copy of the function are held during the call.
        retain();
        Listener l = m_sliderListener;
        l(this, SliderEventType::PercentChanged);
        release();
    }
}

bool Slider::onTouchBegan(const Vec2 &world) {
    Widget::onTouchBegan(world);
    setPercent(percentAt(world));
    // A press is reported even when the percent stays the same; moves are not.
    changed();
    return true;
}

void Slider::onTouchMoved(const Vec2 &world) {
    Widget::onTouchMoved(world);
    int p = percentAt(world);
    if (p != m_percent) {
        setPercent(p);
        changed();
    }
}

} // namespace eng
