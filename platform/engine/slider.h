#pragma once

#include <functional>
#include <string>

#include "platform/engine/widget.h"

namespace eng {

enum class SliderEventType { PercentChanged = 0 };

// A bar with a progress picture over it up to the percent and a ball at the percent. A touch sets
// the percent from its x along the bar (clamped); the listener hears the press and every move that
// changes the percent. Touch is on from creation.
class Slider : public Widget {
public:
    using Listener = std::function<void(Ref *sender, SliderEventType type)>;

    static Slider *create();
    bool init() override;

    void loadBarTexture(const std::string &file, TextureResType type = TextureResType::Local);
    void loadProgressBarTexture(const std::string &file, TextureResType type = TextureResType::Local);
    void loadSlidBallTextures(const std::string &normal, const std::string &pressed, const std::string &disabled,
                              TextureResType type = TextureResType::Local);
    // Clamped to 0..100; tells nobody.
    void setPercent(int percent);
    int percent() const { return m_percent; }
    void addEventListener(Listener listener) { m_sliderListener = std::move(listener); }

    bool onTouchBegan(const Vec2 &world) override;
    void onTouchMoved(const Vec2 &world) override;

protected:
    void onPressStateChanged() override { updateLook(); }
    void onEnabledChanged() override { updateLook(); }

private:
    int percentAt(const Vec2 &world) const;
    void changed();
    void updateLook();
    Sprite *m_bar = nullptr, *m_progress = nullptr;
    Rect m_progressRect;
    Sprite *m_ball[3] = {};
    int m_percent = 0;
    Listener m_sliderListener;
};

} // namespace eng
