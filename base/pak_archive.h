#pragma once

// What the pak list needs of one open pak archive. The archive reader provides
// the implementation and registers an opener; until one is registered no pak opens.

#include <cstdint>

// Handle of an element found in the paks. Stand-in for the archive reader's own
// definition, with the same fields in the same order.
struct XPackElemFileRef {
    uint32_t uId = 0;
    int nPackIndex = -1;  // pak number
    int nElemIndex = -1;  // entry number, -1 when not found
    int nCacheIndex = -1; // cache slot hint
    int nOffset = 0;      // read position
    int nSize = 0;        // decoded length
};

// One open pak. Calls may come from any thread; the archive serialises its reads
// with its own lock, which the pak list never holds together with its id-map mutex.
class iPakArchive {
public:
    virtual ~iPakArchive() = default;
    // True when the id is in this pak; fills the reference (position 0).
    virtual bool FindElemFile(uint32_t uId, XPackElemFileRef &ref) = 0;
    // Copies from the reference's position and advances it; 0 on any failure.
    virtual int ElemFileRead(XPackElemFileRef &ref, void *pBuffer, int nLen) = 0;
    // Sprite header block (malloc'd) with its frame table; null on failure.
    virtual void *GetSprHeader(XPackElemFileRef &ref, void **ppFrameTable) = 0;
    // One decoded frame of a frame-wise sprite (malloc'd); null on failure.
    virtual void *GetSprFrame(void *pHeader, int nFrame, int &nLen) = 0;
};

// Opens "data/<name>" as pak number nPakNumber; null when it cannot be opened.
using PakArchiveOpener = iPakArchive *(*)(const char *pPath, int nPakNumber);

void g_SetPakArchiveOpener(PakArchiveOpener pOpener);
PakArchiveOpener g_GetPakArchiveOpener();
