#pragma once

// Looping sprite animations that the renderer hangs on world nodes (image titles, effects above
// heads). The game layer registers its sprite player at start-up; until then a still picture of
// frame 0 stands in.

namespace eng {
class Node;
}

class iSpriteAnimationFactory {
public:
    // A new looping animation of the .spr path (autoreleased, not yet added), or null when the
    // sprite does not load. Rows are counted from the canvas top: only rows in
    // [nClipTop, nClipEnd) show, 0 meaning no limit on that side. Its content size is the
    // canvas size and its string key (name) is the path.
    virtual eng::Node *Create(const char *pPath, int nClipTop, int nClipEnd) = 0;

protected:
    ~iSpriteAnimationFactory() = default;
};

// Registers the factory (null: the built-in still picture). Returns the previous one.
iSpriteAnimationFactory *g_SetSpriteAnimationFactory(iSpriteAnimationFactory *pFactory);
// The registered factory, or the built-in one.
iSpriteAnimationFactory &g_SpriteAnimationFactory();
