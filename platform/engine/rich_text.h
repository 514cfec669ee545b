#pragma once

#include <string>
#include <vector>

#include "platform/engine/widget.h"

namespace eng {

// One element of a rich text: tag, colour and opacity, then its kind's content. Reference counted.
class RichElement : public Ref {
public:
    enum class Type { Text, Image, Custom };
    Type type() const { return m_type; }
    int tag() const { return m_tag; }
    const Color3B &color() const { return m_color; }
    uint8_t opacity() const { return m_opacity; }

protected:
    RichElement(Type type, int tag, const Color3B &color, uint8_t opacity)
        : m_type(type), m_tag(tag), m_color(color), m_opacity(opacity) {}
    Type m_type;
    int m_tag;
    Color3B m_color;
    uint8_t m_opacity;
};

class RichElementText : public RichElement {
public:
    static RichElementText *create(int tag, const Color3B &color, uint8_t opacity, const std::string &text,
                                   const std::string &fontName, float fontSize);
    const std::string &text() const { return m_text; }
    const std::string &fontName() const { return m_fontName; }
    float fontSize() const { return m_fontSize; }

protected:
    RichElementText(int tag, const Color3B &color, uint8_t opacity, const std::string &text,
                    const std::string &fontName, float fontSize)
        : RichElement(Type::Text, tag, color, opacity), m_text(text), m_fontName(fontName), m_fontSize(fontSize) {}
    std::string m_text, m_fontName;
    float m_fontSize;
};

class RichElementImage : public RichElement {
public:
    static RichElementImage *create(int tag, const Color3B &color, uint8_t opacity, const std::string &file);
    const std::string &file() const { return m_file; }

protected:
    RichElementImage(int tag, const Color3B &color, uint8_t opacity, const std::string &file)
        : RichElement(Type::Image, tag, color, opacity), m_file(file) {}
    std::string m_file;
};

// Holds (retains) its node for as long as it lives; game code derives from it.
class RichElementCustomNode : public RichElement {
public:
    static RichElementCustomNode *create(int tag, const Color3B &color, uint8_t opacity, Node *node);
    ~RichElementCustomNode() override;
    Node *customNode() const { return m_node; }

protected:
    RichElementCustomNode(int tag, const Color3B &color, uint8_t opacity, Node *node);
    Node *m_node;
};

// Elements flowing left to right in rows of the rich text's width. Text wraps like a label; a
// picture or node that does not fit starts the next row unless the row is empty. A row is as high
// as its tallest element, elements sit on its bottom, rows stack from the top. The pieces are real
// child nodes. With content adaptation on (the default) the content size becomes the rendered
// size; off, the size stays as given.
class RichText : public Widget {
public:
    static RichText *create();
    bool init() override;
    ~RichText() override;

    void pushBackElement(RichElement *element);
    void insertElement(RichElement *element, int index);
    void removeElement(int index);
    void removeElement(RichElement *element);
    // Null when out of range.
    RichElement *elementAt(int index) const;
    int elementCount() const { return static_cast<int>(m_elements.size()); }

    void ignoreContentAdaptWithSize(bool ignore);
    // Lays the elements out now.
    void formatText();
    // (widest row, sum of row heights).
    Size renderedSize();
    int rowCount();

    void setStringKey(const std::string &key) { m_key = key; }
    const std::string &stringKey() const { return m_key; }

    void visit() override;

private:
    void clearRendered();
    std::vector<RichElement *> m_elements;
    std::vector<Node *> m_rendered;
    bool m_dirty = true;
    bool m_adapt = true;
    Size m_rendersize;
    int m_rows = 0;
    std::string m_key;
};

} // namespace eng
