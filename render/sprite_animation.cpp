/*
 * Supplies sprite animations through a replaceable factory and falls back to a built-in one that
 * shows frame 0 only. The fallback loads the frame, wraps it in a node of canvas size and cuts it
 * to the requested rows.
 */
#include "render/sprite_animation.h"

#include <algorithm>
#include <cstring>

#include "base/get_ini_data.h"
#include "platform/engine/node.h"
#include "platform/engine/sprite.h"
#include "platform/engine/texture.h"

namespace {

// Frame 0 as a still picture inside a canvas-sized node, cut to the band.
class KStillSpriteFactory final : public iSpriteAnimationFactory {
public:
    eng::Node *Create(const char *pPath, int nClipTop, int nClipEnd) override {
        if (!pPath || !*pPath)
            return nullptr;
        // The lookup uses a copy in lower case, cut at 127 characters, while the node's name keeps
        // the caller's spelling, which is what callers compare with.
        char szPath[128];
        size_t n = strnlen(pPath, sizeof(szPath) - 1);
        for (size_t i = 0; i < n; ++i)
            szPath[i] = (pPath[i] >= 'A' && pPath[i] <= 'Z') ? static_cast<char>(pPath[i] - 'A' + 'a') : pPath[i];
        szPath[n] = 0;
        int w = 0, h = 0, frames = 0;
        SPRFRAMSINFO info{};
        eng::Texture *pTex = _getinidata.getinidata_one(szPath, 0, &w, &h, &frames, &info, 0, 0);
        if (!pTex)
            return nullptr;
        eng::Node *pNode = eng::Node::create();
        if (!pNode)
            return nullptr;
        const int nCanvasW = info.nWidth ? info.nWidth : pTex->pixelsWide();
        const int nCanvasH = info.nHeight ? info.nHeight : pTex->pixelsHigh();
        pNode->setContentSize(eng::Size(static_cast<float>(nCanvasW), static_cast<float>(nCanvasH)));
        pNode->setName(pPath);
        const int ox = info.nFrameOffsetX, oy = info.nFrameOffsetY;
        const int fh = pTex->pixelsHigh(), fw = pTex->pixelsWide();
        // Rows count down from the canvas top, but positions count up from the bottom. On a canvas
        // 100 high, a frame at row 10 with height 50 and clip 20..40 shows texture rows 10 to 30,
        // placed at y 100 - 40 = 60. An empty band still returns the sized node, without a
        // picture.
        int top = oy, end = oy + fh;
        if (nClipTop >= 1 && nClipTop > top)
            top = nClipTop;
        if (nClipEnd >= 1 && nClipEnd < end)
            end = nClipEnd;
        if (top < end) {
            eng::Sprite *s = eng::Sprite::createWithTexture(pTex);
            if (s) {
                s->setTextureRect(
                    eng::Rect(0, static_cast<float>(top - oy), static_cast<float>(fw), static_cast<float>(end - top)));
                s->setAnchorPoint(eng::Vec2(0, 0));
                s->setPosition(static_cast<float>(ox), static_cast<float>(nCanvasH - end));
                pNode->addChild(s);
            }
        }
        return pNode;
    }
};

KStillSpriteFactory g_StillFactory;
iSpriteAnimationFactory *g_pSpriteAnimationFactory = nullptr;

} // namespace

// The factory is not owned here, so it must outlive its registration.
iSpriteAnimationFactory *g_SetSpriteAnimationFactory(iSpriteAnimationFactory *pFactory) {
    iSpriteAnimationFactory *pOld = g_pSpriteAnimationFactory;
    g_pSpriteAnimationFactory = pFactory;
    return pOld;
}

iSpriteAnimationFactory &g_SpriteAnimationFactory() {
    return g_pSpriteAnimationFactory ? *g_pSpriteAnimationFactory : g_StillFactory;
}
