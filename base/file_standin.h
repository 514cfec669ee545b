#pragma once

// Stand-ins for the path, file-name id, disk file and codec services that the
// tables and the pak list use. Each has the contract of the service it stands
// for; replace the bodies (or the whole file) when those services are linked in.

#include <cstddef>
#include <cstdint>
#include <cstdio>

namespace fsi {

// g_FileName2Id: every byte read as signed.
uint32_t FileName2Id(const char *pName);
// g_CheckFileExist: two-byte characters taken as one unit.
uint32_t CheckFileExist(const char *pName);
// g_GetPackPath into a buffer of nSize bytes: one leading separator dropped, dot
// segments removed, 'A'..'Z' lowered. False when the result does not fit.
bool GetPackPath(char *pOut, size_t nSize, const char *pPath);
// g_GetFullPath for the start-up current folder: the writable folder joined with
// the name, "\" turned into "/". False when it does not fit.
bool GetFullPath(char *pOut, size_t nSize, const char *pName);

// KFile: one disk file.
class DiskFile {
public:
    DiskFile() = default;
    ~DiskFile() { Close(); }
    DiskFile(const DiskFile &) = delete;
    DiskFile &operator=(const DiskFile &) = delete;

    bool Open(const char *pPath);
    bool Create(const char *pPath);
    uint32_t Read(void *pBuffer, uint32_t nLen);
    uint32_t Write(const void *pBuffer, uint32_t nLen);
    uint32_t Seek(int32_t nOffset, int nOrigin);
    uint32_t Tell() const;
    uint32_t Size();
    void Close();

private:
    bool OpenMode(const char *pPath, const char *pMode);
    FILE *m_hFile = nullptr;
    uint64_t m_nSize = 0;
    uint64_t m_nPos = 0;
};

// The block codecs by id: 0 copy, 2 LZO1X. Decode fails on an unknown id, bad
// data or output that does not fit; *pOutLen gets the decoded length.
bool CodecDecode(uint32_t nCodec, const void *pIn, size_t nInLen, void *pOut, size_t nOutCap, size_t *pOutLen);
// Encode into a buffer of at least CodecBound(nInLen) bytes.
size_t CodecBound(size_t nInLen);
bool CodecEncode(uint32_t nCodec, const void *pIn, size_t nInLen, void *pOut, size_t *pOutLen);

} // namespace fsi
