#pragma once

#include <map>
#include <string>
#include <vector>

#include "base/spr_texture_cache.h"
#include "platform/engine/geometry.h"

namespace eng {
class Texture;
}

namespace testsupport {

// A texture cache for the sprite makers that keeps every call: key, size, pixel
// bytes, keep-pixels flag, blend, restore hooks. Textures are real (on the shared EGL
// context) but live in the recorder's own map, not the engine's cache. Registers
// itself while alive.
class RecordingTextureCache : public iSprTextureCache {
public:
    enum class Kind { AddRGBA, AddEncoded, Reinit, Blend, Hook, RemoveUnused };
    struct Call {
        Kind kind;
        std::string key;
        int width = 0, height = 0;
        std::vector<unsigned char> bytes;
        bool keepPixels = false;
        eng::BlendFunc blend{0, 0};
        eng::Texture *texture = nullptr;
    };

    RecordingTextureCache();
    ~RecordingTextureCache() override;
    bool ok() const { return m_ok; }

    eng::Texture *Find(const char *pKey) override;
    eng::Texture *AddRGBA(const char *pKey, const unsigned char *pData, size_t nLen, int nWidth, int nHeight,
                          bool bKeepPixels) override;
    eng::Texture *AddEncoded(const char *pKey, const unsigned char *pData, size_t nLen) override;
    bool Reinit(eng::Texture *pTexture, const unsigned char *pData, size_t nLen, int nWidth, int nHeight) override;
    void SetAdditiveBlend(eng::Texture *pTexture) override;
    void SetRestoreHook(eng::Texture *pTexture, RestoreHook hook) override;
    void RemoveUnused() override;

    const std::vector<Call> &calls() const { return m_calls; }
    std::vector<Call> callsOf(Kind kind) const;
    void clearCalls() { m_calls.clear(); }
    size_t textureCount() const { return m_textures.size(); }
    // Calls every registered restore hook, as the engine does after a context loss;
    // returns how many reported success.
    int replayContextLoss();

private:
    bool m_ok = false;
    iSprTextureCache *m_pPrevious = nullptr;
    std::vector<Call> m_calls;
    std::map<std::string, eng::Texture *> m_textures;
    std::vector<std::pair<eng::Texture *, RestoreHook>> m_hooks;
};

} // namespace testsupport
