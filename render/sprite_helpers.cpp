/*
 * Stateless helpers for drawing: one spares a sprite redundant updates, one cuts an image request
 * down to its texture, and one tests an entry of the Npc table.
 */
#include "render/sprite_helpers.h"

#include "core/npc/npc.h"
#include "core/world/ru_image.h"
#include "platform/engine/sprite.h"
#include "platform/engine/texture.h"

void SetSpriteTextureIfChanged(eng::Sprite *pSprite, eng::Texture *pTexture, const eng::Rect &rect) {
    if (!pSprite)
        return;
    const eng::Rect &cur = pSprite->textureRect();
    // The content size is compared too, because it can differ while texture and rectangle still
    // match.
    if (pSprite->texture() == pTexture && cur.origin == rect.origin && cur.size == rect.size &&
        pSprite->contentSize() == rect.size)
        return;
    pSprite->setTexture(pTexture);
    pSprite->setTextureRect(rect, false, rect.size);
}

eng::Rect ClampImageRectToTexture(const eng::Texture *pTexture, const KRUImage4 *pImage) {
    if (!pTexture || !pImage)
        return eng::Rect(0, 0, 0, 0);
    const int texW = pTexture->pixelsWide();
    const int texH = pTexture->pixelsHigh();
    // nSrcW and nSrcH are used as right and bottom edges, not as sizes. With a 64 by 64 texture,
    // the edges -5, 10, 100, 40 become 0, 10, 64, 40, which gives (0, 10, 64, 30).
    int left = pImage->nSrcX < 0 ? 0 : pImage->nSrcX;
    int top = pImage->nSrcY < 0 ? 0 : pImage->nSrcY;
    int right = pImage->nSrcW > texW ? texW : pImage->nSrcW;
    int bottom = pImage->nSrcH > texH ? texH : pImage->nSrcH;
    if (left >= texW || top >= texH || right <= left || bottom <= top)
        return eng::Rect(0, 0, 0, 0);
    return eng::Rect(static_cast<float>(left), static_cast<float>(top), static_cast<float>(right - left),
                     static_cast<float>(bottom - top));
}

bool IsOverheadPlayerNpc(int nNpcIndex) {
    if (nNpcIndex < 1 || nNpcIndex > 1023 || !Npc)
        return false;
    const KNpc &n = Npc[nNpcIndex];
    return n.m_Kind == 1 && n.m_Name[0] != 0 && n.m_RegionIndex >= 0;
}
