#pragma once

#include "platform/engine/layer.h"

namespace eng {
class Scene;
class Sprite;
} // namespace eng

// The first scene once the permissions are granted: black, with the logo growing and fading
// in; 4.2 s after it enters it hands over to the resource updater.
class SplashScene : public eng::Layer {
public:
    static constexpr const char *kLayoutFile = "downloader.ini";
    static constexpr const char *kLogo = "ui/splash_logo.png";
    static constexpr float kHandOverSeconds = 4.2f;

    // A new scene holding a new splash layer; a layer whose init fails is not added.
    static eng::Scene *scene();
    static SplashScene *create();

    bool init() override;
    void onEnter() override;
    void finishSplash(float dt);

    eng::Sprite *logo() const { return m_pLogo; }
    // The logo's cover factor: 1.02 times the larger of the two ratios, 1 without a size.
    static float CoverFactor(float visibleWidth, float visibleHeight, float pictureWidth, float pictureHeight);

private:
    eng::Sprite *m_pLogo = nullptr;
};
