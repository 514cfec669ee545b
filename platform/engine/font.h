#pragma once

#include <cstdint>
#include <map>
#include <set>
#include <string>
#include <unordered_map>
#include <vector>

struct FT_FaceRec_;

namespace eng {

// Settings naming the fallback faces (files read through the file utilities).
constexpr const char *kSettingFontRegular = "engine.font_regular";
constexpr const char *kSettingFontBold = "engine.font_bold";

// A rendered glyph: 8-bit coverage, top row first, placed relative to the pen on the baseline.
struct Glyph {
    int width = 0, height = 0;
    int left = 0, top = 0; // bitmap origin: pen x + left, baseline - top
    int advance = 0;       // pixels
    unsigned index = 0;    // glyph index in its face (0: missing)
    class FontFace *face = nullptr;
    std::vector<unsigned char> coverage;
};

// A FreeType face with the bytes it was made from (they live as long as the face).
class FontFace {
public:
    ~FontFace();
    const std::string &path() const { return m_path; }
    FT_FaceRec_ *ftFace() const { return m_face; }
    bool hasGlyph(uint32_t cp) const;
    // Pixel metrics at a pixel size.
    int lineHeight(int pixelSize);
    int ascender(int pixelSize);
    // Kerning between two glyph indices of this face, pixels.
    int kerning(int pixelSize, unsigned left, unsigned right);
    // The glyph of the code point at the pixel size, rendered once and cached (bounded).
    const Glyph &glyph(uint32_t cp, int pixelSize);

private:
    friend class FontLibrary;
    FontFace() = default;
    void setSize(int pixelSize);

    std::string m_path;
    std::vector<unsigned char> m_bytes;
    FT_FaceRec_ *m_face = nullptr;
    int m_size = 0;
    std::map<int, std::unordered_map<uint32_t, Glyph>> m_glyphs;
    size_t m_cached = 0;
};

// Font names -> faces. Main thread only.
//
// A name resolves through the file utilities, then "fonts/" + name when it has no folder, then
// the bold fallback when it contains "bold" (any case), else the regular fallback. System names
// go straight to the fallback. A file FreeType refuses counts as absent (logged once per name).
class FontLibrary {
public:
    static constexpr size_t kMaxCachedGlyphs = 4096; // per face, over all sizes

    static FontLibrary &instance();
    // Null only when even the fallback cannot be loaded.
    FontFace *face(const std::string &name);
    FontFace *regularFallback();
    FontFace *boldFallback();
    // The glyph of cp in face, else from the regular fallback at the same size.
    const Glyph &glyph(FontFace *face, uint32_t cp, int pixelSize);

    // Look-ups that ended on glyph index 0 (drawn as the missing-glyph box).
    uint64_t missingGlyphs() const { return m_missing; }
    void resetMissingGlyphs() { m_missing = 0; }
    // Drops every face (engine reset).
    void reset();
    ~FontLibrary();

private:
    FontLibrary() = default;
    FontFace *load(const std::string &path, const std::string &forName);
    FontFace *fallback(bool bold);

    void *m_library = nullptr;
    std::map<std::string, FontFace *> m_byName;
    std::map<std::string, FontFace *> m_byPath;
    std::set<std::string> m_failed;
    std::set<std::string> m_logged;
    uint64_t m_missing = 0;
};

} // namespace eng
