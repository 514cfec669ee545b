/*
 * Wraps a stdio stream and keeps its own copy of the position and the size. Open, Create and
 * Append all go through OpenMode, which closes the previous file first, so one object can be
 * reused for several files. Read and Write advance the stored position by the bytes really moved,
 * while Seek takes it from the stream again.
 */
#include "base/file.h"

#include <sys/stat.h>

#include <cstring>

#include "base/file_path.h"

bool KFile::OpenMode(const char *lpFileName, const char *mode) {
    Close();
    if (!lpFileName)
        return false;
    char full[KPATH_BUF_LEN];
    if (!g_GetFullPath(full, lpFileName) || !full[0])
        return false;
    // The name part can still hold "\", which is an ordinary character in an Android file name, so
    // it must be turned before fopen.
    for (char *p = full; *p; ++p)
        if (*p == '\\')
            *p = '/';
    m_hFile = std::fopen(full, mode);
    m_bReadOnly = m_hFile && std::strcmp(mode, "rb") == 0;
    return m_hFile != nullptr;
}

bool KFile::Open(const char *lpFileName) {
    return OpenMode(lpFileName, "rb");
}

bool KFile::Create(const char *lpFileName) {
    return OpenMode(lpFileName, "wb+");
}

bool KFile::Append(const char *lpFileName) {
    if (!OpenMode(lpFileName, "ab"))
        return false;
    // Where an append stream stands before its first write is left to the C library, so it is
    // moved to the end before the position is read.
    std::fseek(m_hFile, 0, SEEK_END);
    off_t pos = ftello(m_hFile);
    m_uPos = pos < 0 ? 0 : uint64_t(pos);
    return true;
}

void KFile::Close() {
    if (m_hFile)
        std::fclose(m_hFile);
    m_hFile = nullptr;
    m_uSize = 0;
    m_uPos = 0;
}

uint64_t KFile::Read(void *lpBuffer, uint64_t uSize) {
    if (!m_hFile || !lpBuffer)
        return 0;
    size_t n = std::fread(lpBuffer, 1, size_t(uSize), m_hFile);
    m_uPos += n;
    return n;
}

uint64_t KFile::Write(const void *lpBuffer, uint64_t uSize) {
    if (!m_hFile || !lpBuffer)
        return 0;
    size_t n = std::fwrite(lpBuffer, 1, size_t(uSize), m_hFile);
    m_uPos += n;
    if (n)
        m_uSize = 0; // the file may have grown: measure again
    return n;
}

uint64_t KFile::Seek(int64_t nOffset, int nOrigin) {
    if (!m_hFile)
        return NO_POS;
    static const int whence[] = {SEEK_SET, SEEK_CUR, SEEK_END};
    // Any other origin moves nothing, and the call then just reports the current position.
    if (nOrigin >= 0 && nOrigin <= 2)
        fseeko(m_hFile, off_t(nOffset), whence[nOrigin]);
    off_t pos = ftello(m_hFile);
    m_uPos = pos < 0 ? 0 : uint64_t(pos);
    return m_uPos;
}

uint64_t KFile::Tell() const {
    return m_hFile ? m_uPos : NO_POS;
}

uint64_t KFile::Size() {
    if (!m_hFile)
        return 0;
    struct stat st;
    // Only for read-only streams: bytes still in the buffer of a written stream are not in the
    // disk's size.
    if (m_uSize == 0 && m_bReadOnly && fstat(fileno(m_hFile), &st) == 0 && S_ISREG(st.st_mode) && st.st_size >= 0) {
        // No seek to the end and back: that costs the stream a read of the file's tail.
        m_uSize = uint64_t(st.st_size);
    }
    // Zero doubles as "not measured", so an empty file is measured again on each call.
    if (m_uSize == 0) {
        off_t old = ftello(m_hFile);
        if (fseeko(m_hFile, 0, SEEK_END) == 0) {
            off_t end = ftello(m_hFile);
            m_uSize = end < 0 ? 0 : uint64_t(end);
        }
        if (old >= 0)
            fseeko(m_hFile, old, SEEK_SET);
    }
    return m_uSize;
}
