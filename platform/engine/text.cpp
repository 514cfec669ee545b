/*
 * Shows text through a child label and takes over the label's size as its own. Changes to text or
 * font go to the label first and then through fit(); colour and opacity are set on both.
 */
#include "platform/engine/text.h"

#include "platform/engine/label.h"

namespace eng {

Text *Text::create() {
    return createObject<Text>();
}

Text *Text::create(const std::string &text, const std::string &fontName, float fontSize) {
    Text *t = create();
    // Font name and size go straight to the label, so that fit() runs just once, in setString().
    t->m_label->setFontName(fontName);
    t->m_label->setFontSize(fontSize);
    t->setString(text);
    return t;
}

bool Text::init() {
    m_label = Label::create("", "", 10);
    // With its anchor at the lower left corner, the label covers exactly the widget's content
    // rectangle.
    m_label->setAnchorPoint(Vec2(0, 0));
    addChild(m_label, -1);
    return true;
}

void Text::fit() {
    setContentSize(m_label->contentSize());
}

void Text::setString(const std::string &text) {
    m_label->setString(text);
    fit();
}

const std::string &Text::string() const {
    return m_label->string();
}

void Text::setFontSize(float size) {
    m_label->setFontSize(size);
    fit();
}

float Text::fontSize() const {
    return m_label->fontSize();
}

void Text::setFontName(const std::string &name) {
    m_label->setFontName(name);
    fit();
}

void Text::setColor(const Color3B &color) {
    Widget::setColor(color);
    m_label->setColor(color);
}

void Text::setOpacity(uint8_t opacity) {
    Widget::setOpacity(opacity);
    m_label->setOpacity(opacity);
}

} // namespace eng
