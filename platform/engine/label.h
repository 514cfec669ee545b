#pragma once

#include <string>
#include <vector>

#include "platform/engine/sprite.h"

namespace eng {

class FontFace;

enum class TextHAlignment { Left, Center, Right };
enum class TextVAlignment { Top, Center, Bottom };

// A TTF label: UTF-8 text rasterised with FreeType at frame-pixel resolution into its own texture.
// The content size is in design units and equals the texture's content size; the quad spans u, v 0..1.
// Fill colour, shadow and stroke are baked into the texture; the node colour tints it.
//
// With a box, lines wrap at spaces within its width (a longer word breaks between code points)
// and align within it; a box height of 0 grows with the text, a given height cuts what is beyond.
// The texture never exceeds the GL maximum size: lines past it are cut.
class Label : public Sprite {
public:
    static Label *create(const std::string &text, const std::string &fontName, float fontSize, const Size &box = Size(),
                         TextHAlignment h = TextHAlignment::Left, TextVAlignment v = TextVAlignment::Top);

    bool initWithText(const std::string &text, const std::string &fontName, float fontSize, const Size &box,
                      TextHAlignment h, TextVAlignment v);

    // Renders when the text changed.
    void setString(const std::string &text);
    const std::string &string() const { return m_text; }
    // Stores the text only; the caller sets a texture and rectangle it already has (a name cache).
    void setStringOnly(const std::string &text) { m_text = text; }

    void setFontName(const std::string &name);
    const std::string &fontName() const { return m_fontName; }
    // 0 or below counts as 1.
    void setFontSize(float size);
    float fontSize() const { return m_fontSize; }
    void setDimensions(float width, float height);
    const Size &dimensions() const { return m_box; }
    void setHorizontalAlignment(TextHAlignment h);
    void setVerticalAlignment(TextVAlignment v);
    TextHAlignment horizontalAlignment() const { return m_hAlign; }
    TextVAlignment verticalAlignment() const { return m_vAlign; }

    void setFillColor(const Color3B &color);
    const Color3B &fillColor() const { return m_fill; }
    // Offset in design units (y up), opacity 0..1, blur: a box blur of that radius in pixels.
    void enableShadow(const Size &offset, float opacity, float blur);
    void disableShadow();
    bool hasShadow() const { return m_shadow; }
    void enableStroke(const Color3B &color, float width);
    void disableStroke();
    bool hasStroke() const { return m_stroke; }
    const Color3B &strokeColor() const { return m_strokeColor; }
    float strokeWidth() const { return m_strokeWidth; }
    const Size &shadowOffset() const { return m_shadowOffset; }
    float shadowOpacity() const { return m_shadowOpacity; }
    float shadowBlur() const { return m_shadowBlur; }

    // An empty label draws nothing (no solid box of its dimensions).
    void draw() override {
        if (m_texture)
            Sprite::draw();
    }

    int lineCount() const { return m_lines; }
    FontFace *fontFace() const { return m_face; }

    Label();

protected:
    void render();
    void upload(const std::vector<unsigned char> &rgba, int width, int height, float scale);

    std::string m_text;
    std::string m_fontName;
    float m_fontSize = 12;
    Size m_box;
    TextHAlignment m_hAlign = TextHAlignment::Left;
    TextVAlignment m_vAlign = TextVAlignment::Top;
    Color3B m_fill;
    bool m_shadow = false;
    Size m_shadowOffset;
    float m_shadowOpacity = 0;
    float m_shadowBlur = 0;
    bool m_stroke = false;
    Color3B m_strokeColor;
    float m_strokeWidth = 0;
    FontFace *m_face = nullptr;
    int m_lines = 0;
    bool m_ready = false;
};

// Line breaking shared by labels and rich text: code points -> lines, at a pixel size.
struct TextLine {
    std::vector<uint32_t> cps;
    int width = 0; // pixels
};
// maxWidth <= 0: no wrapping. firstWidth: room left on the first line (rich text), <= 0 means maxWidth.
std::vector<TextLine> breakLines(FontFace *face, int pixelSize, const std::vector<uint32_t> &cps, int maxWidth,
                                 int firstWidth = 0);
// The same into lines: the first n (returned) hold the lines; the rest and every line's room are
// kept for the next text.
size_t breakLinesInto(FontFace *face, int pixelSize, const std::vector<uint32_t> &cps, int maxWidth, int firstWidth,
                      std::vector<TextLine> &lines);
int lineWidth(FontFace *face, int pixelSize, const std::vector<uint32_t> &cps);
inline bool isCombiningMark(uint32_t cp) {
    return cp >= 0x300 && cp <= 0x36F;
}

} // namespace eng
