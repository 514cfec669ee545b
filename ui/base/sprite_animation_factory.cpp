/*
 * Supplies KuiShowSprite nodes to the renderer through one shared factory object, registered by
 * address.
 */
#include "ui/base/sprite_animation_factory.h"

#include "ui/base/sprite_viewer.h"

namespace {

class KShowSpriteFactory final : public iSpriteAnimationFactory {
public:
    eng::Node *Create(const char *pPath, int nClipTop, int nClipEnd) override {
        if (!pPath || !*pPath)
            return nullptr;
        // No target and no callback: nobody is told when this player ends.
        KuiShowSprite *p = KuiShowSprite::create(nullptr, nullptr);
        if (!p)
            return nullptr;
        p->initWithFilePath(pPath, 0, 0, 0, 0, true, nClipTop, nClipEnd);
        if (p->frameCount() == 0)
            return nullptr; // autoreleased: nothing keeps it
        // The node carries its path as its name, so it can be identified by it.
        p->setName(pPath);
        return p;
    }
};

// Has static storage because the renderer is handed its address.
KShowSpriteFactory s_Factory;

} // namespace

iSpriteAnimationFactory &g_KuiShowSpriteFactory() {
    return s_Factory;
}

void g_RegisterSpriteAnimationFactory() {
    g_SetSpriteAnimationFactory(&s_Factory);
}
