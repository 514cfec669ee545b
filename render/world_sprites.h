#pragma once

// The sprites of world nodes: made from a frame texture with the render anchor, updated in
// place, and placed inside their node by the screen placement rule.

namespace eng {
class Node;
class Sprite;
class Texture;
} // namespace eng

// The node's sprite child under the tag (or the name): when missing, made from the texture and
// added at zNew; otherwise given the texture's full rectangle when it differs.
eng::Sprite *G1WorldChildSprite(eng::Node *pNode, int nTag, eng::Texture *pTexture, int nZNew);
eng::Sprite *G1WorldNamedSprite(eng::Node *pNode, const char *pName, eng::Texture *pTexture, int nZNew);
// The bottom of a frame at screen y inside the node: trunc(visible height - y - texture height) - node y.
float G1WorldLocalBottom(const eng::Node *pNode, float fScreenY, const eng::Texture *pTexture);
// Places the sprite at screen point (x, y) inside its node by that rule.
void G1WorldPlace(eng::Sprite *pSprite, const eng::Node *pNode, float fScreenX, float fScreenY,
                  const eng::Texture *pTexture);
float G1VisibleHeight();
// A new z-order only when it differs (a reorder also moves the child behind its equals).
void G1WorldSetZ(eng::Node *pNode, int nZOrder);
