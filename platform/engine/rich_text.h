#pragma once

#include <string>
#include <vector>

#include "platform/engine/widget.h"

namespace eng {

class Label;
class Sprite;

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
    // Everything set again, the texts into the room they already have; a text past it gets room
    // for one twice as long.
    void reset(int tag, const Color3B &color, uint8_t opacity, const std::string &text, const char *fontName,
               float fontSize);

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
    void reset(int tag, const Color3B &color, uint8_t opacity, const char *file);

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
    // The element at index (0..count; count appends) becomes the given one.
    void setElement(int index, RichElement *element);
    // The element at index becomes this text or picture: a text or picture element there that
    // nothing else holds is set again in place, anything else is replaced by a new one (a text
    // one with room for a text twice as long). A text set again this way allocates nothing once
    // the element's strings have their room.
    void setTextElement(int index, int tag, const Color3B &color, uint8_t opacity, const std::string &text,
                        const char *fontName, float fontSize);
    void setImageElement(int index, int tag, const Color3B &color, uint8_t opacity, const char *file);
    // Only the first count elements stay.
    void truncateElements(int count);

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
    // A kept label or picture for the next piece of a layout; null when a picture does not load.
    Label *nextLabel(const std::string &text, const std::string &fontName, float fontSize);
    Sprite *nextPicture(const std::string &file);

    std::vector<RichElement *> m_elements;
    std::vector<Node *> m_rendered;
    // The pieces of the last layouts, kept for the next one: a text laid out again reuses its
    // labels and pictures (the buffers a layout works in are shared by all rich texts).
    struct Picture {
        Sprite *sprite;
        std::string file;
    };
    std::vector<Label *> m_labels;
    std::vector<Picture> m_pictures;
    size_t m_nLabels = 0, m_nPictures = 0;
    bool m_dirty = true;
    bool m_adapt = true;
    Size m_rendersize;
    int m_rows = 0;
    std::string m_key;
};

} // namespace eng
