#pragma once

// The renderer's draw requests as the core fills them.

#include <cstddef>
#include <cstdint>
#include <cstring>

struct KRUPoint3 {
    int32_t nX = 0, nY = 0, nZ = 0;
};

struct KRUImage {
    KRUPoint3 oPosition;
    KRUPoint3 oEndPos;
    uint32_t Color = 0xFF000000u; // ARGB; top byte the opacity
    uint8_t nType = 0;            // draw kind
    uint8_t nPoints = 0;
    uint16_t bRenderFlag = 0;
    char szImage[256] = {};
    uint32_t uImage = 0; // file id or frame state
    int16_t nISPosition = -1;
    int16_t nFrame = 0;
    int32_t nColorVariant = 0;
};

// A clipped picture: the source rectangle and the clip byte follow.
struct KRUImagePart : KRUImage {
    int32_t nSrcX = 0, nSrcY = 0, nSrcW = 0, nSrcH = 0;
    uint8_t bClip = 0;
};

// Ground tile or cover object.
struct KRUGroundImage : KRUImagePart {
    const char *pszName = nullptr;
};

// Built-in scenery: corners 1 and 3 in the two points, corners 2 and 4 in the further ones.
struct KRUImage4 : KRUImage {
    int32_t nSrcX = 0, nSrcY = 0, nSrcW = 0, nSrcH = 0;
    KRUPoint3 oSecondPos;
    KRUPoint3 oThirdPos;
};

// A paint pass fills thousands of requests a frame: clearing each one's 256-byte path field
// cost more than the rest of the pass. These put every other field back to its default, and
// the path is written with its terminator only (every reader stops there).
static_assert(sizeof(KRUImage) == 300 && sizeof(KRUImagePart) == 320 && sizeof(KRUGroundImage) == 328 &&
                  sizeof(KRUImage4) == 340,
              "a field added to a request is reset below too");

inline void g_ResetRequestFields(KRUImage &r) {
    r.oPosition = KRUPoint3();
    r.oEndPos = KRUPoint3();
    r.Color = 0xFF000000u;
    r.nType = 0;
    r.nPoints = 0;
    r.bRenderFlag = 0;
    r.uImage = 0;
    r.nISPosition = -1;
    r.nFrame = 0;
    r.nColorVariant = 0;
}

inline void g_ResetRequestFields(KRUGroundImage &r) {
    g_ResetRequestFields(static_cast<KRUImage &>(r));
    r.nSrcX = r.nSrcY = r.nSrcW = r.nSrcH = 0;
    r.bClip = 0;
    r.pszName = nullptr;
}

inline void g_ResetRequestFields(KRUImage4 &r) {
    g_ResetRequestFields(static_cast<KRUImage &>(r));
    r.nSrcX = r.nSrcY = r.nSrcW = r.nSrcH = 0;
    r.oSecondPos = KRUPoint3();
    r.oThirdPos = KRUPoint3();
}

// The path from at most nMax bytes of pSrc (fewer at its terminator), terminated.
inline void g_SetRequestImage(KRUImage &r, const char *pSrc, size_t nMax) {
    const size_t n = strnlen(pSrc, nMax < sizeof(r.szImage) ? nMax : sizeof(r.szImage) - 1);
    memcpy(r.szImage, pSrc, n);
    r.szImage[n] = 0;
}
