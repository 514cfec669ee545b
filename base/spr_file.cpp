/*
 * Checks sprite blocks, locates and decodes their frames, and loads whole sprites from the disk.
 * The checks build on each other: the header first, then room for the palette and frame table,
 * then the bounds of the requested frame. KSprRunReader turns a frame's bytes into runs, which
 * SprDecodeFrameIndexes spreads over the caller's pixel buffers.
 */
#include "base/spr_file.h"

#include <cstring>
#include <new>

#include "base/pak_file.h"
#include "base/pak_list.h"

bool SprCheckHeader(const void *pData, size_t nLen, SPRHEAD *pOut) {
    if (!pData || nLen < sizeof(SPRHEAD))
        return false;
    SPRHEAD h;
    // Copied out because the input bytes may have any alignment.
    std::memcpy(&h, pData, sizeof h);
    if (std::memcmp(h.Comment, SPR_SIGNATURE, 4) != 0 || h.Colors > SPR_MAX_COLORS)
        return false;
    if (pOut)
        *pOut = h;
    return true;
}

bool SprCheckBlock(const void *pBlock, size_t nLen) {
    SPRHEAD h;
    if (!SprCheckHeader(pBlock, nLen, &h))
        return false;
    // 256 colours and 10 frames need 32 + 768 + 80 = 880 bytes.
    uint64_t need = 32ull + uint64_t(h.Colors) * 3 + uint64_t(h.Frames) * 8;
    return need <= nLen;
}

const SPRFRAME *SprFrameInBlock(const void *pBlock, size_t nLen, int nFrame, uint32_t *pLen) {
    if (pLen)
        *pLen = 0;
    SPRHEAD h;
    if (!SprCheckBlock(pBlock, nLen) || !SprCheckHeader(pBlock, nLen, &h) || nFrame < 0 || nFrame >= h.Frames)
        return nullptr;
    const uint8_t *base = static_cast<const uint8_t *>(pBlock);
    uint64_t table = 32ull + uint64_t(h.Colors) * 3;
    uint64_t dataStart = table + uint64_t(h.Frames) * 8;
    SPROFFS e;
    std::memcpy(&e, base + table + uint64_t(nFrame) * 8, sizeof e);
    // The sum is done in 64 bits, so large file values cannot wrap around. With dataStart 880,
    // Offset 100 and Length 50 the frame ends at 1030, which a block of 1030 bytes just holds.
    if (e.Length < sizeof(SPRFRAME) || dataStart + e.Offset + e.Length > nLen)
        return nullptr;
    if (pLen)
        *pLen = e.Length;
    return reinterpret_cast<const SPRFRAME *>(base + dataStart + e.Offset);
}

int SprFramesPerDirection(const SPRHEAD &h) {
    // The division rounds down: 17 frames in 8 directions give 2 each, and frame 16 belongs to
    // none.
    return h.Directions ? h.Frames / h.Directions : 0;
}

int SprFrameOfDirection(const SPRHEAD &h, int nDir, int nStep) {
    int per = SprFramesPerDirection(h);
    if (nDir < 0 || nDir >= h.Directions || nStep < 0 || nStep >= per)
        return -1;
    return nDir * per + nStep;
}

KSprRunReader::KSprRunReader(const void *pFrame, size_t nLen) {
    // A frame too short for its header leaves the pointers null and the size 0, so Next returns
    // false at once.
    if (!pFrame || nLen < sizeof(SPRFRAME))
        return;
    SPRFRAME f;
    std::memcpy(&f, pFrame, sizeof f);
    m_nWidth = f.Width;
    m_nHeight = f.Height;
    m_p = static_cast<const uint8_t *>(pFrame) + sizeof(SPRFRAME);
    m_end = static_cast<const uint8_t *>(pFrame) + nLen;
}

bool KSprRunReader::Next(SprRun &run) {
    int64_t total = int64_t(m_nWidth) * m_nHeight;
    while (m_p && m_nDone < total && m_end - m_p >= 2) {
        int count = m_p[0];
        uint8_t alpha = m_p[1];
        m_p += 2;
        if (count == 0)
            continue;
        const uint8_t *indexes = nullptr;
        // The bytes 3, 255, 5, 6, 7, 2, 0 give an opaque run of three pixels with indexes 5, 6 and
        // 7, then a transparent run of two that has no index bytes.
        if (alpha) {
            if (m_end - m_p < count)
                count = int(m_end - m_p); // cut short at the end of the data
            if (count == 0)
                break;
            indexes = m_p;
            m_p += count;
        }
        m_nDone += count;
        run.nCount = count;
        run.byAlpha = alpha;
        run.pIndexes = indexes;
        return true;
    }
    return false;
}

bool SprDecodeFrameIndexes(const void *pFrame, size_t nLen, int nColors, uint8_t *pIndex, uint8_t *pAlpha,
                           size_t nPixels) {
    if (!pFrame || nLen < sizeof(SPRFRAME) || !pIndex || !pAlpha)
        return false;
    KSprRunReader rd(pFrame, nLen);
    size_t total = size_t(rd.Width()) * size_t(rd.Height());
    if (nPixels < total)
        return false;
    std::memset(pIndex, 0, total);
    std::memset(pAlpha, 0, total);
    SprRun run;
    size_t at = 0;
    while (rd.Next(run)) {
        // at never exceeds total, so the subtraction cannot wrap. Runs before the failing one have
        // already been written to the buffers.
        if (size_t(run.nCount) > total - at)
            return false;
        if (run.byAlpha) {
            for (int i = 0; i < run.nCount; ++i) {
                uint8_t idx = run.pIndexes[i];
                bool ok = idx < nColors;
                pIndex[at + i] = ok ? idx : 0;
                pAlpha[at + i] = ok ? run.byAlpha : 0;
            }
        }
        at += size_t(run.nCount);
    }
    return true;
}

SPRHEAD *SprGetHeader(const char *lpFileName, SPROFFS *&pOffsetTable) {
    pOffsetTable = nullptr;
    if (!lpFileName || !lpFileName[0])
        return nullptr;
    // Paks or disk, as the pak file mode says.
    KPakFile file;
    if (!file.Open(lpFileName))
        return nullptr;
    if (file.IsFileInPak()) {
        file.Close();
        return g_PakSprGetHeader(lpFileName, pOffsetTable);
    }
    uint8_t head[sizeof(SPRHEAD)];
    if (file.Read(head, sizeof head) != sizeof head || !SprCheckHeader(head, sizeof head))
        return nullptr;
    uint64_t size = file.Size();
    // The upper limit also keeps the casts to 32 bits below from losing anything.
    if (size < sizeof head || size > SPR_MAX_BLOCK_LEN)
        return nullptr;
    uint8_t *block = new (std::nothrow) uint8_t[size_t(size)];
    if (!block)
        return nullptr;
    uint32_t rest = uint32_t(size) - uint32_t(sizeof head);
    // head has only 32 bytes although the full size is passed: SprCheckBlock reads just the header
    // and compares its counts with that size. Single frames are not checked here; SprFrameInBlock
    // does that when one is requested.
    if (file.Read(block + sizeof head, rest) != rest || !SprCheckBlock(head, size_t(size))) {
        delete[] block;
        return nullptr;
    }
    std::memcpy(block, head, sizeof head);
    SPRHEAD *h = reinterpret_cast<SPRHEAD *>(block);
    // These fields are set after the copy, since whatever the file holds in their place has no
    // meaning in memory.
    h->PakIndex = -1;
    h->BlockLen = uint32_t(size);
    pOffsetTable = reinterpret_cast<SPROFFS *>(block + 32 + h->Colors * 3);
    return h;
}
