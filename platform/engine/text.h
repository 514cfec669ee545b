#pragma once

#include <string>

#include "platform/engine/widget.h"

namespace eng {

class Label;

// A widget showing a label: text, font size, colour. Its content size is the label's.
class Text : public Widget {
public:
    static Text *create();
    static Text *create(const std::string &text, const std::string &fontName, float fontSize);
    bool init() override;

    void setString(const std::string &text);
    const std::string &string() const;
    void setFontSize(float size);
    float fontSize() const;
    void setFontName(const std::string &name);
    void setColor(const Color3B &color) override;
    void setOpacity(uint8_t opacity) override;
    Label *label() const { return m_label; }

private:
    void fit();
    Label *m_label = nullptr;
};

} // namespace eng
