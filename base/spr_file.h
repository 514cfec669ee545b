#pragma once

#include <cstddef>
#include <cstdint>

// Sprite files (".spr"): a 32-byte header, the palette (colours x R,G,B), the frame
// table, then the run-coded frames. All integers little-endian.
constexpr int SPR_MAX_COLORS = 256;
constexpr uint32_t SPR_MAX_BLOCK_LEN = 64u << 20; // a bigger sprite is refused
constexpr uint8_t SPR_SIGNATURE[4] = {'S', 'P', 'R', 0};

struct SPRHEAD {
    uint8_t Comment[4]; // 'S','P','R',0
    uint16_t Width;     // canvas
    uint16_t Height;
    uint16_t CenterX;
    uint16_t CenterY;
    uint16_t Frames;
    uint16_t Colors; // at most 256
    uint16_t Directions;
    uint16_t Interval; // milliseconds per frame
    // In memory only (reserved in the file):
    int16_t PakIndex; // -1 for a sprite read from the disk
    uint8_t Light;    // 1 or 2: drawn additively
    uint8_t Reserved;
    int32_t ElemIndex; // pak entry number
    uint32_t BlockLen; // bytes of the header block this header starts
};
static_assert(sizeof(SPRHEAD) == 32, "sprite header layout");

// Offset from the end of the frame table, and length with the 8-byte frame header.
// The table and the frames sit at any byte offset: both are packed.
struct __attribute__((packed)) SPROFFS {
    uint32_t Offset;
    uint32_t Length;
};
static_assert(sizeof(SPROFFS) == 8, "frame table layout");

// Frame header; the runs follow: {count 1..255, alpha}, then count palette
// indexes unless alpha is 0.
struct __attribute__((packed)) SPRFRAME {
    uint16_t Width;
    uint16_t Height;
    uint16_t OffsetX;
    uint16_t OffsetY;
};
static_assert(sizeof(SPRFRAME) == 8, "frame header layout");

inline bool SprIsLight(const SPRHEAD &h) {
    return h.Light == 1 || h.Light == 2;
}

// Header check over outside bytes: 32 bytes, the signature, at most 256 colours.
bool SprCheckHeader(const void *pData, size_t nLen, SPRHEAD *pOut = nullptr);
// Header, palette and frame table all inside the block.
bool SprCheckBlock(const void *pBlock, size_t nLen);
// A frame of a whole sprite block: its offset + length inside the block and a length
// of at least 8, else null. *pLen gets the frame's length.
const SPRFRAME *SprFrameInBlock(const void *pBlock, size_t nLen, int nFrame, uint32_t *pLen);
// The frame table of a checked block (32 + colours x 3 bytes in).
inline const SPROFFS *SprFrameTable(const SPRHEAD *pHead) {
    return reinterpret_cast<const SPROFFS *>(reinterpret_cast<const uint8_t *>(pHead) + 32 + pHead->Colors * 3);
}

// Frames are stored direction by direction, direction 0 first; 0 for no directions.
int SprFramesPerDirection(const SPRHEAD &h);
// Frame number of a step within a direction, -1 when out of range.
int SprFrameOfDirection(const SPRHEAD &h, int nDir, int nStep);

// Walks the runs of one frame until width x height pixels are reached or the data ends; a
// run's indexes never pass the data's end. A run may pass the pixel count: it comes whole, and
// whoever writes it checks its own output bound. A count of 0 adds no pixels.
struct SprRun {
    int nCount;              // pixels of the run
    uint8_t byAlpha;         // 0: transparent, no indexes
    const uint8_t *pIndexes; // nCount palette indexes, null when transparent
};
class KSprRunReader {
public:
    // pFrame points at the frame header; nLen counts it.
    KSprRunReader(const void *pFrame, size_t nLen);
    bool Next(SprRun &run);
    int Width() const { return m_nWidth; }
    int Height() const { return m_nHeight; }
    int64_t PixelsDone() const { return m_nDone; }

private:
    const uint8_t *m_p = nullptr;
    const uint8_t *m_end = nullptr;
    int m_nWidth = 0;
    int m_nHeight = 0;
    int64_t m_nDone = 0;
};

// Decodes a frame into one palette index and one alpha per pixel (width x height,
// row after row). Pixels no run reaches, and indexes at or above nColors, come out
// transparent. False when the frame header does not fit, nPixels is too small, or a run
// passes the frame's width x height.
bool SprDecodeFrameIndexes(const void *pFrame, size_t nLen, int nColors, uint8_t *pIndex, uint8_t *pAlpha,
                           size_t nPixels);

// Header block of a sprite, from the paks or the disk as the pak file mode says.
// From the disk: the whole file with PakIndex -1 and BlockLen set, pOffsetTable at
// its frame table. From a pak: PakIndex is the pak number, and pOffsetTable stays
// null for a frame-wise sprite (frames come from SprGetFrame). A new[] array of
// unsigned char (SprReleaseHeader). Null (and pOffsetTable null) on failure.
SPRHEAD *SprGetHeader(const char *lpFileName, SPROFFS *&pOffsetTable);
