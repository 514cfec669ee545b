/*
 * Wraps XPackFile as an iPakArchive and keeps the opener function that callers fetch to open paks.
 * g_OpenPakArchive is the opener in place from the start. Each archive it returns holds its own
 * XPackFile, so deleting the archive closes the pak.
 */
#include "base/pak_archive.h"

#include <atomic>
#include <new>

namespace {

// The pak list's view of one XPackFile.
class KPackArchive : public iPakArchive {
public:
    bool Open(const char *pPath, int nPakNumber) { return m_Pack.Open(pPath, nPakNumber); }

    bool FindElemFile(uint32_t uId, XPackElemFileRef &ref) override { return m_Pack.XFindElemFile(uId, ref); }

    int ElemFileRead(XPackElemFileRef &ref, void *pBuffer, int nLen) override {
        // Refused before the cast, since -1 as a size_t would become a huge length.
        if (nLen <= 0)
            return 0;
        return static_cast<int>(m_Pack.XElemFileRead(ref, pBuffer, static_cast<size_t>(nLen)));
    }

    SPRHEAD *GetSprHeader(XPackElemFileRef &ref, SPROFFS *&pFrameTable) override {
        return m_Pack.GetSprHeader(ref, pFrameTable);
    }

    void *GetSprFrame(const SPRHEAD *pHeader, int nFrame, int &nLen) override {
        unsigned int size = 0;
        void *frame = m_Pack.GetSprFrame(pHeader, nFrame, size);
        nLen = frame ? static_cast<int>(size) : 0;
        return frame;
    }

    XPackIdentity GetIdentity() override { return m_Pack.GetIdentity(); }

private:
    XPackFile m_Pack;
};

// Atomic, so one thread can swap the opener while another fetches it.
std::atomic<PakArchiveOpener> s_pOpener{g_OpenPakArchive};

} // namespace

iPakArchive *g_OpenPakArchive(const char *pPath, int nPakNumber) {
    if (!pPath)
        return nullptr;
    // The caller receives either an opened archive, which it must delete, or null; a failed Open
    // destroys the object here.
    auto *pak = new (std::nothrow) KPackArchive;
    if (pak && !pak->Open(pPath, nPakNumber)) {
        delete pak;
        pak = nullptr;
    }
    return pak;
}

void g_SetPakArchiveOpener(PakArchiveOpener pOpener) { s_pOpener.store(pOpener ? pOpener : g_OpenPakArchive); }

PakArchiveOpener g_GetPakArchiveOpener() { return s_pOpener.load(); }
