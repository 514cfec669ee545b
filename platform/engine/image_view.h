/*
 * Declares a widget that wraps one sprite, loaded from a file or from an existing texture, and
 * overrides colour and opacity so that they reach the sprite too.
 */
#pragma once

#include <string>

#include "platform/engine/widget.h"

namespace eng {

// A picture widget; its content size is the picture's.
class ImageView : public Widget {
public:
    static ImageView *create();
    static ImageView *create(const std::string &file, TextureResType type = TextureResType::Local);
    bool init() override;

    bool loadTexture(const std::string &file, TextureResType type = TextureResType::Local);
    bool loadTexture(Texture *texture);
    Sprite *sprite() const { return m_sprite; }

    void setColor(const Color3B &color) override;
    void setOpacity(uint8_t opacity) override;

private:
    // Null until init() has run.
    Sprite *m_sprite = nullptr;
};

} // namespace eng
