/*
 * Turns UTF-8 text into a pixel buffer and hands it to the texture the node draws. Changing a
 * property stores it and calls render(), which runs the whole path again: decode, break into
 * lines, size the texture with its padding, collect glyph coverage, compose shadow, outline and
 * fill, upload. Until initWithText() has set m_ready, render() returns at once, so earlier changes
 * are only stored. Line breaking and drawing both take advances from advanceOf(), which keeps
 * measured widths and pen positions in agreement. Box and font sizes are design units, scaled by
 * viewScale() for the work in pixels.
 */
#include "platform/engine/label.h"

#include <algorithm>
#include <cmath>

#include "platform/engine/defaults.h"
#include "platform/engine/director.h"
#include "platform/engine/font.h"
#include "platform/engine/image.h"
#include "platform/engine/utf8.h"

namespace eng {

namespace {

// A scale of zero or below counts as 1, since upload() divides by this value.
float viewScale() {
    float s = Director::instance().scaleX();
    return s > 0 ? s : 1.0f;
}

// Clamped twice: the size to at least 1 unit, the product to at least 1 pixel. Size 12 at scale
// 1.5 gives 18; size 0 at scale 0.25 gives 0.25, which rounds to 0 and is lifted to 1.
int pixelSizeFor(float fontSize) {
    return std::max(1, static_cast<int>(std::lround(std::max(1.0f, fontSize) * viewScale())));
}

// Pen advance of cp after prev (kerning when both come from the same face).
int advanceOf(FontFace *face, int px, uint32_t cp, const Glyph **prev) {
    if (cp == '\n')
        return 0;
    // Callers keep this glyph's address as prev, so it must stay valid while the next glyphs of
    // the line are looked up.
    const Glyph &g = FontLibrary::instance().glyph(face, cp, px);
    // A mark takes no room and leaves *prev alone, so in A, U+0301, V the V is still kerned
    // against the A.
    if (isCombiningMark(cp))
        return 0;
    int k = 0;
    // Glyph indices are numbered per face, so a pair across two faces has no kerning entry to look
    // up.
    if (*prev && (*prev)->face == g.face)
        k = g.face->kerning(px, (*prev)->index, g.index);
    *prev = &g;
    return g.advance + k;
}

} // namespace

// Starts without a previous glyph, so a line cut out of a longer one loses the kerning against its
// old neighbour. That is why breakLinesInto() measures both halves anew after a split.
int lineWidth(FontFace *face, int px, const std::vector<uint32_t> &cps) {
    int w = 0;
    const Glyph *prev = nullptr;
    for (uint32_t cp : cps)
        w += advanceOf(face, px, cp, &prev);
    return w;
}

std::vector<TextLine> breakLines(FontFace *face, int px, const std::vector<uint32_t> &cps, int maxWidth,
                                 int firstWidth) {
    std::vector<TextLine> lines;
    // Trims the empty last line that breakLinesInto() may have started but not counted.
    lines.resize(breakLinesInto(face, px, cps, maxWidth, firstWidth, lines));
    return lines;
}

// Greedy filling: code points go on the current line until the next advance would pass the limit;
// then the line is split at its last space, or right before the code point when it has none. Old
// lines are cleared only as they are reached, so entries from the returned count on may hold an
// earlier text and must not be read.
size_t breakLinesInto(FontFace *face, int px, const std::vector<uint32_t> &cps, int maxWidth, int firstWidth,
                      std::vector<TextLine> &lines) {
    size_t used = 0; // lines before this one are done; lines[used] is being filled
    auto line = [&](size_t k) -> TextLine & {
        if (lines.size() <= k)
            lines.emplace_back();
        return lines[k];
    };
    auto start = [&](size_t k) {
        TextLine &l = line(k);
        l.cps.clear();
        l.width = 0;
    };
    start(0);
    const Glyph *prev = nullptr;
    // Only the first line can have its own width. With maxWidth at 0 or below the overflow test is
    // off, and firstWidth has no effect either.
    auto limit = [&]() { return (used == 0 && firstWidth > 0) ? firstWidth : maxWidth; };
    auto push = [&]() {
        start(++used);
        prev = nullptr;
    };
    for (size_t i = 0; i < cps.size(); ++i) {
        uint32_t cp = cps[i];
        if (cp == '\n') {
            push();
            continue;
        }
        // Measured through a copy of prev: if cp moves to the next line, its advance is worked out
        // again there with that line's neighbour.
        const Glyph *p = prev;
        int a = advanceOf(face, px, cp, &p);
        // The a > 0 test keeps zero-width marks on the line of their base letter even when that
        // line is full.
        if (maxWidth > 0 && a > 0 && lines[used].width + a > limit()) {
            if (cp == ' ') { // the break itself; the space goes
                push();
                continue;
            }
            std::vector<uint32_t> &cur = lines[used].cps;
            auto sp = std::find(cur.rbegin(), cur.rend(), static_cast<uint32_t>(' '));
            if (sp != cur.rend()) {
                // The distance from a reverse iterator to rend() is the index from the front plus
                // one. In "ab cd" the space gives 3 - 1 = 2: "ab" stays, "cd" moves down and the
                // space ends up in neither.
                size_t at = static_cast<size_t>(cur.rend() - sp) - 1;
                push();
                // push() may have grown the vector and moved its elements, so cur can no longer be
                // used and both lines are fetched afresh. The tail is copied out before done is
                // shortened.
                TextLine &done = lines[used - 1], &rest = lines[used];
                rest.cps.assign(done.cps.begin() + static_cast<ptrdiff_t>(at) + 1, done.cps.end());
                done.cps.resize(at);
                done.width = lineWidth(face, px, done.cps);
                rest.width = lineWidth(face, px, rest.cps);
                prev = nullptr;
                if (!rest.cps.empty())
                    prev = &FontLibrary::instance().glyph(face, rest.cps.back(), px);
                --i; // place cp again on the new line
                continue;
            }
            // No space to break at: cp moves down if something stands before it, or if this is a
            // first line narrower than the others. Otherwise it is placed although too wide;
            // without that, a glyph wider than maxWidth would be moved down forever.
            if (!cur.empty() || (used == 0 && firstWidth > 0 && firstWidth < maxWidth)) {
                push();
                // At i == 0 this wraps around and the loop's ++i brings it back to 0, which is
                // well defined for size_t.
                --i;
                continue;
            }
        }
        prev = p;
        lines[used].cps.push_back(cp);
        lines[used].width += a;
    }
    // An empty last line counts only when it is the sole one or follows a newline: "a\n" gives 2
    // lines, while a trailing space dropped at the edge adds none.
    if (!lines[used].cps.empty() || used == 0 || (!cps.empty() && cps.back() == '\n'))
        ++used;
    return used;
}

// The font size set here is replaced by initWithText(); the fill and stroke defaults stay in
// force.
Label::Label() : m_fill(defaults::kLabelFillR, defaults::kLabelFillG, defaults::kLabelFillB) {
    m_fontSize = defaults::kLabelFontSize;
    m_stroke = defaults::kLabelStroke;
}

Label *Label::create(const std::string &text, const std::string &fontName, float fontSize, const Size &box,
                     TextHAlignment h, TextVAlignment v) {
    Label *l = new Label();
    if (!l->initWithText(text, fontName, fontSize, box, h, v)) {
        delete l;
        return nullptr;
    }
    l->autorelease();
    return l;
}

bool Label::initWithText(const std::string &text, const std::string &fontName, float fontSize, const Size &box,
                         TextHAlignment h, TextVAlignment v) {
    Sprite::init();
    m_text = text;
    m_fontName = fontName;
    m_fontSize = fontSize;
    m_box = box;
    m_hAlign = h;
    m_vAlign = v;
    m_face = FontLibrary::instance().face(fontName);
    // Must come before render(), which does nothing while this is false.
    m_ready = true;
    render();
    return true;
}

void Label::setString(const std::string &text) {
    // Unchanged text is still drawn when it has no texture, as after setStringOnly() without a
    // texture being set.
    if (text == m_text && m_ready && (m_texture || text.empty()))
        return;
    m_text = text;
    render();
}

void Label::setFontName(const std::string &name) {
    m_fontName = name;
    m_face = FontLibrary::instance().face(name);
    render();
}

void Label::setFontSize(float size) {
    m_fontSize = size;
    render();
}

void Label::setDimensions(float width, float height) {
    // Negative sizes become 0, which render() takes as no box on that axis.
    m_box = Size(std::max(0.0f, width), std::max(0.0f, height));
    render();
}

void Label::setHorizontalAlignment(TextHAlignment h) {
    m_hAlign = h;
    render();
}

void Label::setVerticalAlignment(TextVAlignment v) {
    m_vAlign = v;
    render();
}

void Label::setFillColor(const Color3B &color) {
    m_fill = color;
    render();
}

void Label::enableShadow(const Size &offset, float opacity, float blur) {
    m_shadow = true;
    m_shadowOffset = offset;
    m_shadowOpacity = std::min(1.0f, std::max(0.0f, opacity));
    m_shadowBlur = std::max(0.0f, blur);
    render();
}

void Label::disableShadow() {
    m_shadow = false;
    render();
}

void Label::enableStroke(const Color3B &color, float width) {
    // A width of 0 or below turns the stroke off; colour and width are stored either way.
    m_stroke = width > 0;
    m_strokeColor = color;
    m_strokeWidth = width;
    render();
}

void Label::disableStroke() {
    m_stroke = false;
    render();
}

namespace {

// Straight-alpha "over" of colour c with alpha a (0..1) onto the pixel.
void over(unsigned char *px, const Color3B &c, float a) {
    // Past this test oa is above 0, so the division in mix() has a nonzero divisor.
    if (a <= 0)
        return;
    float da = px[3] / 255.0f;
    float oa = a + da * (1 - a);
    // Over an empty pixel (da 0) the result is s unchanged; over an opaque 0, s = 200 with a = 0.5
    // gives 100.
    auto mix = [&](int i, uint8_t s) {
        float v = (s * a + px[i] * da * (1 - a)) / oa;
        px[i] = static_cast<unsigned char>(std::lround(std::min(255.0f, v)));
    };
    mix(0, c.r), mix(1, c.g), mix(2, c.b);
    px[3] = static_cast<unsigned char>(std::lround(oa * 255.0f));
}

// Box blur of radius r, horizontal then vertical.
void boxBlur(std::vector<float> &a, int w, int h, int r, std::vector<float> &t) {
    if (r <= 0)
        return;
    // Each pass reads one buffer and writes the other; in place, blurred cells would feed into
    // their neighbours' sums.
    t.assign(a.size(), 0.0f);
    for (int y = 0; y < h; ++y)
        for (int x = 0; x < w; ++x) {
            // Cells outside count as 0 while the divisor stays 2r + 1, so values fade at the
            // borders. With r = 1, a lone 1.0 away from them becomes three cells of 1/3 here and a
            // 3 x 3 block of 1/9 after the second pass.
            float s = 0;
            for (int k = -r; k <= r; ++k) {
                int xx = x + k;
                if (xx >= 0 && xx < w)
                    s += a[static_cast<size_t>(y) * w + xx];
            }
            t[static_cast<size_t>(y) * w + x] = s / (2 * r + 1);
        }
    for (int y = 0; y < h; ++y)
        for (int x = 0; x < w; ++x) {
            float s = 0;
            for (int k = -r; k <= r; ++k) {
                int yy = y + k;
                if (yy >= 0 && yy < h)
                    s += t[static_cast<size_t>(yy) * w + x];
            }
            a[static_cast<size_t>(y) * w + x] = s / (2 * r + 1);
        }
}

} // namespace

void Label::render() {
    if (!m_ready)
        return;
    // Looked up each time (a map hit): faces go with an engine reset, labels may outlive it.
    m_face = FontLibrary::instance().face(m_fontName);
    float scale = viewScale();
    int px = pixelSizeFor(m_fontSize);
    // The frame's texts are drawn into buffers kept between labels: a label whose text changes
    // (a clock, a number) is drawn again without allocating once they have grown.
    thread_local struct {
        std::vector<uint32_t> cps;
        std::vector<TextLine> lines;
        std::vector<unsigned char> cov, rgba;
        std::vector<float> fill, outline, shadow, blur;
    } scratch;
    std::vector<uint32_t> &cps = scratch.cps;
    utf8DecodeInto(m_text.data(), m_text.size(), cps);
    // Without a texture draw() skips the label, while the rectangle still takes the size of the
    // box.
    if (cps.empty() || !m_face) {
        m_lines = 0;
        setTexture(nullptr);
        setTextureRect(Rect(0, 0, m_box.width, m_box.height));
        return;
    }
    int boxW = m_box.width > 0 ? static_cast<int>(std::lround(m_box.width * scale)) : 0;
    int boxH = m_box.height > 0 ? static_cast<int>(std::lround(m_box.height * scale)) : 0;
    const size_t nLines = breakLinesInto(m_face, px, cps, boxW, 0, scratch.lines);
    const std::vector<TextLine> &lines = scratch.lines;
    int lh = std::max(1, m_face->lineHeight(px));
    int asc = m_face->ascender(px);

    int stroke = m_stroke ? static_cast<int>(std::ceil(m_strokeWidth * scale)) : 0;
    int padL = stroke, padR = stroke, padT = stroke, padB = stroke;
    int sdx = 0, sdy = 0, blur = 0;
    if (m_shadow) {
        // Each side grows only as far as the shadow reaches. Offset (3, -2) at scale 2 gives sdx 6
        // and sdy 4: the right side grows by 6, the bottom by 4 and all four by the blur radius,
        // on top of the stroke.
        sdx = static_cast<int>(std::lround(m_shadowOffset.width * scale));
        sdy = static_cast<int>(std::lround(-m_shadowOffset.height * scale)); // rows grow downwards
        blur = static_cast<int>(std::lround(m_shadowBlur));
        padL += std::max(0, -sdx) + blur, padR += std::max(0, sdx) + blur;
        padT += std::max(0, -sdy) + blur, padB += std::max(0, sdy) + blur;
    }
    int maxSide = maxTextureSize();
    // Without a box width the widest line sets the width, and the other lines align against it.
    int textW = boxW;
    if (!textW)
        for (size_t li = 0; li < nLines; ++li)
            textW = std::max(textW, lines[li].width);
    int blockH = boxH ? boxH : static_cast<int>(nLines) * lh;
    int W = std::min(maxSide, std::max(1, textW + padL + padR));
    int H = std::min(maxSide, std::max(1, blockH + padT + padB));
    int textH = static_cast<int>(nLines) * lh;
    int y0 = padT;
    // Text taller than the box starts at its top whatever the alignment, so the overflow falls at
    // the bottom.
    if (boxH && textH < boxH) {
        if (m_vAlign == TextVAlignment::Center)
            y0 += (boxH - textH) / 2;
        else if (m_vAlign == TextVAlignment::Bottom)
            y0 += boxH - textH;
    }
    int cutY = boxH ? padT + boxH : H; // text beyond a given box height is cut

    std::vector<unsigned char> &cov = scratch.cov;
    cov.assign(static_cast<size_t>(W) * H, 0);
    int shown = 0;
    FontLibrary &lib = FontLibrary::instance();
    for (size_t li = 0; li < nLines; ++li) {
        int top = y0 + static_cast<int>(li) * lh;
        // With a box of 50 rows, no padding and a line height of 20, the tops are 0, 20 and 40.
        // The third line would end at 60, so it is dropped whole and m_lines becomes 2.
        if (top + lh > H || top >= cutY) // past the texture cap or the box
            break;
        ++shown;
        int base = top + asc;
        const TextLine &line = lines[li];
        int x = padL;
        if (m_hAlign == TextHAlignment::Center)
            x += (textW - line.width) / 2;
        else if (m_hAlign == TextHAlignment::Right)
            x += textW - line.width;
        const Glyph *prev = nullptr;
        int lastPen = x;
        for (uint32_t cp : line.cps) {
            int pen = x;
            const Glyph *p = prev;
            int a = advanceOf(m_face, px, cp, &p);
            const Glyph &g = lib.glyph(m_face, cp, px);
            if (isCombiningMark(cp)) {
                pen = lastPen; // on the preceding glyph
                int prevAdv = prev ? prev->advance : 0;
                // Centres the mark over the advance of the glyph before it; subtracting g.left
                // cancels the bearing added when drawing. Advance 10, width 4 and left 1 add 3 - 1
                // = 2, so the mark's first column is lastPen + 3.
                if (g.left >= 0)
                    pen += (prevAdv - g.width) / 2 - g.left;
            } else {
                // advanceOf() returns advance plus kerning; the difference shifts the start of
                // this glyph, not of the one after it.
                int k = a - g.advance; // kerning
                pen += k;
                lastPen = pen;
                prev = &g;
            }
            // Columns clipped to the texture; a glyph that starts left of it
            // must not form a pointer before the row.
            int gx0 = std::max(0, -(pen + g.left)), gx1 = std::min(g.width, W - (pen + g.left));
            // With pen + g.left at -2, gx0 is 2 and the first target column is 0. An empty column
            // range skips the glyph before a row pointer is formed.
            for (int gy = 0; gy < g.height && gx0 < gx1; ++gy) {
                int ty = base - g.top + gy;
                if (ty < 0 || ty >= H || ty >= cutY)
                    continue;
                const unsigned char *src = &g.coverage[static_cast<size_t>(gy) * g.width + gx0];
                unsigned char *dst = &cov[static_cast<size_t>(ty) * W + (pen + g.left + gx0)];
                // Where glyphs overlap the larger coverage wins; a sum could pass 255.
                for (int gx = 0; gx < gx1 - gx0; ++gx)
                    dst[gx] = std::max(dst[gx], src[gx]);
            }
            x += a;
        }
    }
    m_lines = shown;

    std::vector<unsigned char> &rgba = scratch.rgba;
    rgba.assign(static_cast<size_t>(W) * H * 4, 0);
    if (!m_shadow && stroke == 0) {
        // Plain text: the fill colour with the coverage as alpha.
        for (size_t i = 0; i < cov.size(); ++i) {
            unsigned char *p = &rgba[i * 4];
            p[0] = m_fill.r, p[1] = m_fill.g, p[2] = m_fill.b, p[3] = cov[i];
        }
        upload(rgba, W, H, scale);
        return;
    }
    std::vector<float> &fill = scratch.fill;
    fill.resize(cov.size());
    for (size_t i = 0; i < cov.size(); ++i)
        fill[i] = cov[i] / 255.0f;
    std::vector<float> &outline = scratch.outline;
    // The composing loop takes an empty buffer to mean no stroke, and the buffer is shared between
    // labels, so it is cleared even when unused. The same holds for shadow.
    outline.clear();
    if (stroke > 0) {
        outline.assign(fill.size(), 0.0f);
        for (int y = 0; y < H; ++y)
            for (int x = 0; x < W; ++x) {
                float m = 0;
                // Takes the largest coverage within a disc of radius stroke: with stroke 2, offset
                // (1, 1) counts (2 <= 4) and (2, 1) does not (5 > 4). The pixel itself is in the
                // disc, so the outline also lies under the fill. Full coverage ends the search
                // after its row.
                for (int dy = -stroke; dy <= stroke && m < 1; ++dy)
                    for (int dx = -stroke; dx <= stroke; ++dx) {
                        if (dx * dx + dy * dy > stroke * stroke)
                            continue;
                        int xx = x + dx, yy = y + dy;
                        if (xx >= 0 && xx < W && yy >= 0 && yy < H)
                            m = std::max(m, fill[static_cast<size_t>(yy) * W + xx]);
                    }
                outline[static_cast<size_t>(y) * W + x] = m;
            }
    }
    std::vector<float> &shadow = scratch.shadow;
    shadow.clear();
    if (m_shadow) {
        // A stroked label casts the shadow of its outline, which reaches further than the bare
        // letters.
        const std::vector<float> &shape = stroke > 0 ? outline : fill;
        shadow.assign(fill.size(), 0.0f);
        for (int y = 0; y < H; ++y)
            for (int x = 0; x < W; ++x) {
                int sx = x - sdx, sy = y - sdy;
                if (sx >= 0 && sx < W && sy >= 0 && sy < H)
                    shadow[static_cast<size_t>(y) * W + x] = shape[static_cast<size_t>(sy) * W + sx];
            }
        boxBlur(shadow, W, H, blur, scratch.blur);
    }
    // Layers go on back to front: shadow, outline, fill. Alpha is still 0 when the first one
    // lands, so over() takes that layer's colour and the preset fill colour does not tint it.
    for (size_t i = 0; i < fill.size(); ++i) {
        unsigned char *p = &rgba[i * 4];
        p[0] = m_fill.r, p[1] = m_fill.g, p[2] = m_fill.b; // no dark fringe under linear filtering
        if (!shadow.empty())
            over(p, Color3B(0, 0, 0), shadow[i] * m_shadowOpacity);
        if (!outline.empty())
            over(p, m_strokeColor, outline[i]);
        over(p, m_fill, fill[i]);
    }
    upload(rgba, W, H, scale);
}

void Label::upload(const std::vector<unsigned char> &rgba, int W, int H, float scale) {
    // Back to design units: 200 pixels at scale 2 are 100 units.
    Size content(W / scale, H / scale);
    // A texture nobody else holds is refilled in place rather than made anew.
    if (m_texture && m_texture->refCount() == 1 &&
        m_texture->initWithRGBA(rgba.data(), rgba.size(), W, H, content, true)) {
        setTextureRect(Rect(0, 0, content.width, content.height));
        return;
    }
    // Also reached when the refill fails. A texture with other holders is not overwritten, since
    // they would then show this label's text.
    Texture *t = Texture::createWithRGBA(rgba.data(), rgba.size(), W, H, content, true);
    setTexture(t);
    setTextureRect(Rect(0, 0, content.width, content.height));
}

} // namespace eng
