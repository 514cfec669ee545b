/*
 * Turns sprite frames and encoded pictures into cached textures, and single frames into plain
 * pixel blocks. A texture request hashes the path into a key, tries the texture cache, then
 * fetches the data from the image store, checks header, palette and frame size, decodes into one
 * shared pixel buffer and hands that to the cache. Sizes and offsets of seen frames are kept in a
 * map under a lock, so a cached texture can be returned without reading the sprite again. The
 * pixel and palette buffers have no lock, so decoding has to stay on one thread. The colour,
 * filter and drawing helpers work on buffers given by the caller.
 */
#include "base/get_ini_data.h"

#include <cstring>
#include <memory>
#include <new>

#include "base/file_path.h"
#include "base/image_store.h"
#include "base/pak_list.h"
#include "base/spr_texture_cache.h"
#include "base/sprintf.h"
#include "base/str_base.h"

KGetIniData _getinidata;

namespace {

// Work buffers shared by every decode (main thread only).
unsigned char s_Pixels[size_t(SPR_MAX_FRAME_PIXELS) * 4];
// Holds the hue-turned palette of the latest ChoosePalette call, so a pointer to it goes stale at
// the next one.
KPAL24 s_Palette[SPR_MAX_COLORS];

constexpr size_t kMaxPictureBytes = SPR_MAX_BLOCK_LEN;

bool IsSprPath(const char *pszPath) {
    if (!pszPath)
        return false;
    // The ending is compared by case, so "a.SPR" is refused.
    size_t n = std::strlen(pszPath);
    return n >= 4 && std::memcmp(pszPath + n - 4, ".spr", 4) == 0;
}

bool FrameSizeOk(const SPRFRAME &f) {
    // The product is taken in 64 bits so that it cannot overflow. This limit is also what keeps a
    // decoded frame inside s_Pixels.
    return f.Width > 0 && f.Height > 0 && int64_t(f.Width) * f.Height <= SPR_MAX_FRAME_PIXELS;
}

bool ReadFrameHeader(const void *pFrame, int nLen, SPRFRAME &f) {
    if (!pFrame || nLen < int(sizeof(SPRFRAME)))
        return false;
    // Copied out instead of cast, because a frame may start at an address that does not suit
    // SPRFRAME's alignment.
    std::memcpy(&f, pFrame, sizeof f);
    return true;
}

// A frame of a picture already in the store: read on its own when the store keeps it frame-wise, else found in
// the whole block.
const void *FrameData(const char *pszPath, uint32_t &uId, int16_t &nHint, const SPRHEAD *pHeader, int bFrameWise,
                      int nFrame, int &nFrameLen) {
    if (bFrameWise)
        return m_ImageStore.GetSprFrameData(pszPath, uId, nHint, nFrame, nFrameLen);
    uint32_t n = 0;
    const void *pData = SprFrameInBlock(pHeader, pHeader->BlockLen, nFrame, &n);
    nFrameLen = int(n);
    return pData;
}

// The palette of a header block, when the block holds it.
const KPAL24 *PaletteOf(const SPRHEAD *pHeader) {
    // The colours follow a 32-byte header at three bytes each, so 256 colours need a block of at
    // least 800 bytes. A shorter block or too many colours gives null, which the callers treat as
    // a failed load.
    if (!pHeader || pHeader->Colors > SPR_MAX_COLORS || pHeader->BlockLen < 32u + pHeader->Colors * 3u)
        return nullptr;
    return reinterpret_cast<const KPAL24 *>(reinterpret_cast<const uint8_t *>(pHeader) + 32);
}

KSprFrameInfo MakeInfo(const SPRHEAD &h, const SPRFRAME &f) {
    KSprFrameInfo r;
    r.nFrames = h.Frames;
    r.nFrameWidth = f.Width;
    r.nFrameHeight = f.Height;
    // Filled by position, so the order must match the fields of SPRFRAMSINFO: the sprite's own
    // size and centre first, then the frame's size and offset.
    r.Info = SPRFRAMSINFO{h.Frames, h.Width,  h.Height,  h.CenterX, h.CenterY,
                          f.Width,  f.Height, f.OffsetX, f.OffsetY, h.Interval};
    return r;
}

void FillOutputs(const KSprFrameInfo &r, int *pWidth, int *pHeight, int *pFrames, SPRFRAMSINFO *pInfo) {
    if (pWidth)
        *pWidth = r.nFrameWidth;
    if (pHeight)
        *pHeight = r.nFrameHeight;
    if (pFrames)
        *pFrames = r.nFrames;
    if (pInfo)
        *pInfo = r.Info;
}

// The sprite's palette, or its hue-rotated copy in the work palette.
const KPAL24 *ChoosePalette(const SPRHEAD &h, const KPAL24 *pPalette, unsigned uVariant) {
    // Variant 0 means no change and the ellipse variant changes shape, not colour. Light sprites
    // keep their palette for every variant.
    if (uVariant == 0 || uVariant == SPR_VARIANT_ELLIPSE || SprIsLight(h))
        return pPalette;
    // Other variants are an angle in degrees, so 370 turns the hue by 10.
    unsigned uTurn = uVariant % 360;
    for (int i = 0; i < h.Colors; ++i) {
        uint16_t hue;
        uint8_t s, v;
        rgb2hsv(pPalette[i][0], pPalette[i][1], pPalette[i][2], hue, s, v);
        hue = uint16_t((hue + uTurn) % 360);
        hsv2rgb(hue, s, v, s_Palette[i][0], s_Palette[i][1], s_Palette[i][2]);
    }
    return s_Palette;
}

} // namespace

// Hue comes out as 0 to 359, saturation and value as 0 to 255. For (200, 100, 50) the value is
// 200, the saturation 150 * 255 / 200 = 191 and the hue 60 * 50 / 150 = 20.
void rgb2hsv(uint8_t r, uint8_t g, uint8_t b, uint16_t &h, uint8_t &s, uint8_t &v) {
    int mx = r > g ? (r > b ? r : b) : (g > b ? g : b);
    int mn = r < g ? (r < b ? r : b) : (g < b ? g : b);
    v = uint8_t(mx);
    // Black has no hue or saturation, and the division by mx below needs it out of the way.
    if (mx == 0) {
        h = 0;
        s = 0;
        return;
    }
    int delta = mx - mn;
    s = uint8_t(delta * 255 / mx);
    // Greys have equal channels; leaving here avoids dividing by a zero delta.
    if (delta == 0) {
        h = 0;
        return;
    }
    float fh;
    if (mx == r)
        fh = 60.0f * float(g - b) / float(delta);
    else if (mx == g)
        fh = 120.0f + 60.0f * float(b - r) / float(delta);
    else
        fh = 240.0f + 60.0f * float(r - g) / float(delta);
    int ih = int(fh);
    // With red largest and blue above green the angle is negative: (200, 50, 100) gives -20,
    // stored as 340.
    if (ih < 0)
        ih += 360;
    h = uint16_t(ih % 360);
}

void hsv2rgb(uint16_t h, uint8_t s, uint8_t v, uint8_t &r, uint8_t &g, uint8_t &b) {
    if (s == 0) {
        r = g = b = v;
        return;
    }
    // The hue circle has six sectors of 60 degrees, and f is the place within one. In each, one
    // channel is v, one is the minimum p, and the third falls as q or rises as t. Hue 20, s 191, v
    // 200 gives p = 50 and t = 100, so (200, 100, 50); turned to hue 140 the same colour becomes
    // (50, 200, 100).
    int sector = (h / 60) % 6;
    float f = float(h) / 60.0f - float(h / 60);
    float fs = float(s) / 255.0f;
    float fv = float(v);
    uint8_t p = uint8_t(fv * (1.0f - fs));
    uint8_t q = uint8_t(fv * (1.0f - fs * f));
    uint8_t t = uint8_t(fv * (1.0f - fs * (1.0f - f)));
    switch (sector) {
    case 0:
        r = v, g = t, b = p;
        break;
    case 1:
        r = q, g = v, b = p;
        break;
    case 2:
        r = p, g = v, b = t;
        break;
    case 3:
        r = p, g = q, b = v;
        break;
    case 4:
        r = t, g = p, b = v;
        break;
    default:
        r = v, g = p, b = q;
        break;
    }
}

void imageSmoothFilter(unsigned char *pPixels, int nWidth, int nHeight, int nStride) {
    // The weights add up to 273 / 273, so an area of one colour away from the border keeps its
    // value, apart from rounding.
    static const float kWeights[5][5] = {
        {1 / 273.0f, 4 / 273.0f, 7 / 273.0f, 4 / 273.0f, 1 / 273.0f},
        {4 / 273.0f, 16 / 273.0f, 26 / 273.0f, 16 / 273.0f, 4 / 273.0f},
        {7 / 273.0f, 26 / 273.0f, 41 / 273.0f, 26 / 273.0f, 7 / 273.0f},
        {4 / 273.0f, 16 / 273.0f, 26 / 273.0f, 16 / 273.0f, 4 / 273.0f},
        {1 / 273.0f, 4 / 273.0f, 7 / 273.0f, 4 / 273.0f, 1 / 273.0f},
    };
    if (!pPixels || nWidth <= 0 || nHeight <= 0 || nStride < nWidth * 4)
        return;
    size_t nRow = size_t(nWidth) * 4;
    // The filter reads neighbours that must still have their old values, so results go to a second
    // buffer. If it cannot be allocated, the picture stays as it was.
    std::unique_ptr<unsigned char[]> out(new (std::nothrow) unsigned char[nRow * size_t(nHeight)]);
    if (!out)
        return;
    for (int y = 0; y < nHeight; ++y) {
        for (int x = 0; x < nWidth; ++x) {
            float sum[4] = {0, 0, 0, 0};
            for (int dy = -2; dy <= 2; ++dy) {
                int yy = y + dy;
                // Neighbours outside the picture are left out and the sum is not scaled up, so
                // borders fade. In the corner of a solid picture 132 of 273 parts remain, and 255
                // drops to 123, alpha included.
                if (yy < 0 || yy >= nHeight)
                    continue;
                const unsigned char *row = pPixels + size_t(yy) * size_t(nStride);
                for (int dx = -2; dx <= 2; ++dx) {
                    int xx = x + dx;
                    if (xx < 0 || xx >= nWidth)
                        continue;
                    float w = kWeights[dy + 2][dx + 2];
                    const unsigned char *p = row + size_t(xx) * 4;
                    for (int c = 0; c < 4; ++c)
                        sum[c] += w * float(p[c]);
                }
            }
            unsigned char *o = out.get() + size_t(y) * nRow + size_t(x) * 4;
            for (int c = 0; c < 4; ++c) {
                int v = int(sum[c]);
                o[c] = uint8_t(v > 255 ? 255 : v);
            }
        }
    }
    // Copied row by row because nStride may be wider than the pixels; the bytes past each row are
    // not touched.
    for (int y = 0; y < nHeight; ++y)
        std::memcpy(pPixels + size_t(y) * size_t(nStride), out.get() + size_t(y) * nRow, nRow);
}

void clipImageEclipse(unsigned char *pPixels, int nWidth, int nHeight, int nStride) {
    if (!pPixels || nWidth <= 0 || nHeight <= 0 || nStride < nWidth * 4)
        return;
    int cx = nWidth / 2;
    int a = nHeight / 2;
    // A side under 2 pixels has no ellipse to clip to: only the smoothing runs.
    if (cx > 0 && a > 0) {
        float cx2 = float(cx) * float(cx);
        float a2 = float(a) * float(a);
        // y is measured from the centre row, so y + a runs from 0 to nHeight - 1.
        for (int y = -a; y <= nHeight - a - 1; ++y) {
            unsigned char *row = pPixels + size_t(y + a) * size_t(nStride);
            for (int x = 0; x < nWidth; ++x) {
                float dx = float(x - cx);
                float fy = float(y);
                // In a 100 by 60 picture the radii are 50 and 30. The corner pixel gives 1 + 1 = 2
                // and is cleared, while (0, 30) gives exactly 1 and stays.
                if (dx * dx / cx2 + fy * fy / a2 > 1.0f)
                    std::memset(row + size_t(x) * 4, 0, 4);
            }
        }
    }
    // Runs after the clipping so that the hard edge of the ellipse is softened along with the
    // rest.
    imageSmoothFilter(pPixels, nWidth, nHeight, nStride);
}

namespace {

// Both frame decoders walk the runs the same way; only the way a palette entry lands in the pixel differs.
template <class PutPixel>
bool DecodeFrameRuns(const void *pFrame, size_t nLen, const KPAL24 *pPalette, int nColors, unsigned char *pOut,
                     size_t nMaxPixels, PutPixel put) {
    if (!pFrame || nLen < sizeof(SPRFRAME) || !pPalette || !pOut)
        return false;
    KSprRunReader rd(pFrame, nLen);
    size_t total = size_t(rd.Width()) * size_t(rd.Height());
    // Tested before anything is written, since pOut is only known to hold nMaxPixels.
    if (total == 0 || total > nMaxPixels)
        return false;
    // Transparent runs, colour numbers without a palette entry and pixels that no run reaches are
    // not written below, so they rely on this clearing.
    std::memset(pOut, 0, total * 4);
    SprRun run;
    size_t at = 0;
    while (rd.Next(run)) {
        // at cannot pass total, so the subtraction does not wrap. A negative count turns into a
        // huge size_t and is refused as well.
        if (size_t(run.nCount) > total - at)
            return false; // a wrong count refuses the frame
        if (run.byAlpha) {
            unsigned char *o = pOut + at * 4;
            for (int i = 0; i < run.nCount; ++i, o += 4) {
                uint8_t idx = run.pIndexes[i];
                if (idx >= nColors)
                    continue;
                put(o, pPalette[idx], run.byAlpha);
            }
        }
        at += size_t(run.nCount);
    }
    // Runs that end before the frame is full still count as success; the rest stays transparent.
    return true;
}

} // namespace

bool SprDecodeFrameRGBA(const void *pFrame, size_t nLen, const KPAL24 *pPalette, int nColors, bool bLight,
                        bool bVariant0, unsigned char *pOut, size_t nMaxPixels) {
    return DecodeFrameRuns(pFrame, nLen, pPalette, nColors, pOut, nMaxPixels,
                           [bLight, bVariant0](unsigned char *o, const uint8_t *c, uint8_t byAlpha) {
                               o[0] = c[0];
                               o[1] = c[1];
                               o[2] = c[2];
                               if (bLight) {
                                   // A light sprite takes its strongest channel as alpha for
                                   // variant 0, so (10, 200, 30) gets 200 and black vanishes. For
                                   // other variants its drawn pixels are opaque. The run's own
                                   // alpha is not used in either case.
                                   uint8_t m = c[0] > c[1] ? c[0] : c[1];
                                   m = m > c[2] ? m : c[2];
                                   o[3] = bVariant0 ? m : 255;
                               } else {
                                   o[3] = byAlpha;
                               }
                           });
}

bool SprDecodeFrameBGRA(const void *pFrame, size_t nLen, const KPAL24 *pPalette, int nColors, unsigned char *pOut,
                        size_t nMaxPixels) {
    return DecodeFrameRuns(pFrame, nLen, pPalette, nColors, pOut, nMaxPixels,
                           [](unsigned char *o, const uint8_t *c, uint8_t byAlpha) {
                               // Red and blue change places against the palette order. Light
                               // sprites get no special alpha here.
                               o[0] = c[2];
                               o[1] = c[1];
                               o[2] = c[0];
                               o[3] = byAlpha;
                           });
}

// Reads bare runs without a frame header: a count, an alpha and, when alpha is not 0, one colour
// number per pixel. The bytes 3, 0, 2, 255, 5, 6 clear three pixels, then write entries 5 and 6
// opaque. The result points behind the last byte used.
const uint8_t *decodeImageA(const uint8_t *pRuns, size_t nLen, unsigned char *pOut, size_t nPixels,
                            const KPAL24 *pPalette, int nColors) {
    if (!pRuns)
        return nullptr;
    const uint8_t *p = pRuns, *end = pRuns + nLen;
    if (!pOut || !pPalette)
        return p;
    size_t at = 0;
    while (end - p >= 2 && at < nPixels) {
        size_t count = p[0];
        uint8_t alpha = p[1];
        p += 2;
        // Unlike DecodeFrameRuns, a run that is too long is cut to the room left instead of
        // failing the whole frame. Pixels after the last run are not cleared.
        if (count > nPixels - at)
            count = nPixels - at;
        if (!alpha) {
            std::memset(pOut + at * 4, 0, count * 4);
        } else {
            // When the input ends inside a run, only the colour numbers still present are drawn.
            if (size_t(end - p) < count)
                count = size_t(end - p);
            for (size_t i = 0; i < count; ++i) {
                unsigned char *o = pOut + (at + i) * 4;
                uint8_t idx = p[i];
                if (idx < nColors) {
                    o[0] = pPalette[idx][0];
                    o[1] = pPalette[idx][1];
                    o[2] = pPalette[idx][2];
                    o[3] = alpha;
                } else {
                    std::memset(o, 0, 4);
                }
            }
            p += count;
        }
        at += count;
    }
    return p;
}

void drawImageToCanvas(const void *pFrame, size_t nLen, const KPAL24 *pPalette, int nColors, unsigned char *pCanvas,
                       int nCanvasWidth, int nCanvasHeight, int nX, int nY) {
    if (!pFrame || nLen < sizeof(SPRFRAME) || !pPalette || !pCanvas || nCanvasWidth <= 0 || nCanvasHeight <= 0)
        return;
    SPRFRAME f;
    std::memcpy(&f, pFrame, sizeof f);
    // The width is the divisor that turns a pixel number into column and row below.
    if (f.Width == 0)
        return;
    // Positions are 64-bit so that adding the frame's offset to an extreme nX or nY cannot
    // overflow before the clip test.
    int64_t nLeft = int64_t(nX) + f.OffsetX, nTop = int64_t(nY) + f.OffsetY;
    KSprRunReader rd(pFrame, nLen);
    SprRun run;
    int64_t at = 0;
    const int64_t total = int64_t(f.Width) * f.Height;
    while (rd.Next(run)) {
        // Runs drawn before this point stay on the canvas.
        if (run.nCount > total - at)
            return; // the frame's runs go past it: nothing more of it is drawn
        if (run.byAlpha) {
            for (int i = 0; i < run.nCount; ++i) {
                // Pixel 23 of a frame 10 wide lands in column 3 of row 2, relative to the frame's
                // corner. Each pixel is clipped by itself, so a frame may hang over any edge of
                // the canvas.
                int64_t px = nLeft + (at + i) % f.Width, py = nTop + (at + i) / f.Width;
                uint8_t idx = run.pIndexes[i];
                if (px < 0 || py < 0 || px >= nCanvasWidth || py >= nCanvasHeight || idx >= nColors)
                    continue;
                unsigned char *o = pCanvas + (size_t(py) * size_t(nCanvasWidth) + size_t(px)) * 4;
                const uint8_t *c = pPalette[idx];
                unsigned a = run.byAlpha;
                if (a == 255) {
                    o[0] = c[0];
                    o[1] = c[1];
                    o[2] = c[2];
                    o[3] = 255;
                } else {
                    // Mixes with what the canvas holds, so it must be filled beforehand: alpha 128
                    // with colour 200 over 100 gives 38300 / 255 = 150. The canvas alpha is left
                    // as it was.
                    for (int k = 0; k < 3; ++k)
                        o[k] = uint8_t((a * c[k] + (255 - a) * o[k]) / 255);
                }
            }
        }
        at += run.nCount;
    }
}

// Rounds up to a power of two: 5 gives 8 and 8 stays 8. Zero and negative numbers give 1.
int GetGreaterNear2Fold(int n) {
    if (n <= 1)
        return 1;
    if (n > (1 << 30))
        return 0; // no int power of two is as large
    int r = 1;
    while (r < n)
        r <<= 1;
    return r;
}

// Takes over pData, which must come from new[], and frees it on success and failure alike. The
// caller owns the returned block and frees it with delete[].
unsigned char *RevertRowRGBA(unsigned char *pData, int &nWidth, int &nHeight) {
    if (!pData)
        return nullptr;
    int w = GetGreaterNear2Fold(nWidth), h = GetGreaterNear2Fold(nHeight);
    // Limits the padded picture to 2^28 pixels, which is 1 GiB at four bytes each.
    if (nWidth <= 0 || nHeight <= 0 || w == 0 || h == 0 || int64_t(w) * h > int64_t(1) << 28) {
        delete[] pData;
        return nullptr;
    }
    size_t nOutRow = size_t(w) * 4, nInRow = size_t(nWidth) * 4;
    // The empty parentheses zero the block, so the padding is transparent. A 5 by 3 picture
    // becomes 8 by 4: its last row goes to row 0, its first to row 2, and row 3 stays empty.
    unsigned char *pOut = new (std::nothrow) unsigned char[nOutRow * size_t(h)]();
    if (pOut) {
        for (int y = 0; y < nHeight; ++y)
            std::memcpy(pOut + size_t(y) * nOutRow, pData + size_t(nHeight - 1 - y) * nInRow, nInRow);
        // The size is changed only on success; after a null result the caller still sees the old
        // numbers.
        nWidth = w;
        nHeight = h;
    }
    delete[] pData;
    return pOut;
}

bool KGetIniData::FindFrameInfo(const std::string &key, KSprFrameInfo &info) {
    CCriticalSection::Owner lock(m_FrameInfoLock);
    auto it = m_FrameInfo.find(key);
    if (it == m_FrameInfo.end())
        return false;
    // Copied while the lock is held, because StoreFrameInfo or ClearFrameInfo could drop the entry
    // right after.
    info = it->second;
    return true;
}

void KGetIniData::StoreFrameInfo(const std::string &key, const KSprFrameInfo &info) {
    CCriticalSection::Owner lock(m_FrameInfoLock);
    auto it = m_FrameInfo.find(key);
    if (it != m_FrameInfo.end()) {
        it->second = info;
        return;
    }
    // A full map is emptied as a whole, not entry by entry. Losing a record costs another trip to
    // the image store, not the texture. Updating a known key returns above and does not trigger
    // this.
    if (m_FrameInfo.size() > size_t(FRAME_INFO_LIMIT))
        m_FrameInfo.clear();
    m_FrameInfo.emplace(key, info);
}

size_t KGetIniData::FrameInfoCount() {
    CCriticalSection::Owner lock(m_FrameInfoLock);
    return m_FrameInfo.size();
}

void KGetIniData::ClearFrameInfo() {
    CCriticalSection::Owner lock(m_FrameInfoLock);
    m_FrameInfo.clear();
}

// Without pTarget this finds or builds the texture of one frame. With pTarget it skips the cache
// lookups and refills that texture, which is how the restore hook uses it.
eng::Texture *KGetIniData::getinidata_one(const char *pszPath, int nFrame, int *pWidth, int *pHeight, int *pFrames,
                                          SPRFRAMSINFO *pInfo, int nFlag, unsigned uVariant, eng::Texture *pTarget) {
    (void)nFlag;
    if (!IsSprPath(pszPath))
        return nullptr;
    uint32_t uFileId = g_FileName2Id(pszPath);
    char keyA[KEY_SIZE], keyB[KEY_SIZE];
    t_snprintf(keyA, sizeof keyA, "%u-%d-%d", uFileId, nFrame, int(uVariant));
    // The key without a variant is the one getinidata_new stores under, so variant 0 can use a
    // texture loaded there.
    t_snprintf(keyB, sizeof keyB, "%u-%d", uFileId, nFrame);
    iSprTextureCache *pCache = g_GetSprTextureCache();
    KSprFrameInfo rec;
    if (!pTarget) {
        // Both the record and the texture are needed for the short way: without the record the
        // outputs could not be filled.
        if (FindFrameInfo(keyA, rec))
            if (eng::Texture *t = pCache->Find(keyA)) {
                FillOutputs(rec, pWidth, pHeight, pFrames, pInfo);
                return t;
            }
        if (uVariant == 0 && FindFrameInfo(keyB, rec))
            if (eng::Texture *t = pCache->Find(keyB)) {
                FillOutputs(rec, pWidth, pHeight, pFrames, pInfo);
                return t;
            }
    }

    uint32_t uId = 0;
    int16_t nHint = 0;
    void *pFrame = nullptr, *pObjData = nullptr;
    int bFrameWise = 0, nLen = 0;
    SPRHEAD *pHeader =
        m_ImageStore.GetImage(pszPath, uId, nHint, nFrame, ISI_T_SPR, pFrame, pObjData, bFrameWise, nLen);
    // A sprite kept as a whole block must have its data present; one kept frame by frame has just
    // the frame asked for.
    if (!pHeader || !pFrame || (!bFrameWise && !pObjData))
        return nullptr;
    SPRFRAME f;
    const KPAL24 *pPalette = PaletteOf(pHeader);
    if (!ReadFrameHeader(pFrame, nLen, f) || !FrameSizeOk(f) || !pPalette)
        return nullptr;
    rec = MakeInfo(*pHeader, f);
    StoreFrameInfo(keyA, rec);
    if (uVariant == 0)
        StoreFrameInfo(keyB, rec);
    // Outputs are filled before decoding, so the caller has the sizes even when a later step
    // returns null.
    FillOutputs(rec, pWidth, pHeight, pFrames, pInfo);
    if (!pTarget) {
        // Looks again because the first lookup also fails when just the record was missing.
        // Finding the texture here saves the decoding.
        if (eng::Texture *t = pCache->Find(keyA))
            return t;
        if (uVariant == 0)
            if (eng::Texture *t = pCache->Find(keyB))
                return t;
    }

    bool bLight = SprIsLight(*pHeader);
    const KPAL24 *pUse = ChoosePalette(*pHeader, pPalette, uVariant);
    if (!SprDecodeFrameRGBA(pFrame, size_t(nLen), pUse, pHeader->Colors, bLight, uVariant == 0, s_Pixels,
                            SPR_MAX_FRAME_PIXELS))
        return nullptr;
    int w = f.Width, h = f.Height;
    size_t nBytes = size_t(w) * size_t(h) * 4;
    // Must come after decoding and before the upload, since it changes the work buffer in place.
    if (uVariant == SPR_VARIANT_ELLIPSE)
        clipImageEclipse(s_Pixels, w, h, w * 4);

    eng::Texture *pTexture = nullptr;
    if (!pTarget) {
        pTexture = pCache->AddRGBA(keyA, s_Pixels, nBytes, w, h, false);
        if (!pTexture)
            return nullptr;
        std::string path(pszPath);
        // The hook keeps its own copy of the path, as the caller's text may be gone by the time it
        // runs. It also keeps this, so the object must outlive the hooks. Passing t as target
        // sends the call through Reinit, so no second texture or hook is made.
        pCache->SetRestoreHook(pTexture, [this, path, nFrame, uVariant](eng::Texture *t) {
            return getinidata_one(path.c_str(), nFrame, nullptr, nullptr, nullptr, nullptr, 0, uVariant, t) == t;
        });
    } else {
        if (!pCache->Reinit(pTarget, s_Pixels, nBytes, w, h))
            return nullptr;
        pTexture = pTarget;
    }
    // Applies to new and refilled textures alike, so a restored light sprite gets its blend mode
    // again.
    if (bLight)
        pCache->SetAdditiveBlend(pTexture);
    if (pWidth)
        *pWidth = w;
    if (pHeight)
        *pHeight = h;
    return pTexture;
}

// Loads every frame of a sprite into the cache and returns frame 0. pszPath gives the same keys as
// variant 0 in getinidata_one, so both share textures.
eng::Texture *KGetIniData::getinidata_new(const char *pszPath, int nUnused, int *pWidth, int *pHeight, int *pFrames) {
    (void)nUnused;
    if (!IsSprPath(pszPath))
        return nullptr;
    uint32_t uId = 0;
    int16_t nHint = 0;
    void *pFrame = nullptr, *pObjData = nullptr;
    int bFrameWise = 0, nLen = 0;
    SPRHEAD *pHeader = m_ImageStore.GetImage(pszPath, uId, nHint, 0, ISI_T_SPR, pFrame, pObjData, bFrameWise, nLen);
    if (!pHeader || !pFrame)
        return nullptr;
    if (pFrames)
        *pFrames = pHeader->Frames;
    uint32_t uFileId = g_FileName2Id(pszPath);
    iSprTextureCache *pCache = g_GetSprTextureCache();
    char key0[KEY_SIZE];
    t_snprintf(key0, sizeof key0, "%u-%d", uFileId, 0);
    SPRFRAME f;
    if (ReadFrameHeader(pFrame, nLen, f))
        StoreFrameInfo(key0, MakeInfo(*pHeader, f));
    // Frame 0 in the cache is taken as a sign that the sprite was loaded, and the loop is skipped.
    // The size given out here is that of the whole sprite.
    if (eng::Texture *t = pCache->Find(key0)) {
        if (pWidth)
            *pWidth = pHeader->Width;
        if (pHeight)
            *pHeight = pHeader->Height;
        return t;
    }
    const KPAL24 *pPalette = PaletteOf(pHeader);
    if (!pPalette)
        return nullptr;
    bool bLight = SprIsLight(*pHeader);
    // No balance step runs in GetSprFrameData: the header stays where it is.
    for (int i = 0; i < pHeader->Frames; ++i) {
        int nFrameLen = 0;
        const void *pData = FrameData(pszPath, uId, nHint, pHeader, bFrameWise, i, nFrameLen);
        // A frame that cannot be read or decoded is passed over, so one bad frame does not cost
        // the others.
        if (!ReadFrameHeader(pData, nFrameLen, f))
            continue;
        char key[KEY_SIZE];
        t_snprintf(key, sizeof key, "%u-%d", uFileId, i);
        StoreFrameInfo(key, MakeInfo(*pHeader, f));
        // The record is stored before this test, so frames whose texture exists get their record
        // back too.
        if (pCache->Find(key) || !FrameSizeOk(f))
            continue;
        if (!SprDecodeFrameRGBA(pData, size_t(nFrameLen), pPalette, pHeader->Colors, bLight, true, s_Pixels,
                                SPR_MAX_FRAME_PIXELS))
            continue;
        if (pCache->AddRGBA(key, s_Pixels, size_t(f.Width) * f.Height * 4, f.Width, f.Height, true)) {
            if (pWidth)
                *pWidth = f.Width;
            if (pHeight)
                *pHeight = f.Height;
        }
    }
    // Asks the cache again instead of keeping a pointer from the loop; null means frame 0 could
    // not be loaded.
    return pCache->Find(key0);
}

eng::Texture *KGetIniData::getinidata_jpg(const char *pszPath) {
    if (!pszPath)
        return nullptr;
    char lower[PICTURE_PATH_MAX + 1];
    g_StrCpyLen(lower, pszPath, PICTURE_PATH_MAX);
    lower[PICTURE_PATH_MAX] = 0;
    // Lowering the copy before hashing makes spellings that differ in case share one key and one
    // texture.
    g_StrLower(lower);
    char key[KEY_SIZE];
    t_snprintf(key, sizeof key, "%u-%d", g_FileName2Id(lower), 0);
    iSprTextureCache *pCache = g_GetSprTextureCache();
    if (eng::Texture *t = pCache->Find(key))
        return t;
    XPackElemFileRef ref;
    if (!g_pPakList || !g_pPakList->pGetFilePath(lower, ref))
        return nullptr;
    // The size is signed, so zero and negative values have to go before the cast to size_t.
    if (ref.nSize <= 0 || size_t(ref.nSize) > kMaxPictureBytes)
        return nullptr;
    std::unique_ptr<unsigned char[]> block(new (std::nothrow) unsigned char[size_t(ref.nSize)]);
    if (!block)
        return nullptr;
    int nGot = g_pPakList->ElemFileRead(ref, block.get(), ref.nSize);
    if (nGot <= 0)
        return nullptr;
    // Passes the number of bytes really read, which may be below ref.nSize. The block is freed on
    // return.
    return pCache->AddEncoded(key, block.get(), size_t(nGot));
}

// Returns a new BGRA block that the caller must free with delete[]. It skips the texture cache and
// the shared pixel buffer.
unsigned char *KGetIniData::getImageData(const char *pszPath, int nFrame, int *pWidth, int *pHeight, int *pFrames) {
    if (!pszPath || !pszPath[0] || !std::strstr(pszPath, ".spr"))
        return nullptr;
    uint32_t uId = 0;
    int16_t nHint = 0;
    void *pFrame = nullptr, *pObjData = nullptr;
    int bFrameWise = 0, nLen = 0;
    // Asks for frame 0 whatever nFrame is, to get the header first; the wanted frame is fetched
    // once its number has been checked.
    SPRHEAD *pHeader = m_ImageStore.GetImage(pszPath, uId, nHint, 0, ISI_T_SPR, pFrame, pObjData, bFrameWise, nLen);
    if (!pHeader || !pFrame)
        return nullptr;
    // Set before the range check, so a caller with a bad frame number still learns how many frames
    // there are.
    if (pFrames)
        *pFrames = pHeader->Frames;
    if (nFrame < 0 || nFrame >= pHeader->Frames)
        return nullptr;
    int nFrameLen = 0;
    const void *pData = FrameData(pszPath, uId, nHint, pHeader, bFrameWise, nFrame, nFrameLen);
    SPRFRAME f;
    const KPAL24 *pPalette = PaletteOf(pHeader);
    if (!ReadFrameHeader(pData, nFrameLen, f) || !FrameSizeOk(f) || !pPalette)
        return nullptr;
    size_t nBytes = size_t(f.Width) * f.Height * 4;
    unsigned char *pBlock = new (std::nothrow) unsigned char[nBytes];
    if (!pBlock)
        return nullptr;
    if (!SprDecodeFrameBGRA(pData, size_t(nFrameLen), pPalette, pHeader->Colors, pBlock, SPR_MAX_FRAME_PIXELS)) {
        // The block is not yet the caller's, so a failed decode has to free it here.
        delete[] pBlock;
        return nullptr;
    }
    if (pWidth)
        *pWidth = f.Width;
    if (pHeight)
        *pHeight = f.Height;
    return pBlock;
}

unsigned char *KGetIniData_getImageData(const char *pszPath, int nFrame, int *pWidth, int *pHeight, int *pFrames) {
    // Plain-function way to the shared object; the caller owns the block just as with the method.
    return _getinidata.getImageData(pszPath, nFrame, pWidth, pHeight, pFrames);
}
