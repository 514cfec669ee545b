/*
 * Gives the sprite code one texture cache to call: the registered one, or else an adapter that
 * forwards to the engine's shared cache. The adapter keeps no textures or other state of its own,
 * and it turns null keys and textures away before they reach the engine.
 */
#include "base/spr_texture_cache.h"

#include <GLES2/gl2.h>
#include <string>

#include "platform/engine/texture.h"
#include "platform/engine/texture_cache.h"

namespace {

class KEngineSprTextureCache : public iSprTextureCache {
public:
    eng::Texture *Find(const char *pKey) override {
        return pKey ? eng::TextureCache::instance().textureForKey(pKey) : nullptr;
    }
    eng::Texture *AddRGBA(const char *pKey, const unsigned char *pData, size_t nLen, int nWidth, int nHeight,
                          bool bKeepPixels) override {
        if (!pKey)
            return nullptr;
        return eng::TextureCache::instance().addRGBA(pKey, pData, nLen, nWidth, nHeight,
                                                     eng::Size(float(nWidth), float(nHeight)), bKeepPixels);
    }
    eng::Texture *AddEncoded(const char *pKey, const unsigned char *pData, size_t nLen) override {
        if (!pKey)
            return nullptr;
        return eng::TextureCache::instance().addEncoded(pKey, pData, nLen);
    }
    bool Reinit(eng::Texture *pTexture, const unsigned char *pData, size_t nLen, int nWidth, int nHeight) override {
        return pTexture &&
               pTexture->initWithRGBA(pData, nLen, nWidth, nHeight, eng::Size(float(nWidth), float(nHeight)), false);
    }
    void SetAdditiveBlend(eng::Texture *pTexture) override {
        // The source is scaled by its alpha and added to an undimmed destination, so drawing can
        // only brighten: 200 at half alpha over 80 gives 180.
        if (pTexture)
            pTexture->setBlendFunc(eng::BlendFunc{GL_SRC_ALPHA, GL_ONE});
    }
    void SetRestoreHook(eng::Texture *pTexture, RestoreHook hook) override {
        if (pTexture)
            pTexture->setRestoreHook(std::move(hook));
    }
    void RemoveUnused() override { eng::TextureCache::instance().removeUnusedTextures(); }
};

KEngineSprTextureCache &EngineCache() {
    static KEngineSprTextureCache s;
    return s;
}

iSprTextureCache *g_pRegistered = nullptr;

} // namespace

iSprTextureCache *g_GetSprTextureCache() {
    return g_pRegistered ? g_pRegistered : &EngineCache();
}

// The earlier pointer is returned so that a caller can put it back later. It is null when the
// engine adapter was in use, and passing that null restores the adapter. The cache is not owned
// here and must outlive its registration.
iSprTextureCache *g_SetSprTextureCache(iSprTextureCache *pCache) {
    iSprTextureCache *prev = g_pRegistered;
    g_pRegistered = pCache;
    return prev;
}
