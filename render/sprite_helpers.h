#pragma once

#include "platform/engine/geometry.h"

struct KRUImage4;
namespace eng {
class Sprite;
class Texture;
} // namespace eng

// Gives the sprite the texture and the rectangle (not rotated, size = rectangle size) unless the
// texture, the rectangle and the content size already match.
void SetSpriteTextureIfChanged(eng::Sprite *pSprite, eng::Texture *pTexture, const eng::Rect &rect);

// The request's sub-rectangle (left, top, right, bottom) inside the texture: left and top raised
// to 0, right and bottom lowered to the texture's size, as (left, top, width, height); (0, 0, 0, 0)
// when left or top is not inside the texture or nothing is left.
eng::Rect ClampImageRectToTexture(const eng::Texture *pTexture, const KRUImage4 *pImage);

// A player character (kind 1) of index 1..1023 with a name, in a region.
bool IsOverheadPlayerNpc(int nNpcIndex);
