/*
 * Draws into RGBA pictures held in memory and packs a list of them into one palette sprite. Shapes
 * and glyphs reach the pixels through Blend, which clips to the picture, so callers may pass
 * coordinates outside it. Text is split into code points and rendered by one shared FreeType face,
 * walked once to measure and again to draw. CanvasSprite reads the finished frames, finds a colour
 * precision that fits 256 entries, then writes every pixel as a palette index with its own alpha.
 */
#include "tools/mkworld/canvas.h"

#include <algorithm>
#include <map>
#include <memory>

#include <ft2build.h>
#include FT_FREETYPE_H

namespace mkworld {

namespace {

// The face the client draws its labels with when a named font is absent.
const char kFontFile[] = "/usr/share/fonts/truetype/dejavu/DejaVuSans-Bold.ttf";

// Code points of well-formed UTF-8; a bad byte stands for itself.
std::vector<uint32_t> CodePoints(const std::string &s) {
    std::vector<uint32_t> out;
    for (size_t i = 0; i < s.size();) {
        const unsigned char c = static_cast<unsigned char>(s[i]);
        const int n = c < 0x80 ? 1 : (c >> 5) == 6 ? 2 : (c >> 4) == 14 ? 3 : (c >> 3) == 30 ? 4 : 0;
        // The length test keeps s[i + k] inside the string: a sequence cut short by the end falls
        // back to single bytes.
        if (n == 0 || i + n > s.size()) {
            out.push_back(c);
            ++i;
            continue;
        }
        // The mask strips the length bits from the lead byte: for E1 BB 87, n is 3, E1 & 0F gives
        // 1, and two six-bit steps give 1EC7.
        uint32_t cp = n == 1 ? c : c & (0xFF >> (n + 1));
        for (int k = 1; k < n; ++k)
            cp = (cp << 6) | (static_cast<unsigned char>(s[i + k]) & 0x3F);
        out.push_back(cp);
        i += n;
    }
    return out;
}

// One FreeType face for the run of the tool.
FT_Face Face() {
    static FT_Library s_lib = nullptr;
    static FT_Face s_face = nullptr;
    static bool s_tried = false;
    // Set before the attempt, so a missing font is tried once and later calls get null at once.
    if (!s_tried) {
        s_tried = true;
        if (FT_Init_FreeType(&s_lib) == 0 && FT_New_Face(s_lib, kFontFile, 0, &s_face) != 0)
            s_face = nullptr;
    }
    return s_face;
}

// Hands each rendered glyph to the callback with its pen offset and returns the total advance in
// pixels, or -1 without a usable face. The next load overwrites the glyph slot, so the callback
// must use the bitmap at once. A glyph that fails to load takes no width.
template <class Glyph> int Walk(const std::string &utf8, int pixelSize, Glyph glyph) {
    FT_Face face = Face();
    if (!face || FT_Set_Pixel_Sizes(face, 0, static_cast<FT_UInt>(pixelSize)) != 0)
        return -1;
    int pen = 0;
    for (uint32_t cp : CodePoints(utf8)) {
        if (FT_Load_Char(face, cp, FT_LOAD_RENDER) != 0)
            continue;
        glyph(face->glyph, pen);
        // FreeType advances are in 1/64 pixel: 640 becomes 10.
        pen += static_cast<int>(face->glyph->advance.x >> 6);
    }
    return pen;
}

} // namespace

const char *CaptionFont() {
    return kFontFile;
}

Canvas::Canvas(int w, int h) {
    m_pic.width = w;
    m_pic.height = h;
    m_pic.rgba.assign(static_cast<size_t>(w) * h * 4, 0);
}

void Canvas::Blend(int x, int y, Rgb c, int alpha) {
    if (x < 0 || y < 0 || x >= m_pic.width || y >= m_pic.height || alpha <= 0)
        return;
    unsigned char *p = &m_pic.rgba[(static_cast<size_t>(y) * m_pic.width + x) * 4];
    const int a = std::min(alpha, 255);
    // Weighted mean over 255: colour 200 at alpha 51 over 100 gives 120.
    for (int k = 0; k < 3; ++k)
        p[k] = static_cast<unsigned char>((c[k] * a + p[k] * (255 - a)) / 255);
    // Alpha keeps the larger value, so a faint stroke never thins what is already drawn.
    p[3] = static_cast<unsigned char>(std::max<int>(p[3], a));
}

void Canvas::Fill(int x, int y, int w, int h, Rgb c, uint8_t alpha) {
    for (int j = std::max(0, y); j < std::min(m_pic.height, y + h); ++j)
        for (int i = std::max(0, x); i < std::min(m_pic.width, x + w); ++i)
            Blend(i, j, c, alpha);
}

void Canvas::Frame(int x, int y, int w, int h, int t, Rgb c) {
    Fill(x, y, w, t, c);
    Fill(x, y + h - t, w, t, c);
    // The sides run between the top and bottom bars, so corners are not blended twice.
    Fill(x, y + t, t, h - 2 * t, c);
    Fill(x + w - t, y + t, t, h - 2 * t, c);
}

void Canvas::Ellipse(int cx, int cy, int rx, int ry, Rgb c, uint8_t alpha) {
    if (rx <= 0 || ry <= 0)
        return;
    for (int j = cy - ry; j <= cy + ry; ++j)
        for (int i = cx - rx; i <= cx + rx; ++i) {
            const double dx = double(i - cx) / rx, dy = double(j - cy) / ry;
            if (dx * dx + dy * dy <= 1.0)
                Blend(i, j, c, alpha);
        }
}

int Canvas::TextWidth(const std::string &utf8, int pixelSize) {
    // Walk's -1 becomes width 0.
    return std::max(0, Walk(utf8, pixelSize, [](FT_GlyphSlot, int) {}));
}

bool Canvas::Text(const std::string &utf8, int x, int y, int w, int h, int pixelSize, Rgb c, bool left) {
    FT_Face face = Face();
    if (!face)
        return false;
    const int width = TextWidth(utf8, pixelSize);
    // The face is shared, so its metrics are those of the last size set.
    FT_Set_Pixel_Sizes(face, 0, static_cast<FT_UInt>(pixelSize));
    const int ascender = static_cast<int>(face->size->metrics.ascender >> 6);
    const int descender = static_cast<int>(-face->size->metrics.descender >> 6);
    const int x0 = left ? x : x + (w - width) / 2;
    // Centres on the font's line height, not the glyphs' own, so captions of one size share a
    // baseline. With h 30, ascender 15 and descender 5 it lies at y + 20.
    const int baseline = y + (h - ascender - descender) / 2 + ascender;
    Walk(utf8, pixelSize, [&](FT_GlyphSlot g, int pen) {
        const FT_Bitmap &b = g->bitmap;
        for (unsigned row = 0; row < b.rows; ++row)
            for (unsigned col = 0; col < b.width; ++col)
                Blend(x0 + pen + g->bitmap_left + int(col), baseline - g->bitmap_top + int(row), c,
                      b.buffer[row * b.pitch + col]);
    });
    return true;
}

testsupport::SprWriter CanvasSprite(const std::vector<Canvas> &frames, uint16_t centerX, uint16_t centerY,
                                    uint16_t directions, uint16_t interval) {
    testsupport::SprWriter s;
    s.width = static_cast<uint16_t>(frames.empty() ? 1 : frames[0].width());
    s.height = static_cast<uint16_t>(frames.empty() ? 1 : frames[0].height());
    s.centerX = centerX;
    s.centerY = centerY;
    s.directions = directions;
    s.interval = interval;
    // Coarsen the colours one bit at a time until the palette holds them all.
    std::map<uint32_t, uint8_t> index;
    int shift = 0;
    // Shift 7 leaves at most 8 colours, so a fitting shift is always found.
    for (; shift < 8; ++shift) {
        index.clear();
        const uint32_t mask = (0xFFu << shift) & 0xFFu;
        for (const Canvas &f : frames)
            for (size_t p = 0; p < f.picture().rgba.size() && index.size() <= 256; p += 4)
                if (f.picture().rgba[p + 3])
                    index.emplace((f.picture().rgba[p] & mask) << 16 | (f.picture().rgba[p + 1] & mask) << 8 |
                                      (f.picture().rgba[p + 2] & mask),
                                  0);
        if (index.size() <= 256)
            break;
    }
    // Must equal the mask that built the keys, or the lookup below would insert new entries
    // pointing at colour 0.
    const uint32_t mask = (0xFFu << shift) & 0xFFu;
    for (auto &e : index) {
        e.second = static_cast<uint8_t>(s.palette.size());
        s.palette.push_back({uint8_t(e.first >> 16), uint8_t(e.first >> 8), uint8_t(e.first)});
    }
    // Transparent pixels use index 0, so that entry must exist even when nothing was drawn.
    if (s.palette.empty())
        s.palette.push_back({0, 0, 0});
    for (const Canvas &f : frames) {
        const auto &px = f.picture().rgba;
        std::vector<testsupport::SprPixel> out;
        out.reserve(px.size() / 4);
        for (size_t p = 0; p < px.size(); p += 4) {
            if (!px[p + 3]) {
                out.push_back({0, 0});
                continue;
            }
            const uint32_t key = (px[p] & mask) << 16 | (px[p + 1] & mask) << 8 | (px[p + 2] & mask);
            out.push_back({index[key], px[p + 3]});
        }
        s.AddFrame(static_cast<uint16_t>(f.width()), static_cast<uint16_t>(f.height()), 0, 0, std::move(out));
    }
    return s;
}

} // namespace mkworld
