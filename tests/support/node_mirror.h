#pragma once

// The drawn nodes of a scene copied as plain engine nodes: what a minimal engine loop draws for
// the same frame, at the same places, over the same textures. Header-only: the engine layer is
// not linked by the support libraries alone.

#include "platform/engine/director.h"
#include "platform/engine/layer.h"
#include "platform/engine/node.h"
#include "platform/engine/progress_timer.h"
#include "platform/engine/scale9_sprite.h"
#include "platform/engine/sprite.h"

namespace testsupport {

// For each drawn node of the tree (hidden subtrees skipped) a plain node under out: a sprite over the
// same texture (sprites, labels, button pictures, progress bars), a nine-slice of the same texture
// and size (its nine quads, as the frame draws them) or a colour layer of the same size, at the
// same world point (out standing at the origin). The quads they draw; with no parent, only counts
// them.
inline int MirrorDrawnNodes(eng::Node *p, eng::Node *out) {
    if (!p->isVisible())
        return 0;
    int n = 0;
    eng::Texture *t = nullptr;
    eng::Scale9Sprite *s9 = dynamic_cast<eng::Scale9Sprite *>(p);
    if (eng::Sprite *s = dynamic_cast<eng::Sprite *>(p))
        t = s->texture();
    else if (s9)
        t = s9->texture();
    else if (eng::ProgressTimer *pt = dynamic_cast<eng::ProgressTimer *>(p))
        t = pt->sprite() ? pt->sprite()->texture() : nullptr;
    const eng::Vec2 at = p->convertToWorldSpace(eng::Vec2(0, 0));
    if (s9 && t) {
        eng::SpriteQuad quads[eng::Scale9Sprite::MAX_QUADS];
        const int nQuads = s9->quads(quads);
        eng::Scale9Sprite *copy = out ? eng::Scale9Sprite::createWithTexture(t) : nullptr;
        if (copy) {
            copy->setAnchorPoint(eng::Vec2(0, 0));
            copy->setContentSize(s9->contentSize());
            copy->setPosition(at);
            out->addChild(copy);
        }
        n = out && !copy ? 0 : nQuads;
    } else if (!out) {
        n = t || dynamic_cast<eng::ColorLayer *>(p) ? 1 : 0;
    } else if (t) {
        if (eng::Sprite *copy = eng::Sprite::createWithTexture(t)) {
            copy->setAnchorPoint(eng::Vec2(0, 0));
            copy->setPosition(at);
            out->addChild(copy);
            ++n;
        }
    } else if (eng::ColorLayer *c = dynamic_cast<eng::ColorLayer *>(p)) {
        eng::ColorLayer *copy =
            eng::ColorLayer::create(eng::Color4B(c->color().r, c->color().g, c->color().b, c->opacity()),
                                    c->contentSize().width, c->contentSize().height);
        if (copy) {
            copy->setPosition(at);
            out->addChild(copy);
            ++n;
        }
    }
    for (eng::Node *c : p->children())
        n += MirrorDrawnNodes(c, out);
    return n;
}

} // namespace testsupport
