/*
 * Logs the calls that add, change or drop textures and carries them out on real ones. The
 * constructor asks for a GL context and registers the object as the sprite texture cache; the
 * destructor puts the previous cache back, so nested recorders must end in reverse order. The map
 * owns one reference to each texture it holds, which RemoveUnused counts on. The pointers in
 * logged calls own nothing and may outlive their texture.
 */
#include "support/recording_texture_cache.h"

#include "platform/engine/ref.h"
#include "platform/engine/texture.h"
#include "support/engine_harness.h"

namespace testsupport {

namespace {

RecordingTextureCache::Call MakeCall(RecordingTextureCache::Kind kind, const char *pKey = nullptr, int w = 0,
                                     int h = 0) {
    RecordingTextureCache::Call c;
    c.kind = kind;
    c.key = pKey ? pKey : "";
    c.width = w;
    c.height = h;
    return c;
}

} // namespace

RecordingTextureCache::RecordingTextureCache() {
    m_ok = EnsureGLContext(16, 16);
    m_pPrevious = g_SetSprTextureCache(this);
}

// The previous cache returns before anything is freed, so lookups no longer reach this map. Hooks
// go before the textures they point to, and the pool is drained last to drop references still
// waiting there.
RecordingTextureCache::~RecordingTextureCache() {
    g_SetSprTextureCache(m_pPrevious);
    m_hooks.clear();
    for (auto &kv : m_textures)
        kv.second->release();
    m_textures.clear();
    eng::drainAutoreleasePool();
}

eng::Texture *RecordingTextureCache::Find(const char *pKey) {
    auto it = m_textures.find(pKey ? pKey : "");
    return it == m_textures.end() ? nullptr : it->second;
}

eng::Texture *RecordingTextureCache::AddRGBA(const char *pKey, const unsigned char *pData, size_t nLen, int nWidth,
                                             int nHeight, bool bKeepPixels) {
    Call c = MakeCall(Kind::AddRGBA, pKey, nWidth, nHeight);
    c.keepPixels = bKeepPixels;
    if (pData)
        c.bytes.assign(pData, pData + nLen);
    eng::Texture *t = eng::Texture::createWithRGBA(pData, nLen, nWidth, nHeight,
                                                   eng::Size(float(nWidth), float(nHeight)), bKeepPixels);
    c.texture = t;
    m_calls.push_back(std::move(c));
    if (t) {
        // The map takes its own reference. When a key is added again, the new texture replaces the
        // old one and the map's reference to the old one is released.
        t->retain();
        auto &slot = m_textures[pKey];
        if (slot)
            slot->release();
        slot = t;
    }
    return t;
}

eng::Texture *RecordingTextureCache::AddEncoded(const char *pKey, const unsigned char *pData, size_t nLen) {
    Call c = MakeCall(Kind::AddEncoded, pKey);
    if (pData)
        c.bytes.assign(pData, pData + nLen);
    eng::Texture *t = eng::Texture::createWithEncoded(pData, nLen);
    c.texture = t;
    // The size is known only after decoding, so the call is logged at the end; a failed decode is
    // logged with size 0 x 0 and a null texture.
    if (t) {
        c.width = t->pixelsWide();
        c.height = t->pixelsHigh();
        t->retain();
        auto &slot = m_textures[pKey];
        if (slot)
            slot->release();
        slot = t;
    }
    m_calls.push_back(std::move(c));
    return t;
}

bool RecordingTextureCache::Reinit(eng::Texture *pTexture, const unsigned char *pData, size_t nLen, int nWidth,
                                   int nHeight) {
    Call c = MakeCall(Kind::Reinit, nullptr, nWidth, nHeight);
    if (pData)
        c.bytes.assign(pData, pData + nLen);
    c.texture = pTexture;
    m_calls.push_back(std::move(c));
    // A null texture gives false, but the call has been logged by then.
    return pTexture &&
           pTexture->initWithRGBA(pData, nLen, nWidth, nHeight, eng::Size(float(nWidth), float(nHeight)), false);
}

void RecordingTextureCache::SetAdditiveBlend(eng::Texture *pTexture) {
    Call c = MakeCall(Kind::Blend);
    c.blend = eng::BlendFunc{0x0302, 1}; // GL_SRC_ALPHA, GL_ONE
    c.texture = pTexture;
    m_calls.push_back(c);
    if (pTexture)
        pTexture->setBlendFunc(c.blend);
}

void RecordingTextureCache::SetRestoreHook(eng::Texture *pTexture, RestoreHook hook) {
    Call c = MakeCall(Kind::Hook);
    c.texture = pTexture;
    m_calls.push_back(c);
    m_hooks.emplace_back(pTexture, std::move(hook));
}

void RecordingTextureCache::RemoveUnused() {
    m_calls.push_back(MakeCall(Kind::RemoveUnused));
    // Without this drain a texture still waiting in the pool would count an extra reference and
    // look used.
    eng::drainAutoreleasePool();
    for (auto it = m_textures.begin(); it != m_textures.end();) {
        // A count of 1 is the map's own reference. The texture's hooks are erased before the
        // release, so a later replay cannot pass on a freed pointer.
        if (it->second->refCount() == 1) {
            eng::Texture *t = it->second;
            for (auto h = m_hooks.begin(); h != m_hooks.end();)
                h = h->first == t ? m_hooks.erase(h) : h + 1;
            t->release();
            it = m_textures.erase(it);
        } else {
            ++it;
        }
    }
}

std::vector<RecordingTextureCache::Call> RecordingTextureCache::callsOf(Kind kind) const {
    std::vector<Call> out;
    for (const Call &c : m_calls)
        if (c.kind == kind)
            out.push_back(c);
    return out;
}

int RecordingTextureCache::replayContextLoss() {
    int ok = 0;
    // Works on a copy, since a hook may call SetRestoreHook and make m_hooks reallocate during the
    // loop.
    auto hooks = m_hooks;
    for (auto &h : hooks)
        ok += h.second(h.first) ? 1 : 0;
    return ok;
}

} // namespace testsupport
