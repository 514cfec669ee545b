#pragma once

#include "platform/engine/node.h"

namespace eng {

// Scene, layer and colour layer: anchor (0.5, 0.5), anchor ignored for position, and the
// visible size as content size unless a size is given.
class Scene : public Node {
public:
    static Scene *create();
    Scene();
    bool init() override;
};

class Layer : public Node {
public:
    static Layer *create();
    Layer();
    bool init() override;
};

// A filled rectangle over its content size; colour, opacity and size can change at any time.
class ColorLayer : public Layer {
public:
    static ColorLayer *create(const Color4B &color);
    static ColorLayer *create(const Color4B &color, float width, float height);

    bool init() override { return initWithColor(Color4B(0, 0, 0, 0)); }
    bool initWithColor(const Color4B &color);
    bool initWithColor(const Color4B &color, float width, float height);

    void changeWidthAndHeight(float width, float height) { setContentSize(Size(width, height)); }
    void setBlendFunc(const BlendFunc &blend) { m_blend = blend; }
    const BlendFunc &blendFunc() const { return m_blend; }
    void draw() override;

private:
    BlendFunc m_blend;
};

} // namespace eng
