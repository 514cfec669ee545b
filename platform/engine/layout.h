#pragma once

#include <string>

#include "platform/engine/widget.h"

namespace eng {

// A container widget of a given size with an optional background picture, stretched in nine
// parts (or centred when nine-slice is off).
class Layout : public Widget {
public:
    static Layout *create();
    bool init() override;

    void setBackGroundImage(const std::string &file, TextureResType type = TextureResType::Local);
    void setBackGroundImageScale9Enabled(bool on);
    bool isBackGroundImageScale9Enabled() const { return m_scale9; }
    void removeBackGroundImage();
    Node *backGroundImage() const { return m_background; }

    void setContentSize(const Size &size) override;
    void setColor(const Color3B &color) override;
    void setOpacity(uint8_t opacity) override;

    Layout();

protected:
    void layoutBackground();
    Node *m_background = nullptr;
    std::string m_backgroundFile;
    TextureResType m_backgroundType = TextureResType::Local;
    bool m_scale9 = false;
};

} // namespace eng
