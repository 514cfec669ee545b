#pragma once

// What the pak list needs of one open pak archive. By default every pak opens as an
// XPackFile; tests may register another opener (a counting or faulty archive).

#include <cstdint>

#include "base/pack_file.h"

// One open pak. Calls may come from any thread; the archive serialises its reads
// with its own lock, which the pak list never holds together with its id-map mutex.
// Blocks handed out are new[] arrays of unsigned char (SprReleaseHeader/SprReleaseFrame).
class iPakArchive {
public:
    virtual ~iPakArchive() = default;
    // True when the id is in this pak; fills the reference (position 0).
    virtual bool FindElemFile(uint32_t uId, XPackElemFileRef &ref) = 0;
    // Copies from the reference's position and advances it; 0 on any failure.
    virtual int ElemFileRead(XPackElemFileRef &ref, void *pBuffer, int nLen) = 0;
    // Sprite header block; *ppFrameTable is its frame table for a whole sprite and
    // stays null for a frame-wise one. Null on failure.
    virtual SPRHEAD *GetSprHeader(XPackElemFileRef &ref, SPROFFS *&pFrameTable) = 0;
    // One decoded frame of a frame-wise sprite; null on failure.
    virtual void *GetSprFrame(const SPRHEAD *pHeader, int nFrame, int &nLen) = 0;
    // The identity of the pak's bytes taken when it opened; zeros when it has none.
    virtual XPackIdentity GetIdentity() { return XPackIdentity(); }
};

// Opens "data/<name>" as pak number nPakNumber; null when it cannot be opened.
using PakArchiveOpener = iPakArchive *(*)(const char *pPath, int nPakNumber);

// The XPackFile opener (plain file under the writable folder, else the expansion zip).
iPakArchive *g_OpenPakArchive(const char *pPath, int nPakNumber);

// Null restores g_OpenPakArchive.
void g_SetPakArchiveOpener(PakArchiveOpener pOpener);
PakArchiveOpener g_GetPakArchiveOpener();
