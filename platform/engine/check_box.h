#pragma once

#include <functional>
#include <string>

#include "platform/engine/widget.h"

namespace eng {

enum class CheckBoxEventType { Selected = 0, Unselected = 1 };

// A toggle: background, background while selected, cross (shown while selected), and disabled
// background and cross. A release inside toggles it and tells the listener; setSelected from code
// tells nobody. Touch is on from creation.
class CheckBox : public Widget {
public:
    using Listener = std::function<void(Ref *sender, CheckBoxEventType type)>;

    static CheckBox *create();
    static CheckBox *create(const std::string &background, const std::string &backgroundSelected,
                            const std::string &cross, const std::string &backgroundDisabled,
                            const std::string &crossDisabled, TextureResType type = TextureResType::Local);
    bool init() override;

    void loadTextures(const std::string &background, const std::string &backgroundSelected, const std::string &cross,
                      const std::string &backgroundDisabled, const std::string &crossDisabled,
                      TextureResType type = TextureResType::Local);
    void loadTextures(Texture *background, Texture *backgroundSelected, Texture *cross, Texture *backgroundDisabled,
                      Texture *crossDisabled);

    void setSelected(bool on);
    bool isSelected() const { return m_selected; }
    void addEventListener(Listener listener) { m_checkListener = std::move(listener); }

    void onTouchEnded(const Vec2 &world) override;
    void setOpacity(uint8_t opacity) override;
    void setColor(const Color3B &color) override;

protected:
    void onPressStateChanged() override { updateLook(); }
    void onEnabledChanged() override { updateLook(); }

private:
    void updateLook();
    enum { kBack, kBackSelected, kCross, kBackDisabled, kCrossDisabled, kParts };
    Sprite *m_parts[kParts] = {};
    bool m_selected = false;
    Listener m_checkListener;
};

} // namespace eng
