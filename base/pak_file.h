#pragma once

#include <cstdint>

#include "base/file.h"
#include "base/pak_archive.h"

// Not 0 (the start): KPakFile::Open tries the paks first; 0: the disk first.
void g_SetPakFileMode(int nMode);
int g_GetPakFileMode();

// A file read from the paks or from the disk alike.
class KPakFile {
public:
    KPakFile() = default;
    ~KPakFile() { Close(); }
    KPakFile(const KPakFile &) = delete;
    KPakFile &operator=(const KPakFile &) = delete;

    bool Open(const char *pPath);
    bool IsFileInPak() const { return m_PackRef.nPackIndex >= 0 && m_PackRef.uId != 0; }
    uint32_t Read(void *pBuffer, uint32_t nLen);
    uint32_t Seek(int32_t nOffset, int nOrigin);
    uint32_t Tell();
    uint32_t Size();
    void Close();
    int Save(const char *pName);
    const XPackElemFileRef &GetPackRef() const { return m_PackRef; }

private:
    bool OpenFromPak(const char *pPath);
    KFile m_File;
    XPackElemFileRef m_PackRef;
};
