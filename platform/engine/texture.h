#pragma once

#include <GLES2/gl2.h>
#include <cstddef>
#include <cstdint>
#include <functional>
#include <string>
#include <vector>

#include "platform/engine/geometry.h"
#include "platform/engine/ref.h"

namespace eng {

class Image;

// A GL texture with its pixel size and its content size in design units. Pixels given to it
// are RGBA8, straight alpha, top row first.
//
// After a GL context loss every live texture is restored, in this order: its restore hook;
// its kept pixels; its picture file; the encoded bytes it was made from. A texture made from
// raw bytes with neither a hook nor kept pixels cannot be restored: it is logged and left as an
// empty 1 x 1 texture. So a texture made from raw bytes that must survive (a white texture, a
// generated atlas) must keep its pixels or carry a restore hook.
class Texture : public Ref {
public:
    enum class Filter { Nearest, Linear };
    // Called with this same texture; re-initialises it (initWithRGBA) and returns true.
    using RestoreHook = std::function<bool(Texture *)>;

    // A content size <= 0 means the pixel size. Null when refused (see initWithRGBA).
    static Texture *createWithRGBA(const unsigned char *data, size_t len, int width, int height,
                                   Size contentSize = Size(), bool keepPixels = false);
    // PNG or JPEG bytes; the bytes are kept for restoring.
    static Texture *createWithEncoded(const unsigned char *data, size_t len);
    // A picture file read through the file utilities.
    static Texture *createWithFile(const std::string &path);

    // Same object, new pixels and size. Refused (false, texture unchanged) when len < w x h x 4,
    // a side is 0 or negative, or a side exceeds the maximum texture size.
    bool initWithRGBA(const unsigned char *data, size_t len, int width, int height, Size contentSize = Size(),
                      bool keepPixels = false);
    bool initWithImage(const Image &image);

    GLuint name() const { return m_name; }
    int pixelsWide() const { return m_width; }
    int pixelsHigh() const { return m_height; }
    const Size &contentSize() const { return m_contentSize; }
    size_t memoryBytes() const { return static_cast<size_t>(m_width) * m_height * 4; }

    void setFilter(Filter filter);
    Filter filter() const { return m_filter; }

    // A blend function a sprite takes over when it is given this texture.
    void setBlendFunc(const BlendFunc &blend);
    bool hasBlendFunc() const { return m_hasBlend; }
    const BlendFunc &blendFunc() const { return m_blend; }

    void setKeepPixels(bool keep);
    bool keepsPixels() const { return m_keepPixels; }
    const std::vector<unsigned char> &keptPixels() const { return m_kept; }
    // Room for kept pixels of that many bytes: refills up to it allocate nothing. A refill past
    // the room grows it to twice what it was at least, so a texture drawn again and again stops
    // allocating.
    void reserveKeptPixels(size_t bytes) { m_kept.reserve(bytes); }
    void setRestoreHook(RestoreHook hook) { m_restore = std::move(hook); }
    const std::string &filePath() const { return m_file; }

    // Re-creates the GL texture after a context loss (the old name is forgotten, not deleted).
    bool restore();
    // Every live texture (main thread).
    static void restoreAll();
    static const std::vector<Texture *> &liveTextures();

    ~Texture() override;

private:
    Texture();
    bool upload(const unsigned char *data, int width, int height);
    void applyFilter();
    void setSize(int width, int height);

    GLuint m_name = 0;
    int m_width = 0, m_height = 0;
    Size m_contentSize;
    Filter m_filter = Filter::Linear;
    bool m_hasBlend = false;
    BlendFunc m_blend{0x0302, 0x0303};
    bool m_keepPixels = false;
    std::vector<unsigned char> m_kept;
    std::vector<unsigned char> m_encoded;
    std::string m_file;
    RestoreHook m_restore;
};

// Sum of width x height x 4 over all live textures; readable from any thread.
int64_t textureMemoryBytes();

} // namespace eng
