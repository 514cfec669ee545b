#pragma once

// The renderer's draw requests as the core fills them.

#include <cstdint>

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
