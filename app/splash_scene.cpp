/*
 * Builds a black screen with an animated logo and moves on to the updater scene after a fixed
 * time. init sets up the layers and starts the animation, while onEnter starts the timer that
 * calls finishSplash. The two run independently, so the hand-over does not wait for the logo or
 * its actions.
 */
#include "app/splash_scene.h"

#include <algorithm>

#include "platform/engine/action.h"
#include "platform/engine/director.h"
#include "platform/engine/sprite.h"
#include "ui/base/layout.h"
#include "ui/base/scene_table.h"

eng::Scene *SplashScene::scene() {
    return g_SceneWithLayer([] { return create(); });
}

SplashScene *SplashScene::create() {
    SplashScene *p = new SplashScene();
    if (!p->init()) {
        p->release();
        return nullptr;
    }
    p->autorelease();
    return p;
}

float SplashScene::CoverFactor(float visibleWidth, float visibleHeight, float pictureWidth, float pictureHeight) {
    if (pictureWidth <= 0 || pictureHeight <= 0)
        return 1.f;
    // The larger ratio makes the picture cover both directions. A 1280x720 view and a 1000x1000
    // picture give ratios 1.28 and 0.72, hence a factor of about 1.306.
    return 1.02f * std::max(visibleWidth / pictureWidth, visibleHeight / pictureHeight);
}

bool SplashScene::init() {
    if (!eng::Layer::init())
        return false;
    const eng::Size vs = eng::Director::instance().visibleSize();
    // The layout gives divisors of the visible size.
    eng::Vec2 pos(static_cast<float>(KuiLayout::Div(
                      vs.width, KuiLayout::Float(kLayoutFile, "GameDownloader.AutoLayout.PointExpr.1341.0", "N0"))),
                  static_cast<float>(KuiLayout::Div(
                      vs.height, KuiLayout::Float(kLayoutFile, "GameDownloader.AutoLayout.PointExpr.1341.0", "N1"))));
    addChild(eng::ColorLayer::create(eng::Color4B(0, 0, 0, 255), vs.width, vs.height), 0);

    m_pLogo = eng::Sprite::create(kLogo);
    // A missing logo is not a failure: the black layer remains and the timer still opens the next
    // scene.
    if (!m_pLogo)
        return true;
    const eng::Size ps = m_pLogo->contentSize();
    const float a = CoverFactor(vs.width, vs.height, ps.width, ps.height);
    const float start =
        a * static_cast<float>(KuiLayout::Float(kLayoutFile, "GameDownloader.AutoLayout.ScaleExpr.1352.0", "N0"));
    m_pLogo->setPosition(pos);
    // Start scale and zero opacity are set before the actions run, so the logo does not appear at
    // full size first.
    m_pLogo->setScale(start);
    m_pLogo->setOpacity(0);
    addChild(m_pLogo, 1);
    // The three steps take 1.15, 1.8 and 0.8 s, 3.75 s in all, so the logo rests for about 0.45 s
    // before the hand-over. Longer steps must still fit within kHandOverSeconds. After the first
    // step the scale does not drop below the cover factor.
    m_pLogo->runAction(eng::Sequence::create(
        {eng::Spawn::create({eng::FadeIn::create(0.55f), eng::EaseSineOut::create(eng::ScaleTo::create(1.15f, a))}),
         eng::EaseSineInOut::create(eng::ScaleTo::create(1.8f, a * 1.035f)),
         eng::EaseSineInOut::create(eng::ScaleTo::create(0.8f, a * 1.02f))}));
    return true;
}

void SplashScene::onEnter() {
    eng::Layer::onEnter();
    scheduleOnce(&SplashScene::finishSplash, kHandOverSeconds);
}

void SplashScene::finishSplash(float) {
    g_OpenScene(SceneNames::kUpdater);
}
