/*
 * Builds a scene from pictures computed in memory, so it loads no image files. The scene function
 * places its sprites around the centre of the director's visible size and gets each texture from
 * the helper, which fills an RGBA buffer and hands it to the texture cache under a key of its own.
 */
#include "desktop/check_scene.h"

#include <vector>

#include "platform/engine/defaults.h"
#include "platform/engine/director.h"
#include "platform/engine/layer.h"
#include "platform/engine/sprite.h"
#include "platform/engine/texture_cache.h"

namespace {

// Generated pictures keep their pixels, so they survive a context loss.
eng::Texture *MakeTexture(const char *key, int kind) {
    const int n = 64;
    std::vector<unsigned char> px(n * n * 4);
    for (int y = 0; y < n; ++y)
        for (int x = 0; x < n; ++x) {
            // Rows follow each other with four bytes per pixel: pixel (3, 2) starts at byte (2 *
            // 64 + 3) * 4 = 524.
            unsigned char *p = &px[(y * n + x) * 4];
            switch (kind) {
            case 0: // gradient
                p[0] = static_cast<unsigned char>(x * 4), p[1] = static_cast<unsigned char>(y * 4), p[2] = 128;
                p[3] = 255;
                break;
            case 1: { // checker
                // Squares of 8 pixels: (7, 0) sums to 0 and is light, (8, 0) sums to 1 and is
                // dark.
                bool on = ((x / 8) + (y / 8)) % 2 == 0;
                p[0] = p[1] = p[2] = on ? 230 : 40;
                p[3] = 255;
                break;
            }
            default: { // soft disc
                int dx = x - n / 2, dy = y - n / 2;
                int d2 = dx * dx + dy * dy;
                p[0] = 255, p[1] = 96, p[2] = 32;
                // Alpha falls with the squared distance: 255 at the centre, 192 at 16 pixels. The
                // comparison cuts off the corners, where the result would go negative and wrap
                // round in the byte.
                p[3] = d2 < (n / 2) * (n / 2) ? static_cast<unsigned char>(255 - d2 * 255 / ((n / 2) * (n / 2))) : 0;
                break;
            }
            }
        }
    return eng::TextureCache::instance().addRGBA(key, px.data(), px.size(), n, n, eng::Size(), true);
}

} // namespace

eng::Scene *CreateCheckScene() {
    eng::Scene *scene = eng::Scene::create();
    eng::Size vs = eng::Director::instance().visibleSize();
    // Order -1 keeps the background behind the sprites at 0 and the disc at 1.
    scene->addChild(eng::ColorLayer::create(eng::Color4B(24, 32, 64, 255)), -1);
    const float cx = vs.width / 2, cy = vs.height / 2;
    eng::Sprite *gradient = eng::Sprite::createWithTexture(MakeTexture("check-gradient", 0));
    gradient->setPosition(cx - 160, cy);
    gradient->setScale(2);
    scene->addChild(gradient, 0, 1);
    eng::Sprite *checker = eng::Sprite::createWithTexture(MakeTexture("check-checker", 1));
    checker->setPosition(cx + 160, cy);
    checker->setScale(2);
    checker->setRotation(30);
    scene->addChild(checker, 0, 2);
    eng::Texture *discTex = MakeTexture("check-disc", 2);
    discTex->setBlendFunc(eng::defaults::kBlendAdditive);
    eng::Sprite *disc = eng::Sprite::createWithTexture(discTex);
    disc->setPosition(cx, cy);
    disc->setScale(3);
    scene->addChild(disc, 1, 3);
    return scene;
}
