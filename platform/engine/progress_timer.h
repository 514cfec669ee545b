#pragma once

#include "platform/engine/defaults.h"
#include "platform/engine/node.h"

namespace eng {

class Sprite;

// A bar over a sprite that shows part of it by percentage. The shown band of each axis is
// (1 - rate) + p * rate of the picture, centred on the midpoint and moved inside the picture: with
// midpoint (0, 0) and rate (1, 0) it fills from the left, cutting the picture (texture
// coordinates follow), never squeezing it. Percentages outside 0..100 are clamped.
class ProgressTimer : public Node {
public:
    enum class Type { Bar };

    // Null without a sprite.
    static ProgressTimer *create(Sprite *sprite);
    ~ProgressTimer() override;

    void setType(Type type) { m_type = type; }
    Type type() const { return m_type; }
    void setMidpoint(const Vec2 &p) { m_midpoint = p; }
    const Vec2 &midpoint() const { return m_midpoint; }
    void setBarChangeRate(const Vec2 &rate) { m_rate = rate; }
    const Vec2 &barChangeRate() const { return m_rate; }
    void setPercentage(float percent);
    float percentage() const { return m_percent; }
    Sprite *sprite() const { return m_sprite; }
    void setSprite(Sprite *sprite);

    // Colour and opacity are the sprite's.
    void setColor(const Color3B &color) override;
    void setOpacity(uint8_t opacity) override;

    void draw() override;

    ProgressTimer();

private:
    Type m_type = Type::Bar;
    Vec2 m_midpoint{defaults::kProgressMidpoint, defaults::kProgressMidpoint};
    Vec2 m_rate{defaults::kProgressChangeRate, defaults::kProgressChangeRate};
    float m_percent = 0;
    Sprite *m_sprite = nullptr;
};

} // namespace eng
