/*
 * Lays out a list of text, image and custom node elements as rows of child nodes. Changes to the
 * list set a dirty flag, and formatText() runs at the next visit(), renderedSize() or rowCount().
 * It first gathers nodes into rows, breaking at the content width unless the size adapts to the
 * content, and then positions the rows from the top down. m_elements holds a reference to each
 * element and m_rendered one to each placed node, which clearRendered() gives up before a new
 * layout.
 */
#include "platform/engine/rich_text.h"

#include <algorithm>
#include <cmath>

#include "platform/engine/director.h"
#include "platform/engine/font.h"
#include "platform/engine/label.h"
#include "platform/engine/sprite.h"
#include "platform/engine/utf8.h"

namespace eng {

RichElementText *RichElementText::create(int tag, const Color3B &color, uint8_t opacity, const std::string &text,
                                         const std::string &fontName, float fontSize) {
    // The pool takes over the element's first reference; a caller that keeps the element without
    // inserting it must retain it.
    return static_cast<RichElementText *>(
        (new RichElementText(tag, color, opacity, text, fontName, fontSize))->autorelease());
}

RichElementImage *RichElementImage::create(int tag, const Color3B &color, uint8_t opacity, const std::string &file) {
    return static_cast<RichElementImage *>((new RichElementImage(tag, color, opacity, file))->autorelease());
}

RichElementCustomNode::RichElementCustomNode(int tag, const Color3B &color, uint8_t opacity, Node *node)
    : RichElement(Type::Custom, tag, color, opacity), m_node(node) {
    // Held for the element's whole life, so the node survives being taken out of the tree between
    // layouts.
    if (m_node)
        m_node->retain();
}

RichElementCustomNode::~RichElementCustomNode() {
    if (m_node)
        m_node->release();
}

RichElementCustomNode *RichElementCustomNode::create(int tag, const Color3B &color, uint8_t opacity, Node *node) {
    return static_cast<RichElementCustomNode *>((new RichElementCustomNode(tag, color, opacity, node))->autorelease());
}

RichText *RichText::create() {
    return createObject<RichText>();
}

bool RichText::init() {
    return true;
}

RichText::~RichText() {
    clearRendered();
    for (RichElement *e : m_elements)
        e->release();
}

void RichText::pushBackElement(RichElement *element) {
    insertElement(element, static_cast<int>(m_elements.size()));
}

void RichText::insertElement(RichElement *element, int index) {
    // An index equal to the size is allowed and appends, which is what pushBackElement() relies
    // on.
    if (!element || index < 0 || index > static_cast<int>(m_elements.size()))
        return;
    element->retain();
    m_elements.insert(m_elements.begin() + index, element);
    m_dirty = true;
}

void RichText::removeElement(int index) {
    if (index < 0 || index >= static_cast<int>(m_elements.size()))
        return;
    RichElement *e = m_elements[static_cast<size_t>(index)];
    m_elements.erase(m_elements.begin() + index);
    m_dirty = true;
    // Pieces of the element may still hang in the tree until the next layout.
    clearRendered();
    // Released last, as this may destroy the element.
    e->release();
}

void RichText::removeElement(RichElement *element) {
    // If the same element was inserted more than once, only its first place is removed.
    auto it = std::find(m_elements.begin(), m_elements.end(), element);
    if (it != m_elements.end())
        removeElement(static_cast<int>(it - m_elements.begin()));
}

RichElement *RichText::elementAt(int index) const {
    if (index < 0 || index >= static_cast<int>(m_elements.size()))
        return nullptr;
    return m_elements[static_cast<size_t>(index)];
}

void RichText::ignoreContentAdaptWithSize(bool ignore) {
    m_adapt = ignore;
    m_dirty = true;
}

void RichText::clearRendered() {
    for (Node *n : m_rendered) {
        // The reference in m_rendered keeps the node alive while its parent lets go of it, so the
        // release must come second.
        n->removeFromParent(false); // custom nodes keep their actions
        n->release();
    }
    m_rendered.clear();
}

void RichText::formatText() {
    clearRendered();
    float scale = Director::instance().scaleX() > 0 ? Director::instance().scaleX() : 1.0f;
    // A width of 0 means no wrapping: the tests below act only on a positive width.
    float width = m_adapt ? 0 : m_contentSize.width;
    struct Row {
        std::vector<Node *> nodes;
        float width = 0, height = 0;
    };
    // Starts with one row, so rows.back() is valid from the first element on.
    std::vector<Row> rows(1);
    // Appends a node to the last row and gives it the element's colour and opacity. The row
    // becomes as wide as the sum of its nodes and as high as the tallest.
    auto place = [&](Node *n, const RichElement *e) {
        n->retain();
        m_rendered.push_back(n);
        n->setColor(e->color());
        n->setOpacity(e->opacity());
        Row &r = rows.back();
        r.nodes.push_back(n);
        r.width += n->contentSize().width * n->scaleX();
        r.height = std::max(r.height, n->contentSize().height * n->scaleY());
    };
    for (RichElement *e : m_elements) {
        switch (e->type()) {
        case RichElement::Type::Text: {
            auto *t = static_cast<RichElementText *>(e);
            FontFace *face = FontLibrary::instance().face(t->fontName());
            if (!face)
                break;
            int px = std::max(1, static_cast<int>(std::lround(std::max(1.0f, t->fontSize()) * scale)));
            int maxW = width > 0 ? static_cast<int>(width * scale) : 0;
            // Text is measured in scaled pixels, while row widths are unscaled. With scale 2,
            // width 100 and a row already 30 wide, maxW is 200 and room is 200 - 60 = 140.
            // Rounding the used part up keeps the text from overrunning.
            int room = maxW > 0 ? maxW - static_cast<int>(std::ceil(rows.back().width * scale)) : 0;
            if (maxW > 0 && !rows.back().nodes.empty() && room <= 0) {
                rows.emplace_back();
                room = 0;
            }
            std::vector<TextLine> lines =
                breakLines(face, px, utf8Decode(t->text()), maxW, rows.back().nodes.empty() ? 0 : room);
            for (size_t i = 0; i < lines.size(); ++i) {
                // The first line continues the current row, after whatever is already there; each
                // later line opens a new one.
                if (i > 0)
                    rows.emplace_back();
                // An empty line adds no node, and a row left without nodes has no height and is
                // not counted.
                if (lines[i].cps.empty())
                    continue;
                place(Label::create(utf8Encode(lines[i].cps), t->fontName(), t->fontSize()), e);
            }
            break;
        }
        case RichElement::Type::Image:
        case RichElement::Type::Custom: {
            Node *n = nullptr;
            if (e->type() == RichElement::Type::Image)
                n = Sprite::create(static_cast<RichElementImage *>(e)->file());
            else
                n = static_cast<RichElementCustomNode *>(e)->customNode();
            if (!n) // a picture that does not load is left out
                break;
            float w = n->contentSize().width * n->scaleX();
            // With width 100, a row of 70 and a picture of 40, 110 exceeds 100 and a new row
            // starts. On an empty row the test is skipped, so a picture wider than the width is
            // placed without leaving a blank row above it.
            if (width > 0 && !rows.back().nodes.empty() && rows.back().width + w > width)
                rows.emplace_back();
            place(n, e);
            break;
        }
        }
    }
    if (rows.back().nodes.empty() && rows.size() > 1)
        rows.pop_back();
    float total = 0, widest = 0;
    int count = 0;
    for (const Row &r : rows) {
        total += r.height;
        widest = std::max(widest, r.width);
        count += r.nodes.empty() ? 0 : 1;
    }
    if (m_adapt)
        Widget::setContentSize(Size(widest, total));
    // With a fixed height of 100 and rows of 30 and 20, the rows get y 70 and 50. Rows that do not
    // fit continue below 0.
    float top = m_adapt ? total : m_contentSize.height;
    float y = top;
    for (const Row &r : rows) {
        y -= r.height;
        float x = 0;
        for (Node *n : r.nodes) {
            // Nodes are placed by their bottom left corner, so nodes of different heights in a row
            // share a bottom edge.
            n->setAnchorPoint(Vec2(0, 0));
            n->setIgnoreAnchorPointForPosition(false);
            n->setPosition(x, y);
            x += n->contentSize().width * n->scaleX();
            // A custom node may still hang under another parent; it is detached from there,
            // without cleanup, before being added here.
            if (n->parent() != this) {
                n->removeFromParent(false);
                addChild(n);
            }
        }
    }
    // Stored in both modes, so with a fixed size it can exceed the content size.
    m_rendersize = Size(widest, total);
    m_rows = count;
    m_dirty = false;
}

Size RichText::renderedSize() {
    if (m_dirty)
        formatText();
    return m_rendersize;
}

int RichText::rowCount() {
    if (m_dirty)
        formatText();
    return m_rows;
}

void RichText::visit() {
    // The layout adds and removes children, so it has to be finished before Widget::visit() goes
    // through them.
    if (m_dirty)
        formatText();
    Widget::visit();
}

} // namespace eng
