#pragma once

#include <atomic>
#include <map>
#include <string>

#include "platform/engine/texture.h"

namespace eng {

// Textures under string keys (any bytes). The cache holds one reference to each; a texture
// held only by the cache is unused. Main thread only, except the release request.
class TextureCache {
public:
    static TextureCache &instance();

    // Key = path; the same path gives the same texture. Null when unreadable or undecodable.
    Texture *addImage(const std::string &path);
    // Null (nothing added) when refused: see Texture::initWithRGBA.
    Texture *addRGBA(const std::string &key, const unsigned char *data, size_t len, int width, int height,
                     Size contentSize = Size(), bool keepPixels = false);
    // PNG or JPEG bytes under a key.
    Texture *addEncoded(const std::string &key, const unsigned char *data, size_t len);
    // Puts an existing texture under a key (retained).
    void addTexture(const std::string &key, Texture *texture);

    Texture *textureForKey(const std::string &key) const;
    void removeTextureForKey(const std::string &key);
    void removeTexture(Texture *texture);
    // Drops every texture that nothing but the cache holds.
    void removeUnusedTextures();
    // Restores every live texture after a GL context re-creation.
    void reloadAllTextures();
    size_t count() const { return m_textures.size(); }
    // Releases everything (engine reset).
    void removeAllTextures();

private:
    TextureCache() = default;
    std::map<std::string, Texture *> m_textures;
};

// Raised from any thread (the host's memory warning); the director acts on it on the main
// thread at the end of the next frame: unused sprite frames, then unused textures.
void requestTextureRelease();
bool textureReleaseRequested();
// Clears the flag and returns whether it was set.
bool takeTextureReleaseRequest();
// Called before unused textures go, once a sprite-frame cache exists.
void setUnusedSpriteFramesHook(void (*hook)());
void actOnTextureReleaseRequest();

} // namespace eng
