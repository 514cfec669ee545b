#pragma once

#include <cstddef>
#include <functional>

namespace eng {
class Texture;
}

// What the sprite texture makers and the image store need of the engine's texture
// cache. The engine's cache stands behind it by default; tests register a recorder.
// Main thread only.
class iSprTextureCache {
public:
    using RestoreHook = std::function<bool(eng::Texture *)>;

    virtual ~iSprTextureCache() = default;
    virtual eng::Texture *Find(const char *pKey) = 0;
    // RGBA bytes of width x height; the content size is the pixel size. Null when refused.
    virtual eng::Texture *AddRGBA(const char *pKey, const unsigned char *pData, size_t nLen, int nWidth, int nHeight,
                                  bool bKeepPixels) = 0;
    // PNG or JPEG bytes, decoded by the engine. Null when undecodable.
    virtual eng::Texture *AddEncoded(const char *pKey, const unsigned char *pData, size_t nLen) = 0;
    // Same texture, new pixels (restoring after a context loss).
    virtual bool Reinit(eng::Texture *pTexture, const unsigned char *pData, size_t nLen, int nWidth, int nHeight) = 0;
    // Source alpha, one.
    virtual void SetAdditiveBlend(eng::Texture *pTexture) = 0;
    virtual void SetRestoreHook(eng::Texture *pTexture, RestoreHook hook) = 0;
    // Drops every texture nothing but the cache holds.
    virtual void RemoveUnused() = 0;
};

// The registered cache, else the engine's.
iSprTextureCache *g_GetSprTextureCache();
// Null restores the engine's; returns the previous registration (null for the engine's).
iSprTextureCache *g_SetSprTextureCache(iSprTextureCache *pCache);
