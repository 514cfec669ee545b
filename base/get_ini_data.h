#pragma once

#include <cstddef>
#include <cstdint>
#include <map>
#include <string>

#include "base/critical_section.h"
#include "base/spr_file.h"

namespace eng {
class Texture;
}

struct SPRFRAMSINFO {
    uint16_t nFrames;
    uint16_t nWidth;
    uint16_t nHeight;
    uint16_t nCenterX;
    uint16_t nCenterY;
    uint16_t nFrameWidth;
    uint16_t nFrameHeight;
    uint16_t nFrameOffsetX;
    uint16_t nFrameOffsetY;
    uint16_t nInterval;
};

struct KSprFrameInfo {
    int nFrames;
    int nFrameWidth;
    int nFrameHeight;
    SPRFRAMSINFO Info;
};

typedef uint8_t KPAL24[3]; // red, green, blue

// The shared pixel buffer's size: larger frames are refused by every maker.
constexpr int SPR_MAX_FRAME_PIXELS = 1024 * 1024;
constexpr unsigned SPR_VARIANT_ELLIPSE = 999;

// Sprite frames and pictures from the paks as textures of the engine's texture
// cache, under "%u-%d-%d" (file id, frame, variant) and "%u-%d" (file id, frame).
// Variant 0 is the frame as stored, 999 clipped to an ellipse and smoothed, any
// other a hue rotation in degrees. Main thread only, except the frame-info map.
class KGetIniData {
public:
    enum { FRAME_INFO_LIMIT = 32767, KEY_SIZE = 64, PICTURE_PATH_MAX = 127 };

    KGetIniData() = default;
    virtual ~KGetIniData() {}
    KGetIniData(const KGetIniData &) = delete;
    KGetIniData &operator=(const KGetIniData &) = delete;

    // With pTarget (restoring), that texture is re-initialised instead of a new one added.
    eng::Texture *getinidata_one(const char *pszPath, int nFrame, int *pWidth, int *pHeight, int *pFrames,
                                 SPRFRAMSINFO *pInfo, int nFlag, unsigned uVariant, eng::Texture *pTarget = nullptr);
    eng::Texture *getinidata_new(const char *pszPath, int nUnused, int *pWidth, int *pHeight, int *pFrames);
    eng::Texture *getinidata_jpg(const char *pszPath);
    // B, G, R, A bytes of width x height; the caller frees it with delete[].
    unsigned char *getImageData(const char *pszPath, int nFrame, int *pWidth, int *pHeight, int *pFrames);

    // Frame-info map (any thread).
    bool FindFrameInfo(const std::string &key, KSprFrameInfo &info);
    void StoreFrameInfo(const std::string &key, const KSprFrameInfo &info);
    size_t FrameInfoCount();
    void ClearFrameInfo();

private:
    std::map<std::string, KSprFrameInfo> m_FrameInfo;
    CCriticalSection m_FrameInfoLock;
};

extern KGetIniData _getinidata;

unsigned char *KGetIniData_getImageData(const char *pszPath, int nFrame, int *pWidth, int *pHeight, int *pFrames);

void rgb2hsv(uint8_t r, uint8_t g, uint8_t b, uint16_t &h, uint8_t &s, uint8_t &v);
void hsv2rgb(uint16_t h, uint8_t s, uint8_t v, uint8_t &r, uint8_t &g, uint8_t &b);
void imageSmoothFilter(unsigned char *pPixels, int nWidth, int nHeight, int nStride);
void clipImageEclipse(unsigned char *pPixels, int nWidth, int nHeight, int nStride);

// Decodes the runs of one frame (pFrame at its 8-byte header, nLen counting it) into
// RGBA of the frame's size, every pixel written: what no run covers, and indexes at or
// above nColors, come out transparent. bLight: alpha from the colour (max channel at
// variant 0, else 255). False when the frame header does not fit, a side is 0, the
// frame exceeds nMaxPixels or a run passes the frame's pixels.
bool SprDecodeFrameRGBA(const void *pFrame, size_t nLen, const KPAL24 *pPalette, int nColors, bool bLight,
                        bool bVariant0, unsigned char *pOut, size_t nMaxPixels);
// The runs of a frame as B, G, R, A into a zeroed block (transparent runs skip).
bool SprDecodeFrameBGRA(const void *pFrame, size_t nLen, const KPAL24 *pPalette, int nColors, unsigned char *pOut,
                        size_t nMaxPixels);
// Run decode over the run data alone (after the frame header); returns the end of the
// runs read. Bounded by nLen and by nPixels of pOut (RGBA).
const uint8_t *decodeImageA(const uint8_t *pRuns, size_t nLen, unsigned char *pOut, size_t nPixels,
                            const KPAL24 *pPalette, int nColors);

// Draws a frame's runs (frame width pixels a row) onto an RGBA canvas, the frame's
// top-left at (nX + its offset x, nY + its offset y), clipped to the canvas. Alpha 255
// writes the colour opaque, alpha 0 leaves the canvas, any other alpha blends the
// colour channels and keeps the canvas alpha.
void drawImageToCanvas(const void *pFrame, size_t nLen, const KPAL24 *pPalette, int nColors, unsigned char *pCanvas,
                       int nCanvasWidth, int nCanvasHeight, int nX, int nY);

int GetGreaterNear2Fold(int n);
// Rows in reverse order into a zeroed block of power-of-two sides; frees the input.
unsigned char *RevertRowRGBA(unsigned char *pData, int &nWidth, int &nHeight);
inline int GetLen(int n) {
    return n + n / 10 + 1024;
}
inline int ReadFileData(const char *, int) {
    return 1;
}
