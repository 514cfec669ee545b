#pragma once

#include <string>

#include "platform/engine/widget.h"

namespace eng {

// A picture shown from one side up to a percent (0..100) of its width.
class LoadingBar : public Widget {
public:
    enum class Direction { Left, Right };
    static LoadingBar *create();
    static LoadingBar *create(const std::string &file, float percent = 0);
    bool init() override;

    bool loadTexture(const std::string &file, TextureResType type = TextureResType::Local);
    void setDirection(Direction d);
    Direction direction() const { return m_direction; }
    // Clamped to 0..100.
    void setPercent(float percent);
    float percent() const { return m_percent; }

    void setColor(const Color3B &color) override;
    void setOpacity(uint8_t opacity) override;

private:
    void updateBar();
    Sprite *m_bar = nullptr;
    Rect m_frameRect;
    Direction m_direction = Direction::Left;
    float m_percent = 100;
};

} // namespace eng
