/*
 * Serves one open file from a pak or from the disk through the same calls. Open picks the source
 * in the order the mode gives; after that a valid pak reference decides where each call goes, and
 * its offset is the read position.
 */
#include "base/pak_file.h"

#include <atomic>

#include "base/pak_list.h"

namespace {

std::atomic<int> s_nPakFileMode{1};

} // namespace

void g_SetPakFileMode(int nMode) { s_nPakFileMode.store(nMode); }

int g_GetPakFileMode() { return s_nPakFileMode.load(); }

bool KPakFile::OpenFromPak(const char *pPath) {
    XPackElemFileRef ref;
    if (!g_pPakList || !g_pPakList->pGetFilePath(pPath, ref))
        return false;
    m_PackRef = ref;
    m_PackRef.nOffset = 0;
    return true;
}

bool KPakFile::Open(const char *pPath) {
    if (!pPath || !pPath[0])
        return false;
    // Drops the former pak reference too; otherwise a later disk open would still be answered from
    // the old pak.
    Close();
    if (g_GetPakFileMode() != 0)
        return OpenFromPak(pPath) || m_File.Open(pPath);
    return m_File.Open(pPath) || OpenFromPak(pPath);
}

uint32_t KPakFile::Read(void *pBuffer, uint32_t nLen) {
    if (IsFileInPak()) {
        // The archive takes a signed length, so one that would turn negative in the cast reads
        // nothing.
        if (!g_pPakList || nLen > 0x7FFFFFFFu)
            return 0;
        int n = g_pPakList->ElemFileRead(m_PackRef, pBuffer, static_cast<int>(nLen));
        return n > 0 ? static_cast<uint32_t>(n) : 0;
    }
    return static_cast<uint32_t>(m_File.Read(pBuffer, nLen));
}

uint32_t KPakFile::Seek(int32_t nOffset, int nOrigin) {
    if (!IsFileInPak())
        return static_cast<uint32_t>(m_File.Seek(nOffset, nOrigin));
    int64_t size = m_PackRef.nSize > 0 ? m_PackRef.nSize : 0;
    // Origin 0 counts from the start, 2 from the end, others from the current position. The result
    // is clamped: size 100, offset 90, move +20 lands on 100.
    int64_t pos = nOrigin == 0 ? nOffset : nOrigin == 2 ? size + nOffset : int64_t(m_PackRef.nOffset) + nOffset;
    if (pos > size)
        pos = size;
    if (pos < 0)
        pos = 0;
    m_PackRef.nOffset = static_cast<int>(pos);
    return static_cast<uint32_t>(pos);
}

uint32_t KPakFile::Tell() {
    if (IsFileInPak())
        return static_cast<uint32_t>(m_PackRef.nOffset);
    return static_cast<uint32_t>(m_File.Tell());
}

uint32_t KPakFile::Size() {
    if (IsFileInPak())
        return m_PackRef.nSize > 0 ? static_cast<uint32_t>(m_PackRef.nSize) : 0;
    return static_cast<uint32_t>(m_File.Size());
}

void KPakFile::Close() {
    m_PackRef = XPackElemFileRef();
    m_File.Close();
}

int KPakFile::Save(const char *) { return 0; }
