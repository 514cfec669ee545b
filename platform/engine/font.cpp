/*
 * Turns font names and code points into rendered glyph bitmaps through FreeType. The library
 * resolves a name to a face, falling back to configured fonts, and owns the faces until a reset; a
 * face renders glyphs on demand and caches them by pixel size and code point. All faces share one
 * FreeType instance, created at the first load. Face pointers and glyph references must not be
 * kept across a reset.
 */
#include "platform/engine/font.h"

#include <ft2build.h>
#include FT_FREETYPE_H

#include <algorithm>
#include <cctype>

#include "platform/engine/file_utils.h"
#include "platform/host/log.h"
#include "platform/host/settings.h"

namespace eng {

namespace {

constexpr const char *kDefaultRegular = "/usr/share/fonts/truetype/dejavu/DejaVuSans.ttf";
constexpr const char *kDefaultBold = "/usr/share/fonts/truetype/dejavu/DejaVuSans-Bold.ttf";

bool isSystemName(const std::string &name) {
    return name.empty() || name == ".Arial" || name == "Arial" || name == "sans-serif";
}

bool containsBold(const std::string &name) {
    std::string lower(name);
    // The parameter is unsigned char because tolower is undefined for negative values, which UTF-8
    // bytes can be as plain char.
    std::transform(lower.begin(), lower.end(), lower.begin(), [](unsigned char c) { return std::tolower(c); });
    return lower.find("bold") != std::string::npos;
}

} // namespace

FontFace::~FontFace() {
    if (m_face)
        FT_Done_Face(m_face);
}

// A face has one current size in FreeType, so metrics, kerning and rendering go through here
// first. The remembered value saves repeated calls; width 0 means the same as the height.
void FontFace::setSize(int pixelSize) {
    if (m_size != pixelSize) {
        FT_Set_Pixel_Sizes(m_face, 0, static_cast<FT_UInt>(pixelSize));
        m_size = pixelSize;
    }
}

bool FontFace::hasGlyph(uint32_t cp) const {
    return FT_Get_Char_Index(m_face, cp) != 0;
}

int FontFace::lineHeight(int pixelSize) {
    setSize(pixelSize);
    // FreeType metrics count 64 units to the pixel, and adding 63 rounds up: 1152 gives 18, 1153
    // gives 19.
    return static_cast<int>((m_face->size->metrics.height + 63) >> 6);
}

int FontFace::ascender(int pixelSize) {
    setSize(pixelSize);
    return static_cast<int>((m_face->size->metrics.ascender + 63) >> 6);
}

int FontFace::kerning(int pixelSize, unsigned left, unsigned right) {
    // Index 0 is the missing glyph, which takes no kerning.
    if (!FT_HAS_KERNING(m_face) || !left || !right)
        return 0;
    setSize(pixelSize);
    FT_Vector k;
    if (FT_Get_Kerning(m_face, left, right, FT_KERNING_DEFAULT, &k))
        return 0;
    return static_cast<int>(k.x >> 6);
}

// The returned reference points into the cache and lasts until the cache is emptied, which a later
// call for an uncached glyph can do.
const Glyph &FontFace::glyph(uint32_t cp, int pixelSize) {
    auto &bySize = m_glyphs[pixelSize];
    auto it = bySize.find(cp);
    if (it != bySize.end())
        return it->second;
    if (m_cached >= FontLibrary::kMaxCachedGlyphs) {
        // Bounded: start over rather than grow without end on hostile text.
        m_glyphs.clear();
        m_cached = 0;
    }
    setSize(pixelSize);
    Glyph g;
    g.face = this;
    g.index = FT_Get_Char_Index(m_face, cp);
    // A glyph that fails to load is cached as well, with no bitmap and advance 0, so it isn't
    // tried again at every look-up.
    if (FT_Load_Glyph(m_face, g.index, FT_LOAD_RENDER) == 0) {
        FT_GlyphSlot slot = m_face->glyph;
        const FT_Bitmap &bm = slot->bitmap;
        // Rounds to the nearest pixel: 600 units (9.375) give 9, 620 (9.69) give 10.
        g.advance = static_cast<int>((slot->advance.x + 32) >> 6);
        g.left = slot->bitmap_left;
        g.top = slot->bitmap_top;
        if (bm.pixel_mode == FT_PIXEL_MODE_GRAY && bm.buffer) {
            g.width = static_cast<int>(bm.width);
            g.height = static_cast<int>(bm.rows);
            g.coverage.resize(static_cast<size_t>(g.width) * g.height);
            for (int y = 0; y < g.height; ++y) {
                // Rows are copied one at a time because the pitch can exceed the width through
                // padding, while coverage is packed tightly.
                const unsigned char *row = bm.buffer + static_cast<ptrdiff_t>(y) * bm.pitch;
                std::copy(row, row + g.width, g.coverage.begin() + static_cast<ptrdiff_t>(y) * g.width);
            }
        }
    }
    ++m_cached;
    // Looked up afresh, since bySize dangles once the cache has been cleared above.
    return m_glyphs[pixelSize].emplace(cp, std::move(g)).first->second;
}

FontLibrary &FontLibrary::instance() {
    static FontLibrary lib;
    return lib;
}

FontLibrary::~FontLibrary() {
    reset();
}

void FontLibrary::reset() {
    // Faces go before the FreeType instance, because FT_Done_FreeType would destroy them itself
    // and their destructors would then free them twice.
    for (auto &e : m_byPath)
        delete e.second;
    m_byPath.clear();
    m_byName.clear();
    m_failed.clear();
    m_logged.clear();
    m_missing = 0;
    if (m_library) {
        FT_Done_FreeType(static_cast<FT_Library>(m_library));
        m_library = nullptr;
    }
}

FontFace *FontLibrary::load(const std::string &path, const std::string &forName) {
    auto it = m_byPath.find(path);
    if (it != m_byPath.end())
        return it->second;
    if (m_failed.count(path))
        return nullptr;
    std::vector<unsigned char> bytes;
    // An unreadable file isn't recorded as failed, so a later call can still find it; one that
    // FreeType refuses stays refused until a reset.
    if (!FileUtils::instance().getFileData(path, bytes) || bytes.empty())
        return nullptr;
    if (!m_library) {
        FT_Library lib;
        if (FT_Init_FreeType(&lib))
            return nullptr;
        m_library = lib;
    }
    FontFace *f = new FontFace();
    // FreeType reads from this memory without copying it, so the bytes move into the face object
    // first and must stay unchanged.
    f->m_bytes = std::move(bytes);
    FT_Face face;
    if (FT_New_Memory_Face(static_cast<FT_Library>(m_library), f->m_bytes.data(),
                           static_cast<FT_Long>(f->m_bytes.size()), 0, &face)) {
        delete f;
        m_failed.insert(path);
        if (m_logged.insert(forName).second)
            host::log(host::LogLevel::Warn, "font", "font file refused: %s", path.c_str());
        return nullptr;
    }
    FT_Select_Charmap(face, FT_ENCODING_UNICODE);
    f->m_face = face;
    f->m_path = path;
    m_byPath[path] = f;
    return f;
}

FontFace *FontLibrary::fallback(bool bold) {
    std::string path =
        bold ? host::setting(kSettingFontBold, kDefaultBold) : host::setting(kSettingFontRegular, kDefaultRegular);
    FontFace *f = load(path, path);
    // A missing bold font falls back to the regular one; a missing regular font gives null and
    // ends the recursion.
    if (!f && bold)
        return fallback(false);
    return f;
}

FontFace *FontLibrary::regularFallback() {
    return fallback(false);
}

FontFace *FontLibrary::boldFallback() {
    return fallback(true);
}

FontFace *FontLibrary::face(const std::string &name) {
    auto it = m_byName.find(name);
    if (it != m_byName.end())
        return it->second;
    FontFace *f = nullptr;
    if (!isSystemName(name)) {
        f = load(name, name);
        if (!f && name.find('/') == std::string::npos)
            f = load("fonts/" + name, name);
    }
    if (!f)
        f = fallback(containsBold(name));
    // A fallback is stored under the requested name too, so that name isn't searched again until a
    // reset. Null isn't stored, so the next call retries.
    if (f)
        m_byName[name] = f;
    return f;
}

const Glyph &FontLibrary::glyph(FontFace *face, uint32_t cp, int pixelSize) {
    const Glyph &g = face->glyph(cp, pixelSize);
    if (g.index != 0)
        return g;
    FontFace *reg = regularFallback();
    // hasGlyph is asked first so that the fallback doesn't cache its own missing-glyph box. The
    // result may belong to another face than the one passed in; its index is valid only with
    // Glyph::face.
    if (reg && reg != face && reg->hasGlyph(cp))
        return reg->glyph(cp, pixelSize);
    ++m_missing;
    return g;
}

} // namespace eng
