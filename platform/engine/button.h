#pragma once

#include <string>

#include "platform/engine/widget.h"

namespace eng {

class Label;
class Scale9Sprite;

// A push button: normal, pressed and disabled pictures (pressed and disabled may be empty, the
// normal one then stands in), optional nine-slice stretching to a given size, and a title label.
// Touch is on from creation. The listener gets began, moved, ended (released inside) or
// cancelled (released outside).
class Button : public Widget {
public:
    static Button *create();
    static Button *create(const std::string &normal, const std::string &pressed = "", const std::string &disabled = "",
                          TextureResType type = TextureResType::Local);
    bool init() override;

    void loadTextures(const std::string &normal, const std::string &pressed, const std::string &disabled,
                      TextureResType type = TextureResType::Local);
    void loadTextureNormal(const std::string &file, TextureResType type = TextureResType::Local);
    void loadTexturePressed(const std::string &file, TextureResType type = TextureResType::Local);
    void loadTextureDisabled(const std::string &file, TextureResType type = TextureResType::Local);
    void setScale9Enabled(bool on);
    bool isScale9Enabled() const { return m_scale9; }
    // The size the pictures stretch to while nine-slice is on.
    void setContentSize(const Size &size) override;

    void setTitleText(const std::string &text);
    const std::string &titleText() const;
    void setTitleColor(const Color3B &color);
    void setTitleFontSize(float size);
    void setTitleFontName(const std::string &name);
    // Offset of the title from the button's centre.
    void setTitleOffset(float x, float y);
    Label *titleRenderer() const { return m_title; }

    void setColor(const Color3B &color) override;
    void setOpacity(uint8_t opacity) override;

    // The picture shown now (tests).
    Scale9Sprite *shownRenderer() const;

protected:
    void onPressStateChanged() override { updateLook(); }
    void onEnabledChanged() override { updateLook(); }

private:
    void load(Scale9Sprite *r, const std::string &file, TextureResType type, bool isNormal);
    void updateLook();
    void layoutParts();

    Scale9Sprite *m_normal = nullptr, *m_pressed = nullptr, *m_disabled = nullptr;
    Label *m_title = nullptr;
    bool m_scale9 = false;
    Size m_normalSize;
    Vec2 m_titleOffset;
};

} // namespace eng
