#pragma once

#include <vector>

namespace eng {
class Texture;
}

// Every frame of a .spr file as textures of the sprite texture cache, keyed "%u-%d".
struct KSprFrames {
    std::vector<eng::Texture *> textures; // frame 0 upward; held by the cache
};

// pUtf8Path: the archive path in UTF-8; it is read as GBK with its ASCII letters lower-cased.
// False when the file gives no frame. pWidth and pHeight receive the canvas size.
bool g_LoadSprFrames(const char *pUtf8Path, KSprFrames *pOut, int *pWidth, int *pHeight);
