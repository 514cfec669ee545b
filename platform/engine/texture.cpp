/*
 * Creates textures from raw pixels, encoded pictures or files, and rebuilds them after the GL
 * context is lost. The create functions end in initWithRGBA(), which checks the pixels and passes
 * them to upload(), where the GL texture is made and the memory total updated. Each texture enters
 * a live list in its constructor and leaves it in its destructor; restoreAll() walks that list.
 * What a texture remembers of its source (hook, kept pixels, path or encoded bytes) decides how
 * restore() can bring it back.
 */
#include "platform/engine/texture.h"

#include <algorithm>
#include <atomic>
#include <mutex>
#include <unordered_set>

#include "platform/engine/content_epoch.h"
#include "platform/engine/file_utils.h"
#include "platform/engine/gl_state.h"
#include "platform/engine/image.h"
#include "platform/host/log.h"

namespace eng {
namespace {

// Changed by differences in setSize() and reduced in the destructor. Relaxed order is enough
// because the total guards no other data.
std::atomic<int64_t> g_textureBytes{0};

std::vector<Texture *> &Live() {
    static std::vector<Texture *> live;
    return live;
}

// Paths that could not be read or decoded, so that a picture asked for every frame is looked
// up and logged once, until the content changes.
class MissingPictures {
public:
    // True when the path failed before at the current content.
    bool known(const std::string &path) {
        std::lock_guard<std::mutex> lock(m_mutex);
        refresh();
        return m_paths.count(path) != 0;
    }
    // Remembers the path missed at content epoch; true when it was not remembered yet (the
    // caller logs it then). A miss from before a change is not kept.
    bool add(const std::string &path, uint64_t epoch) {
        // If a read began at epoch 5 and the content moved to 6 meanwhile, refresh() sets m_epoch
        // to 6 and 5 != 6 returns true without inserting: the miss is logged, but the path is
        // tried again next time.
        std::lock_guard<std::mutex> lock(m_mutex);
        refresh();
        return epoch != m_epoch || m_paths.insert(path).second;
    }

private:
    // Call with m_mutex held; it empties the set as soon as the content epoch has moved.
    void refresh() {
        const uint64_t now = contentEpoch();
        if (now != m_epoch) {
            m_paths.clear();
            m_epoch = now;
        }
    }
    std::mutex m_mutex;
    std::unordered_set<std::string> m_paths;
    uint64_t m_epoch = 0;
};

MissingPictures &Missing() {
    static MissingPictures m;
    return m;
}

} // namespace

int64_t textureMemoryBytes() {
    return g_textureBytes.load(std::memory_order_relaxed);
}

const std::vector<Texture *> &Texture::liveTextures() {
    return Live();
}

Texture::Texture() {
    Live().push_back(this);
}

Texture::~Texture() {
    auto &live = Live();
    live.erase(std::find(live.begin(), live.end(), this));
    // The name is 0 when nothing was uploaded or when the context was lost and the texture not yet
    // restored; then there is nothing to delete.
    if (m_name)
        glstate::deleteTexture(m_name);
    g_textureBytes.fetch_sub(static_cast<int64_t>(memoryBytes()), std::memory_order_relaxed);
}

Texture *Texture::createWithRGBA(const unsigned char *data, size_t len, int width, int height, Size contentSize,
                                 bool keepPixels) {
    Texture *t = new Texture();
    if (!t->initWithRGBA(data, len, width, height, contentSize, keepPixels)) {
        delete t;
        return nullptr;
    }
    t->autorelease();
    return t;
}

Texture *Texture::createWithEncoded(const unsigned char *data, size_t len) {
    Image image;
    if (!image.initWithData(data, len))
        return nullptr;
    Texture *t = new Texture();
    if (!t->initWithImage(image)) {
        delete t;
        return nullptr;
    }
    // Pixels decoded from memory have no file to return to, so the encoded bytes are copied for
    // restore().
    t->m_encoded.assign(data, data + len);
    t->autorelease();
    return t;
}

Texture *Texture::createWithFile(const std::string &path) {
    MissingPictures &missing = Missing();
    // Taken before the read, so that add() can tell whether the content changed while the file was
    // being loaded.
    const uint64_t epoch = contentEpoch();
    if (missing.known(path))
        return nullptr;
    std::vector<unsigned char> bytes;
    if (!FileUtils::instance().getFileData(path, bytes)) {
        if (missing.add(path, epoch))
            host::log(host::LogLevel::Warn, "engine", "cannot read picture %s", path.c_str());
        return nullptr;
    }
    Image image;
    if (!image.initWithData(bytes.data(), bytes.size())) {
        if (missing.add(path, epoch))
            host::log(host::LogLevel::Warn, "engine", "cannot decode picture %s", path.c_str());
        return nullptr;
    }
    Texture *t = new Texture();
    if (!t->initWithImage(image)) {
        delete t;
        return nullptr;
    }
    t->m_file = path;
    t->autorelease();
    return t;
}

void Texture::setSize(int width, int height) {
    // Measured before and after the change, so that a repeated upload adjusts the total instead of
    // adding the whole texture again.
    int64_t before = static_cast<int64_t>(memoryBytes());
    m_width = width;
    m_height = height;
    g_textureBytes.fetch_add(static_cast<int64_t>(memoryBytes()) - before, std::memory_order_relaxed);
}

bool Texture::upload(const unsigned char *data, int width, int height) {
    // An existing name is reused, so uploading again keeps the texture's GL name.
    if (!m_name)
        glGenTextures(1, &m_name);
    glstate::bindTexture2D(m_name);
    glPixelStorei(GL_UNPACK_ALIGNMENT, 1);
    glTexImage2D(GL_TEXTURE_2D, 0, GL_RGBA, width, height, 0, GL_RGBA, GL_UNSIGNED_BYTE, data);
    // GLES2 samples sizes that are not powers of two only with edge clamping and a filter without
    // mipmaps; applyFilter() sets the latter.
    glTexParameteri(GL_TEXTURE_2D, GL_TEXTURE_WRAP_S, GL_CLAMP_TO_EDGE);
    glTexParameteri(GL_TEXTURE_2D, GL_TEXTURE_WRAP_T, GL_CLAMP_TO_EDGE);
    applyFilter();
    setSize(width, height);
    return true;
}

bool Texture::initWithRGBA(const unsigned char *data, size_t len, int width, int height, Size contentSize,
                           bool keepPixels) {
    if (!data || width <= 0 || height <= 0 || width > maxTextureSize() || height > maxTextureSize())
        return false;
    // Dividing len avoids an overflow in width * height * 4. For 3x2, 23 bytes give 23 / 4 / 3 = 1
    // row, below 2, and fail; 24 give 2 and pass. Extra bytes are accepted and ignored.
    if (len / 4 / static_cast<size_t>(width) < static_cast<size_t>(height))
        return false;
    size_t bytes = static_cast<size_t>(width) * height * 4;
    if (contentSize.width <= 0 || contentSize.height <= 0)
        contentSize = Size(static_cast<float>(width), static_cast<float>(height));
    m_contentSize = contentSize;
    m_keepPixels = keepPixels;
    if (keepPixels) {
        // A caller may change the kept pixels in place and pass the same buffer back; assigning a
        // vector from its own range is not allowed, so the copy is skipped.
        if (data != m_kept.data()) {
            // The first copy takes just what it needs; later growth at least doubles. With a
            // capacity of 4000 bytes and 4400 needed, 8000 are reserved, so a texture growing in
            // small steps seldom reallocates.
            if (bytes > m_kept.capacity() && !m_kept.empty())
                m_kept.reserve(std::max(bytes, 2 * m_kept.capacity()));
            m_kept.assign(data, data + bytes);
        }
    } else {
        m_kept.clear();
        m_kept.shrink_to_fit();
    }
    return upload(data, width, height);
}

bool Texture::initWithImage(const Image &image) {
    return initWithRGBA(image.pixels().data(), image.pixels().size(), image.width(), image.height());
}

void Texture::applyFilter() {
    // Before the first upload the filter is only remembered; upload() calls here once the name
    // exists.
    if (!m_name)
        return;
    glstate::bindTexture2D(m_name);
    GLint f = m_filter == Filter::Nearest ? GL_NEAREST : GL_LINEAR;
    glTexParameteri(GL_TEXTURE_2D, GL_TEXTURE_MIN_FILTER, f);
    glTexParameteri(GL_TEXTURE_2D, GL_TEXTURE_MAG_FILTER, f);
}

void Texture::setFilter(Filter filter) {
    m_filter = filter;
    applyFilter();
}

// Sprite::setTexture() copies this when the texture is set, so sprites already showing the texture
// keep their own blend.
void Texture::setBlendFunc(const BlendFunc &blend) {
    m_blend = blend;
    m_hasBlend = true;
}

// Switching on gathers no pixels by itself; initWithRGBA() copies them when called with
// keepPixels. Switching off frees the memory, which clear() alone would not.
void Texture::setKeepPixels(bool keep) {
    m_keepPixels = keep;
    if (!keep)
        std::vector<unsigned char>().swap(m_kept);
}

bool Texture::restore() {
    m_name = 0; // the context that owned it is gone
    // Sources are tried in turn: hook, kept pixels, file, encoded bytes. The hook counts only if
    // it returns true and left a GL name. The fallbacks call upload() directly, so the content
    // size stays and sprites' u and v remain valid.
    if (m_restore && m_restore(this) && m_name)
        return true;
    if (m_keepPixels && !m_kept.empty())
        return upload(m_kept.data(), m_width, m_height);
    if (!m_file.empty()) {
        std::vector<unsigned char> bytes;
        Image image;
        if (FileUtils::instance().getFileData(m_file, bytes) && image.initWithData(bytes.data(), bytes.size()))
            return upload(image.pixels().data(), image.width(), image.height());
    }
    if (!m_encoded.empty()) {
        Image image;
        if (image.initWithData(m_encoded.data(), m_encoded.size()))
            return upload(image.pixels().data(), image.width(), image.height());
    }
    host::log(host::LogLevel::Warn, "engine", "texture %dx%d cannot be restored; left empty", m_width, m_height);
    // One transparent pixel gives the texture a valid name to bind, so sprites using it draw
    // nothing visible under normal blending.
    static const unsigned char kClear[4] = {0, 0, 0, 0};
    upload(kClear, 1, 1);
    return false;
}

void Texture::restoreAll() {
    // Hooks may create textures; walk a copy.
    std::vector<Texture *> all = Live();
    // All old names are cleared before any restore, because the new context may hand out the same
    // numbers: a texture still holding an old 1 could otherwise be mistaken for the one just given
    // 1. A hook can also tell from 0 that another texture is not back yet.
    for (Texture *t : all)
        t->m_name = 0;
    // Textures created by hooks are not in the copy and are not restored again. The copy retains
    // nothing, so a hook must not destroy a texture that is still to come.
    for (Texture *t : all)
        t->restore();
}

} // namespace eng
