/*
 * Turns a sprite path and a position into a texture and the coordinates to draw it at, and colours
 * sprites by character state. Both texture lookups take the same path: load through the sprite
 * caches, convert the position unless it is already a screen one, then apply the frame's own
 * offsets. They differ in whether the coordinates are integers or floats.
 */
#include "render/world_drawer.h"

#include "base/get_ini_data.h"
#include "core/npc/npc.h"
#include "core/world/sub_world.h"
#include "platform/engine/sprite.h"
#include "render/perf.h"
#include "render/sprite_frame_cache.h"

namespace {

// The two flags act independently. With centre (10, 20), frame offset (3, 4) and the
// reference-point flag alone, (100, 100) becomes (93, 84). The fallback shift needs both centre
// values to be zero and a frame wide enough.
template <class T> void Place(const SPRFRAMSINFO &info, int nFlags, T &x, T &y) {
    if (nFlags & SPR_PLACE_REFERENCE_POINT) {
        if (info.nCenterX || info.nCenterY) {
            x -= info.nCenterX;
            y -= info.nCenterY;
        } else if (info.nWidth > SPR_PLACE_FALLBACK_MIN_WIDTH) {
            x -= SPR_PLACE_FALLBACK_X;
            y -= SPR_PLACE_FALLBACK_Y;
        }
    }
    if (!(nFlags & SPR_PLACE_NO_FRAME_OFFSET)) {
        x += info.nFrameOffsetX;
        y += info.nFrameOffsetY;
    }
}

} // namespace

eng::Texture *KWorldDrawer::ccgetTxtData(const char *pPath, int nFrame, int nX, int nY, int nZ, int &nOutX, int &nOutY,
                                         int *pOutZ, int nFlags, int bScreen, int &nWidth, int &nHeight, bool bReload,
                                         unsigned uVariant) {
    if (!pPath)
        return nullptr;
    SPRFRAMSINFO info{};
    eng::Texture *t = LoadSprFrameTexture(pPath, nFrame, bReload, uVariant, &info);
    if (!t)
        return nullptr;
    // Outputs are written only once a texture is there; on a null result the caller's variables
    // keep their old values.
    nWidth = info.nWidth;
    nHeight = info.nHeight;
    int x = nX, y = nY;
    // Conversion comes before placement, because the frame offsets apply to the converted
    // position. Without SubWorld the coordinates pass through unconverted.
    if (!bScreen && SubWorld)
        SubWorld[0].GetLocalPositionByMps(x, y, nZ);
    Place(info, nFlags, x, y);
    nOutX = x;
    nOutY = y;
    if (pOutZ)
        *pOutZ = nZ;
    return t;
}

eng::Texture *KWorldDrawer::ccgetTxtData(const char *pPath, int nFrame, int nX, int nY, int nZ, float &fOutX,
                                         float &fOutY, float *pOutZ, int nFlags, int bScreen, int &nWidth, int &nHeight,
                                         bool bReload, unsigned uVariant) {
    if (!pPath)
        return nullptr;
    SPRFRAMSINFO info{};
    eng::Texture *t = LoadSprFrameTexture(pPath, nFrame, bReload, uVariant, &info);
    if (!t)
        return nullptr;
    nWidth = info.nWidth;
    nHeight = info.nHeight;
    float x = static_cast<float>(nX), y = static_cast<float>(nY);
    if (!bScreen && SubWorld)
        SubWorld[0].GetLocalPositionByMpsF(x, y, static_cast<float>(nZ));
    Place(info, nFlags, x, y);
    fOutX = x;
    fOutY = y;
    if (pOutZ)
        *pOutZ = static_cast<float>(nZ);
    return t;
}

void KWorldDrawer::MixAdjustColor(int nNpcIndex, eng::Sprite *pSprite, const KRUImage *pImage) {
    if (!pSprite || !pImage)
        return;
    // A missing table or an index out of range reads as tint 0 instead of touching memory outside
    // the array.
    const int tint = Npc && nNpcIndex >= 0 && nNpcIndex < MAX_NPC ? Npc[nNpcIndex].m_StateTint : 0;
    eng::Color3B c(255, 255, 255);
    switch (tint) {
    case NPC_STATE_TINT_FLAG:
        c = eng::Color3B(50, 128, 200);
        break;
    case NPC_STATE_TINT_FLAG_STRONG:
        c = eng::Color3B(204, 85, 0);
        break;
    case NPC_STATE_TINT_SLOW:
        c = eng::Color3B(250, 255, 0);
        break;
    default:
        if (pImage->nColorVariant != 0 && pImage->nType == RU_IMAGE_KIND_ALTERNATE) {
            // The variant is packed as red, green, blue from bit 16 down, with the top byte
            // ignored: 0x00FF8040 gives (255, 128, 64). A state tint handled above takes
            // precedence.
            const uint32_t v = static_cast<uint32_t>(pImage->nColorVariant);
            c = eng::Color3B(static_cast<uint8_t>(v >> 16), static_cast<uint8_t>(v >> 8), static_cast<uint8_t>(v));
        }
        break;
    }
    // Set on every path, so a sprite that was tinted earlier goes back to white when no tint
    // applies.
    pSprite->setColor(c);
    // Only the top byte of Color is used: 0x80FFFFFF gives opacity 128.
    pSprite->setOpacity(static_cast<uint8_t>(pImage->Color >> 24));
}

bool KWorldDrawer::G1CoarseProfileEnabled() {
    // The leading :: picks the free function; without it the name would resolve to this method,
    // which would call itself without end.
    return ::G1CoarseProfileEnabled();
}

void KWorldDrawer::G1PerfAddSample(int nSection, double dMs) {
    ::G1PerfAddSample(nSection, dMs);
}
