/*
 * Turns a list of elements into rows of child nodes, and does so lazily: an edit marks the layout
 * dirty, and the next visit, size query or row query runs formatText. A layout takes labels and
 * sprites from two kept pools in order of need, gathers the pieces into rows, positions them, then
 * exchanges them for the pieces of the layout before. The element list, the pools and the list of
 * shown pieces each hold their own reference to what they contain, so a node can leave the tree
 * and still be there for the next layout.
 */
#include "platform/engine/rich_text.h"

#include <algorithm>
#include <cmath>
#include <memory>

#include "platform/engine/director.h"
#include "platform/engine/font.h"
#include "platform/engine/label.h"
#include "platform/engine/sprite.h"
#include "platform/engine/texture_cache.h"
#include "platform/engine/utf8.h"

namespace eng {

RichElementText *RichElementText::create(int tag, const Color3B &color, uint8_t opacity, const std::string &text,
                                         const std::string &fontName, float fontSize) {
    return static_cast<RichElementText *>(
        (new RichElementText(tag, color, opacity, text, fontName, fontSize))->autorelease());
}

// The owner must mark its layout dirty after this, since an element does not know the rich text it
// is in. fontName must not be null, as it is assigned to a string.
void RichElementText::reset(int tag, const Color3B &color, uint8_t opacity, const std::string &text,
                            const char *fontName, float fontSize) {
    m_tag = tag;
    m_color = color;
    m_opacity = opacity;
    // The test is on capacity, not length: with room for 30 bytes, a 40-byte text reserves 80, and
    // later texts of up to 80 bytes are copied without allocating.
    if (text.size() > m_text.capacity())
        m_text.reserve(2 * text.size());
    m_text = text;
    m_fontName = fontName;
    m_fontSize = fontSize;
}

void RichElementImage::reset(int tag, const Color3B &color, uint8_t opacity, const char *file) {
    m_tag = tag;
    m_color = color;
    m_opacity = opacity;
    m_file = file;
}

RichElementImage *RichElementImage::create(int tag, const Color3B &color, uint8_t opacity, const std::string &file) {
    return static_cast<RichElementImage *>((new RichElementImage(tag, color, opacity, file))->autorelease());
}

// A null node is accepted; the layout then passes over the element.
RichElementCustomNode::RichElementCustomNode(int tag, const Color3B &color, uint8_t opacity, Node *node)
    : RichElement(Type::Custom, tag, color, opacity), m_node(node) {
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

// A label can be in both the shown list and the pool, so each list gives back the reference it
// took. The shown pieces are detached first, while they are still alive.
RichText::~RichText() {
    clearRendered();
    for (RichElement *e : m_elements)
        e->release();
    for (Label *l : m_labels)
        l->release();
    for (Picture &p : m_pictures)
        p.sprite->release();
}

void RichText::pushBackElement(RichElement *element) {
    insertElement(element, static_cast<int>(m_elements.size()));
}

// An index equal to the count appends; a null element or an index outside 0..count is ignored. The
// new element appears at the next layout.
void RichText::insertElement(RichElement *element, int index) {
    if (!element || index < 0 || index > static_cast<int>(m_elements.size()))
        return;
    element->retain();
    m_elements.insert(m_elements.begin() + index, element);
    m_dirty = true;
}

// All pieces leave the tree, not just those of this element, because the shown list does not
// record which element a piece came from. The element is released last, since that may destroy it.
void RichText::removeElement(int index) {
    if (index < 0 || index >= static_cast<int>(m_elements.size()))
        return;
    RichElement *e = m_elements[static_cast<size_t>(index)];
    m_elements.erase(m_elements.begin() + index);
    m_dirty = true;
    // Pieces of the element may still hang in the tree until the next layout.
    clearRendered();
    e->release();
}

// Only the first match goes: an element inserted twice stays in the list once.
void RichText::removeElement(RichElement *element) {
    auto it = std::find(m_elements.begin(), m_elements.end(), element);
    if (it != m_elements.end())
        removeElement(static_cast<int>(it - m_elements.begin()));
}

void RichText::setElement(int index, RichElement *element) {
    if (!element || index < 0 || index > elementCount())
        return;
    if (index == elementCount()) {
        pushBackElement(element);
        return;
    }
    // Setting the same element again does not mark the layout dirty, so code that changed it in
    // place has to do that itself, as setTextElement does.
    if (m_elements[static_cast<size_t>(index)] == element)
        return;
    element->retain();
    RichElement *old = m_elements[static_cast<size_t>(index)];
    m_elements[static_cast<size_t>(index)] = element;
    m_dirty = true;
    // Pieces of the old element may still hang in the tree until the next layout.
    clearRendered();
    old->release();
}

void RichText::setTextElement(int index, int tag, const Color3B &color, uint8_t opacity, const std::string &text,
                              const char *fontName, float fontSize) {
    RichElement *e = elementAt(index);
    // A count of 1 means that the list is the sole holder. Resetting an element held elsewhere
    // would change it for the other holder too, so such an element is replaced.
    if (!e || e->type() != RichElement::Type::Text || e->refCount() != 1) {
        // Created with an empty text so that the reset below finds too little room for a long text
        // and reserves double. At index == count the element is appended; at other indexes out of
        // range setElement ignores it.
        e = RichElementText::create(tag, color, opacity, std::string(), fontName, fontSize);
        setElement(index, e);
    }
    static_cast<RichElementText *>(e)->reset(tag, color, opacity, text, fontName, fontSize);
    // Needed for the path that reuses the element, which does not go through setElement.
    m_dirty = true;
}

// Same rule of reuse as for text: a picture element is reset in place only when the list alone
// holds it. file must not be null.
void RichText::setImageElement(int index, int tag, const Color3B &color, uint8_t opacity, const char *file) {
    RichElement *e = elementAt(index);
    if (e && e->type() == RichElement::Type::Image && e->refCount() == 1) {
        static_cast<RichElementImage *>(e)->reset(tag, color, opacity, file);
        m_dirty = true;
        return;
    }
    setElement(index, RichElementImage::create(tag, color, opacity, file));
}

// Can only shorten the list: with 5 elements, a count of 3 releases the last two, while 5, 8 or -1
// changes nothing.
void RichText::truncateElements(int count) {
    if (count < 0 || count >= elementCount())
        return;
    // Custom nodes of the elements that go may still hang in the tree.
    clearRendered();
    for (size_t i = static_cast<size_t>(count); i < m_elements.size(); ++i)
        m_elements[i]->release();
    m_elements.resize(static_cast<size_t>(count));
    m_dirty = true;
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

// Each node is detached before its release, because the release may be the last one and end the
// node. Labels and pictures survive it through the reference their pool holds.
void RichText::clearRendered() {
    for (Node *n : m_rendered) {
        n->removeFromParent(false); // custom nodes keep their actions
        n->release();
    }
    m_rendered.clear();
}

// The pool is used by position: formatText sets the counter to 0 and each piece takes the next
// label. After a layout of 5 pieces, one of 3 uses labels 0 to 2, while 3 and 4 stay in the pool
// for later.
Label *RichText::nextLabel(const std::string &text, const std::string &fontName, float fontSize) {
    if (m_nLabels < m_labels.size()) {
        Label *l = m_labels[m_nLabels++];
        // Each setter renders: the font and size are set only when they change.
        if (l->fontName() != fontName)
            l->setFontName(fontName);
        if (l->fontSize() != fontSize)
            l->setFontSize(fontSize);
        l->setString(text);
        return l;
    }
    Label *l = Label::create(text, fontName, fontSize);
    if (!l)
        return nullptr;
    // Its later texts are those of later lines (a list's row set again): room for pixels twice
    // these from the start, so that the next lines fit.
    if (Texture *t = l->texture())
        t->reserveKeptPixels(2 * t->keptPixels().size());
    l->retain();
    m_labels.push_back(l);
    ++m_nLabels;
    return l;
}

// The counter moves on only when a picture is returned, so after a failed load the same pool entry
// serves the next picture. Its old texture and file name are kept together in that case.
Sprite *RichText::nextPicture(const std::string &file) {
    if (m_nPictures < m_pictures.size()) {
        Picture &p = m_pictures[m_nPictures];
        if (p.file != file) {
            Texture *t = TextureCache::instance().addImage(file);
            if (!t) // a picture that does not load is left out
                return nullptr;
            p.sprite->setTexture(t);
            // The pooled sprite may still have the rectangle of a picture of another size, so it
            // is set to the whole of the new texture.
            p.sprite->setTextureRect(Rect(0, 0, t->contentSize().width, t->contentSize().height));
            p.file = file;
        }
        ++m_nPictures;
        return p.sprite;
    }
    Sprite *s = Sprite::create(file);
    if (!s)
        return nullptr;
    s->retain();
    m_pictures.push_back({s, file});
    ++m_nPictures;
    return s;
}

namespace {

// What a layout works in, shared by every rich text of the thread and kept: a layout allocates
// nothing once they have grown.
struct LayoutScratch {
    // The node pointers here hold no reference; the one taken for each piece belongs to the placed
    // list. Width and height are in design units with the node's scale applied.
    struct Row {
        std::vector<Node *> nodes;
        float width = 0, height = 0;
    };
    std::vector<Row> rows;
    std::vector<Node *> placed;
    std::vector<uint32_t> cps;
    std::vector<TextLine> lines;
    std::string piece;
};

} // namespace

// Works in two passes: the first creates the pieces and assigns them to rows, the second positions
// them once the total height is known. Widths are in design units, except that text is measured
// and broken in screen pixels.
void RichText::formatText() {
    float scale = Director::instance().scaleX() > 0 ? Director::instance().scaleX() : 1.0f;
    // A width of 0 stands for no limit: with content adaptation on, a row ends only where the text
    // itself breaks.
    float width = m_adapt ? 0 : m_contentSize.width;
    // A layout of a custom node may lay out another rich text: each depth has its own.
    thread_local std::vector<std::unique_ptr<LayoutScratch>> t_scratch;
    thread_local size_t t_depth = 0;
    if (t_scratch.size() <= t_depth)
        t_scratch.push_back(std::make_unique<LayoutScratch>());
    // This reference stays valid when a nested layout adds an entry to t_scratch, because the
    // vector holds pointers and growing it does not move the scratch objects.
    LayoutScratch &scratch = *t_scratch[t_depth];
    // Lowers the depth again on every way out of the function, an exception included.
    struct Depth {
        Depth() { ++t_depth; }
        ~Depth() { --t_depth; }
    } depth;
    using Row = LayoutScratch::Row;
    std::vector<Row> &rows = scratch.rows;
    std::vector<Node *> &placed = scratch.placed;
    std::vector<TextLine> &lines = scratch.lines;
    std::string &piece = scratch.piece;
    m_nLabels = m_nPictures = 0;
    placed.clear();
    size_t nRows = 0;
    // Rows are reused rather than erased, so their node vectors keep their capacity; nRows tells
    // how many belong to this layout.
    auto newRow = [&]() -> Row & {
        if (rows.size() <= nRows)
            rows.emplace_back();
        Row &r = rows[nRows++];
        r.nodes.clear();
        r.width = r.height = 0;
        return r;
    };
    newRow();
    // Looked up anew each time because newRow may grow the vector, which would leave an older row
    // reference dangling.
    auto last = [&]() -> Row & { return rows[nRows - 1]; };
    auto place = [&](Node *n, const RichElement *e) {
        // This reference passes to m_rendered at the end of the layout.
        n->retain();
        placed.push_back(n);
        n->setColor(e->color());
        n->setOpacity(e->opacity());
        Row &r = last();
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
            // Sizes below 1 count as 1 before scaling and the result is at least one pixel: 20 at
            // scale 1.5 gives 30, and 0.5 at scale 0.4 gives 1.
            int px = std::max(1, static_cast<int>(std::lround(std::max(1.0f, t->fontSize()) * scale)));
            int maxW = width > 0 ? static_cast<int>(width * scale) : 0;
            // The limit is rounded down and the used part up, so rounding never promises too much
            // room. A width of 200 at scale 1.5 is 300 pixels; with 60.5 units used, 90.75 becomes
            // 91 and 209 remain.
            int room = maxW > 0 ? maxW - static_cast<int>(std::ceil(last().width * scale)) : 0;
            // A full row has to be closed here, since a room of 0 is also what an empty row passes
            // to the line breaker.
            if (maxW > 0 && !last().nodes.empty() && room <= 0) {
                newRow();
                room = 0;
            }
            utf8DecodeInto(t->text().data(), t->text().size(), scratch.cps);
            const size_t nLines = breakLinesInto(face, px, scratch.cps, maxW, last().nodes.empty() ? 0 : room, lines);
            for (size_t i = 0; i < nLines; ++i) {
                // The first line continues the current row and each later one opens its own. An
                // empty line still opens its row: for the lines "ab", "" and "cd" the middle row
                // has height 0 and is not counted in rowCount.
                if (i > 0)
                    newRow();
                if (lines[i].cps.empty())
                    continue;
                piece.clear();
                for (uint32_t cp : lines[i].cps)
                    utf8Append(piece, cp);
                if (Label *l = nextLabel(piece, t->fontName(), t->fontSize()))
                    place(l, e);
            }
            break;
        }
        case RichElement::Type::Image:
        case RichElement::Type::Custom: {
            Node *n = nullptr;
            if (e->type() == RichElement::Type::Image)
                n = nextPicture(static_cast<RichElementImage *>(e)->file());
            else
                n = static_cast<RichElementCustomNode *>(e)->customNode();
            if (!n) // a picture that does not load is left out
                break;
            float w = n->contentSize().width * n->scaleX();
            // With a width of 100 and 70 used, a node 40 wide moves to the next row. One wider
            // than 100 stays on an empty row and sticks out, as a further row would not help.
            if (width > 0 && !last().nodes.empty() && last().width + w > width)
                newRow();
            place(n, e);
            break;
        }
        }
    }
    if (last().nodes.empty() && nRows > 1)
        --nRows;
    float total = 0, widest = 0;
    int count = 0;
    for (size_t i = 0; i < nRows; ++i) {
        const Row &r = rows[i];
        total += r.height;
        widest = std::max(widest, r.width);
        count += r.nodes.empty() ? 0 : 1;
    }
    if (m_adapt)
        Widget::setContentSize(Size(widest, total));
    // Without adaptation the rows hang from the top of the given size and may run below it: at
    // height 50, two rows of 30 get y = 20 and y = -10.
    float top = m_adapt ? total : m_contentSize.height;
    float y = top;
    for (size_t i = 0; i < nRows; ++i) {
        const Row &r = rows[i];
        y -= r.height;
        float x = 0;
        for (Node *n : r.nodes) {
            // Makes the position mean the lower left corner, whatever anchor a custom node came
            // with.
            n->setAnchorPoint(Vec2(0, 0));
            n->setIgnoreAnchorPointForPosition(false);
            n->setPosition(x, y);
            x += n->contentSize().width * n->scaleX();
            // A node that is already a child is only moved. New pieces, and custom nodes that sit
            // under another parent, are attached here.
            if (n->parent() != this) {
                n->removeFromParent(false);
                addChild(n);
            }
        }
    }
    // What the last layout showed and this one does not leaves the tree; what both show stays.
    for (Node *n : m_rendered) {
        // The new pieces were retained before this loop releases the old references, so a node
        // shown by both layouts never drops to zero. A node that has since moved to another parent
        // is left there.
        if (std::find(placed.begin(), placed.end(), n) == placed.end() && n->parent() == this)
            n->removeFromParent(false); // custom nodes keep their actions
        n->release();
    }
    // The references move over with the pointers, which is why placed is cleared without
    // releasing.
    m_rendered.assign(placed.begin(), placed.end());
    placed.clear();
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

// The layout runs before the base visit, so the frame being drawn already shows the latest
// elements.
void RichText::visit() {
    if (m_dirty)
        formatText();
    Widget::visit();
}

} // namespace eng
