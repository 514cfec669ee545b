#include "platform/engine/texture_cache.h"

#include <vector>

#include "platform/engine/file_utils.h"
#include "platform/engine/image.h"
#include "platform/engine/retained_map.h"
#include "platform/host/log.h"

namespace eng {
namespace {

std::atomic<bool> g_releaseRequest{false};
void (*g_spriteFramesHook)() = nullptr;

} // namespace

TextureCache &TextureCache::instance() {
    // Never destroyed: its textures live for the process, and a destructor at exit would drop
    // them after the GL context, or under sprites that static destructors still release.
    static TextureCache *s = new TextureCache();
    return *s;
}

Texture *TextureCache::addImage(const std::string &path) {
    // A hit returns before any file access, so a path is read again only after its entry has gone.
    if (Texture *t = textureForKey(path))
        return t;
    Texture *t = Texture::createWithFile(path);
    if (t)
        addTexture(path, t);
    return t;
}

Texture *TextureCache::addRGBA(const std::string &key, const unsigned char *data, size_t len, int width, int height,
                               Size contentSize, bool keepPixels) {
    Texture *t = Texture::createWithRGBA(data, len, width, height, contentSize, keepPixels);
    if (t)
        addTexture(key, t);
    return t;
}

Texture *TextureCache::addEncoded(const std::string &key, const unsigned char *data, size_t len) {
    Texture *t = Texture::createWithEncoded(data, len);
    if (t)
        addTexture(key, t);
    return t;
}

void TextureCache::addTexture(const std::string &key, Texture *texture) {
    retainedMapPut(m_textures, key, texture);
}

Texture *TextureCache::textureForKey(const std::string &key) const {
    return retainedMapFind(m_textures, key);
}

void TextureCache::removeTextureForKey(const std::string &key) {
    retainedMapErase(m_textures, key);
}

void TextureCache::removeTexture(Texture *texture) {
    // Walks the whole map because one texture may sit under several keys, each with its own
    // reference to give back.
    for (auto it = m_textures.begin(); it != m_textures.end();) {
        if (it->second == texture) {
            it->second->release();
            it = m_textures.erase(it);
        } else {
            ++it;
        }
    }
}

void TextureCache::removeUnusedTextures() {
    // A texture under two keys counts one cache reference per key.
    std::map<Texture *, unsigned> cacheRefs;
    for (auto &kv : m_textures)
        ++cacheRefs[kv.second];
    for (auto it = m_textures.begin(); it != m_textures.end();) {
        Texture *t = it->second;
        if (t->refCount() == cacheRefs[t]) {
            // Keeps the tally in step with the release below. With two keys and a count of 2, the
            // first entry goes at 2 == 2 and the second at 1 == 1; without this the second would
            // compare 1 with 2 and stay.
            --cacheRefs[t];
            it = m_textures.erase(it);
            t->release();
        } else {
            ++it;
        }
    }
}

void TextureCache::reloadAllTextures() {
    Texture::restoreAll();
}

void TextureCache::removeAllTextures() {
    std::map<std::string, Texture *> all;
    // The member map is already empty when the first release runs, so a destructor that calls back
    // into the cache cannot disturb this loop.
    all.swap(m_textures);
    for (auto &kv : all)
        kv.second->release();
}

void requestTextureRelease() {
    g_releaseRequest.store(true, std::memory_order_release);
}
bool textureReleaseRequested() {
    return g_releaseRequest.load(std::memory_order_acquire);
}
bool takeTextureReleaseRequest() {
    // Reading and clearing in one step means a request raised at the same moment is either taken
    // now or left for the next call.
    return g_releaseRequest.exchange(false, std::memory_order_acq_rel);
}
void setUnusedSpriteFramesHook(void (*hook)()) {
    g_spriteFramesHook = hook;
}

void actOnTextureReleaseRequest() {
    if (!takeTextureReleaseRequest())
        return;
    // Runs first so that texture references given up by the hook no longer count in the check that
    // follows.
    if (g_spriteFramesHook)
        g_spriteFramesHook();
    TextureCache::instance().removeUnusedTextures();
}

} // namespace eng
